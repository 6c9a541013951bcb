#include "core/SingleInstance.h"

#include "core/CmdLineHandoff.h"
#include "core/CmdParams.h"
#include "core/SessionLog.h"
#include "platform/TerminationRequests.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>

#include <map>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt reads no more from a connection than this ahead of the reader.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr int kSweepMs = 1000;
constexpr int kBesideSweepMs = 100;
// How often a start waiting for the claim's holder looks again.
constexpr int kHandOffPollMs = 20;
// A holder the launcher's hand-off already found silent gets one more look, as long as a
// copy that has woken needs to answer.

}  // namespace

// The server of the channel: lives and runs on the channel's thread, so a sender is answered
// whatever the GUI thread is doing; it reaches the proxy only through its queue and posts.
class TAppProxy::TChannel : public QObject {
 public:
  explicit TChannel(TAppProxy &proxy) : proxy_(proxy) {}

  // Listens; `beside`: without the claim, in place of the hung copy that holds it.
  // `aside`: on the beside channel, while a holder that does not answer holds the claim.
  bool start(bool beside, bool aside = false) {
    beside_ = beside;
    aside_ = aside;
    const bool ok = listen();
    wanted_ = ok;
    updateSweep();
    return ok;
  }
  void stop() {
    wanted_ = false;
    beside_ = false;
    aside_ = false;
    if (sweepTimer_) sweepTimer_->stop();
    while (!connections_.empty()) drop(connections_.begin()->first);
    close();
  }

 private:
  struct TConnection {
    THandoffFrames frames{MaxPayload};
    QElapsedTimer idle;  // since the last byte arrived
  };

  bool listen();
  void close();
  bool nameIsOurs() const;
  void onConnection();
  void onReadyRead(QLocalSocket *socket);
  void drop(QLocalSocket *socket);
  void sweep();
  void updateSweep();

  TAppProxy &proxy_;
  QLocalServer *server_ = nullptr;
  QTimer *sweepTimer_ = nullptr;
  bool wanted_ = false;  // start() succeeded and stop() did not follow
  bool beside_ = false;  // listening without the claim, which a hung copy holds
  bool aside_ = false;   // listening on the beside channel, the claim held by a silent copy
  bool closeWatched_ = false;  // the listening socket's end is watched (no sweep needed for it)
  dev_t socketDev_ = 0;  // the socket file this server made
  ino_t socketIno_ = 0;
  std::map<QLocalSocket *, TConnection> connections_;
};

TAppProxy::TAppProxy(const QString &className, QObject *parent)
    : QObject(parent), className_(className) {}

TAppProxy::~TAppProxy() {
  SetActive(false);
  if (thread_) {
    // Deleted on its own thread, as the thread finishes.
    channel_->deleteLater();
    thread_->quit();
    thread_->wait();
    delete thread_;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  LeaveBeside();
}

namespace {
QThread *channelThreadAhead = nullptr;  // started by StartChannelThreadAhead, not taken yet

QThread *newChannelThread() {
  auto *thread = new QThread;
  thread->setObjectName(QStringLiteral("AppProxy"));
  thread->start();
  return thread;
}
}  // namespace

void TAppProxy::StartChannelThreadAhead() {
  if (!channelThreadAhead) channelThreadAhead = newChannelThread();
}

bool TAppProxy::onChannel(const std::function<bool(TChannel &)> &job) {
  if (!thread_) {
    thread_ = channelThreadAhead ? std::exchange(channelThreadAhead, nullptr) : newChannelThread();
    channel_ = new TChannel(*this);
    channel_->moveToThread(thread_);
  }
  bool result = false;
  QMetaObject::invokeMethod(channel_, [&] { result = job(*channel_); }, Qt::BlockingQueuedConnection);
  return result;
}

namespace {

// Opens and locks `path` (exclusive, without waiting): the open, locked file; -1 with `error`
// (EWOULDBLOCK: another open of it holds the lock).
int lockFile(const QString &path, int &error) {
  // Links are refused: the lock must be a file of this runtime folder, not one elsewhere.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TAppProxy::TClaim TAppProxy::TryClaim() {
  QMutexLocker locked(&mutex_);
  if (lockFd_ >= 0) return TClaim::Taken;
  const QString path = ServerName() + QStringLiteral(".lock");
  const auto unusable = [&](int error) {
    const QString why = path + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
    if (lockProblem_.isEmpty()) LogMsgW(QStringLiteral("!TAppProxyWindow.Claim: the lock file cannot be used: ") + why);
    lockProblem_ = why;
    return TClaim::Unusable;
  };
  // The lock belongs to this open file: another open of it, in this process or another, is
  // refused while it is held; the system drops it when the process ends. Only a lock held
  // means another copy; any other failure leaves nobody holding it.
  int error = 0;
  const int fd = lockFile(path, error);
  if (fd < 0) return error == EWOULDBLOCK ? TClaim::Held : unusable(error);
  lockFd_ = fd;
  lockProblem_.clear();
  return TClaim::Taken;
}

bool TAppProxy::TakeBeside() {
  if (besideFd_ >= 0) return true;
  int error = 0;
  besideFd_ = lockFile(HandoffBesideLock(className_), error);
  return besideFd_ >= 0;
}

bool TAppProxy::OtherCopyBeside() const { return besideFd_ < 0 && HandoffCopyBeside(className_); }

void TAppProxy::LeaveBeside() {
  if (besideFd_ >= 0) ::close(besideFd_.exchange(-1));
}

void TAppProxy::ReleaseClaim() {
  QMutexLocker locked(&mutex_);
  if (lockFd_ >= 0) ::close(lockFd_.exchange(-1));
}

bool TAppProxy::TChannel::listen() {
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = aside_ ? HandoffBesideName(proxy_.ClassName()) : proxy_.ServerName();
  bool ok = server_->listen(name);
  if (!ok && server_->serverError() == QAbstractSocket::AddressInUseError) {
    // A socket left by a copy that ended without closing it (or the hung copy's, beside it).
    QLocalServer::removeServer(name);
    ok = server_->listen(name);
  }
  if (ok) {
    connect(server_, &QLocalServer::newConnection, this, [this] { onConnection(); });
    // Qt closes the channel on an accept error by dropping the listening socket's notifier;
    // its end marks the channel closed and starts the sweep that listens again, so no timer
    // looks for it while all is quiet.
    closeWatched_ = false;
    if (auto *notifier = server_->findChild<QSocketNotifier *>()) {
      closeWatched_ = true;
      connect(
          notifier, &QObject::destroyed, this,
          [this] {
            proxy_.listening_ = server_ && server_->isListening();
            updateSweep();
          },
          Qt::QueuedConnection);
    }
    struct stat st {};
    const bool known = ::stat(QFile::encodeName(server_->fullServerName()).constData(), &st) == 0;
    socketDev_ = known ? st.st_dev : 0;
    socketIno_ = known ? st.st_ino : 0;
  } else {
    LogMsgW(QStringLiteral("!TAppProxyWindow.SetActive: ") + server_->errorString());
    delete server_;
    server_ = nullptr;
  }
  proxy_.listening_ = ok;
  return ok;
}

bool TAppProxy::TChannel::nameIsOurs() const {
  if (!server_) return false;
  struct stat st {};
  return ::stat(QFile::encodeName(server_->fullServerName()).constData(), &st) == 0 && st.st_dev == socketDev_ &&
         st.st_ino == socketIno_;
}

void TAppProxy::TChannel::close() {
  proxy_.listening_ = false;
  if (!server_) return;
  // Qt removes the socket file by its name as it closes: a file that is another copy's now
  // (a restart took the name beside this one) is put back at once.
  const QByteArray path = QFile::encodeName(server_->fullServerName());
  const QByteArray aside = path + ".other";
  const bool keep = !path.isEmpty() && !nameIsOurs() && (::unlink(aside.constData()), ::link(path.constData(), aside.constData()) == 0);
  server_->close();
  if (keep && ::rename(aside.constData(), path.constData()) != 0) ::unlink(aside.constData());
  delete server_;
  server_ = nullptr;
}

bool TAppProxy::SetActive(bool active) {
  if (active == wanted_ && active == Active()) return true;
  LogMsgW(QStringLiteral("+TAppProxyWindow.SetActive(%1)").arg(active ? 1 : 0));
  bool ok = true;
  const TClaim claim = active ? TryClaim() : TClaim::Taken;
  if (active && (claim == TClaim::Held || (claim == TClaim::Unusable && CopyExists()))) {
    // Listening would replace the live socket of the copy that holds the claim (Qt renames
    // its new socket into place), so the channel stays with that copy. Without a usable lock
    // file the copy that answers on the channel keeps it.
    LogMsg("!TAppProxyWindow.SetActive: another copy holds the channel");
    ok = false;
  } else if (active) {
    ok = onChannel([](TChannel &channel) { return channel.start(false); });
    wanted_ = ok;
  } else {
    wanted_ = false;
    onChannel([](TChannel &channel) {
      channel.stop();
      return true;
    });
  }
  LogMsg("-TAppProxyWindow.SetActive");
  return ok;
}

bool TAppProxy::Ending() const { return ending_ || qx::platform::TerminationRequested(); }

int TAppProxy::PassOnLeftParams() {
  // Texts that came after the last drain were answered: their senders have ended and count on
  // them. The copy that listens on the channel now (one that took it beside this copy while
  // this one was stopped or hung) takes them; they are never acted on here, at the exit. Where
  // no copy listens, each is started anew as the player with its sender's arguments, in its
  // sender's folder: told which process it replaces, it waits for this one's end and then runs
  // as the one copy (or hands over to the one of them that does).
  int passed = 0;
  QElapsedTimer clock;
  clock.start();
  constexpr int kPassOnMs = 1000;  // the exit is not held up for longer
  const QByteArray me = ProcessIdentity(QCoreApplication::applicationPid());
  while (HasParams()) {
    const QString text = PopParam();
    const int left = kPassOnMs - int(clock.elapsed());
    if (left > 0 && SendHandoffText(className_, text, THandoffPatience{left, std::min(left, 500)}) == THandoffSent::Answered) {
      ++passed;
      LogMsgW(QStringLiteral(" TAppProxyWindow: passed on at the exit: ") + text);
      continue;
    }
    const std::optional<THandoff> h = ParseHandoffText(text);
    QProcess copy;
    copy.setProgram(QCoreApplication::applicationFilePath());
    if (h) copy.setArguments(h->args.mid(1));
    if (h && !h->folder.isEmpty()) copy.setWorkingDirectory(h->folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!me.isEmpty()) env.insert(QLatin1String(kRestartOfVariable), QString::fromLatin1(me));
    copy.setProcessEnvironment(env);
    if (h && qx::platform::WithTerminationSignalsOpen([&copy] { return copy.startDetached(); })) {
      ++passed;
      LogMsgW(QStringLiteral(" TAppProxyWindow: no copy takes it at the exit; started anew: ") + text);
    } else {
      LogMsgW(QStringLiteral("!TAppProxyWindow: not acted on, no copy takes it: ") + text);
    }
  }
  return passed;
}

bool TAppProxy::TakeChannelAside() {
  LogMsg("+TAppProxyWindow.TakeChannelAside");
  const bool ok = TakeBeside() && onChannel([](TChannel &channel) { return channel.start(false, true); });
  if (!ok) LeaveBeside();
  wanted_ = ok;
  LogMsg("-TAppProxyWindow.TakeChannelAside");
  return ok;
}

bool TAppProxy::TakeChannelBeside() {
  LogMsg("+TAppProxyWindow.TakeChannelBeside");
  const bool ok = onChannel([](TChannel &channel) { return channel.start(true); });
  wanted_ = ok;
  LogMsg("-TAppProxyWindow.TakeChannelBeside");
  return ok;
}

bool TAppProxy::CopyExists(int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  const bool ok = socket.waitForConnected(timeoutMs);
  socket.abort();
  return ok;
}

TAppProxy::TSent TAppProxy::send(char kind, const QString &payload, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(timeoutMs)) return TSent::NotConnected;
  socket.write(MakeHandoffFrame(kind, payload.toUtf8()));
  QElapsedTimer clock;
  clock.start();
  const auto failed = [&socket] {
    return socket.state() == QLocalSocket::ConnectedState ? TSent::TimedOut : TSent::Closed;
  };
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(std::max(1, timeoutMs - int(clock.elapsed())))) return failed();
  }
  while (socket.bytesAvailable() < 1) {
    const int left = timeoutMs - int(clock.elapsed());
    if (left <= 0 || !socket.waitForReadyRead(left)) return failed();
  }
  char ack = 0;
  socket.read(&ack, 1);
  socket.disconnectFromServer();
  return ack == kHandoffAck ? TSent::Answered : TSent::Closed;
}

bool TAppProxy::SendToCopy(const QString &text, int timeoutMs) const {
  if (!CopyExists(timeoutMs)) return false;
  if (quint32(text.toUtf8().size()) > MaxPayload) {
    LogMsg("!TAppProxyWindow.SendToCopy: the command line is longer than the channel takes");
    return false;
  }
  LogMsgW(QStringLiteral("+TAppProxyWindow.SendToCopy(") + text + QLatin1Char(')'));
  const bool ok = send(kHandoffFrameText, text, timeoutMs) == TSent::Answered;
  LogMsg("-TAppProxyWindow.SendToCopy");
  return ok;
}

bool TAppProxy::SendExitRequest(int timeoutMs) const {
  return send(kHandoffFrameExit, QString(), timeoutMs) == TSent::Answered;
}

TAppProxy::THandOff TAppProxy::HandOff(const QString &text, const THandoffPatience &patience) {
  if (quint32(text.toUtf8().size()) > MaxPayload) {
    LogMsg("!TAppProxyWindow.HandOff: the command line is longer than the channel takes");
    return THandOff::NoChannel;
  }
  LogMsgW(QStringLiteral("+TAppProxyWindow.HandOff(") + text + QLatin1Char(')'));
  QElapsedTimer clock, besideClock;
  clock.start();
  THandOff result = THandOff::NoChannel;
  for (;;) {
    // The holder may be starting (not listening yet) or ending (listening no more).
    TClaim claim = TryClaim();
    // The copy that ended leaves its claim to the copy that took the channel beside it.
    if (claim == TClaim::Taken && OtherCopyBeside()) {
      ReleaseClaim();
      claim = TClaim::Held;
    }
    if (claim == TClaim::Taken) {
      result = THandOff::Claimed;
      break;
    }
    const THandoffSent sent = SendHandoffText(className_, text, patience);
    if (sent == THandoffSent::Answered) result = THandOff::HandedOver;
    if (sent == THandoffSent::Written) result = THandOff::Unanswered;
    if (sent == THandoffSent::Answered || sent == THandoffSent::Written) break;
    // An unusable lock file has no holder that could be starting: a copy either listens now
    // or there is none to wait for.
    if (claim == TClaim::Unusable) break;
    // The holder listens but neither answers nor shows life; or it has not listened for the
    // silence bound: it takes the claim and listens at once, so it is ending, and slowly.
    // A copy that took the channel beside the silent holder is about to answer on it (its
    // name may still lead to the holder's socket for a moment): it gets the time a holder gets.
    if (OtherCopyBeside()) {
      if (!besideClock.isValid()) besideClock.start();
      if (besideClock.elapsed() < patience.waitMs) {
        QThread::msleep(kHandOffPollMs);
        continue;
      }
    }
    if (sent == THandoffSent::Silent || clock.elapsed() >= patience.silenceMs) {
      holderSilent_ = true;
      break;
    }
    // Nobody listens yet, or the holder closed the connection without taking the text (it
    // is ending): look again.
    QThread::msleep(kHandOffPollMs);
  }
  LogMsgW(QStringLiteral("-TAppProxyWindow.HandOff: %1 ms").arg(clock.elapsed()));
  return result;
}

void TAppProxy::AddParam(const QString &text) {
  LogMsgW(QStringLiteral("TAppProxyWindow.AddParam:") + text);
  QMutexLocker locked(&mutex_);
  params_.enqueue(text);
}

bool TAppProxy::HasParams() const {
  QMutexLocker locked(&mutex_);
  return !params_.isEmpty();
}

bool TAppProxy::QueuedParamOpensAFile() const {
  QMutexLocker locked(&mutex_);
  for (const QString &text : params_) {
    const std::optional<THandoff> h = ParseHandoffText(text);
    if (!h || h->args.contains(QStringLiteral("/ADD"), Qt::CaseInsensitive)) continue;
    // A file is named by a token that is no switch (none is looked at on the disk here).
    for (qsizetype i = 1; i < h->args.size(); ++i)
      if (!h->args[i].isEmpty() && !TCmdParams::IsSwitchToken(h->args[i])) return true;
  }
  return false;
}

int TAppProxy::ParamCount() const {
  QMutexLocker locked(&mutex_);
  return int(params_.size());
}

QString TAppProxy::PopParam() {
  QMutexLocker locked(&mutex_);
  return params_.isEmpty() ? QString() : params_.dequeue();
}

void TAppProxy::textQueued() {
  if (drainPosted_.exchange(true)) return;
  // Acting on a text can run an event loop of its own (an open): on the GUI thread, from its
  // event loop, not inside the channel's read.
  QMetaObject::invokeMethod(
      this,
      [this] {
        drainPosted_ = false;
        if (OnParamQueued) OnParamQueued();
      },
      Qt::QueuedConnection);
}

void TAppProxy::exitRequested() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnExitRequest) OnExitRequest();
      },
      Qt::QueuedConnection);
}

void TAppProxy::TChannel::onConnection() {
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
    proxy_.connectionCount_ = int(connections_.size());
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
  if (wanted_ && server_ && !server_->isListening()) sweep();
  updateSweep();
}

void TAppProxy::TChannel::updateSweep() {
  // Sweeping has work while connections are held, while the channel is wanted but closed,
  // while it is held beside a hung copy, and always when the channel's closing cannot be watched.
  const bool needed =
      !connections_.empty() || (wanted_ && (beside_ || aside_ || !proxy_.Active() || !closeWatched_));
  if (!needed) {
    if (sweepTimer_) sweepTimer_->stop();
    return;
  }
  if (!sweepTimer_) {
    sweepTimer_ = new QTimer(this);
    connect(sweepTimer_, &QTimer::timeout, this, [this] { sweep(); });
  }
  // Beside a hung copy the name and the claim are looked at often: a start that comes while
  // the name is gone, or once the claim is free, would otherwise run as a copy of its own.
  const int interval = beside_ || aside_ ? kBesideSweepMs : kSweepMs;
  if (!sweepTimer_->isActive() || sweepTimer_->interval() != interval) sweepTimer_->start(interval);
}

void TAppProxy::TChannel::drop(QLocalSocket *socket) {
  if (connections_.erase(socket) == 0) return;
  proxy_.connectionCount_ = int(connections_.size());
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void TAppProxy::TChannel::sweep() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    QLocalSocket *socket = it->first;
    const bool idle = it->second.idle.elapsed() > IdleTimeoutMs;
    ++it;
    if (idle) drop(socket);
  }
  if (aside_ && proxy_.TryClaim() == TClaim::Taken) {
    // The silent copy ended: this one holds the claim and moves to the channel's own name
    // (a socket the ended copy left there is replaced); starts look there once the beside lock
    // is let go.
    aside_ = false;
    close();
    listen();
    proxy_.LeaveBeside();
    LogMsg(" TAppProxyWindow: the copy that did not answer has ended; this one holds the claim and the channel");
  }
  if (beside_) {
    // The hung copy ended: its claim is this copy's now. Until then (and once more then, in
    // case the hung copy removed the name as it closed) the name is kept this copy's.
    if (proxy_.TryClaim() == TClaim::Taken) {
      beside_ = false;
      LogMsg(" TAppProxyWindow: the copy this one replaced has ended; this one holds the claim");
    }
    if (server_ && server_->isListening() && !nameIsOurs()) {
      LogMsg("!TAppProxyWindow: the channel's name was taken away; listening again");
      listen();
    }
  }
  if (wanted_ && !(server_ && server_->isListening())) {
    // The channel closed under the running copy (Qt closes it on an accept error).
    LogMsgW(QStringLiteral("!TAppProxyWindow: the channel closed (%1); listening again")
                .arg(server_ ? server_->errorString() : QString()));
    // With the claim no other copy can have taken the socket's name; without it (the lock file
    // is unusable) only a name nobody answers on is taken again; beside a hung copy, the name
    // is this copy's.
    if (beside_ || aside_ || proxy_.Claimed() || !proxy_.CopyExists()) listen();
  }
  updateSweep();
}

void TAppProxy::TChannel::onReadyRead(QLocalSocket *socket) {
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
      // An empty text is a sender's probe: answered, not queued. An ending copy answers none:
      // the sender then hands over to the copy that runs after it. A text that comes all the
      // same (a probe answered just before) is taken and passed on at the exit.
      const bool probe = kind == kHandoffFrameText && payload.isEmpty();
      if (probe && proxy_.Ending()) {
        LogMsg("TAppProxyWindow: ending, a start's probe is not answered");
        drop(socket);
        return;
      }
      const bool text = kind == kHandoffFrameText && !payload.isEmpty();
      if (text) proxy_.AddParam(QString::fromUtf8(payload));
      socket->write(&kHandoffAck, 1);
      socket->flush();
      if (text) proxy_.textQueued();
      if (kind == kHandoffFrameExit) {
        LogMsg("TAppProxyWindow: exit request");
        proxy_.exitRequested();
      }
    }
  }
}

bool CheckForSecondCopy(TAppProxy &proxy, const CXMLPrefs *prefs, const TCmdParams &params,
                        const QStringList &args, qint64 holderFoundSilent, bool replacedHung) {
  // The claim comes before any look at the channel: of copies started together exactly one
  // takes it, whatever the order in which they reach this point.
  TAppProxy::TClaim claim = proxy.TryClaim();
  // The holder ended just now and a copy runs beside it with the channel: that copy takes the
  // claim and this start hands over to it.
  if (claim == TAppProxy::TClaim::Taken && !replacedHung && ShouldHandOff(prefs, params) && proxy.OtherCopyBeside()) {
    proxy.ReleaseClaim();
    claim = TAppProxy::TClaim::Held;
  }
  // A lock file that cannot be used decides nothing: no copy holds it, so none is waited for.
  const bool unusable = claim == TAppProxy::TClaim::Unusable;
  if (claim != TAppProxy::TClaim::Taken) {
    if (replacedHung && !unusable) {
      // That copy ends once it goes on: later starts hand over to this one meanwhile.
      LogMsg("!Core.CheckForSecondCopy: the copy this one replaces hangs at its exit; this one runs beside it "
             "and takes the channel");
      proxy.TakeChannelBeside();
      return false;
    }
    if (!ShouldHandOff(prefs, params)) {
      // "/NEW" or several copies allowed: the channel stays with the copy that holds it (with
      // an unusable lock file, with a copy that answers on it; else this one listens).
      if (!unusable) {
        LogMsg("!Core.CheckForSecondCopy: another copy holds the channel; this one runs beside it");
        return false;
      }
    } else {
      const QString text = BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(), args);
      // The launcher already gave the holder its silence bound: one look, in case it woke.
      THandoffPatience patience;
      patience.foundSilent = holderFoundSilent;
      switch (proxy.HandOff(text, patience)) {
        case TAppProxy::THandOff::HandedOver:
          LogMsg("!Core.CheckForSecondCopy:Halt");
          return true;
        case TAppProxy::THandOff::Unanswered:
          // The running copy has the text; it acts on it once it answers again.
          LogMsg("!Core.CheckForSecondCopy: the running copy took the command line but did not answer; Halt");
          return true;
        case TAppProxy::THandOff::Claimed:
          LogMsg(" Core.CheckForSecondCopy: the running copy ended; this one takes the channel");
          break;
        case TAppProxy::THandOff::NoChannel:
          if (unusable) {
            LogMsg("!Core.CheckForSecondCopy: no copy answers and the lock file cannot be used; "
                   "this one takes the channel without it");
            break;
          }
          // Of the starts that find the holder silent, the first takes the channel beside it,
          // as a restart does (a copy stuck in its exit ends later, and one that hangs for good
          // would otherwise turn every later start into a player of its own); the others hand
          // over to that one. It takes the claim once the holder's process has ended.
          if (proxy.TakeChannelAside()) {
            LogMsg("!Core.CheckForSecondCopy: the copy that holds the channel does not answer; this one runs beside "
                   "it and takes the starts that come meanwhile");
            return false;
          }
          switch (proxy.HandOff(text)) {
            case TAppProxy::THandOff::HandedOver:
            case TAppProxy::THandOff::Unanswered:
              LogMsg("!Core.CheckForSecondCopy: handed over to the copy that runs beside the silent one; Halt");
              return true;
            case TAppProxy::THandOff::Claimed:
              LogMsg(" Core.CheckForSecondCopy: the silent copy ended; this one takes the channel");
              break;
            case TAppProxy::THandOff::NoChannel:
              LogMsg("!Core.CheckForSecondCopy: the copy that holds the channel does not answer; this one runs "
                     "beside it");
              return false;
          }
          break;
      }
    }
  }
  proxy.SetActive(true);
  return false;
}

void PlayParam(TAppProxy &proxy, QDateTime &lastParamTime,
               const std::function<void(const QStringList &args)> &processCmdLine,
               const std::function<void()> &abandonOpen) {
  // An ending copy opens nothing more: what is queued goes to the copy that runs after it.
  if (proxy.Ending()) return;
  // A file to play gives the open under way up at once, as a step through the list does: that
  // open may wait on a file that does not answer, and the texts act only once it has ended
  // (the start's own command line, an earlier text, a step or a tick that began it).
  if (abandonOpen && proxy.QueuedParamOpensAFile()) abandonOpen();
  // A text's action may serve events (the cancel of an open): a drain from there would act on
  // later texts inside this one's, and this one's would then undo theirs.
  if (proxy.ParamsHeld() || proxy.Draining()) return;
  proxy.SetDraining(true);
  const auto done = qScopeGuard([&proxy] { proxy.SetDraining(false); });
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
