/*
 * Computes packed colours channel by channel and paints flat, two-colour and four-corner fills
 * with them. The painting functions draw on the caller's painter and skip an empty rectangle. The
 * gloss fill derives four tones from one base colour, blends them toward a second and passes four
 * quarter rectangles to the corner fill, which computes each pixel itself.
 */
#include "skin/DrawUtils.h"

#include <QImage>
#include <QLinearGradient>

#include <algorithm>

namespace {

int Clamp255(int v) { return std::clamp(v, 0, 255); }

struct TRgbF {
  double R, G, B;
};
TRgbF ToF(TColorRef c) { return {double(ColorRed(c)), double(ColorGreen(c)), double(ColorBlue(c))}; }

// The weights are those of a point inside a triangle, so they add up to 1; adding 0.5 rounds to
// nearest and the clamp absorbs floating-point error.
QRgb Mix3(const TRgbF &a, double wa, const TRgbF &b, double wb, const TRgbF &c, double wc) {
  auto ch = [&](double x, double y, double z) { return Clamp255(int(x * wa + y * wb + z * wc + 0.5)); };
  return qRgb(ch(a.R, b.R, c.R), ch(a.G, b.G, c.G), ch(a.B, b.B, c.B));
}

}  // namespace

// Masks instead of limiting: 256 would wrap to 0, so ShiftColor clamps its sums first.
TColorRef MakeColor(int red, int green, int blue) {
  return TColorRef(red & 0xFF) | (TColorRef(green & 0xFF) << 8) | (TColorRef(blue & 0xFF) << 16);
}

QColor ColorRefToQColor(TColorRef c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

TColorRef BlendColor(TColorRef colour, TColorRef other, int alpha) {
  alpha = Clamp255(alpha);
  // Each product is truncated on its own: 200 toward 100 at alpha 128 gives 99 + 50 = 149.
  auto ch = [&](int a, int b) { return ((255 - alpha) * a) / 256 + (b * alpha) / 256; };
  return MakeColor(ch(ColorRed(colour), ColorRed(other)), ch(ColorGreen(colour), ColorGreen(other)),
                   ch(ColorBlue(colour), ColorBlue(other)));
}

TColorRef ShiftColor(TColorRef colour, int delta) {
  return MakeColor(Clamp255(ColorRed(colour) + delta), Clamp255(ColorGreen(colour) + delta),
                   Clamp255(ColorBlue(colour) + delta));
}

void FillSolidRect(QPainter &painter, int left, int top, int width, int height, TColorRef colour) {
  if (width <= 0 || height <= 0) return;
  painter.fillRect(QRect(left, top, width, height), ColorRefToQColor(colour));
}

void GradientRect(QPainter &painter, int left, int top, int width, int height, TColorRef colour1,
                  TColorRef colour2, bool swap, bool vertical) {
  if (width <= 0 || height <= 0) return;
  if (swap) std::swap(colour1, colour2);
  // Pixel i of n takes colour1 + (colour2 - colour1) * i / n: the first pixel is exactly
  // colour1 and colour2 lies one pixel past the far edge.
  QLinearGradient g(QPointF(left + 0.5, top + 0.5),
                    vertical ? QPointF(left + 0.5, top + height + 0.5) : QPointF(left + width + 0.5, top + 0.5));
  // Across 4 pixels a channel going from 0 to 200 gets about 0, 50, 100 and 150.
  g.setColorAt(0, ColorRefToQColor(colour1));
  g.setColorAt(1, ColorRefToQColor(colour2));
  painter.fillRect(QRect(left, top, width, height), g);
}

void FourCornerGradient(QPainter &painter, int left, int top, int width, int height, TColorRef topLeft,
                        TColorRef topRight, TColorRef bottomRight, TColorRef bottomLeft, bool mirror) {
  if (width <= 0 || height <= 0) return;
  // Flipping both the colours and the diagonal makes the result the left-right mirror image of the
  // fill without `mirror`.
  if (mirror) {
    std::swap(topLeft, topRight);
    std::swap(bottomLeft, bottomRight);
  }
  const TRgbF tl = ToF(topLeft), tr = ToF(topRight), br = ToF(bottomRight), bl = ToF(bottomLeft);
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    // Sampled at pixel centres: in a 2 x 2 fill the first pixel has u = v = 0.25 and takes half of
    // the top-left colour and a quarter each of the top-right and bottom-left.
    const double v = (y + 0.5) / height;
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width;
      if (!mirror) {
        // Triangles (TL, TR, BL) and (TR, BR, BL), split along the TR-BL diagonal.
        line[x] = (u + v <= 1) ? Mix3(tl, 1 - u - v, tr, u, bl, v) : Mix3(tr, 1 - v, br, u + v - 1, bl, 1 - u);
      } else {
        // Triangles (TL, TR, BR) and (TL, BR, BL), split along the TL-BR diagonal.
        line[x] = (v <= u) ? Mix3(tl, 1 - u, tr, u - v, br, v) : Mix3(tl, 1 - v, br, u, bl, v - u);
      }
    }
  }
  painter.drawImage(QPoint(left, top), img);
}

void DrawGlossGradient(QPainter &painter, int left, int top, int width, int height, TColorRef base,
                       TColorRef blendTo, int alpha, bool raised) {
  TColorRef light, upper, lower, deep;
  if (raised) {
    light = ShiftColor(base, 20);
    upper = base;
    lower = base;
    deep = ShiftColor(base, 40);
  } else {
    light = ShiftColor(base, 127);
    upper = ShiftColor(base, 20);
    lower = ShiftColor(base, -5);
    deep = ShiftColor(base, -50);
  }
  // A larger n blends less: alpha 100 gives 50 for n = 2 and 12 for n = 8.
  auto to = [&](TColorRef t, int n) { return BlendColor(t, blendTo, alpha / n); };
  // The right and bottom parts take the odd pixel: a width of 5 splits into 2 + 3.
  const int leftW = width / 2, rightW = width - leftW;
  const int topH = height / 2, bottomH = height - topH;
  const TColorRef u1 = light, u2 = to(light, 8), u3 = to(upper, 2), u4 = to(upper, 8);
  const TColorRef l1 = to(lower, 8), l2 = to(lower, 2), l3 = to(deep, 1), l4 = to(deep, 4);
  // The right quarters mirror the left ones, so both sides have the same colours where they meet
  // in the middle.
  FourCornerGradient(painter, left, top, leftW, topH, u1, u2, u3, u4, false);
  FourCornerGradient(painter, left + leftW, top, rightW, topH, u1, u2, u3, u4, true);
  FourCornerGradient(painter, left, top + topH, leftW, bottomH, l1, l2, l3, l4, false);
  FourCornerGradient(painter, left + leftW, top + topH, rightW, bottomH, l1, l2, l3, l4, true);
}

void SafeCopy(const QString &text, int start, int count, QString &dest) {
  if (text.isEmpty() || start <= 0 || count <= 0) return;
  // Characters from `start` to the end: for "abcdef" and start 5 it is 2, so a count of 10 copies
  // just "ef".
  const qsizetype left = text.size() - start + 1;
  if (left <= 0) {
    dest.clear();
    return;
  }
  dest = text.mid(start - 1, std::min<qsizetype>(count, left));
}
