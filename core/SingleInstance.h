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
// The running copy holds at most MaxConnections connections at once (a new one pushes out
// the one idle longest), closes a connection that sends nothing for IdleTimeoutMs, and
// listens again when the channel closed under it (its once-a-second sweep runs only while
// connections are held or the channel is closed, so an idle player is not woken) (an accept error closes it, for instance
// when the process runs out of file handles). A frame is read as its bytes arrive, into a
// buffer that grows with them; a frame that declares more than MaxPayload bytes, or an
// unknown kind, is refused with one log line and its connection closed.
//
// The socket lives in $XDG_RUNTIME_DIR (else in the user's private runtime folder Qt makes,
// mode 0700, with the user id in its name), readable by the user only. A socket left by a crashed copy is removed when nobody
// answers on it.
//
// Wiring: TCore owns one TAppProxy made in PostCreate with CheckForSecondCopy
// (CmdLineHandoff.h); DeactivateProxy calls SetActive(false); the main form sets
// OnExitRequest to run command 453 (exit). GUI thread only.
#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>
#include <map>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Splits the bytes of one connection into frames, whatever pieces they arrive in. Never
// holds more than the frame being read (header and at most `maxPayload` payload bytes).
class THandoffFrames {
 public:
  enum class TResult { NeedMore, Frame, Refused };

  explicit THandoffFrames(quint32 maxPayload) : maxPayload_(maxPayload) {}

  // Takes bytes from the front of `input` up to the end of one frame. Frame: `kind` and
  // `payload` hold it (the rest of `input` is still to be fed). NeedMore: all of `input` was
  // taken. Refused: the header names an unknown kind or a payload over the limit (`why` says
  // which); the connection must be closed, nothing more is read.
  TResult Feed(QByteArrayView &input, char &kind, QByteArray &payload, QString *why = nullptr);

  // The payload length declared by the frame being read (0 before its header is complete).
  quint32 Declared() const { return headerDone_ ? length_ : 0; }

 private:
  quint32 maxPayload_;
  char header_[5] = {};
  int headerFill_ = 0;
  bool headerDone_ = false;
  bool refused_ = false;
  quint32 length_ = 0;
  QByteArray payload_;
};

class TAppProxy : public QObject {
 public:
  static constexpr int MaxConnections = 32;
  static constexpr int IdleTimeoutMs = 10000;
  // More than any command line the system hands a program (2 MiB with the usual stack size).
  static constexpr quint32 MaxPayload = 4u << 20;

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
  // SendToCopy over a plain socket, for a process that has no application object yet (no
  // event dispatcher, no log). False at once when nobody listens or the listener's backlog is
  // full, so the caller can go the ordinary way; else true once the running copy answered
  // that the text is queued, within `timeoutMs`.
  bool SendToCopyDirect(const QString &text, int timeoutMs = 5000) const;

  // The hand-off queue.
  void AddParam(const QString &text);
  bool HasParams() const { return !params_.isEmpty(); }
  QString PopParam();
  int ParamCount() const { return int(params_.size()); }

  // Runs when an exit request arrives (on the GUI thread).
  std::function<void()> OnExitRequest;

  // Connections held open now (tests).
  int ConnectionCount() const { return int(connections_.size()); }

 private:
  struct TConnection {
    THandoffFrames frames{MaxPayload};
    QElapsedTimer idle;  // since the last byte arrived
  };

  bool send(char kind, const QString &payload, int timeoutMs) const;
  bool listen();
  void onConnection();
  void onReadyRead(QLocalSocket *socket);
  void drop(QLocalSocket *socket);
  void sweep();
  void updateSweep();

  QString className_;
  QLocalServer *server_ = nullptr;
  QTimer *sweepTimer_ = nullptr;
  bool wanted_ = false;  // SetActive(true) succeeded and was not undone
  bool closeWatched_ = false;  // the listening socket's end is watched (no sweep needed for it)
  std::map<QLocalSocket *, TConnection> connections_;
  QQueue<QString> params_;
};
