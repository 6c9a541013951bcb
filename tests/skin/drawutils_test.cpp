// Colour arithmetic, gradient fills and the bounded text copy.
#include "skin/DrawUtils.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Tests the drawing helpers by painting into RGB32 images and reading single pixels back, and
// checks the colour arithmetic and SafeCopy directly. PixelRef turns a QRgb, which has blue in its
// lowest byte, into a TColorRef, which has red there, so that Near can compare channel by channel.
// Painters live in inner blocks so that they have finished before a pixel is read.
TColorRef PixelRef(const QImage &img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return MakeColor(qRed(p), qGreen(p), qBlue(p));
}

// Channels within `tolerance` of each other.
bool Near(TColorRef a, TColorRef b, int tolerance = 3) {
  return std::abs(ColorRed(a) - ColorRed(b)) <= tolerance && std::abs(ColorGreen(a) - ColorGreen(b)) <= tolerance &&
         std::abs(ColorBlue(a) - ColorBlue(b)) <= tolerance;
}

}  // namespace

TEST(DrawUtils, ColourArithmetic) {
  // Red is the lowest byte and blue the third, hence 0x030201 for (1, 2, 3).
  EXPECT_EQ(MakeColor(1, 2, 3), 0x030201u);
  EXPECT_EQ(ShiftColor(MakeColor(255, 255, 255), 20), MakeColor(255, 255, 255));
  EXPECT_EQ(ShiftColor(MakeColor(0, 0, 0), -5), MakeColor(0, 0, 0));
  // Each channel is limited on its own: 250 + 10 stops at 255 while the other two still move by
  // the full 10.
  EXPECT_EQ(ShiftColor(MakeColor(10, 250, 100), 10), MakeColor(20, 255, 110));
  EXPECT_EQ(ShiftColor(0xFF000000u | MakeColor(1, 1, 1), 1), MakeColor(2, 2, 2));  // top byte ignored

  const TColorRef a = MakeColor(200, 100, 0), b = MakeColor(0, 100, 200);
  // The expected values fit weights of 255 - alpha and alpha over 256. At alpha 0, 200 * 255 / 256
  // = 199.2 becomes 199 and 100 * 255 / 256 = 99.6 becomes 99.
  EXPECT_EQ(BlendColor(a, b, 0), MakeColor(199, 99, 0));  // 255/256 of the colour, rounded down
  EXPECT_TRUE(Near(BlendColor(a, b, 128), MakeColor(100, 100, 100), 1));
  EXPECT_EQ(BlendColor(a, b, 255), MakeColor(0, 99, 199));
  EXPECT_EQ(BlendColor(a, b, 1000), BlendColor(a, b, 255));  // alpha is limited to 0..255
}

TEST(DrawUtils, Fills) {
  QImage img(100, 60, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    FillSolidRect(p, 0, 0, 10, 10, MakeColor(255, 0, 0));
    // The last two arguments swap the two colours and turn the gradient vertical; the next calls
    // set one of them each.
    GradientRect(p, 0, 10, 100, 10, MakeColor(0, 0, 0), MakeColor(255, 255, 255), false, false);
    GradientRect(p, 0, 20, 100, 10, MakeColor(0, 0, 0), MakeColor(255, 255, 255), true, false);
    GradientRect(p, 0, 30, 10, 30, MakeColor(0, 0, 255), MakeColor(255, 0, 0), false, true);
    FillSolidRect(p, 50, 50, -5, 5, MakeColor(0, 255, 0));  // nothing
  }
  // The last pixel inside the 10 x 10 square, so a fill that is one short would fail.
  EXPECT_EQ(PixelRef(img, 9, 9), MakeColor(255, 0, 0));
  EXPECT_TRUE(Near(PixelRef(img, 0, 15), MakeColor(0, 0, 0), 1));
  EXPECT_TRUE(Near(PixelRef(img, 99, 15), MakeColor(255, 255, 255)));
  EXPECT_TRUE(Near(PixelRef(img, 50, 15), MakeColor(128, 128, 128), 4));
  EXPECT_TRUE(Near(PixelRef(img, 0, 25), MakeColor(255, 255, 255)));  // swapped
  EXPECT_TRUE(Near(PixelRef(img, 5, 30), MakeColor(0, 0, 255), 1));   // vertical
  // The lowest row is step 29 of 30: red is 255 * 29 / 30 = 246.5 and blue 255 / 30 = 8.5, so the
  // end colour is not quite reached.
  EXPECT_TRUE(Near(PixelRef(img, 5, 59), MakeColor(246, 0, 9), 2));   // 29/30 of the way
  // Lies where the rectangle would land if the width of -5 were turned round into x = 45 to 49, so
  // it must still be black.
  EXPECT_EQ(PixelRef(img, 47, 52), MakeColor(0, 0, 0));
}

TEST(DrawUtils, FourCornerGradient) {
  // The corners are passed clockwise from the top left.
  const TColorRef tl = MakeColor(255, 0, 0), tr = MakeColor(0, 255, 0), br = MakeColor(0, 0, 255),
                  bl = MakeColor(255, 255, 255);
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror);
    QImage img(64, 64, QImage::Format_RGB32);
    {
      QPainter p(&img);
      FourCornerGradient(p, 0, 0, 64, 64, tl, tr, br, bl, mirror);
    }
    // Mirroring exchanges the colours of the top pair and of the bottom pair.
    EXPECT_TRUE(Near(PixelRef(img, 0, 0), mirror ? tr : tl, 8));
    EXPECT_TRUE(Near(PixelRef(img, 63, 0), mirror ? tl : tr, 8));
    EXPECT_TRUE(Near(PixelRef(img, 63, 63), mirror ? bl : br, 8));
    EXPECT_TRUE(Near(PixelRef(img, 0, 63), mirror ? br : bl, 8));
  }
  // On the shared diagonal of the normal split only the two diagonal corners mix.
  QImage img(100, 100, QImage::Format_RGB32);
  {
    QPainter p(&img);
    FourCornerGradient(p, 0, 0, 100, 100, tl, tr, br, bl, false);
  }
  // This pixel is halfway between the top right and bottom left corners. Green and white mix to
  // about (128, 255, 128); a split along the other diagonal would mix red and blue and leave green
  // near 0.
  EXPECT_TRUE(Near(PixelRef(img, 49, 50), MakeColor(128, 255, 128), 6));
}

TEST(DrawUtils, GlossGradientIsLightestAtTheOuterTopCorners) {
  // Odd width, so x = 20 is the exact middle column, with 20 pixels on either side.
  QImage img(41, 21, QImage::Format_RGB32);
  {
    QPainter p(&img);
    DrawGlossGradient(p, 0, 0, 41, 21, MakeColor(60, 60, 120), MakeColor(0, 0, 0), 128, false);
  }
  // The shift gives (187, 187, 247), so no channel is cut off at 255.
  const TColorRef light = ShiftColor(MakeColor(60, 60, 120), 127);
  EXPECT_TRUE(Near(PixelRef(img, 0, 0), light, 8));
  EXPECT_TRUE(Near(PixelRef(img, 40, 0), light, 8));
  EXPECT_LT(ColorBlue(PixelRef(img, 20, 20)), ColorBlue(PixelRef(img, 20, 0)));
}

TEST(DrawUtils, SafeCopy) {
  struct TCase {
    const char *Text;
    int Start, Count;
    const char *Result;
  };
  // Start counts from 1, and a count beyond the end is cut: start 3 and count 10 of "abcdef" give
  // "cdef". An empty text, a start below 1 or a count of 0 leaves the destination alone, but a
  // start just past the end (4 in "abc") empties it.
  const TCase cases[] = {{"abcdef", 3, 10, "cdef"}, {"abcdef", 1, 2, "ab"},      {"abc", 0, 2, "keep"},
                         {"abc", 1, 0, "keep"},     {"", 1, 2, "keep"},          {"abc", 4, 1, ""},
                         {"abc", 3, 1, "c"},        {"abc", -1, 5, "keep"}};
  for (const TCase &c : cases) {
    // Set afresh for each case; finding "keep" afterwards shows that the destination was not
    // written.
    QString dest = "keep";
    SafeCopy(c.Text, c.Start, c.Count, dest);
    EXPECT_EQ(dest, c.Result) << c.Text << " " << c.Start << " " << c.Count;
  }
}
