// The real player on two processor cores (shared with two busy loops) under a storm for a
// minute: keys and wheel steps (XTEST, through xdotool) and MPRIS calls (Position, Metadata,
// Seek, Rate) every 5-10 ms, and a hand-off of another file every 3-5 s. Throughout, the window
// answers the window manager's ping within 250 ms beyond the time the machine kept it from a
// processor (see kWindowBoundMs), each hand-off is answered within 1 s, and every second start
// hands its file over and ends instead of running as a copy of its own.
#include "WindowPing.h"
#include "XProgram.h"

#include "core/CmdLineHandoff.h"
#include "core/HandoffChannel.h"
#include "core/SettingsSchema.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace xprogram;

namespace {

constexpr int kStormMs = 60000;
// The window answers within kWindowBoundMs beyond the time the machine left the ping's way ready
// but without a processor: a ping goes through the X server to the player's X reader thread,
// which passes it to the window's thread, whose answer goes back through the X server to the
// test's thread that reads it; each of the four may wait in the run queue. The longest single wait of one of them during the ping is
// excused, once (the waits mostly overlap: the player's two threads wait behind the same busy
// loops, the X server behind the machine's other work).
// bench/soak/enginefaults.py's storm case measures the player's time on a quiet machine.
constexpr int kWindowBoundMs = 250;
constexpr int kPingGiveUpMs = 20000;
constexpr int kAnswerBoundMs = 1000;

// The first two processors this test may run on, as taskset takes them ("2,3").
QString twoAllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  QStringList cpus;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus << QString::number(cpu);
  return cpus.isEmpty() ? QStringLiteral("0") : cpus.join(u',');
}


// By thread id, how long (ns) each thread of process `pid` named by `isOne` (given its thread id
// and name) has been ready to run but waited for a processor: the run-queue time of schedstat.
using ReadyWaits = QHash<qint64, qint64>;
ReadyWaits readyWaits(qint64 pid, const std::function<bool(qint64, const QByteArray &)> &isOne) {
  ReadyWaits waits;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + u'/' + tid + QStringLiteral("/comm")), sched(tasks + u'/' + tid + QStringLiteral("/schedstat"));
    if (!comm.open(QIODevice::ReadOnly) || !isOne(tid.toLongLong(), comm.readAll().trimmed())) continue;
    if (sched.open(QIODevice::ReadOnly)) waits[tid.toLongLong()] = sched.readAll().split(' ').value(1).toLongLong();
  }
  return waits;
}

// The process id of the X server of $DISPLAY (a local display ":N"), from its socket's peer; 0
// when not found.
qint64 xServerPid() {
  const QByteArray display = qgetenv("DISPLAY");
  if (!display.startsWith(':')) return 0;
  const QByteArray name = "/tmp/.X11-unix/X" + display.mid(1).split('.').value(0);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  qint64 pid = 0;
  // The abstract name first, as X clients try it, then the file.
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + size_t(name.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) continue;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
    break;
  }
  ::close(fd);
  return pid;
}

// The longest a single thread waited in the run queue between `before` and `after`, in ms.
qint64 longestWaitMs(const ReadyWaits &before, const ReadyWaits &after) {
  qint64 ns = 0;
  for (auto it = after.cbegin(); it != after.cend(); ++it) ns = std::max(ns, it.value() - before.value(it.key()));
  return ns / 1000000;
}

// Pings of one window, one after another, 20 ms apart, over one connection: when each was sent,
// how long its answer took from its send (-1: none) and the longest that one of the threads of
// `waits` waited for a processor meanwhile (ms of `clock`).
// For the report of a late one: `allNotRun`, the run-queue waits of all those threads added up,
// and `ran`, how long the window's thread ran meanwhile (ms).
struct Ping {
  qint64 sent, took, notRun, allNotRun, ran;
};

// The time (ns) thread `tid` of process `pid` has run on a processor: the first field of schedstat.
qint64 ranNs(qint64 pid, qint64 tid) {
  QFile sched(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
  return sched.open(QIODevice::ReadOnly) ? sched.readAll().split(' ').value(0).toLongLong() : 0;
}

QList<Ping> pingUntil(quint64 window, qint64 pid, const QElapsedTimer &clock, const std::function<bool()> &going,
                      const std::function<ReadyWaits()> &waits) {
  QList<Ping> pings;
  xping::Pinger pinger(window);
  while (going()) {
    const ReadyWaits before = waits();
    const qint64 ranBefore = ranNs(pid, pid);
    const qint64 from = clock.elapsed();
    const qint64 took = pinger.answerMs(kPingGiveUpMs);
    const ReadyWaits after = waits();
    qint64 all = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) all += it.value() - before.value(it.key());
    pings << Ping{from, took, longestWaitMs(before, after), all / 1000000, (ranNs(pid, pid) - ranBefore) / 1000000};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pings;
}

// The QX processes of the data folder `xdg` that still run, but `except`.
int otherCopies(const QString &xdg, qint64 except) {
  const QByteArray mine = "XDG_DATA_HOME=" + xdg.toUtf8();
  int n = 0;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const qint64 pid = entry.toLongLong();
    if (pid <= 0 || pid == except || pid == ::getpid()) continue;
    if (!QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QLatin1String("/QX"))) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mine)) ++n;
  }
  return n;
}

class HandoffStorm : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    requireTools({"taskset", "xdotool", "dbus-daemon"});
    if (IsSkipped()) return;
    usePrivateBus();
    if (HasFatalFailure()) return;
    address = QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    rendererOptions = QStringLiteral("ao=null loop-file=inf");
  }
  QString address;
};

// MPRIS calls 5-10 ms apart, until `stop`.
void mprisStorm(const QString &address, const std::atomic<bool> &stop) {
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("storm-mpris"));
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.qx"), path = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    const QString props = QStringLiteral("org.freedesktop.DBus.Properties");
    std::minstd_rand random(7);
    for (int i = 0; !stop; ++i) {
      QDBusMessage m;
      switch (i % 4) {
        case 0:
          m = QDBusMessage::createMethodCall(service, path, props, QStringLiteral("Get"));
          m << player << QStringLiteral("Position");
          break;
        case 1:
          m = QDBusMessage::createMethodCall(service, path, props, QStringLiteral("Get"));
          m << player << QStringLiteral("Metadata");
          break;
        case 2:
          m = QDBusMessage::createMethodCall(service, path, player, QStringLiteral("Seek"));
          m << qlonglong(i % 8 == 2 ? 1000000 : -1000000);
          break;
        default:
          m = QDBusMessage::createMethodCall(service, path, props, QStringLiteral("Set"));
          m << player << QStringLiteral("Rate") << QVariant::fromValue(QDBusVariant(i % 8 == 3 ? 1.25 : 1.0));
      }
      // Not waited for: a desktop's tools send at their own pace whatever the player's.
      bus.send(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 6));
    }
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("storm-mpris"));
}

TEST_F(HandoffStorm, WindowAndHandOffsAnswerThroughout) {
  if (IsSkipped() || HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("storm"));
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    files << dir + QStringLiteral("/storm%1.mp4").arg(i);
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  // Two cores, shared with other work: a busy loop on each.
  const QString cpus = twoAllowedCpus();
  for (int i = 0; i < 2; ++i)
    peer(QStringLiteral("taskset"), {QStringLiteral("-c"), cpus, QStringLiteral("sh"), QStringLiteral("-c"),
                                     QStringLiteral("while :; do :; done")});
  const QString player = program;
  program = QStringLiteral("taskset");
  QProcess *p = start({QStringLiteral("-c"), cpus, player, files[0]});
  program = player;
  const quint64 w = liveWindow(QStringLiteral("storm0.mp4"), nullptr, 30000);
  ASSERT_NE(w, 0u);
  run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(w)});
  const QRect g = windowGeometry(w);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.center().y())});
  // The channel's class name, as the player's settings give it.
  CXMLPrefs prefs;
  const QString channel = prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml")))
                              ? QStringLiteral("Velvane") + qx::settings::Zarar_N_QX.get(&prefs)
                              : QStringLiteral("Velvane");

  // Keys and wheel steps: one xdotool runs a script of them, 5-10 ms apart.
  const QString script = dir + QStringLiteral("/input.xdo");
  {
    QByteArray text;
    const char *const steps[] = {"key Right", "click 4", "key Left", "click 5", "key Up", "key Down"};
    std::minstd_rand random(3);
    for (int ms = 0, i = 0; ms < kStormMs; ++i) {
      const int gap = 5 + int(random() % 6);
      text += QByteArray(steps[i % 6]) + "\nsleep 0." + QByteArray::number(gap).rightJustified(3, '0') + "\n";
      ms += gap;
    }
    qxtest::writeFile(script, text);
  }
  QProcess *input = peer(QStringLiteral("xdotool"), {script});

  std::atomic<bool> stop{false};
  std::thread mpris([&] { mprisStorm(address, stop); });
  // Hand-offs: every 3-5 s a hand-off timed from the sender's side, and a second start of the
  // program; each must be answered, and each second start must end.
  std::mutex lock;
  QStringList handOffFaults, startFaults;
  qint64 longestAnswer = 0, longestStart = 0;
  int handOffs = 0;
  std::thread handing([&] {
    std::minstd_rand random(5);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; !stop; ++i) {
      const qint64 next = clock.elapsed() + 3000 + qint64(random() % 2000);
      while (!stop && clock.elapsed() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (stop) break;
      QElapsedTimer t;
      t.start();
      const QString text = BuildHandoffText(QDateTime::currentDateTime(), dir,
                                            {player, files[size_t(i % 4)], QStringLiteral("/ADD")});
      const THandoffSent sent = SendHandoffText(channel, text, {kAnswerBoundMs * 10, kAnswerBoundMs * 10});
      const qint64 answer = t.elapsed();
      QProcess second;
      second.setProcessEnvironment(programEnvironment());
      t.restart();
      second.start(player, {files[size_t((i + 2) % 4)]});
      const bool ended = second.waitForFinished(20000);
      const qint64 took = t.elapsed();
      std::lock_guard<std::mutex> guard(lock);
      ++handOffs;
      longestAnswer = std::max(longestAnswer, answer);
      longestStart = std::max(longestStart, took);
      if (sent != THandoffSent::Answered || answer > kAnswerBoundMs)
        handOffFaults << QStringLiteral("hand-off %1: %2 after %3 ms").arg(i).arg(int(sent)).arg(answer);
      if (!ended || second.exitCode() != 0)
        startFaults << QStringLiteral("second start %1: %2 after %3 ms")
                           .arg(i)
                           .arg(ended ? QStringLiteral("ended with code %1").arg(second.exitCode())
                                      : QStringLiteral("still running (a copy of its own)"))
                           .arg(took);
      if (!ended) {
        second.kill();
        second.waitForFinished(5000);
      }
    }
  });
  const auto finish = [&] {
    stop = true;
    if (mpris.joinable()) mpris.join();
    if (handing.joinable()) handing.join();
    input->kill();
  };
  const auto ending = qScopeGuard(finish);

  // The window's pings, one after another, for the storm's length.
  QElapsedTimer clock;
  clock.start();
  const auto storming = [&] { return clock.elapsed() < kStormMs && p->state() == QProcess::Running; };
  const qint64 pid = p->processId(), server = xServerPid();
  ASSERT_GT(server, 0) << "the X server's process not found";
  const QList<Ping> pings = pingUntil(w, pid, clock, storming, [pid, server] {
    ReadyWaits waits =
        // The look lane's threads too: the window waits for a look the processors have not run yet
        // (the machine is busy, not the file).
        readyWaits(pid, [pid](qint64 tid, const QByteArray &name) {
          return tid == pid || name == "QXcbEventQueue" || name == "FileLooks";
        });
    waits.insert(readyWaits(server, [](qint64, const QByteArray &) { return true; }));
    // And this thread, which reads the answer.
    const qint64 self = qint64(::gettid());
    waits.insert(readyWaits(::getpid(), [self](qint64 tid, const QByteArray &) { return tid == self; }));
    return waits;
  });
  finish();
  qint64 longestPing = 0, longestExcused = 0;
  QStringList stalls;
  for (const Ping &ping : pings) {
    longestPing = std::max(longestPing, ping.took);
    longestExcused = std::max(longestExcused, ping.notRun);
    if (ping.took < 0)
      stalls << QStringLiteral("at %1 ms: no answer in %2 ms").arg(ping.sent).arg(kPingGiveUpMs);
    else if (ping.took > kWindowBoundMs + ping.notRun)
      stalls << QStringLiteral("at %1 ms: %2 ms (kept from a processor: %3 ms, %4 ms in all; the window's thread ran %5 ms)")
                    .arg(ping.sent)
                    .arg(ping.took)
                    .arg(ping.notRun)
                    .arg(ping.allNotRun)
                    .arg(ping.ran);
  }
  std::cout << "longest ping " << longestPing << " ms (the longest run-queue wait during one: " << longestExcused
            << " ms), longest hand-off answer " << longestAnswer << " ms, longest second start " << longestStart
            << " ms, " << handOffs << " rounds of hand-offs\n";

  EXPECT_EQ(p->state(), QProcess::Running) << "the player ended under the storm";
  EXPECT_TRUE(stalls.isEmpty()) << "the window held itself longer than " << kWindowBoundMs << " ms:\n"
                                << stalls.join(u'\n').toStdString();
  EXPECT_GT(handOffs, 5);
  EXPECT_TRUE(handOffFaults.isEmpty()) << handOffFaults.join(u'\n').toStdString();
  EXPECT_TRUE(startFaults.isEmpty()) << startFaults.join(u'\n').toStdString();
  EXPECT_EQ(otherCopies(xdg, p->processId()), 0) << "a second start runs as a copy of its own";
}

}  // namespace
