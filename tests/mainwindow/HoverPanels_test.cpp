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

}  // namespace
