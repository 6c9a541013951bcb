/*
 * Drives TWindowModes through full screen, maximize, stay on top and panel toggling, against a
 * window that exists only as fields. The setters of FakeWindow write the same fields its getters
 * return, so the result of one mode change is the starting point of the next, as with a real
 * window. Tests set the starting bounds and settings, call the modes in sequence and then compare
 * bounds, visibility, models and buttons.
 */
#include "mainwindow/WindowModes.h"

#include "core/MainWindowServices.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A window without widgets: bounds, panel visibility and what was set.
class FakeWindow : public TWindowModeHost {
 public:
  QRect WindowRect() const override { return rect; }
  void SetWindowRect(const QRect &r) override { rect = r; }
  TMonitorList Monitors() const override { return monitors; }
  int CaptionHeight() const override { return 20; }
  // Together with the caption height of 20 this fixes the sums below: hiding both takes 119 off
  // the window height.
  int PanelHeight() const override { return 99; }
  bool PanelVisible() const override { return panel; }
  void SetPanelVisible(bool v) override { panel = v; }
  bool CaptionVisible() const override { return caption; }
  void SetCaptionVisible(bool v) override { caption = v; }
  bool PlaylistVisible() const override { return playlist; }
  void ShowPlayList(bool show) override { playlist = show; }
  int PlaylistWidth() const override { return playlistWidth; }
  void SetPlaylistWidth(int w) override { playlistWidth = w; }
  void SetFrameSizable(bool s) override { sizable = s; }
  void SetTopMost(bool t) override { topMost = t; }
  // Only the latest value per name is kept, so a test sees the final state and not how often it
  // was set.
  void SetModelInt(const QString &name, int v) override { models[name] = v; }
  void SetButtonDown(int slot, bool down) override { buttons[slot] = down; }
  void BringToFront() override { ++broughtToFront; }
  void SetVideoFillsClient(bool fill) override { videoFills = fill; }
  void RepositionOSD() override { ++osdRepositioned; }
  void Log(const QString &text) override { log << text; }

  // Lies wholly on the first monitor and ends at 680, well above the taskbar, so nothing has to be
  // shifted unless a test moves it.
  QRect rect{300, 200, 640, 480};
  // Each entry holds the full bounds, the work area and the primary flag. The first monitor's work
  // area is 40 shorter, which tells full screen (1080 high) from maximized (1040 high).
  TMonitorList monitors = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
                           {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), false}};
  bool panel = true, caption = true, playlist = false, sizable = true, topMost = false;
  int playlistWidth = 160;
  QMap<QString, int> models;
  QMap<int, bool> buttons;
  int broughtToFront = 0, osdRepositioned = 0;
  bool videoFills = true;
  QStringList log;
};

TEST(WindowModes, FullScreenTwiceRestoresExactRect) {
  FakeWindow w;
  // The modes object works on this window, so the window is declared first and destroyed last.
  TWindowModes modes(w);
  const QRect before = w.rect;
  modes.EnterFullScreen();
  EXPECT_TRUE(modes.FullScreen());
  EXPECT_EQ(w.rect, QRect(0, 0, 1920, 1080));
  EXPECT_FALSE(w.panel);
  EXPECT_FALSE(w.caption);
  EXPECT_TRUE(w.topMost);
  EXPECT_FALSE(w.sizable);
  EXPECT_EQ(w.models["Window.FullScreen"], 1);
  EXPECT_TRUE(w.buttons[slotFullScreen]);
  // If a second call saved the bounds again, it would store the full screen rectangle and leaving
  // could no longer restore the window.
  modes.EnterFullScreen();  // already on: nothing changes
  EXPECT_EQ(w.rect, QRect(0, 0, 1920, 1080));
  modes.LeaveFullScreen();
  EXPECT_FALSE(modes.FullScreen());
  EXPECT_FALSE(modes.LeavingFullScreen());
  EXPECT_EQ(w.rect, before);
  EXPECT_TRUE(w.panel);
  EXPECT_TRUE(w.caption);
  EXPECT_FALSE(w.topMost);
  EXPECT_EQ(w.models["Window.FullScreen"], 0);
  EXPECT_FALSE(w.buttons[slotFullScreen]);
}

// The playlist shown with the panels goes with them into full screen and comes back with them,
// also when the control panel was shown over the picture by hovering as full screen ended.
TEST(WindowModes, PlaylistComesBackAfterFullScreenWithOrWithoutHoveredPanel) {
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered ? "control panel hovered at the end" : "no hover");
    FakeWindow w;
    w.playlist = true;
    TWindowModes modes(w);
    const QRect before = w.rect;
    modes.EnterFullScreen();
    EXPECT_TRUE(modes.PlaylistBeforeFullScreen());
    EXPECT_FALSE(w.playlist);
    if (hovered) {
      // Sets the flag and the panel directly, as hovering would, without going through a mode
      // change. The panel is then already visible when full screen ends, and the playlist must
      // still be brought back.
      modes.HoverPanel = true;
      w.panel = true;
    }
    modes.LeaveFullScreen();
    EXPECT_TRUE(w.panel);
    EXPECT_TRUE(w.playlist) << "the playlist stayed hidden";
    EXPECT_EQ(w.rect, before);
    EXPECT_FALSE(modes.HoverPanel);
  }
}

TEST(WindowModes, FullScreenMonitorChoice) {
  FakeWindow w;
  // The horizontal centre is 2320, inside the second monitor's range from 1920 to 3200.
  w.rect = QRect(2000, 100, 640, 480);  // on the second monitor
  TWindowModes modes(w);
  modes.EnterFullScreen();
  EXPECT_EQ(w.rect, QRect(1920, 0, 1280, 1024));
  modes.LeaveFullScreen();
  EXPECT_EQ(w.rect, QRect(2000, 100, 640, 480));
  w.rect = QRect(100, 100, 640, 480);
  // The setting counts monitors from one, so 2 picks the second although the window is now on the
  // first.
  modes.GetSettings().monitorForFullScr = 2;
  modes.EnterFullScreen();
  EXPECT_EQ(w.rect, QRect(1920, 0, 1280, 1024));
}

TEST(WindowModes, StayOnTopSurvivesFullScreen) {
  FakeWindow w;
  TWindowModes modes(w);
  modes.SetStayOnTop(true);
  EXPECT_EQ(w.models["App.StayOnTop"], 1);
  EXPECT_TRUE(w.buttons[slotStayOnTop]);
  // Full screen sets topmost itself, so leaving must go back to the user's choice instead of
  // simply clearing it.
  modes.EnterFullScreen();
  modes.LeaveFullScreen();
  EXPECT_TRUE(w.topMost);
  modes.SetStayOnTop(false);
  EXPECT_FALSE(w.topMost);
  EXPECT_EQ(w.models["App.StayOnTop"], 0);
}

TEST(WindowModes, PanelToggleNearTaskbarMovesWindowUpAndBack) {
  FakeWindow w;
  w.rect = QRect(300, 560, 640, 520);  // caption 20 + video 401 + panel 99, bottom 1080
  TWindowModes modes(w);
  // The caption goes with the panel: the top moves down 20 to 580 and the height falls from 520 to
  // 401.
  modes.TogglePanels();  // hide
  EXPECT_FALSE(w.panel);
  const QRect hidden = w.rect;
  EXPECT_EQ(hidden, QRect(300, 580, 640, 401));  // the video keeps its place
  // The video ends at 981, so a panel of 99 below it would reach 1080. The window has to move up
  // by 40.
  modes.TogglePanels();  // show: the panel would pass the taskbar at 1040
  EXPECT_TRUE(w.panel);
  EXPECT_EQ(w.rect.y() + w.rect.height(), 1040);
  // Hiding must undo that shift of 40, or the window would creep upwards with each pair of
  // toggles.
  modes.TogglePanels();  // hide again at the same place: back where it was
  EXPECT_EQ(w.rect, hidden);
  // Three toggles, an odd number, leave the parity set.
  EXPECT_TRUE(modes.PanelToggleParity());
}

TEST(WindowModes, MaximizeFromFullScreenRestoresRealBounds) {
  FakeWindow w;
  TWindowModes modes(w);
  const QRect windowed = w.rect;
  modes.EnterFullScreen();
  // Maximizing ends full screen first, and the bounds kept for restoring must be the windowed
  // ones, not the full screen rectangle current at this moment.
  modes.ToggleMaximize();
  EXPECT_FALSE(modes.FullScreen());
  EXPECT_TRUE(modes.Maximized());
  EXPECT_EQ(w.rect, QRect(0, 0, 1920, 1040));
  modes.ToggleMaximize();
  EXPECT_FALSE(modes.Maximized());
  EXPECT_EQ(w.rect, windowed);  // never stale or zero bounds
  EXPECT_EQ(w.models["App.Maximize"], 0);
  EXPECT_TRUE(w.sizable);
}

TEST(WindowModes, CaptionRule) {
  FakeWindow w;
  TWindowModes modes(w);
  modes.GetSettings().alwaysWindowCaption = true;
  modes.TogglePanels();
  EXPECT_FALSE(w.panel);
  EXPECT_TRUE(w.caption);
  // Both caption settings are now on, and in full screen this one has to win.
  modes.GetSettings().neverFullScrCaption = true;
  modes.GetSettings().rememberPanelsState = 1;  // full screen keeps the panels as they are
  // Shows the panels again, so that keeping their state in full screen means a visible panel.
  modes.TogglePanels();
  modes.EnterFullScreen();
  EXPECT_TRUE(w.panel);
  EXPECT_FALSE(w.caption);
}

}  // namespace
