// The own playlist file: round trip, the reader's edge cases, and damaged files.
#include "PlaylistFakes.h"
#include "platform/Files.h"
#include "playlist/QxpWriter.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>

namespace {

QByteArray utf16(const QString &text) {
  QByteArray b("\xFF\xFE", 2);
  b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return b;
}

struct QxpFixture : ::testing::Test {
  void SetUp() override {
    dir = qxtest::freshDir("qxp");
    for (const char *n : {"one.mkv", "two.mkv", "три ünï.mkv"}) qxtest::writeFile(dir + "/" + n, "x");
  }
  QString dir;
  FakePlaylistHost host;
};

TEST_F(QxpFixture, RoundTripKeepsEverything) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv", dir + "/two.mkv", dir + "/три ünï.mkv", dir + "/gone.mkv"}, dplEnd);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_TRUE(list.Entries.At(3)->Missing);  // kept, marked missing
  list.Entries.At(0)->Title = QString::fromUtf8("Заголовок ✓");
  list.Entries.At(0)->MediaKey = "0123456789ABCDEF0123456789ABCDEF";
  list.Entries.At(0)->Duration = 5400000;
  list.Entries.At(0)->AddBookmark(QString::fromUtf8("Глава"), 600000);
  list.Entries.At(2)->AddBookmark("[ 01:02:04 ]", 3723600);
  list.SetCurrentIndex(2);
  const QString file = dir + "/list.qxp";
  ASSERT_TRUE(list.SaveToQXP(file));
  EXPECT_TRUE(qxtest::readFile(file).startsWith("\xFF\xFE"));

  TPlayList back(host, nullptr);
  ASSERT_TRUE(back.AddFromQXP(file));
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.PlayingIndex(), 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.Entries.At(i)->FullPath, list.Entries.At(i)->FullPath);
    EXPECT_EQ(back.Entries.At(i)->Title, list.Entries.At(i)->Title);
    EXPECT_EQ(back.Entries.At(i)->MediaKey, list.Entries.At(i)->MediaKey);
    EXPECT_EQ(back.Entries.At(i)->Duration, list.Entries.At(i)->Duration);
  }
  EXPECT_EQ(back.Entries.At(0)->Bookmarks[0].Name, QString::fromUtf8("Глава"));
  EXPECT_EQ(back.Entries.At(0)->Bookmarks[0].Time, 600000);
  EXPECT_EQ(back.Entries.At(2)->Bookmarks[0].Time, 3724000);  // whole seconds, rounded
}

// Bookmark lines: the time runs to the first blank (hours may need more than two digits).
TEST_F(QxpFixture, BookmarksOfEveryLengthRoundTrip) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv"}, dplEnd);
  list.Entries.At(0)->AddBookmark(QString::fromUtf8("Сотый час: конец"), 360000000);
  list.Entries.At(0)->AddBookmark("usual  name ", 3723000);
  const QString file = dir + "/long.qxp";
  ASSERT_TRUE(list.SaveToQXP(file));
  TPlayList back(host, nullptr);
  ASSERT_TRUE(back.AddFromQXP(file));
  ASSERT_EQ(back.Count(), 1);
  const auto &marks = back.Entries.At(0)->Bookmarks;
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].Time, 3723000);
  EXPECT_EQ(marks[0].Name, "usual  name ");
  EXPECT_EQ(marks[1].Time, 360000000);
  EXPECT_EQ(marks[1].Name, QString::fromUtf8("Сотый час: конец"));
}

// The ">L" mark names the entry of the path line before it, whatever came before.
TEST_F(QxpFixture, CurrentMarkFollowsItsPathLine) {
  qxtest::writeFile(dir + "/notes.txt", "x");
  const struct Case {
    const char *name;
    QStringList before;  // already listed, the first one current
    QStringList lines;   // path lines of the file; "L" marks the one before it
    QString current;     // name of the current entry afterwards
  } cases[] = {
      {"refused line first, non-empty list", {"one.mkv", "x.mkv"}, {"notes.txt", "two.mkv", "L"}, "two.mkv"},
      {"refused line, empty list", {}, {"notes.txt", "one.mkv", "L"}, "one.mkv"},
      {"marked path already listed", {"x.mkv", "one.mkv"}, {"notes.txt", "two.mkv", "one.mkv", "L"}, "one.mkv"},
      {"marked path refused", {"x.mkv"}, {"one.mkv", "notes.txt", "L"}, "x.mkv"},
  };
  qxtest::writeFile(dir + "/x.mkv", "x");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPlayList list(host, nullptr);
    for (const QString &n : c.before) list.AddList({dir + "/" + n}, dplEnd);
    list.SetCurrentIndex(0);
    QString text;
    for (const QString &l : c.lines) text += (l == "L" ? QStringLiteral(">L") : dir + "/" + l) + "\r\n";
    ASSERT_TRUE(list.AddFromQXP(qxtest::writeFile(dir + "/mark.qxp", utf16(text))));
    ASSERT_GE(list.PlayingIndex(), 0);
    EXPECT_EQ(list.Entries.At(list.PlayingIndex())->Name(), c.current);
  }
}

TEST_F(QxpFixture, ReaderEdgeCases) {
  const QString p1 = dir + "/one.mkv", p2 = dir + "/two.mkv";
  const QString text = p1 + "\r\n>N\r\n>D -5\r\n\r\n" + p2 + "\r\n>D abc\r\n>X ignored\r\n>L\r\n\r\n";
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromQXP(qxtest::writeFile(dir + "/edge.qxp", utf16(text))));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entries.At(0)->Title, "");
  EXPECT_EQ(list.Entries.At(0)->Duration, 0);
  EXPECT_EQ(list.Entries.At(1)->Duration, 0);
  EXPECT_TRUE(host.log.contains(" Exception while parsing QXP file ;("));
  EXPECT_EQ(list.PlayingIndex(), 1);

  // One empty line: nothing added, nothing current.
  TPlayList empty(host, nullptr);
  empty.AddFromQXP(qxtest::writeFile(dir + "/empty.qxp", utf16("\r\n")));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.PlayingIndex(), -1);

  // Paths already in the list add nothing and change nothing.
  list.Entries.At(0)->Title = "kept";
  list.AddFromQXP(qxtest::writeFile(dir + "/again.qxp", utf16(p1 + "\r\n>N other\r\n\r\n")));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entries.At(0)->Title, "kept");
}

TEST_F(QxpFixture, DamagedFilesLoseNothing) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv"}, dplEnd);
  QByteArray binary;
  for (int i = 0; i < 4096; ++i) binary += char(i * 7 % 256);
  EXPECT_FALSE(list.AddFromQXP(qxtest::writeFile(dir + "/binary.qxp", binary)));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(host.alerts.isEmpty());
  // Without a byte-order mark, in UTF-8, with broken lines in between.
  const QString mixed = dir + "/two.mkv\n>D 12\n>B garbage\n" + dir + "/три ünï.mkv\n";
  list.AddFromQXP(qxtest::writeFile(dir + "/mixed.qxp", mixed.toUtf8()));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Entries.At(2)->Name(), QString::fromUtf8("три ünï.mkv"));
  EXPECT_FALSE(list.AddFromQXP(dir + "/missing.qxp"));
}

// Playlist files the user adds: one that cannot be read is said on the display with its name; a
// readable one says nothing.
TEST_F(QxpFixture, AnUnreadablePlaylistFileIsSaidWithItsName) {
  QByteArray binary(300, '\0');
  qxtest::writeFile(dir + "/binary.qxp", binary);
  qxtest::writeFile(dir + "/other.m3u", "#EXTM3U\none.mkv\n");
  qxtest::writeFile(dir + "/good.qxp", utf16(dir + "/one.mkv\r\n"));
  struct Case {
    const char *file;
    bool said;
  } const cases[] = {{"binary.qxp", true}, {"other.m3u", false}, {"missing.qxp", true},
                     {"missing.m3u", true}, {"missing.cue", true}, {"good.qxp", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    host.osd.clear();
    TPlayList list(host, nullptr);
    list.AddList({dir + "/" + c.file}, dplEnd);
    EXPECT_EQ(host.osd, c.said ? QStringList{QStringLiteral("{Error.CantOpen}: ") + c.file} : QStringList());
  }
}

// Playlist files inside playlist files: a list that names itself, two that name each other,
// a chain deeper than the reader follows and two ways to the same list. Each is read at most
// once per outermost read and at most kMaxNestedLists deep; a cycle is logged and skipped.
TEST_F(QxpFixture, NestedPlaylistsAreReadOnceAndNotTooDeep) {
  const QString one = dir + "/one.mkv", two = dir + "/two.mkv";
  auto list = [&](const QString &name, const QStringList &lines) {
    return qxtest::writeFile(dir + "/" + name, utf16(lines.join("\r\n") + "\r\n"));
  };
  const QString self = list("self.qxp", {dir + "/self.qxp", one});
  const QString a = list("a.qxp", {dir + "/b.qxp", one});
  list("b.qxp", {dir + "/a.qxp", two});
  QStringList chain;
  for (int i = 1; i <= 6; ++i) {
    const QString media = qxtest::writeFile(dir + QString("/deep%1.mkv").arg(i), "x");
    chain << list(QString("l%1.qxp").arg(i), {dir + QString("/l%1.qxp").arg(i + 1), media});
  }
  list("d.qxp", {one});
  const QString top = list("top.qxp", {dir + "/c1.qxp", dir + "/c2.qxp", two});
  list("c1.qxp", {dir + "/d.qxp"});
  list("c2.qxp", {dir + "/./d.qxp"});  // the same list by another path

  const struct Case {
    QString file;
    QStringList names;  // entries afterwards
    QString logged;     // the line that says what was skipped
  } cases[] = {
      {self, {"self.qxp", "one.mkv"}, " Playlist cycle skipped: " + self},
      {a, {"a.qxp", "two.mkv", "b.qxp", "one.mkv"}, " Playlist cycle skipped: " + a},
      {chain[0],
       {"l5.qxp", "deep4.mkv", "l4.qxp", "deep3.mkv", "l3.qxp", "deep2.mkv", "l2.qxp", "deep1.mkv"},
       " Playlists nested too deep, skipped: " + dir + "/l5.qxp"},
      {top, {"one.mkv", "d.qxp", "c1.qxp", "d.qxp", "c2.qxp", "two.mkv"},
       " Playlist already read, skipped: " + dir + "/./d.qxp"},
  };
  static_assert(TPlayList::kMaxNestedLists == 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    host.log.clear();
    host.prefs.SetBool("Playlist.AddDoublet", true);
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromQXP(c.file));
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Entries.At(i)->Name();
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(host.log.contains(c.logged)) << host.log.join('\n').toStdString();
    // The next read starts afresh: the same file is read again.
    host.log.clear();
    ASSERT_TRUE(list.AddFromQXP(c.file));
    EXPECT_EQ(list.Count(), 2 * c.names.size());
  }
  EXPECT_TRUE(host.osd.isEmpty());  // a skipped list is not an unreadable one
}

// The current mark after a folder line: only an entry of exactly that path is marked, and the
// disk is never walked for it (a line "/" once walked the whole file system).
TEST_F(QxpFixture, CurrentMarkAfterAFolderLineLooksNoFurtherThanTheList) {
  const QString text = dir + "/one.mkv\r\n>L\r\n/\r\n>L\r\n" + dir + "\r\n>L\r\n";
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromQXP(qxtest::writeFile(dir + "/folders.qxp", utf16(text))));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.PlayingIndex(), 0);
}

// Large lists in every encoding read as their whole decoded text reads: UTF-8 spanning many
// read blocks (multibyte names, lone CR and LF line ends), the same with one stray byte at
// the end (then the whole is Windows-1251), and UTF-16 in both byte orders.
TEST_F(QxpFixture, LargeListsReadAsTheirWholeText) {
  host.startupLoaded = false;  // the quick read of the kept list
  QString text;
  for (int i = 0; i < 12000; ++i)
    text += QString::fromUtf8("/медиа/фильмы/Фильм ✓ %1.mkv").arg(i) + (i % 3 ? "\r\n" : i % 2 ? "\r" : "\n") +
            QStringLiteral(">N Title %1\n>D %2\n").arg(i).arg(i * 1000);
  QByteArray be("\xFE\xFF", 2);
  for (QChar c : text) be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  const struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {{"UTF-8", text.toUtf8()},
               {"UTF-8 with a stray byte", text.toUtf8() + ">X \xFF\n"},
               {"UTF-16 LE", utf16(text)},
               {"UTF-16 BE", be}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList lines = qx::platform::decodeText(c.bytes).split(QRegularExpression("\r\n|\r|\n"));
    QStringList paths;
    for (const QString &l : lines)
      if (!l.isEmpty() && !l.startsWith(u'>')) paths << l;
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromQXP(qxtest::writeFile(dir + "/large.qxp", c.bytes)));
    ASSERT_EQ(list.Count(), 12000);
    for (int i : {0, 1, 4567, 11999}) {
      EXPECT_EQ(list.Entries.At(i)->FullPath, paths[i]);
      EXPECT_EQ(list.Entries.At(i)->Name(), paths[i].mid(paths[i].lastIndexOf(u'/') + 1));
      EXPECT_EQ(list.Entries.At(i)->Title, QStringLiteral("Title %1").arg(i));
      EXPECT_EQ(list.Entries.At(i)->Duration, i * 1000);
    }
  }
}

// The saved list, byte for byte: a path line, the title (the name unless one was given), the
// per-file key when there is one, the duration, the bookmarks, the current mark and a blank line,
// in UTF-16 with its byte-order mark; an address keeps its whole text as its name.
TEST_F(QxpFixture, SavedListIsExactlyItsLines) {
  qxtest::writeFile(dir + "/.hidden", "x");
  TPlayList list(host, nullptr);
  for (const QString &p : {dir + "/one.mkv", dir + "/три ünï.mkv", dir + "/.hidden", QStringLiteral("http://h/a.b/live")})
    ASSERT_TRUE(list.AddEntry(p, QString(), false, true)) << p.toStdString();
  list.Entries.At(0)->MediaKey = "0123456789ABCDEF0123456789ABCDEF";
  list.Entries.At(0)->Duration = 5400000;
  list.Entries.At(0)->AddBookmark(QString::fromUtf8("Глава"), 600000);
  list.Entries.At(0)->AddBookmark("[ 00:00:05 ]", 5000);
  list.Entries.At(1)->Title = QString::fromUtf8("Заголовок ✓");
  list.SetCurrentIndex(1);
  ASSERT_TRUE(list.SaveToQXP(dir + "/exact.qxp"));
  const QString expected = dir + "/one.mkv\r\n>N one.mkv\r\n>H 0123456789ABCDEF0123456789ABCDEF\r\n>D 5400000\r\n"
                           ">B 00:00:05.000 [ 00:00:05 ]\r\n>B 00:10:00.000 " + QString::fromUtf8("Глава") + "\r\n\r\n" +
                           dir + QString::fromUtf8("/три ünï.mkv\r\n>N Заголовок ✓\r\n>D 0\r\n>L\r\n\r\n") +
                           dir + "/.hidden\r\n>N .hidden\r\n>D 0\r\n\r\n" +
                           "http://h/a.b/live\r\n>N http://h/a.b/live\r\n>D 0\r\n\r\n";
  EXPECT_EQ(qxtest::readFile(dir + "/exact.qxp"), utf16(expected));
}

TEST_F(QxpFixture, EraseOnExitWritesOneEmptyLine) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv"}, dplEnd);
  host.prefs.SetBool("PlayList.EraseOnExit", true);
  ASSERT_TRUE(list.SaveToQXP(dir + "/QX.qxp"));
  EXPECT_EQ(qxtest::readFile(dir + "/QX.qxp"), QByteArray("\xFF\xFE\r\0\n\0", 6));
  ASSERT_TRUE(list.SaveToQXP(dir + "/other.qxp"));
  EXPECT_GT(qxtest::readFile(dir + "/other.qxp").size(), 20);
  // A folder in the way: the save fails and says so.
  QDir().mkpath(dir + "/blocked.qxp");
  EXPECT_FALSE(list.SaveToQXP(dir + "/blocked.qxp"));
}

// A save of the bytes already on the disk writes nothing; a changed list, a file changed or
// removed since, or another file name is written.
TEST_F(QxpFixture, AnUnchangedListIsNotWrittenAgain) {
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv", dir + "/two.mkv"}, dplEnd);
  const QString kept = dir + "/QX.qxp";
  ASSERT_TRUE(list.SaveToQXP(kept));
  const ino_t first = inode(kept);
  ASSERT_TRUE(list.SaveToQXP(kept));
  EXPECT_EQ(inode(kept), first) << "the same list was written again";

  list.Entries.At(1)->Title = QStringLiteral("Renamed");
  ASSERT_TRUE(list.SaveToQXP(kept));
  const ino_t renamed = inode(kept);
  EXPECT_NE(renamed, first);
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QStringLiteral(">N Renamed")));

  QFile::remove(kept);
  ASSERT_TRUE(list.SaveToQXP(kept));
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QStringLiteral(">N Renamed")));

  qxtest::writeFile(kept, "changed by someone else");
  ASSERT_TRUE(list.SaveToQXP(kept));
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QStringLiteral(">N Renamed")));

  ASSERT_TRUE(list.SaveToQXP(dir + "/copy.qxp"));
  EXPECT_EQ(qxtest::readFile(dir + "/copy.qxp"), qxtest::readFile(kept));
}

// A list read whole from a file is not written back to it while neither changed; any change
// of what the file holds (a title or a bookmark set on an entry, the playing mark moved, the
// file's bytes changed by another program, even at the same size and time) is written, a file
// only touched still holds the list, and a file not read whole (a line its reading skipped) is
// written as the list is.
TEST_F(QxpFixture, AListReadWholeIsNotWrittenBackUnchanged) {
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const QString one = dir + "/one.mkv", two = dir + "/two.mkv";
  const QString text = one + "\r\n>N one.mkv\r\n>D 0\r\n\r\n" + two + "\r\n>N two.mkv\r\n>D 0\r\n>L\r\n\r\n";
  struct Case {
    const char *name;
    std::function<void(TPlayList &, const QString &)> change;
    bool twice;  // the file lists `one` twice, so its reading leaves a line out
    bool written;
  };
  const Case cases[] = {
      {"nothing", [](TPlayList &, const QString &) {}, false, false},
      {"title", [](TPlayList &l, const QString &) { l.Entries.At(0)->Title = QStringLiteral("Renamed"); }, false, true},
      {"bookmark", [](TPlayList &l, const QString &) { l.Entries.At(1)->AddBookmark("[ 00:00:05 ]", 5000); }, false, true},
      {"playing mark", [](TPlayList &l, const QString &) { l.SetCurrentIndex(0); }, false, true},
      {"file touched", [](TPlayList &, const QString &f) {
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60), QFileDevice::FileModificationTime);
       }, false, false},
      {"same size and time, other bytes", [](TPlayList &, const QString &f) {
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         const QDateTime time = file.fileTime(QFileDevice::FileModificationTime);
         QByteArray bytes = file.readAll();
         const qsizetype at = bytes.indexOf(QByteArray("o\0n\0e\0.\0", 8));
         ASSERT_GE(at, 0);
         bytes[at] = 'O';
         ASSERT_TRUE(file.seek(0));
         ASSERT_EQ(file.write(bytes), bytes.size());
         file.setFileTime(time, QFileDevice::FileModificationTime);
       }, false, true},
      {"line skipped", [](TPlayList &, const QString &) {}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString kept = dir + "/QX.qxp";
    qxtest::writeFile(kept, utf16(text + (c.twice ? one + "\r\n>N one.mkv\r\n>D 0\r\n\r\n" : QString())));
    const ino_t before = inode(kept);
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromQXP(kept));
    ASSERT_EQ(list.Count(), 2);
    c.change(list, kept);
    ASSERT_TRUE(list.SaveToQXP(kept));
    EXPECT_EQ(inode(kept) != before, c.written);
    TPlayList back(host, nullptr);
    ASSERT_TRUE(back.AddFromQXP(kept));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entries.At(0)->Title, list.Entries.At(0)->Title);
    EXPECT_EQ(back.Entries.At(1)->Bookmarks.size(), list.Entries.At(1)->Bookmarks.size());
    EXPECT_EQ(back.PlayingIndex(), list.PlayingIndex());
  }
}

TEST(QxpTime, TextAndParse) {
  EXPECT_EQ(TPlayList::QxpTimeText(3723600), "01:02:04.000");
  EXPECT_EQ(TPlayList::QxpTimeText(2500), "00:00:02.000");  // half to even
  EXPECT_EQ(TPlayList::QxpTimeText(360000000), "100:00:00.000");
  EXPECT_EQ(TPlayList::QxpParseTime("01:02:04.000"), 3724000);
  EXPECT_EQ(TPlayList::QxpParseTime("xx:02:04.000"), 0);
  EXPECT_EQ(TPlayList::QxpParseTime("100:00:00.000"), 360000000);
  EXPECT_EQ(TPlayList::QxpParseTime("01:02:04"), 3724000);
  EXPECT_EQ(TPlayList::QxpParseTime("01:02:04.000 name"), 3724000);  // first eight characters
}

}  // namespace

namespace {

// The delayed save of the kept list: written on a worker thread with the bytes a save on the
// calling thread writes, told back on the calling thread; queued saves keep their order, a
// save on the calling thread waits for them, an unchanged list is not written again, and a
// list destroyed meanwhile still leaves its last save on the disk.
TEST_F(QxpFixture, BackgroundSavesWriteTheListOffTheCallingThreadInOrder) {
  struct Told {
    bool called = false, ok = false;
    QString error;
    bool onCallingThread = false;
  };
  const auto save = [](TPlayList &list, const QString &path, Told &told) {
    list.SaveToQXPInBackground(path, [&told, caller = QThread::currentThread()](bool ok, const QString &error) {
      told = {true, ok, error, QThread::currentThread() == caller};
    });
  };
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const QString kept = dir + "/QX.qxp", copy = dir + "/copy.qxp";
  {
    TPlayList list(host, nullptr);
    list.AddList({dir + "/one.mkv", dir + "/two.mkv"}, dplEnd);
    list.Entries.At(1)->AddBookmark(QString::fromUtf8("Глава"), 61000);
    Told told;
    save(list, kept, told);
    ASSERT_TRUE(qxtest::spinUntil([&] { return told.called; }));
    EXPECT_TRUE(told.ok);
    EXPECT_TRUE(told.onCallingThread);
    EXPECT_TRUE(host.log.contains(" Written in the background: " + kept));

    // The same list again: nothing written, and success.
    const ino_t first = inode(kept);
    Told again;
    save(list, kept, again);
    ASSERT_TRUE(qxtest::spinUntil([&] { return again.called; }));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(inode(kept), first) << "the unchanged list was written again";
    ASSERT_TRUE(list.SaveToQXP(copy));
    EXPECT_EQ(qxtest::readFile(kept), qxtest::readFile(copy));

    // A background save, a change, a save on the calling thread: the newer list stays.
    list.Entries.At(0)->Title = QStringLiteral("Older");
    Told older;
    save(list, kept, older);
    list.Entries.At(0)->Title = QStringLiteral("Newer");
    ASSERT_TRUE(list.SaveToQXP(kept));
    const QString text = qx::platform::decodeText(qxtest::readFile(kept));
    EXPECT_TRUE(text.contains(QStringLiteral(">N Newer"))) << text.toStdString();

    // A folder in the way: the failure and its reason come back.
    QDir().mkpath(dir + "/blocked.qxp");
    Told failed;
    save(list, dir + "/blocked.qxp", failed);
    ASSERT_TRUE(qxtest::spinUntil([&] { return failed.called; }));
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());

    // Queued last, then the list goes: the write still lands, and nothing is told.
    list.Entries.At(0)->Title = QStringLiteral("Last");
    Told last;
    save(list, kept, last);
  }
  qxtest::spin(50);
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QStringLiteral(">N Last")));
}

}  // namespace

namespace {

// The background save writes the list as it stood when asked, whatever happens to it while the
// worker makes the text: the same bytes as a save on the calling thread.
TEST_F(QxpFixture, BackgroundSaveWritesTheListAsItWasWhenAsked) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv", dir + "/two.mkv", dir + "/gone.mkv"}, dplEnd);
  list.Entries.At(0)->MediaKey = "0123456789ABCDEF0123456789ABCDEF";
  list.Entries.At(0)->Duration = 5400000;
  list.Entries.At(1)->Title = QString::fromUtf8("Заголовок ✓");
  list.Entries.At(1)->AddBookmark(QString::fromUtf8("Глава"), 61000);
  list.SetCurrentIndex(1);
  const QString kept = dir + "/QX.qxp", copy = dir + "/copy.qxp";
  ASSERT_TRUE(list.SaveToQXP(copy));
  bool told = false;
  list.SaveToQXPInBackground(kept, [&](bool, const QString &) { told = true; });
  list.Entries.At(1)->Title = QStringLiteral("Changed");
  list.Entries.At(1)->Bookmarks.clear();
  list.Clear();
  ASSERT_TRUE(qxtest::spinUntil([&] { return told; }));
  EXPECT_EQ(qxtest::readFile(kept), qxtest::readFile(copy));
}

// "Written in the background" means the file holds the list as it is: a save that ends after
// the list grew says it holds an earlier one, and the next save, with no change after it
// began, says written.
TEST_F(QxpFixture, BackgroundSaveThatEndsAfterAChangeSaysItHoldsAnEarlierList) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv", dir + "/two.mkv"}, dplEnd);
  const QString kept = dir + "/QX.qxp";
  const QString current = " Written in the background: " + kept,
                earlier = " Written in the background before the latest change: " + kept;
  bool told = false;
  list.SaveToQXPInBackground(kept, [&](bool, const QString &) { told = true; });
  list.AddList({dir + "/три ünï.mkv"}, dplEnd);  // before the save reports
  ASSERT_TRUE(qxtest::spinUntil([&] { return told; }));
  EXPECT_TRUE(host.log.contains(earlier)) << host.log.join('\n').toStdString();
  EXPECT_FALSE(host.log.contains(current));
  EXPECT_FALSE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QString::fromUtf8("три ünï.mkv")));

  told = false;
  list.SaveToQXPInBackground(kept, [&](bool, const QString &) { told = true; });
  ASSERT_TRUE(qxtest::spinUntil([&] { return told; }));
  EXPECT_TRUE(host.log.contains(current)) << host.log.join('\n').toStdString();
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(kept)).contains(QString::fromUtf8("три ünï.mkv")));
}

// The writer makes the bytes on its worker, and a write still waiting behind a running one is
// replaced by a newer one: however often a growing list asks, one text waits at a time.
TEST_F(QxpFixture, WriterMakesTheTextOnItsWorkerAndKeepsOneWaiting) {
  TQxpWriter writer;
  std::atomic<bool> release{false}, started{false};
  std::atomic<bool> offCaller{false};
  const QThread *caller = QThread::currentThread();
  std::vector<TQxpWriter::Result> results(3, TQxpWriter::Result::Failed);
  std::atomic<int> told{0};
  const auto done = [&](int i) {
    return [&, i](TQxpWriter::Result r, const QString &) {
      results[std::size_t(i)] = r;
      ++told;
    };
  };
  const QString path = dir + "/w.qxp";
  writer.WriteLater(path, [&] {
    offCaller = QThread::currentThread() != caller;
    started = true;
    while (!release) QThread::yieldCurrentThread();
    return QByteArray("first");
  }, done(0));
  ASSERT_TRUE(qxtest::spinUntil([&] { return bool(started); }));
  writer.WriteLater(path, [] { return QByteArray("second"); }, done(1));
  writer.WriteLater(path, [] { return QByteArray("third"); }, done(2));
  release = true;
  ASSERT_TRUE(qxtest::spinUntil([&] { return told == 3; }));
  EXPECT_TRUE(offCaller) << "the text was made on the calling thread";
  EXPECT_EQ(results[0], TQxpWriter::Result::Written);
  EXPECT_EQ(results[1], TQxpWriter::Result::Superseded);
  EXPECT_EQ(results[2], TQxpWriter::Result::Written);
  EXPECT_EQ(qxtest::readFile(path), QByteArray("third"));
}

// A ".qxp" or CUE sheet read on the list worker (as the command line and a hand-off read them)
// gives the entries the reading on the calling thread gives: titles, lengths, media keys,
// bookmarks and the playing mark.
TEST_F(QxpFixture, ListsReadOnTheWorkerGiveTheSameEntries) {
  TPlayList source(host, nullptr);
  source.AddList({dir + "/one.mkv", dir + "/two.mkv", dir + "/gone.mkv"}, dplEnd);
  source.Entries.At(0)->MediaKey = "0123456789ABCDEF0123456789ABCDEF";
  source.Entries.At(0)->Duration = 5400000;
  source.Entries.At(0)->Title = QString();
  source.Entries.At(1)->Title = QString::fromUtf8("Заголовок ✓");
  source.Entries.At(1)->AddBookmark(QString::fromUtf8("Глава"), 61000);
  source.Entries.At(1)->AddBookmark(QStringLiteral("Start"), 0);
  source.SetCurrentIndex(2);
  const QString qxp = dir + "/list.qxp";
  ASSERT_TRUE(source.SaveToQXP(qxp));
  const QString cue = qxtest::writeFile(
      dir + "/sheet.cue",
      "PERFORMER \"Band\"\nFILE \"one.mkv\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"B\"\n    INDEX 01 01:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"A\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:00:00\n"
      "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"two.mkv\" WAVE\n");
  for (const QString &file : {qxp, cue}) {
    SCOPED_TRACE(file.toStdString());
    TPlayList direct(host, nullptr), worker(host, nullptr);
    ASSERT_TRUE(file.endsWith(".qxp") ? direct.AddFromQXP(file) : direct.AddFromCUE(file));
    worker.AddListInBackground({file}, dplEnd, nullptr);
    ASSERT_TRUE(qxtest::spinUntil([&] { return !worker.BackgroundAddRunning(); }));
    EXPECT_TRUE(host.log.contains(" Item: " + file)) << "not read on the list worker";
    ASSERT_GE(worker.Count(), direct.Count());
    for (int i = 0; i < direct.Count(); ++i) {
      const TPlayEntry *a = direct.Entries.At(i), *b = worker.Entries.At(i);
      EXPECT_EQ(b->FullPath, a->FullPath);
      EXPECT_EQ(b->Title, a->Title) << i;
      EXPECT_EQ(b->MediaKey, a->MediaKey);
      EXPECT_EQ(b->Duration, a->Duration);
      EXPECT_EQ(b->Bookmarks, a->Bookmarks) << i;
    }
    if (file == qxp) EXPECT_EQ(worker.PlayingIndex(), 2);
  }
}

}  // namespace
