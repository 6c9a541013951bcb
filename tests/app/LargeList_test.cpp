// The player program given a list file of hundreds of thousands of lines on its command line:
// the list is read off the GUI thread, so the program answers and plays the first entry while
// the rest are still being added, and it ends at once when asked in the middle.
#include "QxRun.h"
#include "platform/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using qxapp::Install;

namespace {

class LargeList : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Install::make();
    ASSERT_TRUE(app.addRenderer());
    qputenv("QX_RENDERER_OPTIONS", "ao=null");
    // The clip first, then names of files that are not there: the list's size is what counts.
    QByteArray m3u = "#EXTM3U\n" + qxtest::media(QStringLiteral("short1.mkv")).toUtf8() + '\n';
    m3u.reserve(kLines * 40);
    for (int i = 1; i < kLines; ++i)
      m3u += QStringLiteral("/nonexistent/dir%1/file%2.mkv\n").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0')).toUtf8();
    list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("large")) + QStringLiteral("/large.m3u"), m3u);
  }
  void TearDown() override {
    if (proc.state() != QProcess::NotRunning) {
      proc.kill();
      proc.waitForFinished();
    }
  }
  // Index of the first log line starting with `start` (trimmed), -1 when there is none.
  static qsizetype lineOf(const QStringList &lines, const QString &start) {
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].trimmed().startsWith(start)) return i;
    return -1;
  }
  bool waitForLine(const QString &start, int ms) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (lineOf(app.logLines(), start) >= 0) return true;
      if (proc.state() == QProcess::NotRunning) return false;
      QThread::msleep(50);
    }
    return false;
  }

  static constexpr int kLines = 300000;
  Install app;
  QProcess proc;
  QString list;
};

// Read on the GUI thread, the list held the start-up (and the window) until its last entry was
// in; now the message loop runs, the display counts the entries in and the clip plays first.
TEST_F(LargeList, IsAddedWhileTheProgramAnswers) {
  // IgnorePlaylist: the kept list is neither read nor written, so no save of it takes turns.
  app.start(proc, {QStringLiteral("IgnorePlaylist"), list});
  ASSERT_TRUE(proc.waitForStarted());
  const QString done = QStringLiteral("%1 of %1 item(s) added").arg(kLines);
  ASSERT_TRUE(waitForLine(done, 240000)) << "the list was not read whole";
  const QStringList lines = app.logLines();
  const qsizetype responsive = lineOf(lines, QStringLiteral("=== Application is responsible"));
  const qsizetype progress = lineOf(lines, QStringLiteral("Progress: Adding the playlist large.m3u: "));
  const qsizetype played = lineOf(lines, QStringLiteral("+TPlayer.PlayFile(") + qxtest::media(QStringLiteral("short1.mkv")));
  const qsizetype added = lineOf(lines, done);
  ASSERT_GE(responsive, 0);
  EXPECT_LT(responsive, added) << "the start-up waited for the whole list";
  EXPECT_GE(progress, 0) << "no progress on the display";
  EXPECT_LT(progress, added);
  ASSERT_GE(played, 0);
  EXPECT_LT(played, added) << "the first entry waited for the whole list";
  proc.terminate();
  EXPECT_TRUE(proc.waitForFinished(60000));
}

// The end asked for in the middle of the list ends the read: no further entries, no hang.
TEST_F(LargeList, EndInTheMiddleStopsTheRead) {
  app.start(proc, {QStringLiteral("IgnorePlaylist"), list});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitForLine(QStringLiteral("Progress: Adding the playlist large.m3u: "), 120000));
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000)) << "the program did not end while adding";
  EXPECT_EQ(proc.exitCode(), 0);
  const QStringList lines = app.logLines();
  EXPECT_GE(lineOf(lines, QStringLiteral("Playlist reading cancelled: ") + list), 0);
  EXPECT_LT(lineOf(lines, QStringLiteral("%1 of %1 item(s) added").arg(kLines)), 0);
}

// A ".qxp" or CUE sheet of hundreds of thousands of lines on the command line was read on the
// GUI thread before the window answered; now it is read on the list worker as an M3U is: the
// message loop runs before its last entry is in, and the kept list written afterwards holds
// every entry as the list gave it (titles, lengths, media keys, bookmarks).
struct BigList {
  const char *file;
  int lines;
};

class LargeListFormat : public ::testing::TestWithParam<BigList> {};

TEST_P(LargeListFormat, IsReadWhileTheProgramAnswersAndKeptWhole) {
  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  const QString list = qxtest::freshDir(QStringLiteral("biglist")) + QLatin1Char('/') + QLatin1String(GetParam().file);
  const bool qxp = list.endsWith(QLatin1String(".qxp"));
  const int n = GetParam().lines;
  // Block 0 is the clip (it plays, so its length changes); the others name missing files.
  QStringList blocks;
  QString text;
  if (qxp) {
    blocks << clip + QStringLiteral("\r\n>N short1.mkv\r\n>D 0\r\n>L\r\n\r\n");
    for (int i = 1; i < n; ++i) {
      const QString path = QStringLiteral("/nonexistent/dir%1/file%2.mkv").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0'));
      QString block = path + QStringLiteral("\r\n>N Title %1\r\n").arg(i);
      if (i % 3 == 0) block += QStringLiteral(">H %1\r\n").arg(i, 32, 16, QLatin1Char('0'));
      block += QStringLiteral(">D %1\r\n").arg(i * 1000);
      if (i % 10 == 0) block += QStringLiteral(">B 00:00:05.000 Mark %1\r\n").arg(i);
      blocks << block + QStringLiteral("\r\n");
    }
    text = blocks.join(QString());
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    qxtest::writeFile(list, bytes);
  } else {
    text = QStringLiteral("PERFORMER \"Band\"\nFILE \"%1\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                          "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:01:00\n")
               .arg(clip);
    for (int i = 1; i < n; ++i)
      text += QStringLiteral("FILE \"/nonexistent/dir%1/file%2.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
                  .arg(i % 1000)
                  .arg(i, 7, 10, QLatin1Char('0'));
    qxtest::writeFile(list, text.toUtf8());
  }

  QProcess proc;
  app.start(proc, {list});
  ASSERT_TRUE(proc.waitForStarted());
  const QString format = qxp ? QStringLiteral("QXP") : QStringLiteral("CUE");
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  // The list's end, then a save of the kept list after it.
  qsizetype responsive = -1, end = -1, saved = -1;
  const auto look = [&] {
    const QStringList lines = app.logLines();
    const auto from = [&](qsizetype at, const QString &line) {
      for (qsizetype i = std::max<qsizetype>(at, 0); at >= 0 && i < lines.size(); ++i)
        if (lines[i].trimmed() == line) return i;
      return qsizetype(-1);
    };
    responsive = from(0, QStringLiteral("=== Application is responsible"));
    end = from(from(0, QStringLiteral("+TPlayList.AddFrom%1(%2)").arg(format, list)),
               QStringLiteral("-TPlayList.AddFrom") + format);
    // The file holds the list as it is: a save that wrote it, or one that found it holding
    // that already (an earlier save's report that it held an earlier list does not count).
    const qsizetype written = from(end, QStringLiteral("Written in the background: ") + kept);
    const qsizetype unchanged = from(end, QStringLiteral("Unchanged since the last save: not written again"));
    saved = written < 0 ? unchanged : unchanged < 0 ? written : std::min(written, unchanged);
    return saved >= 0;
  };
  ASSERT_TRUE(qxtest::spinUntil([&] { return look() || proc.state() == QProcess::NotRunning; }, 120000) && saved >= 0)
      << "the list was not read and kept";
  ASSERT_GE(responsive, 0);
  EXPECT_LT(responsive, end) << "the window waited for the whole list";

  const QString keptText = qx::platform::decodeText(qxtest::readFile(kept));
  if (qxp) {
    // Every block as the list gave it, after the clip's.
    const qsizetype after = keptText.indexOf(QStringLiteral("\r\n\r\n")) + 4;
    const qsizetype given = text.indexOf(QStringLiteral("\r\n\r\n")) + 4;
    EXPECT_TRUE(keptText.startsWith(clip + QStringLiteral("\r\n>N short1.mkv\r\n")));
    // The playing mark is where playback stands at the save, not where the list had it.
    const QString keptRest = keptText.mid(after).remove(QStringLiteral(">L\r\n")),
                  givenRest = text.mid(given).remove(QStringLiteral(">L\r\n"));
    qsizetype differ = 0;
    while (differ < std::min(keptRest.size(), givenRest.size()) && keptRest[differ] == givenRest[differ]) ++differ;
    EXPECT_TRUE(keptRest == givenRest) << "the kept list differs from the list read at " << differ << ":\n"
                                       << keptRest.mid(differ - 100, 300).toStdString() << "\ninstead of\n"
                                       << givenRest.mid(differ - 100, 300).toStdString();
  } else {
    EXPECT_TRUE(keptText.startsWith(clip + QStringLiteral("\r\n"))) << keptText.left(400).toStdString();
    EXPECT_TRUE(keptText.contains(QStringLiteral("] Band - One\r\n"))) << keptText.left(400).toStdString();
    EXPECT_TRUE(keptText.contains(QStringLiteral("] Band - Two\r\n")));
    EXPECT_FALSE(keptText.contains(QStringLiteral("/nonexistent/")));
  }
  proc.terminate();
  EXPECT_TRUE(proc.waitForFinished(60000));
}

INSTANTIATE_TEST_SUITE_P(Formats, LargeListFormat,
                         ::testing::Values(BigList{"big.qxp", 100000}, BigList{"big.cue", 50000}),
                         [](const auto &info) { return std::string(info.param.file).substr(4); });

// A kept list past the list size limit was copied whole into memory to be kept aside; now it
// is moved aside unread (the same file under the new name) and the player starts.
TEST(LargeKeptList, IsSetAsideUnread) {
  const Install app = Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  ASSERT_TRUE(QDir().mkpath(app.dataDir()));
  {
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(256ll * 1024 * 1024 + 1));  // sparse: no disk taken
  }
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &before), 0);
  ASSERT_TRUE(app.startAndStop());
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(kept + QStringLiteral(".broken")).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the list was copied, not moved aside";
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("Core.LoadModules: Unreadable playlist kept as ") + kept +
                             QStringLiteral(".broken")));
}

// A language file of hundreds of megabytes was read whole before the window answered; now one
// past the limit is refused unread, as an unreadable one is: the player says it cannot run
// without its texts and ends.
TEST(LargeLanguageFile, PastTheLimitEndsTheStartAtOnce) {
  const Install app = Install::make();
  const QString lang = app.programDir + QStringLiteral("/Langs/english.txt");
  {
    QFile f(lang);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Caption.PlaylistLoading=Loading\r\n");
    ASSERT_TRUE(f.resize(16ll * 1024 * 1024 + 1));  // sparse: no disk taken
  }
  QProcess proc;
  app.start(proc, {});
  ASSERT_TRUE(proc.waitForStarted());
  const bool ended = proc.waitForFinished(20000);
  if (!ended) {
    proc.kill();
    proc.waitForFinished();
  }
  EXPECT_TRUE(ended) << "the player ran on with the oversized language file";
  bool told = false;
  for (const QString &line : app.logLines()) told = told || line.contains(QLatin1String("cannot run without it"));
  EXPECT_TRUE(told);
}

}  // namespace
