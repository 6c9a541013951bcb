// What plays next: order to the end-of-list action, repeat, shuffle, stepping over missing files.
#include "PlaylistFakes.h"

#include <QFile>
#include <set>
#include <gtest/gtest.h>

namespace {

struct OrderFixture : ::testing::Test {
  void SetUp() override {
    dir = qxtest::freshDir("order");
    for (const char *n : {"a.mkv", "b.mkv", "c.mkv"}) paths << qxtest::writeFile(dir + "/" + n, "x");
    host.prefs.SetBool("OnOpen.SearchForNewFiles", false);
    list.AddList(paths, dplEnd);
  }
  // Plays the first entry, then ends media until nothing more plays.
  void runToEnd(int maxEnds = 20) {
    list.PlayIndex(0, -1, true);
    for (int i = 0; i < maxEnds && !host.current.isEmpty(); ++i) {
      const QString before = host.current;
      list.OnPlayerDone();
      if (host.current == before && player.played.size() > 30) break;
    }
  }
  QString dir;
  QStringList paths;
  FakePlaylistHost host;
  FakePlayer player{host};
  TPlayList list{host, &player};
};

TEST_F(OrderFixture, PlaysInOrderThenRunsTheEndAction) {
  host.prefs.SetInteger("Playlist.OnPlayListEnd", 2);  // exit
  runToEnd();
  EXPECT_EQ(player.played, paths);
  EXPECT_TRUE(host.commands.contains(453));
  EXPECT_EQ(host.prefs.GetInteger("Playlist.OnPlayListEnd"), -1);  // the action runs once
}

TEST_F(OrderFixture, RepeatOneFileAndList) {
  host.prefs.SetBool("Playlist.RepeatOneFile", true);
  list.PlayIndex(1, -1, true);
  list.OnPlayerDone();
  list.OnPlayerDone();
  EXPECT_EQ(player.played, (QStringList{paths[1], paths[1], paths[1]}));
  list.UserStep = true;  // the next command leaves the repeating file
  list.PlayNext();
  EXPECT_EQ(player.played.last(), paths[2]);

  host.prefs.SetBool("Playlist.RepeatOneFile", false);
  host.prefs.SetBool("PlayList.Repeat", true);
  list.OnPlayerDone();
  EXPECT_EQ(player.played.last(), paths[0]);
}

TEST_F(OrderFixture, ShuffleVisitsEveryEntryOnce) {
  list.ToggleShuffle();
  EXPECT_TRUE(list.ShuffleOn());
  EXPECT_EQ(host.models.last(), "PList.Shuffle=1");
  player.played.clear();
  list.PlayNext();
  for (int i = 0; i < 2; ++i) list.OnPlayerDone();
  const std::set<QString> seen(player.played.begin(), player.played.end());
  EXPECT_EQ(player.played.size(), 3);
  EXPECT_EQ(seen.size(), 3u);
  list.ToggleShuffle();
  EXPECT_FALSE(list.ShuffleOn());
}

TEST_F(OrderFixture, NextAndPreviousSkipDeletedFiles) {
  list.PlayIndex(0, -1, true);
  QFile::remove(paths[1]);
  list.Entries.At(1)->Missing = true;
  list.PlayNext();
  EXPECT_EQ(host.current, paths[2]);
  list.PlayPrev();
  EXPECT_EQ(host.current, paths[0]);
  // Previous on the first entry without repeat: nothing plays, the first stays current.
  const int before = int(player.played.size());
  list.PlayPrev();
  EXPECT_EQ(list.PlayingIndex(), 0);
  EXPECT_EQ(player.played.size(), before);
}

TEST_F(OrderFixture, SingleEntryRewindsAndPauses) {
  TPlayList one(host, &player);
  one.AddList({paths[0]}, dplEnd);
  one.PlayIndex(0, -1, true);
  player.position = 1400;
  one.OnPlayerDone();
  EXPECT_EQ(player.position, 0);
  EXPECT_TRUE(host.paused);
}

TEST(Shuffle, OrderIsAPermutationAndRebuildsAfterAPass) {
  sfShuffle s(5);
  std::set<int> first;
  for (int i = 0; i < 5; ++i) first.insert(s.Next(5));
  EXPECT_EQ(first, (std::set<int>{0, 1, 2, 3, 4}));
  s.Next(5);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(ShuffleIndex(nullptr, 5, true, false), 0);
  EXPECT_EQ(ShuffleIndex(&s, 1, true, false), 0);
}

}  // namespace
