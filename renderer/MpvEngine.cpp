// Playback of the engine: opening a file (on the open's own thread, cancelled by an unload from
// any thread), unloading it, seeking, stepping frames and waiting for a changed picture. These
// run on the caller's thread (the player's window or the open's thread) and wait, bounded, on
// what the event thread reports (MpvEngineEvents.cpp); their requests to the core go through
// MpvEngineRequests.cpp.
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

#include "renderer/KMRendererApi.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererLog.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace km {

namespace {

// Bounds of the waits; a broken or slow source never blocks the caller for longer.
constexpr int kOpenTimeoutMs = 15000;
constexpr int kFirstFrameTimeoutMs = 4000;
constexpr int kSeekTimeoutMs = 3000;

constexpr int kStepTimeoutMs = 1500;
// Frames made before a filter change and not shown yet (the output's queue and the frames the
// player requests ahead of it) are this many at most; the next shown frame is the new filters'.
constexpr uint64_t kFramesMadeAhead = 4;
constexpr int kFilterChangeTimeoutMs = 2000;

}  // namespace

uint32_t MpvEngine::nextGeneration() {
  uint32_t g = (lastGeneration_.load() + 1) & KM_NOTIFY_GENERATION_MASK;
  return g ? g : 1;
}

bool MpvEngine::open(const std::string &path, const std::string &subtitle, uint32_t generation,
                     const std::string &demuxer, const std::vector<std::string> &options) {
  if (!ensure()) return false;
  unload();
  // This thread's waits end when the open is cancelled (an unload from another thread).
  const uint64_t ticket = unloadTicket();
  tOpenTicket = &ticket;
  struct Done {
    MpvEngine &e;
    ~Done() {
      tOpenTicket = nullptr;
      e.openingGeneration_ = 0;
    }
  } done{*this};
  if (generation == 0 || generation == lastGeneration_.load()) generation = nextGeneration();
  lastGeneration_ = generation;
  openingGeneration_ = generation;
  // The file before has let go of the engine. One whose read never returns (a dead network
  // mount, a device file) holds it until that read returns: a fresh instance plays this file
  // instead.
  std::set<pid_t> held;
  switch (waitStopped(held, ticket)) {
    case Stop::Done:
      break;
    case Stop::Cancelled:
      logLine("open cancelled: " + path);
      return false;
    case Stop::Stuck:
      if (!replaceStuckInstance(held)) return false;
      break;
  }
  std::vector<std::string> all = options;
  if (!demuxer.empty()) all.push_back("demuxer=" + demuxer);
  return load(path, subtitle, generation, all, ticket);
}

bool MpvEngine::reopen(const std::string &path, const std::vector<std::string> &options) {
  const uint32_t generation = currentGeneration_.load();
  if (!generation) return false;
  bool paused = true;
  getFlag("pause", paused);
  unload();
  // Its waits are an open's (ended by a later unload), also on the main thread.
  const uint64_t ticket = unloadTicket();
  const uint64_t *outer = tOpenTicket;
  tOpenTicket = &ticket;
  const bool loadedAgain = load(path, std::string(), generation, options, ticket);
  tOpenTicket = outer;
  if (!loadedAgain) return false;
  if (!paused) setFlag("pause", false);
  return true;
}

uint64_t MpvEngine::unloadTicket() const {
  std::lock_guard<std::mutex> lock(m_);
  return unloads_;
}

bool MpvEngine::load(const std::string &path, const std::string &subtitle, uint32_t generation,
                     const std::vector<std::string> &options, uint64_t ticket) {
  // An unload from another thread (the player stopping, or opening something else, while this
  // open waits for a stream that does not answer) ends the waits below at once.
  const auto cancelled = [&] { return unloads_ != ticket; };
  setFlag("pause", true);
  // Restarts from here on are this file's: its first comes after it has loaded.
  const uint64_t restartsBefore = restartCount();
  std::string joined;
  for (const std::string &o : options) joined += (joined.empty() ? "" : ",") + o;
  // mpv looks for sound tracks of the media's name itself and opens them with a blocking open:
  // not for this file when one of those names is a FIFO or device.
  std::string blocking;
  if (getString("audio-file-auto") != "no" && blockingCompanionBeside(path, &blocking)) {
    logLine("sound tracks beside the media not loaded: " + blocking + " is not a regular file");
    joined += std::string(joined.empty() ? "" : ",") + "audio-file-auto=no";
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    mediaPath_ = path;  // from now on the engine reads this file
    mediaRealPath_ = path;
  }
  Node result;
  const int rc = joined.empty() ? commandRet({"loadfile", path, "replace"}, result)
                                : commandRet({"loadfile", path, "replace", joined}, result);
  if (rc < 0 || result.format == MPV_FORMAT_NONE) {
    logLine("loadfile refused: " + std::string(rc < 0 ? mpv_error_string(rc) : "no answer"));
    if (rc >= 0) command({"stop"});
    return false;
  }
  int64_t entry = -1;
  if (const Node *id = result.get("playlist_entry_id"))
    if (id->format == MPV_FORMAT_INT64) entry = id->integer;

  bool loadedOk = false, ended = false, stopped = false;
  waitFor(
      [&] {
        ended = endedEntry_ == entry;
        loadedOk = startedEntry_ == entry && fileLoaded_;
        stopped = cancelled();
        return loadedOk || ended || stopped;
      },
      kOpenTimeoutMs);
  if (loadedOk) {
    // Resolved here, on the open's thread, once the file was read: the event thread's watch
    // compares it with the files its threads hold and never touches the file system itself.
    char *real = ::realpath(path.c_str(), nullptr);
    std::lock_guard<std::mutex> lock(m_);
    if (mediaPath_ == path) mediaRealPath_ = real ? real : path;
    std::free(real);
  }
  if (stopped || !loadedOk) {
    logLine(stopped ? "open cancelled: " + path : ended ? "cannot open " + path : "open timed out: " + path);
    // Also when cancelled: the unload may have come before mpv took this file.
    command({"stop"});
    return false;
  }

  // Media without a single audio or video stream is not media.
  bool playable = false;
  for (const Track &t : tracks())
    if ((t.type == "video" && !t.albumart) || t.type == "audio") playable = true;
  if (!playable) {
    logLine("no audio or video stream: " + path);
    command({"stop"});
    return false;
  }

  bool stoppedLate = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    eofNotified_ = false;
    // Under the lock, so that an unload either sees this generation or cancels the open.
    stoppedLate = cancelled();
    if (!stoppedLate) currentGeneration_ = generation;
  }
  if (stoppedLate) {
    logLine("open cancelled: " + path);
    command({"stop"});
    return false;
  }
  if (!subtitle.empty() && addStreamFile({"sub-add", regularFileUrl(subtitle), "select"}) < 0)
    logLine("subtitle file not loaded: " + subtitle);
  // The first frame (or audio start) after loading counts as a restart. A restart with nothing
  // decoded, neither picture nor sound, is at the end of a stream of which nothing could be
  // read (an MP4 whose index sits at its end, from a server that cannot go back to its start).
  bool began = false;
  waitFor(
      [&] {
        began = restarts_ > restartsBefore || eofReached_;
        return began || endedEntry_ == entry || cancelled();
      },
      kFirstFrameTimeoutMs);
  const auto decoded = [&] {
    for (const char *p : {"video-out-params", "audio-params"})
      if (read(p, MPV_FORMAT_NODE, false).format != MPV_FORMAT_NONE) return true;
    return false;
  };
  const auto demuxerAtEnd = [&] {
    const Node n = read("demuxer-cache-state", MPV_FORMAT_NODE, false);
    const Node *eof = n.get("eof");
    return eof && eof->format == MPV_FORMAT_FLAG && eof->integer;
  };
  const bool unreadable = began && !decoded() && demuxerAtEnd();
  if (unreadable) {
    logLine("nothing could be read of " + path);
    unload();
    return false;
  }
  // An unload during the wait leaves nothing loaded.
  return currentGeneration_.load() != 0;
}

void MpvEngine::unload() {
  {
    std::lock_guard<std::mutex> lock(m_);
    currentGeneration_ = 0;
    seeking_ = pendingSeek_ = false;
    ++unloads_;
  }
  cv_.notify_all();
  if (!mpv_) return;
  // Also when mpv looks idle: a load asked for just now may not have begun yet.
  command({"stop"});
}

bool MpvEngine::seek(double seconds, bool exact) {
  if (!loaded()) return false;
  // An exact seek is the one asked without waiting, waited for: its landing is checked (and the
  // seek asked again where it landed too late) on the event thread. The window's wait is short:
  // the position answers the target until the seek's picture is there.
  if (exact) return seekExact(seconds) && (waitFor([&] { return !pendingSeek_; }, kSeekTimeoutMs) || onMainThread());
  const uint64_t before = restartCount();
  {
    std::lock_guard<std::mutex> lock(m_);
    backStepsLeft_ = 0;
    seekTarget_ = seconds;
    pendingSeek_ = true;
    seekBegun_ = false;
    seekAskedAgain_ = false;
    keyFrameSeek_ = true;
  }
  if (command({"seek", secondsText(seconds), "absolute+keyframes"}) < 0) {
    std::lock_guard<std::mutex> lock(m_);
    pendingSeek_ = false;
    return false;
  }
  return waitRestart(before, kSeekTimeoutMs) || onMainThread();
}

bool MpvEngine::seekExact(double seconds) {
  if (!loaded()) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    backStepsLeft_ = 0;
    if ((seeking_ || pendingSeek_) && std::abs(seekTarget_ - seconds) < 0.0005) return true;
    seekTarget_ = seconds;
    pendingSeek_ = true;
    seekBegun_ = false;
    seekAskedAgain_ = false;
    keyFrameSeek_ = false;
  }
  if (command({"seek", secondsText(seconds), "absolute+exact"}) >= 0) return true;
  std::lock_guard<std::mutex> lock(m_);
  pendingSeek_ = false;
  return false;
}

std::string MpvEngine::mediaPath() const {
  std::lock_guard<std::mutex> lock(m_);
  return currentGeneration_.load() != 0 ? mediaPath_ : std::string();
}

bool MpvEngine::position(double &seconds) const {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (pendingSeek_) {
      seconds = seekTarget_;
      return true;
    }
  }
  return readReported("time-pos", MPV_FORMAT_DOUBLE, timePos_, seconds);
}

bool MpvEngine::duration(double &seconds) const {
  // A file's length changes with the file, not with the player's writes (a seek, the volume):
  // once read through the core for this file, what mpv reports of it serves the window.
  {
    std::lock_guard<std::mutex> lock(m_);
    if (duration_.known && durationReadAt_ == unloads_) {
      seconds = duration_.value;
      return true;
    }
  }
  uint64_t unloads;
  {
    std::lock_guard<std::mutex> lock(m_);
    unloads = unloads_;
  }
  const bool known = readReported("duration", MPV_FORMAT_DOUBLE, duration_, seconds);
  std::lock_guard<std::mutex> lock(m_);
  if (known && duration_.confirmedAt == writes_.load() && unloads == unloads_) durationReadAt_ = unloads;
  return known;
}

bool MpvEngine::paused() const {
  double flag = 1;
  readReported("pause", MPV_FORMAT_FLAG, paused_, flag);  // refused: nothing plays
  return flag != 0;
}

bool MpvEngine::seekKeyFrame(double seconds) {
  settle();  // from where a seek under way lands, not from its target
  return seek(seconds, false);
}

void MpvEngine::settle() {
  waitFor([&] { return !seeking_ && !pendingSeek_; }, kSeekTimeoutMs);
}

bool MpvEngine::frameStep(int frames) {
  if (!loaded()) return false;
  settle();
  const char *cmd = frames >= 0 ? "frame-step" : "frame-back-step";
  const int n = frames >= 0 ? frames : -frames;
  {
    std::lock_guard<std::mutex> lock(m_);
    backStepsLeft_ = 0;
  }
  for (int i = 0; i < n; ++i) {
    uint64_t updates;
    {
      std::lock_guard<std::mutex> lock(m_);
      updates = timePosUpdates_;
    }
    const uint64_t restarts = restartCount();
    if (command({cmd}) < 0) return false;
    // A forward step shows the next frame and pauses; a back step seeks.
    const bool ok = waitFor(
        [&] { return (timePosUpdates_ > updates && pause_) || restarts_ > restarts; },
        kStepTimeoutMs);
    // The window's wait ran out: the steps go on, shown as they come; back steps one after
    // another, each asked once the one before has landed.
    if (!ok && !onMainThread()) return false;
    if (!ok && frames < 0) {
      std::lock_guard<std::mutex> lock(m_);
      if (restarts_ == restarts) {
        backStepsLeft_ = n - i - 1;
        return true;
      }
    }
    if (frames < 0) waitRestart(restarts, kStepTimeoutMs);
  }
  return true;
}

void MpvEngine::pictureChanged() {
  std::lock_guard<std::mutex> lock(m_);
  pictureChangePending_ = true;
  changeRestarts_ = restarts_;
  changeUpdates_ = timePosUpdates_;
}

void MpvEngine::awaitChangedPicture() {
  const auto shown = [&] {
    return !pictureChangePending_ || currentGeneration_.load() == 0 || restarts_ > changeRestarts_ ||
           timePosUpdates_ >= changeUpdates_ + kFramesMadeAhead;
  };
  bool paused;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (shown()) {
      pictureChangePending_ = false;
      return;
    }
    paused = pause_;
  }
  // A paused picture stays the old filters' frame: it is decoded again in place.
  if (paused) command({"seek", "0", "relative+exact"});
  // A capture of the changed picture waits for it while the core answers.
  waitFor(shown, kFilterChangeTimeoutMs, true);
  std::lock_guard<std::mutex> lock(m_);
  pictureChangePending_ = false;
}

uint64_t MpvEngine::restartCount() const {
  std::lock_guard<std::mutex> lock(m_);
  return restarts_;
}

bool MpvEngine::waitRestart(uint64_t after, int ms) {
  return waitFor([&] { return restarts_ > after; }, ms);
}


void MpvEngine::freeingRenderContext(mpv_handle *h) {
  std::lock_guard<std::mutex> lock(m_);
  ++contextsFreeing_[h];
}

void MpvEngine::renderContextFreed(mpv_handle *h) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (--contextsFreeing_[h] <= 0) contextsFreeing_.erase(h);
  }
  cv_.notify_all();
}

void MpvEngine::awaitRenderContextsFreed(mpv_handle *h) {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return !contextsFreeing_.count(h); });
}

}  // namespace km
