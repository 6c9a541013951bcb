#include "mainwindow/HoverPanels.h"

#include <gtest/gtest.h>

namespace {

// A full-screen window on a 1280 x 800 monitor right of the primary one.
THoverInput fullScreenAt(const QPoint &cursor) {
  THoverInput in;
  in.cursor = cursor;
  in.monitor = QRect(1280, 0, 1280, 800);
  in.window = in.monitor;
  in.fullScreen = true;
  return in;
}

TEST(HoverPanels, BandsOfTheMonitorShowAndHideThePanels) {
  THoverPanels h;
  struct Step {
    QPoint cursor;
    bool changes;
    bool control, caption;
  } steps[] = {
      {{1900, 400}, false, false, false},  // middle: nothing changes
      {{1900, 790}, true, true, false},    // bottom band: the control panel
      {{1900, 750}, false, false, false},  // still in the band (99 px)
      {{1900, 400}, true, false, false},   // middle again: hidden
      {{1900, 5}, true, true, true},       // top band: caption (and the panel with it)
      {{1280, 790}, true, false, false},   // on the monitor's left edge: not inside
      {{100, 790}, false, false, false},   // on the other monitor: nothing
  };
  for (const Step &s : steps) {
    const THoverResult r = h.Update(fullScreenAt(s.cursor));
    ASSERT_EQ(r.panels.has_value(), s.changes) << s.cursor.x() << "," << s.cursor.y();
    if (s.changes) {
      EXPECT_EQ(r.panels->first, s.control) << s.cursor.y();
      EXPECT_EQ(r.panels->second, s.caption) << s.cursor.y();
    }
  }
}

TEST(HoverPanels, SettingsAndModes) {
  THoverPanels h;
  THoverInput in = fullScreenAt({1900, 5});
  in.neverFullScrCaption = true;
  EXPECT_FALSE(h.Update(in).panels.has_value()) << "the caption shows although it never should";
  in.hoverCPanel = false;
  in.cursor = {1900, 790};
  EXPECT_FALSE(h.Update(in).panels.has_value());
  // Windowed: nothing but the frame rule.
  in = fullScreenAt({3000, 400});
  in.fullScreen = false;
  in.areasActive = in.framesShown = true;
  const THoverResult r = h.Update(in);
  EXPECT_TRUE(r.hideFrames);
  EXPECT_FALSE(r.panels.has_value());
}

TEST(HoverPanels, RightEdgeShowsThePlaylistUnlessPinned) {
  THoverPanels h;
  THoverInput in = fullScreenAt({2550, 400});
  in.showOnMouseEnter = true;
  THoverResult r = h.Update(in);
  ASSERT_TRUE(r.playlist.has_value());
  EXPECT_TRUE(*r.playlist);
  in.playlistVisible = true;
  in.cursor = {2450, 400};  // over the shown panel (160 px wide)
  EXPECT_FALSE(h.Update(in).playlist.has_value());
  in.cursor = {1900, 400};
  r = h.Update(in);
  ASSERT_TRUE(r.playlist.has_value());
  EXPECT_FALSE(*r.playlist);
  // Opened by command: it stays when the mouse leaves.
  in.playlistPinned = true;
  in.cursor = {2550, 400};
  in.playlistVisible = false;
  EXPECT_FALSE(h.Update(in).playlist.has_value());
}

// With "Mouse.HoverCCaption" off the caption does not come with the control panel: it follows
// the top band on its own while the panel is hidden, told only when it changes, and never
// with "FrontEnd.NeverFullScrCaption" on or over a shown playlist.
TEST(HoverPanels, TheCaptionAloneFollowsTheTopBand) {
  THoverPanels h;
  THoverInput in = fullScreenAt({1900, 400});
  in.hoverCCaption = false;
  struct Step {
    QPoint cursor;
    bool changes, control, caption;
  } steps[] = {
      {{1900, 400}, false, false, false},
      {{1900, 5}, true, false, true},    // top band: the caption alone
      {{1900, 8}, false, false, false},  // still there: nothing new
      {{1900, 400}, true, false, false}, // gone again
      {{1900, 790}, true, true, false},  // the bottom band still shows the panel
  };
  for (const Step &s : steps) {
    in.cursor = s.cursor;
    const THoverResult r = h.Update(in);
    ASSERT_EQ(r.panels.has_value(), s.changes) << s.cursor.y();
    if (s.changes) EXPECT_EQ(*r.panels, std::make_pair(s.control, s.caption)) << s.cursor.y();
  }
  // While the panel shows, the caption is not shown alone.
  in.panelVisible = true;
  in.cursor = {1900, 790};
  h.Update(in);
  in.cursor = {1900, 400};
  h.Update(in);  // the panel goes
  in.cursor = {1900, 5};
  EXPECT_FALSE(h.Update(in).panels.has_value());

  THoverPanels never;
  in = fullScreenAt({1900, 5});
  in.hoverCCaption = false;
  in.neverFullScrCaption = true;
  EXPECT_FALSE(never.Update(in).panels.has_value());
  THoverPanels overList;
  in.neverFullScrCaption = false;
  in.playlistVisible = true;
  in.cursor = {2500, 5};  // over the 160-pixel playlist
  EXPECT_FALSE(overList.Update(in).panels.has_value());
}

// A playlist shown by hovering comes at the least width unless its width is to be kept.
TEST(HoverPanels, AHoveredPlaylistShowsAtTheLeastWidthUnlessItKeepsItsOwn) {
  for (const bool keep : {false, true}) {
    THoverPanels h;
    THoverInput in = fullScreenAt({2550, 400});
    in.showOnMouseEnter = true;
    in.saveWidthOnMouseEnter = keep;
    const THoverResult r = h.Update(in);
    ASSERT_TRUE(r.playlist.has_value());
    EXPECT_TRUE(*r.playlist);
    EXPECT_EQ(r.playlistAtMinWidth, !keep);
  }
}

// Full screen on the left of two monitors: the cursor moved on to the right monitor is not at
// the playlist's edge, unless "Video.DoubleMonitor" is off.
TEST(HoverPanels, TheNextMonitorIsNotThePlaylistsEdge) {
  for (const bool doubleMonitor : {true, false}) {
    THoverPanels h;
    THoverInput in = fullScreenAt({1400, 400});
    in.monitor = in.window = QRect(0, 0, 1280, 800);
    in.showOnMouseEnter = true;
    in.doubleMonitor = doubleMonitor;
    const THoverResult r = h.Update(in);
    EXPECT_EQ(r.playlist.has_value(), !doubleMonitor) << doubleMonitor;
    in.cursor = {1275, 400};  // at this monitor's right edge
    EXPECT_TRUE(THoverPanels().Update(in).playlist.value_or(false)) << doubleMonitor;
  }
}

// A playlist open when full screen began: the hover rule hides it once the mouse is left of it,
// unless the panels were left shown at the last exit; once the mouse has been over it, it is an
// ordinary hovered playlist. The flag is cleared (and the pinned mark with it) only when the rule
// takes the playlist over.
TEST(HoverPanels, APlaylistOpenBeforeFullScreen) {
  struct Case {
    const char *name;
    bool panelsState, pinned;
    QPoint cursor;
    bool hides, clears, unpins;
  } cases[] = {
      {"left of it, panels hidden at exit", false, false, {1900, 400}, true, false, false},
      {"left of it, panels shown at exit", true, false, {1900, 400}, false, false, false},
      {"over it", true, false, {2500, 400}, false, true, false},
      {"pinned, left of it", false, true, {1900, 400}, true, true, true},
      {"pinned, over it, panels shown", true, true, {2500, 400}, false, true, true},
  };
  for (const Case &k : cases) {
    THoverPanels h;
    THoverInput in = fullScreenAt(k.cursor);
    in.showOnMouseEnter = true;
    in.playlistVisible = true;
    in.playlistBeforeFullScreen = true;
    in.panelsState = k.panelsState;
    in.playlistPinned = k.pinned;
    in.playlistPartner = !k.pinned;
    const THoverResult r = h.Update(in);
    EXPECT_EQ(r.playlist.has_value() && !*r.playlist, k.hides) << k.name;
    EXPECT_FALSE(r.playlist.value_or(false)) << k.name << ": shown again";
    EXPECT_EQ(r.clearPlaylistBeforeFullScreen, k.clears) << k.name;
    EXPECT_EQ(r.unpinPlaylist, k.unpins) << k.name;
    EXPECT_TRUE(r.logPlaylistBeforeFullScreen) << k.name;
    EXPECT_FALSE(h.Update(in).logPlaylistBeforeFullScreen) << k.name << ": logged on every tick";
  }

  // Taken over (panels shown at exit): leaving it now hides it.
  THoverPanels h;
  THoverInput in = fullScreenAt({2500, 400});
  in.showOnMouseEnter = true;
  in.playlistVisible = in.playlistBeforeFullScreen = true;
  ASSERT_TRUE(h.Update(in).clearPlaylistBeforeFullScreen);
  in.playlistBeforeFullScreen = false;
  in.cursor = {1900, 400};
  const THoverResult r = h.Update(in);
  ASSERT_TRUE(r.playlist.has_value());
  EXPECT_FALSE(*r.playlist);
  // Without the setting the rule leaves it alone.
  THoverPanels off;
  in = fullScreenAt({1900, 400});
  in.playlistVisible = in.playlistBeforeFullScreen = true;
  in.panelsState = false;
  EXPECT_FALSE(off.Update(in).playlist.has_value());
}

// The mouse goes from the hovered playlist down into its bottom row (the control panel is left
// alone there) and then left along the bottom band: the playlist hides and the control panel,
// which the panel rule does not show again (its wanted state did not change), is shown after it.
TEST(HoverPanels, TheControlPanelShowsAfterTheBottomBandHidesThePlaylist) {
  for (const bool hoverCPanel : {true, false}) {
    THoverPanels h;
    THoverInput in = fullScreenAt({2550, 400});
    in.showOnMouseEnter = true;
    in.hoverCPanel = hoverCPanel;
    ASSERT_TRUE(h.Update(in).playlist.value_or(false));
    in.playlistVisible = true;
    in.cursor = {2500, 790};
    THoverResult r = h.Update(in);
    EXPECT_FALSE(r.panels.has_value()) << "the panels changed over the playlist's bottom row";
    EXPECT_FALSE(r.playlist.has_value());
    in.cursor = {1900, 790};
    r = h.Update(in);
    EXPECT_FALSE(r.panels.has_value());
    ASSERT_TRUE(r.playlist.has_value());
    EXPECT_FALSE(*r.playlist);
    EXPECT_EQ(r.panelsAfterPlaylist.has_value(), hoverCPanel) << hoverCPanel;
    if (hoverCPanel) EXPECT_EQ(*r.panelsAfterPlaylist, std::make_pair(true, false));
  }
  // Left in the middle: the playlist hides, no panel.
  THoverPanels h;
  THoverInput in = fullScreenAt({2550, 400});
  in.showOnMouseEnter = true;
  h.Update(in);
  in.playlistVisible = true;
  in.cursor = {1900, 400};
  const THoverResult r = h.Update(in);
  EXPECT_FALSE(r.playlist.value_or(true));
  EXPECT_FALSE(r.panelsAfterPlaylist.has_value());
}

}  // namespace
