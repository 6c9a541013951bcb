// The real player with films on a share that answers slowly or not at all (a preloaded library:
// an open of a "slowopen*" file off the window's and the engine's threads waits until the test
// lets it go on; a stat, open or read of a "dead*" file never returns). The reads before an open
// (is the film there, its subtitle file beside it) share the open's one wait with the library's
// open: reads that end while the about box, opened during them, still waits go on to the
// library's open at once, as an open that ends under a dialog does; and a film whose reads were
// given up before they began (every reader held by dead films) is not said not to answer when it
// is opened again.
#include "ShareProgram.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {

class OpenReads : public SlowOpenShareTest {
 protected:
  QString playing() const { return mpvProperty(ipc, QStringLiteral("filename")).toString(); }
};

TEST_F(OpenReads, TheFilmPlaysOnceItsReadsEndWhileTheAboutBoxIsOpen) {
  const QString clip = patternClip(QStringLiteral("clip.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  const QString film = share + QStringLiteral("/slowopenfilm.mkv");
  ASSERT_TRUE(QFile::copy(clip, film));
  qxtest::writeFile(share + QStringLiteral("/slowopenfilm.srt"), "1\r\n00:00:01,000 --> 00:00:05,000\r\nHello\r\n\r\n");
  qputenv("BLOCKING_READ_MARK", mark.toUtf8());
  qputenv("BLOCKING_READ_SLOW_GATE", gate.toUtf8());
  QProcess *player = startOnShare({film});
  qunsetenv("BLOCKING_READ_MARK");
  qunsetenv("BLOCKING_READ_SLOW_GATE");
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << "the window never showed\n" << logTail();
  const int begun = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + film, 0, 60000);
  ASSERT_GE(begun, 0) << "the film's open never began\n" << logTail();
  // Its subtitle file's check waits at the gate: the reads before the open are under way.
  ASSERT_TRUE(waitFor([&] { return slowOpensRunning() > 0; }, 10000)) << "no open of the share's files waits\n" << logTail();
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"), 30000);
  ASSERT_NE(about, 0u) << "the about box never came\n" << logTail();
  // Still before the library's open: nothing was handed to the engine.
  ASSERT_TRUE(playing().isEmpty()) << "the film was opened before the about box came";
  ASSERT_EQ(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), begun, 0), -1) << logTail();

  const int from = sessionLogLines(log).size();
  releaseSlowOpens(64);
  // The film opens and plays while the box is open.
  EXPECT_GE(waitForLogLine(log, QStringLiteral("CQXPlayerVideo.LoadMedia: open ended while a dialog waits"), from, 30000), 0)
      << "the film's open did not go on while the about box was open\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("slowopenfilm.mkv"); }, 20000)) << "the engine does not play the film";
  EXPECT_TRUE(waitForPositionMoved(ipc)) << "the film does not play";
  EXPECT_NE(findWindow(QStringLiteral("About Velvane"), 2000), 0u) << "the about box is gone";
  EXPECT_EQ(player->state(), QProcess::Running);
}

// The list steps over eight dead films, each given up in turn, their reads holding every reader
// of the reads before an open; the local film after them then opens unchecked. Page Down while
// its reads wait for a reader gives its open up, and Page Up while the next dead film's open
// waits the same way comes back to it: the local film opens (unchecked again) and plays, never
// said not to answer, for it was never read.
TEST_F(OpenReads, AFilmWhoseReadsNeverBeganIsOpenedAgain) {
  const QString clip = patternClip(QStringLiteral("clip.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  QStringList entries;
  for (int i = 1; i <= 8; ++i) entries << share + QStringLiteral("/dead%1.mkv").arg(i);
  const QString film = qxtest::freshDir(QStringLiteral("local")) + QStringLiteral("/film.mkv");
  ASSERT_TRUE(QFile::copy(clip, film));
  const QString lastDead = share + QStringLiteral("/dead9.mkv");
  entries << film << lastDead;
  const quint64 w = startOnKeptList(entries);
  ASSERT_NE(w, 0u) << logTail();
  const int first = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + film, 0, 90000);
  ASSERT_GE(first, 0) << "the list did not step over the dead films\n" << logTail();
  key(w, QStringLiteral("Next"));
  const int next = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + lastDead, first, 20000);
  ASSERT_GE(next, 0) << "Page Down did not move on\n" << logTail();
  key(w, QStringLiteral("Prior"));
  const int again = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + film, next, 20000);
  ASSERT_GE(again, 0) << "Page Up did not come back\n" << logTail();
  EXPECT_TRUE(waitFor([&] { return playing() == QStringLiteral("film.mkv"); }, 30000)) << "the film does not play\n" << logTail();
  // Every reader was held at both opens.
  EXPECT_GE(waitForLogLine(log, QStringLiteral("opened without a look at the file or beside it: ") + film, again, 0), 0) << logTail();
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("The file does not answer: ") + film, first, 0), -1) << logTail();
}

}  // namespace
