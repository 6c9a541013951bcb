// The preview's clock and text tags, its picture routines and the bitmap font.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include "skineditor/OptiFont.h"
#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinModel.h"

using namespace qx::skineditor;

namespace {

// Pins the clock, the picture routines and the bitmap font to hand-worked values, using small
// pictures built in memory. Clock tests go through Reset or swap the clock's time source, then
// read fields or expand tags. Picture tests paint each source so that a pixel's colour tells its
// column and row, which shows where an output pixel came from. Font tests set Picture and Chars
// first, because CutGlyphs needs both before Glyphs can be read or a string drawn.
st_Settings filmSettings(int h, int m, int s, bool random = false) {
  st_Settings st;
  st.FilmHour = h;
  st.FilmMin = m;
  st.FilmSec = s;
  st.RandBookmark = random;
  st.SkinCaption = QStringLiteral("Title {POS}");
  return st;
}

}  // namespace

TEST(PreviewClock, DefaultFilmGivesLengthPositionAndFixedBookmarks) {
  PreviewClock c;
  c.Reset(filmSettings(9, 59, 59));
  // Microseconds: 9 h 59 min 59 s is 35999 s. The position is half of that, 17999.5 s, and its
  // text drops the fraction: 4:59:59.
  EXPECT_EQ(c.Duration, 35999000000LL);
  EXPECT_EQ(c.Position, 17999500000LL);
  // Bookmarks count hundredths of a second, so the film is 3599900 long. They sit at a tenth, a
  // fifth, a quarter, a half and two thirds. The last is the truncated third doubled, 2 x 1199966
  // = 2399932; dividing last would give 2399933.
  EXPECT_EQ(c.Bookmarks, (std::array<int64_t, 5>{359990, 719980, 899975, 1799950, 2399932}));
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{POS}/{DUR}")), QStringLiteral("4:59:59/9:59:59"));
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{DUR}")), QStringLiteral("9:59:59"));
  // Only the first occurrence of a tag is replaced.
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{POS} {POS}")), QStringLiteral("4:59:59 {POS}"));
  // Tag names are case-sensitive.
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{time}")), QStringLiteral("{time}"));
  // The title is expanded last, so tags inside it stay.
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{TITLE}")), QStringLiteral("Title {POS}"));
}

TEST(PreviewClock, ZeroFilmAndRandomBookmarksStayInRange) {
  PreviewClock c;
  c.Reset(filmSettings(0, 0, 0));
  EXPECT_EQ(c.ExpandTags(QStringLiteral("{POS}|{DUR}")), QStringLiteral("0:00:00|0:00:00"));
  EXPECT_EQ(c.Bookmarks, (std::array<int64_t, 5>{}));
  // Random marks have no fixed values, so only the range is checked: one hour is 360000
  // hundredths, both ends allowed.
  c.Reset(filmSettings(1, 0, 0, true));
  for (int64_t b : c.Bookmarks) {
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 360000);
  }
}

TEST(PreviewClock, TimeTagBlinksItsColon) {
  PreviewClock c;
  // A fixed time replaces the real one. The odd second 3 shows the colon, the even second 4 a
  // space of the same length.
  c.now = [] { return QTime(7, 5, 3); };
  EXPECT_EQ(c.ExpandTags(QStringLiteral("[{TIME}]")), QStringLiteral("[07:05]"));
  c.now = [] { return QTime(7, 5, 4); };
  EXPECT_EQ(c.ExpandTags(QStringLiteral("[{TIME}]")), QStringLiteral("[07 05]"));
}

TEST(PreviewClock, FormatTimeTable) {
  struct Case {
    const char *tmpl;
    // True when value is in milliseconds, false for microseconds: 3723456789 with false is
    // 3723.456 s, or 1:02:03.456. Lower-case {m} is unpadded and vanishes at zero minutes, and a
    // zero value gives 0:00:00 even for the template {H}.
    bool ms;
    int64_t value;
    const char *want;
  } cases[] = {
      {"{H}h{m}", true, 3600000, "1h"},
      {"{H}h{m}", true, 3660000, "1h1"},
      {"{H}:{M}:{S}", true, -5, "0:00:00"},
      {"{H}", false, 0, "0:00:00"},
      {"{H}:{M}:{S}.{MS}", false, 3723456789LL, "1:02:03.456"},
      {"{S}{S}", true, 7000, "07{S}"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PreviewClock::FormatTime(QString::fromLatin1(c.tmpl), c.ms, c.value), QString::fromLatin1(c.want))
        << c.tmpl << " " << c.value;
}

TEST(PreviewPaint, GrowSplitRepeatsTheSplitColumn) {
  // A caption picture 100 wide with split x 10 grown to a 484-wide panel.
  QImage img(100, 3, QImage::Format_RGB32);
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 3; ++y) img.setPixel(x, y, qRgb(x, y, 7));
  GrowSplit(484, 3, img, 10, 0);
  ASSERT_EQ(img.size(), QSize(484, 3));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(qRed(img.pixel(x, 1)), x);
  for (int x = 10; x < 394; ++x) ASSERT_EQ(qRed(img.pixel(x, 1)), 10) << x;
  // The 384 added columns push everything from the split to the right, so column 394 shows source
  // column 10 and 483 shows 99.
  for (int x = 394; x < 484; ++x) ASSERT_EQ(qRed(img.pixel(x, 2)), x - 384) << x;
  EXPECT_EQ(qGreen(img.pixel(400, 2)), 2);
  // Never shrinks.
  GrowSplit(10, 1, img, 0, 0);
  EXPECT_EQ(img.size(), QSize(484, 3));
}

TEST(PreviewPaint, StretchSplitNineSliceAndSmallTargets) {
  QImage one(1, 1, QImage::Format_RGB32);
  one.setPixel(0, 0, qRgb(1, 2, 3));
  // With the split at 0, 0 the only pixel is both split column and split row, so it fills the
  // whole target.
  const QImage all = StretchSplitImage(one, 30, 20, 0, 0);
  ASSERT_EQ(all.size(), QSize(30, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(all.pixel(x, y), qRgb(1, 2, 3));

  QImage pic(5, 5, QImage::Format_RGB32);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) pic.setPixel(x, y, qRgb(x * 10, y * 10, 0));
  // Seven columns and four rows are added, so past the split x reads source x - 7 and y reads y -
  // 4: (10, 7) comes from (3, 3).
  const QImage big = StretchSplitImage(pic, 12, 9, 2, 3);
  EXPECT_EQ(big.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(big.pixel(1, 2), qRgb(10, 20, 0));
  EXPECT_EQ(big.pixel(8, 6), qRgb(20, 30, 0));   // split column and row repeated
  EXPECT_EQ(big.pixel(11, 8), qRgb(40, 40, 0));  // far corner keeps the picture's corner
  EXPECT_EQ(big.pixel(10, 7), qRgb(30, 30, 0));
  // Narrower than the picture: the far part still ends at the far edge.
  const QImage small = StretchSplitImage(pic, 3, 5, 2, 0);
  // The far part, source columns 2 to 4, is already 3 wide and covers the target, so columns 0 and
  // 1 disappear.
  EXPECT_EQ(small.pixel(2, 0), qRgb(40, 0, 0));
  EXPECT_EQ(small.pixel(0, 0), qRgb(20, 0, 0));
}

TEST(PreviewPaint, CopyAreaAndPlacement) {
  SkinModel m;
  auto img = std::make_shared<QImage>(20, 10, QImage::Format_RGB32);
  img->fill(qRgb(0, 0, 0));
  // Relative to the area's origin (4, 5) this pixel lands at (1, 1) of the copy.
  img->setPixel(5, 6, qRgb(200, 1, 2));
  m.Images[0] = {KindImage, 1, QStringLiteral("Pic"), QStringLiteral("p.bmp"), img};
  m.Areas[0].Kind = KindArea;
  m.Areas[0].Used = 1;
  m.Areas[0].ImageID = QStringLiteral("Pic");
  m.Areas[0].ID = QStringLiteral("A");
  m.Areas[0].PosX = 4;
  m.Areas[0].PosY = 5;
  m.Areas[0].Width = 3;
  m.Areas[0].Height = 2;
  QImage out(9, 9, QImage::Format_RGB32);
  // Both IDs match regardless of case, and the 9 x 9 target is replaced by one of the area's size.
  CopyAreaToBitmap(m, &out, QStringLiteral("pic"), QStringLiteral("a"));
  ASSERT_EQ(out.size(), QSize(3, 2));
  EXPECT_EQ(out.pixel(1, 1), qRgb(200, 1, 2));
  // A failed lookup empties the target instead of leaving the previous picture in it.
  CopyAreaToBitmap(m, &out, QString(), QStringLiteral("A"));
  EXPECT_TRUE(out.isNull());
  // A null target must be tolerated; returning at all is the check.
  CopyAreaToBitmap(m, nullptr, QStringLiteral("Pic"), QStringLiteral("A"));

  // Negative values count back from the far side: 300 - 40 = 260, and for the width 300 - 20 - 10
  // = 270. Positive values pass unchanged.
  EXPECT_EQ(placeLeft(-40, 300), 260);
  EXPECT_EQ(placeLeft(40, 300), 40);
  EXPECT_EQ(stretchWidth(-10, 300, 20), 270);
  EXPECT_EQ(stretchWidth(50, 300, 20), 50);
}

namespace {
// Builds a white font picture whose bottom row holds the given colour runs, leaving h - 1 rows for
// glyphs. Neighbouring runs need different colours, or they would merge into one.
QImage markerFont(std::initializer_list<std::pair<int, QRgb>> runs, int h = 11) {
  int w = 0;
  for (auto r : runs) w += r.first;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(255, 255, 255));
  int x = 0;
  for (auto r : runs)
    for (int i = 0; i < r.first; ++i) img.setPixel(x++, h - 1, r.second);
  return img;
}
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);
}  // namespace

TEST(OptiFont, CutsRunsOfTheMarkerRow) {
  TOptiFont f;
  f.Picture = markerFont({{5, kRed}, {7, kBlue}, {28, kRed}});
  f.Chars = QStringLiteral("abc");
  ASSERT_TRUE(f.CutGlyphs());
  ASSERT_EQ(f.Glyphs.size(), 3u);
  EXPECT_EQ(f.Glyphs[0].width, 5);
  EXPECT_EQ(f.Glyphs[1].width, 7);
  EXPECT_EQ(f.Glyphs[2].width, 28);
  // The third run starts after 5 + 7 columns, and the marker row is left out of the height.
  EXPECT_EQ(f.Glyphs[2].source, QRect(12, 0, 28, 10));
  EXPECT_EQ(f.GlyphHeight, 10);
}

TEST(OptiFont, FewerRunsThanCharactersIsRefusedWithCounts) {
  std::initializer_list<std::pair<int, QRgb>> runs = {{2, kRed}, {2, kBlue}, {2, kRed}, {2, kBlue}, {2, kRed},
                                                      {2, kBlue}, {2, kRed}, {2, kBlue}, {2, kRed}, {2, kBlue}};
  TOptiFont f;
  f.Picture = markerFont(runs);
  f.Chars = QStringLiteral("0123456789:");
  QString msg;
  // Ten runs cannot serve eleven characters, so cutting fails and the message reports both counts.
  EXPECT_FALSE(f.CutGlyphs(&msg));
  EXPECT_TRUE(msg.contains(QStringLiteral("Characters: 11\nGlyphs: 10"))) << msg.toStdString();
}

TEST(OptiFont, MoreThan256RunsAreAllCut) {
  QImage img(600, 4, QImage::Format_RGB32);
  img.fill(Qt::white);
  // Runs two pixels wide give 600 / 2 = 300 glyphs. Having more glyphs than the 120 characters is
  // accepted, and the surplus is kept.
  for (int x = 0; x < 600; ++x) img.setPixel(x, 3, (x / 2) % 2 ? kRed : kBlue);
  TOptiFont f;
  f.Picture = img;
  f.Chars = QString(120, QLatin1Char('x'));
  EXPECT_TRUE(f.CutGlyphs());
  EXPECT_EQ(f.Glyphs.size(), 300u);
}

TEST(OptiFont, DrawStringSkipsUnknownCharacters) {
  // Digits 0-9, each 3 wide; digit d's glyph pixels carry red = d * 20.
  QImage img(30, 6, QImage::Format_RGB32);
  for (int x = 0; x < 30; ++x) {
    for (int y = 0; y < 5; ++y) img.setPixel(x, y, qRgb((x / 3) * 20, 0, 0));
    img.setPixel(x, 5, (x / 3) % 2 ? kRed : kBlue);
  }
  TOptiFont f;
  f.Picture = img;
  f.Chars = QStringLiteral("0123456789");
  ASSERT_TRUE(f.CutGlyphs());
  QImage canvas(20, 10, QImage::Format_RGB32);
  canvas.fill(qRgb(0, 255, 0));
  {
    // The inner scope ends painting before the canvas is read back.
    QPainter p(&canvas);
    f.DrawString(QStringLiteral("1:2"), p, QRect(2, 0, 18, 10));
  }
  // The glyphs are 5 rows high but fill all 10 rows of the rectangle, while their width stays 3:
  // "1" covers columns 2 to 4, "2" covers 5 to 7, and column 8 keeps the background.
  EXPECT_EQ(canvas.pixel(2, 9), qRgb(20, 0, 0));
  EXPECT_EQ(canvas.pixel(4, 0), qRgb(20, 0, 0));
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(40, 0, 0));  // the colon is skipped
  EXPECT_EQ(canvas.pixel(7, 5), qRgb(40, 0, 0));
  EXPECT_EQ(canvas.pixel(8, 5), qRgb(0, 255, 0));
}
