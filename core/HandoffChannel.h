#pragma once
// The single-instance channel's name and wire format, and the plain-socket sender a start
// uses before any application object exists. QtCore and POSIX sockets only, so the program's
// launcher hands a command line over without the network or widget modules; the running
// copy's side of the channel is TAppProxy (SingleInstance.h).
//
// Frames on the socket: one kind byte ('H' hand-off text, 'X' exit request), the payload
// length as 4 bytes big-endian, the payload as UTF-8 (so no path is lost). The receiver
// answers one byte 'A' once the text is queued; the sender waits for it and never for the
// command to run. An empty text is a probe: answered and never queued (a copy of an earlier
// build queues it and then drops it as a text without fields).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr char kHandoffFrameText = 'H';
inline constexpr char kHandoffFrameExit = 'X';
inline constexpr char kHandoffAck = 'A';
// More than any command line the system hands a program (2 MiB with the usual stack size).
inline constexpr quint32 kHandoffMaxPayload = 4u << 20;
// How long a start gives the copy that holds the channel before taking it as not answering:
// one that does not listen (it took the claim and listens at once, so it is ending, and an
// exit ends well within this after closing its channel), or one that listens but neither
// answers nor shows life: no processor time used and no thread running, waiting for a
// processor or waiting on the disk (stopped, or asleep for good, as a window thread waiting on
// a lock or a peer that never comes). A copy that is merely busy, even on a machine under
// heavy load, shows life within a few tens of milliseconds.
inline constexpr int kHandoffSilenceMs = 2000;
// The longest a start waits for the answer of a copy that shows life without answering: by
// then its window has not answered for longer than a desktop gives a window before it calls
// it not responding.
inline constexpr int kHandoffWaitMs = 10000;

// The look again at a copy a start already found not answering (the launcher's hand-off did):
// it gets this long in all, in case it woke.
inline constexpr int kHandoffRecheckMs = 300;

// How long a sender waits for the copy on the channel; see the constants above.
struct THandoffPatience {
  int waitMs = kHandoffWaitMs;
  int silenceMs = kHandoffSilenceMs;
  // The process already found not answering (-1: found so, the process not known): while it is
  // the one that listens it gets kHandoffRecheckMs in all. Another copy that took the channel
  // since (a busy one starting on a loaded machine) gets the patience above.
  qint64 foundSilent = 0;
};

// The socket's path for a class name ("Velvane" + "Zarar.N_QX"): in $XDG_RUNTIME_DIR, else in
// the user's private runtime folder Qt makes (mode 0700, the user id in the name). Where that
// path is too long for a local socket (a runtime folder of a long name), a hashed name of it in
// the short folder "/tmp/qx-<uid>" of this user alone (mode 0700).
QString HandoffServerName(const QString &className);

// A copy that runs beside a holder that does not answer (stopped, stuck in its exit) listens
// on a channel of its own, "<className>-beside", and holds an exclusive lock (flock) on
// "<the channel's socket>.beside" while it does; the holder's socket is left as it is, so a
// holder that wakes and runs on still answers there.
QString HandoffBesideName(const QString &className);
QString HandoffBesideLock(const QString &className);
// Another process holds the beside lock: hand-offs go to its channel.
bool HandoffCopyBeside(const QString &className);

// One frame: kind, payload length, payload.
QByteArray MakeHandoffFrame(char kind, const QByteArray &payload);

// How a hand-off over the channel ended.
enum class THandoffSent {
  NoListener,  // nobody listens (no socket, one left by a crashed copy) or its backlog is full
  Answered,    // the running copy answered that the text is queued
  Closed,      // the copy closed the connection without answering (it is ending): it took
               // nothing, whether or not the whole text went out
  Written,     // the whole text went out but no answer came while the copy kept the
               // connection: the copy may act on it, and sending it again could open the file
               // twice
  Silent,      // the copy did not answer a probe (see THandoffPatience); the text never left
};

// Hands `text` to the copy listening on `className`'s channel (on the beside channel while a
// copy holds the beside lock) with plain sockets, usable
// before any application object exists (no event dispatcher, no log). A probe goes first, so
// the text is only written to a copy that has shown it answers; while an answer is awaited what
// the system shows of the listener's process (THandoffPatience) tells a busy copy from a stuck
// one. Where that cannot be read, the copy is given `waitMs`. `listener`: set to the listening
// process (0 when unknown or none).
THandoffSent SendHandoffText(const QString &className, const QString &text, const THandoffPatience &patience = {},
                             qint64 *listener = nullptr);

// A restart: the player starts itself again as it ends (TCore::Destroy, after the portable
// switch). The ending process holds the channel's lock and the session log until its very end;
// the new copy, told which process it replaces in this environment variable ("<pid> <start
// time>", the start time in clock ticks since boot as /proc/<pid>/stat gives it, so that a
// reused pid is not taken for it), waits for that end before it looks at either, and so starts
// as the one copy instead of beside a copy that no longer answers.
inline constexpr char kRestartOfVariable[] = "QX_RESTART_OF";
// The longest the new copy waits; an ending process takes far less. Past it, the start goes on
// as any start beside a copy that does not answer.
inline constexpr int kRestartWaitMs = 15000;

// The variable's value naming the process `pid`; empty when it has ended or /proc cannot say
// its start time.
QByteArray ProcessIdentity(qint64 pid);
// Takes the variable out of this process's environment (it is not passed on to what this copy
// starts) and waits until the process it names has ended, at most `limitMs`. True when that
// process has ended or no (valid) one is named. Call it before any thread is started.
bool AwaitReplacedProcess(int limitMs = kRestartWaitMs);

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
