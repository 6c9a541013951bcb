// The watch of held threads: on the event thread, whether the core still answers while a file
// plays and, while it does not, what holds it (the sound output, or the file: one of the
// process's threads held in a call on it), told to the player; on the open's thread, whether
// the file before let go of the engine or a thread of it is stuck in a call that never returns.
// Both look at the process's threads through HeldThreads.
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

#include "renderer/HeldThreads.h"
#include "renderer/KMRendererApi.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererLog.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

namespace km {

namespace {

// How long a file that is stopped may take to let go of the engine before the next open looks
// whether the engine is stuck in it (else it waits as long again), and how long in all.
constexpr int kStopTimeoutMs = 2000;
constexpr int kStopGiveUpMs = 20000;
// The first such wait when one of the engine's threads sits in a call on the file as the stop
// begins (an open held in a read of a share that stopped answering): what may hold it is known,
// and a shorter whole wait shows whether it is stuck (a local file handed over during such an
// open plays within 3 s of its hand-off).
constexpr int kHeldStopTimeoutMs = 700;

// While a file plays the core is asked this often whether it answers; one that has not answered
// a request for kHeldAfter is held, and the player is told so this often.
constexpr auto kProbeEvery = std::chrono::milliseconds(1000);
constexpr auto kHeldAfter = std::chrono::milliseconds(1000);
constexpr auto kHeldNoticeEvery = std::chrono::milliseconds(1000);
// Playback whose position stands still this long while it plays into a sound output is held by
// that output (its server stopped answering) although the core answers.
constexpr auto kStalledAfter = std::chrono::milliseconds(2000);

}  // namespace

bool MpvEngine::soundStalledLocked(std::chrono::steady_clock::time_point now) {
  // Plays, with nothing else that holds the position still (a seek, a stream waiting for data,
  // the end), into a sound output that can hang (not the null output).
  const auto ao = seen_.find("current-ao");
  const bool sounding = ao != seen_.end() && ao->second.format == MPV_FORMAT_STRING && !ao->second.text.empty() &&
                        ao->second.text != "null";
  const bool plays = currentGeneration_.load() != 0 && !pause_ && !idle_ && !eofReached_ && !waitingForData_ &&
                     !seeking_ && !pendingSeek_ && sounding;
  if (!plays || timePosUpdates_ != stallUpdates_) {
    stallUpdates_ = timePosUpdates_;
    stallSince_ = now;
    return false;
  }
  return now - stallSince_ >= kStalledAfter;
}

bool MpvEngine::heldOnMedia(const std::function<bool(pid_t)> &counts) const {
  std::string path, file;
  std::vector<std::string> streams;
  {
    std::lock_guard<std::mutex> lock(m_);
    path = mediaPath_;
    file = mediaRealPath_;
    streams = streamFiles_;
  }
  return !HeldThreads::heldOnFile(path, file, streams, counts).empty();
}

void MpvEngine::noteStreamFile(const std::vector<std::string> &args) {
  if (args.size() < 2) return;
  std::lock_guard<std::mutex> lock(m_);
  // Enough for the files added to the current file and to the instances left behind.
  if (streamFiles_.size() >= 16) streamFiles_.erase(streamFiles_.begin());
  streamFiles_.push_back(pathOfRegularFileUrl(args[1]));
}

std::string MpvEngine::heldFile() const {
  std::lock_guard<std::mutex> lock(m_);
  return heldFile_;
}

void MpvEngine::watchCore() {
  const auto now = std::chrono::steady_clock::now();
  bool late, probe, loaded, stalled, nullOutput;
  std::string path, file;
  std::vector<std::string> streams;
  std::set<pid_t> leftBehind;
  {
    std::lock_guard<std::mutex> lock(m_);
    loaded = currentGeneration_.load() != 0 || openingGeneration_.load() != 0;
    // Asked only while a file plays: a paused or idle player costs no wake-ups for it.
    probe = loaded && !pause_ && now - lastProbe_ >= kProbeEvery && book_.answers.empty();
    late = false;
    for (const auto &[id, a] : book_.answers)
      if (!a.answered && now - a.sent >= kHeldAfter) late = true;
    if (lateLocked()) cv_.notify_all();  // waits of the main thread end
    path = mediaPath_;
    file = mediaRealPath_;
    streams = streamFiles_;
    leftBehind = leftBehindThreads_;
    stalled = soundStalledLocked(now);
    const auto ao = seen_.find("current-ao");
    nullOutput = ao != seen_.end() ? ao->second.text == "null" : nullOutputChosen_.load();
  }
  if (probe) {
    lastProbe_ = now;
    Request r;
    r.name = "idle-active";
    r.format = MPV_FORMAT_FLAG;
    request(r);  // not waited for: its answer only shows that the core answers
  }
  if (!late) held_ = false;
  if (!late && !stalled) {
    if (heldKind_) logLine("the engine answers again");
    // The player is told at once: what it shows of the hold (its notice, the state it publishes)
    // ends with it, not when the notices stop coming.
    if (heldKind_ > 0) {
      PostFn post = postFunction();
      if (const uint32_t target = notifyTarget_.load(); target && post)
        post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(KM_NOTIFY_ENGINE_ANSWERS, 0));
    }
    heldKind_ = 0;
    std::lock_guard<std::mutex> lock(m_);
    heldFile_.clear();
    return;
  }
  if (late && !held_.exchange(true)) {
    std::lock_guard<std::mutex> lock(m_);
    cv_.notify_all();  // the open's waits end too
  }
  if (!loaded || now - lastHeldNotice_ < kHeldNoticeEvery) return;
  lastHeldNotice_ = now;
  // A core that answers holds its playback in the sound output; one that does not, in a call on
  // the file or else in its sound output, which the null output never is.
  const auto ours = [&](pid_t tid) { return !leftBehind.count(tid); };  // not of an instance left behind
  const std::string heldIn = late ? HeldThreads::heldOnFile(path, file, streams, ours) : std::string();
  const int kind = !heldIn.empty()      ? KM_NOTIFY_FILE_NOT_ANSWERING
                   : late && nullOutput ? -1
                                        : KM_NOTIFY_SOUND_NOT_ANSWERING;
  bool sameFile;
  {
    std::lock_guard<std::mutex> lock(m_);
    sameFile = heldFile_ == heldIn;
    heldFile_ = heldIn;
  }
  if (kind != heldKind_ || !sameFile)
    logLine(kind == KM_NOTIFY_FILE_NOT_ANSWERING ? "the engine does not answer: the file " + heldIn + " does not answer"
            : kind < 0                          ? std::string("the engine is late to answer (no sound output to blame)")
            : late                              ? std::string("the engine does not answer: the sound output does not answer")
                   : std::string("playback does not advance: the sound output does not answer"));
  heldKind_ = kind;
  if (kind < 0) return;
  const uint32_t target = notifyTarget_.load();
  const uint32_t gen = currentGeneration_.load() ? currentGeneration_.load() : openingGeneration_.load();
  PostFn post = postFunction();
  if (target && gen && post) post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(kind, gen));
}

MpvEngine::Stop MpvEngine::waitStopped(std::set<pid_t> &held, uint64_t ticket) {
  // A stop is waited for while the engine is still at work on it (a slow network close, reads
  // that return slowly on a busy machine). It is stuck when one of the process's threads sat in
  // one and the same system call through a whole wait, a call that is not an idle thread's
  // sleep and that it never left meanwhile (its count of giving up the processor unchanged): a
  // read of a mount that stopped answering, a device that never sends. Nothing in the process
  // ends such a call, so the instance never lets go. Threads already held by an instance left
  // behind do not count.
  std::set<pid_t> known;
  {
    std::lock_guard<std::mutex> init(initMutex_);
    known = heldThreads_;
  }
  const bool heldOnFile = heldOnMedia([&](pid_t tid) { return !known.count(tid); });
  HeldThreads threads;
  const bool shown = threads.begin();
  int wait = heldOnFile ? kHeldStopTimeoutMs : kStopTimeoutMs;
  for (int waited = wait;; wait = kStopTimeoutMs, waited += wait) {
    if (waitFor([&] { return idle_ || unloads_ != ticket; }, wait)) {
      // A core that stopped while one of its requests has gone unanswered (a subtitle file's
      // addition, run on a thread of its own, held in a read of that file) still holds the
      // next load: stuck like a file that never lets go, unless that request is answered in
      // a whole wait.
      if (unloadTicket() != ticket) return Stop::Cancelled;
      if (!held_) return Stop::Done;
      if (waitFor([&] { return unloads_ != ticket || !held_; }, wait))
        return unloadTicket() == ticket ? Stop::Done : Stop::Cancelled;
    }
    held = threads.stuck(known);
    // Where the kernel does not show the threads, a stop that takes this long counts as stuck.
    if (!shown || !held.empty()) return Stop::Stuck;
    if (waited >= kStopGiveUpMs) {
      logLine("the engine did not stop its file in " + std::to_string(kStopGiveUpMs / 1000) + " s");
      return Stop::Stuck;
    }
    logLine("the engine is slow to stop its file but still at work: waited for");
  }
}

}  // namespace km
