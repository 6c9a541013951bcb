#pragma once
// The branded border's picture drawn around a window: the corners as they are, the edges
// stretched between them. The picture is cut at fixed bands (5 px at the sides and the bottom,
// a caption band from 5 to 24 px at the top); the centre is left to the window.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

// The bands: kBorderSide pixels at the sides and the bottom, the caption band from
// kBorderSide to kBorderCaption at the top.
constexpr int kBorderSide = 5, kBorderCaption = 24;

inline void DrawBorderCells(const QImage &pic, QPainter &painter, const QSize &size) {
  const int w = pic.width(), h = pic.height(), W = size.width(), H = size.height();
  if (w < 10 || h < 30) return;
  const int s = kBorderSide, c = kBorderCaption;
  const int cx[4] = {0, s, w - s, w}, CX[4] = {0, s, W - s, W};
  const int ry[5] = {0, s, c, h - s, h}, RY[5] = {0, s, c, H - s, H};
  auto cell = [&](int col, int row) {
    const QRect src(cx[col], ry[row], cx[col + 1] - cx[col], ry[row + 1] - ry[row]);
    const QRect dst(CX[col], RY[row], CX[col + 1] - CX[col], RY[row + 1] - RY[row]);
    if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0) painter.drawImage(dst, pic, src);
  };
  for (int col = 0; col < 3; ++col) {
    cell(col, 0);
    cell(col, 3);
  }
  for (int row = 1; row < 3; ++row) {
    cell(0, row);
    cell(2, row);
  }
}
