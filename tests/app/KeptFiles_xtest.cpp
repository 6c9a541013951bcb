// The user's own files in the real player on a real X server: a screenshot never takes the
// place of a file already there (two films of one base name shot at one position give two
// files; on a full disk the older file stays and the user is told), and a film of a long name
// can be shot; a list entry whose name holds a line break is not written so that it reads back
// as other entries; a name whose bytes are not valid UTF-8, and a FIFO named as media, are
// reported as such, not as "not found".
#include "XProgram.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {

QStringList filesIn(const QString &dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) out << QFileInfo(it.next()).fileName();
  out.sort();
  return out;
}

// A clip of 10 s, 320 x 240, of an ffmpeg lavfi source with its options ("color=c=blue") and a
// filter after it (a plain colour gives a small picture, noise a large one).
bool makeClip(const QString &path, const QString &source, const QString &filter = QString()) {
  const QString input = source + (source.contains(u'=') ? u':' : u'=') + QStringLiteral("size=320x240:rate=10:duration=10") +
                        (filter.isEmpty() ? QString() : u',' + filter);
  return ffmpeg({"-f", "lavfi", "-i", input, "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", path});
}

class KeptFilesProgram : public ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    if (!mounted.isEmpty()) ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
  }
  // Screenshots go to `dir` as PNG.
  void shootInto(const QString &dir) {
    prepareSettings([&](CXMLPrefs &p) {
      p.SetString(QStringLiteral("App.ScreenShotDir"), dir);
      p.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);
    });
  }
  // Plays `film`, pauses it at 5 s, takes a screenshot with F12 and ends the player; the
  // session log's lines.
  QStringList shootAt5s(const QString &film) {
    const QString log = enableSessionLog(xdg);
    useEngineSocket();
    QProcess *p = start({film});
    const quint64 w = findWindow(QFileInfo(film).fileName(), 20000);
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(waitForPositionMoved(ipc));
    key(w, QStringLiteral("space"));
    EXPECT_TRUE(waitForPaused(ipc));
    EXPECT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 5, QStringLiteral("absolute"), QStringLiteral("exact")}));
    EXPECT_TRUE(waitForSeekEnd(ipc));
    EXPECT_TRUE(waitFor([&] { return std::abs(mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() - 5) < 0.01; }, 10000));
    key(w, QStringLiteral("F12"));
    EXPECT_GE(waitForLogLine(log, QStringLiteral("-TfrMain.ScreenShot(False)")), 0) << "the screenshot did not end";
    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(20000));
    return sessionLogLines(log);
  }
  QString mounted;
};

TEST_F(KeptFilesProgram, TwoFilmsOfOneNameShotAtOnePositionGiveTwoFiles) {
  const QString shots = qxtest::freshDir(QStringLiteral("shots"));
  const QString a = qxtest::freshDir(QStringLiteral("A")) + QStringLiteral("/film.mkv");
  const QString b = qxtest::freshDir(QStringLiteral("B")) + QStringLiteral("/film.mkv");
  ASSERT_TRUE(makeClip(a, QStringLiteral("testsrc")));
  ASSERT_TRUE(makeClip(b, QStringLiteral("color=c=blue")));
  shootInto(shots);
  if (HasFatalFailure()) return;

  shootAt5s(a);
  const QStringList first = filesIn(shots);
  ASSERT_EQ(first.size(), 1) << first.join(u' ').toStdString();
  const QByteArray older = qxtest::readFile(shots + u'/' + first.first());
  ASSERT_FALSE(older.isEmpty());
  shootAt5s(b);
  // The second shot takes the next free name; the first file is as it was.
  const QString stem = QFileInfo(first.first()).completeBaseName();
  QStringList both{first.first(), stem + QStringLiteral(" (2).png")};
  both.sort();
  EXPECT_EQ(filesIn(shots), both);
  EXPECT_EQ(qxtest::readFile(shots + u'/' + first.first()), older);
  QImage second;
  EXPECT_TRUE(second.load(shots + u'/' + stem + QStringLiteral(" (2).png")));
  EXPECT_LE(diff(second.pixel(160, 120), qRgb(0, 0, 255)), 12) << "the second file is not the blue film's picture";
}

// A film whose name takes nearly all of the 255 bytes a name may have, in two-byte characters:
// each shot's name gives up the end of the base (whole characters) so that it fits, the stamp
// and the " (2)" of the second shot at one position kept.
TEST_F(KeptFilesProgram, ALongFilmNameGivesUpTheEndOfItsBaseInTheShotsName) {
  const QString shots = qxtest::freshDir(QStringLiteral("longshots"));
  const QString base = QString(125, QChar(0xe9));  // 250 bytes
  const QString film = qxtest::freshDir(QStringLiteral("long")) + u'/' + base + QStringLiteral(".mkv");
  ASSERT_TRUE(makeClip(film, QStringLiteral("color=c=blue")));
  shootInto(shots);
  if (HasFatalFailure()) return;
  shootAt5s(film);
  shootAt5s(film);
  // 255 - 16 bytes of "-0-00-05-000.png" leave 239 for the base: 119 whole characters; with
  // " (2)" 235: 117.
  QStringList expected{base.left(119) + QStringLiteral("-0-00-05-000.png"),
                       base.left(117) + QStringLiteral("-0-00-05-000 (2).png")};
  expected.sort();
  EXPECT_EQ(filesIn(shots), expected);
  for (const QString &name : filesIn(shots)) EXPECT_LE(QFile::encodeName(name).size(), 255);
}

// A small file system that the first shot leaves full: the second shot (a larger picture, of a
// film of the same name at the same position) fails, the user is told, and the folder holds
// the first shot as it was and nothing else.
TEST_F(KeptFilesProgram, AShotOnAFullDiskKeepsTheOlderFileAndSaysSo) {
  const QString shots = qxtest::freshDir(QStringLiteral("fulldisk"));
  if (::mount("tmpfs", QFile::encodeName(shots).constData(), "tmpfs", 0, "size=2m,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
  mounted = shots;
  const QString a = qxtest::freshDir(QStringLiteral("A")) + QStringLiteral("/film.mkv");
  const QString b = qxtest::freshDir(QStringLiteral("B")) + QStringLiteral("/film.mkv");
  ASSERT_TRUE(makeClip(a, QStringLiteral("color=c=blue")));
  ASSERT_TRUE(makeClip(b, QStringLiteral("testsrc2"), QStringLiteral("noise=alls=100:allf=t")));
  shootInto(shots);
  if (HasFatalFailure()) return;

  shootAt5s(a);
  const QStringList first = filesIn(shots);
  ASSERT_EQ(first.size(), 1) << first.join(u' ').toStdString();
  const QByteArray older = qxtest::readFile(shots + u'/' + first.first());
  ASSERT_FALSE(older.isEmpty());
  // Fill what is left.
  {
    QFile filler(shots + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  const QStringList lines = shootAt5s(b);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains(QLatin1String("->Not saved:")); }))
      << "the failed shot was not reported";
  QStringList kept{first.first(), QStringLiteral("filler")};
  kept.sort();
  EXPECT_EQ(filesIn(shots), kept);
  EXPECT_EQ(qxtest::readFile(shots + u'/' + first.first()), older);
}

// A name with a line break plays, but the kept list does not hold it as two broken entries;
// the entry beside it is kept.
TEST_F(KeptFilesProgram, ANameWithALineBreakIsNotKeptAsOtherEntries) {
  const QString dir = qxtest::freshDir(QStringLiteral("names"));
  const QString plain = dir + QStringLiteral("/plain.mkv"), broken = dir + QStringLiteral("/two\nlines.mkv");
  ASSERT_TRUE(makeClip(plain, QStringLiteral("color=c=blue")));
  ASSERT_TRUE(QFile::copy(plain, broken));
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({plain, broken});
  const quint64 w = findWindow(QStringLiteral("plain.mkv"), 20000);
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  ASSERT_GT(bytes.size(), 2);
  const QStringList lines =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
          .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  EXPECT_TRUE(lines.contains(plain)) << bytes.toStdString();
  EXPECT_FALSE(lines.contains(dir + QStringLiteral("/two"))) << "the name was written as two entries";
  EXPECT_FALSE(lines.contains(QStringLiteral("lines.mkv"))) << "the name was written as two entries";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Not kept in the list file, its name holds a line break")), 0);
}

// A file whose name is not valid UTF-8 (a Latin-1 "é") cannot be opened as it is: the player
// says so, not that the file is missing.
TEST_F(KeptFilesProgram, ANameNotValidUtf8IsToldAsSuch) {
  const QString dir = qxtest::freshDir(QStringLiteral("latin1"));
  const QString clip = dir + QStringLiteral("/clip.mkv");
  ASSERT_TRUE(makeClip(clip, QStringLiteral("color=c=blue")));
  ASSERT_EQ(::rename(QFile::encodeName(clip).constData(), (QFile::encodeName(dir) + "/caf\xe9.mkv").constData()), 0);
  const QString log = enableSessionLog(xdg);
  start({dir});
  const int at = waitForLogLine(log, QStringLiteral("Core.Alert("));
  ASSERT_GE(at, 0) << "nothing was said";
  const QString said = sessionLogLines(log).value(at);
  EXPECT_TRUE(said.contains(QStringLiteral("not valid UTF-8"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("is not found"))) << said.toStdString();
}

// A FIFO named as media is told as what it is, not as missing, and does not join the list:
// nothing opens it, and the film named after it plays.
TEST_F(KeptFilesProgram, AFifoNamedAsMediaIsToldAsSuchAndNotListed) {
  const QString dir = qxtest::freshDir(QStringLiteral("fifo"));
  const QString clip = dir + QStringLiteral("/clip.mkv"), fifo = dir + QStringLiteral("/pipe.mkv");
  ASSERT_TRUE(makeClip(clip, QStringLiteral("color=c=blue")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({fifo, clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"), 20000);
  ASSERT_NE(w, 0u) << "the film after the FIFO did not play";
  const int at = waitForLogLine(log, QStringLiteral("Core.Alert("));
  ASSERT_GE(at, 0) << "nothing was said";
  const QString said = sessionLogLines(log).value(at);
  EXPECT_TRUE(said.contains(english(QStringLiteral("Core.Alert.NotRegularFile")))) << said.toStdString();
  EXPECT_TRUE(said.contains(fifo)) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("is not found"))) << said.toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray kept = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  const QString list = QString::fromUtf16(reinterpret_cast<const char16_t *>(kept.constData() + 2), (kept.size() - 2) / 2);
  EXPECT_TRUE(list.contains(clip)) << list.toStdString();
  EXPECT_FALSE(list.contains(fifo)) << "the FIFO joined the list";
}

}  // namespace
