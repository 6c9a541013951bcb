// The single-instance channel of the real player under a flood: with the usual limit of 1024
// open files, 1,100 silent connections and an oversized message neither close the channel nor
// stall it, and a second start then still hands its file to the running copy, which plays it.
// A second start is answered while the running copy's window thread is busy.
#include "QxRun.h"
#include "TestEnv.h"
#include "core/HandoffChannel.h"
#include "core/SingleInstance.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A non-blocking client socket of the channel; -1 when it cannot connect within a few seconds.
int RawConnect(const QString &name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(addr.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof addr.sun_path - 1));
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) return fd;
    if (errno != EAGAIN) break;
    ::usleep(5000);  // the backlog is full until the running copy accepts
  }
  ::close(fd);
  return -1;
}

// Index of the first log line, at or after the line matching `after` (from the start when
// empty), whose trimmed text is `line`; -1 when none appears within `ms`.
int waitForLine(const qxapp::Install &app, const QString &line, const QString &after = {}, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  do {
    const QStringList lines = app.logLines();
    int from = 0;
    if (!after.isEmpty()) {
      from = -1;
      for (int i = 0; i < lines.size() && from < 0; ++i)
        if (lines[i].contains(after)) from = i;
    }
    for (int i = std::max(from, 0); from >= 0 && i < lines.size(); ++i)
      if (lines[i].trimmed() == line) return i;
    QThread::msleep(100);
  } while (clock.elapsed() < ms);
  return -1;
}

struct Fds {
  std::vector<int> fds;
  ~Fds() {
    for (int fd : fds) ::close(fd);
  }
};

TEST(HandoffFlood, RunningCopyKeepsItsChannelUnderAFlood) {
  // This process holds the flood: it needs more files than the player is allowed.
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_cur < 1400) {
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  ::getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_cur < 1400) GTEST_SKIP() << "this process cannot open 1,400 files";

  const qxapp::Install app = qxapp::Install::make();
  app.addRenderer();
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString other = qxtest::media(QStringLiteral("short1.mkv"));
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess first;
  app.start(first, {clip}, {QStringLiteral("bash"), QStringLiteral("-c"), QStringLiteral("ulimit -n 1024 && exec \"$0\" \"$@\"")});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible")));

  ASSERT_GE(waitForLine(app, QStringLiteral("TPlayer.PlayFile: OnOpen.Play")), 0);
  const QString channel = TAppProxy::ServerName(QStringLiteral("Velvane"));
  Fds flood;
  for (int i = 0; i < 1100; ++i) {
    const int fd = RawConnect(channel);
    if (fd >= 0) flood.fds.push_back(fd);
  }
  // An oversized message: its header is refused before the payload is held.
  const int big = RawConnect(channel);
  ASSERT_GE(big, 0) << "the channel stopped answering after " << flood.fds.size() << " connections";
  flood.fds.push_back(big);
  char header[5] = {'H'};
  qToBigEndian<quint32>(16u << 20, header + 1);
  ASSERT_EQ(::send(big, header, 5, MSG_NOSIGNAL), 5);
  const QByteArray block(64 * 1024, 'a');
  bool hungUp = false;
  QElapsedTimer clock;
  clock.start();
  for (int sent = 0; sent < 256 && !hungUp && clock.elapsed() < 15000;) {
    if (::send(big, block.constData(), block.size(), MSG_NOSIGNAL) >= 0) ++sent;
    else if (errno == EAGAIN) QThread::msleep(1);
    else hungUp = true;
  }
  EXPECT_TRUE(hungUp) << "the oversized message was read";
  EXPECT_GE(waitForLine(app, QStringLiteral("!TAppProxyWindow: message refused: 16777216 bytes announced, the limit is 4194304"),
                        {}, 5000),
            0);

  // A second start with the silent connections still open (from another folder, so that it
  // keeps a log of its own).
  const qxapp::Install sender = qxapp::Install::make();
  QProcess second;
  sender.start(second, {other});
  ASSERT_TRUE(second.waitForFinished(20000)) << "a second copy started";
  EXPECT_EQ(second.exitCode(), 0);
  // The running copy took the file and opened it.
  EXPECT_GE(waitForLine(app, QStringLiteral("+TPlayer.PlayFile(") + other + QLatin1Char(')'),
                        QStringLiteral("Core.PlayParam(")),
            0)
      << app.logLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(20000));
}

}  // namespace

namespace {

// A second start is answered while the running copy's window thread is busy and serves no
// events: the channel is served on a thread of its own. Only once the window thread serves events
// again does the text act.
TEST(HandoffFlood, ASecondStartIsAnsweredWhileTheWindowIsBusy) {
  TAppProxy running(QStringLiteral("HandoffBusyWindow"));
  ASSERT_TRUE(running.SetActive(true));
  int announced = 0;
  running.OnParamQueued = [&] { ++announced; };
  std::atomic<qint64> answeredAfter{-1};
  std::atomic<bool> answered{false};
  std::thread second([&] {
    QElapsedTimer t;
    t.start();
    answered = SendHandoffText(running.ClassName(), QStringLiteral("1|/|IgnorePlaylist|QX")) == THandoffSent::Answered;
    answeredAfter = t.elapsed();
  });
  // The window thread is busy for 3 s (a long step of its own), serving no events.
  QElapsedTimer busy;
  busy.start();
  while (busy.elapsed() < 3000 && answeredAfter < 0) QThread::msleep(5);
  const bool answeredWhileBusy = answeredAfter >= 0;
  second.join();
  EXPECT_TRUE(answeredWhileBusy) << "the sender waited for the window thread";
  EXPECT_TRUE(answered);
  EXPECT_LT(answeredAfter.load(), 1000);
  EXPECT_EQ(running.ParamCount(), 1);
  EXPECT_EQ(announced, 0) << "the text acted off the window thread";
  qxtest::spinUntil([&] { return announced > 0; }, 5000);
  EXPECT_EQ(announced, 1);
  running.SetActive(false);
}

}  // namespace
