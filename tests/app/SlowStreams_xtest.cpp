// The player program on a real X server with a list of streams from a server on 127.0.0.1 that
// takes the connection and never answers: while the player waits for such a stream, its window
// takes keys (a key opens the about box before the player gives the stream up), Stop, another
// file and the end of the program abandon the open; after the silent streams a good clip plays.
#include "SilentStreams.h"

using namespace xprogram;

namespace {

class SlowStreams : public SilentStreamTest {
 protected:
  // A list of three silent streams, then `last` when given.
  QString silentList(const QString &last = QString()) { return SilentStreamTest::silentList(3, last); }
};

TEST_F(SlowStreams, WindowAnswersWhileStreamsOpenAndTheGoodClipPlays) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/good.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), clip));
  QProcess *p = start({silentList(clip)});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the first stream";

  // The first stream is still opening (the player gives a stream up after 15 s): the key is
  // taken now, not once the streams have timed out one after another.
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"), 60000);
  ASSERT_NE(about, 0u) << "the about box never came";
  EXPECT_EQ(connections(), 1) << "the key waited until the player had given the first stream up";
  xsession::peekUntil(about, QString(), QStringLiteral("slowstreams_about"), dialogDrawn);
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));

  // Each silent stream is given up in turn; the good clip plays in the end.
  ASSERT_TRUE(waitForConnections(3, 60000)) << connections();
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")));
  EXPECT_EQ(connections(), 3);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

// Stop while a stream opens: the open is abandoned (the stream's connection closes and the
// player does not move on to the next entry); the program then ends as usual.
TEST_F(SlowStreams, StopAbandonsTheOpen) {
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({silentList()});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the first stream";
  key(w, QStringLiteral("alt+q"));
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile(cancelled)"), 0, 60000), 0)
      << "Stop did not abandon the open";
  ASSERT_EQ(connections(), 1);
  EXPECT_TRUE(sockets.front()->state() == QAbstractSocket::UnconnectedState || sockets.front()->waitForDisconnected(15000))
      << "the player still holds the stream";
  // The key is taken once the player has not moved on: still one connection, and no entry
  // was given up.
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"));
  ASSERT_NE(about, 0u);
  EXPECT_EQ(connections(), 1);
  for (const QString &line : sessionLogLines(log)) EXPECT_FALSE(line.contains(QStringLiteral("loadmedia fail"))) << line.toStdString();
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

// A file handed to the running player while a stream opens replaces that open at once.
TEST_F(SlowStreams, AFileOpenedMeanwhileReplacesTheOpen) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/good.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), clip));
  QProcess *p = start({silentList()});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the first stream";
  QProcess *second = start({clip});
  ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")));
  EXPECT_EQ(connections(), 1) << "the file waited until the stream had been given up";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitCode(), 0);
}

// The same when the stream itself was handed over: the next hand-off is taken while the first
// one's open waits, not once its stream has been given up.
TEST_F(SlowStreams, AFileHandedOverWhileAHandedStreamOpensReplacesTheOpen) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/good.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), clip));
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  for (const QString &file : {silentUrl(1), clip}) {
    QProcess *second = start({file});
    ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
    if (file != clip) ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the stream";
  }
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")));
  for (const QString &line : sessionLogLines(log))
    EXPECT_FALSE(line.contains(QStringLiteral("loadmedia fail"))) << "the clip waited until the stream was given up";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitCode(), 0);
}

// An open that starts while the address dialog shows (here a handed-over stream that never
// answers) does not keep the dialog from showing again once it was closed.
TEST_F(SlowStreams, TheAddressDialogShowsAgainWhileAStreamOpensBeneathIt) {
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("u"));
  const quint64 dlg = findWindow(QStringLiteral("Open URL"));
  ASSERT_NE(dlg, 0u) << "the address dialog did not show";
  QProcess *second = start({silentUrl(1)});
  ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the stream";
  xsession::focusedKey(dlg, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Open URL")));
  key(w, QStringLiteral("u"));
  const quint64 again = findWindow(QStringLiteral("Open URL"));
  EXPECT_NE(again, 0u) << "the address dialog did not show again while the stream opened";
  EXPECT_EQ(connections(), 1) << "the stream's open ended before the dialog was asked for again";
  if (again) xsession::focusedKey(again, QStringLiteral("Escape"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitCode(), 0);
}

// Ending the program while a stream opens abandons the open: the program ends without trying
// the entries after it.
TEST_F(SlowStreams, QuitWhileAStreamOpens) {
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({silentList()});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForConnections(1)) << "the player did not ask for the first stream\n"
                                     << sessionLogLines(log).filter(QStringLiteral("PlayFile")).join(u'\n').toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(60000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(connections(), 1) << "the player tried further entries while ending";
}

}  // namespace
