// Adding media: lists, folders, discs, subtitles, duplicates and the series search.
#include "PlaylistFakes.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct AddFixture : ::testing::Test {
  QString dir = qxtest::freshDir("add");
  FakePlaylistHost host;
  QString file(const QString &name) { return qxtest::writeFile(dir + "/" + name, "x"); }
  QStringList names(const TPlayList &list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list.Entries.At(i)->Name;
    return out;
  }
};

TEST_F(AddFixture, PlacesAndDuplicates) {
  TPlayList list(host, nullptr);
  list.AddList({file("x.mkv")}, dplEnd);
  list.AddList({file("a.mkv"), file("b.mkv"), file("c.mkv")}, dplTop);
  EXPECT_EQ(names(list), (QStringList{"a.mkv", "b.mkv", "c.mkv", "x.mkv"}));
  host.cursor = 0;
  list.AddList({file("d.mkv"), dir + "/b.mkv"}, dplAfterCursor);
  EXPECT_EQ(names(list), (QStringList{"a.mkv", "d.mkv", "b.mkv", "c.mkv", "x.mkv"}));
  // Unrecognised files are skipped by lists and refused with the alert by a checked add.
  list.AddList({file("notes.txt")}, dplEnd);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_FALSE(list.AddEntry(dir + "/notes.txt", QString(), true, false));
  EXPECT_EQ(host.alerts, QStringList{"{FailedTypeCheck}"});
}

TEST_F(AddFixture, FoldersInNaturalOrderAndDiscs) {
  for (const char *n : {"ep10.mkv", "ep9.mkv", "ep1.mkv", "sub/ep11.mkv", "cover.jpg"}) file(n);
  TPlayList list(host, nullptr);
  list.AddList({dir}, dplEnd);
  EXPECT_EQ(names(list), (QStringList{"ep1.mkv", "ep9.mkv", "ep10.mkv", "ep11.mkv"}));

  const QString dvd = qxtest::freshDir("dvd");
  qxtest::writeFile(dvd + "/VIDEO_TS/VIDEO_TS.IFO", "x");
  qxtest::writeFile(dvd + "/VIDEO_TS/VTS_01_1.VOB", "x");
  TPlayList discs(host, nullptr);
  discs.AddList({dvd}, dplEnd);
  ASSERT_EQ(discs.Count(), 1);
  EXPECT_TRUE(discs.Entries.At(0)->IsDvd);  // the extension's letter case does not matter
  EXPECT_EQ(discs.Entries.At(0)->Name, "VIDEO_TS.IFO");

  const QString bd = qxtest::freshDir("bd");
  qxtest::writeFile(bd + "/BDMV/index.bdmv", "x");
  qxtest::writeFile(bd + "/BDMV/MovieObject.bdmv", "x");
  discs.AddList({bd}, dplEnd);
  EXPECT_EQ(discs.Entries.Last()->Name, "index.bdmv");
  EXPECT_FALSE(discs.AddEntry(bd + "/BDMV/MovieObject.bdmv", QString(), false, false));
}

// A mask names whole extensions ("*.mts" is not "*.ts"), letters without case.
TEST_F(AddFixture, FolderMasksMatchWholeExtensions) {
  for (const char *n : {"a.ts", "b.mts", "c.MKV", "d.txt"}) file(n);
  const QStringList all = {"a.ts", "b.mts", "c.MKV"};
  const struct {
    const char *mask;
    QStringList expected;
  } cases[] = {
      {"*.mts;", {"b.mts"}},
      {"*.TS", {"a.ts"}},
      {"*.mkv, *.ts", {"a.ts", "c.MKV"}},
      {"*.m2ts;*.mts2", {}},
      {"", all},
      {"*.*", all},
      {"*", all},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mask);
    TPlayList list(host, nullptr);
    list.AddFolder(dir, QString::fromUtf8(c.mask));
    EXPECT_EQ(names(list), c.expected);
  }
}

// Brackets nest: a folder added through a list notifies the views once, not per entry.
TEST_F(AddFixture, AFolderOfFilesNotifiesOnce) {
  for (const char *n : {"a.mkv", "b.mkv", "c.mkv"}) file(n);
  TPlayList list(host, nullptr);
  int changes = 0;
  list.SetChangeHandler([&] { ++changes; });
  list.AddList({dir}, dplEnd);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(changes, 1);
}

TEST_F(AddFixture, SubtitlesGoToTheirFilm) {
  FakePlayer player(host);
  TPlayList list(host, &player);
  file("film.mkv");
  const QString srt = file("film.srt");
  EXPECT_TRUE(list.AddEntry(srt, QString(), true, false));  // nothing plays: the film is added
  EXPECT_EQ(list.Entries.At(0)->Name, "film.mkv");
  host.current = dir + "/film.mkv";
  list.AddList({srt, file("other.srt")}, dplEnd);  // while it plays: loaded into the film
  EXPECT_EQ(player.subs, (QStringList{srt, dir + "/other.srt"}));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(AddFixture, SeriesSearchKeepsBookmarksOfListedFiles) {
  for (const char *n : {"Show 01.mkv", "Show 02.mkv", "Show 03.mkv", "Other thing.mkv"}) file(n);
  TPlayList list(host, nullptr);
  list.AddList({dir + "/Show 02.mkv"}, dplEnd);
  list.Entries.At(0)->AddBookmark("mark", 1000);
  list.Entries.At(0)->Title = "My title";
  host.prefs.SetInteger("OnOpen.SearchForSimilarFiles", 1);
  host.prefs.SetInteger("OnOpen.TypSearch", 1);
  list.AddList({dir + "/Show 02.mkv"}, dplSingle);
  EXPECT_EQ(names(list), (QStringList{"Show 01.mkv", "Show 02.mkv", "Show 03.mkv"}));
  EXPECT_EQ(list.Entries.At(1)->Title, "My title");
  ASSERT_EQ(list.Entries.At(1)->Bookmarks.size(), 1u);
  host.prefs.SetInteger("OnOpen.TypSearch", 2);
  TPlayList all(host, nullptr);
  all.AddFile(dir + "/Show 01.mkv", QString(), false);
  EXPECT_EQ(all.Count(), 4);
}

TEST_F(AddFixture, ThousandsOfFiles) {
  const QString big = qxtest::freshDir("big");
  for (int i = 0; i < 3000; ++i) qxtest::writeFile(big + QString("/clip%1.mkv").arg(i), "");
  TPlayList list(host, nullptr);
  int changes = 0;
  list.SetChangeHandler([&] { ++changes; });
  list.AddList({big}, dplEnd);
  ASSERT_EQ(list.Count(), 3000);
  EXPECT_EQ(list.Entries.At(2)->Name, "clip2.mkv");
  EXPECT_EQ(list.Entries.At(2999)->Name, "clip2999.mkv");
}

}  // namespace
