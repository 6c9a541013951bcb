// The player program given hostile or huge input on its command line: a playlist that lists
// itself, the root folder, a folder of two thousand files that cannot be played. It never
// crashes, answers while the work goes on, and ends at once when asked.
#include "QxRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using qxapp::Install;

namespace {


class HugeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Install::make();
    ASSERT_TRUE(app.addRenderer());
    qputenv("QX_RENDERER_OPTIONS", "ao=null");
  }
  void TearDown() override {
    if (proc.state() != QProcess::NotRunning) {
      proc.kill();
      proc.waitForFinished();
    }
  }
  int logCount(const QString &start) const {
    int n = 0;
    for (const QString &l : app.logLines())
      if (l.trimmed().startsWith(start)) ++n;
    return n;
  }
  bool waitFor(const std::function<bool()> &done, int ms) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (done()) return true;
      QThread::msleep(50);
    }
    return false;
  }
  // Asks the program to end as the system does; the milliseconds it took, -1 when it did not
  // end within `ms`.
  qint64 stop(int ms) {
    QElapsedTimer t;
    t.start();
    proc.terminate();
    if (!proc.waitForFinished(ms)) return -1;
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    return t.elapsed();
  }

  // Files the program began to open after it was asked to end.
  int openedAfterTheEndRequest() const {
    const QStringList lines = app.logLines();
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed() != QLatin1String("TfrMain.OnAppMessage: Terminate")) ++i;
    int n = 0;
    for (; i < lines.size(); ++i)
      if (lines[i].trimmed().startsWith(QLatin1String("+TPlayer.PlayFile("))) ++n;
    return n;
  }

  Install app;
  QProcess proc;
};

// Playlists listing themselves or each other were followed until the stack overflowed.
TEST_F(HugeInput, PlaylistsThatListEachOtherPlayWhatTheyList) {
  const QString dir = qxtest::freshDir(QStringLiteral("lists"));
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  qxtest::writeFile(dir + QStringLiteral("/a.qxp"), qxtest::utf16File(dir + QStringLiteral("/b.qxp\r\n")));
  qxtest::writeFile(dir + QStringLiteral("/b.qxp"), qxtest::utf16File(dir + QStringLiteral("/a.qxp\r\n") + clip + "\r\n"));
  app.start(proc, {dir + QStringLiteral("/a.qxp")});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return logCount(QStringLiteral("+TPlayer.PlayFile(") + clip) > 0; }, 20000))
      << app.logLines().join(u'\n').toStdString();
  EXPECT_EQ(logCount(QStringLiteral("Playlist cycle skipped: ") + dir + QStringLiteral("/a.qxp")), 1);
  EXPECT_GE(stop(10000), 0);
}

// The root folder: walked off the GUI thread with progress, each folder once, up to the limit;
// the program answers at once and ends at once in the middle of the walk.
TEST_F(HugeInput, RootFolderIsWalkedInTheBackgroundAndExitIsAtOnce) {
  app.start(proc, {QStringLiteral("/")});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible"), 15000))
      << "the walk held the start up";
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("Item: /")));
  const qint64 took = stop(3000);
  EXPECT_GE(took, 0) << "the program did not end while walking";
  EXPECT_EQ(openedAfterTheEndRequest(), 0);
}

// Two thousand files that cannot be played: the folder is looked up once (not once per entry)
// so the first try comes soon, and the tries go on from the event loop, so the program still
// answers (and ends at once) while they run.
TEST_F(HugeInput, FolderOfUnplayableFilesAnswersWhileTheyAreTried) {
  const QString dir = qxtest::freshDir(QStringLiteral("unplayable"));
  for (int i = 0; i < 2000; ++i)
    qxtest::writeFile(dir + QStringLiteral("/file%1.mkv").arg(i, 4, 10, QLatin1Char('0')), "not media\n");
  app.start(proc, {dir});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return logCount(QStringLiteral("+TPlayer.PlayFile(")) > 0; }, 10000))
      << "no file tried within 10 s";
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible"), 5000));
  ASSERT_TRUE(waitFor([&] { return logCount(QStringLiteral("+TPlayer.PlayFile(")) >= 10; }, 10000));
  const qint64 took = stop(3000);
  EXPECT_GE(took, 0) << "the program did not end while trying the files";
  const int tried = logCount(QStringLiteral("+TPlayer.PlayFile("));
  EXPECT_LT(tried, 2000) << "every file was tried before the request to end was taken";
  EXPECT_EQ(openedAfterTheEndRequest(), 0);
}

}  // namespace
