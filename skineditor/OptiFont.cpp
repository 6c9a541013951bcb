#include "skineditor/OptiFont.h"

#include <QPainter>

namespace qx::skineditor {

QString TOptiFont::mismatchMessage(int expected, int got) {
  return QStringLiteral("Пичалька :'(\nНесоответствие количества символов\nв обрабатываемом шрифте.\n\n"
                        "Должно: %1\nПолучилось: %2")
      .arg(expected)
      .arg(got);
}

bool TOptiFont::CutGlyphs(QString *message) {
  Glyphs.clear();
  const int w = Picture.width(), h = Picture.height();
  const int y = h - 1;
  GlyphHeight = qMax(0, y);
  if (w > 0 && h > 0) {
    QRgb c = Picture.pixel(0, y);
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
  if (count >= Chars.size()) return true;
  if (message) *message = mismatchMessage(int(Chars.size()), count);
  return false;
}

void TOptiFont::DrawString(const QString &text, QPainter &painter, const QRect &rect) const {
  int x = rect.left();
  const int h = rect.height();
  for (const QChar ch : text) {
    const int i = Chars.indexOf(ch);
    if (i < 0 || i >= int(Glyphs.size())) continue;
    const Glyph &g = Glyphs[std::size_t(i)];
    if (g.source.height() > 0 && h > 0)
      painter.drawImage(QRect(x, rect.top(), g.width, h), Picture, g.source);
    x += g.width;
  }
}

}  // namespace qx::skineditor
