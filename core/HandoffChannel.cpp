#include "core/HandoffChannel.h"

#include "core/SessionLog.h"
#include "platform/Files.h"

#include <QCryptographicHash>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a socket at `path` can be made and reached: sockaddr_un holds at most 107 bytes of
// path and its end mark, and Qt makes the socket first in a folder of six letters beside it
// ("<folder>/XXXXXX/s") before it renames it into place.
bool socketPathFits(const QString &path) {
  constexpr qsizetype kMax = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
  const QByteArray encoded = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  return encoded.size() <= kMax && folder.size() + 9 <= kMax;
}

}  // namespace

QString HandoffServerName(const QString &className) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString name = QStringLiteral("AppProxy-") + className;
  QString path;
  if (!runtime.isEmpty() && QDir(runtime).exists()) {
    path = QDir(runtime).filePath(name);
  } else {
    // Without $XDG_RUNTIME_DIR, Qt makes (or checks) a folder of this user only (mode 0700), so
    // no other local user can take the channel's name first, as they could in the shared /tmp.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (own.isEmpty()) LogMsg("!TAppProxy.ServerName: no private runtime folder, using the temporary folder");
    path = QDir(own.isEmpty() ? QDir::tempPath() : own).filePath(name + QStringLiteral("-%1").arg(::getuid()));
  }
  // The usual name wherever it fits, so copies and peers that look for it there find it. A
  // runtime folder of a long name leaves no room for it: the socket then goes into a short folder
  // of this user alone ("/tmp/qx-<uid>", mode 0700, refused when another user made it), named
  // after a hash of the usual path, so every copy that would use that path finds the same socket
  // and copies of other runtime folders keep channels of their own.
  if (socketPathFits(path)) return path;
  const QString hashed = QStringLiteral("AppProxy-") +
      QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex().left(20));
  for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
    const QString folder = QDir::cleanPath(base) + QStringLiteral("/qx-%1").arg(::geteuid());
    const QString shortPath = folder + QLatin1Char('/') + hashed;
    if (!socketPathFits(shortPath)) continue;
    QString why;
    if (qx::platform::makePrivateFolder(folder, &why)) return shortPath;
    LogMsgW(QStringLiteral("!TAppProxy.ServerName: ") + folder + QLatin1Char(' ') + why);
  }
  return path;
}

QString HandoffBesideName(const QString &className) { return HandoffServerName(className + QStringLiteral("-beside")); }

QString HandoffBesideLock(const QString &className) { return HandoffServerName(className) + QStringLiteral(".beside"); }

bool HandoffCopyBeside(const QString &className) {
  // Never made here: a lock file that is missing is held by nobody.
  const int fd = ::open(QFile::encodeName(HandoffBesideLock(className)).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops the lock where this look took it
  return held;
}

QByteArray MakeHandoffFrame(char kind, const QByteArray &payload) {
  QByteArray frame;
  frame.reserve(5 + payload.size());
  frame.append(kind);
  char len[4];
  qToBigEndian<quint32>(quint32(payload.size()), len);
  frame.append(len, 4);
  frame.append(payload);
  return frame;
}

namespace {

// What the system shows of the process `pid` at one look: the processor time all its threads
// have used (clock ticks) and whether one of them runs, waits for a processor or waits on the
// disk. `known` is false when it cannot be read (no such process, /proc not there or hidden).
struct TActivity {
  bool known = false;
  qint64 time = 0;
  bool working = false;
};

TActivity activityOf(qint64 pid) {
  TActivity a;
  if (pid <= 0) return a;
  const QString root = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &task : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(root + QLatin1Char('/') + task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.read(4096);
    // The fields after the command name, which is in parentheses and may hold anything:
    // state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13) continue;
    a.known = true;
    a.time += fields[11].toLongLong() + fields[12].toLongLong();
    a.working = a.working || fields[0] == "R" || fields[0] == "D";
  }
  return a;
}

// The process that listens on the other end of the connected socket `fd`; 0 when unknown.
qint64 listenerPid(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
  return cred.pid;
}

// Sends `frame` on the non-blocking socket `fd` and waits for the one-byte answer. `written`
// tells whether the whole frame went out. Silent: neither an answer nor the last of the frame's
// bytes taken within the patience, measured from this call.
THandoffSent exchangeFrame(int fd, const QByteArray &frame, qint64 pid, const THandoffPatience &patience,
                           bool &written) {
  constexpr int kLookMs = 50;  // how often the copy's processor time is read while waiting
  QElapsedTimer clock;
  clock.start();
  const TActivity first = activityOf(pid);
  const bool judged = first.known;
  qint64 used = first.time;
  qint64 lastLife = 0;  // when the copy last showed life (ms on `clock`)
  qsizetype sent = 0;
  written = false;
  for (;;) {
    if (sent < frame.size()) {
      const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
      if (n > 0) {
        sent += n;
        lastLife = clock.elapsed();  // the copy takes the bytes
        written = sent == frame.size();
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return THandoffSent::Closed;
    } else {
      char ack = 0;
      const ssize_t n = ::recv(fd, &ack, 1, 0);
      if (n == 1) return ack == kHandoffAck ? THandoffSent::Answered : THandoffSent::Closed;
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return THandoffSent::Closed;
    }
    const qint64 now = clock.elapsed();
    if (now >= patience.waitMs) return THandoffSent::Silent;
    if (judged) {
      // Life: processor time used since the last look, or a thread that runs, waits for a
      // processor or waits on the disk (a busy copy on a loaded machine). A copy gone meanwhile
      // shows none, as a stuck one.
      const TActivity seen = activityOf(pid);
      if (seen.time != used || seen.working) {
        used = seen.time;
        lastLife = now;
      }
      if (now - lastLife >= patience.silenceMs) return THandoffSent::Silent;
    }
    pollfd p{fd, short(sent < frame.size() ? POLLOUT : POLLIN), 0};
    const int r = ::poll(&p, 1, int(std::min<qint64>(kLookMs, patience.waitMs - now)));
    if (r < 0 && errno != EINTR) return THandoffSent::Closed;
  }
}

// The start time of the process `pid` (clock ticks since boot, /proc/<pid>/stat field 22); -1
// when it has ended (gone, or a zombie with no thread left) or cannot be read. A main thread
// that ended before the others shows as a zombie while they still run and hold the files.
qint64 liveStartTime(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.read(4096);
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return -1;
  // From the state on: state is field 3, the start time field 22.
  const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
  if (fields.size() < 20) return -1;
  if ((fields[0] == "Z" || fields[0] == "X") &&
      QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1)
    return -1;
  bool ok = false;
  const qint64 start = fields[19].toLongLong(&ok);
  return ok ? start : -1;
}

}  // namespace

QByteArray ProcessIdentity(qint64 pid) {
  const qint64 start = liveStartTime(pid);
  return start < 0 ? QByteArray() : QByteArray::number(pid) + ' ' + QByteArray::number(start);
}

bool AwaitReplacedProcess(int limitMs) {
  const QByteArray value = qgetenv(kRestartOfVariable);
  if (value.isNull()) return true;
  ::unsetenv(kRestartOfVariable);
  const QList<QByteArray> parts = value.split(' ');
  bool pidOk = false, startOk = false;
  const qint64 pid = parts.value(0).toLongLong(&pidOk);
  const qint64 start = parts.value(1).toLongLong(&startOk);
  if (parts.size() != 2 || !pidOk || !startOk || pid <= 0 || pid == ::getpid()) return true;
  const auto named = [&] { return liveStartTime(pid) == start; };
  // A pidfd turns readable when the process has ended; opened before the look at its start
  // time, it cannot stand for a later process of the same number.
  int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (!named()) {
    if (fd >= 0) ::close(fd);
    return true;
  }
  QElapsedTimer clock;
  clock.start();
  bool ended = false;
  while (!ended && clock.elapsed() < limitMs) {
    const int left = int(limitMs - clock.elapsed());
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, std::max(1, left));
      ended = r > 0;
      if (r < 0 && errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    } else {
      // No pidfds (an old kernel): looks at /proc.
      ::usleep(useconds_t(std::min(left, 10)) * 1000);
      ended = !named();
    }
  }
  if (fd >= 0) ::close(fd);
  return ended || !named();
}

THandoffSent SendHandoffText(const QString &className, const QString &text, const THandoffPatience &given,
                             qint64 *listener) {
  if (listener) *listener = 0;
  const QByteArray data = text.toUtf8();
  const QByteArray path =
      QFile::encodeName(HandoffCopyBeside(className) ? HandoffBesideName(className) : HandoffServerName(className));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) return THandoffSent::NoListener;
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return THandoffSent::NoListener;
  // Nobody listening (no socket, or one left by a crashed copy) or a full backlog: no wait.
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return THandoffSent::NoListener;
  }
  const qint64 pid = listenerPid(fd);
  if (listener) *listener = pid;
  THandoffPatience patience = given;
  if (given.foundSilent != 0 && (given.foundSilent < 0 || pid == 0 || pid == given.foundSilent))
    patience.waitMs = patience.silenceMs = std::min(given.waitMs, kHandoffRecheckMs);
  bool written = false;
  // The probe: the text is written only to a copy that answers.
  THandoffSent result = exchangeFrame(fd, MakeHandoffFrame(kHandoffFrameText, QByteArray()), pid, patience, written);
  if (result == THandoffSent::Answered) {
    result = exchangeFrame(fd, MakeHandoffFrame(kHandoffFrameText, data), pid, patience, written);
    // A copy answers a text as soon as it has queued it; one that closes the connection without
    // answering (its channel closed as it began to end) took nothing, and the text may go to the
    // copy that runs after it. Only a copy that keeps the connection unanswered may act on it.
    if (result == THandoffSent::Silent && written) result = THandoffSent::Written;
  }
  ::close(fd);
  return result;
}

THandoffFrames::TResult THandoffFrames::Feed(QByteArrayView &input, char &kind, QByteArray &payload,
                                             QString *why) {
  if (refused_) return TResult::Refused;
  while (!headerDone_) {
    if (input.isEmpty()) return TResult::NeedMore;
    header_[headerFill_++] = input.front();
    input = input.sliced(1);
    if (headerFill_ < 5) continue;
    headerDone_ = true;
    length_ = qFromBigEndian<quint32>(header_ + 1);
    if (header_[0] != kHandoffFrameText && header_[0] != kHandoffFrameExit) {
      if (why) *why = QStringLiteral("unknown message kind %1").arg(int(std::uint8_t(header_[0])));
      refused_ = true;
      return TResult::Refused;
    }
    if (length_ > maxPayload_) {
      if (why) *why = QStringLiteral("%1 bytes announced, the limit is %2").arg(length_).arg(maxPayload_);
      refused_ = true;
      return TResult::Refused;
    }
  }
  const qsizetype take = std::min<qsizetype>(input.size(), qsizetype(length_) - payload_.size());
  payload_.append(input.first(take));
  input = input.sliced(take);
  if (payload_.size() < qsizetype(length_)) return TResult::NeedMore;
  kind = header_[0];
  payload = std::move(payload_);
  payload_ = QByteArray();
  headerFill_ = 0;
  headerDone_ = false;
  length_ = 0;
  return TResult::Frame;
}
