#include "mainwindow/VideoMouse.h"

#include "core/CommandCatalogue.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "FakeInputHost.h"

#include <gtest/gtest.h>

namespace {

// A 640 x 300 video panel at (100, 50) of the screen, with the default area sizes (left and
// right 10 % = 64 px, top and bottom 15 % = 45 px): the left band (volume), the bottom band and
// the two top corners are on.
class VideoMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    prefs.SetBool(QStringLiteral("Mouse.Area.Global"), true);
    host.prefs = &prefs;
    make();
  }
  void make() {
    settings.Apply(&prefs);
    TVideoMouse::Hooks h;
    h.panelRect = [] { return QRect(100, 50, 640, 300); };
    h.fullScreen = [this] { return fullScreen; };
    h.windowRect = [this] { return window; };
    h.moveWindow = [this](const QPoint &p) { window.moveTopLeft(p); };
    h.workArea = [] { return QRect(0, 0, 1280, 800); };
    h.contextMenu = [this](const QPoint &p) { menus << p; };
    h.openAreaSettings = [this] { ++settingsOpened; };
    mouse = std::make_unique<TVideoMouse>(host, state, settings, nullptr, h);
  }
  QPoint at(int x, int y) const { return QPoint(100 + x, 50 + y); }
  void doubleClick(const QPoint &p) {
    mouse->Press(Qt::LeftButton, 0, p);
    mouse->Release(Qt::LeftButton, p);
    mouse->DoubleClick();
    mouse->Press(Qt::LeftButton, 0, p);
    mouse->Release(Qt::LeftButton, p);
  }
  void drag(const QPoint &from, const QPoint &to, int mods = 0) {
    mouse->Press(Qt::LeftButton, mods, from);
    for (int i = 1; i <= 4; ++i) mouse->Move(Qt::LeftButton, from + (to - from) * i / 4, true);
    mouse->Release(Qt::LeftButton, to);
  }

  CXMLPrefs prefs;
  TMainSettingsCache settings;
  FakeHost host;
  TInputState state;
  bool fullScreen = false;
  QRect window{50, 20, 660, 400};
  QList<QPoint> menus;
  int settingsOpened = 0;
  std::unique_ptr<TVideoMouse> mouse;
};

TEST(AreaEdge, PercentOrPixelsFromEitherEdge) {
  EXPECT_EQ(AreaEdge(QStringLiteral("10%"), 0, 640, 640), 64);
  EXPECT_EQ(AreaEdge(QStringLiteral("-15%"), 0, 640, 640), 544);
  EXPECT_EQ(AreaEdge(QStringLiteral("-1"), 0, 300, 300), 299);
  EXPECT_EQ(AreaEdge(QStringLiteral("0"), 20, 300, 300), 20);
  EXPECT_EQ(AreaEdge(QStringLiteral("25"), 10, 300, 300), 35);
}

TEST_F(VideoMouseTest, HoverAndWheelTakeTheFirstAreaPressesTheLast) {
  struct Case {
    QPoint p;
    int area, code, zoneKind;
  } cases[] = {
      {{10, 100}, 1, 1, 1},  {{10, 10}, 5, 12, 0},   {{600, 10}, 6, 13, 0}, {{300, 280}, 4, 11, 4},
      {{300, 100}, 0, 0, 0}, {{300, 10}, 0, 0, 0},   {{10, 45}, 1, 1, 1},   {{700, 100}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(mouse->TestArea(at(c.p.x(), c.p.y())), c.code) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(mouse->LastHit().area, c.area);
    EXPECT_EQ(mouse->LastHit().zoneKind, c.zoneKind);
  }
  // On the shared border of the left band and the left-top corner a press takes the corner.
  mouse->Press(Qt::LeftButton, 0, at(10, 45));
  EXPECT_EQ(mouse->PressedArea(), 5);
  // The top band with the speed action has its own code and vertical zone lines.
  prefs.SetInteger(QStringLiteral("Mouse.Area.AreaTop"), 6);
  make();
  EXPECT_EQ(mouse->TestArea(at(300, 10)), 6);
  EXPECT_EQ(mouse->LastHit().zoneKind, 2);
  // Areas off, or only in full screen while windowed: nothing.
  prefs.SetBool(QStringLiteral("Mouse.Area.AllRejim"), true);
  make();
  EXPECT_EQ(mouse->TestArea(at(10, 100)), 0);
  fullScreen = true;
  EXPECT_EQ(mouse->TestArea(at(10, 100)), 1);
}

TEST_F(VideoMouseTest, DraggingUpInTheVolumeBandRaisesTheVolumeClamped) {
  drag(at(10, 200), at(10, 170));  // 30 px of 300: +20
  EXPECT_EQ(host.volume, 70);
  drag(at(10, 250), at(10, 40));  // far beyond the top: 100 at most
  EXPECT_EQ(host.volume, 100);
  drag(at(10, 40), at(10, 5000));  // out of the band: the value stays where it left it
  EXPECT_GE(host.volume, 0);
  EXPECT_LE(host.volume, 100);
  EXPECT_EQ(window.topLeft(), QPoint(50, 20)) << "an area drag moved the window";
}

TEST_F(VideoMouseTest, DoubleClicksInTheAreas) {
  // Bottom band: the zone decides the step (5, 30, 60 s) and the direction.
  struct Case {
    int x;
    std::int64_t seek;
  } cases[] = {{32, -40000}, {128, -70000}, {256, -95000}, {383, 105000}, {511, 130000}, {620, 160000}};
  for (const Case &c : cases) {
    host.seeks.clear();
    doubleClick(at(c.x, 280));
    EXPECT_EQ(host.seeks, QList<std::int64_t>{c.seek}) << c.x;
  }
  // Left band: below the middle silences, above it full volume.
  doubleClick(at(10, 200));
  EXPECT_EQ(host.volume, 0);
  doubleClick(at(10, 60));
  EXPECT_EQ(host.volume, 100);
  // The left-top corner resets the zoom, even without a file.
  host.loaded = false;
  state.WheelZoom = host.zoom = 150;
  state.Zoomed = true;
  doubleClick(at(10, 10));
  EXPECT_EQ(host.zoom, 100);
  EXPECT_FALSE(state.Zoomed);
  EXPECT_EQ(state.KeptZoom, 100);
  // Without a file the bottom band falls back to the plain double click (play/pause).
  host.commands.clear();
  doubleClick(at(300, 280));
  EXPECT_EQ(host.commands, QList<int>{Cmd::PlayPause});
  // The right-top corner opens the settings window.
  doubleClick(at(600, 10));
  EXPECT_EQ(settingsOpened, 1);
  // Outside the areas: "Mouse.LeftDbl" (0: play/pause).
  host.commands.clear();
  doubleClick(at(300, 100));
  EXPECT_EQ(host.commands, QList<int>{Cmd::PlayPause});
}

TEST_F(VideoMouseTest, ButtonsByTheirSettings) {
  // Left ("Mouse.Left" 1) drags the window; Shift also.
  drag(at(300, 100), at(340, 130));
  EXPECT_EQ(window.topLeft(), QPoint(90, 50));
  // Right: "Mouse.Right" 0 is minimal mode, 1 the context menu hook.
  mouse->Press(Qt::RightButton, 0, at(300, 100));
  mouse->Release(Qt::RightButton, at(300, 100));
  EXPECT_EQ(host.commands, QList<int>{Cmd::MinimalMode});
  prefs.SetInteger(QStringLiteral("Mouse.Right"), 1);
  mouse->Press(Qt::RightButton, 0, at(300, 100));
  mouse->Release(Qt::RightButton, at(300, 100));
  EXPECT_EQ(menus, QList<QPoint>{at(300, 100)});
  // Middle: full screen by default; a middle press in an area is full screen too.
  host.commands.clear();
  mouse->Press(Qt::MiddleButton, 0, at(300, 100));
  mouse->Press(Qt::MiddleButton, 0, at(10, 100));
  EXPECT_EQ(host.commands, (QList<int>{Cmd::FullScreen, Cmd::FullScreen}));
  // Middle on option 4: the next wheel mode that is switched on (4, 5, 6 by default).
  prefs.SetInteger(QStringLiteral("Mouse.Middle"), 4);
  mouse->Press(Qt::MiddleButton, 0, at(300, 100));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Mouse.Wheel")), 4);
  mouse->Press(Qt::MiddleButton, 0, at(300, 100));
  mouse->Press(Qt::MiddleButton, 0, at(300, 100));
  mouse->Press(Qt::MiddleButton, 0, at(300, 100));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Mouse.Wheel")), 4);
}

// A busy program sees the moves of a quick drag merged: one move from inside the band to far
// outside. The value is the one where the way left the band, as the moves in between would
// have set it; moves that stay outside change nothing more.
TEST_F(VideoMouseTest, AMergedMoveOutOfTheBandEndsWhereTheWayLeftIt) {
  struct Case {
    QPoint press;
    QList<QPoint> moves;
    int volume;
  } cases[] = {
      {{10, 250}, {{10, -300}}, 100},                 // out through the top: clamped
      {{10, 100}, {{10, 700}}, 0},                    // out through the bottom
      {{10, 200}, {{200, 100}}, 69},                  // out at the side at y 171.6: 28 px up
      {{10, 200}, {{200, 100}, {300, -50}}, 69},      // then on outside: no more change
      {{10, 200}, {{10, 190}, {10, 180}, {200, 180}}, 63},  // in the band, then out level
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.press.x() << "," << c.press.y() << " to " << c.moves.last().x() << ","
                                    << c.moves.last().y());
    host.volume = 50;
    mouse->Press(Qt::LeftButton, 0, at(c.press.x(), c.press.y()));
    for (const QPoint &m : c.moves) mouse->Move(Qt::LeftButton, at(m.x(), m.y()), true);
    mouse->Release(Qt::LeftButton, at(c.moves.last().x(), c.moves.last().y()));
    EXPECT_EQ(host.volume, c.volume);
  }
}

TEST_F(VideoMouseTest, SpeedBandDragIsClampedAndNeedsAWholeStep) {
  prefs.SetInteger(QStringLiteral("Mouse.Area.AreaReight"), 6);
  prefs.SetInteger(QStringLiteral("Video.SpeedPlayRate"), 310);
  make();
  drag(at(600, 200), at(600, 197));  // 3 px: no whole step
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.SpeedPlayRate")), 310);
  drag(at(600, 250), at(600, 40));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.SpeedPlayRate")), 320);
  EXPECT_TRUE(host.calls.contains(QStringLiteral("speed")));
}

TEST_F(VideoMouseTest, WheelZoomedPictureIsDraggedWithTheRightButton) {
  state.WheelZoom = 150;
  mouse->Press(Qt::RightButton, 0, at(300, 100));
  EXPECT_TRUE(state.ZoomByWheel);
  mouse->Move(Qt::RightButton, at(320, 90), true);
  EXPECT_EQ(host.shiftX, 20);
  EXPECT_EQ(host.shiftY, -10);
  mouse->Release(Qt::RightButton, at(320, 90));
  EXPECT_FALSE(state.ZoomByWheel);
  EXPECT_TRUE(host.commands.isEmpty()) << "the drag also counted as a right click";
}

}  // namespace
