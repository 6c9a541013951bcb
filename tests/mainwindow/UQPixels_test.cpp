/*
 * Tests direct pixel access to a QImage and the building of a region from a colour key.
 * TQuickPixels picks a layout number from the image's format, and GetPixel and SetPixel then work
 * by that layout, with 0 meaning that the format is not served. Colours pass through it as
 * 0x00BBGGRR, whereas Qt's qRgb puts red in the high byte, so several tests compare the result
 * with Qt's own view of the image.
 */
#include "mainwindow/UQPixels.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST(QuickPixels, FiveBitChannelsScaleToFullRange) {
  // QImage leaves new pixels uninitialised, so all four are written before they are read.
  QImage img(2, 2, QImage::Format_RGB555);
  auto *row = reinterpret_cast<std::uint16_t *>(img.scanLine(0));
  row[0] = std::uint16_t(31 << 10);  // red 31
  row[1] = std::uint16_t(1 << 10);   // red 1
  auto *row1 = reinterpret_cast<std::uint16_t *>(img.scanLine(1));
  row1[0] = std::uint16_t(31);       // blue 31
  row1[1] = std::uint16_t(1 << 5);   // green 1
  TQuickPixels px(&img);
  ASSERT_EQ(px.Layout(), 15);
  // A plain shift by three would turn 31 into 248; full range needs 255, while 1 still becomes 8.
  EXPECT_EQ(px.GetPixel(0, 0), 255u);
  EXPECT_EQ(px.GetPixel(1, 0), 8u);
  EXPECT_EQ(px.GetPixel(0, 1), 255u << 16);
  EXPECT_EQ(px.GetPixel(1, 1), 8u << 8);

  QImage img16(2, 2, QImage::Format_RGB16);
  // Green has six bits in this format, so its maximum is 63 and must also reach 255.
  reinterpret_cast<std::uint16_t *>(img16.scanLine(0))[0] = std::uint16_t(63 << 5);
  TQuickPixels px16(&img16);
  ASSERT_EQ(px16.Layout(), 16);
  EXPECT_EQ(px16.GetPixel(0, 0), 255u << 8);
}

TEST(QuickPixels, WriteThenReadEveryServedLayout) {
  struct Case {
    QImage::Format format;
    int layout;
  } cases[] = {{QImage::Format_RGB555, 15}, {QImage::Format_RGB16, 16}, {QImage::Format_BGR888, 24},
               {QImage::Format_RGB888, 24}, {QImage::Format_RGB32, 32}, {QImage::Format_ARGB32, 32}};
  // Both 24-bit formats report layout 24 although their byte orders differ, so a round trip alone
  // could hide swapped channels. Three pixels take 9 bytes in a row padded to 12, which makes the
  // writes in row 1 depend on the real row stride.
  for (const Case &c : cases) {
    QImage img(3, 2, c.format);
    img.fill(Qt::black);
    TQuickPixels px(&img);
    ASSERT_EQ(px.Layout(), c.layout) << c.format;
    px.SetPixel(0, 0, kRed);
    px.SetPixel(1, 1, kBlue);
    px.SetPixel(2, 1, kWhite);
    EXPECT_EQ(px.GetPixel(0, 0), kRed) << c.format;
    EXPECT_EQ(px.GetPixel(1, 1), kBlue) << c.format;
    EXPECT_EQ(px.GetPixel(2, 1), kWhite) << c.format;
    EXPECT_EQ(px.GetPixel(1, 0), 0u) << c.format;
    // Qt sees the same pixels (byte order and channel places agree).
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0)) << c.format;
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0, 0, 255)) << c.format;
  }
}

TEST(QuickPixels, PaletteLayoutsGiveColoursOrIndices) {
  // With nine pixels, x = 8 is the first bit of a row's second byte and x = 7 the last bit of the
  // first, so the reads cover the byte border.
  QImage mono(9, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(0, 255, 0)});
  mono.fill(0);
  TQuickPixels px(&mono);
  ASSERT_EQ(px.Layout(), 1);
  px.SetPixel(8, 1, kGreen);  // nearest palette entry: 1
  EXPECT_EQ(px.GetPixel(8, 1), kGreen);
  EXPECT_EQ(px.GetPixel(7, 1), 0u);
  EXPECT_EQ(mono.pixelIndex(8, 1), 1);
  // The stored pixel does not change, only what a read returns: the palette index instead of the
  // colour.
  px.IndexMode = true;
  EXPECT_EQ(px.GetPixel(8, 1), 1u);

  QImage idx(4, 2, QImage::Format_Indexed8);
  idx.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
  idx.fill(0);
  TQuickPixels pi(&idx);
  ASSERT_EQ(pi.Layout(), 8);
  pi.SetPixel(3, 1, 0xFE0000);  // nearly blue -> entry 2
  EXPECT_EQ(idx.pixelIndex(3, 1), 2);
  EXPECT_EQ(pi.GetPixel(3, 1), kBlue);
}

TEST(QuickPixels, UnservedFormatReadsNothing) {
  QImage gray(4, 4, QImage::Format_Grayscale8);
  // A non-zero fill shows that the 0 read below is not the pixel's own value.
  gray.fill(200);
  TQuickPixels px(&gray);
  EXPECT_EQ(px.Layout(), 0);
  EXPECT_EQ(px.GetPixel(1, 1), 0u);
  px.SetPixel(1, 1, kWhite);  // no effect, no crash
  EXPECT_TRUE(RegionFromColorKey(gray).isEmpty());
  EXPECT_TRUE(RegionFromColorKey(QImage()).isEmpty());
}

TEST(QuickPixels, ReadOnlyAttachLeavesSharedImageAlone) {
  QImage a(4, 4, QImage::Format_RGB32);
  a.fill(Qt::white);
  // QImage shares its data until one copy is written through non-const access; a write by way of b
  // would either show in a or separate the two buffers.
  const QImage b = a;  // shared
  TQuickPixels px;
  px.AttachReadOnly(&b);
  px.SetPixel(0, 0, 0);
  EXPECT_EQ(a.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(b.constBits(), a.constBits());  // still shared: nothing was copied
}

// A crafted 5x3 picture: K is the colour key, x any other colour.
//   row 0: x x K x K
//   row 1: K K K K K
//   row 2: K x x x x
TEST(QuickPixels, RegionFromColorKeyCollectsRowRuns) {
  for (QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32}) {
    QImage img(5, 3, format);
    // Everything starts as the key colour, so only the pixels set below may end up in the region.
    img.fill(QColor(255, 1, 255));
    const QColor x(10, 20, 30);
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(3, 0), QPoint(1, 2), QPoint(2, 2), QPoint(3, 2),
                     QPoint(4, 2)})
      img.setPixelColor(p, x);
    const QRegion r = RegionFromColorKey(img);
    QVector<QRect> rects(r.begin(), r.end());
    // Row 0 gives x 0 to 1 and x 3, row 1 nothing, row 2 x 1 to 4. The empty row also keeps
    // QRegion from joining rectangles of different rows.
    const QVector<QRect> expected = {QRect(0, 0, 2, 1), QRect(3, 0, 1, 1), QRect(1, 2, 4, 1)};
    EXPECT_EQ(rects, expected) << format;
    // A colour one step from the key is not the key.
    img.setPixelColor(2, 1, QColor(255, 2, 255));
    EXPECT_TRUE(RegionFromColorKey(img).contains(QPoint(2, 1)));
  }
}

}  // namespace
