// The watch of held threads: on the event thread, whether the core still answers while a file
// plays and, while it does not, what holds it (the sound output, or the file: one of the
// process's threads held in a call on it), told to the player; on the open's thread, whether
// the file before let go of the engine or a thread of it is stuck in a call that never returns.
// Both look at the process's threads through /proc.
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

#include "renderer/HeldCall.h"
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

// While a file plays the core is asked this often whether it answers; one that has not answered
// a request for kHeldAfter is held, and the player is told so this often.
constexpr auto kProbeEvery = std::chrono::milliseconds(1000);
constexpr auto kHeldAfter = std::chrono::milliseconds(1000);
constexpr auto kHeldNoticeEvery = std::chrono::milliseconds(1000);
// Playback whose position stands still this long while it plays into a sound output is held by
// that output (its server stopped answering) although the core answers.
constexpr auto kStalledAfter = std::chrono::milliseconds(2000);

// Where a thread of this process waits in the kernel: its system call with arguments, stack
// and program counter (its /proc "syscall" line), and how often it gave up the processor.
struct ThreadCall {
  std::string call;
  long switches = -1;
};

// The waits a thread with nothing to do sleeps in; a thread in one of them is not held.
bool idleWait(long nr) {
  static const std::set<long> idle = {
      SYS_futex, SYS_ppoll, SYS_pselect6, SYS_epoll_pwait, SYS_nanosleep, SYS_clock_nanosleep,
      SYS_rt_sigsuspend, SYS_rt_sigtimedwait, SYS_wait4, SYS_waitid,
#ifdef SYS_poll
      SYS_poll, SYS_select, SYS_epoll_wait, SYS_pause,
#endif
#ifdef SYS_epoll_pwait2
      SYS_epoll_pwait2,
#endif
  };
  return idle.count(nr) != 0;
}

std::string firstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The threads of this process that wait in a system call other than an idle wait. False when
// the kernel does not show them.
bool threadCalls(std::map<pid_t, ThreadCall> &out) {
  out.clear();
  DIR *dir = ::opendir("/proc/self/task");
  if (!dir) return false;
  bool shown = false;
  const pid_t self = pid_t(::syscall(SYS_gettid));  // it is reading these very files
  while (const dirent *entry = ::readdir(dir)) {
    const pid_t tid = pid_t(std::atol(entry->d_name));
    if (tid <= 0 || tid == self) continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    const std::string call = firstLine(task + "/syscall");
    if (call.empty()) continue;
    shown = true;
    char *end = nullptr;
    const long nr = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str() || nr < 0 || idleWait(nr)) continue;  // running, or sleeping idle
    std::ifstream status(task + "/status");
    ThreadCall &t = out[tid];
    t.call = call;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.switches = std::atol(line.c_str() + 24);
  }
  ::closedir(dir);
  return shown;
}

// The file one of the process's threads is held in a call on, of the media file `path` and the
// stream files given with it: a read, an open, a stat or a close that does not return, on the
// file itself (`file`: the media's path with its links resolved), whether through a descriptor
// or before one exists, or, for the media file, on a thread of the demuxer (which reads the
// media). Empty when none is. Only the threads that `counts` are looked at; a stream file is
// looked for first, as its open runs on the core's threads too.
std::string heldOnFile(const std::string &path, const std::string &file, const std::vector<std::string> &streams,
                       const std::function<bool(pid_t)> &counts) {
  std::map<pid_t, ThreadCall> calls;
  threadCalls(calls);
  std::map<pid_t, std::string> files;
  for (const auto &[tid, call] : calls)
    if (counts(tid)) files[tid] = fileOfCall(call.call);
  for (const auto &[tid, name] : files)
    for (const std::string &s : streams)
      if (!name.empty() && name == s) return s;
  for (const auto &[tid, name] : files) {
    const std::string comm = firstLine("/proc/self/task/" + std::to_string(tid) + "/comm");
    if (comm.find("demux") != std::string::npos || comm.find("open") != std::string::npos ||
        comm.find("stream") != std::string::npos)
      return path;
    if (!path.empty() && !name.empty() && (name == file || name == path)) return path;
  }
  return std::string();
}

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

bool MpvEngine::heldOnMedia(const std::set<pid_t> &held) const {
  std::string path, file;
  std::vector<std::string> streams;
  {
    std::lock_guard<std::mutex> lock(m_);
    path = mediaPath_;
    file = mediaRealPath_;
    streams = streamFiles_;
  }
  return !heldOnFile(path, file, streams, [&](pid_t tid) { return held.count(tid) != 0; }).empty();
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
    probe = loaded && !pause_ && now - lastProbe_ >= kProbeEvery && answers_.empty();
    late = false;
    for (const auto &[id, a] : answers_)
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
  const std::string heldIn = late ? heldOnFile(path, file, streams, ours) : std::string();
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
  std::map<pid_t, ThreadCall> before, now;
  const bool shown = threadCalls(before);
  for (int waited = kStopTimeoutMs;; waited += kStopTimeoutMs) {
    if (waitFor([&] { return idle_ || unloads_ != ticket; }, kStopTimeoutMs)) {
      // A core that stopped while one of its requests has gone unanswered (a subtitle file's
      // addition, run on a thread of its own, held in a read of that file) still holds the
      // next load: stuck like a file that never lets go, unless that request is answered in
      // a whole wait.
      if (unloadTicket() != ticket) return Stop::Cancelled;
      if (!held_) return Stop::Done;
      if (waitFor([&] { return unloads_ != ticket || !held_; }, kStopTimeoutMs))
        return unloadTicket() == ticket ? Stop::Done : Stop::Cancelled;
    }
    held.clear();
    threadCalls(now);
    for (const auto &[tid, call] : now) {
      auto was = before.find(tid);
      if (!known.count(tid) && was != before.end() && was->second.call == call.call &&
          was->second.switches == call.switches)
        held.insert(tid);
    }
    // Where the kernel does not show the threads, a stop that takes this long counts as stuck.
    if (!shown || !held.empty()) return Stop::Stuck;
    if (waited >= kStopGiveUpMs) {
      logLine("the engine did not stop its file in " + std::to_string(kStopGiveUpMs / 1000) + " s");
      return Stop::Stuck;
    }
    logLine("the engine is slow to stop its file but still at work: waited for");
    before.swap(now);
  }
}

}  // namespace km
