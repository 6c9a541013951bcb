#pragma once
// TQuickPixels: reads and writes single pixels of a QImage straight in its memory, through a
// routine chosen once per attach for the image's pixel layout. Colours are TColor values
// (0x00BBGGRR); palette layouts answer palette colours, or raw indices with IndexMode.
//
// Served layouts (layout code: QImage formats):
//   1  Format_Mono (most significant bit first)     8  Format_Indexed8
//   15 Format_RGB555                                16 Format_RGB16
//   24 Format_BGR888 (bytes B,G,R) / Format_RGB888 (bytes R,G,B)
//   32 Format_RGB32 / ARGB32 / ARGB32_Premultiplied (bytes B,G,R,A on little-endian)
// Other formats leave the layout code 0 and every access answers 0 / does nothing.
// Four-bit images do not exist in Qt, so that layout is not offered.
//
// The caller keeps x within 0..width-1 and y within 0..height-1 (no bounds test per pixel).
// The image must not be detached or resized while attached (call Attach again after that).
//
// RegionFromColorKey builds the shape of the on-screen display and the area frames: every
// pixel whose colour is not the key belongs to the region, collected as one-pixel-high runs.
#include <QRegion>
#include <QVector>

#include <cstdint>

class QImage;

class TQuickPixels {
 public:
  TQuickPixels() = default;
  explicit TQuickPixels(QImage *image) { Attach(image); }

  void Attach(QImage *image);
  // Attaches for reading only (no copy of shared image data); SetPixel then does nothing.
  void AttachReadOnly(const QImage *image);
  // 0 when the attached image's format is not served.
  int Layout() const { return layout_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  std::uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t color);

  // Palette layouts read and write raw palette indices instead of colours.
  bool IndexMode = false;

 private:
  int nearestIndex(std::uint32_t color);

  void attach(const QImage *image, bool readOnly);

  const QImage *image_ = nullptr;
  bool readOnly_ = false;
  int width_ = 0, height_ = 0, layout_ = 0;
  bool rgbOrder_ = false;  // 24-bit bytes are R,G,B (Format_RGB888)
  uchar *row0_ = nullptr;
  qsizetype stride_ = 0;
  QVector<std::uint32_t> palette_;  // TColor values
  std::uint32_t cachedColor_ = 0x7FFFFFF;
  int cachedIndex_ = 0;
};

// The key colour of shaped windows: RGB(255,1,255) as TColor.
constexpr std::uint32_t kOSDColorKey = 0x00FF01FF;

// Every pixel of `image` whose colour differs from `key` (TColor), as a region of row runs.
// An empty image or an unserved format gives an empty region.
QRegion RegionFromColorKey(const QImage &image, std::uint32_t key = kOSDColorKey);
