#include "core/QXApplication.h"

#include "core/Core.h"
#include "core/SessionLog.h"

#include "platform/TerminationRequests.h"

#include <QWidget>

#include <exception>

TQXApplication::TQXApplication(int &argc, char **argv) : QApplication(argc, argv) {
  connect(new qx::platform::TerminationRequests(this), &qx::platform::TerminationRequests::requested, this,
          &TQXApplication::onTerminationSignal);
}

TQXApplication::~TQXApplication() = default;

void TQXApplication::Run() {
  if (terminationRequested_) return;
  running_ = true;
  exec();
  running_ = false;
}

void TQXApplication::onTerminationSignal() {
  LogMsg(" Termination requested by the system");
  const bool first = !terminationRequested_;
  terminationRequested_ = true;
  if (!running_) {
    // A start-up dialog (the first-start choices, a message) runs before the message loop: it
    // is closed as by its close button, so the start goes on to the normal end.
    if (QWidget *modal = activeModalWidget()) modal->close();
    return;
  }
  // The exit command's own end: play history, erase-on-exit, then the end of every event loop,
  // a modal dialog's and a menu's included, so the saves after the main loop follow. Not
  // quit(): it first asks every window to close, and one that refuses (a tool window that only
  // hides) calls the whole exit off.
  if (first && Core) Core->AppExit();
  else QCoreApplication::exit(0);
}

bool TQXApplication::DeliverGuarded(const std::function<bool()> &deliver) {
  try {
    return deliver();
  } catch (const std::exception &e) {
    HandleException(QString::fromUtf8(e.what()));
  } catch (...) {
    HandleException(QStringLiteral("unknown exception"));
  }
  return false;
}

void TQXApplication::HandleException(const QString &message) {
  if (Core)
    Core->AppException(message);
  else
    LogMsgW(QStringLiteral("!Exception: ") + message);
}

bool TQXApplication::notify(QObject *receiver, QEvent *event) {
  return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
