// The preview controls, drawn offscreen: button cells, seek bar scale and mapping, slider fill
// and thumb, texts, and the mouse protocol towards the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "skineditor/PreviewClock.h"
#include "skineditor/PreviewControls.h"
#include "skineditor/PreviewWindows.h"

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
void mouse(QWidget &w, QEvent::Type t, Qt::MouseButton b, QPoint p) {
  QMouseEvent e(t, QPointF(p), w.mapToGlobal(QPointF(p)), t == QEvent::MouseMove ? Qt::NoButton : b, b,
                Qt::NoModifier);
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
  // Eight labels of 34 pixels fit 272: 35999 s / 7, about 5143 s, rounds up to 2 h.
  EXPECT_EQ(s.step, 7200LL * 1000000);
  ASSERT_EQ(s.labelX.size(), 5u);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(s.labelX[std::size_t(j)], 14 + j * 272 * 7200 / 35999);
  EXPECT_TRUE(seekScale(300, 0).labelX.empty());
  const struct {
    int width;
    int64_t seconds, step;
  } cases[] = {
      {300, 30, 5},       // 30 s / 7: 5 s
      {300, 7, 1},        // a second at least
      {104, 100, 300},    // two labels fit: 100 s rounds up to 5 min
      {70, 100, 100},     // one label: the whole film
      {551, 35999, 3600}, // 15 labels: 35999 s / 14, about 2571 s, rounds up to 1 h
  };
  for (const auto &c : cases)
    EXPECT_EQ(seekScale(c.width, c.seconds * 1000000).step, c.step * 1000000) << c.width << " " << c.seconds;
  EXPECT_EQ(seekLabel(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(seekLabel(7200LL * 1000000), QStringLiteral("02:00:00"));
  EXPECT_EQ(seekLabel(35999LL * 1000000 - 1), QStringLiteral("09:59:59"));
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

// A right-button drag moves a latching button; only a left click flips it.
TEST(PreviewControls, RightButtonDragLeavesALatchingButtonAsItWas) {
  FakeHost host;
  TOptiBtn b(&host, nullptr);
  b.resize(4, 3);
  b.Toggle = true;
  const struct {
    Qt::MouseButton button;
    bool down;
  } cases[] = {{Qt::RightButton, false}, {Qt::MiddleButton, false}, {Qt::LeftButton, true}, {Qt::RightButton, true}};
  for (const auto &c : cases) {
    press(b, c.button, {1, 1});
    release(b, c.button, {1, 1});
    EXPECT_EQ(b.Down, c.down) << int(c.button);
  }
}

// The selection mark shows on dark and light pictures alike, and never in a snapshot.
TEST(PreviewControls, SelectionMarkShowsOnDarkSkinsAndStaysOutOfSnapshots) {
  FakeHost host;
  for (QRgb back : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(20, 20, 60)}) {
    TOptiPanel p(&host, nullptr);
    p.resize(20, 12);
    p.Picture = solid(20, 12, back);
    p.Focused = true;
    const QImage marked = shot(p);
    int light = 0, dark = 0;
    for (int x = 0; x < 20; ++x) {
      const QRgb c = marked.pixel(x, 0);
      light += qGray(c) > 200;
      dark += qGray(c) < 50;
    }
    EXPECT_GT(light, 0) << std::hex << back;
    EXPECT_GT(dark, 0) << std::hex << back;
    OptiControl::s_snapshot = true;
    const QImage snapshot = shot(p);
    OptiControl::s_snapshot = false;
    EXPECT_EQ(snapshot, solid(20, 12, back)) << std::hex << back;
  }
}

// A text drawn while the editor is not the active window takes the caption's inactive
// colour, except in a snapshot, which shows the skin in use.
TEST(PreviewControls, SnapshotDrawsTheCaptionTextActive) {
  struct InactiveHost : FakeHost {
    QColor previewColor(int i) const override { return i == 40 ? QColor(kR) : i == 41 ? QColor(kG) : QColor(Qt::black); }
    bool editorActive() const override { return false; }
  } host;
  host.clock.FilmTitle = QStringLiteral("Movie");
  TOptiText t(&host, nullptr);
  t.resize(120, 24);
  t.Text = QStringLiteral("{TITLE}");
  t.FontSize = 12;
  t.Bold = 1;
  const auto count = [](const QImage &i, QRgb c) {
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x) n += i.pixel(x, y) == c;
    return n;
  };
  const QImage shown = shot(t);
  EXPECT_GT(count(shown, kG), 0);
  EXPECT_EQ(count(shown, kR), 0);
  OptiControl::s_snapshot = true;
  const QImage snapshot = shot(t);
  OptiControl::s_snapshot = false;
  EXPECT_GT(count(snapshot, kR), 0);
  EXPECT_EQ(count(snapshot, kG), 0);
}

// As in the player: a panel's picture is stretched over it at its first column and row, a
// text without a background is navy.
TEST(PreviewControls, PanelStretchesItsPictureAndAPlainTextIsNavy) {
  FakeHost host;
  TOptiPanel p(&host, nullptr);
  p.resize(30, 10);
  QImage pic(4, 4, QImage::Format_RGB32);
  pic.fill(kB);
  for (int y = 0; y < 4; ++y) pic.setPixel(0, y, kR);
  p.Picture = pic;
  const QImage img = shot(p);
  EXPECT_EQ(img.pixel(0, 9), kR);
  EXPECT_EQ(img.pixel(26, 9), kR);  // column 0 stretched to 27 pixels
  EXPECT_EQ(img.pixel(29, 0), kB);
  for (int x = 0; x < 30; ++x) ASSERT_NE(img.pixel(x, 5), kG) << x;
  TOptiText t(&host, nullptr);
  t.resize(10, 10);
  EXPECT_EQ(shot(t).pixel(9, 9), qRgb(0, 0, 128));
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

TEST(PreviewWindows, EdgesAndCornersResizeTheMainWindow) {
  const QSize s(500, 400);
  struct Case {
    QPoint at;
    Qt::Edges want;
  } cases[] = {
      {{497, 200}, Qt::RightEdge},  // 3 pixels inside the right edge
      {{497, 390}, Qt::RightEdge | Qt::BottomEdge},
      // Corners count only on an edge: 10 pixels from both far edges is still inside.
      {{490, 390}, Qt::Edges()},
      {{2, 200}, Qt::LeftEdge},
      {{200, 2}, Qt::TopEdge},
      {{200, 397}, Qt::BottomEdge},
      {{3, 3}, Qt::LeftEdge | Qt::TopEdge},
      {{496, 10}, Qt::RightEdge | Qt::TopEdge},
      {{10, 396}, Qt::LeftEdge | Qt::BottomEdge},
      {{10, 10}, Qt::Edges()},  // near a corner but inside: the client area
      {{200, 200}, Qt::Edges()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TFormQxSkin::hitTest(c.at, s), c.want) << c.at.x() << "," << c.at.y();
}

TEST(PreviewWindows, PlaylistRowsTakeThePlaylistColours) {
  PreviewClock clock;
  TFormQxSkin w(nullptr, &clock);
  for (int i = 0; i < 20; ++i) w.Colors[std::size_t(i)] = qRgb(i * 10, 0, 0);
  w.show();
  w.List->selectedRow = 3;
  const QImage img = shot(*w.List);
  ASSERT_GE(img.height(), 13 * 18);
  EXPECT_EQ(img.pixel(140, 0 * 18 + 9), qRgb(0, 0, 0));    // plain row: colour 0
  EXPECT_EQ(img.pixel(140, 3 * 18 + 9), qRgb(30, 0, 0));   // selected row: colour 3
  EXPECT_EQ(img.pixel(140, 12 * 18 + 9), qRgb(0, 0, 0));
}

TEST(PreviewWindows, MainPanelSitsInsideTheBorderAndTheSplitterWidensThePlaylist) {
  PreviewClock clock;
  TFormQxSkin w(nullptr, &clock);
  w.show();
  w.resize(508, 408);
  // The player's margins: left 4, top 3, right 4, bottom 5.
  EXPECT_EQ(w.SkinMainPanel->geometry(), QRect(4, 3, 500, 400));
  w.setPanelHeights(24, 80, 56);
  w.setPlaylistWidth(156);
  EXPECT_EQ(w.pnPlayList->geometry(), QRect(500 - 156, 24, 156, 400 - 24 - 80));
  EXPECT_EQ(w.spPlayList->geometry().right(), 500 - 156 - 1);
  int moved = 0;
  w.onSplitterMoved = [&] { ++moved; };
  mouse(*w.spPlayList, QEvent::MouseButtonPress, Qt::LeftButton, {3, 50});
  mouse(*w.spPlayList, QEvent::MouseMove, Qt::LeftButton, {3 - 40, 50});
  EXPECT_EQ(w.playlistWidth(), 196);
  EXPECT_EQ(w.pnPlayListBottom->width(), 196);
  EXPECT_EQ(moved, 1);
}
