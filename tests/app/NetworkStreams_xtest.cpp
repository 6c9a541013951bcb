// The player program on a real X server with media from Python's HTTP server on 127.0.0.1, which
// answers no range requests, so the streams it serves cannot seek.
#include "XProgram.h"

#include <QRegularExpression>

using namespace xprogram;

namespace {

class NetworkStreams : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    served = qxtest::freshDir(QStringLiteral("served"));
    port = serveFolder(served, &server);
    ASSERT_GT(port, 0) << "the HTTP server did not start";
    useEngineSocket();
  }
  // The address under which the server serves `name` of the served folder.
  QString url(const QString &name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name); }
  // Waits until the server's log has a request for `path` ("/multi.mkv"); false when none came.
  bool waitForRequest(const QString &path, int ms = 20000) {
    return waitFor([&] {
      server->waitForReadyRead(100);
      serverLog += QString::fromUtf8(server->readAllStandardError());
      return serverLog.contains(QStringLiteral("\"GET ") + path);
    }, ms);
  }

  QString served, serverLog;
  QProcess *server = nullptr;
  int port = 0;
};

// An MKV whose preferred audio language ("Russian", the default preference) is its second
// stream: the stream is chosen as the file opens, so its audio runs, and the file plays to its
// end and the list goes on (a lone file rewinds there).
TEST_F(NetworkStreams, PreferredSecondAudioStreamPlaysToTheEnd) {
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), served + QStringLiteral("/multi.mkv")));
  const QString log = enableSessionLog(xdg);
  start({url(QStringLiteral("multi.mkv"))});
  ASSERT_NE(findWindow(QStringLiteral("multi.mkv"), 30000), 0u);
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("audio-pts"), [](const QJsonValue &v) { return v.toDouble() > 0.5; }))
      << "no audio ran";
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("current-tracks/audio/lang")).toString(), QStringLiteral("rus"));
  EXPECT_GE(waitForLogLine(log, QStringLiteral("OnPlayerDone("), 0, 30000), 0) << "the file never ended";
  EXPECT_TRUE(waitForRequest(QStringLiteral("/multi.mkv")));
}

// An MP4 whose index (moov) sits after its data cannot be read from a server that cannot seek
// back: the open fails with the player's message, and the list goes on to the next entry.
TEST_F(NetworkStreams, UnreadableStreamFailsAndTheListMovesOn) {
  // ffmpeg writes the index at the end unless told to move it to the front.
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), served + QStringLiteral("/late.mp4")));
  const QString list = qxtest::writeFile(
      qxtest::freshDir(QStringLiteral("list")) + QStringLiteral("/streams.m3u"),
      (url(QStringLiteral("late.mp4")) + u'\n' + qxtest::media(QStringLiteral("short1.mkv")) + u'\n').toUtf8());
  const QString log = enableSessionLog(xdg);
  start({list});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 30000);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitForRequest(QStringLiteral("/late.mp4")));
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile(loadmedia fail)"), 0, 30000), 0)
      << "the open of the unreadable stream did not fail";
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("short1.mkv"), 30000).contains(QStringLiteral("short1.mkv")))
      << "the list did not go on";
}

}  // namespace
