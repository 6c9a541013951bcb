#pragma once
// The single-instance channel's name and wire format, and the plain-socket sender a start
// uses before any application object exists. QtCore and POSIX sockets only, so the program's
// launcher hands a command line over without the network or widget modules; the running
// copy's side of the channel is TAppProxy (SingleInstance.h).
//
// Frames on the socket: one kind byte ('H' hand-off text, 'X' exit request), the payload
// length as 4 bytes big-endian, the payload as UTF-8 (so no path is lost). The receiver
// answers one byte 'A' once the text is queued; the sender waits for it and never for the
// command to run.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr char kHandoffFrameText = 'H';
inline constexpr char kHandoffFrameExit = 'X';
inline constexpr char kHandoffAck = 'A';
// More than any command line the system hands a program (2 MiB with the usual stack size).
inline constexpr quint32 kHandoffMaxPayload = 4u << 20;
// How long a start waits for the copy that holds the channel: for it to listen while it is
// still starting (or to end while it is ending), and then for its answer.
inline constexpr int kHandoffWaitMs = 30000;

// The socket's path for a class name ("Velvane" + "Zarar.N_QX"): in $XDG_RUNTIME_DIR, else in
// the user's private runtime folder Qt makes (mode 0700, the user id in the name).
QString HandoffServerName(const QString &className);

// One frame: kind, payload length, payload.
QByteArray MakeHandoffFrame(char kind, const QByteArray &payload);

// Hands `text` to the copy listening on `className`'s channel, for a process that has no
// application object yet (no event dispatcher, no log). False at once when nobody listens or
// the listener's backlog is full, so the caller can go the ordinary way; else true once the
// running copy answered that the text is queued, within `timeoutMs`. `written` (when given)
// tells whether the whole text went out: then the running copy may act on it even without an
// answer, and sending it again could open the file twice.
bool SendHandoffDirect(const QString &className, const QString &text, int timeoutMs = kHandoffWaitMs,
                       bool *written = nullptr);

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
