/*
 * Gives direct access to the pixels of an attached image and turns a colour-keyed image into a
 * region. Attaching classifies the format into a layout code and keeps the first row's address,
 * the stride and a converted palette. GetPixel and SetPixel find the address from these and switch
 * on the layout code, which must therefore match the image for as long as it is attached.
 * RegionFromColorKey is built on a read-only attachment.
 */
#include "mainwindow/UQPixels.h"

#include <QImage>

#include <cstdlib>

namespace {

// Red sits in the lowest byte, the reverse of QRgb: b=1, g=2, r=3 gives 0x010203.
inline std::uint32_t bgrToTColor(uchar b, uchar g, uchar r) {
  return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}
inline uchar tcR(std::uint32_t c) { return uchar(c & 0xFF); }
inline uchar tcG(std::uint32_t c) { return uchar((c >> 8) & 0xFF); }
inline uchar tcB(std::uint32_t c) { return uchar((c >> 16) & 0xFF); }
// A 5-bit channel scaled to 0..255 (31 -> 255, 1 -> 8).
inline std::uint32_t scale5(std::uint32_t c) { return (c * 135263u) >> 14; }
// A 6-bit channel scaled to 0..255 (63 -> 255, 0 -> 0).
inline std::uint32_t scale6(std::uint32_t c) { return (c << 2) | (c >> 4); }

}  // namespace

// The common attach reads through constBits, which leaves shared data shared. Calling bits() here
// gives the image its own copy, so that SetPixel does not change other QImage objects that share
// the data.
void TQuickPixels::Attach(QImage *image) {
  attach(image, false);
  if (layout_ && image) row0_ = image->bits();  // detaches shared data once, here
}

void TQuickPixels::AttachReadOnly(const QImage *image) { attach(image, true); }

// Everything is reset first, so a null image or an unserved format leaves layout 0, which makes
// GetPixel answer 0 and SetPixel do nothing.
void TQuickPixels::attach(const QImage *image, bool readOnly) {
  layout_ = 0;
  image_ = image;
  readOnly_ = readOnly;
  width_ = height_ = 0;
  row0_ = nullptr;
  stride_ = 0;
  palette_.clear();
  // This value lies above every 24-bit colour, so no such colour matches the cache and an index
  // found in the previous palette is not reused.
  cachedColor_ = 0x7FFFFFF;
  if (!image || image->isNull()) return;
  width_ = image->width();
  height_ = image->height();
  switch (image->format()) {
    case QImage::Format_Mono: layout_ = 1; break;
    case QImage::Format_Indexed8: layout_ = 8; break;
    case QImage::Format_RGB555: layout_ = 15; break;
    case QImage::Format_RGB16: layout_ = 16; break;
    case QImage::Format_BGR888: layout_ = 24; rgbOrder_ = false; break;
    case QImage::Format_RGB888: layout_ = 24; rgbOrder_ = true; break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: layout_ = 32; break;
    default: return;
  }
  if (layout_ <= 8) {
    // The palette gets 2 or 256 entries whatever the image's own table holds; the gaps become
    // black, so each stored index has an entry.
    const int n = 1 << layout_;
    const QVector<QRgb> table = image->colorTable();
    palette_.resize(n);
    for (int i = 0; i < n; ++i) {
      const QRgb c = i < table.size() ? table.at(i) : 0;
      palette_[i] = bgrToTColor(uchar(qBlue(c)), uchar(qGreen(c)), uchar(qRed(c)));
    }
  }
  row0_ = const_cast<uchar *>(image->constBits());
  stride_ = image->bytesPerLine();
}

std::uint32_t TQuickPixels::GetPixel(int x, int y) const {
  if (!layout_) return 0;
  const uchar *row = row0_ + y * stride_;
  switch (layout_) {
    case 1: {
      // The leftmost pixel is the highest bit: x=10 reads byte 1, shifted right by 5.
      const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      return IndexMode ? std::uint32_t(bit) : palette_.value(bit);
    }
    case 8: return IndexMode ? std::uint32_t(row[x]) : palette_.value(row[x]);
    case 15: {
      const std::uint16_t w = reinterpret_cast<const std::uint16_t *>(row)[x];
      // Pure red is 0x7C00 here: the top field is 31, which scales to 255 and lands in the low
      // byte as 0x0000FF.
      return scale5((w >> 10) & 31) | (scale5((w >> 5) & 31) << 8) | (scale5(w & 31) << 16);
    }
    case 16: {
      const std::uint16_t w = reinterpret_cast<const std::uint16_t *>(row)[x];
      return scale5((w >> 11) & 31) | (scale6((w >> 5) & 63) << 8) | (scale5(w & 31) << 16);
    }
    case 24: {
      const uchar *p = row + 3 * x;
      return rgbOrder_ ? bgrToTColor(p[2], p[1], p[0]) : bgrToTColor(p[0], p[1], p[2]);
    }
    case 32: {
      const std::uint32_t v = reinterpret_cast<const std::uint32_t *>(row)[x];  // 0xAARRGGBB
      return bgrToTColor(uchar(v & 0xFF), uchar((v >> 8) & 0xFF), uchar((v >> 16) & 0xFF));
    }
  }
  return 0;
}

// Takes the smallest squared RGB distance; on a tie the lower index wins. The last answer is
// cached, so a run of one colour searches the palette once.
int TQuickPixels::nearestIndex(std::uint32_t color) {
  if (color == cachedColor_) return cachedIndex_;
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < palette_.size(); ++i) {
    const std::uint32_t p = palette_.at(i);
    const long dr = long(tcR(p)) - tcR(color), dg = long(tcG(p)) - tcG(color),
               db = long(tcB(p)) - tcB(color);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  cachedColor_ = color;
  cachedIndex_ = best;
  return best;
}

void TQuickPixels::SetPixel(int x, int y, std::uint32_t color) {
  if (!layout_ || readOnly_) return;
  uchar *row = row0_ + y * stride_;
  switch (layout_) {
    case 1: {
      // In IndexMode any value other than 0 sets the bit.
      const int v = IndexMode ? int(color) : nearestIndex(color);
      const uchar mask = uchar(0x80 >> (x & 7));
      if (v) row[x >> 3] |= mask;
      else row[x >> 3] &= uchar(~mask);
      return;
    }
    case 8: row[x] = uchar(IndexMode ? color : std::uint32_t(nearestIndex(color))); return;
    case 15:
      // The low bits are cut off, so colours may change on the way: red 200 is stored as 25 and
      // reads back as 206.
      reinterpret_cast<std::uint16_t *>(row)[x] = std::uint16_t(
          ((tcR(color) >> 3) << 10) | ((tcG(color) >> 3) << 5) | (tcB(color) >> 3));
      return;
    case 16:
      reinterpret_cast<std::uint16_t *>(row)[x] = std::uint16_t(
          ((tcR(color) >> 3) << 11) | ((tcG(color) >> 2) << 5) | (tcB(color) >> 3));
      return;
    case 24: {
      uchar *p = row + 3 * x;
      if (rgbOrder_) { p[0] = tcR(color); p[1] = tcG(color); p[2] = tcB(color); }
      else { p[0] = tcB(color); p[1] = tcG(color); p[2] = tcR(color); }
      return;
    }
    case 32:
      // Alpha is written as opaque whatever it was before.
      reinterpret_cast<std::uint32_t *>(row)[x] =
          0xFF000000u | (std::uint32_t(tcR(color)) << 16) | (std::uint32_t(tcG(color)) << 8) | tcB(color);
      return;
  }
}

QRegion RegionFromColorKey(const QImage &image, std::uint32_t key) {
  QRegion region;
  if (image.width() <= 0 || image.height() <= 0) return region;
  TQuickPixels px;
  px.AttachReadOnly(&image);
  if (!px.Layout()) return region;
  const int w = px.Width();
  QVector<QRect> runs;
  // Rows go downwards and runs left to right without overlap, the order QRegion::setRects
  // requires. A row of key, key, other, other, key gives one run at x=2 with width 2.
  for (int y = 0; y < px.Height(); ++y) {
    int x = 0;
    while (x < w) {
      while (x < w && px.GetPixel(x, y) == key) ++x;
      const int start = x;
      while (x < w && px.GetPixel(x, y) != key) ++x;
      // A row that ends in key pixels leaves x equal to start, and no empty run is added.
      if (x > start) runs.append(QRect(start, y, x - start, 1));
    }
  }
  region.setRects(runs.constData(), int(runs.size()));
  return region;
}
