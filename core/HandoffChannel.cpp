#include "core/HandoffChannel.h"

#include "core/SessionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Waits for `events` on `fd` until `timeoutMs` after `clock` started; false on timeout or error.
bool waitFd(int fd, short events, const QElapsedTimer &clock, int timeoutMs) {
  for (;;) {
    const int left = timeoutMs - int(clock.elapsed());
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, left);
    if (r > 0) return (p.revents & events) != 0 || (p.revents & POLLHUP) != 0;
    if (r < 0 && errno != EINTR) return false;
  }
}

}  // namespace

QString HandoffServerName(const QString &className) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString name = QStringLiteral("AppProxy-") + className;
  if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir(runtime).filePath(name);
  // Without $XDG_RUNTIME_DIR, Qt makes (or checks) a folder of this user only (mode 0700), so
  // no other local user can take the channel's name first, as they could in the shared /tmp.
  const QString own = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!own.isEmpty()) return QDir(own).filePath(name + QStringLiteral("-%1").arg(::getuid()));
  LogMsg("!TAppProxy.ServerName: no private runtime folder, using the temporary folder");
  return QDir(QDir::tempPath()).filePath(name + QStringLiteral("-%1").arg(::getuid()));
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

bool SendHandoffDirect(const QString &className, const QString &text, int timeoutMs, bool *written) {
  if (written) *written = false;
  const QByteArray data = text.toUtf8();
  if (quint32(data.size()) > kHandoffMaxPayload) return false;
  const QByteArray path = QFile::encodeName(HandoffServerName(className));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Nobody listening (no socket, or one left by a crashed copy) or a full backlog: no wait.
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  const QByteArray frame = MakeHandoffFrame(kHandoffFrameText, data);
  qsizetype sent = 0;
  bool ok = true;
  while (ok && sent < frame.size()) {
    const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
    if (n > 0) sent += n;
    else if (n < 0 && (errno == EAGAIN || errno == EINTR)) ok = waitFd(fd, POLLOUT, clock, timeoutMs);
    else ok = false;
  }
  if (ok && written) *written = true;
  char ack = 0;
  while (ok) {
    const ssize_t n = ::recv(fd, &ack, 1, 0);
    if (n == 1) break;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) ok = waitFd(fd, POLLIN, clock, timeoutMs);
    else ok = false;  // closed without an answer
  }
  ::close(fd);
  return ok && ack == kHandoffAck;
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
