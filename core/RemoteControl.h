#pragma once
// TWinIRC: the remote-control client. Keeps a TCP connection to the remote-control server
// ("Modules.WinLIRC.Server":"Port"; lircd speaks the same line protocol), filters the
// auto-repeat of held buttons and hands each accepted button name to the command table. While
// enabled, a lost, refused or unanswered connection is tried again every second. It can also
// start the server program ("Modules.WinLIRC.Server.Path", else one beside the player, else a
// system-wide lircd) at player start and end it at player end. After starting it, the client
// tries every 100 ms for a while (the server needs a moment to listen) and stays quiet about
// the refusals meanwhile.
//
// The address, port and filter settings are read at every connection and every line. What the
// server sends is untrusted: malformed and over-long lines are logged and ignored, and button
// events beyond what a held button sends (kRunBurst at once, then one per kRunStepMs) are
// dropped and counted in the log once a second, so a flooding server never holds the
// window and leaves no backlog behind. Only the newest of them waits instead, and runs as soon
// as the budget allows (within kRunStepMs), so the press that follows a flood is never lost.
//
// Owned by the core; GUI thread only.
#include "core/Modules.h"
#include "core/RemoteLines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class CXMLPrefs;
class QTcpSocket;
class QTimer;

class TWinIRC : public QObject, public RemoteControlModule {
 public:
  struct Hooks {
    std::function<CXMLPrefs *()> prefs;
    // The command table's remote-button dispatch.
    std::function<void(const QString &button)> executeRemote;
    // The click sound of an accepted button.
    std::function<void()> playClick;
    // Whether a media file is loaded (the connected text is shown only when none is).
    std::function<bool()> mediaLoaded;
    // Shows a text on the on-screen display.
    std::function<void(const QString &text)> showOSD;
    std::function<QString(const QString &key)> translate;
    // Finds a running process of the program at `path` (0: none) and starts a program
    // without waiting; the pid of the started process, 0 when it did not start.
    std::function<std::uint32_t(const QString &path)> findProcess;
    std::function<std::int64_t(const QString &path)> startProgram;
    // The player's own folder, where "WinLIRC/" may hold the server program; may be empty.
    std::function<QString()> programDir;
    // A system-wide server program (lircd on the search path); empty when there is none.
    std::function<QString()> systemServer;
  };

  // Disabled: no connection, the retry timer stopped.
  explicit TWinIRC(Hooks hooks);
  ~TWinIRC() override;

  // Starts or stops the retry timer; true connects at once, false closes the connection.
  void SetEnabled(bool enabled) override;
  // Opens the connection unless one is open or being opened.
  void Connect();
  void Disconnect();
  // The server program to start: "Modules.WinLIRC.Server.Path" when that is a program, else
  // "WinLIRC/WinLIRC" or "WinLIRC/lircd" in the player's folder, else the system's lircd; empty
  // when there is none.
  QString ServerProgram() const;
  // Starts the server program unless a process of that program runs already; a missing
  // program is logged.
  void LaunchServer() override;
  // Closes the connection, then ends the server program (the one started here, else a running
  // process of that program) with SIGTERM.
  void StopServer() override;

  bool IsConnected() const { return connected_; }
  bool IsConnecting() const { return connecting_; }
  // Milliseconds a connection may stay unanswered before it is given up and tried again.
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kRetryMs = 1000;
  // After starting the server: tries every kAwaitStepMs for up to kAwaitServerMs.
  static constexpr int kAwaitStepMs = 100;
  static constexpr int kAwaitServerMs = 2100;
  // The button events run at most: kRunBurst together (lines that arrived while the window was
  // busy), then one per kRunStepMs (25 a second; remotes repeat a held button every 40-110 ms).
  static constexpr int kRunBurst = 8;
  static constexpr int kRunStepMs = 40;

 private:
  void timerTick();
  void onConnected();
  void onDisconnected();
  void onError();
  void onReadyRead();
  void handleLine(const QString &line);
  // Takes one run from the budget; false when it is spent.
  bool takeRun();
  // Runs the button's command and its click.
  void run(const QString &button);
  // Runs the waiting button once the budget allows, else looks again when it will.
  void runWaiting();
  void logDropped();
  CXMLPrefs *prefs() const;
  QString address() const;

  Hooks hooks_;
  QTcpSocket *socket_;
  QTimer *timer_;
  bool connecting_ = false;
  bool connected_ = false;
  QElapsedTimer connectingFor_;
  // Runs while the client waits for the server program it started.
  QElapsedTimer awaitingServer_;
  void endAwaiting();
  TRemoteLineReader reader_;
  // The failure was logged: the next ones are not, until a connection succeeds again.
  bool failureLogged_ = false;
  int malformedLogged_ = 0;
  // The run budget in milliseconds (kRunStepMs per run, at most kRunBurst runs), refilled by
  // the time since budgetAt_; lines dropped since the last log line.
  qint64 budgetMs_ = 0;
  QElapsedTimer budgetAt_;
  qint64 droppedRuns_ = 0;
  // The newest button beyond the budget, run by waitTimer_ when the budget allows; a newer one
  // takes its place (the older is dropped).
  QString waiting_;
  QTimer *waitTimer_;
  std::int64_t serverPid_ = 0;
};

// The remote-control client of the running player: Core->Prefs, the command table of Core,
// the on-screen display and the sound global.
std::unique_ptr<RemoteControlModule> MakeCoreRemoteControl();
