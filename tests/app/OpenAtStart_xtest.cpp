// The player program on a real X server while a stream from a server on 127.0.0.1 that takes
// the connection and never answers opens: the stream named on the command line opens while the
// window already takes keys, and Next/Previous pressed during an open give it up at once.
#include "SilentStreams.h"

using namespace xprogram;

namespace {

class OpenAtStart : public SilentStreamTest {
 protected:
  // A link named `name` to a short clip of the test media.
  static QString clip(const QString &name) {
    const QString path = qxtest::freshDir(QStringLiteral("clip_") + name) + u'/' + name;
    return QFile::link(qxtest::media(QStringLiteral("short1.mkv")), path) ? path : QString();
  }

};

// A silent stream named on the command line, then a clip: the window shows and takes keys while
// the stream opens (the about box comes before the player gives the stream up after 15 s), and
// the clip plays once the stream is given up.
TEST_F(OpenAtStart, WindowAnswersWhileTheStreamNamedAtTheStartOpens) {
  const QString good = clip(QStringLiteral("good.mkv"));
  ASSERT_FALSE(good.isEmpty());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({silentUrl(1), good});
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the stream";
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"), 60000);
  ASSERT_NE(about, 0u) << "the about box never came";
  EXPECT_TRUE(p->state() == QProcess::Running);
  EXPECT_FALSE(windowTitle(w).contains(QStringLiteral("good.mkv")))
      << "the key waited until the player had given the stream up";
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")))
      << "the session log's end:\n" << sessionLogLines(log).mid(std::max<qsizetype>(0, sessionLogLines(log).size() - 60)).join(u'\n').toStdString();
  EXPECT_EQ(connections(), 1);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

// Ending the program while the stream named at the start opens: the open is given up and the
// program ends at once, without trying the entry after it.
TEST_F(OpenAtStart, QuitWhileTheStreamNamedAtTheStartOpens) {
  const QString good = clip(QStringLiteral("good.mkv"));
  ASSERT_FALSE(good.isEmpty());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({silentUrl(1), good});
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the stream";
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  const QStringList lines = sessionLogLines(log);
  EXPECT_TRUE(lines.contains(QStringLiteral("-CQXPlayerVideo.LoadMedia(cancelled)"))) << "the open was not given up";
  for (const QString &line : lines)
    EXPECT_FALSE(line.startsWith(QStringLiteral("FileN:")) && line.contains(QStringLiteral("good.mkv"))) << line.toStdString();
}

// Next and Previous pressed while a stream opens give that open up and move on from its entry
// at once: no stream is waited out (none is given up as failed), and Previous goes back to the
// entry before the one that was opening.
TEST_F(OpenAtStart, NextAndPreviousAbandonTheOpenUnderWay) {
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({silentList(3)});
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the first stream";
  EXPECT_EQ(requested(0), QStringLiteral("/silent1.mp3"));
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const auto noneGivenUp = [&] {
    for (const QString &line : sessionLogLines(log))
      if (line.contains(QStringLiteral("loadmedia fail"))) return false;
    return true;
  };

  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForConnections(2, 60000));
  EXPECT_EQ(requested(1), QStringLiteral("/silent2.mp3"));
  EXPECT_TRUE(noneGivenUp()) << "Next waited until the first stream was given up";
  EXPECT_TRUE(sockets[0]->state() == QAbstractSocket::UnconnectedState || sockets[0]->waitForDisconnected(15000))
      << "the player still holds the first stream";

  key(w, QStringLiteral("Prior"));
  ASSERT_TRUE(waitForConnections(3, 60000));
  EXPECT_EQ(requested(2), QStringLiteral("/silent1.mp3"));
  EXPECT_TRUE(noneGivenUp()) << "Previous waited until the second stream was given up";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

}  // namespace
