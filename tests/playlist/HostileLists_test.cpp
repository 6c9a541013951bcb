// Hostile list files read into the playlist: nesting as deep as the file allows, addresses of
// the engine's own protocols, and lists full of entries of types the player does not play.
#include "PlaylistFakes.h"
#include "playlist/ForeignLists.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace pl = qx::playlist;

namespace {

QByteArray hostileUtf16(const QString &text) {
  QByteArray b("\xFF\xFE", 2);
  b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return b;
}

// An ASX whose one ENTRY holds `depth` nested elements, with the REF at the bottom (or none).
QByteArray deepAsx(int depth, bool withRef) {
  QByteArray xml = "<asx version=\"3.0\"><entry>";
  xml.reserve(depth * 8 + 200);
  for (int i = 0; i < depth; ++i) xml += "<a>";
  if (withRef) xml += "<ref href=\"one.mkv\"/>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  xml += "</entry><entry><ref href=\"two.mkv\"/></entry></asx>";
  return xml;
}

// Nesting far deeper than any stack could take one call per level (the file is some 2.5 MB,
// well below the list size limit).
TEST(HostileLists, DeeplyNestedAsxEntriesAreWalkedWithoutRecursion) {
  const QString dir = qxtest::freshDir(QStringLiteral("deep"));
  const struct Case {
    const char *name;
    bool withRef;
    QStringList expected;
  } cases[] = {
      {"REF at the bottom", true, {dir + "/one.mkv", dir + "/two.mkv"}},
      {"no REF at all", false, {dir + "/two.mkv"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const pl::ListRead read = pl::ReadASX(deepAsx(300000, c.withRef), dir);
    QStringList got;
    for (const pl::ListItem &item : read.items) got << item.path;
    EXPECT_EQ(got, c.expected);
  }
}

// The first REF in document order, a child before its own children and before later siblings.
TEST(HostileLists, AsxTakesTheFirstRefInDocumentOrder) {
  const QString dir = qxtest::freshDir(QStringLiteral("order"));
  const QByteArray xml =
      "<ASX><Entry><x><y/><z><Ref HREF=\"a.mkv\"/></z></x><ref href=\"b.mkv\"/></Entry>"
      "<Entry><!-- c --><w>text</w><REF href=\"c.mkv\"/><q><ref href=\"d.mkv\"/></q></Entry></ASX>";
  const pl::ListRead read = pl::ReadASX(xml, dir);
  QStringList got;
  for (const pl::ListItem &item : read.items) got << QFileInfo(item.path).fileName();
  EXPECT_EQ(got, (QStringList{"a.mkv", "c.mkv"}));
}

// What a list may name: files, folders and network addresses; never the engine's protocols.
TEST(HostileLists, OnlyFilesAndNetworkAddressesComeFromAList) {
  const struct Case {
    const char *line;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:9/live.mp3", true},
      {"HTTPS://example.invalid/a.mkv", true},
      {"rtsp://127.0.0.1/cam", true},
      {"mms://127.0.0.1/old", true},
      {"ftp://127.0.0.1/a.mkv", true},
      {"/media/clips/a.mkv", true},
      {"/media/odd name with av://inside.mkv", true},
      {"av://lavfi:sine", false},
      {"lavf://file:/etc/passwd", false},
      {"fd://0", false},
      {"fdclose://3", false},
      {"edl://a.mkv;/etc/passwd", false},
      {"memory://hello", false},
      {"appending:///etc/passwd", false},
      {"dvd://0", false},
      {"bd://0", false},
      {"cdda://", false},
      {"v4l2://", false},
      {"null://", false},
      {"mf://*.png", false},
      {"Lavf://file:/etc/passwd", false},
      {"unknown-scheme://x", false},
  };
  for (const Case &c : cases) EXPECT_EQ(pl::ListPathAllowed(QString::fromUtf8(c.line)), c.allowed) << c.line;
}

TEST(HostileLists, EveryListFormatDropsEngineProtocols) {
  const QString dir = qxtest::freshDir(QStringLiteral("proto"));
  qxtest::writeFile(dir + "/one.mkv", "x");
  const QByteArray bad[] = {"av://lavfi:sine", "lavf://file:/etc/passwd", "fd://0", "edl://one.mkv;/etc/passwd",
                            "memory://x", "appending:///etc/passwd"};
  QByteArray m3u = "#EXTM3U\n", lst, pls = "[playlist]\n", asx = "<asx>";
  int n = 0;
  for (const QByteArray &b : bad) {
    m3u += b + "\n";
    lst += b + "\n";
    pls += "File" + QByteArray::number(++n) + "=" + b + "\n";
    asx += "<entry><ref href=\"" + b + "\"/></entry>";
  }
  m3u += "one.mkv\nhttp://127.0.0.1:9/x.mp3\n";
  lst += "one.mkv\nhttp://127.0.0.1:9/x.mp3\n";
  pls += "File20=one.mkv\nFile21=http://127.0.0.1:9/x.mp3\n";
  asx += "<entry><ref href=\"one.mkv\"/></entry><entry><ref href=\"http://127.0.0.1:9/x.mp3\"/></entry></asx>";
  QString qxp;
  for (const QByteArray &b : bad) qxp += QString::fromUtf8(b) + "\r\n>N x\r\n>D 0\r\n\r\n";
  qxp += dir + "/one.mkv\r\n\r\nhttp://127.0.0.1:9/x.mp3\r\n\r\n";
  const struct Case {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"list.m3u", m3u}, {"list.lst", lst}, {"list.pls", pls}, {"list.asx", asx}, {"list.qxp", hostileUtf16(qxp)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakePlaylistHost host;
    TPlayList list(host, nullptr);
    const QString path = qxtest::writeFile(dir + "/" + c.name, c.bytes);
    ASSERT_TRUE(QString(c.name).endsWith("qxp") ? list.AddFromQXP(path)
                : QString(c.name).endsWith("m3u") ? list.AddFromM3U(path)
                : QString(c.name).endsWith("lst") ? list.AddFromLST(path)
                : QString(c.name).endsWith("pls") ? list.AddFromPLS(path)
                                                  : list.AddFromASX(path));
    QStringList got;
    for (int i = 0; i < list.Count(); ++i) got << list.Entries.At(i)->FullPath;
    EXPECT_EQ(got, (QStringList{dir + "/one.mkv", "http://127.0.0.1:9/x.mp3"}));
  }
}

// Entries of a type the player does not play are skipped one by one in the log, and the user
// hears of them once for the whole list, with their number, not once per entry.
TEST(HostileLists, UnsupportedEntriesOfAListAreSaidOnce) {
  const QString dir = qxtest::freshDir(QStringLiteral("unsupported"));
  qxtest::writeFile(dir + "/one.mkv", "x");
  QByteArray m3u;
  for (int i = 0; i < 300; ++i) {
    const QByteArray name = "junk" + QByteArray::number(i) + ".qqq";
    qxtest::writeFile(dir + "/" + QString::fromLatin1(name), "x");
    m3u += name + "\n";
  }
  m3u += "one.mkv\n";
  const QString path = qxtest::writeFile(dir + "/list.m3u", m3u);
  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  ASSERT_TRUE(list.AddFromM3U(path));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.size() << " alerts";
  EXPECT_EQ(host.osd.size(), 1) << host.osd.join('|').toStdString();
  EXPECT_EQ(host.log.filter(QStringLiteral("AddEntry - Failed file type check: ")).size(), 300);
  EXPECT_EQ(host.log.filter(QStringLiteral(" 300 entries of unsupported type skipped: ") + path).size(), 1);
  // A single file added by itself still gets its own alert.
  ASSERT_FALSE(list.AddEntry(dir + "/junk0.qqq", QString(), true, false));
  EXPECT_EQ(host.alerts, QStringList{"{FailedTypeCheck}"});
}

// The own list format keeps the limits of the others: a file past the size limit is not read
// at all, a line longer than any path is no entry.
TEST(HostileLists, QxpListsKeepTheSizeAndLineLimits) {
  const QString dir = qxtest::freshDir(QStringLiteral("qxpcaps"));
  const QString clip = qxtest::writeFile(dir + "/one.mkv", "x");
  {
    SCOPED_TRACE("past the size limit");
    const QString path = qxtest::writeFile(dir + "/big.qxp", hostileUtf16(clip + "\r\n\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(pl::kMaxListFileBytes + 2));  // sparse: blanks of U+0000 after the entry
    f.close();
    FakePlaylistHost host;
    TPlayList list(host, nullptr);
    EXPECT_FALSE(list.AddFromQXP(path));
    EXPECT_EQ(list.Count(), 0);
  }
  {
    SCOPED_TRACE("a line past the line limit");
    const QString longLine = "/" + QString(pl::kMaxListLine + 1, u'a') + ".mkv";
    const QString path = qxtest::writeFile(dir + "/long.qxp", hostileUtf16(longLine + "\r\n>N x\r\n\r\n" + clip + "\r\n\r\n"));
    FakePlaylistHost host;
    TPlayList list(host, nullptr);
    EXPECT_TRUE(list.AddFromQXP(path));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entries.At(0)->FullPath, clip);
  }
}

// Names given to the player that it does not play are said on the display, once for the add.
TEST(HostileLists, NamesOfUnsupportedTypesAreSaidOnceForTheAdd) {
  const QString dir = qxtest::freshDir(QStringLiteral("names"));
  const QString clip = qxtest::writeFile(dir + "/one.mkv", "x");
  const struct Case {
    const char *name;
    QStringList names;
    int skipped;
  } cases[] = {
      {"one name", {dir + "/list.m3u8"}, 1},
      {"several", {dir + "/list.m3u8", clip, dir + "/a.qqq", dir + "/b.qqq"}, 3},
      {"nothing unsupported", {clip}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString &n : c.names) qxtest::writeFile(n, "#EXTM3U\n");
    qxtest::writeFile(clip, "x");
    FakePlaylistHost host;
    TPlayList list(host, nullptr);
    list.AddList(c.names, dplEnd, QString());
    EXPECT_EQ(host.osd.size(), c.skipped > 0 ? 1 : 0) << host.osd.join('|').toStdString();
    EXPECT_TRUE(host.alerts.isEmpty());
    if (c.skipped > 0)
      EXPECT_EQ(host.log.filter(QStringLiteral(" %1 entries of unsupported type skipped").arg(c.skipped)).size(), 1);
  }
}

}  // namespace
