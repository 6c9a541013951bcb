#include "mainwindow/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// Two monitors side by side: a primary 1920x1080 with a 40 px taskbar, a 1280x1024 right of it.
TMonitorList twoScreens() {
  return {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
          {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), false}};
}
TMonitorList oneScreen() { return {twoScreens().first()}; }

TEST(WindowPlacement, FirstStartCentresDefaultSizeIgnoringSavedSize) {
  TPoseInputs in;  // defaults: OnStart.Resize 1, Center on, 615x467, caption 20, panel 99
  in.saved = QRect(100, 100, 1000, 900);
  const TPoseResult r = PoseWindow(in, twoScreens());
  EXPECT_TRUE(r.showPanels);
  EXPECT_EQ(r.videoRect, QRect((1920 - 615) / 2, (1040 - 467) / 2, 615, 467 - 20 - 99));
  EXPECT_TRUE(r.log.first() == QStringLiteral("Posing window"));
}

TEST(WindowPlacement, SavedPositionOnVanishedOrSecondScreenGoesToPrimary) {
  TPoseInputs in;
  in.onStartResize = 0;
  in.onStartCenter = false;
  // Left on a screen that is no longer attached.
  in.saved = QRect(3500, 100, 640, 360);
  EXPECT_EQ(PoseWindow(in, oneScreen()).videoRect, QRect((1920 - 640) / 2, (1080 - 360) / 2, 640, 360));
  // On the second screen, but "always the primary".
  in.saved = QRect(2000, 100, 640, 360);
  EXPECT_EQ(PoseWindow(in, twoScreens()).videoRect.topLeft(), QPoint(640, 360));
  // Allowed on the second screen when it is the chosen start monitor: kept, clamped onto it.
  in.alwaysPrimary = false;
  in.onStartMonitor = 2;
  in.saved = QRect(2000, 100, 640, 360);
  EXPECT_EQ(PoseWindow(in, twoScreens()).videoRect.topLeft(), QPoint(2000, 100));
  in.saved = QRect(100, 100, 640, 360);  // left of the chosen monitor
  EXPECT_EQ(PoseWindow(in, twoScreens()).videoRect.topLeft(), QPoint(1920, 100));
}

TEST(WindowPlacement, SavedSizeNeverLargerThanChosenMonitor) {
  TPoseInputs in;
  in.onStartResize = 0;
  in.saved = QRect(0, 0, 3000, 2000);
  const TPoseResult r = PoseWindow(in, twoScreens());
  EXPECT_EQ(r.videoRect.size(), QSize(1920, 1080));
  EXPECT_FALSE(r.showPanels);
}

TEST(WindowPlacement, FailedMonitorQueryUsesFixedFallback) {
  TPoseInputs in;
  const TPoseResult r = PoseWindow(in, TMonitorList());
  EXPECT_EQ(r.videoRect.topLeft(), QPoint(400, 400));
}

TEST(WindowPlacement, NearestMonitorTieGoesToFirstListed) {
  const TMonitorList m = {{QRect(0, 0, 1000, 1000), QRect(0, 0, 1000, 1000), true},
                          {QRect(1000, 0, 1000, 1000), QRect(1000, 0, 1000, 1000), false}};
  const QRect straddling(900, 400, 200, 200);  // centre exactly on the shared edge
  EXPECT_EQ(NearestMonitor(straddling, m), 0);
  EXPECT_EQ(NearestMonitor(straddling, {m[1], m[0]}), 0);  // now the other one is first
  EXPECT_EQ(NearestMonitor(QRect(1500, 100, 10, 10), m), 1);
  EXPECT_EQ(NearestMonitor(straddling, {}), -1);
}

TEST(WindowPlacement, EdgeDragMinimumMovesOnlyTheDraggedEdge) {
  TSizingState s;  // caption and control panel visible, minimum width 430
  const QRect tooSmall(500, 300, 100, 400);
  const QRect left = AdjustSizing(edgeLeft, tooSmall, s).rect;
  EXPECT_EQ(left.x() + left.width(), 600);  // right edge fixed
  EXPECT_EQ(left.width(), 430);
  const QRect right = AdjustSizing(edgeRight, tooSmall, s).rect;
  EXPECT_EQ(right.x(), 500);  // left edge fixed
  EXPECT_EQ(right.width(), 430);
  const QRect top = AdjustSizing(edgeTop, QRect(500, 300, 600, 50), s).rect;
  EXPECT_EQ(top.y() + top.height(), 350);  // bottom fixed
  EXPECT_EQ(top.height(), 99 + 20 + 170);
  s.playlistVisible = true;
  s.playlistWidth = 400;
  EXPECT_EQ(AdjustSizing(edgeRight, tooSmall, s).rect.width(), 575);
  s.audioSkin = true;
  const TSizingResult audio = AdjustSizing(edgeRight, QRect(0, 0, 300, 400), s);
  EXPECT_EQ(audio.playlistWidth, 285);
}

TEST(WindowPlacement, AspectRuleFollowsDrivingEdge) {
  TCanResizeInputs in;
  in.aspectVF = true;
  in.playerActive = true;
  in.videoSize = QSize(1920, 1080);
  in.proposed = QSize(800, 300);
  in.monitor = QRect(0, 0, 1920, 1080);
  // Width drives: height = 800 * 9 / 16 + caption + panel + 8.
  EXPECT_EQ(AdjustCanResize(in).size, QSize(800, 450 + 119 + 8));
  in.heightDrives = true;
  in.proposed = QSize(300, 569);  // video 450 high
  EXPECT_EQ(AdjustCanResize(in).size, QSize(800 + 8, 569));
  // Unknown video size: no aspect, only the minimum sizes.
  in.videoSize = QSize(0, 1080);
  in.proposed = QSize(100, 100);
  EXPECT_EQ(AdjustCanResize(in).size, QSize(430, 119));
  // While a file sizes the window nothing but the minimums applies.
  in.videoSize = QSize(1920, 1080);
  in.resizeInProgress = true;
  in.heightDrives = false;
  in.proposed = QSize(800, 300);
  EXPECT_EQ(AdjustCanResize(in).size, QSize(800, 300));
}

TEST(WindowPlacement, FullScreenTargetByMonitorSetting) {
  QStringList log;
  // The window's own monitor by default.
  EXPECT_EQ(FullScreenTarget(twoScreens(), 1, 0, &log), QRect(1920, 0, 1280, 1024));
  EXPECT_EQ(FullScreenTarget(twoScreens(), 0, 0), QRect(0, 0, 1920, 1080));
  // "Video.MonitorForFullScr" 2: the second monitor whatever the window is on.
  EXPECT_EQ(FullScreenTarget(twoScreens(), 0, 2), QRect(1920, 0, 1280, 1024));
  // Beyond the count: the window's monitor.
  EXPECT_EQ(FullScreenTarget(twoScreens(), 0, 5), QRect(0, 0, 1920, 1080));
  // One monitor: the virtual desktop.
  EXPECT_EQ(FullScreenTarget(oneScreen(), 0, 2), QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(log.contains(QStringLiteral("Monitor count: 2")));
}

TEST(WindowPlacement, ScaledAndFittedSizes) {
  TScaledInputs in;
  in.video = QSize(640, 360);
  in.margins = QSize(0, 119);
  in.percent = 200;
  in.work = QRect(0, 0, 1366, 728);
  EXPECT_EQ(ResizeScaledSize(in), QSize(1280, 720 + 119));  // even beyond the monitor

  in.percent = -1;
  in.video = QSize(1920, 1080);
  in.margins = QSize(8, 127);
  in.monitor = QRect(0, 0, 1366, 768);
  const QSize fitted = ResizeScaledSize(in);
  EXPECT_LE(fitted.width(), 1366);
  EXPECT_LE(fitted.height(), 728);
  const double ratio = double(fitted.width() - 8) / (fitted.height() - 127);
  EXPECT_NEAR(ratio, 16.0 / 9.0, 0.01);

  // A failed work-area query counts as 800 wide, 600 high (never the swapped 600 x 800).
  in.work.reset();
  in.monitor.reset();
  const QSize fallback = ResizeScaledSize(in);
  EXPECT_LE(fallback.width(), 800);
  EXPECT_LE(fallback.height(), 600);
  EXPECT_GT(fallback.width(), fallback.height());

  // The maximum width setting limits a fitted size and keeps the ratio.
  in.work = QRect(0, 0, 3000, 3000);
  in.monitor = QRect(0, 0, 3000, 3000);
  in.maxWidth = 960;
  EXPECT_EQ(ResizeScaledSize(in), QSize(960 + 8, 540 + 127));
}

TEST(WindowPlacement, PanelToggleNearTaskbarMovesUpAndBack) {
  TCompactShift shift;
  bool snap = false;
  TPanelToggleInputs in;
  in.work = QRect(0, 0, 1920, 1040);
  in.video = QRect(100, 600, 640, 400);  // bottom 1000: panel would end at 1099 > 1040
  in.showing = true;
  const QRect shown = AdjustVideoRectForPanels(in, shift, snap);
  EXPECT_TRUE(shift.on);
  EXPECT_EQ(shown.y() + shown.height(), 1040 - 99);
  EXPECT_EQ(shown.size(), in.video.size());
  in.showing = false;
  in.video = shown;
  EXPECT_EQ(AdjustVideoRectForPanels(in, shift, snap), QRect(100, 600, 640, 400));
  // Far from the taskbar nothing moves; at the top the video goes below the caption.
  TCompactShift none;
  in.showing = true;
  in.video = QRect(100, 5, 640, 400);
  const QRect top = AdjustVideoRectForPanels(in, none, snap);
  EXPECT_FALSE(none.on);
  EXPECT_TRUE(snap);
  EXPECT_EQ(top.y(), 20);
  EXPECT_EQ(top.y() + top.height(), 5 + 400 + 15);
}

TEST(WindowPlacement, PlaylistWidthWhenLeavingFullScreen) {
  EXPECT_EQ(PlaylistWidthAfterFullScreen(800, 300, false), 300);
  EXPECT_EQ(PlaylistWidthAfterFullScreen(400, 300, false), 200);
  EXPECT_EQ(PlaylistWidthAfterFullScreen(150, 300, false), 300);
  EXPECT_EQ(PlaylistWidthAfterFullScreen(400, 300, true), 385);
}

TEST(WindowPlacement, CenterFormModesAndExpertCount) {
  const QRect window(10, 10, 400, 300);
  const QRect work(0, 0, 1920, 1040);
  TCenterFormState state;
  TCenterFormInputs in;
  const struct { int mode; QPoint at; } table[] = {
      {1, {760, 370}}, {2, {0, 0}}, {3, {1520, 0}}, {4, {0, 740}}, {5, {1520, 740}}, {9, {0, 0}}};
  for (const auto &row : table) {
    in.mode = row.mode;
    EXPECT_EQ(CenterFormTarget(in, state, window, work), row.at) << row.mode;
  }
  in.mode = 0;
  EXPECT_FALSE(CenterFormTarget(in, state, window, work));
  // Expert: only the first file opened since start moves the window.
  in.opening = true;
  in.centerExpert = true;
  in.posOpenFileOnly = 5;
  EXPECT_EQ(CenterFormTarget(in, state, window, work), QPoint(1520, 740));
  EXPECT_FALSE(CenterFormTarget(in, state, window, work));
  // A failed work-area query gives coordinate 0.
  in.opening = false;
  in.mode = 5;
  EXPECT_EQ(CenterFormTarget(in, state, window, std::nullopt), QPoint(0, 0));
}

TEST(WindowPlacement, CaptionVisibilityRule) {
  EXPECT_TRUE(CaptionVisible(true, false, false, false));
  EXPECT_FALSE(CaptionVisible(false, false, false, false));
  EXPECT_TRUE(CaptionVisible(false, false, true, false));
  EXPECT_FALSE(CaptionVisible(true, true, true, true));
  EXPECT_FALSE(CaptionVisible(false, true, true, false));
}

}  // namespace

namespace {

// A tool window that changes the picture goes beside the main window, where it hides the least
// of the picture the work area allows.
TEST(WindowPlacement, ToolWindowBesideThePicture) {
  const QRect work(0, 0, 1280, 800);
  const QSize tool(400, 300);
  const struct {
    const char *what;
    QRect window, picture;
    QPoint at;
  } cases[] = {
      // Room on the right.
      {"right", QRect(100, 100, 600, 500), QRect(104, 124, 592, 377), QPoint(700, 100)},
      // No room on the right: on the left.
      {"left", QRect(700, 100, 580, 500), QRect(704, 124, 572, 377), QPoint(300, 100)},
      // Near the bottom: moved up inside the work area.
      {"right, moved up", QRect(100, 600, 600, 200), QRect(104, 620, 592, 80), QPoint(700, 500)},
      // Wide window: below it, where it hides nothing.
      {"below", QRect(0, 0, 1280, 450), QRect(4, 24, 1272, 327), QPoint(0, 450)},
      // Full work area: the place that hides the least (right and left hide the same: right).
      {"least hidden", QRect(0, 0, 1280, 800), QRect(340, 0, 600, 800), QPoint(880, 0)},
  };
  for (const auto &c : cases) {
    const std::optional<QPoint> at = ToolWindowPlace(c.window, c.picture, tool, work);
    ASSERT_TRUE(at.has_value()) << c.what;
    EXPECT_EQ(*at, c.at) << c.what;
    EXPECT_TRUE(work.contains(QRect(*at, tool))) << c.what;
  }
  EXPECT_FALSE(ToolWindowPlace(QRect(0, 0, 100, 100), QRect(0, 0, 100, 100), tool, QRect()).has_value());
  EXPECT_FALSE(ToolWindowPlace(QRect(0, 0, 100, 100), QRect(0, 0, 100, 100), QSize(2000, 10), work).has_value());
}

TEST(WindowPlacement, FramedToolWindowMovedInsideTheWorkArea) {
  const QRect work(0, 0, 1280, 768);
  const struct {
    const char *what;
    QRect frame;
    QPoint at;
  } cases[] = {
      {"inside stays", QRect(615, 309, 541, 459), QPoint(615, 309)},
      // Placed by its inner size at the lowest place: the title bar pushed the bottom 19 px out.
      {"bottom out", QRect(615, 328, 541, 459), QPoint(615, 309)},
      {"right and top out", QRect(900, -20, 541, 459), QPoint(739, 0)},
      // Larger than the area: the top-left edge stays inside.
      {"too tall", QRect(10, 100, 541, 900), QPoint(10, 0)},
  };
  for (const auto &c : cases) EXPECT_EQ(FrameInside(c.frame, work), c.at) << c.what;
}

}  // namespace
