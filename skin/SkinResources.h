#pragma once
// One loaded skin (`TOptiResource`): the element tree of its "interface.xml" and its pictures,
// with the lookups every skin control uses: picture areas by "image.area" reference, bitmap
// fonts cut from font areas, colour sets (one colour per pixel row of a one-pixel-wide area)
// and the two routines that paint areas (unscaled and nine-slice stretched).
//
// Identifiers (pictures, areas, fonts) compare without regard to ASCII letter case; when two
// pictures share an identifier the later one wins.
//
// Usage:   TOptiResource res;
//          TDirStrPack pack(folder);
//          res.Load(pack);                          // throws ESkinError when unusable
//          TOptiArea a;
//          if (res.GetArea("CP.BtnPlay", a)) DrawArea(a, painter, QPoint(0, 0));
//          std::unique_ptr<TOptiFont> f = res.GetFont("Digits");
//          QVector<QRgb> pl = res.GetColorSet("Color.PL");   // row i = colour i
//
// Areas and fonts point into the pictures: the resource must outlive every control and font
// built from it, and Load/Clear invalidate them. GUI thread only.
#include "skin/SkinXml.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

class TStreamPack;

// The error a skin load or build raises; the skin loader catches it and falls back. Message is
// the log's text. Faults the user can act on carry their kind and subject, so that the user
// can be told which: a missing container (Subject: its id) or a file over the size limit
// (Subject: the file's name, Limit: the limit in bytes).
class ESkinError : public std::runtime_error {
public:
  enum class Fault { Other, NoContainer, TooLarge };
  explicit ESkinError(const QString &message, Fault fault = Fault::Other, const QString &subject = QString(),
                      qint64 limit = 0)
      : std::runtime_error(message.toStdString()), FMessage(message), FFault(fault), FSubject(subject),
        FLimit(limit) {}
  const QString &Message() const { return FMessage; }
  Fault Kind() const { return FFault; }
  const QString &Subject() const { return FSubject; }
  qint64 Limit() const { return FLimit; }

private:
  QString FMessage;
  Fault FFault;
  QString FSubject;
  qint64 FLimit;
};

// "x,y" -> (x, y): the text before the first "," is X and the text after it Y, each a signed
// decimal integer (leading blanks allowed). No "," or a part that is not an integer: (0, 0).
QPoint ParseSkinPoint(const QString &text);

// A rectangle of a picture; Right and Bottom exclusive. Bitmap is not owned; null = no area.
struct TOptiArea {
  const QImage *Bitmap = nullptr;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return !Bitmap || Width() <= 0 || Height() <= 0; }
  QRect Rect() const { return QRect(Left, Top, Width(), Height()); }
};

// A picture of the skin: its "IMAGE" element and its pixels (Format_RGB32).
class TOptiImage {
public:
  QImage Bitmap;
  TXMLNode *Node = nullptr;  // not owned
  QString Id;

  // The first "AREA" child whose "id" is `areaId`: Area := (Bitmap, x, y, x + w, y + h) from
  // its "pos" and "size". False and Area untouched when there is none.
  bool GetArea(const QString &areaId, TOptiArea &area) const;
};

// A bitmap font cut from one area (see TOptiResource::GetFont).
class TOptiFont {
public:
  struct TGlyph {
    int Offset = 0;  // x of the glyph from the area's left edge
    int Width = 0;   // 0: no glyph
    int SrcLeft = 0, SrcTop = 0, SrcRight = 0, SrcBottom = 0;  // in the picture, exclusive
  };

  const QImage *Bitmap = nullptr;  // not owned
  int AreaLeft = 0, AreaTop = 0, AreaRight = 0, AreaBottom = 0;
  QString Chars;    // the characters in glyph order
  int MarkRow = 0;  // AreaBottom - AreaTop - 1: the row of the area marking the glyph cells

  // Measures the glyphs of `node`'s "chars" over `area`: the area's last row is a marker row
  // whose runs of equal colour, read from the area's left edge, give the glyph widths in order
  // (a run reaching the picture's right edge ends there). A character occurring twice keeps
  // its last cell.
  void Load(const TXMLNode &node, const TOptiArea &area);
  // The glyph of `c`, or null when the font has none.
  const TGlyph *Glyph(QChar c) const;
  // Sum of the glyph widths of `text` (characters without a glyph take no room).
  int TextWidth(const QString &text) const;
  // Draws `text` glyph after glyph from rect.left(), each glyph stretched to rect's height;
  // no clipping at the right edge, no alignment.
  void DrawText(const QString &text, QPainter &painter, const QRect &rect) const;

private:
  std::array<TGlyph, 256> FLatin{};        // glyphs of U+0000..U+00FF
  std::vector<std::pair<char16_t, TGlyph>> FOther;  // glyphs of other characters
};

class TOptiResource {
public:
  TOptiResource() = default;
  TOptiResource(const TOptiResource &) = delete;
  TOptiResource &operator=(const TOptiResource &) = delete;

  // Clears, then reads "interface.xml" of `pack` into Tree and loads every "IMAGE" child of
  // the root (its "file" member; BMP first, else any format Qt reads; converted to 32 bits
  // per pixel). Throws ESkinError when the description is missing or has no root, or a
  // picture member is missing from a folder package or is not a readable picture. An empty
  // picture member (a missing member of an archive) gives an empty 0x0 picture.
  void Load(TStreamPack &pack);
  // Frees the tree and all pictures.
  void Clear();

  TXMLTree &Tree() { return FTree; }
  TXMLNode *Root() const { return FTree.Root(); }
  const std::vector<std::unique_ptr<TOptiImage>> &Images() const { return FImages; }

  // The LAST picture whose Id equals `id` (ASCII case ignored); null when none.
  TOptiImage *FindImage(const QString &id) const;
  // Resolves "image.area" (split at the first "."; the area id may hold dots). False and
  // Area left exactly as it was when there is no "." or the picture or area is not found.
  bool GetArea(const QString &ref, TOptiArea &area) const;
  // A new font from the first "FONT" child of the root whose "id" is `id`; null when none.
  // A font whose "img" does not resolve has no Bitmap (Bitmap null, no glyphs).
  std::unique_ptr<TOptiFont> GetFont(const QString &id) const;
  // The colours of a colour area: pixel (0, i) of the area for every row i, as 0xAARRGGBB
  // (alpha forced to 0xFF). Empty when `ref` does not resolve.
  QVector<QRgb> GetColorSet(const QString &ref) const;

private:
  TXMLTree FTree;
  std::vector<std::unique_ptr<TOptiImage>> FImages;
};

// A copy of the area's pixels (Format_RGB32, the area's size; parts outside the picture are
// black). Null image for an area without a picture, with a non-positive size, or of more than
// 2^26 pixels.
QImage AreaImage(const TOptiArea &area);

// Copies `area` unscaled with its top-left corner at `at` (only the part inside its picture).
void DrawArea(const TOptiArea &area, QPainter &painter, const QPoint &at);

// Fills `rect` with `area` stretched at one split column and row (`split`, relative to the
// area): the parts left of / above the split keep their size at the top-left, the parts
// right of / below it keep their size at the bottom-right, and the single split column and
// row are stretched over the rest. Cells that get no room are skipped; an area reaching outside
// its picture is cut to the picture first.
void DrawAreaNineSlice(const TOptiArea &area, QPainter &painter, const QRect &rect,
                       const QPoint &split);
