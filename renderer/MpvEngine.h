#pragma once
// The playback core of the renderer library: one libmpv instance for the whole process, its
// event thread, the observed properties, and the open / seek / step operations that wait
// (bounded) for mpv to finish them, so that callers read consistent state right after a call.
// Exact seeks are the exception: they return at once and the position answers their target
// until the picture is there; what needs the picture (captures, steps) waits for it.
//
// Every call into mpv's core goes through libmpv's asynchronous requests (kept in order by its
// queue), and the event thread delivers the answers. The program's main thread (the player's
// window) waits for an answer, or for what a seek or step does, kMainWaitMs at most, and not at
// all while an earlier request is still unanswered or while playback has not moved since an
// earlier wait ran out: a core held by its sound output or by a file that does not answer costs
// the window one short wait, and the window reads what the event thread last saw instead. Its
// writes of one kind (a property, a seek) are in flight one at a time; newer ones merge, the
// newest wins. Other threads (the open's own) wait longer, until their open is cancelled. The
// event thread waits for its own reads (the overlays') as briefly, taking events meanwhile, and
// is served its last answers while the core is late; it never touches the file system. While
// the core does not answer the player is told (the sound output, or the file).
//
// libmpv needs the C numeric locale: the host program calls setlocale(LC_NUMERIC, "C") after
// creating its QApplication (Qt resets the locale); the engine also sets it right before
// creating the mpv instance.
#include <mpv/client.h>
#include "renderer/EngineNode.h"
#include "renderer/RequestBook.h"
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mpv_render_context;

namespace km {

// One entry of mpv's track list.
struct Track {
  int64_t id = 0;
  std::string type;  // "video", "audio" or "sub"
  std::string lang;
  std::string title;
  std::string codec;
  std::string externalFilename;
  bool external = false;
  bool selected = false;
  bool albumart = false;
  int64_t channels = 0;
};


struct Chapter {
  std::string title;
  double time = 0;  // seconds
};

// One audio output of mpv's device list.
struct AudioDevice {
  std::string name;         // mpv's device name ("auto", "pulse/<sink>")
  std::string description;  // the name shown to the user
};

class MpvEngine {
 public:
  static MpvEngine &instance();

  // Creates and initialises the mpv instance when not done yet; false when it cannot.
  bool ensure();
  mpv_handle *handle() const { return mpv_; }

  // ---- file lifetime --------------------------------------------------------------------
  // Opens a file paused at its start. Waits until mpv has loaded it (or failed) and the first
  // frame is ready, each bounded. False on any failure (also for files with neither audio nor
  // video); nothing is left loaded then. Notices about the file carry `generation`, or a fresh
  // one when it is 0 or the same as the previous open's. `demuxer` names the demuxer for this
  // file only (libmpv's own choice when empty). `options` are further options for this file
  // only, each "name=value" (no commas in the value). May run on a thread of its own: an
  // unload() meanwhile (from any thread) cancels it, and it answers false.
  bool open(const std::string &path, const std::string &subtitle, uint32_t generation,
            const std::string &demuxer = std::string(), const std::vector<std::string> &options = {});
  // Replaces the loaded media by `path` (another title of the same disc, or the same title
  // read afresh), with `options` for it only, keeping the generation of its notices and
  // whether it played. False when nothing is loaded or the new media fails; nothing is
  // loaded then.
  bool reopen(const std::string &path, const std::vector<std::string> &options = {});
  // Unloads the current file (mpv goes idle). Late notices of it become stale. Safe from any
  // thread: an open() under way on another thread gives up and answers false.
  void unload();
  bool loaded() const { return currentGeneration_.load() != 0; }
  // The media loaded now as its load was given it; empty while none is loaded. Known here, so
  // it is never a read of the core that a busy engine answers late.
  std::string mediaPath() const;
  // Whether a notice of generation `generation` concerns the file loaded now or being opened.
  bool ofCurrentFile(uint32_t generation) const {
    return generation && (generation == currentGeneration_.load() || generation == openingGeneration_.load());
  }
  uint32_t currentGeneration() const { return currentGeneration_.load(); }
  // Generation that the next open will use when the caller gives none of its own.
  uint32_t nextGeneration();

  // Where end-of-media notices go (message-layer handle, 0 = nowhere).
  void setNotifyTarget(uint32_t window) { notifyTarget_.store(window); }

  // ---- transport ------------------------------------------------------------------------
  // Seeks and waits (bounded) until playback has restarted at the new place; until it has, the
  // position answers the target. The main thread waits kMainWaitMs at most (true once the seek
  // is asked for): where the seek landed comes later, through what is observed. The seeks of a
  // burst merge: the newest target wins.
  bool seek(double seconds, bool exact);
  // Starts an exact seek and returns at once: until its picture is shown, position() answers
  // the target (decoding up to it takes long on media with sparse key frames, and the
  // caller's thread, the player's GUI, is not held for it). An exact seek to the target of
  // one still under way is not started again.
  bool seekExact(double seconds);
  // The playback position in seconds: the target of an exact seek under way, else mpv's.
  bool position(double &seconds) const;
  // The length of the loaded media in seconds.
  bool duration(double &seconds) const;
  // Whether playback is paused.
  bool paused() const;
  // Seeks to the last key frame at or before the target and waits (bounded) until playback
  // restarted there.
  bool seekKeyFrame(double seconds);
  // Waits (bounded) until a seek under way has shown its picture.
  void settle();
  // Steps frames forward (n > 0) or back (n < 0) and waits for each step (the main thread
  // kMainWaitMs at most, for all of them: true once the steps are asked for).
  bool frameStep(int frames);
  // The picture's filters changed: returns at once (a playing file restarts nothing, so no
  // event says when the new filters' first frame is shown).
  void pictureChanged();
  // Waits (bounded) until a frame made by the filters of the last pictureChanged() is shown:
  // playback restarted since, or enough frames followed to push out those already made with
  // the old filters. A paused picture is decoded again for it.
  void awaitChangedPicture();

  // ---- commands and properties (no-ops returning failure before ensure()) -------------------
  // Commands and writes answer mpv's error (< 0), 0 once done, or kPending when sent and not
  // answered yet (the main thread does not wait longer than kMainWaitMs): their effect then
  // comes later, through what the event thread observes.
  static constexpr int kPending = 1;
  // The longest a call of the main thread (the player's window) waits for the engine.
  static constexpr int kMainWaitMs = 100;
  int command(const std::vector<std::string> &args);
  // A command that adds a stream file (sub-add, audio-add), whose caller reads the stream list
  // right after: once added, the list it changed is read through the core, so what the window
  // is served then holds the file. kPending when the addition is not answered in time: the
  // window is sent KM_NOTIFY_STREAMS_CHANGED once it is (with the list read by then).
  int addStreamFile(const std::vector<std::string> &args);
  // The file a call of the engine is held in while it does not answer (the media file or a
  // stream file given to it); empty while none is.
  std::string heldFile() const;
  // `waitMs`: how long the main thread waits for the result while the core answers (a picture's
  // capture waits longer than kMainWaitMs, the default). `streamFile`: a stream file's addition
  // (see addStreamFile).
  int commandRet(const std::vector<std::string> &args, Node &result, int waitMs = 100, bool streamFile = false);
  // Property writes. Those that succeed are kept and made again on a fresh instance, should
  // one take over from an instance stuck in a file. While the core does not answer, a write of
  // the main thread whose property has a write still unanswered waits as the newest of its kind
  // and is sent once that one is answered (the newest value wins; nothing queues behind an
  // engine that does not answer).
  int setString(const char *name, const std::string &value);
  int setStringList(const char *name, const std::vector<std::string> &values);
  int setFlag(const char *name, bool value);
  int setDouble(const char *name, double value);
  int setInt(const char *name, int64_t value);
  bool getDouble(const char *name, double &value) const;
  bool getInt(const char *name, int64_t &value) const;
  bool getFlag(const char *name, bool &value) const;
  std::string getString(const char *name) const;

  std::vector<Track> tracks() const;
  std::vector<Chapter> chapters() const;
  // The outputs mpv can play through, "auto" first; empty before ensure(). The window waits for
  // them longer than for other reads (see read()), not at all while the core is held.
  std::vector<AudioDevice> audioDevices() const;
  // The engine's version ("mpv 0.35.1"), read as its instance was made; empty before ensure().
  std::string mpvVersion() const;
  // Every decoder the engine can use (libavcodec's, of which it makes its "decoder-list"):
  // video, audio and subtitle ones. Known without the core.
  std::vector<std::string> decoderNames() const;
  // The video and audio decoders among them, each once, video first, with libavcodec's text.
  std::vector<AudioDevice> decoders() const;
  // The device name of the output `wanted` names by device name or description (letter case
  // ignored); "auto" when none does.
  std::string resolveAudioDevice(const std::string &wanted) const;

  // Number of times playback (re)started since the process began (first frame after an open
  // or a seek).
  uint64_t restartCount() const;
  // Waits until restartCount() exceeds `after`, at most `ms` milliseconds.
  bool waitRestart(uint64_t after, int ms);

  // While on, a file whose picture is standard definition is decoded in software even where
  // hardware decoding is on (decided per file before its decoders start).
  void setHwOffForSD(bool on) { hwOffForSD_ = on; }
  // The size (device pixels) of the area software-rendered frames are drawn into: with the
  // picture's size it sets the scaler's thread count, unless the options name one (any thread).
  void setOutputSize(int64_t width, int64_t height);

  // Called on the event thread after every event and, while it answers true (an overlay that
  // refreshes or expires is up), four times a second; while it answers false the thread
  // sleeps until the next event or wakeTicker.
  void setTicker(std::function<bool()> tick);
  // Makes the event thread ask the ticker again now (a message or diagnostics overlay appeared).
  void wakeTicker();
  // Called on the event thread with the current subtitle track as mpv reports it (a map with
  // "codec" and "external-filename"; no map while there is none) and the media's frame rate (0
  // while unknown): each time either changes, and soon after recheckSubsTrack().
  void setOnSubsTrack(std::function<void(const Node &track, double fps)> f);
  // Any thread: the event thread calls the subtitle track's handler again soon (a setting it
  // depends on changed). Its answer never waits for the core.
  void recheckSubsTrack();
  // Called (on the thread of the open) after a fresh mpv instance took over from one stuck in
  // a file: whatever holds the old handle (the picture's render context) takes the new one.
  void setOnRenewed(std::function<void()> renewed) {
    std::lock_guard<std::mutex> lock(m_);
    onRenewed_ = std::move(renewed);
  }
  // The render context `ctx` of instance `h`, left by the picture when a fresh instance took
  // over from `h`: freed once `h` answers again, right before `h` itself is ended. One that is
  // not `freeable` off its own thread (OpenGL) keeps `h` for the rest of the run.
  void leaveRenderContext(mpv_handle *h, mpv_render_context *ctx, bool freeable = true);
  // A render context of instance `h` is being freed on a thread of its own: the instance is not
  // ended before renderContextFreed(h) (any thread).
  void freeingRenderContext(mpv_handle *h);
  void renderContextFreed(mpv_handle *h);
  // Waits until no render context of `h` is being freed (the thread that ends `h`).
  void awaitRenderContextsFreed(mpv_handle *h);
  // False while a request to the core has gone unanswered for longer than a main thread waits.
  bool answering() const;
  // How the calls the calling thread makes from now on wait for the core: not at all (0), as the
  // window's (1), as any thread's (2: a main thread that is no window). The player decides it for
  // its window, which does not wait while it is behind its input.
  static void setCallsWait(int how);
  // Instances left behind by take-overs and not let go yet.
  size_t leftBehind() const;

 private:
  MpvEngine() = default;
  ~MpvEngine() = delete;
  // A new mpv instance with the library's options, its properties observed; null on failure.
  mpv_handle *create();
  // One request to the core: a property read (in `format`), a property write (of `data` in
  // `format`) or a command (`argv`, null-terminated).
  struct Request {
    enum Kind { Get, Set, Command } kind = Get;
    const char *name = nullptr;
    mpv_format format = MPV_FORMAT_NODE;
    const void *data = nullptr;
    const char *const *argv = nullptr;
    int waitMs = 0;  // the main thread's wait while the core answers; 0: the usual short one
    // The kind of input a write is (its property, "seek", an overlay): one of a kind is in
    // flight at a time, newer ones merge (setMerged). Empty: sent as it comes.
    std::string merge;
    bool streamFile = false;  // a stream file's addition: the window is told when it is answered late
    // The order in which a write of a kind was asked for (main and event thread): one sent after
    // a newer one of its kind is dropped, so a merged write is never overtaken by an older one.
    uint64_t seq = 0;
  };
  struct Outcome {
    int error = MPV_ERROR_UNINITIALIZED;  // mpv's answer; 0 for a write or command not waited for
    bool late = false;   // no answer came in time (or none was waited for)
    Node value;          // a read's value, a command's result
    uint64_t at = 0;     // eventsSeen_ when it was answered
  };
  // Sends `r` and waits for its answer as the calling thread may (see the header paragraph).
  Outcome request(const Request &r) const;
  // Sends `r` to instance `h` under reply id `id` without waiting (libmpv's asynchronous call).
  static int sendAsync(mpv_handle *h, uint64_t id, const Request &r);
  // The event thread inside the hook the core waits on: `r` answered directly.
  Outcome requestInHook(mpv_handle *h, const Request &r) const;
  // Event thread, for its own reads: takes mpv's events (as the event loop does) until the
  // answer `answered` is there, at most kMainWaitMs. False when the instance changed meanwhile.
  bool pumpUntil(mpv_handle *h, const std::function<bool()> &answered, std::chrono::steady_clock::time_point until);
  // Under m_: whether a read of `name` is sent and not answered yet.
  bool readInFlightLocked(const char *name) const;
  // Under m_: whether a write of kind `kind` is sent and not answered yet.
  bool writeInFlightLocked(const std::string &kind) const;
  // A write of the main thread that has one of its kind in flight: kept as the newest of its
  // kind (true), to be sent once that one is answered (sendMerged, event thread).
  using Merged = RequestBook::Merged;
  bool mergeLocked(const std::string &kind, Merged merged);
  // commandRet with a merged command's own Request::seq (0: one asked for now).
  int sendCommand(const std::vector<std::string> &args, Node &result, int waitMs, bool streamFile, uint64_t seq);
  void sendMerged(const std::string &kind);
  // Under m_: the value of the newest write of property `name` held back or sent and not
  // answered yet (what the property is about to be); false when there is none.
  bool writtenInFlightLocked(const char *name, Node &value) const;
  // Under m_: a write of `name` to `value` was answered: what is reported of it is that value
  // (the report of the change comes after the answer).
  void writeAnsweredLocked(const std::string &name, const Node &value);

  // A property read in `format` (a list as a whole in MPV_FORMAT_NODE); when `seen`, what the
  // event thread last saw of it while the core does not answer. Format NONE when there is none.
  // `waitMs`: the main thread's wait while the core answers (0: the usual short one).
  Node read(const char *name, mpv_format format, bool seen, int waitMs = 0) const;
  // Under m_: whether a request has waited for its answer longer than a main thread waits.
  bool lateLocked() const;
  // What the event thread last saw of the observed property `name` (m_ held); null when none.
  const Node *seenLocked(const char *name) const;
  enum class Stop { Done, Stuck, Cancelled };
  // Event thread: asks the core now and then whether it answers while a file plays; while it
  // does not, tells the player what holds it (the sound output, or the file).
  void watchCore();
  // Ends instance `h`, left behind with its event thread `events`, once the call that holds it
  // returned; `held` are its threads found stuck (thread of its own).
  void letGo(mpv_handle *h, std::thread events, std::set<pid_t> held);
  // Waits until the file before has let go of the instance (mpv idle): Done then; Stuck when the
  // instance is stuck in it (`held` then names the threads found stuck); Cancelled when an
  // unload after `ticket` came first.
  Stop waitStopped(std::set<pid_t> &held, uint64_t ticket);
  // The instance does not let go of a stopped file (its read never returns): a fresh one takes
  // its place with every property written so far, and the stuck one is left running, unheard,
  // until letGo() ends it. Runs the renewed hook outside every lock. False, with the player
  // told, while kMaxLeftBehind instances are left behind.
  bool replaceStuckInstance(const std::set<pid_t> &held);
  // Whether one of the threads that `counts` sits in a call on the media file or a stream file
  // given with it (of threads found held: else the instance is held by its sound output).
  bool heldOnMedia(const std::function<bool(pid_t)> &counts) const;
  // Tells the player that opens are refused because too many instances are left behind, held
  // by files that stopped answering, or `bySound` by their sound output.
  void postHeldNotice(bool bySound);
  // The event thread of instance `h`; it ends once `h` is no longer the engine's.
  void eventLoop(mpv_handle *h);
  // False (nothing done) when `h` is no longer the engine's instance.
  bool handleEvent(mpv_handle *h, const mpv_event &e);
  // Under m_: an observed property changed; `notify` is set when the media ended, `notice` to a
  // stream's waiting notice to post.
  void propertyChangedLocked(const mpv_event &e, bool &notify, int &notice);
  // What the event thread does once an answer is taken in (outside the lock).
  struct Answered {
    bool landing = false, landingKnown = false;  // checkExactLanding's read, and where
    double landedAt = 0;
    std::string resend;           // a write answered late, with a newer one of its kind merged
    bool readStreams = false;     // a stream file's addition no one waited for was answered
    bool streamsChanged = false;  // the stream list read after it was answered
  };
  // Under m_: the answer to a request.
  void answeredLocked(const mpv_event &e, Answered &after);
  // The hook before a file's decoders start (event thread).
  void preloaded(mpv_handle *h, uint64_t hookId);
  // Before the decoders start: the first audio stream whose language is one of "alang" (in
  // stream order, the rule by which the player picks its preferred stream) becomes the file's
  // audio, unless an audio stream was asked for.
  void chooseAudioAtLoad();
  // Event thread: applies the scaler thread count for the current picture and output size.
  void sizeScalerThreads();
  void postEndOfMedia();
  // Posts notice `code` of the current file to the notify target (nothing when none is loaded).
  void postNotice(int code);
  // Event thread: while a stream waits for data, posts its notice again now and then.
  void repeatWaitingNotice();
  // Event thread, after an exact seek's picture: done, or asked again where it landed too late.
  void checkExactLanding(double target);
  // Event thread: the answer to checkExactLanding's read of the position.
  void landed(bool known, double landed);
  double landingTarget_ = 0;  // m_
  // `ticket` is unloads_ as the caller's own unload left it: a later unload cancels the load.
  bool load(const std::string &path, const std::string &subtitle, uint32_t generation,
            const std::vector<std::string> &options, uint64_t ticket);
  uint64_t unloadTicket() const;
  // Waits (bounded) for `done`, under m_. The main thread waits kMainWaitMs at most, except for
  // a `capture`'s picture, which it waits for up to `ms` while the core answers.
  bool waitFor(const std::function<bool()> &done, int ms, bool capture = false);

  // Position, length and state are asked for several times in each tick of the player's
  // timers. mpv reports each as it changes (the event thread keeps the report); a report serves
  // the reads once a read through mpv's core has been answered after the player's last write,
  // so a change the player asked for (a seek, a pause, a new file) is never read back as it was
  // before, and a playing file costs no round trip to the core per read.
  struct Reported {
    bool known = false;
    double value = 0;
    uint64_t confirmedAt = ~uint64_t(0);  // writes_ when the core last answered a read of it
    uint64_t at = 0;                      // eventsSeen_ when it was last reported
  };
  // `format` is MPV_FORMAT_DOUBLE or MPV_FORMAT_FLAG (then the value is 0 or 1).
  bool readReported(const char *name, mpv_format format, Reported &reported, double &value) const;
  // Reads `name` through mpv's core as request() does: on the main thread, waiting for the
  // answer at most a short while, and not at all while an earlier request is still unanswered
  // (the core is busy: a huge subtitle being parsed, a stalled stream, a sound output that does
  // not answer). False when mpv refused or no answer came in time (then `late` is set).
  // `out` is a double or an int (flag); `answeredAt` is set to eventsSeen_ at the answer.
  bool readBounded(const char *name, mpv_format format, void *out, bool *late = nullptr,
                   uint64_t *answeredAt = nullptr) const;
  using Written = km::Written;
  // `seq`: a merged write's own Request::seq (0: a write asked for now).
  int set(const char *name, Written value, uint64_t seq = 0);
  static int setOn(mpv_handle *h, const char *name, const Written &value);
  // Calls `f(format, data)` with `w` as libmpv takes a property value.
  static int withValue(const Written &w, const std::function<int(mpv_format, const void *)> &f);
  void rememberLocked(const char *name, const Written &value);  // writtenMutex_ held
  std::mutex writtenMutex_;
  std::vector<std::pair<std::string, Written>> written_;  // in the order first written
  // Sends `value` of `name` to instance `h` without waiting (a take-over's fresh instance).
  static void setAsyncOn(mpv_handle *h, const char *name, const Written &value);
  std::function<void()> onRenewed_;  // guarded by m_
  int wrote(int rc) {
    writes_.fetch_add(1);
    return rc;
  }
  std::atomic<uint64_t> writes_{0};  // commands and property writes made from here
  // The decoder list never changes while the library is loaded: read once, then kept.
  mutable std::mutex decodersMutex_;
  mutable std::vector<AudioDevice> decoders_;

  std::atomic<mpv_handle *> mpv_{nullptr};
  mutable std::mutex initMutex_;
  mutable std::mutex versionMutex_;
  std::string mpvVersion_;  // versionMutex_
  std::thread events_;
  // Held by the event thread while it handles an event (not while it waits for one) and by a
  // take-over while it swaps the instance.
  std::mutex eventTurn_;
  // Each instance left behind keeps 3 threads, 4 descriptors and about 1.4 MB until its held
  // call returns: beyond this many, no file opens (the player says so) until one is let go, so
  // stepping through the files of a dead share never runs the process out of descriptors or
  // threads.
  static constexpr size_t kMaxLeftBehind = 4;
  size_t leftBehind_ = 0;          // guarded by initMutex_ (mutable reads: leftBehind())
  std::set<pid_t> heldThreads_;    // threads stuck in an instance left behind; initMutex_

  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  // Event bookkeeping, guarded by m_.
  int64_t startedEntry_ = -1;
  bool fileLoaded_ = false;
  int64_t endedEntry_ = -1;
  int endedError_ = 0;
  int endedReason_ = -1;
  uint64_t restarts_ = 0;
  bool pendingSeek_ = false;  // an exact seek is asked for and its picture is not shown yet
  bool seeking_ = false;      // a seek has begun and its picture is not shown yet
  bool seekBegun_ = false;    // mpv began a seek after the last exact seek was asked for
  double seekTarget_ = 0;     // target of the last exact seek (seconds)
  bool seekAskedAgain_ = false;  // the last exact seek landed past its target and was asked again
  // Back steps still to make, each once the one before has shown its picture (asked by the
  // event thread): the window did not wait for them, and mpv takes a back step asked while an
  // earlier one runs as that same step. A seek or a new step drops them (m_).
  int backStepsLeft_ = 0;
  bool keyFrameSeek_ = false;    // the last seek asked for goes to a key frame: no landing check
  bool eofReached_ = false;
  bool idle_ = true;
  mutable Reported timePos_, duration_, paused_;
  mutable uint64_t durationReadAt_ = ~uint64_t(0);  // unloads_ when the length was last read through the core
  uint64_t eventsSeen_ = 0;  // events handled so far, in mpv's order
  // Playback moved on (a restart, a new position, pause, idle, end, a file loaded or ended);
  // counted for the main thread's waits, which are not made again while nothing moved since
  // one of them ran out (m_).
  uint64_t progress_ = 0;
  uint64_t mainWaitRanOutAt_ = ~uint64_t(0);
  // Render contexts being freed on threads of their own, per instance (m_).
  std::map<mpv_handle *, int> contextsFreeing_;
  // The last answer to each read the event thread made (event thread only): what it is
  // served while the core is late.
  mutable std::map<std::string, Node> eventReads_;
  bool eventsEnded_ = false;  // the instance shut down while the event thread pumped (event thread)
  // The requests sent and not answered yet, and the writes held back (see RequestBook).
  using Answer = RequestBook::Answer;
  mutable RequestBook book_;  // m_
  std::atomic<std::thread::id> eventThread_{};
  bool inHook_ = false;  // the event thread runs the hook the core waits on (event thread only)
  // What the event thread last saw of the observed properties that are read as a whole.
  std::map<std::string, Node> seen_;  // m_
  // Watch of the core (event thread only).
  std::chrono::steady_clock::time_point lastProbe_{}, lastHeldNotice_{};
  int heldKind_ = 0;  // the notice of the hold under way; 0 while the core answers
  // Playback that does not advance while the core answers: the position updates counted when
  // it last moved (or playback began), and since when it has not.
  uint64_t stallUpdates_ = 0;
  std::chrono::steady_clock::time_point stallSince_{};
  // Whether playback stands still although it plays, for kStalledAfter, held by its sound
  // output (a sound server that stopped answering); m_ held.
  bool soundStalledLocked(std::chrono::steady_clock::time_point now);
  // The options choose the null sound output only (no sound output can hang then).
  std::atomic<bool> nullOutputChosen_{false};
  std::atomic<bool> held_{false};  // a request has gone unanswered for kHeldAfter (any thread)
  std::string mediaPath_;  // the file the engine was last asked to load; m_
  std::string mediaRealPath_;  // its path with links resolved, found on the open's thread; m_
  std::set<pid_t> leftBehindThreads_;  // heldThreads_ as the event thread reads it; m_
  // The stream files (sub-add, audio-add) last given, also to instances left behind; m_.
  std::vector<std::string> streamFiles_;
  std::string heldFile_;  // see heldFile(); m_
  void noteStreamFile(const std::vector<std::string> &args);
  std::atomic<uint32_t> openingGeneration_{0};  // the generation of an open under way
  // Render contexts of instances left behind, freed before their instance; m_.
  std::map<mpv_handle *, mpv_render_context *> leftContexts_;
  uint64_t timePosUpdates_ = 0;
  // Restarts and position updates when the filters last changed; whether a frame of theirs is
  // still to be waited for.
  bool pictureChangePending_ = false;
  uint64_t changeRestarts_ = 0, changeUpdates_ = 0;
  uint64_t unloads_ = 0;  // counts unload(): a load that sees it change was cancelled
  bool pause_ = true;
  bool eofNotified_ = false;
  bool waitingForData_ = false;  // mpv paused the playback until its cache has data again
  std::chrono::steady_clock::time_point lastWaitingNotice_{};  // event thread only
  std::function<bool()> ticker_;
  std::function<void(const Node &, double)> onSubsTrack_;  // m_
  bool subsTrackDue_ = false;  // m_: the subtitle track's handler is to be called
  // Event thread: calls the subtitle track's handler when it is due.
  void reportSubsTrack();

  std::atomic<uint32_t> currentGeneration_{0};
  std::atomic<uint32_t> lastGeneration_{0};
  std::atomic<uint32_t> notifyTarget_{0};
  std::atomic<bool> hwOffForSD_{false};
  std::atomic<int64_t> picturePixels_{0}, outputPixels_{0};
  std::atomic<bool> scalerThreadsAuto_{false};  // the options leave the count to libmpv
  int scalerThreads_ = 0;           // the count applied, 0 = libmpv's own (event thread)
};

// Text conversions at the library's boundary.
std::string toUtf8(const char16_t *text);
std::u16string fromUtf8(const std::string &text);

}  // namespace km
