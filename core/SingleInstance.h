#pragma once
// TAppProxy: the single-instance channel of the player. The running copy listens on a local
// socket named after "AppProxy" and its class name ("Velvane" + the setting "Zarar.N_QX");
// a second start finds it, hands over its command line and ends.
//
// Which copy runs is decided by a claim taken before anything else: an exclusive lock (flock)
// on "<socket>.lock" beside the socket, kept for the life of the process, which the system
// frees however the process ends. Of copies started together exactly one takes it; the others
// wait (bounded) for that one to listen, or to end, and hand over (CheckForSecondCopy).
//
// The channel is served on a thread of its own: a sender is answered as soon as its text is
// queued, however long the window's thread is busy. The running copy queues each hand-off text
// (first in, first out) and drains the queue on the GUI thread (PlayParam, below): at once after
// answering the sender (OnParamQueued), and at its 100 ms core tick; texts act in the order
// they arrived, each after the one before it is done (a drain called while an earlier text acts,
// from an event loop that text runs, leaves the later texts to the drain already running). An
// exit request becomes the exit of the player, on the GUI thread.
//
// A restart beside the copy it replaces, hung at its exit, takes the channel's name without the
// claim (TakeChannelBeside): later starts hand their files to it, not to the hung copy, and no
// further copy runs. It takes the claim once the hung copy's process ends, and keeps the name
// its own meanwhile (a name removed by the hung copy, should it go on with its exit, is made
// anew; a copy closing its channel never removes a socket that is another copy's).
//
// Starts that find the holder silent (stopped, or stuck in its exit) do not each run as a player
// of their own: the first takes the place beside it (TakeChannelAside) and listens on the beside
// channel, the others hand over there. The holder's own socket is left alone, so a holder that
// wakes and runs on still answers on it. The copy beside takes the claim and the channel's name
// once the holder's process has ended; a holder that wakes in its exit passes the texts it
// answered but did not act on to it (PassOnLeftParams).
//
// The channel's name and frames are HandoffChannel.h's.
//
// The running copy holds at most MaxConnections connections at once (a new one pushes out
// the one idle longest), closes a connection that sends nothing for IdleTimeoutMs, and
// listens again when the channel closed under it (its once-a-second sweep runs only while
// connections are held or the channel is closed, so an idle player is not woken) (an accept
// error closes it, for instance when the process runs out of file handles). A frame is read
// as its bytes arrive, into a buffer that grows with them; a frame that declares more than
// MaxPayload bytes, or an unknown kind, is refused with one log line and its connection closed.
//
// The socket lives in $XDG_RUNTIME_DIR (else in the user's private runtime folder Qt makes,
// mode 0700, with the user id in its name; a path too long for a socket is put in a short
// folder of the user's own: HandoffServerName), readable by the user only. A socket left by a crashed copy is removed when nobody
// answers on it.
//
// Wiring: TCore owns one TAppProxy made in PostCreate with CheckForSecondCopy (below); its
// timer and OnParamQueued drain the queue with PlayParam; DeactivateProxy calls
// SetActive(false); the main form sets OnExitRequest to run command 453 (exit) and
// OnParamQueued. Made, used and destroyed on the GUI thread; the queue's methods may be called
// from any thread.
#include "core/HandoffChannel.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CXMLPrefs;
class TCmdParams;
class QThread;

class TAppProxy : public QObject {
 public:
  static constexpr int MaxConnections = 32;
  static constexpr int IdleTimeoutMs = 10000;
  static constexpr quint32 MaxPayload = kHandoffMaxPayload;

  // `className`: "Velvane" + "Zarar.N_QX".
  explicit TAppProxy(const QString &className, QObject *parent = nullptr);
  ~TAppProxy() override;

  static QString ServerName(const QString &className) { return HandoffServerName(className); }
  // Starts the thread that serves the channel ahead, before a library load holds back every
  // thread's start (the renderer library loads while the player starts up); the first proxy to
  // open its channel takes it. GUI thread.
  static void StartChannelThreadAhead();
  QString ServerName() const { return ServerName(className_); }
  const QString &ClassName() const { return className_; }

  // Takes the channel's claim (see above) unless this object holds it already. Kept after
  // SetActive(false), until this object is destroyed or the process ends, so a copy started
  // while this one ends waits for it to end. Taken: this object holds it. Held: another copy
  // holds the lock. Unusable: the lock file cannot be opened or locked (a folder or a link in
  // its place, a file system without locks): no copy can hold it, so there is nobody to wait
  // for; LockProblem() says why, and the first such failure is logged.
  enum class TClaim { Taken, Held, Unusable };
  TClaim TryClaim();
  bool Claim() { return TryClaim() == TClaim::Taken; }
  bool Claimed() const { return lockFd_.load() >= 0; }
  // The lock file's path and the system's reason when it could not be used; empty otherwise.
  const QString &LockProblem() const { return lockProblem_; }

  // Starts (true) or stops listening; false when the channel cannot be opened (another copy
  // holds the claim, or the socket cannot be made). Starting takes the claim first; where the
  // lock file is unusable it listens without the claim unless a copy answers on the channel.
  bool SetActive(bool active);
  bool Active() const { return listening_.load(); }
  // Listens without the claim, in place of the copy that holds it and hangs at its exit (the
  // copy this start replaces), and takes the claim once that copy's process has ended. False
  // when the socket cannot be made.
  bool TakeChannelBeside();

  // Gives up the claim (a copy that ended left it to the copy beside it, which takes it).
  void ReleaseClaim();
  // The place beside a silent holder: of the starts that find the holder silent, the one that
  // takes it (the beside lock, HandoffChannel.h) listens on the beside channel; kept until this
  // copy takes the claim. True: this object holds it.
  bool TakeBeside();
  // Takes the place beside the silent holder and listens on the beside channel, where every
  // start hands over while the place is held; once the holder's process has ended, takes the
  // claim, moves to the channel's own name and lets the place go. False when another copy holds
  // the place or the socket cannot be made.
  bool TakeChannelAside();
  void LeaveBeside();
  // Another copy holds the place beside a silent holder.
  bool OtherCopyBeside() const;

  // The copy is ending (its exit began, or the system asked it to end): the channel no longer
  // answers a sender's probe, so starts hand over to the copy that runs after it (or run as it);
  // texts queued are not acted on but passed on at the exit (PassOnLeftParams). Any thread.
  void SetEnding() { ending_ = true; }
  bool Ending() const;

  // At the exit, once the channel is closed: hands the texts still queued to the copy that
  // listens on the channel now; where none does, starts the player anew with each (it waits for
  // this process's end: kRestartOfVariable). The number passed on.
  int PassOnLeftParams();

  // A running copy answers on the channel.
  bool CopyExists(int timeoutMs = 1000) const;
  // Hands the text to the running copy; true once it answered that the text is queued.
  bool SendToCopy(const QString &text, int timeoutMs = 5000) const;
  // Asks the running copy to exit; true once it answered.
  bool SendExitRequest(int timeoutMs = 5000) const;

  // Hands the text to the copy that holds the claim, waiting for it to listen (it may still be
  // starting, or be ending) and then for its answer, as `patience` allows. Claimed: that copy
  // ended meanwhile and this one holds the claim now. Unanswered: the text went out but no
  // answer came (sending it again could open its files twice). NoChannel: at once where the
  // lock file is unusable (no holder to wait for); else the holder did not listen within the
  // silence bound, or listens without answering or showing life (HolderSilent() then holds).
  enum class THandOff { HandedOver, Claimed, Unanswered, NoChannel };
  THandOff HandOff(const QString &text, const THandoffPatience &patience = {});
  // A hand-off found that the copy holding the claim does not answer (above): this copy runs
  // beside it without the channel, and the owner tells the user.
  bool HolderSilent() const { return holderSilent_; }

  // The hand-off queue (any thread).
  void AddParam(const QString &text);
  bool HasParams() const;
  QString PopParam();
  // Whether a queued text opens a file: it names one (a token that is no switch) and does not
  // only add it ("/ADD").
  bool QueuedParamOpensAFile() const;
  int ParamCount() const;
  // While held, PlayParam leaves the queue as it is: a start holds it until its own command
  // line has acted, so texts that came during the start act after it. GUI thread.
  void HoldParams(bool held) { held_ = held; }
  bool ParamsHeld() const { return held_; }
  // True while PlayParam acts on a text (GUI thread).
  bool Draining() const { return draining_; }
  void SetDraining(bool on) { draining_ = on; }

  // Runs when an exit request arrives (on the GUI thread).
  std::function<void()> OnExitRequest;
  // Runs from the event loop (GUI thread) after texts that arrived were queued and their
  // senders answered, once for all that came in one go: the owner drains the queue there,
  // rather than at its next tick. Never called from inside the socket's read.
  std::function<void()> OnParamQueued;

  // Connections held open now (tests).
  int ConnectionCount() const { return connectionCount_.load(); }

 private:
  class TChannel;  // the server, on the channel's thread
  friend class TChannel;

  enum class TSent { NotConnected, Answered, Closed, TimedOut };
  TSent send(char kind, const QString &payload, int timeoutMs) const;
  // Runs `job` on the channel's thread (started when first needed) and waits for it.
  bool onChannel(const std::function<bool(TChannel &)> &job);
  // From the channel's thread: a text was queued, or an exit was asked for.
  void textQueued();
  void exitRequested();

  QString className_;
  std::atomic<int> lockFd_{-1};  // the claim's lock file, open and locked while claimed
  std::atomic<int> besideFd_{-1};  // the place beside a silent holder, open and locked while held
  mutable QMutex mutex_;  // guards lockProblem_ and params_
  QString lockProblem_;  // why the lock file could not be used, once it could not
  bool holderSilent_ = false;
  bool wanted_ = false;  // listening was asked for and not undone (GUI thread)
  bool held_ = false;
  bool draining_ = false;
  std::atomic<bool> listening_{false};
  std::atomic<bool> ending_{false};
  std::atomic<bool> drainPosted_{false};  // OnParamQueued is on its way
  std::atomic<int> connectionCount_{0};
  QThread *thread_ = nullptr;
  TChannel *channel_ = nullptr;
  QQueue<QString> params_;
};

// The single-instance check: takes the claim and listens when no other copy holds it (false);
// else, when ShouldHandOff holds, hands the command line to the copy that holds it (true: the
// caller ends the process), waiting for it while it starts. A holder that does not answer
// (proxy.HolderSilent()) leaves this copy running beside it (false; the owner tells the user):
// the first such start takes the beside channel (TakeChannelAside) and the others hand over to
// it, so one copy runs however many start while the holder hangs; `holderFoundSilent`: the
// process the launcher's hand-off found so already (-1: not known which; 0: none), which gets one
// short look more (THandoffPatience::foundSilent). With "/NEW", "/INFO" or several copies allowed, a copy that
// finds the claim taken runs beside the holder without the channel (false). Where the lock
// file is unusable nothing is waited for: a copy that answers on the channel now is handed the
// command line as above, else this one listens without the claim (the owner tells the user of
// proxy.LockProblem()). `args` is the process's argument list, program first. `replacedHung`:
// this start replaces the copy that holds the claim, which hangs at its exit; it is handed
// nothing (a copy that woke in its exit would take the text and end this one) and this copy runs
// beside it and takes the channel from it (TakeChannelBeside; false).
bool CheckForSecondCopy(TAppProxy &proxy, const CXMLPrefs *prefs, const TCmdParams &params,
                        const QStringList &args, qint64 holderFoundSilent = 0, bool replacedHung = false);

// Drains the queue: each text becomes the current folder and one call of `processCmdLine`
// with the sender's arguments, in the order the texts arrived; texts without two "|" are
// dropped. When a queued text names a file to play (not "/ADD"), `abandonOpen` first ends the
// open under way, whoever began it, as a step through the list does, so the file handed over is
// not held up to that open's time-outs. A call while the queue is held, or from inside a drain
// (an event loop run by a text's action), acts on no text: the start that holds the queue, or
// the drain already running, takes the texts once the open before them has ended. GUI thread.
void PlayParam(TAppProxy &proxy, QDateTime &lastParamTime,
               const std::function<void(const QStringList &args)> &processCmdLine,
               const std::function<void()> &abandonOpen = {});
