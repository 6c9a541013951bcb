// The single-instance channel: where it lives when the session has no runtime folder, how
// the running copy splits frames, and how it holds up under a flood of silent connections
// and an oversized message.
#include "core/SingleInstance.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QScopeGuard>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Unsets XDG_RUNTIME_DIR for the scope and puts it back afterwards.
struct NoRuntimeDir {
  NoRuntimeDir() : saved(qgetenv("XDG_RUNTIME_DIR")) { qunsetenv("XDG_RUNTIME_DIR"); }
  ~NoRuntimeDir() { qputenv("XDG_RUNTIME_DIR", saved); }
  QByteArray saved;
};

TEST(SingleInstanceChannel, WithoutRuntimeDirTheSocketLivesInAPrivateFolder) {
  NoRuntimeDir scope;
  TAppProxy proxy(QStringLiteral("VelvanePrivate-%1").arg(QCoreApplication::applicationPid()));
  const QString name = proxy.ServerName();
  const QString folder = QFileInfo(name).absolutePath();
  EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(QDir::tempPath())) << name.toStdString();
  ASSERT_TRUE(proxy.SetActive(true)) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(name));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << (st.st_mode & 07777);
  // The channel works there: a second proxy of the same class finds the first.
  TAppProxy other(proxy.ClassName());
  EXPECT_TRUE(other.CopyExists(1000));
  proxy.SetActive(false);
}

// A runtime folder whose name leaves no room for the socket's (a local socket's path holds at
// most 107 bytes): the socket goes into a short folder of this user alone, under a name that
// each runtime folder gives its own, and the channel works there, for the plain sender too; a
// runtime folder of a short name keeps the usual name.
TEST(SingleInstanceChannel, ARuntimeFolderOfALongNameStillGivesAChannel) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });
  const QString cls = QStringLiteral("VelvaneLong-%1").arg(QCoreApplication::applicationPid());
  const QString base = qxtest::freshDir(QStringLiteral("rt"));
  EXPECT_EQ(HandoffServerName(cls), QDir(QString::fromLocal8Bit(saved)).filePath(QStringLiteral("AppProxy-") + cls));
  QStringList names;
  for (const QChar fill : {u'a', u'b'}) {
    const QString runtime = base + QLatin1Char('/') + QString(110 - base.size() - 1, fill);
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QString name = HandoffServerName(cls);
    names << name;
    EXPECT_LT(QFile::encodeName(name).size(), 100) << name.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << (st.st_mode & 07777);
    TAppProxy running(cls);
    ASSERT_TRUE(running.SetActive(true)) << name.toStdString();
    TAppProxy second(cls);
    EXPECT_TRUE(second.CopyExists(1000));
    EXPECT_EQ(SendHandoffText(cls, QStringLiteral("0|/|IgnorePlaylist|QX a.mkv")), THandoffSent::Answered);
    EXPECT_TRUE(running.HasParams());
    running.SetActive(false);
  }
  EXPECT_NE(names.value(0), names.value(1)) << "two runtime folders share one channel";
}

QByteArray Frame(char kind, const QByteArray &payload) {
  char len[4];
  qToBigEndian<quint32>(quint32(payload.size()), len);
  return QByteArray(1, kind) + QByteArray(len, 4) + payload;
}

QByteArray Header(char kind, quint32 length) {
  char len[4];
  qToBigEndian<quint32>(length, len);
  return QByteArray(1, kind) + QByteArray(len, 4);
}

// A raw client socket of the channel (no Qt), non-blocking; -1 when it cannot connect.
int RawConnect(const QString &name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(addr.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof addr.sun_path - 1));
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) return fd;
    if (errno != EAGAIN) break;
    ::usleep(5000);  // the backlog is full until the running copy accepts
  }
  ::close(fd);
  return -1;
}

// Runs `client` on a thread while this thread serves the channel's events.
bool RunClient(const std::function<void()> &client, int ms = 20000) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    client();
    done = true;
  });
  const bool ok = qxtest::spinUntil([&] { return done.load(); }, ms);
  t.join();
  return ok;
}

}  // namespace

// Frames are split the same whatever pieces their bytes arrive in; an unknown kind or a
// payload over the limit is refused from its header on, before any payload is held.
TEST(SingleInstanceFrames, SplitsFramesFromPiecesOfAnySize) {
  const QByteArray stream = Frame('H', "first") + Frame('X', "") + Frame('H', QByteArray(3000, 'z'));
  for (int piece : {1, 2, 5, 7, 64, 100000}) {
    SCOPED_TRACE(piece);
    THandoffFrames frames(4096);
    QList<QPair<char, QByteArray>> got;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
      QByteArrayView input(stream.constData() + at, std::min<qsizetype>(piece, stream.size() - at));
      char kind = 0;
      QByteArray payload;
      THandoffFrames::TResult r;
      while ((r = frames.Feed(input, kind, payload)) == THandoffFrames::TResult::Frame) got.append({kind, payload});
      ASSERT_EQ(r, THandoffFrames::TResult::NeedMore);
      EXPECT_TRUE(input.isEmpty());
    }
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], qMakePair('H', QByteArray("first")));
    EXPECT_EQ(got[1], qMakePair('X', QByteArray()));
    EXPECT_EQ(got[2].second, QByteArray(3000, 'z'));
  }
  struct TCase {
    QByteArray bytes;
    const char *why;
  };
  const TCase refused[] = {
      {Header('Q', 1) + "a", "unknown message kind 81"},
      {Header('H', 4097), "4097 bytes announced, the limit is 4096"},
      {Header('H', 0xFFFFFFFFu), "4294967295 bytes announced, the limit is 4096"},
      {Frame('H', "ok") + Header('\0', 0), "unknown message kind 0"},
  };
  for (const TCase &c : refused) {
    SCOPED_TRACE(c.why);
    THandoffFrames frames(4096);
    QByteArrayView input(c.bytes);
    char kind = 0;
    QByteArray payload;
    QString why;
    THandoffFrames::TResult r;
    while ((r = frames.Feed(input, kind, payload, &why)) == THandoffFrames::TResult::Frame) {}
    EXPECT_EQ(r, THandoffFrames::TResult::Refused);
    EXPECT_EQ(why, QString::fromLatin1(c.why));
    QByteArrayView more("H\0\0\0\0");
    EXPECT_EQ(frames.Feed(more, kind, payload), THandoffFrames::TResult::Refused);
  }
}

// Many more silent connections than the running copy keeps: it holds no more than its cap,
// stays listening, and a real hand-off made after them is still taken.
TEST(SingleInstanceChannel, FloodOfSilentConnectionsKeepsTheChannel) {
  TAppProxy proxy(QStringLiteral("VelvaneFlood-%1").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(proxy.SetActive(true));
  std::vector<int> fds;
  bool sent = false;
  ASSERT_TRUE(RunClient([&] {
    for (int i = 0; i < 300; ++i) {
      const int fd = RawConnect(proxy.ServerName());
      if (fd >= 0) fds.push_back(fd);
    }
    TAppProxy sender(proxy.ClassName());
    sent = sender.SendToCopy(QStringLiteral("0|/tmp|IgnorePlaylist|QX other.mkv"));
  }));
  EXPECT_EQ(fds.size(), 300u);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(proxy.Active());
  EXPECT_LE(proxy.ConnectionCount(), TAppProxy::MaxConnections);
  ASSERT_EQ(proxy.ParamCount(), 1);
  EXPECT_EQ(proxy.PopParam(), QStringLiteral("0|/tmp|IgnorePlaylist|QX other.mkv"));
  for (int fd : fds) ::close(fd);
  proxy.SetActive(false);
}

// A message over the limit is refused from its header and its connection closed; one just
// within it, sent in small pieces, arrives whole.
TEST(SingleInstanceChannel, OversizedMessageIsRefusedAndALongOneArrivesWhole) {
  TAppProxy proxy(QStringLiteral("VelvaneLong-%1").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(proxy.SetActive(true));
  bool closed = false;
  ASSERT_TRUE(RunClient([&] {
    const int fd = RawConnect(proxy.ServerName());
    if (fd < 0) return;
    const QByteArray header = Header('H', 16u << 20);
    ::send(fd, header.constData(), header.size(), MSG_NOSIGNAL);
    const QByteArray block(64 * 1024, 'a');
    for (int i = 0; i < 256 && !closed; ++i) {
      for (int tries = 0; tries < 2000; ++tries) {
        const ssize_t n = ::send(fd, block.constData(), block.size(), MSG_NOSIGNAL);
        if (n >= 0) break;
        if (errno != EAGAIN) {
          closed = true;  // EPIPE or ECONNRESET: the running copy hung up
          break;
        }
        ::usleep(1000);
      }
    }
    ::close(fd);
  }));
  EXPECT_TRUE(closed) << "the running copy read the whole oversized message";
  EXPECT_EQ(proxy.ParamCount(), 0);

  const QString text = QStringLiteral("0|/tmp|IgnorePlaylist|QX ") + QString(TAppProxy::MaxPayload - 64, QLatin1Char('b'));
  bool acked = false;
  ASSERT_TRUE(RunClient([&] {
    const int fd = RawConnect(proxy.ServerName());
    if (fd < 0) return;
    const QByteArray frame = Frame('H', text.toUtf8());
    for (qsizetype at = 0; at < frame.size();) {
      const ssize_t n = ::send(fd, frame.constData() + at, std::min<qsizetype>(1000, frame.size() - at), MSG_NOSIGNAL);
      if (n > 0) at += n;
      else if (errno == EAGAIN) ::usleep(200);
      else break;
    }
    char ack = 0;
    for (int tries = 0; tries < 10000 && ::recv(fd, &ack, 1, 0) != 1; ++tries) ::usleep(1000);
    acked = ack == 'A';
    ::close(fd);
  }));
  EXPECT_TRUE(acked);
  ASSERT_EQ(proxy.ParamCount(), 1);
  EXPECT_EQ(proxy.PopParam(), text);
  proxy.SetActive(false);
}

// When the process runs out of file handles, the accept on the channel's thread fails and Qt
// closes the channel, which the proxy then reports closed; the running copy listens again once
// handles are free, and a later hand-off is taken.
TEST(SingleInstanceChannel, ListensAgainAfterAnAcceptError) {
  TAppProxy proxy(QStringLiteral("VelvaneAccept-%1").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(proxy.SetActive(true));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Every handle taken but one, which the client socket takes: the accept that follows has none.
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
  ASSERT_FALSE(fillers.empty());
  ::close(fillers.back());
  fillers.pop_back();
  const int fd = RawConnect(proxy.ServerName());
  qxtest::spinUntil([&] { return !proxy.Active(); }, 2000);
  const bool closedUnderIt = !proxy.Active();
  for (int f : fillers) ::close(f);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  if (fd >= 0) ::close(fd);
  ASSERT_TRUE(closedUnderIt) << "the channel's failed accept went unnoticed";
  EXPECT_TRUE(qxtest::spinUntil([&] { return proxy.Active(); }, 5000)) << "the channel stayed closed";
  bool sent = false;
  ASSERT_TRUE(RunClient([&] { sent = TAppProxy(proxy.ClassName()).SendToCopy(QStringLiteral("0|/|IgnorePlaylist|QX")); }));
  EXPECT_TRUE(sent);
  EXPECT_EQ(proxy.ParamCount(), 1);
  proxy.SetActive(false);
}

namespace {

// What a listener in a process of its own does with the connections it takes.
enum class Listener {
  Stuck,        // takes none and uses no processor time (a copy blocked for good) until SIGUSR1;
                // then it writes what the first connection held to its report pipe
  BusyAnswers,  // computes for a while first, then answers every frame
  ProbeOnly,    // answers the first frame (the probe) and no other
  Hangs,        // closes each connection without a word (a copy that is ending)
};

void wake(int) {}

// Forks a process that listens on `name` (the listener of the channel is the process that
// listens) and acts as `how`; it listens once this returns. `report`: the read end of the pipe
// a stuck listener reports on. Only system calls in the child (this process has threads).
pid_t ForkListener(const QString &name, Listener how, int busyMs, int &report) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof addr.sun_path - 1));
  ::unlink(path.constData());
  int ready[2], reported[2];
  if (::pipe(ready) != 0 || ::pipe(reported) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    ::close(reported[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    report = reported[0];
    return listening ? pid : -1;
  }
  struct sigaction action {};
  action.sa_handler = wake;
  ::sigaction(SIGUSR1, &action, nullptr);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) ::_exit(1);
  ::write(ready[1], "r", 1);
  if (how == Listener::Stuck) {
    ::pause();
    const int c = ::accept(fd, nullptr, nullptr);
    char bytes[256];
    ssize_t n;
    while (c >= 0 && (n = ::recv(c, bytes, sizeof bytes, 0)) > 0) ::write(reported[1], bytes, size_t(n));
    ::_exit(0);
  }
  if (how == Listener::BusyAnswers) {
    timespec start{}, now{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    volatile unsigned long spin = 0;
    do {
      for (int i = 0; i < 100000; ++i) spin = spin + 1;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < busyMs);
  }
  for (;;) {
    const int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) continue;
    if (how == Listener::Hangs) {
      ::close(c);
      continue;
    }
    // Frames: a 5-byte header, then the payload.
    for (int frame = 0;; ++frame) {
      char header[5];
      if (::recv(c, header, 5, MSG_WAITALL) != 5) break;
      const quint32 length = qFromBigEndian<quint32>(header + 1);
      char byte;
      for (quint32 i = 0; i < length; ++i)
        if (::recv(c, &byte, 1, MSG_WAITALL) != 1) break;
      if (how == Listener::BusyAnswers || frame == 0) ::send(c, "A", 1, MSG_NOSIGNAL);
    }
    ::close(c);
  }
}

// A start writes its text only to a copy that answered a probe. It waits for a busy copy (one
// that uses processor time) past the silence bound and gets its answer, but gives a copy that
// takes nothing and uses no time only that bound; a text that went out unanswered is told from
// one that never left.
TEST(SingleInstanceChannel, SenderWaitsForABusyCopyButNotForAStuckOne) {
  const QString text = QStringLiteral("0|/|IgnorePlaylist|QX a.mkv");
  THandoffPatience patience;
  patience.silenceMs = 1000;
  patience.waitMs = 20000;
  const QString nobody = QStringLiteral("VelvaneNobody-%1").arg(QCoreApplication::applicationPid());
  EXPECT_EQ(SendHandoffText(nobody, text, patience), THandoffSent::NoListener);
  struct Case {
    const char *name;
    Listener how;
    THandoffSent result;
  };
  const Case cases[] = {
      {"stuck", Listener::Stuck, THandoffSent::Silent},
      {"busy", Listener::BusyAnswers, THandoffSent::Answered},
      {"answers the probe only", Listener::ProbeOnly, THandoffSent::Written},
      {"ending", Listener::Hangs, THandoffSent::Closed},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString cls = QStringLiteral("VelvaneListener-%1-%2").arg(QCoreApplication::applicationPid()).arg(n++);
    const QString name = HandoffServerName(cls);
    int report = -1;
    const pid_t pid = ForkListener(name, c.how, 3 * patience.silenceMs, report);
    ASSERT_GT(pid, 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(SendHandoffText(cls, text, patience), c.result);
    if (c.how == Listener::Stuck) {
      EXPECT_LT(clock.elapsed(), patience.waitMs / 2) << "waited for a copy that uses no processor time";
      // The text never left: the connection the stuck copy did not take holds the probe only.
      ::kill(pid, SIGUSR1);
      QByteArray held;
      char bytes[256];
      for (ssize_t got; (got = ::read(report, bytes, sizeof bytes)) > 0;) held.append(bytes, got);
      EXPECT_EQ(held, Frame('H', QByteArray()));
    }
    if (c.how == Listener::BusyAnswers)
      EXPECT_GE(clock.elapsed(), 2 * patience.silenceMs) << "the busy spell was not longer than the silence bound";
    ::close(report);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::unlink(QFile::encodeName(name).constData());
  }
}

// A start whose launcher found the copy on the channel not answering looks at that copy once
// more, briefly; a copy that took the channel since (busy starting on a loaded machine) is
// waited for as any holder, not taken for the silent one.
TEST(SingleInstanceChannel, TheShortLookAgainIsForTheCopyFoundSilentOnly) {
  const QString text = QStringLiteral("0|/|IgnorePlaylist|QX a.mkv");
  struct Case {
    const char *name;
    int foundSilent;  // 1: the listener itself; -1: not known which; 2: another process
    THandoffSent result;
  };
  const Case cases[] = {
      {"the copy found silent", 1, THandoffSent::Silent},
      {"not known which", -1, THandoffSent::Silent},
      {"another copy holds the channel now", 2, THandoffSent::Answered},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString cls = QStringLiteral("VelvaneRecheck-%1-%2").arg(QCoreApplication::applicationPid()).arg(n++);
    const QString name = HandoffServerName(cls);
    int report = -1;
    const pid_t pid = ForkListener(name, Listener::BusyAnswers, 4 * kHandoffRecheckMs, report);
    ASSERT_GT(pid, 0);
    THandoffPatience patience;
    patience.foundSilent = c.foundSilent == 1 ? pid : c.foundSilent == -1 ? -1 : QCoreApplication::applicationPid();
    qint64 listener = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(SendHandoffText(cls, text, patience, &listener), c.result);
    EXPECT_EQ(listener, pid);
    if (c.result == THandoffSent::Silent) EXPECT_LT(clock.elapsed(), 4 * kHandoffRecheckMs);
    ::close(report);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::unlink(QFile::encodeName(name).constData());
  }
}

// A restart's new copy waits for the process named in its environment to end, and for that
// one only: nothing named, garbage, or a number now used by another process (another start
// time) hold it for nothing; a copy that does not end holds it for the bound alone, also once
// its main thread has ended before the others (as an ending player's may). The variable is
// not passed on.
TEST(SingleInstanceChannel, ARestartWaitsForTheProcessItReplacesAndNoOther) {
  // A child whose main thread ends at once; its other thread ends the process when the pipe
  // closes.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[1]);
    pthread_t reader;
    const auto readToEnd = [](void *fd) -> void * {
      char byte;
      while (::read(int(reinterpret_cast<intptr_t>(fd)), &byte, 1) > 0) {
      }
      ::_exit(0);
    };
    if (::pthread_create(&reader, nullptr, readToEnd, reinterpret_cast<void *>(intptr_t(pipeFds[0]))) != 0) ::_exit(1);
    ::syscall(SYS_exit, 0);  // this thread alone, without unwinding the test's frames
  }
  ::close(pipeFds[0]);
  ASSERT_TRUE(qxtest::spinUntil(
      [&] { return qxtest::readFile(QStringLiteral("/proc/%1/stat").arg(child)).contains(") Z "); }, 5000))
      << "the main thread did not end";
  const QByteArray identity = ProcessIdentity(child);
  ASSERT_FALSE(identity.isEmpty());
  const QByteArray start = identity.split(' ').value(1);
  const QByteArray another = QByteArray::number(child) + ' ' + QByteArray::number(start.toLongLong() + 1);
  constexpr int kLongMs = 60000;
  const struct {
    const char *value;
    int limitMs;
    bool ended;
  } table[] = {
      {nullptr, kLongMs, true},  {"", kLongMs, true},  {"garbage", kLongMs, true},  {"12 x", kLongMs, true},
      {another.constData(), kLongMs, true},  // the number, but not that process
      {identity.constData(), 100, false},    // alive past the bound, its main thread ended
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.value ? t.value : "(unset)");
    if (t.value) qputenv(kRestartOfVariable, t.value);
    else qunsetenv(kRestartOfVariable);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(AwaitReplacedProcess(t.limitMs), t.ended);
    EXPECT_LT(clock.elapsed(), kLongMs / 2) << "waited for a process not named";
    EXPECT_FALSE(qEnvironmentVariableIsSet(kRestartOfVariable));
  }
  // The named process ends while the new copy waits: it goes on, and only then.
  qputenv(kRestartOfVariable, identity);
  bool endedFirst = false;
  std::thread waiter([&] { endedFirst = AwaitReplacedProcess(kLongMs) && ProcessIdentity(child).isEmpty(); });
  ::close(pipeFds[1]);
  waiter.join();
  EXPECT_TRUE(endedFirst);
  ::waitpid(child, nullptr, 0);
  // Ended before the restart looks: nothing to wait for.
  qputenv(kRestartOfVariable, identity);
  EXPECT_TRUE(AwaitReplacedProcess(kLongMs));
}

}  // namespace
