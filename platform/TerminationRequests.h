#pragma once
// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP: a logout, a kill, Ctrl+C
// in its terminal) as a signal of the GUI thread's event loop: the handlers only write a byte
// to a socket pair, which a notifier reads there. One object per program, made on the GUI
// thread before its loop runs; while it lives the three signals no longer end the process.
#include <QObject>

class QSocketNotifier;

namespace qx::platform {

// Whether such a request has come (any thread, at once: set by the handler itself, before the
// GUI thread hears of it).
bool TerminationRequested();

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
  QSocketNotifier *notifier_ = nullptr;
};

}  // namespace qx::platform
