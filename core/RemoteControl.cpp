/*
 * Keeps a line-based TCP connection to a remote-control server and turns received lines into
 * button commands. A repeating timer drives the connection: a tick logs drops, gives up an
 * unanswered attempt and connects again when needed. Received bytes pass through the line reader
 * and the parser to handleLine(), which runs a button at once or parks it until the time budget
 * allows. The flags connecting_ and connected_ are kept by hand and decide whether Connect() acts.
 * LaunchServer() and StopServer() manage the server process, and the player is reached through
 * hooks, which MakeCoreRemoteControl() fills.
 */
#include "core/RemoteControl.h"
#include "platform/TerminationRequests.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

namespace S = qx::settings;

namespace {

// Malformed lines logged per connection; more would let a babbling server fill the log.
constexpr int kMalformedLogLimit = 5;

// A printable excerpt of an untrusted line for the log.
QString excerpt(const QString &line) {
  QString out;
  for (QChar c : line.left(80)) out += c.isPrint() ? c : QChar(u'?');
  return line.size() > 80 ? out + QStringLiteral("...") : out;
}

// A running process of the program at `path`: its executable is that file, or it was started
// by that path (a script's interpreter names it as the first or second argument). The path, not
// the bare name, so that another user's or another folder's lircd is not taken for ours.
std::uint32_t findProgramProcess(const QString &path) {
  if (path.isEmpty()) return 0;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QDir proc(QStringLiteral("/proc"));
  for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const std::uint32_t pid = entry.toUInt(&ok);
    if (!ok || pid == std::uint32_t(::getpid())) continue;
    const QString dir = proc.filePath(entry);
    // A missing file and an unreadable exe link both give an empty canonical path, so without the
    // isEmpty() test they would count as a match.
    if (!canonical.isEmpty() && QFileInfo(dir + QStringLiteral("/exe")).canonicalFilePath() == canonical) return pid;
    QFile cmd(dir + QStringLiteral("/cmdline"));
    if (!cmd.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> args = cmd.read(8192).split('\0');
    for (int i = 0; i < std::min<qsizetype>(args.size(), 2); ++i)
      if (QString::fromLocal8Bit(args[i]) == path) return pid;
  }
  return 0;
}

}  // namespace

TWinIRC::TWinIRC(Hooks hooks)
    : hooks_(std::move(hooks)), socket_(new QTcpSocket(this)), timer_(new QTimer(this)), waitTimer_(new QTimer(this)) {
  timer_->setInterval(kRetryMs);
  waitTimer_->setSingleShot(true);
  waitTimer_->setTimerType(Qt::PreciseTimer);
  connect(waitTimer_, &QTimer::timeout, this, [this] { runWaiting(); });
  connect(timer_, &QTimer::timeout, this, [this] { timerTick(); });
  connect(socket_, &QTcpSocket::connected, this, [this] { onConnected(); });
  connect(socket_, &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] { onError(); });
  connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
}

TWinIRC::~TWinIRC() {
  SetEnabled(false);
  // The QObject base deletes the socket later, when the members of this class are already gone, so
  // its signals are cut off here.
  socket_->disconnect(this);
}

CXMLPrefs *TWinIRC::prefs() const { return hooks_.prefs ? hooks_.prefs() : nullptr; }

QString TWinIRC::address() const {
  return S::Modules_WinLIRC_Server.get(prefs()) + QLatin1Char(':') + QString::number(S::Modules_WinLIRC_Port.get(prefs()));
}

void TWinIRC::SetEnabled(bool enabled) {
  if (enabled) {
    timer_->start();
    Connect();
  } else {
    timer_->stop();
    Disconnect();
  }
}

void TWinIRC::Connect() {
  if (connecting_ || connected_) return;
  connecting_ = true;
  connectingFor_.start();
  reader_.Reset();
  malformedLogged_ = 0;
  // A new connection starts with a full budget: 8 runs of 40 ms, 320 ms.
  budgetMs_ = qint64(kRunBurst) * kRunStepMs;
  budgetAt_.start();
  const int port = S::Modules_WinLIRC_Port.get(prefs());
  socket_->abort();
  // A port outside 1 to 65535 becomes 0, since the cast alone would turn 70000 into 4464 and try
  // another port.
  socket_->connectToHost(S::Modules_WinLIRC_Server.get(prefs()), quint16(port > 0 && port < 65536 ? port : 0));
}

void TWinIRC::Disconnect() {
  // Both flags fall before abort(), which can report the disconnect at once: onDisconnected() then
  // finds connected_ false and does not log a closed connection.
  connected_ = false;
  connecting_ = false;
  // The client stops taking buttons: one still waiting for the budget is dropped.
  if (!waiting_.isNull()) ++droppedRuns_;
  waiting_ = QString();
  waitTimer_->stop();
  socket_->abort();
}

void TWinIRC::endAwaiting() {
  awaitingServer_.invalidate();
  timer_->setInterval(kRetryMs);
}

void TWinIRC::timerTick() {
  logDropped();
  if (awaitingServer_.isValid() && awaitingServer_.elapsed() >= kAwaitServerMs) endAwaiting();
  if (connecting_ && connectingFor_.elapsed() >= kConnectTimeoutMs) {
    if (!failureLogged_) LogMsgW(QStringLiteral(" WinIRC: no answer from ") + address());
    failureLogged_ = true;
    // Clears connecting_, so the checks below can open a new attempt in this same tick.
    Disconnect();
  }
  if (connecting_ || connected_) return;
  // The setting is read on each tick that needs a connection, so switching it off ends the retries
  // even while the timer runs.
  if (prefs() && S::Modules_WinLIRC_Enabled.get(prefs())) Connect();
}

void TWinIRC::onConnected() {
  connecting_ = false;
  connected_ = true;
  failureLogged_ = false;
  endAwaiting();
  LogMsgW(QStringLiteral(" WinIRC: connected to ") + address());
  if (!(hooks_.mediaLoaded && hooks_.mediaLoaded()) && hooks_.showOSD && hooks_.translate)
    hooks_.showOSD(hooks_.translate(QStringLiteral("OSD.WIRC.Connected")));
}

void TWinIRC::onDisconnected() {
  logDropped();
  if (connected_) LogMsgW(QStringLiteral(" WinIRC: connection to ") + address() + QStringLiteral(" closed"));
  connected_ = false;
  connecting_ = false;
}

void TWinIRC::onError() {
  // The socket reports disconnected as well after this error; the first call has cleared
  // connected_, so the closing is logged once.
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError) return onDisconnected();
  // A server just started refuses until it listens: expected, not worth a line.
  if (!failureLogged_ && !awaitingServer_.isValid())
    LogMsgW(QStringLiteral(" WinIRC: cannot connect to %1: %2").arg(address(), socket_->errorString()));
  // Refusals during the wait leave the flag alone, so they do not use up the log line of a server
  // that still refuses afterwards.
  if (!awaitingServer_.isValid()) failureLogged_ = true;
  connected_ = false;
  connecting_ = false;
}

void TWinIRC::onReadyRead() {
  const int droppedBefore = reader_.DroppedLines();
  const QStringList lines = reader_.Feed(socket_->readAll());
  if (reader_.DroppedLines() != droppedBefore)
    LogMsgW(QStringLiteral(" WinIRC: over-long line from %1 ignored").arg(address()));
  for (const QString &line : lines) {
    // A command run below may end the client (the program closing); stop reading then.
    if (!connected_) break;
    handleLine(line);
  }
}

// The budget is a store of time: elapsed milliseconds are added up to 320, and a run costs 40.
// From a full budget eight runs pass in a row, the ninth is refused, and one more passes 40 ms
// later. Time is credited even when the answer is false, so a waiting button gains by it.
bool TWinIRC::takeRun() {
  const qint64 full = qint64(kRunBurst) * kRunStepMs;
  if (!budgetAt_.isValid()) budgetAt_.start();
  budgetMs_ = std::min(full, budgetMs_ + budgetAt_.restart());
  if (budgetMs_ < kRunStepMs) return false;
  budgetMs_ -= kRunStepMs;
  return true;
}

void TWinIRC::run(const QString &button) {
  if (hooks_.executeRemote) hooks_.executeRemote(button);
  if (S::Modules_WinLIRC_Sound_Enabled.get(prefs()) && hooks_.playClick) hooks_.playClick();
}

void TWinIRC::runWaiting() {
  if (waiting_.isNull()) return;
  if (!takeRun()) {
    // Waits for just the missing part: with 25 ms in the budget, 15 ms.
    waitTimer_->start(int(std::max<qint64>(1, kRunStepMs - budgetMs_)));
    return;
  }
  // waiting_ is emptied before the command runs, because a command that opens its own event loop
  // can bring in new lines, and these must not find the button still waiting.
  run(std::exchange(waiting_, QString()));
}

void TWinIRC::logDropped() {
  if (droppedRuns_ == 0) return;
  LogMsgW(QStringLiteral(" WinIRC: %1 line(s) from %2 dropped: more than %3 a second")
              .arg(droppedRuns_)
              .arg(address())
              .arg(1000 / kRunStepMs));
  droppedRuns_ = 0;
}

void TWinIRC::handleLine(const QString &line) {
  const TRemoteLine event = ParseRemoteLine(line, S::Modules_WinLIRC_RepeatDelay.get(prefs()),
                                            S::Modules_WinLIRC_RepeatDelayValue.get(prefs()));
  switch (event.kind) {
    case TRemoteLine::Malformed:
      if (line.trimmed().isEmpty()) return;
      // Five lines are logged, the sixth gives the closing note, and later ones are just counted.
      if (malformedLogged_ < kMalformedLogLimit)
        LogMsgW(QStringLiteral(" WinIRC: ignored line \"") + excerpt(line) + QLatin1Char('"'));
      else if (malformedLogged_ == kMalformedLogLimit)
        LogMsg(" WinIRC: further malformed lines of this connection are not logged");
      ++malformedLogged_;
      return;
    case TRemoteLine::Repeat:
      return;
    case TRemoteLine::Run:
      // Beyond the budget (or behind a button waiting for it, so that the order holds) the
      // newest button waits and the one it replaces is dropped.
      if (!waiting_.isNull() || !takeRun()) {
        if (!waiting_.isNull()) ++droppedRuns_;
        waiting_ = event.button;
        if (!waitTimer_->isActive()) runWaiting();
        return;
      }
      run(event.button);
      return;
  }
}

QString TWinIRC::ServerProgram() const {
  const auto runnable = [](const QString &path) {
    const QFileInfo f(path);
    return !path.isEmpty() && f.isFile() && f.isExecutable();
  };
  const QString configured = S::Modules_WinLIRC_Server_Path.get(prefs());
  if (runnable(configured)) return QFileInfo(configured).absoluteFilePath();
  const QString dir = hooks_.programDir ? hooks_.programDir() : QString();
  if (!dir.isEmpty())
    for (const char *name : {"WinLIRC/WinLIRC", "WinLIRC/lircd"})
      if (runnable(dir + QLatin1Char('/') + QLatin1String(name))) return dir + QLatin1Char('/') + QLatin1String(name);
  const QString system = hooks_.systemServer ? hooks_.systemServer() : QString();
  return runnable(system) ? QFileInfo(system).absoluteFilePath() : QString();
}

void TWinIRC::LaunchServer() {
  const QString path = ServerProgram();
  const QFileInfo program(path);
  if (path.isEmpty()) {
    LogMsgW(QStringLiteral(" WinIRC: server program \"") + S::Modules_WinLIRC_Server_Path.get(prefs()) +
            QStringLiteral("\" not found"));
    return;
  }
  // A server that runs already is left alone and its pid is not stored, so StopServer() has to
  // look it up by path.
  if (hooks_.findProcess && hooks_.findProcess(program.absoluteFilePath()) != 0) return;
  serverPid_ = hooks_.startProgram ? hooks_.startProgram(program.absoluteFilePath()) : 0;
  if (serverPid_ <= 0) {
    LogMsgW(QStringLiteral(" WinIRC: cannot start ") + path);
    return;
  }
  LogMsgW(QStringLiteral(" WinIRC: started ") + path);
  // Opens the 2100 ms window in which refusals are not logged and the timer interval is 100 ms;
  // endAwaiting() closes it.
  awaitingServer_.start();
  timer_->setInterval(kAwaitStepMs);
}

void TWinIRC::StopServer() {
  Disconnect();
  const QString path = ServerProgram();
  std::int64_t pid = 0;
  // The process started here, while it still runs that program (its number is not reused).
  if (serverPid_ > 0) {
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(serverPid_));
    if (cmd.open(QIODevice::ReadOnly) && !path.isEmpty() &&
        cmd.read(8192).split('\0').contains(QFileInfo(path).absoluteFilePath().toUtf8()))
      pid = serverPid_;
  }
  if (!pid && !path.isEmpty() && hooks_.findProcess) pid = hooks_.findProcess(QFileInfo(path).absoluteFilePath());
  serverPid_ = 0;
  // kill() with 0 or a negative number signals a whole process group or more, so such a value must
  // not get past here.
  if (pid <= 0) return;
  LogMsgW(QStringLiteral(" WinIRC: ending the server program (%1)").arg(pid));
  ::kill(pid_t(pid), SIGTERM);
}

// The hooks look up the core's objects at each call instead of keeping pointers, and those using
// Core, the command center or frMain test for null first, so the client does not depend on when
// these are created.
std::unique_ptr<RemoteControlModule> MakeCoreRemoteControl() {
  TWinIRC::Hooks h;
  h.prefs = [] { return CorePrefs(); };
  h.executeRemote = [](const QString &button) {
    if (TCommandCenter *center = CoreCommandCenter()) center->ExecuteRemote(button);
  };
  h.playClick = [] {
    if (Core && Core->SndG) Core->SndG->PlayClick();
  };
  h.mediaLoaded = [] { return frMain && !frMain->CurrentFileName().isEmpty(); };
  h.showOSD = [](const QString &text) {
    if (Core) Core->ShowOSD(text, 0, 0);
  };
  h.translate = [](const QString &key) { return Translate(key); };
  h.programDir = [] { return Core ? Core->GetExeDir() : QString(); };
  h.findProcess = [](const QString &path) -> std::uint32_t { return findProgramProcess(path); };
  h.systemServer = [] { return QStandardPaths::findExecutable(QStringLiteral("lircd")); };
  h.startProgram = [](const QString &path) -> std::int64_t {
    qint64 pid = 0;
    QProcess proc;
    proc.setProgram(path);
    proc.setWorkingDirectory(QFileInfo(path).absolutePath());
    proc.setStandardInputFile(QProcess::nullDevice());
    // The detached process outlives proc and can outlive the player, so the pid is what
    // StopServer() later needs to end it.
    return qx::platform::WithTerminationSignalsOpen([&] { return proc.startDetached(&pid); }) ? pid : 0;
  };
  return std::make_unique<TWinIRC>(std::move(h));
}
