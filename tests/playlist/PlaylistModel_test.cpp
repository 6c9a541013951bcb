// The playlist model: index rules, notifications, sorting, bookmarks and the similar-name tests.
#include "PlaylistFakes.h"
#include "core/MainWindowServices.h"
#include "playlist/NameMatch.h"

#include <QProcess>
#include <QSet>
#include <functional>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TPlayEntry> entry(const QString &name, std::int64_t duration = 0) {
  auto e = std::make_unique<TPlayEntry>();
  e->FullPath = "/media/" + name;
  e->Title = name;
  e->Duration = duration;
  return e;
}

TEST(PlaylistModel, IndexRulesAndNotifications) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  int changes = 0;
  list.SetChangeHandler([&] { ++changes; });
  EXPECT_EQ(list.Entries.GetEntry(0), nullptr);
  list.BeginUpdate();
  list.BeginUpdate();
  for (const char *n : {"a", "b", "c"}) list.InsertEntry(list.Count(), entry(n));
  EXPECT_EQ(changes, 0);
  list.EndUpdate();
  EXPECT_EQ(changes, 0);  // brackets nest: the inner end still holds notifications back
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();  // an unmatched end changes nothing
  EXPECT_EQ(changes, 1);

  EXPECT_EQ(list.Entries.GetEntry(3 + 5)->Name(), "c");
  EXPECT_EQ(list.Entries.GetEntry(-1), nullptr);
  EXPECT_EQ(list.PlayingIndex(), -1);
  EXPECT_EQ(list.CurrentEntry()->Name(), "a");
  list.SetCurrentIndex(2);
  list.SetCurrentIndex(-1);
  list.SetCurrentIndex(3);
  EXPECT_EQ(list.PlayingIndex(), 2);
  list.Move(0, 7);
  list.Delete(9);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOfPath("/media/b"), 1);
  EXPECT_EQ(list.IndexOfPath("/MEDIA/B"), -1);  // another file on Linux
}

// The entry of a folder is its first listed video or audio file below it (whole folder names),
// looked up in the list, never on the disk; a file's is its own, letter case and all.
TEST(PlaylistModel, AFoldersEntryIsItsFirstListedMediaBelowIt) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  const QString dir = qxtest::freshDir("folders");
  for (const char *n : {"b.mkv", "ab/2.mkv", "a/sub/1.mkv", "a/notes.srt", "c/.keep"}) qxtest::writeFile(dir + "/" + n, "x");
  list.AddList({dir + "/b.mkv", dir + "/ab/2.mkv", dir + "/a/sub/1.mkv"}, dplEnd);
  ASSERT_EQ(list.Count(), 3);
  const struct {
    QString path;
    int index;
  } cases[] = {
      {dir, 0}, {dir + "/", 0}, {dir + "/a", 2}, {dir + "/a/sub/", 2}, {dir + "/ab", 1},
      {dir + "/c", -1}, {dir + "/a/sub/1.mkv", 2}, {dir + "/A/SUB/1.MKV", -1}, {dir + "/A", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(list.IndexOfPath(c.path), c.index) << c.path.toStdString();
}

// The file information button (built-in slot 17) is usable exactly while the list has entries;
// the playlist button (slot 8) is left alone, so it works on an empty list too.
TEST(PlaylistModel, ChangesEnableTheFileInfoButtonOnly) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  const QString dir = qxtest::freshDir("buttons");
  list.AddList({qxtest::writeFile(dir + "/a.mkv", "x")}, dplEnd);
  EXPECT_EQ(host.buttons.count(slotPlayList), 0u);
  ASSERT_EQ(host.buttons.count(slotFileInfo), 1u);
  EXPECT_TRUE(host.buttons[slotFileInfo]);
  list.Clear();
  EXPECT_FALSE(host.buttons[slotFileInfo]);
  EXPECT_EQ(host.buttons.count(slotPlayList), 0u);
}

TEST(PlaylistModel, TotalDurationNegativeWhenAnyUnknown) {
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  list.InsertEntry(0, entry("a", 1000));
  list.InsertEntry(1, entry("b", -1));
  list.InsertEntry(2, entry("c", 2000));
  EXPECT_EQ(list.TotalDuration(), -3000);
}

TEST(PlaylistModel, NaturalSortAgreesWithSortV) {
  const QStringList names = {"S10E1.mkv", "S1E10.mkv", "S1E2.mkv", "Episode 10.avi",
                             "Episode 9.avi", "a2c", "a1b", "track007.mp3", "track7b.mp3",
                             "x100", "x99", "x1000"};
  QProcess sortv;
  sortv.start("sort", {"-V"});
  sortv.write(names.join('\n').toUtf8() + '\n');
  sortv.closeWriteChannel();
  ASSERT_TRUE(sortv.waitForFinished(10000));
  const QStringList expected = QString::fromUtf8(sortv.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  for (const QString &n : names) list.InsertEntry(list.Count(), entry(n));
  list.SortByFullPath();
  QStringList got;
  for (int i = 0; i < list.Count(); ++i) got << list.Entries.At(i)->Name();
  EXPECT_EQ(got, expected);
  list.Reverse();
  EXPECT_EQ(list.Entries.At(0)->Name(), expected.last());
}

TEST(PlaylistModel, BookmarksStaySortedAndMatch) {
  TPlayEntry e;
  e.AddBookmark("twenty", 20000);
  e.AddBookmark("five", 5000);
  e.AddBookmark("ten", 10000);
  ASSERT_EQ(e.Bookmarks.size(), 3u);
  EXPECT_EQ(e.Bookmarks[0].Time, 5000);
  EXPECT_EQ(e.Bookmarks[2].Time, 20000);
  EXPECT_FALSE(e.HasBookmark("", -1));
  EXPECT_TRUE(e.HasBookmark("TEN", 1));
  EXPECT_TRUE(e.HasBookmark("none", 20000));
  e.DeleteBookmark(5);
  EXPECT_EQ(e.Bookmarks.size(), 3u);
}

TEST(PlaylistModel, BookmarkHereAndActiveBookmark) {
  FakePlaylistHost host;
  FakePlayer player(host);
  TPlayList list(host, &player);
  list.InsertEntry(0, entry("a"));
  list.SetCurrentIndex(0);
  host.current = "/media/a";
  player.position = 3723400;
  list.AddBookmarkHere();
  EXPECT_EQ(list.Entries.At(0)->Bookmarks[0].Name, "[ 01:02:03 ]");
  EXPECT_EQ(host.osd.last(), "{BookmarkMade}");
  list.Entries.At(0)->Bookmarks.clear();
  list.Entries.At(0)->AddBookmark("a", 10000);
  list.Entries.At(0)->AddBookmark("b", 20000);
  for (auto [pos, index] : {std::pair{5000, -1}, {15000, 0}, {25000, 1}}) {
    player.position = pos;
    EXPECT_EQ(list.ActiveBookmarkIndex(), index) << pos;
  }
}

// Media information lives in a record of its own, made on the first write: entries added from
// files and playlist files cost none, reads of an unfilled entry give empty values, and copies
// are deep.
TEST(PlaylistModel, MediaInformationIsAllocatedOnFirstWrite) {
  FakePlaylistHost host;
  const QString dir = qxtest::freshDir("info");
  qxtest::writeFile(dir + "/a.mkv", "x");
  qxtest::writeFile(dir + "/b.mkv", "x");
  TPlayList list(host, nullptr);
  list.AddList({dir}, dplEnd);
  ASSERT_TRUE(list.SaveToQXP(dir + "/l.qxp"));
  list.AddFromQXP(dir + "/l.qxp");
  ASSERT_GE(list.Count(), 2);
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Entries.At(i)->HasInfoRecord()) << i;

  TPlayEntry &e = *list.Entries.At(0);
  EXPECT_TRUE(e.VideoFormat.isEmpty());
  EXPECT_TRUE(e.AudioStreams.empty());
  EXPECT_EQ(QString(e.Album), QString());
  EXPECT_FALSE(e.HasInfoRecord()) << "reads allocate nothing";

  e.VideoFormat = QStringLiteral("AVC");
  e.Album = e.VideoFormat;
  e.Comment += QStringLiteral("one");
  RAudioStream a;
  a.Format = QStringLiteral("AAC");
  e.AudioStreams.push_back(a);
  EXPECT_TRUE(e.HasInfoRecord());
  EXPECT_EQ(e.Album.get(), QStringLiteral("AVC"));
  EXPECT_EQ(e.Comment.get(), QStringLiteral("one"));
  EXPECT_TRUE(e.Genre.isEmpty()) << "fields share the record, not the value";
  ASSERT_EQ(e.AudioStreams.size(), 1u);
  EXPECT_EQ(e.AudioStreams[0].Format, QStringLiteral("AAC"));

  TPlayEntry copy = e;
  copy.Album = QStringLiteral("changed");
  copy.AudioStreams.clear();
  EXPECT_EQ(e.Album.get(), QStringLiteral("AVC")) << "a copy owns its own record";
  EXPECT_EQ(e.AudioStreams.size(), 1u);
  EXPECT_EQ(copy.FullPath, e.FullPath);
  copy = *list.Entries.At(1);
  EXPECT_FALSE(copy.HasInfoRecord()) << "assigning an entry without information drops the record";
  EXPECT_TRUE(copy.Album.isEmpty());
}

// An entry's name and extension come from its path as the add made them: the name is the part
// after the last "/" (the whole text for an address), the extension its last ".", with the full
// stop; neither is copied from the path.
TEST(PlaylistModel, NameAndExtensionAreTheTailsOfThePath) {
  FakePlaylistHost host;
  const QString dir = qxtest::freshDir("names");
  const struct {
    QString added, name, extension;
  } cases[] = {
      {"/Film.Part.2.MKV", "Film.Part.2.MKV", ".MKV"},
      {"/no extension", "no extension", ""},
      {"/.hidden", ".hidden", ".hidden"},
      {"/folder.d/plain", "plain", ""},
      {"/folder.d/ends in a dot.", "ends in a dot.", "."},
      {"http://host/path/clip.mkv", "http://host/path/clip.mkv", ""},
  };
  TPlayList list(host, nullptr);
  QStringList added;
  for (const auto &c : cases) {
    const bool address = c.added.contains(QLatin1String("://"));
    const QString path = address ? c.added : dir + c.added;
    if (!address) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      qxtest::writeFile(path, "x");
    }
    added << path;
  }
  for (const QString &path : added) EXPECT_TRUE(list.AddEntry(path, QString(), false, true)) << path.toStdString();
  ASSERT_EQ(list.Count(), int(std::size(cases)));
  for (int i = 0; i < list.Count(); ++i) {
    const TPlayEntry &e = *list.Entries.At(i);
    EXPECT_EQ(e.Name(), cases[i].name) << i;
    EXPECT_EQ(e.Extension(), cases[i].extension) << i;
    EXPECT_EQ(e.Title, cases[i].name) << i;
    EXPECT_EQ(e.Name().constData(), e.FullPath.constData() + (e.FullPath.size() - e.Name().size())) << i;
  }
  TPlayEntry copy = *list.Entries.At(0);
  EXPECT_EQ(copy.Name(), cases[0].name) << "a copy names itself from its own path";
}

// Bookmarks are made with the first one: a copy is deep, and clearing leaves none.
TEST(PlaylistModel, BookmarksOfACopyAreItsOwn) {
  TPlayEntry e;
  EXPECT_TRUE(e.Bookmarks.empty());
  EXPECT_EQ(e.Bookmarks.begin(), e.Bookmarks.end());
  e.AddBookmark("one", 1000);
  TPlayEntry copy = e;
  copy.AddBookmark("two", 500);
  copy.Bookmarks[1].Name = "renamed";
  ASSERT_EQ(e.Bookmarks.size(), 1u);
  EXPECT_EQ(e.Bookmarks[0].Name, "one");
  EXPECT_EQ(copy.Bookmarks, (std::vector<TBookMark>{{500, "two", false}, {1000, "renamed", false}}));
  copy = e;
  EXPECT_EQ(copy.Bookmarks, e.Bookmarks);
  copy.Bookmarks.clear();
  EXPECT_TRUE(copy.Bookmarks.empty());
  EXPECT_EQ(e.Bookmarks.size(), 1u);
}

// A removal from a large list makes the path index anew on a thread of its own: every use of
// the list after it (a lookup, a change, its end) finds the index as it would have been.
TEST(PlaylistModel, PathIndexMadeAnewAfterALargeRemovalFollowsTheList) {
  constexpr int kCount = 120000;
  auto path = [](int i) { return QStringLiteral("/m/d%1/e%2.mkv").arg(i % 97).arg(i); };
  struct Case {
    const char *name;
    std::function<void(TPlayEntryList &)> next;  // the use right after the removal
  } cases[] = {
      {"a lookup", [](TPlayEntryList &) {}},
      {"a deletion", [](TPlayEntryList &l) { l.Delete(0); }},
      {"an addition", [](TPlayEntryList &l) {
         auto e = std::make_unique<TPlayEntry>();
         e->FullPath = QStringLiteral("/m/added.mkv");
         l.Append(std::move(e));
       }},
      {"a second removal", [](TPlayEntryList &l) { l.DeleteMarked(std::vector<bool>(std::size_t(l.Count()), true)); }},
  };
  // The list with every other entry removed: 60,000 stay, enough for the index's own thread.
  auto removed = [&] {
    auto list = std::make_unique<TPlayEntryList>();
    for (int i = 0; i < kCount; ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = path(i);
      list->Append(std::move(e));
    }
    std::vector<bool> marked(kCount);
    for (int i = 0; i < kCount; ++i) marked[std::size_t(i)] = i % 2 != 0;
    EXPECT_EQ(list->DeleteMarked(marked), kCount / 2);
    return list;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = removed();
    c.next(*list);
    QSet<QString> listed;
    for (int i = 0; i < list->Count(); ++i) listed.insert(list->At(i)->FullPath);
    for (int i = 0; i < kCount; i += 7) EXPECT_EQ(list->HasPath(path(i)), listed.contains(path(i))) << i;
    EXPECT_EQ(list->HasPath(QStringLiteral("/m/added.mkv")), listed.contains(QStringLiteral("/m/added.mkv")));
  }
  // Ended, and cleared, while the index is still being made.
  removed().reset();
  const auto cleared = removed();
  cleared->Clear();
  EXPECT_FALSE(cleared->HasPath(path(0)));
}

// The list's index of paths answers as exact comparison does (names that differ in letter case
// are different files), counts duplicates, and follows every change of membership.
TEST(PlaylistModel, PathIndexComparesPathsExactly) {
  TPlayEntryList list;
  auto add = [&](const QString &path) {
    auto e = std::make_unique<TPlayEntry>();
    e->FullPath = path;
    list.Append(std::move(e));
  };
  const QStringList listed = {"/m/Film.mkv", "/m/FILM.mkv", QString::fromUtf8("/m/Три ünï.mkv"),
                              QString::fromUtf8("/m/Σοφία/straße"), QString::fromUtf8("/m/\U00010400.mkv")};
  for (const QString &p : listed) add(p);
  const QStringList probes = {"/m/film.MKV", "/m/film.mk", QString::fromUtf8("/m/три ÜNÏ.MKV"),
                              QString::fromUtf8("/m/ΣΟΦΊΑ/STRASSE"), QString::fromUtf8("/m/σοφία/STRAßE"),
                              QString::fromUtf8("/m/σοφίς/straße"), QString::fromUtf8("/m/\U00010428.mkv"),
                              QString::fromUtf8("/\u212A/x"), "", "/m/", "/m/Film.mkv", listed[2]};
  auto expectAgreement = [&](const char *when) {
    for (const QString &probe : probes) {
      bool any = false;
      for (int i = 0; i < list.Count(); ++i)
        any = any || list.At(i)->FullPath == probe;
      EXPECT_EQ(list.HasPath(probe), any) << when << ": " << probe.toStdString();
    }
  };
  expectAgreement("listed");
  for (const QString &p : listed) EXPECT_TRUE(list.HasPath(p)) << p.toStdString();
  EXPECT_FALSE(list.HasPath("/m/film.mkv"));
  EXPECT_FALSE(list.HasPath(QString::fromUtf8("/m/\U00010428.mkv"))) << "surrogate pairs are not folded";
  add(QString::fromUtf8("/K/x"));
  EXPECT_FALSE(list.HasPath(QString::fromUtf8("/\u212A/x"))) << "the Kelvin sign is not k";

  add("/m/Film.mkv");
  list.Delete(0);
  EXPECT_TRUE(list.HasPath("/m/Film.mkv")) << "one of two duplicates left";
  EXPECT_TRUE(list.HasPath("/m/FILM.mkv"));
  list.Delete(list.Count() - 1);
  EXPECT_FALSE(list.HasPath("/m/Film.mkv"));
  list.Delete(0);
  EXPECT_FALSE(list.HasPath("/m/FILM.mkv"));
  auto same = std::make_unique<TPlayEntry>();
  same->FullPath = listed[2];
  list.Replace(0, std::move(same));
  EXPECT_TRUE(list.HasPath(listed[2]));
  list.Insert(0, list.Extract(2));
  list.Move(0, 2);
  expectAgreement("moved");
  std::unique_ptr<TPlayEntry> out = list.Extract(1);
  out->FullPath = "/renamed";  // against the rules, once outside the list: harmless
  list.Append(std::move(out));
  expectAgreement("re-added");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.HasPath(listed[2]));
  add(listed[0]);
  EXPECT_TRUE(list.HasPath(listed[0]));
  EXPECT_FALSE(list.HasPath("/m/FILM.MKV"));

  // Many entries, with duplicates, through growth and removals from everywhere.
  list.Clear();
  std::uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 600; ++round) {
    const bool remove = list.Count() > 0 && next() % 3 == 0;
    if (remove) list.Delete(int(next() % std::uint32_t(list.Count())));
    else add(QStringLiteral("/d/%1.MKV").arg(next() % 250));
    if (round % 60 != 59) continue;
    for (int k = 0; k < 250; ++k) {
      const QString probe = QString::fromLatin1(k % 2 ? "/d/%1.MKV" : "/D/%1.mkv").arg(k);
      bool any = false;
      for (int i = 0; i < list.Count() && !any; ++i) any = list.At(i)->FullPath == probe;
      ASSERT_EQ(list.HasPath(probe), any) << "round " << round << ": " << probe.toStdString();
    }
  }
}

// Room made ahead (on a list reader's worker) for a large add: the entries listed before stay
// found, those added after are found, whether the room fits the total or was made for another
// count (entries added meanwhile) and is passed over.
TEST(PlaylistModel, PathIndexTakesRoomMadeAhead) {
  const struct {
    const char *what;
    int listed, roomFor, more;
  } cases[] = {
      {"fits", 40, 40 + 5000, 5000}, {"made for fewer", 40, 100, 5000},
      {"made for more", 40, 100000, 50}, {"empty list", 0, 3000, 3000}, {"nothing more", 40, 40, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TPlayEntryList list;
    auto add = [&](int i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = QStringLiteral("/m/%1.mkv").arg(i);
      list.Append(std::move(e));
    };
    for (int i = 0; i < c.listed; ++i) add(i);
    list.Reserve(c.more, TEntryPathIndex::MakeRoom(std::size_t(c.roomFor)));
    for (int i = 0; i < c.listed; ++i) ASSERT_TRUE(list.HasPath(QStringLiteral("/m/%1.mkv").arg(i))) << i;
    for (int i = c.listed; i < c.listed + c.more; ++i) add(i);
    for (int i = 0; i < c.listed + c.more; ++i) ASSERT_TRUE(list.HasPath(QStringLiteral("/m/%1.mkv").arg(i))) << i;
    EXPECT_FALSE(list.HasPath(QStringLiteral("/m/%1.mkv").arg(c.listed + c.more)));
    list.Delete(0);
    EXPECT_FALSE(list.HasPath(QStringLiteral("/m/0.mkv")));
  }
}

TEST(NameMatch, SeriesTests) {
  EXPECT_TRUE(NumberLike("Show 02.mkv", "Show 01.mkv"));
  EXPECT_FALSE(NumberLike("Other.mkv", "Show 01.mkv"));
  EXPECT_FALSE(NumberLike("abc", ""));
  EXPECT_EQ(StripDigits("a1b22c"), "abc");
  EXPECT_NEAR(TextSimilarity("abc", "abc"), 50.0, 0.001);
  EXPECT_GT(TextSimilarity("Series S01E01.mkv", "Series S01E02.mkv"), 25);
  EXPECT_TRUE(SimilarName("Film 2.avi", "Film 1.avi", false));
}

}  // namespace
