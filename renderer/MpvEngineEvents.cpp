// The engine's event thread: one per instance, it takes mpv's events in order, keeps what they
// report (state, reports of position and length, seen_), hands the answers of requests to their
// senders, checks where exact seeks landed, runs the hook before a file's decoders start, posts
// the player's notices and calls the overlays' ticker. Everything here runs on that thread,
// except setTicker / wakeTicker / setOutputSize (any thread).
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

#include "renderer/DecoderLists.h"
#include "renderer/FormatChoices.h"
#include "renderer/KMRendererApi.h"
#include "renderer/RendererLog.h"

#include <cmath>
#include <set>
#include <sstream>
#include <utility>

namespace km {

namespace {

// While a stream switch still re-reads the file (a subtitle stream chosen right after the open),
// mpv can land an exact seek on the next key frame, past its target; asked once more, it lands
// where asked. Further past the target than this, a landing counts as such.
constexpr double kPastTarget = 0.1;

// While a stream waits for data, its notice is posted again this often (the player's message
// of it expires by itself).
constexpr auto kWaitingNoticeEvery = std::chrono::milliseconds(1000);

}  // namespace

void MpvEngine::setTicker(std::function<bool()> tick) {
  {
    std::lock_guard<std::mutex> lock(m_);
    ticker_ = std::move(tick);
  }
  wakeTicker();
}

void MpvEngine::setOutputSize(int64_t width, int64_t height) {
  if (outputPixels_.exchange(width * height) != width * height) wakeTicker();
}

void MpvEngine::sizeScalerThreads() {
  if (!scalerThreadsAuto_) return;
  static const int processors = ProcessorCount();
  const int wanted = ScalerThreadsFor(picturePixels_.load(), outputPixels_.load(), processors);
  if (wanted == scalerThreads_) return;
  scalerThreads_ = wanted;
  setString("zimg-threads", wanted ? std::to_string(wanted) : std::string("auto"));
  logLine(std::to_string(wanted) + " scaler threads (0: one per processor)");
}

void MpvEngine::wakeTicker() {
  if (mpv_) mpv_wakeup(mpv_);
}

void MpvEngine::setOnSubsTrack(std::function<void(const Node &, double)> f) {
  std::lock_guard<std::mutex> lock(m_);
  onSubsTrack_ = std::move(f);
}

void MpvEngine::recheckSubsTrack() {
  {
    std::lock_guard<std::mutex> lock(m_);
    subsTrackDue_ = true;
  }
  wakeTicker();
}

void MpvEngine::reportSubsTrack() {
  std::function<void(const Node &, double)> f;
  Node track;
  double fps = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!std::exchange(subsTrackDue_, false) || !onSubsTrack_) return;
    f = onSubsTrack_;
    if (const Node *n = seenLocked("current-tracks/sub")) track = *n;
    if (const Node *n = seenLocked("container-fps"); n && n->format == MPV_FORMAT_DOUBLE) fps = n->number;
  }
  f(track, fps);
}

void MpvEngine::eventLoop(mpv_handle *h) {
  eventThread_ = std::this_thread::get_id();
  bool ticking = true;
  for (;;) {
    // An idle player sleeps here until mpv has something to say. While a file plays, or a
    // request waits for its answer, the core's answers are watched.
    bool watching, playing;
    {
      std::lock_guard<std::mutex> lock(m_);
      watching = heldKind_ != 0;
      for (const auto &[id, a] : book_.answers) watching = watching || !a.answered;
      playing = currentGeneration_.load() != 0 && !pause_;
    }
    mpv_event *e = mpv_wait_event(h, watching ? 0.1 : ticking ? 0.25 : playing ? 0.5 : -1);
    // A take-over swaps the instance only between two turns of this loop.
    std::lock_guard<std::mutex> turn(eventTurn_);
    if (e->event_id == MPV_EVENT_SHUTDOWN || mpv_.load() != h) break;  // replaced: a fresh instance took over
    if (e->event_id == MPV_EVENT_HOOK) preloaded(h, static_cast<mpv_event_hook *>(e->data)->id);
    else if (e->event_id != MPV_EVENT_NONE && !handleEvent(h, *e)) break;
    reportSubsTrack();
    sizeScalerThreads();
    repeatWaitingNotice();
    watchCore();
    std::function<bool()> tick;
    bool waiting;
    {
      std::lock_guard<std::mutex> lock(m_);
      tick = ticker_;
      waiting = waitingForData_;
    }
    ticking = (tick && tick()) || waiting;
    if (eventsEnded_) break;  // the ticker's reads took the instance's last events
  }
}

bool MpvEngine::handleEvent(mpv_handle *h, const mpv_event &e) {
  bool notify = false;
  int notice = 0;  // a stream's waiting notice to post
  bool checkLanding = false, stepBack = false;
  double target = 0;
  Answered after;
  {
    std::lock_guard<std::mutex> lock(m_);
    // An instance that was replaced says nothing more about the engine's files.
    if (mpv_.load() != h) return false;
    ++eventsSeen_;
    switch (e.event_id) {
      case MPV_EVENT_FILE_LOADED:
        fileLoaded_ = true;
        ++progress_;
        break;
      case MPV_EVENT_START_FILE: {
        auto *s = static_cast<mpv_event_start_file *>(e.data);
        startedEntry_ = s->playlist_entry_id;
        fileLoaded_ = false;
        ++progress_;
        eofReached_ = false;  // the end the file before reached is not this file's
        break;
      }
      case MPV_EVENT_END_FILE: {
        auto *f = static_cast<mpv_event_end_file *>(e.data);
        endedEntry_ = f->playlist_entry_id;
        endedReason_ = f->reason;
        endedError_ = f->error;
        seeking_ = pendingSeek_ = false;
        ++progress_;
        // A file that ends without keep-open (a broken stream after loading) ends the media.
        if (f->reason == MPV_END_FILE_REASON_EOF || f->reason == MPV_END_FILE_REASON_ERROR)
          notify = currentGeneration_.load() != 0 && !eofNotified_;
        if (notify) eofNotified_ = true;
        break;
      }
      case MPV_EVENT_SEEK:
        // An exact seek asked for while an earlier one runs is still to come: the target asked
        // for last stays the position until a seek begun after it has shown its picture.
        // While a seek asked for is held back (merged, not sent yet), this one is an earlier one's.
        seeking_ = true;
        if (!book_.merged.count("seek")) seekBegun_ = true;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        ++restarts_;
        ++progress_;
        seeking_ = false;
        if (seekBegun_ && pendingSeek_ && !seekAskedAgain_ && !keyFrameSeek_) {
          checkLanding = true;
          target = seekTarget_;
        } else if (seekBegun_) {
          pendingSeek_ = false;
        }
        if (backStepsLeft_ > 0) {
          --backStepsLeft_;
          stepBack = true;
        }
        break;
      case MPV_EVENT_LOG_MESSAGE: {
        auto *m = static_cast<mpv_event_log_message *>(e.data);
        std::string text = std::string("mpv[") + m->prefix + "] " + m->text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        logLine(text);
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE:
        propertyChangedLocked(e, notify, notice);
        break;
      case MPV_EVENT_GET_PROPERTY_REPLY:
      case MPV_EVENT_SET_PROPERTY_REPLY:
      case MPV_EVENT_COMMAND_REPLY:
        answeredLocked(e, after);
        break;
      default:
        break;
    }
  }
  if (checkLanding) checkExactLanding(target);
  if (stepBack) command({"frame-back-step"});  // not waited for: its picture restarts playback again
  if (after.landing) landed(after.landingKnown, after.landedAt);
  cv_.notify_all();
  if (notify) postEndOfMedia();
  if (notice) postNotice(notice);
  if (!after.resend.empty()) sendMerged(after.resend);
  // A stream file added late: the list is read (its answer comes after the addition), then the
  // window is told to read it again.
  if (after.readStreams && mpv_get_property_async(h, kStreamsReadId, "track-list", MPV_FORMAT_NODE) < 0)
    after.streamsChanged = true;
  if (after.streamsChanged) {
    logLine("a stream file was added late: the stream list changed");
    postNotice(KM_NOTIFY_STREAMS_CHANGED);
  }
  return true;
}

void MpvEngine::propertyChangedLocked(const mpv_event &e, bool &notify, int &notice) {
  auto *p = static_cast<mpv_event_property *>(e.data);
  const bool has = p->format != MPV_FORMAT_NONE && p->data;
  if (e.reply_userdata < kFirstSeen && e.reply_userdata != kDuration) ++progress_;
  switch (e.reply_userdata) {
    case kPause:
      pause_ = has ? *static_cast<int *>(p->data) != 0 : true;
      paused_.known = has;
      paused_.at = eventsSeen_;
      paused_.value = pause_ ? 1 : 0;
      break;
    case kIdle:
      idle_ = has ? *static_cast<int *>(p->data) != 0 : true;
      break;
    case kEof: {
      const bool eof = has && *static_cast<int *>(p->data) != 0;
      if (eof && !eofReached_ && !eofNotified_ && currentGeneration_.load() != 0) {
        eofNotified_ = true;
        notify = true;
      }
      if (!eof) eofNotified_ = false;
      if (eof) seeking_ = pendingSeek_ = false;  // a seek into the end shows no more
      eofReached_ = eof;
      break;
    }
    case kTimePos:
      timePos_.value = has ? *static_cast<double *>(p->data) : 0;
      timePos_.known = has;
      timePos_.at = eventsSeen_;
      ++timePosUpdates_;
      break;
    case kDuration:
      duration_.value = has ? *static_cast<double *>(p->data) : 0;
      duration_.known = has;
      duration_.at = eventsSeen_;
      break;
    case kPausedForCache: {
      const bool waiting = has && *static_cast<int *>(p->data) != 0;
      if (waiting != waitingForData_ && currentGeneration_.load() != 0) {
        notice = waiting ? KM_NOTIFY_STREAM_WAITING : KM_NOTIFY_STREAM_RESUMED;
        logLine(waiting ? "the stream waits for data" : "the stream plays again");
      }
      waitingForData_ = waiting;
      break;
    }
    default:
      if (e.reply_userdata >= kFirstSeen && e.reply_userdata <= std::size(kObserved)) {
        const char *name = kObserved[e.reply_userdata - 1].name;
        if (has) seen_[name] = Node::of(p->format, p->data);
        else seen_.erase(name);
      }
      if (e.reply_userdata == kSubTrack || e.reply_userdata == kContainerFps) subsTrackDue_ = true;
      break;
  }
}

void MpvEngine::answeredLocked(const mpv_event &e, Answered &after) {
  if (e.reply_userdata == kLandingId) {
    auto *p = static_cast<mpv_event_property *>(e.data);
    after.landing = true;
    after.landingKnown = e.error >= 0 && p && p->format == MPV_FORMAT_DOUBLE && p->data;
    if (after.landingKnown) after.landedAt = *static_cast<double *>(p->data);
    return;
  }
  if (e.reply_userdata == kStreamsReadId) {
    // Answered in mpv's order after the addition: the list holds the file.
    auto *p = static_cast<mpv_event_property *>(e.data);
    if (e.error >= 0 && p && p->data && p->format != MPV_FORMAT_NONE) seen_["track-list"] = Node::of(p->format, p->data);
    after.streamsChanged = true;
    return;
  }
  auto it = book_.answers.find(e.reply_userdata);
  if (it == book_.answers.end()) return;
  Answer &a = it->second;
  if (e.error >= 0 && !a.written.empty()) writeAnsweredLocked(a.written, a.writtenValue);
  if (a.seen && e.event_id == MPV_EVENT_GET_PROPERTY_REPLY && e.error >= 0) {
    auto *p = static_cast<mpv_event_property *>(e.data);
    if (p && p->data && p->format != MPV_FORMAT_NONE) seen_[a.seen] = Node::of(p->format, p->data);
  }
  if (!a.waiting) {  // no one waits for it (any more)
    if (a.timedOut) --book_.abandoned;
    if (!a.merge.empty() && book_.merged.count(a.merge)) after.resend = a.merge;
    // Added or refused, the window learns it (reading the list again).
    after.readStreams = a.streamFile;
    book_.answers.erase(it);
    return;
  }
  a.answered = true;
  a.at = eventsSeen_;
  a.error = e.error;
  if (e.error < 0) return;
  if (e.event_id == MPV_EVENT_GET_PROPERTY_REPLY) {
    auto *p = static_cast<mpv_event_property *>(e.data);
    if (p && p->data && p->format != MPV_FORMAT_NONE) a.value = Node::of(p->format, p->data);
    else a.error = MPV_ERROR_PROPERTY_UNAVAILABLE;
  } else if (e.event_id == MPV_EVENT_COMMAND_REPLY && e.data) {
    a.value = Node::of(MPV_FORMAT_NODE, &static_cast<mpv_event_command *>(e.data)->result);
  }
}

void MpvEngine::repeatWaitingNotice() {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!waitingForData_) return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWaitingNotice_ < kWaitingNoticeEvery) return;
  postNotice(KM_NOTIFY_STREAM_WAITING);
}

void MpvEngine::checkExactLanding(double target) {
  // Asked without waiting: the answer comes as an event (landed()).
  if (mpv_get_property_async(mpv_, kLandingId, "time-pos", MPV_FORMAT_DOUBLE) < 0) {
    std::lock_guard<std::mutex> lock(m_);
    if (pendingSeek_ && std::abs(seekTarget_ - target) < 0.0005) pendingSeek_ = false;
    return;
  }
  std::lock_guard<std::mutex> lock(m_);
  landingTarget_ = target;
}

void MpvEngine::landed(bool known, double landed) {
  double target;
  {
    std::lock_guard<std::mutex> lock(m_);
    target = landingTarget_;
  }
  const bool past = known && landed > target + kPastTarget;
  {
    std::lock_guard<std::mutex> lock(m_);
    // A newer target asked for meanwhile has its own seek under way.
    if (!pendingSeek_ || std::abs(seekTarget_ - target) >= 0.0005) return;
    if (!past) {
      pendingSeek_ = false;
      return;
    }
    seekAskedAgain_ = true;
    seekBegun_ = false;
  }
  logLine("exact seek to " + secondsText(target) + " landed at " + secondsText(landed) + ": asked again");
  const std::string at = secondsText(target);
  const char *argv[] = {"seek", at.c_str(), "absolute+exact", nullptr};
  if (wrote(mpv_command_async(mpv_, kCommandNoAnswer, argv)) < 0) {
    std::lock_guard<std::mutex> lock(m_);
    pendingSeek_ = false;
  }
}

void MpvEngine::preloaded(mpv_handle *h, uint64_t hookId) {
  if (mpv_.load() != h) {
    mpv_hook_continue(h, hookId);
    return;
  }
  // The core waits for this hook: calls from here are answered directly.
  inHook_ = true;
  // Tracks are known here, none is selected yet: the first picture that is not a cover.
  int64_t width = 0, height = 0;
  int64_t count = 0;
  getInt("track-list/count", count);
  for (int64_t i = 0; i < count && !height; ++i) {
    const std::string prefix = "track-list/" + std::to_string(i) + "/";
    bool cover = false;
    if (getString((prefix + "type").c_str()) != "video") continue;
    if (getFlag((prefix + "albumart").c_str(), cover) && cover) continue;
    getInt((prefix + "demux-w").c_str(), width);
    getInt((prefix + "demux-h").c_str(), height);
  }
  if (hwOffForSD_.load() && getString("hwdec") != "no" && HwdecOffForPicture(true, height)) {
    setString("file-local-options/hwdec", "no");
    logLine("hardware decoding off for a standard-definition picture (" + std::to_string(height) + " lines)");
  }
  // A thread count set in the options stays; the automatic one is sized to the picture.
  int64_t threads = -1;
  if (getInt("vd-lavc-threads", threads) && threads == 0)
    if (const int fitting = DecoderThreadsForPicture(width, height, AutoDecoderThreads())) {
      setInt("file-local-options/vd-lavc-threads", fitting);
      logLine(std::to_string(fitting) + " decoder threads for a " + std::to_string(width) + "x" +
              std::to_string(height) + " picture");
    }
  picturePixels_ = width * height;
  sizeScalerThreads();
  chooseAudioAtLoad();
  inHook_ = false;
  mpv_hook_continue(h, hookId);
}

void MpvEngine::chooseAudioAtLoad() {
  if (getString("options/aid") != "auto") return;
  const auto lower = [](std::string t) {
    for (char &c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::set<std::string> wanted;
  std::stringstream list(getString("alang"));
  for (std::string code; std::getline(list, code, ',');)
    if (!code.empty()) wanted.insert(lower(code));
  if (wanted.empty()) return;
  int64_t count = 0;
  getInt("track-list/count", count);
  for (int64_t i = 0; i < count; ++i) {
    const std::string prefix = "track-list/" + std::to_string(i) + "/";
    if (getString((prefix + "type").c_str()) != "audio") continue;
    const std::string lang = lower(getString((prefix + "lang").c_str()));
    int64_t id = 0;
    if (lang.empty() || !wanted.count(lang) || !getInt((prefix + "id").c_str(), id)) continue;
    setString("file-local-options/aid", std::to_string(id));
    logLine("audio stream " + std::to_string(id) + " (" + lang + ") chosen at the open");
    return;
  }
}

void MpvEngine::postEndOfMedia() { postNotice(KM_NOTIFY_END_OF_MEDIA); }

void MpvEngine::postNotice(int code) {
  const uint32_t target = notifyTarget_.load();
  const uint32_t gen = currentGeneration_.load();
  if (!target || !gen) return;
  PostFn post = postFunction();
  if (!post) {
    logLine("no message layer in this process: notice " + std::to_string(code) + " dropped");
    return;
  }
  if (code == KM_NOTIFY_STREAM_WAITING) lastWaitingNotice_ = std::chrono::steady_clock::now();
  post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(code, gen));
}

}  // namespace km
