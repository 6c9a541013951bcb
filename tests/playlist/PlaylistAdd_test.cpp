// Adding media: lists, folders, discs, subtitles, duplicates and the series search.
#include "PlaylistFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

struct AddFixture : ::testing::Test {
  QString dir = qxtest::freshDir("add");
  FakePlaylistHost host;
  QString file(const QString &name) { return qxtest::writeFile(dir + "/" + name, "x"); }
  QStringList names(const TPlayList &list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list.Entries.At(i)->Name();
    return out;
  }
};

// Files are classified by their extension from the settings' table, letter case aside; names
// with characters past ASCII or long extensions are classified as their lowered text says, and
// a full stop in a folder's name is no extension. The folder walk takes what the table knows.
TEST_F(AddFixture, KindsFollowTheExtensionWhateverItsLetterCase) {
  TPlayList list(host, nullptr);
  const struct {
    const char *name;
    int kind;
  } cases[] = {
      {"/m/film.mkv", fkVideo},        {"/m/FILM.MKV", fkVideo},          {"/m/Film.mKv", fkVideo},
      {"/m/song.MP3", fkAudio},        {"/m/subs.SRT", fkSubtitle},       {"/m/list.M3u", fkPlaylist},
      {"/m/VIDEO_TS.IFO", fkDiscIndex}, {"/m/notes.txt", fkUnrecognised}, {"/m/plain", fkUnrecognised},
      {"/m/x.d/plain", fkUnrecognised}, {"/m/name.ünï", fkUnrecognised},
      {"/m/name.averyveryverylongextension", fkUnrecognised},
  };
  for (const auto &c : cases)
    EXPECT_EQ(list.FileKind(QString::fromUtf8(c.name), false), c.kind) << c.name;
  EXPECT_TRUE(TPlayList::IsSubtitleFile("/m/a.Ass"));
  EXPECT_FALSE(TPlayList::IsSubtitleFile("/m/a.ass.mkv"));
  for (const char *n : {"a.MKV", "b.Mp4", "c.txt", "d.SRT", "e"}) file(n);
  list.AddList({dir}, dplEnd);
  EXPECT_EQ(names(list), (QStringList{"a.MKV", "b.Mp4"}));
}

// Every extension the open dialog's filter lists offer is a type the playlist accepts ("*.oga" of
// the Ogg pair, "*3gp2" without its full stop too), whether the settings' table lists it or not;
// where the table has a row, the row decides.
TEST_F(AddFixture, EveryTypeTheOpenDialogOffersIsAccepted) {
  TPlayList list(host, nullptr);
  const QStringList filters = list.FilterTexts();
  ASSERT_GE(filters.size(), 10);
  ASSERT_TRUE(filters.contains("*.ogg;*.oga;*.ogx;"));
  QStringList refused;
  int offered = 0;
  for (int i = 2; i < filters.size(); i += 2)  // the masks after the all-files pair
    for (QString mask : filters.at(i).split(u';', Qt::SkipEmptyParts)) {
      mask.remove(0, mask.startsWith("*.") ? 2 : 1);
      ++offered;
      const int kind = list.FileKind("/m/file." + mask, false);
      if (kind != fkVideo && kind != fkAudio && kind != fkPlaylist && kind != fkDiscIndex) refused << mask;
    }
  EXPECT_GT(offered, 100);
  EXPECT_TRUE(refused.isEmpty()) << refused.join(' ').toStdString();
  const struct {
    const char *name;
    int kind;
  } cases[] = {{"/m/tone.oga", fkAudio},   {"/m/tone.OGA", fkAudio},   {"/m/clip.ogx", fkVideo},
               {"/m/clip.3gp2", fkVideo},  {"/m/clip.m2t", fkVideo},   {"/m/sound.ram", fkAudio},
               {"/m/VTS_01.IFO", fkDiscIndex}, {"/m/tone.opus", fkUnrecognised}, {"/m/list.m3u8", fkUnrecognised}};
  for (const auto &c : cases) EXPECT_EQ(list.FileKind(QString::fromUtf8(c.name), false), c.kind) << c.name;
}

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
  EXPECT_EQ(discs.Entries.At(0)->Name(), "VIDEO_TS.IFO");

  const QString bd = qxtest::freshDir("bd");
  qxtest::writeFile(bd + "/BDMV/index.bdmv", "x");
  qxtest::writeFile(bd + "/BDMV/MovieObject.bdmv", "x");
  discs.AddList({bd}, dplEnd);
  EXPECT_EQ(discs.Entries.Last()->Name(), "index.bdmv");
  EXPECT_FALSE(discs.AddEntry(bd + "/BDMV/MovieObject.bdmv", QString(), false, false));
}

// Names that differ only in letter case are different files: both are listed, and only the
// very same path is "already present".
TEST_F(AddFixture, LetterCaseMakesADifferentFile) {
  TPlayList list(host, nullptr);
  list.AddList({file("Film.mkv"), file("film.mkv"), file("FILM.MKV")}, dplEnd);
  EXPECT_EQ(names(list), (QStringList{"Film.mkv", "film.mkv", "FILM.MKV"}));
  list.AddList({dir + "/film.mkv"}, dplEnd);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(host.log.contains(" AddEntry - Already present in filelist: " + dir + "/film.mkv"));
  EXPECT_EQ(list.IndexOfPath(dir + "/FILM.MKV"), 2);
  EXPECT_EQ(list.IndexOfPath(dir + "/fILM.mkv"), -1);
}

// While a folder is walked, the open dialog's caption names the folder being read, in full (the
// main window's caption only its name); afterwards it names the last subfolder searched, not the
// folder the walk went back to.
TEST_F(AddFixture, FolderWalkNamesTheSearchedFolderInTheOpenDialog) {
  struct Host : FakePlaylistHost {
    QString Translate(const QString &key) override {
      return key == "Caption.LookingIn" ? QStringLiteral("Looking in %1...") : FakePlaylistHost::Translate(key);
    }
  } captions;
  for (const char *n : {"a.mkv", "inner/b.mkv", "inner/deeper/c.mkv"}) file(n);
  TPlayList list(captions, nullptr);
  list.AddFolder(dir + "/inner", QString());
  ASSERT_EQ(list.Count(), 2);
  ASSERT_FALSE(captions.dialogCaptions.isEmpty());
  for (const QString &caption : captions.dialogCaptions)
    EXPECT_TRUE(caption == "Looking in " + dir + "/inner..." || caption == "Looking in " + dir + "/inner/deeper...")
        << caption.toStdString();
  EXPECT_EQ(captions.dialogCaptions.last(), "Looking in " + dir + "/inner/deeper...");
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
  EXPECT_EQ(list.Entries.At(0)->Name(), "film.mkv");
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

// Links in a folder tree: one back up the tree, one into itself and a second way into a folder
// already walked are not followed; a link to a folder not walked yet is followed, once.
TEST_F(AddFixture, FolderWalkEntersEachFolderOnce) {
  for (const char *n : {"a/1.mkv", "c/2.mkv", "c/notes.txt"}) file(n);
  ASSERT_TRUE(QFile::link(dir, dir + "/a/up"));
  ASSERT_TRUE(QFile::link(dir + "/a", dir + "/b"));
  ASSERT_TRUE(QFile::link(dir + "/c", dir + "/c/here"));
  ASSERT_TRUE(QFile::link(dir + "/c", dir + "/0c"));
  ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/a/dangling"));
  TPlayList list(host, nullptr);
  list.AddList({dir}, dplEnd);
  QStringList paths;
  for (int i = 0; i < list.Count(); ++i) paths << list.Entries.At(i)->FullPath.mid(dir.size() + 1);
  EXPECT_EQ(paths, (QStringList{"0c/2.mkv", "a/1.mkv"}));
  EXPECT_TRUE(host.log.contains(QString(" Folder walked: %1 (2 files in 3 folders)").arg(dir)))
      << host.log.join('\n').toStdString();
}

// A folder listed ahead (the command line's, while the player starts up): the walk of that
// folder takes the listing while the folder is as it was then, and reads the folder again when
// an entry was added, removed or renamed since; a dropped listing is not taken.
TEST_F(AddFixture, FolderListedAheadIsTakenOnlyWhileUnchanged) {
  const QString other = qxtest::freshDir("add-other");
  qxtest::writeFile(other + "/z.mkv", "x");
  // Folders not changed in the last minute, as a folder of media usually is.
  const auto age = [](const QString &folder) {
    const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), past, 0), 0);
  };
  const auto walk = [](const QString &root, bool &ahead) {
    QStringList found;
    const TFolderWalk::Result r = TFolderWalk::Run(
        root, nullptr, {}, nullptr, [&](QStringList files, const TFolderWalkProgress &) { found += files; });
    ahead = r.listedAhead;
    for (QString &f : found) f = f.mid(root.size() + 1);
    return found;
  };
  const struct {
    const char *name;
    std::function<void()> change;
    QStringList files;
    bool ahead;
  } cases[] = {
      {"unchanged", [] {}, {"ep 1.mkv", "Ep 2.mkv", "Ep 10.mkv", "Extra/Ep 3.mkv"}, true},
      {"added", [&] { file("Ep 4.mkv"); }, {"ep 1.mkv", "Ep 2.mkv", "Ep 4.mkv", "Ep 10.mkv", "Extra/Ep 3.mkv"}, false},
      {"removed", [&] { QFile::remove(dir + "/Ep 2.mkv"); }, {"ep 1.mkv", "Ep 10.mkv", "Extra/Ep 3.mkv"}, false},
      {"renamed", [&] { QFile::rename(dir + "/Ep 10.mkv", dir + "/Ep 01.mkv"); },
       {"Ep 01.mkv", "ep 1.mkv", "Ep 2.mkv", "Extra/Ep 3.mkv"}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(dir).removeRecursively();
    for (const char *n : {"Ep 10.mkv", "Ep 2.mkv", "ep 1.mkv", "Extra/Ep 3.mkv"}) file(n);
    age(dir);
    age(other);
    TFolderWalk::ListAhead({dir, other});
    bool ahead = false;
    // The folders are listed in turn: once the second is taken, the first is listed too.
    EXPECT_EQ(walk(other, ahead), QStringList{"z.mkv"});
    EXPECT_TRUE(ahead);
    c.change();
    EXPECT_EQ(walk(dir, ahead), c.files);
    EXPECT_EQ(ahead, c.ahead);
    EXPECT_EQ(walk(dir, ahead), c.files);
    EXPECT_FALSE(ahead) << "a listing made ahead was taken twice";
  }
  TFolderWalk::ListAhead({dir});
  TFolderWalk::DropListedAhead();
  bool ahead = true;
  EXPECT_EQ(walk(dir, ahead).size(), 4);
  EXPECT_FALSE(ahead);
  // A folder changed just now is not listed ahead (a change in the same tick of the file
  // system's clock would pass unseen).
  QDir(dir).removeRecursively();
  file("new.mkv");
  TFolderWalk::ListAhead({dir});
  EXPECT_EQ(walk(dir, ahead), QStringList{"new.mkv"});
  EXPECT_FALSE(ahead);
}

TEST_F(AddFixture, FolderWalkStopsAtItsLimitsAndSaysSo) {
  for (const char *n : {"a/1.mkv", "a/2.mkv", "b/3.mkv", "b/4.mkv", "c/5.mkv", "6.mkv"}) file(n);
  const struct {
    TFolderWalkLimits limits;
    QStringList names;
  } cases[] = {
      {{3, 100}, {"6.mkv", "1.mkv", "2.mkv"}},
      {{5, 100}, {"6.mkv", "1.mkv", "2.mkv", "3.mkv", "4.mkv"}},
      // As many files as the limit: nothing is left out, so nothing is said.
      {{6, 100}, {"6.mkv", "1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv"}},
      {{100, 3}, {"6.mkv", "1.mkv", "2.mkv", "3.mkv", "4.mkv"}},
      {{100, 4}, {"6.mkv", "1.mkv", "2.mkv", "3.mkv", "4.mkv", "5.mkv"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.names.size());
    host.osd.clear();
    TPlayList list(host, nullptr);
    list.FolderLimits = c.limits;
    list.AddList({dir}, dplEnd);
    EXPECT_EQ(names(list), c.names);
    EXPECT_EQ(host.osd.size(), c.names.size() == 6 ? 0 : 1) << host.osd.join('\n').toStdString();
  }
}

// The command line's add: folders are walked on a worker thread while the event loop runs;
// the items keep their order and the caller hears of the first entry once.
TEST_F(AddFixture, BackgroundAddKeepsOrderAndTellsTheFirstEntry) {
  for (const char *n : {"tree/x/1.mkv", "tree/x/2.mkv", "tree/3.mkv", "tree/notes.txt", "before.mkv", "after.mkv"})
    file(n);
  TPlayList list(host, nullptr);
  file("listed.mkv");
  list.AddList({dir + "/listed.mkv"}, dplEnd);
  QList<int> firsts;
  list.AddListInBackground({dir + "/before.mkv", dir + "/tree", dir + "/after.mkv"}, dplEnd,
                           [&](int first) { firsts << first; });
  // The file before the folder is in, and told, before the walk has delivered anything.
  EXPECT_EQ(names(list), (QStringList{"listed.mkv", "before.mkv"}));
  EXPECT_EQ(firsts, QList<int>{1});
  EXPECT_TRUE(list.BackgroundAddRunning());
  ASSERT_TRUE(qxtest::spinUntil([&] { return !list.BackgroundAddRunning(); }));
  EXPECT_EQ(names(list), (QStringList{"listed.mkv", "before.mkv", "3.mkv", "1.mkv", "2.mkv", "after.mkv"}));
  EXPECT_EQ(firsts, QList<int>{1});

  // A folder first: told once its first file is in; a listed file counts as found.
  TPlayList folderOnly(host, nullptr);
  folderOnly.AddList({dir + "/tree/x/1.mkv"}, dplEnd);
  firsts.clear();
  folderOnly.AddListInBackground({dir + "/tree/x"}, dplSingle, [&](int first) { firsts << first; });
  EXPECT_TRUE(firsts.isEmpty());
  ASSERT_TRUE(qxtest::spinUntil([&] { return !folderOnly.BackgroundAddRunning(); }));
  EXPECT_EQ(names(folderOnly), (QStringList{"1.mkv", "2.mkv"}));
  EXPECT_EQ(firsts, QList<int>{0});

  // Nothing to add: told -1 at the end; nothing to walk: told before the call returns.
  const QString empty = qxtest::freshDir("emptyfolder");
  firsts.clear();
  folderOnly.AddListInBackground({empty}, dplSingle, [&](int first) { firsts << first; });
  ASSERT_TRUE(qxtest::spinUntil([&] { return !firsts.isEmpty(); }));
  EXPECT_EQ(firsts, QList<int>{-1});
  firsts.clear();
  folderOnly.AddListInBackground({dir + "/after.mkv"}, dplEnd, [&](int first) { firsts << first; });
  EXPECT_EQ(firsts, QList<int>{2});
  EXPECT_FALSE(folderOnly.BackgroundAddRunning());
}

// Entries of a list file are missing exactly when their files are not on the disk, whether the
// list is read on a worker or on the spot (the reader's own findings are taken, not asked again).
TEST_F(AddFixture, ListedEntriesAreMissingWhenTheDiskHasNoFile) {
  QStringList present, absent;
  QByteArray m3u = "#EXTM3U\n";
  for (int i = 0; i < 200; ++i) {
    const QString name = QStringLiteral("clip%1.mkv").arg(i);
    switch (i % 4) {
      case 0: absent << dir + "/" + name; break;
      case 1:
        QFile::link(dir + "/nowhere.mkv", dir + "/" + name);  // a link to nothing
        absent << dir + "/" + name;
        break;
      default: present << file(name); break;
    }
    m3u += (dir + "/" + name).toUtf8() + "\n";
  }
  const QString listFile = qxtest::writeFile(dir + "/mixed.m3u", m3u);
  const auto check = [&](const TPlayList &list) {
    ASSERT_EQ(list.Count(), 200);
    for (int i = 0; i < list.Count(); ++i) {
      const TPlayEntry &e = *list.Entries.At(i);
      EXPECT_EQ(e.Missing, absent.contains(e.FullPath)) << e.FullPath.toStdString();
      EXPECT_TRUE(absent.contains(e.FullPath) || present.contains(e.FullPath));
    }
  };
  TPlayList onWorker(host, nullptr);
  onWorker.AddListInBackground({listFile}, dplEnd, nullptr);
  ASSERT_TRUE(qxtest::spinUntil([&] { return !onWorker.BackgroundAddRunning(); }));
  check(onWorker);
  TPlayList onTheSpot(host, nullptr);
  ASSERT_TRUE(onTheSpot.AddFromM3U(listFile));
  check(onTheSpot);
}

// Delivers the calls already posted to this thread (a stopped walk's thread posts nothing more).
void deliverPosted() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// The open dialogs' add: a list file is read on a worker and the step after the add waits for
// its last entry; without a list file the step runs before the call returns; a cleared list
// drops the step.
TEST_F(AddFixture, AddListThenWaitsForTheWholeList) {
  QByteArray m3u = "#EXTM3U\n";
  for (int i = 0; i < 2000; ++i) m3u += (dir + QString("/clip%1.mkv\n").arg(i)).toUtf8();
  const QString list = qxtest::writeFile(dir + "/big.m3u", m3u);
  TPlayList pl(host, nullptr);
  QList<int> countsSeen;
  pl.AddListThen({list}, dplSingle, QString(), [&] { countsSeen << pl.Count(); });
  EXPECT_TRUE(countsSeen.isEmpty()) << "the step ran before the list was read";
  EXPECT_TRUE(pl.BackgroundAddRunning());
  ASSERT_TRUE(qxtest::spinUntil([&] { return !pl.BackgroundAddRunning(); }));
  EXPECT_EQ(countsSeen, QList<int>{2000});

  countsSeen.clear();
  pl.AddListThen({file("single.mkv")}, dplEnd, QString(), [&] { countsSeen << pl.Count(); });
  EXPECT_EQ(countsSeen, QList<int>{2001});

  countsSeen.clear();
  pl.AddListThen({list}, dplSingle, QString(), [&] { countsSeen << pl.Count(); });
  pl.Clear();
  deliverPosted();
  EXPECT_FALSE(pl.BackgroundAddRunning());
  EXPECT_TRUE(countsSeen.isEmpty());
  // With nothing running, a step waiting for the add runs at once.
  pl.AfterBackgroundAdd([&] { countsSeen << -1; });
  EXPECT_EQ(countsSeen, QList<int>{-1});
}

// The open dialog's "add all": the same entries in the same order as one AddEntry per path
// (a list's entries where it stands, then the list file itself; a list already listed is not
// read again), with the list read on a worker while the type classification is on.
TEST_F(AddFixture, AddEntriesThenAddsWhatEachAddEntryAdds) {
  const QString a = file("a.mkv");
  QByteArray m3u = "#EXTM3U\n";
  for (int i = 0; i < 600; ++i) m3u += (dir + QString("/in%1.mkv\n").arg(i)).toUtf8();
  const QString list = qxtest::writeFile(dir + "/b.m3u", m3u);
  const QString c = file("c.mkv");
  const QString listed = qxtest::writeFile(dir + "/d.m3u", (dir + "/only.mkv\n").toUtf8());
  const QStringList paths{a, list, c, listed};
  const auto fullPaths = [](const TPlayList &pl) {
    QStringList out;
    for (int i = 0; i < pl.Count(); ++i) out << pl.Entries.At(i)->FullPath;
    return out;
  };
  for (const bool precise : {true, false}) {
    SCOPED_TRACE(precise ? "classified" : "unclassified");
    TPlayList expected(host, nullptr), pl(host, nullptr);
    expected.ExtPrecise = pl.ExtPrecise = precise;
    for (TPlayList *l : {&expected, &pl}) l->AddEntry(listed, QString(), true, false);
    for (const QString &p : paths) expected.AddEntry(p, QString(), true, false);
    QList<int> countsSeen;
    pl.AddEntriesThen(paths, [&] { countsSeen << pl.Count(); });
    if (precise) EXPECT_TRUE(countsSeen.isEmpty()) << "the list was read before the call returned";
    ASSERT_TRUE(qxtest::spinUntil([&] { return !pl.BackgroundAddRunning(); }));
    EXPECT_EQ(fullPaths(pl), fullPaths(expected));
    EXPECT_EQ(countsSeen, QList<int>{pl.Count()});
  }
}

// A walk still running is stopped by Clear and by the end of the playlist; what it found
// before stays listed, nothing arrives afterwards, and the adds waiting behind it are dropped.
TEST_F(AddFixture, BackgroundAddStops) {
  for (int i = 0; i < 200; ++i) file(QString("deep/%1/clip.mkv").arg(i));
  int told = 0;
  {
    TPlayList list(host, nullptr);
    list.AddListInBackground({dir + "/deep"}, dplEnd, [&](int) { ++told; });
    list.AddListInBackground({file("single.mkv")}, dplEnd, [&](int) { ++told; });
    list.Clear();
    EXPECT_FALSE(list.BackgroundAddRunning());
    // The walk's thread has ended with the stop (joined); what it posted before is delivered now.
    deliverPosted();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(told, 0);

    list.AddListInBackground({dir + "/deep"}, dplEnd, [&](int) { ++told; });
  }  // destroyed while walking
  deliverPosted();
  EXPECT_EQ(told, 0);
}

// Adds asked for while a walk runs (hand-offs, drops, the open dialogs' adds) wait for it and
// then join the list one after another in the order they were asked for, each told once; none
// cancels another. A step waiting for "the add" waits for the last one asked for.
TEST_F(AddFixture, BackgroundAddsWaitForEachOtherInTheirOrder) {
  for (const char *folder : {"one", "two", "three"})
    for (int i = 0; i < 150; ++i) file(QString("%1/%2/clip%3.mkv").arg(folder).arg(i % 7).arg(i));
  const QString single = file("single.mkv");
  QByteArray m3u = "#EXTM3U\n";
  for (int i = 0; i < 50; ++i) m3u += (dir + QString("/listed%1.mkv\n").arg(i)).toUtf8();
  const QString listFile = qxtest::writeFile(dir + "/some.m3u", m3u);
  const auto expectedOf = [&](const QString &folder) {
    TPlayList alone(host, nullptr);
    alone.AddList({dir + "/" + folder}, dplEnd);
    QStringList paths;
    for (int i = 0; i < alone.Count(); ++i) paths << alone.Entries.At(i)->FullPath;
    return paths;
  };
  TPlayList pl(host, nullptr);
  QStringList told;
  QList<int> countsAfter;
  pl.AddListInBackground({dir + "/one"}, dplEnd, [&](int) { told << "one"; });
  pl.AddListInBackground({dir + "/two"}, dplEnd, [&](int) { told << "two"; });
  pl.AddListThen({single}, dplEnd, QString(), [&] { told << "single"; });
  pl.AddEntriesThen({listFile}, [&] { told << "list"; });
  pl.AddListInBackground({dir + "/three"}, dplEnd, [&](int) { told << "three"; });
  pl.AfterBackgroundAdd([&] { countsAfter << pl.Count(); });
  EXPECT_TRUE(told.isEmpty()) << "an add waiting behind the walk ran at once";
  ASSERT_TRUE(qxtest::spinUntil([&] { return !pl.BackgroundAddRunning(); }, 30000));
  QStringList expected = expectedOf("one") + expectedOf("two");
  expected << single;
  for (int i = 0; i < 50; ++i) expected << dir + QString("/listed%1.mkv").arg(i);
  expected << listFile;
  expected += expectedOf("three");
  QStringList got;
  for (int i = 0; i < pl.Count(); ++i) got << pl.Entries.At(i)->FullPath;
  EXPECT_EQ(got.size(), 3 * 150 + 52);
  EXPECT_TRUE(got == expected) << "the adds did not join in the order they were asked for";
  EXPECT_EQ(told, (QStringList{"one", "two", "single", "list", "three"}));
  EXPECT_EQ(countsAfter, QList<int>{pl.Count()});
}

TEST_F(AddFixture, ThousandsOfFiles) {
  const QString big = qxtest::freshDir("big");
  for (int i = 0; i < 3000; ++i) qxtest::writeFile(big + QString("/clip%1.mkv").arg(i), "");
  TPlayList list(host, nullptr);
  int changes = 0;
  list.SetChangeHandler([&] { ++changes; });
  list.AddList({big}, dplEnd);
  ASSERT_EQ(list.Count(), 3000);
  EXPECT_EQ(list.Entries.At(2)->Name(), "clip2.mkv");
  EXPECT_EQ(list.Entries.At(2999)->Name(), "clip2999.mkv");
}

}  // namespace
