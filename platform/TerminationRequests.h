#pragma once
// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP: a logout, a kill, Ctrl+C
// in its terminal) as a signal of the GUI thread's event loop. One object per program, made on
// the GUI thread before its loop runs; while it lives the three signals no longer end the process.
//
// A program holds the three signals (HoldTerminationSignals) before it starts any thread: then no
// thread takes them at an arbitrary moment; they stay pending until the object reads them, on the
// GUI thread, and a request is seen by every thread from the moment it was sent
// (TerminationRequested). A thread that has them open (one started before the hold) still takes
// them, through a handler that only sets the flag and writes a byte the object reads.
#include "platform/TerminationSignals.h"

#include <QObject>

#include <functional>

class QProcess;
class QSocketNotifier;

namespace qx::platform {

// Whether such a request has come (any thread): one sent but not yet read by the object counts.
bool TerminationRequested();

// A process started from a thread that holds them would inherit the hold: what the player starts
// (a helper program, the desktop's opener of a file or address) starts with the three signals
// open. `process` is then started by the caller (QProcess::start); `call` (a detached start, an
// address handed to the desktop) runs with them open in the calling thread for its length.
void StartWithTerminationSignalsOpen(QProcess &process);
bool WithTerminationSignalsOpen(const std::function<bool()> &call);

class TerminationRequests : public QObject {
  Q_OBJECT
 public:
  explicit TerminationRequests(QObject *parent = nullptr);
  ~TerminationRequests() override;

 Q_SIGNALS:
  // Once per request, on the GUI thread.
  void requested();

 private:
  void onReadable();
  void onSignalRead();
  QSocketNotifier *notifier_ = nullptr;
  QSocketNotifier *signalNotifier_ = nullptr;
  int signalFd_ = -1;
};

}  // namespace qx::platform
