// The preview controls, drawn offscreen: button cells, seek bar scale and mapping, slider fill
// and thumb, texts, and the mouse protocol towards the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewControls.h"

using namespace qx::skineditor;

namespace {

struct FakeHost : PreviewHost {
  PreviewClock clock;
  std::vector<std::string> calls;
  void CtlMouseDown(QWidget *, Qt::MouseButton b, const QPoint &p) override {
    calls.push_back("down " + std::to_string(int(b)) + " " + std::to_string(p.x()));
  }
  void CtlMouseMove(QWidget *, const QPoint &p) override { calls.push_back("move " + std::to_string(p.x())); }
  void PropertyClick(QWidget *) override { calls.push_back("props"); }
  PreviewClock &previewClock() override { return clock; }
  QColor previewColor(int) const override { return Qt::black; }
  bool editorActive() const override { return true; }
};

QImage solid(int w, int h, QRgb c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

QImage shot(QWidget &w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void press(QWidget &w, Qt::MouseButton b, QPoint p, QEvent::Type t = QEvent::MouseButtonPress) {
  QMouseEvent e(t, QPointF(p), w.mapToGlobal(QPointF(p)), b, b, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void release(QWidget &w, Qt::MouseButton b, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), w.mapToGlobal(QPointF(p)), b, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

const QRgb kR = qRgb(255, 0, 0), kG = qRgb(0, 255, 0), kB = qRgb(0, 0, 255), kW = qRgb(255, 255, 255);

}  // namespace

TEST(SeekScale, NineHoursFiftyNineOnThreeHundredPixels) {
  const int64_t len = 35999LL * 1000000;
  const SeekScale s = seekScale(300, len);
  EXPECT_EQ(s.step, 6000LL * 1000000);
  ASSERT_EQ(s.labelX.size(), 6u);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(s.labelX[std::size_t(j)], 14 + j * 272 * 6000 / 35999);
  EXPECT_TRUE(seekScale(300, 0).labelX.empty());
  // Short films: a step below 10 s becomes 10 s; a ladder value stays.
  EXPECT_EQ(seekScale(300, 30LL * 1000000).step, 10LL * 1000000);
  EXPECT_EQ(seekScale(104, 100LL * 1000000).step, 100LL * 1000000);  // n = 1: step = 100 s
}

TEST(PreviewControls, SeekBarMapsPressesAndDrawsFillAndThumb) {
  FakeHost host;
  host.clock.Duration = 35999LL * 1000000;
  host.clock.Position = 0;
  TOptiSeeker bar(&host, nullptr);
  bar.resize(300, 26);
  bar.BgPicture = solid(20, 26, kB);
  bar.FillPicture = solid(20, 26, kG);
  bar.ThumbPicture = solid(3, 4, kW);
  press(bar, Qt::LeftButton, {12, 5});
  EXPECT_EQ(host.clock.Position, 0);
  release(bar, Qt::LeftButton, {12, 5});
  press(bar, Qt::LeftButton, {288, 5});
  EXPECT_EQ(host.clock.Position, host.clock.Duration);
  release(bar, Qt::LeftButton, {288, 5});
  press(bar, Qt::LeftButton, {400, 5});  // past the end: clamped
  EXPECT_EQ(host.clock.Position, host.clock.Duration);
  release(bar, Qt::LeftButton, {400, 5});
  EXPECT_EQ(host.calls.size(), 3u);

  host.clock.Position = host.clock.Duration / 2;
  bar.Focused = false;
  const QImage img = shot(bar);
  // Fill right edge F = (300 - 29) / 2 + 16 = 151; thumb at (271 / 2) + 2 = 137, bottom row.
  EXPECT_EQ(img.pixel(150, 12), kG);
  EXPECT_EQ(img.pixel(151, 12), kB);
  EXPECT_EQ(img.pixel(137, 25), kW);
  EXPECT_EQ(img.pixel(139, 22), kW);
  EXPECT_EQ(img.pixel(140, 25), kG);

  // A zero-length film and a 24-pixel bar divide by nothing.
  host.clock.Duration = 0;
  bar.resize(24, 26);
  press(bar, Qt::LeftButton, {5, 5});
  EXPECT_EQ(host.clock.Position, 0);
  (void)shot(bar);
}

TEST(PreviewControls, SliderFillAndThumbFromAPress) {
  FakeHost host;
  TOptiSlider s(&host, nullptr);
  s.resize(110, 10);
  s.BgPicture = solid(10, 10, kB);
  s.FillPicture = solid(10, 10, kG);
  s.ThumbPicture = solid(2, 10, kW);
  press(s, Qt::LeftButton, {54, 3});
  EXPECT_EQ(s.Percent, 50);
  s.Focused = false;
  const QImage img = shot(s);
  EXPECT_EQ(img.pixel(49, 5), kG);
  EXPECT_EQ(img.pixel(50, 5), kW);
  EXPECT_EQ(img.pixel(51, 5), kW);
  EXPECT_EQ(img.pixel(54, 5), kG);
  EXPECT_EQ(img.pixel(55, 5), kB);
  // Clamped at both ends; a 10-pixel slider does not divide by zero.
  s.SetPercentFromX(-50);
  EXPECT_EQ(s.Percent, 0);
  s.SetPercentFromX(500);
  EXPECT_EQ(s.Percent, 100);
  s.resize(10, 10);
  s.SetPercentFromX(2);
  EXPECT_EQ(s.Percent, 0);
  s.SetPercentFromX(7);
  EXPECT_EQ(s.Percent, 100);
}

TEST(PreviewControls, LatchingButtonAlternatesColumnsAndRowsFollowHoverAndPress) {
  FakeHost host;
  TOptiBtn b(&host, nullptr);
  b.resize(4, 3);
  // Area 2 x 4 + 1 wide, 3 x 3 + 2 high: column 0 red, column 1 blue; rows marked by green.
  QImage pic(9, 11, QImage::Format_RGB32);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 9; ++x) pic.setPixel(x, y, qRgb(x < 5 ? 255 : 0, (y / 4) * 100, x < 5 ? 0 : 255));
  b.Picture = pic;
  b.Toggle = true;
  b.forcedHover = 0;
  auto at = [&] { return shot(b).pixel(1, 1); };
  EXPECT_EQ(at(), qRgb(255, 0, 0));
  press(b, Qt::LeftButton, {1, 1});
  release(b, Qt::LeftButton, {1, 1});
  EXPECT_TRUE(b.Down);
  b.Focused = false;
  EXPECT_EQ(at(), qRgb(0, 0, 255));
  press(b, Qt::LeftButton, {1, 1});
  release(b, Qt::LeftButton, {1, 1});
  b.Focused = false;
  EXPECT_EQ(at(), qRgb(255, 0, 0));
  b.forcedHover = 1;
  EXPECT_EQ(at(), qRgb(255, 100, 0));
  b.Pressed = true;
  EXPECT_EQ(at(), qRgb(255, 200, 0));
  // A double-click's second press does not flip the latch; it asks for the dialog.
  b.Pressed = false;
  press(b, Qt::LeftButton, {1, 1}, QEvent::MouseButtonDblClick);
  EXPECT_FALSE(b.Down);
  EXPECT_EQ(host.calls.back(), "props");
}

TEST(PreviewControls, RightButtonDragsLeftButtonDoesNot) {
  FakeHost host;
  TOptiPanel p(&host, nullptr);
  p.resize(20, 20);
  press(p, Qt::LeftButton, {3, 3});
  QMouseEvent mv(QEvent::MouseMove, QPointF(8, 3), p.mapToGlobal(QPointF(8, 3)), Qt::NoButton, Qt::LeftButton,
                 Qt::NoModifier);
  QApplication::sendEvent(&p, &mv);
  release(p, Qt::LeftButton, {8, 3});
  press(p, Qt::RightButton, {3, 3});
  QApplication::sendEvent(&p, &mv);
  release(p, Qt::RightButton, {8, 3});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"down 1 3", "down 2 3", "move 8"}));
  EXPECT_TRUE(p.Focused);
}

TEST(PreviewControls, NarrowTextShowsOnlyItsBackground) {
  FakeHost host;
  TOptiText t(&host, nullptr);
  t.Text = QStringLiteral("WWWW");
  t.Picture = solid(4, 4, kR);
  t.resize(15, 16);
  const QImage img = shot(t);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 15; ++x) ASSERT_EQ(img.pixel(x, y), kR) << x << "," << y;
  t.resize(60, 16);
  const QImage wide = shot(t);
  int dark = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 60; ++x) dark += wide.pixel(x, y) != kR;
  EXPECT_GT(dark, 0);
}
