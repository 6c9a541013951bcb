#include "core/SingleInstance.h"

#include "core/SessionLog.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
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

constexpr char kHandOff = 'H';
constexpr char kExit = 'X';
constexpr char kAck = 'A';
// Qt reads no more from a connection than this ahead of the reader.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr int kSweepMs = 1000;

}  // namespace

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
    if (header_[0] != kHandOff && header_[0] != kExit) {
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

TAppProxy::TAppProxy(const QString &className, QObject *parent)
    : QObject(parent), className_(className) {}

TAppProxy::~TAppProxy() { SetActive(false); }

QString TAppProxy::ServerName(const QString &className) {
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

bool TAppProxy::Active() const { return server_ && server_->isListening(); }

bool TAppProxy::listen() {
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = ServerName();
  bool ok = server_->listen(name);
  if (!ok && server_->serverError() == QAbstractSocket::AddressInUseError) {
    // A socket left by a copy that ended without closing it.
    QLocalServer::removeServer(name);
    ok = server_->listen(name);
  }
  if (ok) {
    connect(server_, &QLocalServer::newConnection, this, [this] { onConnection(); });
    // Qt closes the channel on an accept error by dropping the listening socket's notifier;
    // its end starts the sweep that listens again, so no timer looks for it while all is quiet.
    closeWatched_ = false;
    if (auto *notifier = server_->findChild<QSocketNotifier *>()) {
      closeWatched_ = true;
      connect(notifier, &QObject::destroyed, this, [this] { updateSweep(); }, Qt::QueuedConnection);
    }
  } else {
    LogMsgW(QStringLiteral("!TAppProxyWindow.SetActive: ") + server_->errorString());
    delete server_;
    server_ = nullptr;
  }
  return ok;
}

bool TAppProxy::SetActive(bool active) {
  if (active == wanted_ && active == Active()) return true;
  LogMsgW(QStringLiteral("+TAppProxyWindow.SetActive(%1)").arg(active ? 1 : 0));
  bool ok = true;
  if (active && CopyExists(300)) {
    // Listening would replace the live socket of the running copy (Qt renames its new
    // socket into place), so the channel stays with that copy.
    LogMsg("!TAppProxyWindow.SetActive: another copy answers on the channel");
    ok = false;
  } else if (active) {
    ok = listen();
    wanted_ = ok;
    updateSweep();
  } else {
    wanted_ = false;
    if (sweepTimer_) sweepTimer_->stop();
    while (!connections_.empty()) drop(connections_.begin()->first);
    if (server_) server_->close();
    delete server_;
    server_ = nullptr;
  }
  LogMsg("-TAppProxyWindow.SetActive");
  return ok;
}

bool TAppProxy::CopyExists(int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  const bool ok = socket.waitForConnected(timeoutMs);
  socket.abort();
  return ok;
}

namespace {

// A hand-off frame: kind, payload length (4 bytes big-endian), payload.
QByteArray makeFrame(char kind, const QByteArray &payload) {
  QByteArray frame;
  frame.reserve(5 + payload.size());
  frame.append(kind);
  char len[4];
  qToBigEndian<quint32>(quint32(payload.size()), len);
  frame.append(len, 4);
  frame.append(payload);
  return frame;
}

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

bool TAppProxy::SendToCopyDirect(const QString &text, int timeoutMs) const {
  const QByteArray data = text.toUtf8();
  if (quint32(data.size()) > MaxPayload) return false;
  const QByteArray path = QFile::encodeName(ServerName());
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
  const QByteArray frame = makeFrame(kHandOff, data);
  qsizetype sent = 0;
  bool ok = true;
  while (ok && sent < frame.size()) {
    const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
    if (n > 0) sent += n;
    else if (n < 0 && (errno == EAGAIN || errno == EINTR)) ok = waitFd(fd, POLLOUT, clock, timeoutMs);
    else ok = false;
  }
  char ack = 0;
  while (ok) {
    const ssize_t n = ::recv(fd, &ack, 1, 0);
    if (n == 1) break;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) ok = waitFd(fd, POLLIN, clock, timeoutMs);
    else ok = false;  // closed without an answer
  }
  ::close(fd);
  return ok && ack == kAck;
}

bool TAppProxy::send(char kind, const QString &payload, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(makeFrame(kind, payload.toUtf8()));
  QElapsedTimer clock;
  clock.start();
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(std::max(1, timeoutMs - int(clock.elapsed())))) return false;
  }
  while (socket.bytesAvailable() < 1) {
    const int left = timeoutMs - int(clock.elapsed());
    if (left <= 0 || !socket.waitForReadyRead(left)) return false;
  }
  char ack = 0;
  socket.read(&ack, 1);
  socket.disconnectFromServer();
  return ack == kAck;
}

bool TAppProxy::SendToCopy(const QString &text, int timeoutMs) const {
  if (!CopyExists(timeoutMs)) return false;
  if (quint32(text.toUtf8().size()) > MaxPayload) {
    LogMsg("!TAppProxyWindow.SendToCopy: the command line is longer than the channel takes");
    return false;
  }
  LogMsgW(QStringLiteral("+TAppProxyWindow.SendToCopy(") + text + QLatin1Char(')'));
  const bool ok = send(kHandOff, text, timeoutMs);
  LogMsg("-TAppProxyWindow.SendToCopy");
  return ok;
}

bool TAppProxy::SendExitRequest(int timeoutMs) const { return send(kExit, QString(), timeoutMs); }

void TAppProxy::AddParam(const QString &text) {
  LogMsgW(QStringLiteral("TAppProxyWindow.AddParam:") + text);
  params_.enqueue(text);
}

QString TAppProxy::PopParam() { return params_.isEmpty() ? QString() : params_.dequeue(); }

void TAppProxy::onConnection() {
  while (QLocalSocket *socket = server_ ? server_->nextPendingConnection() : nullptr) {
    if (int(connections_.size()) >= MaxConnections) {
      // The connection idle longest makes room, so a flood of silent connections can
      // neither exhaust the process's file handles nor keep a real sender out.
      auto oldest = connections_.begin();
      for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (it->second.idle.elapsed() > oldest->second.idle.elapsed()) oldest = it;
      drop(oldest->first);
    }
    socket->setParent(this);  // outlives a server made anew after an error
    socket->setReadBufferSize(kReadBuffer);
    connections_[socket].idle.start();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
  if (wanted_ && server_ && !server_->isListening()) sweep();
  updateSweep();
}

void TAppProxy::updateSweep() {
  // Sweeping has work while connections are held, while the channel is wanted but closed,
  // and always when the channel's closing cannot be watched.
  const bool needed = !connections_.empty() || (wanted_ && (!Active() || !closeWatched_));
  if (!needed) {
    if (sweepTimer_) sweepTimer_->stop();
    return;
  }
  if (!sweepTimer_) {
    sweepTimer_ = new QTimer(this);
    connect(sweepTimer_, &QTimer::timeout, this, [this] { sweep(); });
  }
  if (!sweepTimer_->isActive()) sweepTimer_->start(kSweepMs);
}

void TAppProxy::drop(QLocalSocket *socket) {
  if (connections_.erase(socket) == 0) return;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void TAppProxy::sweep() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    QLocalSocket *socket = it->first;
    const bool idle = it->second.idle.elapsed() > IdleTimeoutMs;
    ++it;
    if (idle) drop(socket);
  }
  if (wanted_ && !(server_ && server_->isListening())) {
    // The channel closed under the running copy (Qt closes it on an accept error).
    LogMsgW(QStringLiteral("!TAppProxyWindow: the channel closed (%1); listening again")
                .arg(server_ ? server_->errorString() : QString()));
    if (CopyExists(300)) {
      LogMsg("!TAppProxyWindow: another copy answers on the channel now");
      wanted_ = false;
    } else {
      listen();
    }
  }
  updateSweep();
}

void TAppProxy::onReadyRead(QLocalSocket *socket) {
  char chunk[64 * 1024];
  for (;;) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    const qint64 n = socket->read(chunk, sizeof chunk);
    if (n <= 0) return;
    it->second.idle.restart();
    QByteArrayView input(chunk, n);
    while (!input.isEmpty()) {
      it = connections_.find(socket);
      if (it == connections_.end()) return;
      char kind = 0;
      QByteArray payload;
      QString why;
      const THandoffFrames::TResult r = it->second.frames.Feed(input, kind, payload, &why);
      if (r == THandoffFrames::TResult::Refused) {
        LogMsgW(QStringLiteral("!TAppProxyWindow: message refused: ") + why);
        drop(socket);
        return;
      }
      if (r == THandoffFrames::TResult::NeedMore) break;
      if (kind == kHandOff) AddParam(QString::fromUtf8(payload));
      socket->write(&kAck, 1);
      socket->flush();
      if (kind == kExit) {
        LogMsg("TAppProxyWindow: exit request");
        if (OnExitRequest) OnExitRequest();
      }
    }
  }
}
