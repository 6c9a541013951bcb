// The foreign playlist formats: M3U, PLS, LST, ASX and CUE read into the playlist, M3U and PLS
// written and read back, and damaged or hostile lists.
#include "PlaylistFakes.h"
#include "platform/Files.h"
#include "platform/ForeignText.h"
#include "playlist/ForeignLists.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace pl = qx::playlist;

namespace {

QByteArray utf16le(const QString &text) {
  QByteArray b("\xFF\xFE", 2);
  b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return b;
}

struct ListsFixture : ::testing::Test {
  void SetUp() override {
    dir = qxtest::freshDir("lists");
    for (const char *n : {"one.mkv", "two.mkv", "three.mp3", "sub/four.mkv", "album.flac", "Дождь.mkv"})
      qxtest::writeFile(dir + "/" + QString::fromUtf8(n), "x");
    other = qxtest::freshDir("elsewhere");
    qxtest::writeFile(other + "/far.mkv", "x");
  }
  QString file(const QString &name, const QByteArray &bytes) { return qxtest::writeFile(dir + "/" + name, bytes); }
  // Path relative to the fixture folder (or whole, when outside it), and title, of every entry.
  QStringList entries(const TPlayList &list) const {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
      const TPlayEntry *e = list.Entries.At(i);
      QString path = e->FullPath;
      if (path.startsWith(dir + "/")) path = path.mid(dir.size() + 1);
      out << path + "|" + e->Title;
    }
    return out;
  }
  QString dir, other;
  FakePlaylistHost host;
};

// M3U as other players write it: with or without "#EXTM3U", titles, relative, absolute and
// Windows paths, addresses, the last line without a break, and the text encodings.
TEST_F(ListsFixture, M3UFormsOtherPlayersWriteLoadWhole) {
  const QByteArray far = other.toUtf8() + "/far.mkv";
  const struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {"extended, CR LF", "#EXTM3U\r\n#EXTINF:95,Artist - Song\r\none.mkv\r\n#EXTINF:-1,Two\r\n" + far + "\r\n",
       {"one.mkv|Artist - Song", other + "/far.mkv|Two"}},
      {"plain, LF, the first line is a path", "one.mkv\nsub/four.mkv\ntwo.mkv", {"one.mkv|one.mkv", "sub/four.mkv|four.mkv", "two.mkv|two.mkv"}},
      {"empty lines and comments pass", "#EXTM3U\n\n# a comment\none.mkv\n\n\n#EXTVLCOPT:x\ntwo.mkv\n\n", {"one.mkv|one.mkv", "two.mkv|two.mkv"}},
      {"title survives option lines", "#EXTINF:5,Named\n#EXTVLCOPT:x\none.mkv\ntwo.mkv\n", {"one.mkv|Named", "two.mkv|two.mkv"}},
      {"Windows paths find the file beside the list", "C:\\Music\\one.mkv\r\n..\\..\\x\\three.mp3\r\n",
       {"one.mkv|one.mkv", "three.mp3|three.mp3"}},
      {"file URL and address", "file://" + QUrl::toPercentEncoding(dir + "/Дождь.mkv", "/") + "\nhttp://127.0.0.1:9/live.mp3\n",
       {QString::fromUtf8("Дождь.mkv|Дождь.mkv"), "http://127.0.0.1:9/live.mp3|http://127.0.0.1:9/live.mp3"}},
      {"UTF-8 names", QString::fromUtf8("#EXTM3U\n#EXTINF:1,Ливень\nДождь.mkv\n").toUtf8(),
       {QString::fromUtf8("Дождь.mkv|Ливень")}},
      {"UTF-16 with its mark", utf16le(QString::fromUtf8("#EXTM3U\r\nДождь.mkv\r\n")), {QString::fromUtf8("Дождь.mkv|Дождь.mkv")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromM3U(file("in.m3u", c.bytes)));
    EXPECT_EQ(entries(list), c.expected);
  }
}

// Lists of old players in 8-bit text are read in the user's code page, the one Windows takes from
// the user's language: names find their files and titles read as written, in every format.
TEST_F(ListsFixture, EightBitListsAreReadInTheUsersCodePage) {
  for (const char *n : {"æøå.mkv", "Été.mkv"}) qxtest::writeFile(dir + "/" + QString::fromUtf8(n), "x");
  const auto cp = [](const char *utf8, const char *codePage) { return qx::platform::encodeCodePage(QString::fromUtf8(utf8), codePage); };
  const struct Case {
    const char *locale;
    const char *file;
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {"ru_RU.UTF-8", "in.m3u", cp("#EXTINF:1,Ливень\nДождь.mkv", "windows-1251"), {QString::fromUtf8("Дождь.mkv|Ливень")}},
      {"fr_FR.UTF-8", "in.m3u", cp("#EXTM3U\r\n#EXTINF:3,Déjà vu\r\næøå.mkv\r\n", "windows-1252"),
       {QString::fromUtf8("æøå.mkv|Déjà vu")}},
      {"da_DK.ISO-8859-1", "in.pls", cp("[playlist]\nFile1=æøå.mkv\nTitle1=Blåbær\n", "windows-1252"),
       {QString::fromUtf8("æøå.mkv|Blåbær")}},
      {"fr_FR.UTF-8", "in.lst", cp("Été.mkv\r\næøå.mkv\r\n", "windows-1252"),
       {QString::fromUtf8("Été.mkv|Été.mkv"), QString::fromUtf8("æøå.mkv|æøå.mkv")}},
      {"uk_UA.UTF-8", "in.lst", cp("Дождь.mkv\n", "windows-1251"), {QString::fromUtf8("Дождь.mkv|Дождь.mkv")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.file);
    qxtest::ScopedEnvironment env(qxtest::userLanguage(c.locale));
    TPlayList list(host, nullptr);
    const QString path = file(QString::fromLatin1(c.file), c.bytes);
    const QString ext = QFileInfo(path).suffix();
    ASSERT_TRUE(ext == "pls" ? list.AddFromPLS(path) : ext == "lst" ? list.AddFromLST(path) : list.AddFromM3U(path));
    EXPECT_EQ(entries(list), c.expected);
  }
  // A CUE sheet's performer and titles too.
  qxtest::ScopedEnvironment env(qxtest::userLanguage("fr_FR.UTF-8"));
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromCUE(file("album.cue", cp("PERFORMER \"Céline\"\nFILE \"album.flac\" WAVE\n"
                                                    "  TRACK 01 AUDIO\n    TITLE \"Pour que tu m'aimes encore\"\n"
                                                    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Déjà\"\n"
                                                    "    INDEX 01 01:00:00\n",
                                                    "windows-1252"))));
  ASSERT_EQ(list.Count(), 1);
  QStringList names;
  for (const TBookMark &b : list.Entries.At(0)->Bookmarks) names << b.Name;
  EXPECT_EQ(names, (QStringList{QString::fromUtf8("[ 0:00:00 ] Céline - Pour que tu m'aimes encore"),
                                QString::fromUtf8("[ 0:01:00 ] Céline - Déjà")}));
}

TEST_F(ListsFixture, PlsNumberedFromZeroOrOneWithTitlesByNumber) {
  const struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {"from 1", "[playlist]\nFile1=one.mkv\nTitle1=First\nLength1=5\nFile2=two.mkv\nNumberOfEntries=2\nVersion=2\n",
       {"one.mkv|First", "two.mkv|two.mkv"}},
      {"from 0, CR LF, blanks", "[playlist]\r\n  File0 = one.mkv \r\nTitle0=Zero\r\nFile1=sub/four.mkv\r\nTitle1=One\r\n",
       {"one.mkv|Zero", "sub/four.mkv|One"}},
      {"title before its file", "[playlist]\nTitle2=Second\nFile1=one.mkv\nFile2=two.mkv\n", {"one.mkv|one.mkv", "two.mkv|Second"}},
      {"title of a refused file is dropped", "[playlist]\nFile1=notes.txt\nTitle1=Lost\nFile2=two.mkv\n", {"two.mkv|two.mkv"}},
  };
  qxtest::writeFile(dir + "/notes.txt", "x");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromPLS(file("in.pls", c.bytes)));
    EXPECT_EQ(entries(list), c.expected);
  }
}

// The lengths a list gives are the entries' durations until the media says otherwise; unknown
// ("-1", none, not a number) stays 0.
TEST_F(ListsFixture, ListLengthsBecomeDurations) {
  const struct Case {
    const char *name;
    const char *file;
    QByteArray bytes;
    std::vector<std::int64_t> durations;
  } cases[] = {
      {"M3U", "in.m3u", "#EXTM3U\n#EXTINF:95,Song\none.mkv\n#EXTINF:-1,Live\ntwo.mkv\n#EXTINF:12.5,\nthree.mp3\n",
       {95000, 0, 12500}},
      {"M3U length without title", "in.m3u", "#EXTINF:7\none.mkv\n#EXTINF:x,Y\ntwo.mkv\n", {7000, 0}},
      {"M3U length belongs to the next path only", "in.m3u", "#EXTINF:30,A\none.mkv\ntwo.mkv\n", {30000, 0}},
      {"PLS", "in.pls", "[playlist]\nFile1=one.mkv\nLength1=5\nFile2=two.mkv\nLength2=-1\nFile3=three.mp3\n",
       {5000, 0, 0}},
      {"PLS length before its file", "in.pls", "[playlist]\nLength2=61\nFile1=one.mkv\nFile2=two.mkv\n", {0, 61000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPlayList list(host, nullptr);
    const QString path = file(QString::fromLatin1(c.file), c.bytes);
    ASSERT_TRUE(QString::fromLatin1(c.file).endsWith(".pls") ? list.AddFromPLS(path) : list.AddFromM3U(path));
    std::vector<std::int64_t> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list.Entries.At(i)->Duration);
    EXPECT_EQ(got, c.durations);
  }
}

TEST_F(ListsFixture, LstAndAsx) {
  TPlayList lst(host, nullptr);
  ASSERT_TRUE(lst.AddFromLST(file("in.lst", "  one.mkv  \r\n\r\n" + other.toUtf8() + "/far.mkv")));
  EXPECT_EQ(entries(lst), (QStringList{"one.mkv|one.mkv", other + "/far.mkv|far.mkv"}));

  const struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {"usual", "<asx version=\"3.0\"><entry><title>First</title><ref href=\"one.mkv\"/></entry>"
                "<entry><ref href=\"http://127.0.0.1:9/a.asf\"/></entry></asx>",
       {"one.mkv|one.mkv", "http://127.0.0.1:9/a.asf|http://127.0.0.1:9/a.asf"}},
      {"names in any case, nested REF, first REF counts", "<ASX><Entry><Param/><div><REF HREF=\"two.mkv\"/></div><Ref Href=\"one.mkv\"/></Entry></ASX>",
       {"two.mkv|two.mkv"}},
      {"a bare & in text", "<asx><entry><title>Rock & Roll</title><ref href=\"Rock & Roll.mkv\"/></entry>"
                           "<entry><ref href=\"Rock &amp; Roll.mkv\"/></entry></asx>",
       {"Rock & Roll.mkv|Rock & Roll.mkv", "Rock & Roll.mkv|Rock & Roll.mkv"}},
      {"a broken document keeps what parsed", "<asx><entry><ref href=\"one.mkv\"/></entry><entry><ref href=\"two.mkv\"/></entry><entry><ref",
       {"one.mkv|one.mkv", "two.mkv|two.mkv"}},
      {"entries without a REF are skipped", "<asx><entry/><entry><ref/></entry><entry><ref href=\"one.mkv\"/></entry></asx>", {"one.mkv|one.mkv"}},
  };
  qxtest::writeFile(dir + "/Rock & Roll.mkv", "x");
  host.prefs.SetBool("Playlist.AddDoublet", true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TPlayList list(host, nullptr);
    ASSERT_TRUE(list.AddFromASX(file("in.asx", c.bytes)));
    EXPECT_EQ(entries(list), c.expected);
  }
}

// CUE sheets are read by tokens: tabs or any blanks, keywords in any case, minutes past 99.
TEST_F(ListsFixture, CueTracksBecomeBookmarks) {
  const QByteArray tabs =
      "REM GENRE Rock\r\nPERFORMER \"The Band\"\r\nTITLE \"Album\"\r\nFILE \"album.flac\" WAVE\r\n"
      "\tTRACK 01 AUDIO\r\n\t\tTITLE \"Opening\"\r\n\t\tINDEX 01 00:00:00\r\n"
      "\tTRACK 02 AUDIO\r\n\t\tTITLE \"Guest Song\"\r\n\t\tPERFORMER \"Guest\"\r\n\t\tINDEX 00 03:10:00\r\n\t\tINDEX 01 03:12:37\r\n"
      "  track 03 audio\r\n   title Unquoted words\r\n  index 01 105:07:74\r\n";
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromCUE(file("album.cue", tabs)));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Entries.At(0)->FullPath, dir + "/album.flac");
  std::vector<std::pair<std::int64_t, QString>> marks;
  for (const TBookMark &b : list.Entries.At(0)->Bookmarks) marks.emplace_back(b.Time, b.Name);
  const std::vector<std::pair<std::int64_t, QString>> expected = {
      {0, "[ 0:00:00 ] The Band - Opening"},
      {192000, "[ 0:03:12 ] Guest - Guest Song"},
      {(105 * 60 + 7) * 1000, "[ 1:45:07 ] The Band - Unquoted words"}};
  EXPECT_EQ(marks, expected);

  EXPECT_EQ(pl::CueTime("00:00:00"), 0);
  EXPECT_EQ(pl::CueTime("123:04:05"), (123 * 60 + 4) * 1000);
  for (const char *bad : {"", "1:2", "aa:00:00", "00:60:00", "00:00:75", "-1:00:00", "1:2:3:4", "9999999999:00:00"})
    EXPECT_EQ(pl::CueTime(bad), -1) << bad;
}

// A sheet of several FILEs names each track after the album performer in force where it stands:
// a PERFORMER line after a FILE applies to that file's tracks, not to the ones before it.
TEST_F(ListsFixture, CueAlbumPerformerIsTheOneInForceWhereTheTrackStands) {
  const QByteArray sheet =
      "REM two sides\r\nTITLE \"Album\"\r\nFILE \"one.mkv\" WAVE\r\nPERFORMER \"Artist One\"\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"A1\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"A2\"\r\n    PERFORMER \"Guest\"\r\n    INDEX 01 00:05:00\r\n"
      "FILE \"two.mkv\" WAVE\r\nPERFORMER \"Artist Two\"\r\n"
      "  TRACK 03 AUDIO\r\n    TITLE \"B1\"\r\n    INDEX 01 00:00:00\r\n"
      "FILE \"three.mp3\" MP3\r\n"
      "  TRACK 04 AUDIO\r\n    TITLE \"C1\"\r\n    INDEX 01 00:00:00\r\n";
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromCUE(file("sides.cue", sheet)));
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    for (const TBookMark &b : list.Entries.At(i)->Bookmarks) names << list.Entries.At(i)->Name() + ": " + b.Name;
  EXPECT_EQ(names, (QStringList{"one.mkv: [ 0:00:00 ] Artist One - A1", "one.mkv: [ 0:00:05 ] Guest - A2",
                                "two.mkv: [ 0:00:00 ] Artist Two - B1", "three.mp3: [ 0:00:00 ] Artist Two - C1"}));
}

// The first new entry of a sheet plays from its first track; a file already listed gets no
// second entry and no bookmarks, and nothing starts.
TEST_F(ListsFixture, CueStartsItsFirstTrackUnlessTheFileIsListed) {
  const QByteArray sheet = "FILE \"album.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:02:00\n TRACK 02 AUDIO\n  INDEX 01 00:09:00\n";
  FakePlayer player(host);
  TPlayList list(host, &player);
  ASSERT_TRUE(list.AddFromCUE(file("album.cue", sheet)));
  ASSERT_EQ(player.played, QStringList{dir + "/album.flac"});
  EXPECT_EQ(player.position, 2000);
  EXPECT_EQ(list.Entries.At(0)->Bookmarks.size(), 2u);

  player.played.clear();
  host.current.clear();
  ASSERT_TRUE(list.AddFromCUE(dir + "/album.cue"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Entries.At(0)->Bookmarks.size(), 2u);
  EXPECT_TRUE(player.played.isEmpty());
}

// What other players and readers of this player's lists meet: paths relative to the list's
// folder when below it, else absolute; lengths in whole seconds; PLS numbered from 1.
TEST_F(ListsFixture, WrittenListsReadBackAndHaveTheirForm) {
  TPlayList list(host, nullptr);
  list.AddList({dir + "/one.mkv", dir + "/sub/four.mkv", other + "/far.mkv", dir + QString::fromUtf8("/Дождь.mkv")}, dplEnd);
  ASSERT_EQ(list.Count(), 4);
  list.Entries.At(0)->Duration = 95400;
  list.Entries.At(0)->Title = "Mr. Smith - Song";
  list.Entries.At(1)->Duration = 94600;
  list.Entries.At(2)->Title = "Two\r\nlines";

  const QString m3u = dir + "/out.m3u";
  ASSERT_TRUE(list.SaveToM3U(m3u));
  EXPECT_EQ(QString::fromUtf8(qxtest::readFile(m3u)),
            "#EXTM3U\r\n#EXTINF:95,Mr. Smith - Song\r\none.mkv\r\n#EXTINF:95,four.mkv\r\nsub/four.mkv\r\n"
            "#EXTINF:-1,Two  lines\r\n" + other + "/far.mkv\r\n" +
                QString::fromUtf8("#EXTINF:-1,Дождь.mkv\r\nДождь.mkv\r\n"));
  const QString pls = dir + "/out.pls";
  ASSERT_TRUE(list.SaveToPLS(pls));
  EXPECT_EQ(QString::fromUtf8(qxtest::readFile(pls)),
            "[playlist]\r\nFile1=one.mkv\r\nTitle1=Mr. Smith - Song\r\nLength1=95\r\n"
            "File2=sub/four.mkv\r\nTitle2=four\r\nLength2=95\r\n"
            "File3=" + other + "/far.mkv\r\nTitle3=Two  lines\r\nLength3=0\r\n" +
                QString::fromUtf8("File4=Дождь.mkv\r\nTitle4=Дождь\r\nLength4=0\r\n") + "NumberOfEntries=4\r\nVersion=2\r\n");

  for (const QString &path : {m3u, pls}) {
    SCOPED_TRACE(path.toStdString());
    TPlayList back(host, nullptr);
    ASSERT_TRUE(path.endsWith("m3u") ? back.AddFromM3U(path) : back.AddFromPLS(path));
    ASSERT_EQ(back.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(back.Entries.At(i)->FullPath, list.Entries.At(i)->FullPath);
  }
  // A Windows path of a list made elsewhere (no such file here) is written back as it was; a
  // name that cannot stand on a line of its own goes as a file URL.
  qxtest::writeFile(dir + "/line\nbreak.mkv", "x");
  TPlayList foreign(host, nullptr);
  ASSERT_TRUE(foreign.AddFromM3U(file("win.m3u", "C:\\Music\\gone.mkv\r\nfile://" + QUrl::toPercentEncoding(dir + "/line\nbreak.mkv", "/") + "\r\n")));
  ASSERT_EQ(foreign.Count(), 2);
  ASSERT_TRUE(foreign.SaveToM3U(m3u));
  const QString written = QString::fromUtf8(qxtest::readFile(m3u));
  EXPECT_TRUE(written.contains("\r\nC:/Music/gone.mkv\r\n")) << written.toStdString();
  EXPECT_TRUE(written.contains("\r\nfile://" + dir + "/line%0Abreak.mkv\r\n")) << written.toStdString();
  TPlayList again(host, nullptr);
  ASSERT_TRUE(again.AddFromM3U(m3u));
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Entries.At(1)->FullPath, dir + "/line\nbreak.mkv");
  // A list that cannot be written says why and leaves nothing behind.
  QString error;
  EXPECT_FALSE(list.SaveToM3U(dir + "/no/such/folder/x.m3u", &error));
  EXPECT_FALSE(error.isEmpty());
}

// Broken lines, junk, a 50 MB line, a CUE without FILE or with a missing one, lists that name
// themselves: readable entries are kept, the rest is logged, nothing hangs.
TEST_F(ListsFixture, DamagedAndHostileListsKeepWhatIsReadable) {
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk += char((i * 7919) % 256);
  // A line far past the bound a line may have (the read of a list this size is quick also on a
  // busy machine: its bound is not what is tested here).
  const QByteArray huge = QByteArray(4 * 1024 * 1024, 'a');
  const struct Case {
    const char *name;
    QByteArray bytes;
    QStringList expected;
    QString logged;  // part of a log line saying what was skipped
  } cases[] = {
      {"in.m3u", "one.mkv\n" + junk + "\ntwo.mkv\n", {"one.mkv|one.mkv", "two.mkv|two.mkv"}, "skipped: control characters"},
      {"in.m3u", "one.mkv\n" + huge + "\ntwo.mkv", {"one.mkv|one.mkv", "two.mkv|two.mkv"}, "skipped: line of 4194304 characters"},
      {"in.pls", "[playlist]\nFile1=" + huge + "\nFile2=two.mkv\n", {"two.mkv|two.mkv"}, "skipped: line of"},
      {"in.lst", junk + "\none.mkv\n", {"one.mkv|one.mkv"}, "skipped: control characters"},
      {"in.asx", junk, {}, "XML error"},
      {"in.cue", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", {}, "no FILE line"},
      {"in.cue", "FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nFILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 bad\n",
       {"album.flac|album.flac"}, "Unable to found music file: \"gone.flac\""},
      {"self.m3u", "#EXTM3U\nself.m3u\none.mkv\n", {"self.m3u|self.m3u", "one.mkv|one.mkv"}, "Playlist cycle skipped"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.logged.toStdString());
    host.log.clear();
    host.osd.clear();
    TPlayList list(host, nullptr);
    QElapsedTimer t;
    t.start();
    list.AddList({file(c.name, c.bytes)}, dplEnd);
    EXPECT_LT(t.elapsed(), 60000) << "a hang guard: generous for loaded machines";
    EXPECT_EQ(entries(list), c.expected);
    EXPECT_TRUE(host.log.join('\n').contains(c.logged)) << host.log.join('\n').left(3000).toStdString();
    EXPECT_TRUE(host.osd.isEmpty());
  }
}

// Lists inside lists of other formats are read within the same bounds: an M3U naming a PLS
// naming a CUE, and two lists naming each other.
TEST_F(ListsFixture, NestedListsOfEveryFormat) {
  file("inner.cue", "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  file("middle.pls", "[playlist]\nFile1=two.mkv\nFile2=inner.cue\n");
  const QString outer = file("outer.m3u", "#EXTM3U\none.mkv\nmiddle.pls\n");
  file("a.lst", "b.asx\none.mkv\n");
  const QString a = dir + "/a.lst";
  file("b.asx", "<asx><entry><ref href=\"a.lst\"/></entry><entry><ref href=\"two.mkv\"/></entry></asx>");
  host.prefs.SetBool("Playlist.AddDoublet", true);
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromM3U(outer));
  EXPECT_EQ(entries(list), (QStringList{"one.mkv|one.mkv", "two.mkv|two.mkv", "album.flac|album.flac", "inner.cue|inner.cue",
                                        "middle.pls|middle.pls"}));
  EXPECT_EQ(list.Entries.At(2)->Bookmarks.size(), 1u);
  TPlayList cycle(host, nullptr);
  host.log.clear();
  ASSERT_TRUE(cycle.AddFromLST(a));
  EXPECT_EQ(entries(cycle), (QStringList{"a.lst|a.lst", "two.mkv|two.mkv", "b.asx|b.asx", "one.mkv|one.mkv"}));
  EXPECT_TRUE(host.log.contains(" Playlist cycle skipped: " + a));
}

}  // namespace

namespace {

// A line starting with ':' names a file below the list's folder: Qt would take it as one of
// the program's own resources, which a list must never reach.
TEST_F(ListsFixture, ColonNamesStayInTheListsFolder) {
  for (const QString &line : {QStringLiteral(":/x.mkv"), QStringLiteral(":\\x.mkv"), QStringLiteral(":/M- ")})
    EXPECT_TRUE(pl::ResolveListPath(line, dir).startsWith(dir + "/:/")) << line.toStdString();
}

}  // namespace

// A long list reads its folders from one listing each: every kind of name must resolve as the
// single-path answer does (files, folders, links to files, broken links, hidden files, names
// missing where they point but present beside the list).
TEST(ListedFolders, LongListsResolveAsSinglePaths) {
  const QString dir = qxtest::freshDir("listed");
  const QString media = dir + "/media";
  const QString gone = dir + "/gone";  // a folder that does not exist
  QStringList names;
  for (int i = 0; i < 300; ++i) {
    const QString name = QStringLiteral("Film %1.mkv").arg(i);
    names << name;
    switch (i % 6) {
      case 0: qxtest::writeFile(media + "/" + name, "x"); break;            // present
      case 1: qxtest::writeFile(dir + "/" + name, "x"); break;              // beside the list only
      case 2: QDir().mkpath(dir + "/" + name); break;                      // a folder beside: not a file
      case 3:                                                              // a link beside to a file
        qxtest::writeFile(dir + "/target" + QString::number(i), "x");
        QFile::link(dir + "/target" + QString::number(i), dir + "/" + name);
        break;
      case 4:  // a broken link where it points, a file beside
        QFile::link(dir + "/nothing", media + "/" + name);
        qxtest::writeFile(dir + "/" + name, "x");
        break;
      default: break;                                                      // nowhere
    }
  }
  // Present where they point and beside: the names where they point win.
  qxtest::writeFile(media + "/.hidden.mkv", "x");
  qxtest::writeFile(dir + "/.hidden.mkv", "x");
  QDir().mkpath(media + "/sub");
  qxtest::writeFile(dir + "/sub", "x");
  QByteArray m3u;
  QStringList lines;
  for (int i = 0; i < names.size(); ++i) {
    // Present and broken-link names point into media/, the others into a missing folder.
    const QString folder = (i % 6 == 0 || i % 6 == 4) ? media : gone;
    lines << folder + "/" + names.at(i);
  }
  lines << media + "/.hidden.mkv" << media + "/sub" << QStringLiteral("media/Film 0.mkv")
        << QStringLiteral("media/Film 1.mkv");
  for (const QString &line : lines) m3u += line.toUtf8() + "\n";
  const pl::ListRead read = pl::ReadM3U(m3u, dir);
  ASSERT_EQ(read.items.size(), size_t(lines.size()));
  for (int i = 0; i < lines.size(); ++i)
    EXPECT_EQ(read.items[size_t(i)].path, pl::ResolveListPath(lines.at(i), dir)) << lines.at(i).toStdString();
  // The expected answers, spelled out for the kinds above.
  EXPECT_EQ(read.items[0].path, media + "/Film 0.mkv");
  EXPECT_EQ(read.items[1].path, dir + "/Film 1.mkv");
  EXPECT_EQ(read.items[2].path, gone + "/Film 2.mkv");
  EXPECT_EQ(read.items[3].path, dir + "/Film 3.mkv");
  EXPECT_EQ(read.items[4].path, dir + "/Film 4.mkv");
  EXPECT_EQ(read.items[5].path, gone + "/Film 5.mkv");
  EXPECT_EQ(read.items[300].path, media + "/.hidden.mkv");
  EXPECT_EQ(read.items[301].path, media + "/sub");
  EXPECT_EQ(read.items[302].path, media + "/Film 0.mkv");
  EXPECT_EQ(read.items[303].path, dir + "/Film 1.mkv");
  // What the reading found is what the disk says (a folder counts: it exists).
  for (const pl::ListItem &item : read.items)
    EXPECT_EQ(item.found, QFileInfo::exists(item.path)) << item.path.toStdString();
}

// Absolute paths come out as QDir::cleanPath makes them, whether they needed cleaning or not.
TEST(ListedFolders, AbsolutePathsAreCleaned) {
  const QStringList names = {"/a/b.mkv", "/a//b.mkv", "//a/b.mkv", "/a/./b.mkv", "/a/../b.mkv",
                             "/a/b.mkv/", "/a/.../b.mkv", "/a/.b/c..", "/./x", "/..", "/a/b/.",
                             "/a/b/..", "/", "/a\\b.mkv", "/a/b.mkv/.", "/ .", "/a/.. /b"};
  QByteArray m3u;
  for (const QString &name : names) m3u += name.toUtf8() + "\n";
  const pl::ListRead read = pl::ReadM3U(m3u, QStringLiteral("/nowhere"));
  ASSERT_EQ(read.items.size(), size_t(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    const QString expected = QDir::cleanPath(QString(names.at(i)).replace(u'\\', u'/'));
    EXPECT_EQ(pl::ResolveListPath(names.at(i), QString()), expected) << names.at(i).toStdString();
    EXPECT_EQ(read.items[size_t(i)].path, expected) << names.at(i).toStdString();
  }
}
