// The player program on a real X server: an open that ends while the about box (opened during
// the open) still waits for its answer does not wait for the box: the failed entry is given up
// and the next one opens, at its kept position, while the box stays open.
#include "SilentStreams.h"

using namespace xprogram;

namespace {

class OpenEndsUnderDialog : public SilentStreamTest {
 protected:
  // Starts the player on the silent stream and then `next`, opens the about box while the
  // stream opens, and has the server refuse the stream: the open fails under the box. Returns
  // the about box and the session log line where the player began to open `next`.
  std::pair<quint64, int> failTheStreamUnderTheAboutBox(const QString &next, const QString &log) {
    start({silentList(1, next)});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(waitForConnections(1)) << "the player did not ask for the stream";
    if (w == 0 || sockets.isEmpty()) return {0, -1};
    key(w, QStringLiteral("F1"));
    const quint64 about = findWindow(QStringLiteral("About Velvane"), 60000);
    EXPECT_NE(about, 0u) << "the about box never came";
    EXPECT_EQ(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile("), 0, 0), -1) << "the stream's open ended early";
    QTcpSocket *s = sockets.front();
    s->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    s->flush();
    s->disconnectFromHost();
    const int failed = waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile(loadmedia fail)"), 0, 30000);
    EXPECT_GE(failed, 0) << "the stream's open did not end while the box was open";
    const int opening = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + next, std::max(failed, 0), 30000);
    EXPECT_GE(opening, 0) << "the player did not move on while the box was open";
    return {about, opening};
  }
};

// A file left part-way through is opened again at its kept position while the box is open.
TEST_F(OpenEndsUnderDialog, KeptPositionIsAppliedWhileTheAboutBoxIsOpen) {
  const QString clip = qxtest::freshDir(QStringLiteral("resume")) + QStringLiteral("/resume.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=160x120:rate=25:duration=40"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), clip}));
  // Files of 10 s or more keep their position.
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetInteger(QStringLiteral("Media.MinMediaDur"), 10); });
  if (HasFatalFailure()) return;
  useEngineSocket();
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("resume.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 20, QStringLiteral("absolute")}));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(waitForPosition(ipc, 20));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  const std::optional<qint64> kept = playPos();
  ASSERT_TRUE(kept.has_value()) << "no position kept";
  // Only the per-file settings know where the file was left.
  editSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Last.SeekPos"), 0);
    prefs.SetString(QStringLiteral("Last.PathFileName"), QString());
  });
  if (HasFatalFailure()) return;
  // The list starts empty: the clip comes after the stream, not before it.
  ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.qxp"))));

  const QString log = enableSessionLog(xdg);
  const auto [about, opening] = failTheStreamUnderTheAboutBox(clip, log);
  ASSERT_FALSE(HasFailure());
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Seeking to last position"), opening, 30000), opening)
      << "the kept position was not applied while the box was open";
  ASSERT_TRUE(waitForSeekEnd(ipc));
  double at = -1;
  EXPECT_TRUE(waitFor([&] { return (at = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble(-1)) >= 0; }, 10000));
  EXPECT_GE(at, *kept / 1000.0 - 1) << "kept " << *kept << " ms";
  EXPECT_NE(findWindow(QStringLiteral("About Velvane"), 1000), 0u) << "the box went away by itself";
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));
}

TEST_F(OpenEndsUnderDialog, MovesOnPastAFailedEntryWhileTheAboutBoxIsOpen) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/good.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), clip));
  const QString log = enableSessionLog(xdg);
  const auto [about, opening] = failTheStreamUnderTheAboutBox(clip, log);
  ASSERT_FALSE(HasFailure());
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), opening + 1, 30000), opening)
      << "the clip's open did not finish while the box was open";
  // The window's title names the clip before the box is closed.
  const quint64 w = findWindow(QStringLiteral("good.mkv"), 30000);
  EXPECT_NE(w, 0u) << "the clip's name is not in the title";
  EXPECT_NE(findWindow(QStringLiteral("About Velvane"), 1000), 0u) << "the box went away by itself";
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));
}

}  // namespace
