// The real player with media on a share that answers slowly or not at all (a preloaded library:
// an open of a "slowopen*" file off the window's and the engine's threads waits until the test
// lets it go on; a stat, open or read of a "dead*" file never returns). What the user names now is looked at and
// read at once, never behind the reads of other files: a local folder handed over while the
// media reads are busy with slow files is added, and a local film handed over while they are
// held by dead files opens with its subtitle beside it, never said not to answer.
#include "ShareProgram.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {

using HealthyLooks = SlowOpenShareTest;

// A list of films on the slow share stepped through, so that the media reads (their keys) run
// four at a time on slow files, each live: a local folder handed over then is looked at at once
// and added, never said not to answer.
TEST_F(HealthyLooks, AFolderHandedOverWhileSlowReadsRunIsAdded) {
  const QString clip = patternClip(QStringLiteral("clip.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  QStringList slow;
  for (int i = 1; i <= 8; ++i) {
    slow << share + QStringLiteral("/slowopen%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(clip, slow.last()));
  }
  const QString local = qxtest::freshDir(QStringLiteral("local"));
  ASSERT_TRUE(QFile::copy(clip, local + QStringLiteral("/a.mkv")));
  ASSERT_TRUE(QFile::copy(clip, local + QStringLiteral("/b.mkv")));
  const quint64 w = startOnKeptList(slow);
  ASSERT_NE(w, 0u);
  // Each film opened asks for its key, read from the file: slowly, on a media reader, for as long
  // as the test holds it (about 1 to 2.5 s). Stepped on until four such reads run at once.
  const auto opens = [&] { return sessionLogLines(log).filter(QStringLiteral("+TPlayer.PlayFile(")).size(); };
  ASSERT_TRUE(waitFor([&] { return opens() >= 1; }, 30000)) << logTail();
  for (int i = 1; slowOpensRunning() < 4; ++i) {
    ASSERT_LT(i, slow.size()) << "the media reads never ran four slow reads at once\n" << logTail();
    const qsizetype before = opens();
    key(w, QStringLiteral("Next"));
    waitFor([&] { return slowOpensRunning() >= 4 || opens() > before; }, 10000);
  }
  const int from = int(sessionLogLines(log).size());
  QProcess *second = start({local});
  const auto added = [&] { return waitForLogLine(log, QStringLiteral("Folder walked: ") + local, from, 0) >= 0; };
  const auto refused = [&] { return waitForLogLine(log, QStringLiteral("Item does not answer: ") + local, from, 0) >= 0; };
  waitFor([&] { return added() || refused(); }, 20000);
  const int runningThen = slowOpensRunning();
  // The slow reads end: they were live.
  releaseSlowOpens(64);
  EXPECT_TRUE(waitFor([&] { return slowOpensRunning() == 0; }, 10000));
  EXPECT_GE(runningThen, 4) << "the slow reads had ended before the folder was looked at";
  EXPECT_TRUE(added()) << "the folder was not added\n" << logTail();
  EXPECT_FALSE(refused()) << "the local folder was said not to answer\n" << logTail();
  EXPECT_TRUE(second->waitForFinished(10000));
}

// Four films of a dead share in the list, each given up in turn, their reads holding the readers:
// a local film handed over then opens with the subtitle file beside it and is never said not to
// answer.
TEST_F(HealthyLooks, ALocalFilmHandedOverWhileDeadFilesHoldTheReadersOpensWhole) {
  const QString clip = patternClip(QStringLiteral("clip.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  QStringList dead;
  for (int i = 1; i <= 5; ++i) dead << share + QStringLiteral("/dead%1.mkv").arg(i);
  const QString local = qxtest::freshDir(QStringLiteral("local"));
  const QString film = local + QStringLiteral("/b.mkv"), subtitle = local + QStringLiteral("/b.srt");
  ASSERT_TRUE(QFile::copy(clip, film));
  qxtest::writeFile(subtitle, "1\r\n00:00:01,000 --> 00:00:05,000\r\nHello\r\n\r\n");
  ASSERT_NE(startOnKeptList(dead), 0u);
  // The fifth dead film is being opened: four held before it.
  ASSERT_GE(waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + dead[4], 0, 60000), 0)
      << "the list did not step over the dead films\n" << logTail();
  const int from = int(sessionLogLines(log).size());
  QProcess *second = start({film});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("SubToLoad: ") + subtitle, from, 30000), 0)
      << "the film did not open with its subtitle\n" << logTail();
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("The file does not answer: b.mkv"), from, 0), -1) << logTail();
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("opened without a look at the file or beside it: ") + film, from, 0), -1)
      << logTail();
  EXPECT_TRUE(second->waitForFinished(10000));
}

}  // namespace
