#pragma once
// TAppProxy: the single-instance channel of the player. The running copy listens on a local
// socket named after "AppProxy" and its class name ("Velvane" + the setting "Zarar.N_QX");
// a second start finds it, hands over its command line and ends. The running copy queues each
// hand-off text (first in, first out) until its 100 ms core timer drains the queue
// (CmdLineHandoff.h), and turns an exit request into the exit of the player.
//
// Frames on the socket: one kind byte ('H' hand-off text, 'X' exit request), the payload
// length as 4 bytes big-endian, the payload as UTF-8 (so no path is lost). The receiver
// answers one byte 'A' once the text is queued; the sender waits for it and never for the
// command to run.
//
// The socket lives in $XDG_RUNTIME_DIR (else in the user's private runtime folder Qt makes,
// mode 0700, with the user id in its name), readable by the user only. A socket left by a crashed copy is removed when nobody
// answers on it.
//
// Wiring: TCore owns one TAppProxy made in PostCreate with CheckForSecondCopy
// (CmdLineHandoff.h); DeactivateProxy calls SetActive(false); the main form sets
// OnExitRequest to run command 453 (exit). GUI thread only.
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TAppProxy : public QObject {
 public:
  // `className`: "Velvane" + "Zarar.N_QX".
  explicit TAppProxy(const QString &className, QObject *parent = nullptr);
  ~TAppProxy() override;

  static QString ServerName(const QString &className);
  QString ServerName() const { return ServerName(className_); }
  const QString &ClassName() const { return className_; }

  // Starts (true) or stops listening; false when the channel cannot be opened (another copy
  // answers on it, or the socket cannot be made).
  bool SetActive(bool active);
  bool Active() const;

  // A running copy answers on the channel.
  bool CopyExists(int timeoutMs = 1000) const;
  // Hands the text to the running copy; true once it answered that the text is queued.
  bool SendToCopy(const QString &text, int timeoutMs = 5000) const;
  // Asks the running copy to exit; true once it answered.
  bool SendExitRequest(int timeoutMs = 5000) const;

  // The hand-off queue.
  void AddParam(const QString &text);
  bool HasParams() const { return !params_.isEmpty(); }
  QString PopParam();
  int ParamCount() const { return int(params_.size()); }

  // Runs when an exit request arrives (on the GUI thread).
  std::function<void()> OnExitRequest;

 private:
  bool send(char kind, const QString &payload, int timeoutMs) const;
  void onConnection();
  void onReadyRead(QLocalSocket *socket);

  QString className_;
  QLocalServer *server_ = nullptr;
  QQueue<QString> params_;
};
