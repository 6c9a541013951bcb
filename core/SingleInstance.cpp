#include "core/SingleInstance.h"

#include "core/CmdLineHandoff.h"
#include "core/SessionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Qt reads no more from a connection than this ahead of the reader.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr int kSweepMs = 1000;

}  // namespace

TAppProxy::TAppProxy(const QString &className, QObject *parent)
    : QObject(parent), className_(className) {}

TAppProxy::~TAppProxy() { SetActive(false); }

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

bool TAppProxy::send(char kind, const QString &payload, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(MakeHandoffFrame(kind, payload.toUtf8()));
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
  return ack == kHandoffAck;
}

bool TAppProxy::SendToCopy(const QString &text, int timeoutMs) const {
  if (!CopyExists(timeoutMs)) return false;
  if (quint32(text.toUtf8().size()) > MaxPayload) {
    LogMsg("!TAppProxyWindow.SendToCopy: the command line is longer than the channel takes");
    return false;
  }
  LogMsgW(QStringLiteral("+TAppProxyWindow.SendToCopy(") + text + QLatin1Char(')'));
  const bool ok = send(kHandoffFrameText, text, timeoutMs);
  LogMsg("-TAppProxyWindow.SendToCopy");
  return ok;
}

bool TAppProxy::SendExitRequest(int timeoutMs) const { return send(kHandoffFrameExit, QString(), timeoutMs); }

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
      if (kind == kHandoffFrameText) AddParam(QString::fromUtf8(payload));
      socket->write(&kHandoffAck, 1);
      socket->flush();
      if (kind == kHandoffFrameText && OnParamQueued && !drainPosted_) {
        // Acting on a text can run an event loop of its own (an open): not inside this read.
        drainPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              drainPosted_ = false;
              if (OnParamQueued) OnParamQueued();
            },
            Qt::QueuedConnection);
      }
      if (kind == kHandoffFrameExit) {
        LogMsg("TAppProxyWindow: exit request");
        if (OnExitRequest) OnExitRequest();
      }
    }
  }
}

bool CheckForSecondCopy(TAppProxy &proxy, const CXMLPrefs *prefs, const TCmdParams &params,
                        const QStringList &args) {
  if (ShouldHandOff(prefs, params) && proxy.CopyExists()) {
    const QString text = BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(), args);
    if (proxy.SendToCopy(text)) {
      LogMsg("!Core.CheckForSecondCopy:Halt");
      return true;
    }
    LogMsg("!Core.CheckForSecondCopy: the running copy did not answer");
  }
  // With "/NEW" beside a running copy the channel stays with that copy (SetActive fails).
  proxy.SetActive(true);
  return false;
}

void PlayParam(TAppProxy &proxy, QDateTime &lastParamTime,
               const std::function<void(const QStringList &args)> &processCmdLine) {
  while (proxy.HasParams()) {
    const QString text = proxy.PopParam();
    LogMsgW(QStringLiteral("Core.PlayParam(") + text + QLatin1Char(')'));
    const std::optional<THandoff> h = ParseHandoffText(text);
    if (!h) continue;
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime time = base.addMSecs(h->stamp);
    if (lastParamTime.isValid())
      LogMsgW(QStringLiteral("Diff:%1 ms").arg(std::llabs(lastParamTime.msecsTo(time))));
    lastParamTime = time;
    LogMsgW(QStringLiteral("SetDir:") + h->folder);
    if (!h->folder.isEmpty()) QDir::setCurrent(h->folder);
    LogMsgW(QStringLiteral("ExecCmd:") + h->commandLine);
    if (processCmdLine) processCmdLine(h->args);
  }
}
