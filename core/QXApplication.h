#pragma once
// The player's application object: a QApplication whose event delivery catches every
// exception that reaches the message loop (the application's exception handler), and which
// turns the system's termination requests (SIGTERM, SIGINT, SIGHUP) into the normal end of the
// message loop, so the player stores its state and settings as when its window is closed.
#include <QApplication>
#include <QString>

#include <functional>

class QSocketNotifier;

class TQXApplication : public QApplication {
  Q_OBJECT
 public:
  TQXApplication(int &argc, char **argv);
  ~TQXApplication() override;

  bool notify(QObject *receiver, QEvent *event) override;

  // Runs `deliver`; an exception it raises is handed to the exception handler and answered
  // false, so the program goes on. Used by notify().
  static bool DeliverGuarded(const std::function<bool()> &deliver);
  // The exception handler: the core saves the kept playlist and logs "!Exception: <message>";
  // without a core only the log line is written.
  static void HandleException(const QString &message);

  // True once the system asked the player to end. quit() does nothing before the message loop
  // runs, so the start-up checks this before entering it.
  bool TerminationRequested() const { return terminationRequested_; }

 private:
  void onTerminationSignal();

  QSocketNotifier *signalNotifier_ = nullptr;
  bool terminationRequested_ = false;
};
