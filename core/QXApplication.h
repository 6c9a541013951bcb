#pragma once
// The player's application object: a QApplication whose event delivery catches every
// exception that reaches the message loop (the application's exception handler), and which
// turns the system's termination requests (SIGTERM, SIGINT, SIGHUP) into the exit command's end
// of the program, so the player stores its state, settings and kept list as when the user exits,
// whatever window, dialog or menu is open then.
#include <QApplication>
#include <QString>

#include <functional>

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

  // True once the system asked the player to end.
  bool TerminationRequested() const { return terminationRequested_; }
  // Runs the message loop, unless a termination request came during the start-up (the start-up
  // then ends at once, without it). A request while the loop runs ends it as the exit command
  // does, also from inside a dialog's or a menu's own loop.
  void Run();

 private:
  void onTerminationSignal();

  bool terminationRequested_ = false;
  bool running_ = false;
};
