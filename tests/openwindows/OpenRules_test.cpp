// The rules of the file-open dialog's companions: recent folders, the back/forward history, the
// favourites file, the clearing rule, masks and the "last days" highlight.
#include "openwindows/AddRules.h"
#include "openwindows/FavoritesFile.h"
#include "openwindows/NavigatorHistory.h"
#include "openwindows/RecentFolders.h"
#include "platform/MediaReadPool.h"
#include "support/ReadGate.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::openwindows;

namespace {

// A recent list over a set of folders that "exist".
struct Recent {
  QStringList paths;
  QStringList existing;
  TRecentFolders recent{paths, [this](const QString &p) { return existing.contains(p); }};
};

QStringList folders(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("/f%1").arg(i);
  return out;
}

TEST(RecentFolders, FirstFillListsNewestFirstAndDropsGoneFolders) {
  Recent r;
  r.existing = {QStringLiteral("/a"), QStringLiteral("/c")};
  r.recent.Load({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
  EXPECT_EQ(r.recent.Box, (QStringList{QStringLiteral("/c"), QStringLiteral("/a")}));
  EXPECT_EQ(r.paths, (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
  EXPECT_EQ(r.recent.BoxIndex, 0);
  EXPECT_TRUE(r.recent.Loaded);
}

TEST(RecentFolders, EleventhFolderDropsTheOldestAndRefillListsOldestFirst) {
  Recent r;
  r.existing = folders(12);
  r.recent.Load({});
  for (const QString &f : folders(11)) r.recent.Add(f);
  ASSERT_EQ(r.paths.size(), 10);
  EXPECT_EQ(r.paths.first(), QStringLiteral("/f1"));
  EXPECT_EQ(r.recent.Box.first(), QStringLiteral("/f1"));
  EXPECT_EQ(r.recent.Box.last(), QStringLiteral("/f10"));
  EXPECT_EQ(r.recent.BoxIndex, 9);
  // A folder already shown only gets selected.
  r.recent.Add(QStringLiteral("/f3"));
  EXPECT_EQ(r.paths.size(), 10);
  EXPECT_EQ(r.recent.BoxIndex, 2);
  // A path that is no folder changes nothing.
  r.recent.Add(QStringLiteral("/nowhere"));
  EXPECT_EQ(r.paths.size(), 10);
}

TEST(RecentFolders, LongFileEndsAndAListedButHiddenFolderIsShownOnce) {
  // More than eleven lines: entries past the eleventh would never show; visiting one of them
  // must end (the original asked the box and the add of each other without end).
  Recent r;
  r.existing = folders(40);
  r.recent.Load(folders(40));
  EXPECT_LE(r.paths.size(), 11);
  r.recent.Add(QStringLiteral("/f30"));
  EXPECT_EQ(r.paths.count(QStringLiteral("/f30")), 1);
  EXPECT_LE(r.paths.size(), 10);
  EXPECT_EQ(r.recent.Box.at(r.recent.BoxIndex), QStringLiteral("/f30"));

  // A recent-folder file with a hidden entry (a path in the list but not in the box).
  Recent h;
  h.existing = folders(3);
  h.recent.Load(folders(3));
  h.recent.Box.removeAll(QStringLiteral("/f1"));
  h.recent.Add(QStringLiteral("/f1"));
  EXPECT_EQ(h.paths.count(QStringLiteral("/f1")), 1);
  EXPECT_TRUE(h.recent.Box.contains(QStringLiteral("/f1")));
}

TEST(RecentFolders, FileLinesOfBinaryOrHugeFilesAreBounded) {
  QByteArray binary("/ok\n\x01\x02\x03\n/also\n", 19);
  EXPECT_EQ(RecentFileLines(binary), (QStringList{QStringLiteral("/ok"), QStringLiteral("/also")}));
  QByteArray huge;
  for (int i = 0; i < 5000; ++i) huge += "/folder/" + QByteArray::number(i) + "\n";
  EXPECT_EQ(RecentFileLines(huge).size(), TRecentFolders::kMaxFileLines);
}

TEST(NavigatorHistory, BackForwardAndANewFolderDropsTheForwardEntries) {
  TQXNavigatorHistory h;
  EXPECT_TRUE(h.GoBack().isEmpty());
  for (const char *f : {"/A", "/B", "/C"}) h.RecordFolder(QLatin1String(f));
  EXPECT_TRUE(h.GoForward().isEmpty());  // at the last entry
  EXPECT_EQ(h.GoBack(), QStringLiteral("/B"));
  h.RecordFolder(QStringLiteral("/B"));  // the change the move caused is not recorded
  EXPECT_EQ(h.GoBack(), QStringLiteral("/A"));
  h.RecordFolder(QStringLiteral("/A"));
  EXPECT_TRUE(h.GoBack().isEmpty());  // at the first entry
  h.RecordFolder(QStringLiteral("/D"));
  EXPECT_EQ(h.Folders, (QStringList{QStringLiteral("/A"), QStringLiteral("/D")}));
  EXPECT_EQ(h.Index, 1);
  h.RecordFolder(QStringLiteral("/D"));  // the same folder again is one entry
  EXPECT_EQ(h.Folders.size(), 2);
}

// No regular file in the favourites' place (a FIFO with no writer held the reader for good, a
// folder): not read, not usable, left as it is.
TEST(Favorites, OnlyARegularFileIsRead) {
  const QString dir = qxtest::freshDir(QStringLiteral("favfifo"));
  const QString fifo = dir + QStringLiteral("/fifo.favorites");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir + QStringLiteral("/folder.favorites");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString &path : {fifo, folder}) {
    auto read = QtConcurrent::run([path] { return LoadFavorites(path); });
    if (!qxtest::spinUntil([&] { return read.isFinished(); }, 10000)) {
      ADD_FAILURE() << path.toStdString() << ": the reader hung";
      QFile writer(path);  // frees the reader
      writer.open(QIODevice::WriteOnly);
      read.waitForFinished();
      continue;
    }
    EXPECT_FALSE(read.result().usable) << path.toStdString();
  }
  EXPECT_FALSE(QFileInfo(fifo).isFile());
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// While every media-read thread is held (the data folder on a share that stopped answering),
// neither the read nor the write of the favourites ends in time: the read is neither answered nor
// usable (so the dialog never writes over the file), the write is said not to have finished, and
// the file stays as it was.
TEST(Favorites, AFileThatDoesNotAnswerIsNeitherUsedNorWrittenOver) {
  const QString file = qxtest::freshDir(QStringLiteral("favheld")) + QStringLiteral("/QX.favorites");
  qxtest::writeFile(file, "a|/x\r\n");
  qxtest::ReadGate gate;
  const auto release = qScopeGuard([&] { gate.release(); });
  ASSERT_TRUE(qxtest::holdEveryReader(gate));
  const FavoritesRead r = LoadFavorites(file);
  EXPECT_FALSE(r.answered);
  EXPECT_FALSE(r.usable);
  EXPECT_TRUE(r.items.isEmpty());
  QString error;
  bool finished = true;
  EXPECT_FALSE(SaveFavorites(file, {QStringLiteral("b|/y")}, &error, &finished));
  EXPECT_FALSE(finished);
  EXPECT_FALSE(error.isEmpty());
  gate.release();
  // Once the share answers, a fresh read finds the file as it was.
  const FavoritesRead again = LoadFavorites(file, 10000);
  EXPECT_TRUE(again.answered);
  EXPECT_EQ(again.items, QStringList{QStringLiteral("a|/x")});
}

TEST(Favorites, FileRoundTripsLinesWithBarsRootsAndLinesWithoutSeparator) {
  const QString dir = qxtest::freshDir(QStringLiteral("fav"));
  const QString file = dir + QStringLiteral("/QX.favorites");
  // Missing: created empty.
  FavoritesRead r = LoadFavorites(file);
  EXPECT_TRUE(r.usable);
  EXPECT_TRUE(r.items.isEmpty());
  EXPECT_TRUE(QFile::exists(file));
  const QStringList items = {FavoriteItem(QStringLiteral("/home/u/Фильмы")), FavoriteItem(QStringLiteral("/")),
                             FavoriteItem(QStringLiteral("/m/a|b")), QStringLiteral("just a title")};
  ASSERT_TRUE(SaveFavorites(file, items));
  EXPECT_EQ(qxtest::readFile(file),
            QByteArray("Фильмы|/home/u/Фильмы\r\n|/\r\na|b|/m/a|b\r\njust a title\r\n"));
  r = LoadFavorites(file);
  EXPECT_EQ(r.items, items);
  struct Case {
    QString item, title, folder;
  } cases[] = {
      {items[0], QStringLiteral("Фильмы"), QStringLiteral("/home/u/Фильмы")},
      {items[1], QString(), QStringLiteral("/")},
      {items[2], QStringLiteral("a|b"), QStringLiteral("/m/a|b")},
      {items[3], QStringLiteral("just a title"), QString()},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FavoriteTitle(c.item), c.title) << c.item.toStdString();
    EXPECT_EQ(FavoriteFolder(c.item), c.folder) << c.item.toStdString();
  }
  // CR, LF and CR LF all end a line.
  EXPECT_EQ(ParseFavorites("a|/x\rb|/y\nc|/z\r\n").items.size(), 3);
  // A folder name with a line break cannot be kept in a line.
  EXPECT_TRUE(FavoriteItem(QStringLiteral("/a\nb")).isEmpty());
}

TEST(Favorites, BinaryOrHugeFileIsNotReadAndNotOverwritten) {
  EXPECT_FALSE(ParseFavorites(QByteArray("a|/x\r\n\0\0\x01", 9)).usable);
  const QString file = qxtest::freshDir(QStringLiteral("favbig")) + QStringLiteral("/QX.favorites");
  qxtest::writeFile(file, QByteArray(kMaxFavoritesFile + 1, 'x'));
  const FavoritesRead r = LoadFavorites(file);
  EXPECT_FALSE(r.usable);
  EXPECT_TRUE(r.items.isEmpty());
}

TEST(AddRules, ClearingOnTheFirstAddByReplacingModeAndOpenMode) {
  struct Case {
    int replacing;
    bool openMode, firstClears;
  } cases[] = {{0, true, false}, {0, false, false}, {1, true, true},  {1, false, false},
               {2, true, true},  {2, false, true},  {3, false, true}};
  for (const Case &c : cases) {
    bool marker = true;
    EXPECT_EQ(TakeClearOnFirstAdd(marker, c.replacing, c.openMode), c.firstClears)
        << c.replacing << " " << c.openMode;
    EXPECT_FALSE(marker);
    // The second add never clears.
    EXPECT_FALSE(TakeClearOnFirstAdd(marker, c.replacing, c.openMode));
  }
}

TEST(AddRules, MasksMatchWholeNamesWithoutRegardToCase) {
  struct Case {
    const char *mask, *name;
    bool match;
  } cases[] = {
      {"*.avi;*.mkv", "film.avi", true},  {"*.avi;*.mkv", "FILM.MKV", true}, {"*.avi;*.mkv", "film.av", false},
      {"*.avi;*.mkv", "film.mk", false},  {"*.avi;*.mkv", "film.avi.txt", false},
      {"*.*", "noext", true},             {"*", "anything.x", true},         {"", "film.avi", false},
      {"abc*.avi", "abcdef.avi", true},   {"abc*.avi", "xabc.avi", false},   {"*.mp3;", "a.mp3", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MaskMatches(QLatin1String(c.mask), QLatin1String(c.name)), c.match) << c.mask << " " << c.name;
}

TEST(AddRules, RecentItemsAndTheDaysField) {
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_TRUE(IsRecentItem(now.addDays(-1), 2, now));
  EXPECT_FALSE(IsRecentItem(now.addDays(-3), 2, now));
  EXPECT_TRUE(IsRecentItem(now.addSecs(-36 * 3600), 2, now));  // fractions count
  EXPECT_FALSE(IsRecentItem(now, 0, now));                      // 0 colours nothing
  EXPECT_FALSE(IsRecentItem(QDateTime(), 5, now));
  EXPECT_EQ(NormalizeLastDays(QStringLiteral("x")), QStringLiteral("1"));
  EXPECT_EQ(NormalizeLastDays(QStringLiteral("1500")), QStringLiteral("999"));
  EXPECT_EQ(NormalizeLastDays(QStringLiteral("-3")), QStringLiteral("0"));
  EXPECT_EQ(NormalizeLastDays(QStringLiteral("7")), QStringLiteral("7"));
  EXPECT_EQ(ExpandFolder(QStringLiteral("~/")), QDir::homePath());
  EXPECT_EQ(ExpandFolder(QStringLiteral("~/x")), QDir::homePath() + QStringLiteral("/x"));
  EXPECT_EQ(ExpandFolder(QStringLiteral("/x")), QStringLiteral("/x"));
}

}  // namespace
