/*
 * Cuts a font picture into glyphs by the colour runs of its bottom row and draws text by placing
 * those pieces side by side.
 */
#include "skineditor/OptiFont.h"

#include <QPainter>

#include "skineditor/Lng.h"

namespace qx::skineditor {

QString TOptiFont::mismatchMessage(const TLng *lng, int expected, int got) {
  QString text = lng ? lng->get("Error.FontMismatch") : QString();
  if (text.isEmpty())
    text = QStringLiteral("The font has fewer glyphs than characters.\\n\\nCharacters: %1\\nGlyphs: %2");
  return text.replace(QLatin1String("\\n"), QLatin1String("\n")).arg(expected).arg(got);
}

bool TOptiFont::CutGlyphs(QString *message, const TLng *lng) {
  Glyphs.clear();
  const int w = Picture.width(), h = Picture.height();
  const int y = h - 1;
  GlyphHeight = qMax(0, y);
  if (w > 0 && h > 0) {
    QRgb c = Picture.pixel(0, y);
    // A bottom row AAABBBBCCC, 10 wide, gives widths 3, 4 and 3 starting at x 0, 3 and 7; x runs
    // up to w so that the last run is closed too.
    int start = 0;
    for (int x = 1; x <= w; ++x) {
      const bool edge = x == w;
      const QRgb p = edge ? 0 : Picture.pixel(x, y);
      if (edge || p != c) {
        Glyphs.push_back({x - start, QRect(QPoint(start, 0), QPoint(x - 1, y - 1))});
        start = x;
        c = p;
      }
    }
  }
  const int count = int(Glyphs.size());
  // Extra glyphs are accepted. On a shortage the glyphs already cut stay, and DrawString skips the
  // characters past them.
  if (count >= Chars.size()) return true;
  if (message) *message = mismatchMessage(lng, int(Chars.size()), count);
  return false;
}

void TOptiFont::DrawString(const QString &text, QPainter &painter, const QRect &rect) const {
  int x = rect.left();
  const int h = rect.height();
  for (const QChar ch : text) {
    const int i = Chars.indexOf(ch);
    if (i < 0 || i >= int(Glyphs.size())) continue;
    const Glyph &g = Glyphs[std::size_t(i)];
    // A picture one pixel high has only the marker row, so its glyphs are empty; they still
    // advance x.
    if (g.source.height() > 0 && h > 0)
      painter.drawImage(QRect(x, rect.top(), g.width, h), Picture, g.source);
    x += g.width;
  }
}

}  // namespace qx::skineditor
