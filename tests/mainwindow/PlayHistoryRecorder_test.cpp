#include "mainwindow/PlayHistoryRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs `seconds` ticks of one file in one state; the writes they gave.
std::vector<THistoryWrite> play(TPlayHistoryRecorder &r, const char *file, int seconds, int state = 1,
                                int minimum = 30) {
  std::vector<THistoryWrite> out;
  for (int i = 0; i < seconds; ++i) {
    TPlayHistoryRecorder::Tick t;
    t.enabled = true;
    t.minimum = minimum;
    t.file = QString::fromLatin1(file);
    t.section = QStringLiteral("key-") + t.file;
    t.playerState = state;
    if (auto w = r.OnTick(t)) out.push_back(*w);
  }
  return out;
}

TEST(PlayHistoryRecorder, RecordedOnceTheMinimumIsReached) {
  TPlayHistoryRecorder r;
  EXPECT_TRUE(play(r, "/a.mkv", 29).empty());
  const auto w = play(r, "/a.mkv", 1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seconds, 30);
  EXPECT_EQ(w[0].path, QStringLiteral("/a.mkv"));
  EXPECT_EQ(w[0].section, QStringLiteral("key-/a.mkv"));
  // Never twice for one start.
  EXPECT_TRUE(play(r, "/a.mkv", 100).empty());
}

TEST(PlayHistoryRecorder, PausingStopsTheCountSpeedPlayCounts) {
  TPlayHistoryRecorder r;
  play(r, "/a.mkv", 10);
  EXPECT_TRUE(play(r, "/a.mkv", 100, 3).empty());  // paused
  EXPECT_EQ(r.Counter(), 10);
  const auto w = play(r, "/a.mkv", 20, 4);  // speed play
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].seconds, 30);
}

TEST(PlayHistoryRecorder, SecondsAfterTheRecordAreAddedAtChangeOrStopWhenTheyReachTheMinimum) {
  TPlayHistoryRecorder r;
  play(r, "/a.mkv", 40);  // 30 recorded, 10 pending
  EXPECT_TRUE(play(r, "/b.mkv", 1).empty());  // 10 do not reach the minimum
  play(r, "/b.mkv", 29);  // b recorded at its 30th second
  play(r, "/b.mkv", 35);
  const auto w = play(r, "/c.mkv", 1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].path, QStringLiteral("/b.mkv"));
  EXPECT_EQ(w[0].seconds, 35);
  // Stop or exit: the pending seconds when they reach the minimum.
  play(r, "/c.mkv", 29);  // c recorded (30), counter 0
  play(r, "/c.mkv", 12);
  EXPECT_FALSE(r.Flush(true, 30));
  play(r, "/c.mkv", 20);
  auto f = r.Flush(true, 30);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->seconds, 32);
  EXPECT_FALSE(r.Flush(true, 30));  // written once
  EXPECT_FALSE(r.Flush(false, 0));
}

TEST(PlayHistoryRecorder, DisabledOrNothingLoadedCountsNothing) {
  TPlayHistoryRecorder r;
  TPlayHistoryRecorder::Tick t;
  t.file = QStringLiteral("/a.mkv");
  t.playerState = 1;
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(r.OnTick(t));
  t.enabled = true;
  t.file.clear();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(r.OnTick(t));
  EXPECT_EQ(r.Counter(), 0);
}

}  // namespace
