// What plays next: order to the end-of-list action, repeat, shuffle, stepping over missing files.
#include "PlaylistFakes.h"
#include "core/CommandCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <functional>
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

// The end of a Blu-ray playlist goes on with the disc's next playlist before anything of the
// list happens; with the switch off the disc is not asked.
// Every entry played, whether chosen, stepped to or reached at the end of the one before, has the
// advanced playlist window select it.
TEST_F(OrderFixture, EveryPlayedEntryRefreshesTheAdvancedWindow) {
  const struct {
    const char *what;
    std::function<void()> step;
    QString plays;
  } cases[] = {
      {"chosen", [&] { list.PlayIndex(1, -1, true); }, paths[1]},
      {"next", [&] { list.PlayNext(); }, paths[2]},
      {"previous", [&] { list.PlayPrev(); }, paths[1]},
      {"end of the file", [&] { list.OnPlayerDone(); }, paths[2]},
  };
  for (const auto &c : cases) {
    const int before = host.advancedRefreshes;
    c.step();
    EXPECT_EQ(host.current, c.plays) << c.what;
    EXPECT_GT(host.advancedRefreshes, before) << c.what;
  }
}

// End action 5 returns the window to the video's own size and has the engine place the picture
// in it anew.
TEST_F(OrderFixture, StopActionRestoresTheSizeAndPlacesThePicture) {
  host.prefs.SetInteger("Playlist.OnPlayListEnd", 5);
  runToEnd();
  EXPECT_TRUE(host.commands.contains(Cmd::NativeSize));
  EXPECT_EQ(player.videoPlacements, 1);
}

// Starting an address marked missing plays the first entry after it that is not marked; with
// none left the broken entry is reported and nothing plays.
TEST_F(OrderFixture, MissingAddressesArePassedOver) {
  const QString a1 = "http://127.0.0.1:9/one.mp3", a2 = "http://127.0.0.1:9/two.mp3";
  list.Clear();
  list.AddList({a1, a2, paths[0]}, dplEnd);
  ASSERT_EQ(list.Count(), 3);
  list.Entries.At(0)->Missing = true;
  list.Entries.At(1)->Missing = true;
  list.SetCurrentIndex(0);
  list.Play();
  EXPECT_EQ(list.PlayingIndex(), 2);
  EXPECT_EQ(host.current, paths[0]);
  EXPECT_TRUE(host.broken.isEmpty());

  list.Stop();
  list.Entries.At(2)->Missing = true;
  QFile::remove(paths[0]);
  list.SetCurrentIndex(0);
  list.Play();
  EXPECT_EQ(list.PlayingIndex(), 2);
  EXPECT_TRUE(host.current.isEmpty());
  EXPECT_EQ(host.broken, QStringList{paths[0]});
}

// Starting an entry has the grid select it alone, whether it opened or not.
TEST_F(OrderFixture, PlayedEntryIsSelectedAloneInTheGrid) {
  player.refused << paths[2];
  list.PlayIndex(1, -1, true);
  EXPECT_EQ(host.current, paths[1]);
  EXPECT_EQ(host.gridSelections.value(host.gridSelections.size() - 1, -1), 1);
  list.PlayIndex(2, -1, true);
  EXPECT_TRUE(host.current.isEmpty());
  EXPECT_EQ(host.gridSelections.value(host.gridSelections.size() - 1, -1), 2);
}

TEST_F(OrderFixture, DiscPlaylistEndGoesOnWithTheNextPlaylist) {
  list.PlayIndex(0, -1, true);
  player.discPlaylistFollows = true;
  list.OnPlayerDone();
  EXPECT_EQ(player.discSwitchAsks, 1);
  EXPECT_EQ(player.played, QStringList{paths[0]});
  EXPECT_EQ(list.PlayingIndex(), 0);

  host.prefs.SetBool("OnDone.SwitchToNextBDPL", false);
  list.OnPlayerDone();
  EXPECT_EQ(player.discSwitchAsks, 1);
  EXPECT_EQ(player.played.last(), paths[1]);

  // A disc with nothing to follow ends like any file.
  host.prefs.SetBool("OnDone.SwitchToNextBDPL", true);
  player.discPlaylistFollows = false;
  list.OnPlayerDone();
  EXPECT_EQ(player.discSwitchAsks, 2);
  EXPECT_EQ(player.played.last(), paths[2]);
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

// A run of steps is one move: only the entry it ends on is opened. Each step keeps the rules
// of a single one (repeat wraps, deleted files are stepped over, the ends stop the run).
TEST_F(OrderFixture, RunsOfStepsOpenOnlyTheEntryTheyEndOn) {
  for (const char *n : {"d.mkv", "e.mkv", "f.mkv", "g.mkv"}) paths << qxtest::writeFile(dir + "/" + n, "x");
  list.AddList(paths.mid(3), dplEnd);
  ASSERT_EQ(list.Count(), 7);
  QFile::remove(paths[4]);
  list.Entries.At(4)->Missing = true;
  const struct {
    const char *name;
    bool repeat;
    int from, steps;  // steps < 0: back
    int ends;         // playing index afterwards
  } cases[] = {
      {"forward to the end", false, 0, 500, 6},
      {"forward with repeat", true, 0, 200, 2},  // a cycle of six entries: 200 = 33 * 6 + 2
      {"over the deleted file", false, 2, 2, 5},
      {"back to the first", false, 6, -40, 0},
      {"back with repeat", true, 1, -3, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    host.prefs.SetBool("PlayList.Repeat", c.repeat);
    list.PlayIndex(c.from, -1, true);
    player.played.clear();
    list.UserStep = true;
    if (c.steps > 0) list.SkipForward(c.steps);
    else list.SkipBack(-c.steps);
    // A long run goes on behind the window's events once it took its slice (a slow machine).
    ASSERT_TRUE(qxtest::spinUntil([&] { return !player.played.isEmpty(); }));
    EXPECT_EQ(list.PlayingIndex(), c.ends);
    EXPECT_EQ(player.played, QStringList{paths[c.ends]});
  }
}

// With "Zarar.StopFile" on, a switch stops the media and goes on at once: the stop is
// synchronous, so nothing waits on the GUI thread.
TEST_F(OrderFixture, StopFileStopsWithoutWaiting) {
  host.prefs.SetBool("Zarar.StopFile", true);
  host.prefs.SetInteger("Zarar.SizeSleep", 1);
  const struct {
    const char *name;
    std::function<void()> step;
    int playedAfter;
  } cases[] = {
      {"next", [&] { list.PlayNext(); }, 1},
      {"media end", [&] { list.OnPlayerDone(); }, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    list.PlayIndex(0, -1, true);
    host.log.clear();
    c.step();
    EXPECT_EQ(host.current, paths[c.playedAfter]);
    EXPECT_EQ(host.log.count(" StopFile: media stopped"), 1);
  }
}

// The search for new files beside the last (or first) entry adds a neighbour only when the
// list does not hold it yet.
TEST_F(OrderFixture, SearchForNewFilesSkipsListedPaths) {
  host.prefs.SetBool("OnOpen.SearchForNewFiles", true);
  host.prefs.SetInteger("OnOpen.TypSearch", 2);  // every file of the folder is a neighbour
  const struct {
    QStringList listed;
    int current;
    bool forward;
    QStringList expected;
  } cases[] = {
      {{"b.mkv"}, 0, true, {"b.mkv", "c.mkv"}},
      {{"c.mkv", "b.mkv"}, 1, true, {"c.mkv", "b.mkv"}},
      {{"b.mkv"}, 0, false, {"a.mkv", "b.mkv"}},
      {{"b.mkv", "a.mkv"}, 0, false, {"b.mkv", "a.mkv"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.listed.join(',').toStdString() + (c.forward ? " forward" : " backward"));
    TPlayList other(host, &player);
    for (const QString &n : c.listed) other.AddList({dir + "/" + n}, dplEnd);
    other.SetCurrentIndex(c.current);
    other.SearchForNewFiles(c.forward);
    QStringList names;
    for (int i = 0; i < other.Count(); ++i) names << other.Entries.At(i)->Name();
    EXPECT_EQ(names, c.expected);
  }
}

// Every file gone, repeat on: stepping makes one pass over the list and stops.
TEST_F(OrderFixture, AllMissingWithRepeatStopsAfterOnePass) {
  host.prefs.SetBool("PlayList.Repeat", true);
  for (int i = 0; i < list.Count(); ++i) {
    QFile::remove(paths[i]);
    list.Entries.At(i)->Missing = true;
  }
  list.SetCurrentIndex(1);
  list.PlayNext();
  list.PlayPrev();
  EXPECT_TRUE(player.played.isEmpty());
  EXPECT_TRUE(host.current.isEmpty());
  EXPECT_FALSE(host.broken.isEmpty());
}

// Starting an entry whose file is gone, while a file plays: its text shows on the display and
// the first entry after it that is there plays, with no alert to answer; only where nothing
// follows (the last entry, or every entry gone) the broken-file alert comes, and it comes once.
TEST_F(OrderFixture, AGoneEntryIsReportedOnTheDisplayAndTheListMovesOn) {
  const struct {
    const char *what;
    QVector<int> gone;  // entries whose files are removed
    bool repeat;
    int start;
    QString plays;  // empty: nothing
    int alerts;
  } cases[] = {
      {"first of three", {0}, false, 0, paths[1], 0},
      {"a run of two", {0, 1}, false, 0, paths[2], 0},
      {"the last", {2}, false, 2, QString(), 1},
      {"every entry, repeat on", {0, 1, 2}, true, 0, QString(), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    FakePlaylistHost h;
    h.prefs.SetBool("OnOpen.SearchForNewFiles", false);
    h.prefs.SetBool("PlayList.Repeat", c.repeat);
    FakePlayer p{h};
    TPlayList l{h, &p};
    const QString d = qxtest::freshDir("gone");
    QStringList files;
    for (const char *n : {"a.mkv", "b.mkv", "c.mkv", "playing.mkv"}) files << qxtest::writeFile(d + "/" + n, "x");
    l.AddList(files.mid(0, 3), dplEnd);
    for (int i : c.gone) QFile::remove(files[i]);
    h.current = files[3];  // a file plays when the list is started
    for (const auto &start : {std::function<void()>([&] { l.PlayIndex(c.start, -1, true); }),
                              std::function<void()>([&] { l.SetCurrentIndex(c.start); l.Play(); })}) {
      p.played.clear();
      h.osd.clear();
      h.broken.clear();
      start();
      const QString expected = c.plays.isEmpty() ? QString() : d + "/" + QFileInfo(c.plays).fileName();
      EXPECT_EQ(p.played.value(0), expected);
      EXPECT_EQ(h.broken.size(), c.alerts);
      EXPECT_EQ(h.osd.filter(QStringLiteral("{Error.CantOpen}: a.mkv")).size(), c.gone.contains(0) && c.start == 0 ? 1 : 0)
          << h.osd.join(u'|').toStdString();
    }
  }
}

// The end of a file before a long run of entries whose files are gone (a large list of them
// takes the disk several slices to ask): the first entry after the run that is there plays,
// whether it was present or marked missing and its file came back; the run stays marked and
// one pass ends at the end of the list with nothing played. An entry chosen meanwhile stops
// the search.
TEST_F(OrderFixture, LongRunsOfMissingEntriesAreSearchedThrough) {
  const int run = 150000;
  const auto entry = [](const QString &path, bool missing) {
    auto e = std::make_unique<TPlayEntry>();
    e->FullPath = path;
    e->Title = e->Name();
    e->Missing = missing;
    return e;
  };
  const QString back = dir + "/back.mkv";
  const struct {
    const char *what;
    int tail;  // 0: a present file after the run, 1: a missing-marked one whose file is back, 2: none
  } cases[] = {{"present", 0}, {"come back", 1}, {"none after the run", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    list.Clear();
    list.AddList({paths[0]}, dplEnd);
    for (int i = 0; i < run; ++i)
      list.Entries.Append(entry(QStringLiteral("/nonexistent/dir%1/file%2.mkv").arg(i % 1000).arg(i), true));
    if (c.tail == 0) list.AddList({paths[2]}, dplEnd);
    if (c.tail == 1) list.Entries.Append(entry(qxtest::writeFile(back, "x"), true));
    if (c.tail == 2) list.Entries.Append(entry(QStringLiteral("/nonexistent/last.mkv"), true));
    list.PlayIndex(0, -1, true);
    ASSERT_EQ(host.current, paths[0]);
    player.played.clear();
    host.broken.clear();
    list.OnPlayerDone();
    if (c.tail == 2) {
      ASSERT_TRUE(qxtest::spinUntil([&] { return !host.broken.isEmpty(); }, 60000));
      EXPECT_EQ(list.PlayingIndex(), list.Count() - 1);
      EXPECT_TRUE(player.played.isEmpty());
    } else {
      const QString expected = c.tail == 0 ? paths[2] : back;
      ASSERT_TRUE(qxtest::spinUntil([&] { return !player.played.isEmpty(); }, 60000));
      EXPECT_EQ(player.played, QStringList{expected});
      EXPECT_EQ(list.PlayingIndex(), run + 1);
      EXPECT_FALSE(list.Entries.At(run + 1)->Missing);
    }
    int marked = 0;
    for (int i = 1; i <= run; ++i) marked += list.Entries.At(i)->Missing ? 1 : 0;
    EXPECT_EQ(marked, run);
    QFile::remove(back);
  }

  // A choice made while the search is still asking the disk is what plays; the search ends.
  list.Clear();
  list.AddList({paths[0]}, dplEnd);
  for (int i = 0; i < run; ++i) list.Entries.Append(entry(QStringLiteral("/nonexistent/x%1.mkv").arg(i), true));
  list.AddList({paths[1], paths[2]}, dplEnd);
  list.PlayIndex(0, -1, true);
  player.played.clear();
  list.OnPlayerDone();
  if (player.played.isEmpty()) {  // still searching (a slow disk may not be)
    list.PlayIndex(run + 2, -1, true);
    // Events run until a marker posted behind the pending slice has come through: a search
    // going on from the chosen entry would open it a second time.
    bool marker = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { marker = true; }); });
    ASSERT_TRUE(qxtest::spinUntil([&] { return marker; }));
    EXPECT_EQ(player.played, QStringList{paths[2]});
    EXPECT_EQ(list.PlayingIndex(), run + 2);
  }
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
