#include "core/SingleInstance.h"

#include "core/SessionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include <unistd.h>

namespace {

constexpr char kHandOff = 'H';
constexpr char kExit = 'X';
constexpr char kAck = 'A';
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
const char *const kBufferProperty = "qxFrameBuffer";

}  // namespace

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

bool TAppProxy::SetActive(bool active) {
  if (active == Active()) return true;
  LogMsgW(QStringLiteral("+TAppProxyWindow.SetActive(%1)").arg(active ? 1 : 0));
  bool ok = true;
  if (active && CopyExists(300)) {
    // Listening would replace the live socket of the running copy (Qt renames its new
    // socket into place), so the channel stays with that copy.
    LogMsg("!TAppProxyWindow.SetActive: another copy answers on the channel");
    ok = false;
  } else if (active) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName();
    ok = server_->listen(name);
    if (!ok && server_->serverError() == QAbstractSocket::AddressInUseError) {
      // A socket left by a copy that ended without closing it.
      QLocalServer::removeServer(name);
      ok = server_->listen(name);
    }
    if (ok) {
      connect(server_, &QLocalServer::newConnection, this, [this] { onConnection(); });
    } else {
      LogMsgW(QStringLiteral("!TAppProxyWindow.SetActive: ") + server_->errorString());
      delete server_;
      server_ = nullptr;
    }
  } else {
    server_->close();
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

bool TAppProxy::send(char kind, const QString &payload, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(timeoutMs)) return false;
  const QByteArray data = payload.toUtf8();
  QByteArray frame;
  frame.append(kind);
  char len[4];
  qToBigEndian<quint32>(quint32(data.size()), len);
  frame.append(len, 4);
  frame.append(data);
  socket.write(frame);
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
}

void TAppProxy::onReadyRead(QLocalSocket *socket) {
  QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
  while (buffer.size() >= 5) {
    const char kind = buffer.at(0);
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 1);
    if ((kind != kHandOff && kind != kExit) || length > kMaxPayload) {
      LogMsg("!TAppProxyWindow: malformed message dropped");
      socket->abort();
      return;
    }
    if (quint32(buffer.size()) < 5 + length) break;
    const QString payload = QString::fromUtf8(buffer.constData() + 5, int(length));
    buffer.remove(0, int(5 + length));
    if (kind == kHandOff) AddParam(payload);
    socket->write(&kAck, 1);
    socket->flush();
    if (kind == kExit) {
      LogMsg("TAppProxyWindow: exit request");
      if (OnExitRequest) OnExitRequest();
    }
  }
  socket->setProperty(kBufferProperty, buffer);
}
