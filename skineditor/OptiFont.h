#pragma once
// A skin bitmap font of the preview: the glyphs are the runs of equal colour along the last
// pixel row of its picture, one run per character of `Chars`, in order. Plain value object.
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace qx::skineditor {

class TLng;

class TOptiFont {
 public:
  struct Glyph {
    int width = 0;
    QRect source;  // in Picture, without the marker row
  };

  QString Chars;
  QImage Picture;
  int GlyphHeight = 0;
  std::vector<Glyph> Glyphs;

  // Cuts the glyphs from Picture. False when there are fewer glyphs than Chars has
  // characters; `message` then gets the text to show, in the language of `lng` (English
  // without one). Any number of runs is cut.
  bool CutGlyphs(QString *message = nullptr, const TLng *lng = nullptr);
  // The refusal text for `expected` characters and `got` glyphs.
  static QString mismatchMessage(const TLng *lng, int expected, int got);

  // Draws `text` from rect's left; each glyph is stretched to the rect's height, characters
  // missing from Chars are skipped without advancing. Nothing is clipped at the right.
  void DrawString(const QString &text, QPainter &painter, const QRect &rect) const;
};

}  // namespace qx::skineditor
