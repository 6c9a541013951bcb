/*
 * Checks how a player's condition becomes taskbar buttons, overlay and progress, and how processor
 * time becomes a short percentage text. ComputeTaskbarState takes the inputs plus an earlier
 * result; the table passes an empty one, the busy test feeds a real one back in.
 * TMprisService::StatusOf reads that same computed state, so the MPRIS status has to agree with
 * the taskbar.
 */
#include "mainwindow/CpuFigure.h"
#include "mainwindow/MprisService.h"
#include "mainwindow/TaskbarState.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskbarState, ButtonsOverlayAndProgressByPlayerState) {
  // The search flag alone does not enable next: with nothing loaded it stays off, while on the
  // last entry (index 2 of 3) the flag turns it on.
  struct Case {
    const char *what;
    bool loaded;
    int state, index, count;
    bool search, stalled;
    bool prev, stop, playPause, next, pausePicture;
    int overlay, progress;
    const char *mpris;
  } cases[] = {
      {"nothing loaded", false, 0, -1, 0, true, false, false, false, false, false, false, 0, 0, "Stopped"},
      {"playing the first of three", true, 1, 0, 3, false, false, false, true, true, true, true, 3, 2, "Playing"},
      {"paused in the middle", true, 3, 1, 3, false, false, true, true, true, true, false, 2, 4, "Paused"},
      {"stopped on the last", true, 0, 2, 3, false, false, true, false, true, false, false, 1, 0, "Stopped"},
      {"last entry, new files searched", true, 0, 2, 3, true, false, true, false, true, true, false, 1, 0, "Stopped"},
      // Playback that does not advance (its sound output does not answer) is not said to play.
      {"playing, held by its sound output", true, 1, 0, 3, false, true, false, true, true, true, true, 2, 4, "Paused"},
      {"paused, held by its sound output", true, 3, 1, 3, false, true, true, true, true, true, false, 2, 4, "Paused"},
  };
  for (const Case &c : cases) {
    TTaskbarInputs in;
    in.fileLoaded = c.loaded;
    in.playerState = c.state;
    in.playingIndex = c.index;
    in.entryCount = c.count;
    in.searchForNewFiles = c.search;
    // A stall changes only what is reported: overlay, progress and MPRIS status match the paused
    // row, while the buttons and the pause picture still follow playerState.
    in.stalled = c.stalled;
    const TTaskbarState s = ComputeTaskbarState(in, {});
    EXPECT_EQ(s.prevEnabled, c.prev) << c.what;
    EXPECT_EQ(s.stopEnabled, c.stop) << c.what;
    EXPECT_EQ(s.playPauseEnabled, c.playPause) << c.what;
    EXPECT_EQ(s.nextEnabled, c.next) << c.what;
    EXPECT_EQ(s.pausePicture, c.pausePicture) << c.what;
    EXPECT_EQ(s.overlay, c.overlay) << c.what;
    EXPECT_EQ(s.progress, c.progress) << c.what;
    EXPECT_EQ(TMprisService::StatusOf(s), QString::fromLatin1(c.mpris)) << c.what;
  }
}

TEST(TaskbarState, BusyPlayerKeepsStopPlayPauseAndProgressAndHiddenShowsNothing) {
  TTaskbarInputs in;
  in.fileLoaded = true;
  in.playerState = 1;
  in.playingIndex = 0;
  in.entryCount = 2;
  const TTaskbarState playing = ComputeTaskbarState(in, {});
  in.playerState = 5;  // busy
  // The earlier result is the source of what a busy player keeps; the overlay is not carried over.
  const TTaskbarState busy = ComputeTaskbarState(in, playing);
  EXPECT_TRUE(busy.stopEnabled);
  EXPECT_TRUE(busy.pausePicture);
  EXPECT_EQ(busy.progress, TTaskbarState::Normal);
  EXPECT_EQ(busy.overlay, TTaskbarState::NoOverlay);
  in.showState = false;
  const TTaskbarState hidden = ComputeTaskbarState(in, playing);
  EXPECT_TRUE(hidden.hidden);
  EXPECT_FALSE(hidden.nextEnabled || hidden.playPauseEnabled);
}

TEST(CpuFigure, FirstSampleShowsNothingLaterOnesTheShareOfTheInterval) {
  // Processor time counts in units of 100 ns and the clock in milliseconds, so 20000000 over 1000
  // ms on 4 processors is 2 / (1 * 4) = 50 %.
  TCpuFigure f;
  EXPECT_EQ(f.Sample(0, 1000, 4), QString());
  // 2 s of processor time over 1 s on 4 processors: 50 %.
  EXPECT_EQ(f.Sample(20000000, 2000, 4), QStringLiteral(" [CPU: 50%]"));
  // 0.07 s over 1 s on one processor: 7 %, two digits.
  EXPECT_EQ(f.Sample(20700000, 3000, 1), QStringLiteral(" [CPU: 07%]"));
  EXPECT_EQ(f.Sample(20700000, 3000, 1), QString());  // no time passed
  // Had the earlier sample survived, the next call would see 9300000 units over 1000 ms, or 93 %;
  // empty text proves a new baseline.
  f.Reset();
  EXPECT_EQ(f.Sample(30000000, 4000, 1), QString());
}

}  // namespace
