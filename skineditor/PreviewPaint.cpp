/*
 * Cuts pictures out of the skin and enlarges them by repeating one column and one row. Enlarging
 * runs in two passes, first across and then down, copying pixels without blending;
 * StretchSplitImage runs both for a non-empty picture and size, GrowSplit just the ones it needs.
 * The passes treat scan lines as 32-bit pixels, so callers convert the picture to ARGB32 first.
 */
#include "skineditor/PreviewPaint.h"

#include <QPainter>

#include "skin/BorderFrame.h"
#include "skineditor/SkinModel.h"

namespace qx::skineditor {

void CopyAreaToBitmap(SkinModel &model, QImage *target, const QString &imageId, const QString &areaId) {
  if (!target) return;
  if (imageId.isEmpty() || areaId.isEmpty() || !model.FindImageArea(imageId, areaId)) {
    *target = QImage();
    return;
  }
  // The successful search above has moved CurArea and CurImage to the wanted entries, so they may
  // be used as indices only after it.
  const st_InputArea &a = model.Areas[std::size_t(model.CurArea)];
  const Bitmap &bmp = model.Images[std::size_t(model.CurImage)].bitmap;
  if (a.Width <= 0 || a.Height <= 0) {
    *target = QImage();
    return;
  }
  QImage out(a.Width, a.Height, QImage::Format_RGB32);
  // What the area covers beyond the picture's edge stays black, and an image without a bitmap
  // gives an all-black picture of the area's size.
  out.fill(Qt::black);
  if (bmp && !bmp->isNull()) {
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), *bmp, QRect(a.PosX, a.PosY, a.Width, a.Height));
  }
  *target = out;
}

namespace {

// Horizontal pass: columns [sx, w) end at the right edge W, column sx fills [sx, W + sx - w).
QImage stretchColumns(const QImage &src, int W, int sx) {
  const int w = src.width(), h = src.height();
  QImage out(W, h, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (w <= 0 || h <= 0 || W <= 0) return out;
  sx = qBound(0, sx, w - 1);
  // Start of the tail kept at the right edge. With w = 10, sx = 4, W = 25 it is 19: columns 0-3
  // are copied, 4-18 repeat column 4, 19-24 take 4-9. With W = 8 it is 2, so the tail overwrites
  // part of the head.
  const int tailStart = W + sx - w;
  for (int y = 0; y < h; ++y) {
    const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
    QRgb *d = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < qMin(sx, W); ++x) d[x] = s[x];
    for (int x = sx; x < tailStart; ++x) d[x] = s[sx];
    for (int x = qMax(0, tailStart); x < W; ++x) d[x] = s[sx + x - tailStart];
  }
  return out;
}

QImage stretchRows(const QImage &src, int H, int sy) {
  const int w = src.width(), h = src.height();
  QImage out(w, H, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (w <= 0 || h <= 0 || H <= 0) return out;
  sy = qBound(0, sy, h - 1);
  const int tailStart = H + sy - h;
  auto row = [&](int y) { return src.constScanLine(y); };
  const qsizetype bytes = qsizetype(w) * 4;
  for (int y = 0; y < qMin(sy, H); ++y) memcpy(out.scanLine(y), row(y), size_t(bytes));
  for (int y = sy; y < tailStart; ++y) memcpy(out.scanLine(y), row(sy), size_t(bytes));
  for (int y = qMax(0, tailStart); y < H; ++y) memcpy(out.scanLine(y), row(sy + y - tailStart), size_t(bytes));
  return out;
}

}  // namespace

void DrawBorderFrame(const QImage &pic, QPainter &painter, const QSize &size) { DrawBorderCells(pic, painter, size); }

QImage StretchSplitImage(const QImage &picture, int w, int h, int splitX, int splitY) {
  if (picture.isNull() || w <= 0 || h <= 0) return QImage();
  const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
  return stretchRows(stretchColumns(src, w, splitX), h, splitY);
}

void StretchSplit(const QImage &picture, QPainter &painter, const QRect &target, int splitX, int splitY) {
  const QImage img = StretchSplitImage(picture, target.width(), target.height(), splitX, splitY);
  if (!img.isNull()) painter.drawImage(target.topLeft(), img);
}

void GrowSplit(int w, int h, QImage &picture, int splitX, int splitY) {
  if (picture.isNull()) return;
  // The format is put back at the end, so an opaque RGB32 picture stays RGB32.
  const QImage::Format f = picture.format();
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  if (img.width() < w) img = stretchColumns(img, w, splitX);
  if (img.height() < h) img = stretchRows(img, h, splitY);
  picture = img.convertToFormat(f);
}

void DrawAt(const QImage &picture, QPainter &painter, int x, int y) {
  if (!picture.isNull()) painter.drawImage(QPoint(x, y), picture);
}

}  // namespace qx::skineditor
