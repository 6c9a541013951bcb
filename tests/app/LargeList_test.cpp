// The player program given a list file of hundreds of thousands of lines on its command line:
// the list is read off the GUI thread, so the program answers and plays the first entry while
// the rest are still being added, and it ends at once when asked in the middle.
#include "QxRun.h"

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
