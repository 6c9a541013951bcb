// The engine's mpv instances: making the one instance the process plays through (with the
// library's fixed options and observed properties), a fresh instance taking over from one stuck
// in a file (with every property written so far), and letting a stuck one go once its held call
// returns (on a thread of its own, render context first). ensure() runs on any thread; a
// take-over on the open's thread.
#include "renderer/MpvEngine.h"
#include "renderer/MpvEngineParts.h"

#include "renderer/KMRendererApi.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererLog.h"

#include <mpv/render.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace km {

namespace {

// Options the library always runs with. Environment QX_RENDERER_OPTIONS may add
// "name=value" pairs separated by blanks (tests use "ao=null untimed=yes").
const char *const kFixedOptions[][2] = {
    {"config", "no"},
    {"terminal", "no"},
    {"osc", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"idle", "yes"},
    {"keep-open", "yes"},
    {"audio-display", "no"},
    {"audio-fallback-to-null", "yes"},
    // The outputs a desktop plays through, in this order; mpv's own list goes on to JACK,
    // whose client library prints its failures to the terminal on every start without a
    // JACK server. A device chosen by name ("jack/...") still selects its output.
    {"ao", "pulse,pipewire,alsa"},
    // The sound server lists the player's stream under the player's own name.
    {"audio-client-name", "QX"},
    {"title", "${?media-title:${media-title}}${!media-title:No file} - QX"},
    {"load-scripts", "no"},
    // mpv's built-in scripts are reached only through its own key bindings and configuration
    // profiles, both off here; each would keep a Lua state of a few megabytes.
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"ytdl", "no"},
    // A playlist the engine expands itself (a stream that answers with one) may name only
    // what is safe to open from a list; the player's own lists are checked before they play.
    {"load-unsafe-playlists", "no"},
    // An HTTPS server's certificate is checked (against the system's store, set in ensure()):
    // a server that cannot prove who it is plays nothing.
    {"tls-verify", "yes"},
    {"pause", "yes"},
    {"vo", "null"},  // until a video widget is given (Lib_System_Setup)
    {"sub-auto", "no"},
    // Pictures beside the media are the player's covers, drawn by the player; mpv would only
    // open them (audio-display is off) and may be held by what lies there under that name.
    {"cover-art-auto", "no"},
    {"keepaspect", "yes"},
    // The software picture is converted and scaled by libswscale's fast paths (SIMD YUV to
    // RGB, no accurate rounding or full chroma interpolation): with libzimg (lanczos, random
    // dither) playing 720p cost about 1.5 times the CPU. The scaler follows the "Scaling"
    // choice of the set-up record; bilinear is its default.
    {"sws-allow-zimg", "no"},
    {"sws-fast", "yes"},
    {"sws-scaler", "bilinear"},
};

// The system's certificate store (the ca-certificates package); without it the TLS library's
// own default store is used.
constexpr char kSystemCertificates[] = "/etc/ssl/certs/ca-certificates.crt";

// Whether a write goes on in a fresh instance that takes over: the picture's output is set again
// with its widget, and each file's own settings and the pause are the next open's.
bool carriedOver(const std::string &name) {
  return name != "vo" && name != "pause" && name.rfind("file-local-options/", 0) != 0;
}

}  // namespace

MpvEngine &MpvEngine::instance() {
  // Never destroyed: the player keeps the library for its whole run, and at process exit a
  // video widget may still hold a render context that must not outlive the mpv instance.
  static MpvEngine *engine = new MpvEngine;
  return *engine;
}

bool MpvEngine::ensure() {
  // Once made, an instance is there for good (a take-over swaps it for another): no lock then,
  // so the window's thread never waits for an open that is making a fresh instance.
  if (mpv_) return true;
  std::lock_guard<std::mutex> lock(initMutex_);
  if (mpv_) return true;
  mpv_handle *h = create();
  if (!h) return false;
  mpv_ = h;
  events_ = std::thread([this, h] { eventLoop(h); });
  return true;
}

std::string MpvEngine::mpvVersion() const {
  std::lock_guard<std::mutex> lock(versionMutex_);
  return mpvVersion_;
}

mpv_handle *MpvEngine::create() {
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle *h = mpv_create();
  if (!h) {
    logLine("mpv_create failed");
    return nullptr;
  }
  for (const auto &o : kFixedOptions) mpv_set_option_string(h, o[0], o[1]);
  if (::access(kSystemCertificates, R_OK) == 0) mpv_set_option_string(h, "tls-ca-file", kSystemCertificates);
  if (const char *extra = std::getenv("QX_RENDERER_OPTIONS")) {
    std::istringstream in(extra);
    std::string pair;
    while (in >> pair) {
      auto eq = pair.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
      if (mpv_set_option_string(h, name.c_str(), value.c_str()) < 0)
        logLine("ignored option " + pair);
    }
  }
  if (mpv_initialize(h) < 0) {
    logLine("mpv_initialize failed");
    mpv_terminate_destroy(h);
    return nullptr;
  }
  mpv_request_log_messages(h, "warn");
  if (char *ao = mpv_get_property_string(h, "options/ao")) {
    nullOutputChosen_ = std::strcmp(ao, "null") == 0;
    mpv_free(ao);
  }
  // Fixed for the process: read once here, where the core has just started and answers, never
  // by the window from a busy core.
  if (char *version = mpv_get_property_string(h, "mpv-version")) {
    std::lock_guard<std::mutex> lock(versionMutex_);
    mpvVersion_ = version;
    mpv_free(version);
  }
  if (char *threads = mpv_get_property_string(h, "zimg-threads")) {
    scalerThreadsAuto_ = std::strcmp(threads, "auto") == 0;
    mpv_free(threads);
  }
  for (const auto &o : kObserved) mpv_observe_property(h, o.id, o.name, o.format);
  mpv_hook_add(h, 0, "on_preloaded", 0);
  if (!registerRegularFileProtocol(h)) logLine("file protocol not registered: subtitle files are not loaded");
  return h;
}

bool MpvEngine::replaceStuckInstance(const std::set<pid_t> &held) {
  std::unique_lock<std::mutex> init(initMutex_);
  const size_t left = leftBehind_;
  if (left >= kMaxLeftBehind) {
    init.unlock();
    const bool bySound = !heldOnMedia([&](pid_t tid) { return held.count(tid) != 0; });
    logLine(std::to_string(left) + " engines are held by " +
            (bySound ? "their sound output, which does not answer" : "files that stopped answering") +
            ": the file is not opened; it opens once one of them answers again, or after a restart");
    postHeldNotice(bySound);
    return false;
  }
  mpv_handle *fresh = create();
  if (!fresh) return false;
  // What the player set on the instance goes on in the fresh one.
  std::vector<std::pair<std::string, Written>> written;
  {
    std::lock_guard<std::mutex> lock(writtenMutex_);
    written = written_;
  }
  for (const auto &[name, w] : written) {
    if (!carriedOver(name)) continue;
    setOn(fresh, name.c_str(), w);
  }
  mpv_handle *stuck;
  std::thread stuckEvents;
  {
    // The stuck instance's event thread is between events: once the swap is made it handles
    // none again, so it never works beside the fresh instance's thread.
    std::lock_guard<std::mutex> turn(eventTurn_);
    {
      std::lock_guard<std::mutex> lock(m_);
      startedEntry_ = endedEntry_ = -1;
      fileLoaded_ = eofReached_ = eofNotified_ = waitingForData_ = false;
      endedError_ = 0;
      endedReason_ = -1;
      seeking_ = pendingSeek_ = seekBegun_ = seekAskedAgain_ = false;
      idle_ = pause_ = true;
      timePos_ = duration_ = paused_ = Reported();
      // The stuck instance answers no request any more: those no one waits for are forgotten,
      // and a sender still waiting wakes with a failed request (it removes its own entry).
      for (auto it = book_.answers.begin(); it != book_.answers.end();) {
        if (!it->second.waiting) {
          it = book_.answers.erase(it);
          continue;
        }
        if (!it->second.answered) it->second.error = MPV_ERROR_GENERIC;
        it->second.answered = true;
        ++it;
      }
      book_.abandoned = 0;
      held_ = false;
      seen_.clear();
      scalerThreads_ = 0;
      leftBehindThreads_.insert(held.begin(), held.end());
      stuck = mpv_.exchange(fresh);
    }
    ++leftBehind_;
    heldThreads_.insert(held.begin(), held.end());
    stuckEvents = std::move(events_);
    // A write that reached the stuck instance after the copy above goes on in the fresh one
    // (a later one finds the fresh instance itself).
    std::lock_guard<std::mutex> lock(writtenMutex_);
    for (const auto &[name, w] : written_) {
      const auto was = std::find_if(written.begin(), written.end(), [&](const auto &c) { return c.first == name; });
      if (was != written.end() && was->second == w) continue;
      if (!carriedOver(name)) continue;
      setOn(fresh, name.c_str(), w);
    }
    // Its event thread wakes, sees that it is no longer the engine's and ends; the instance
    // itself is ended by a thread of its own once its held call returns (letGo()).
    mpv_wakeup(stuck);
    events_ = std::thread([this, fresh] { eventLoop(fresh); });
  }
  init.unlock();
  cv_.notify_all();
  logLine("the engine did not stop its file in time (a read that does not return): a fresh engine takes over (" +
          std::to_string(left + 1) + " of at most " + std::to_string(kMaxLeftBehind) + " left behind)");
  // Outside every lock: whatever holds the old handle is on the window's thread, and that
  // thread may itself be calling in right now.
  std::function<void()> renewed;
  {
    std::lock_guard<std::mutex> lock(m_);
    renewed = onRenewed_;
  }
  if (renewed) renewed();
  // What held the picture has left its render context by now (leaveRenderContext).
  std::thread([this, stuck, events = std::move(stuckEvents), held]() mutable {
    letGo(stuck, std::move(events), held);
  }).detach();
  return true;
}

void MpvEngine::leaveRenderContext(mpv_handle *h, mpv_render_context *ctx, bool freeable) {
  if (!h || !ctx) return;
  std::lock_guard<std::mutex> lock(m_);
  leftContexts_[h] = freeable ? ctx : nullptr;
}

void MpvEngine::letGo(mpv_handle *h, std::thread events, std::set<pid_t> held) {
  if (events.joinable()) events.join();
  // The core answers this once the call that holds it has returned (its file let go).
  constexpr uint64_t kAnswers = 1;
  if (mpv_get_property_async(h, kAnswers, "idle-active", MPV_FORMAT_FLAG) >= 0)
    for (;;) {
      const mpv_event *e = mpv_wait_event(h, -1);
      if (e->event_id == MPV_EVENT_SHUTDOWN) break;
      if (e->event_id == MPV_EVENT_GET_PROPERTY_REPLY && e->reply_userdata == kAnswers) break;
    }
  mpv_render_context *ctx = nullptr;
  bool left = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (auto it = leftContexts_.find(h); it != leftContexts_.end()) {
      left = true;
      ctx = it->second;
      leftContexts_.erase(it);
    }
  }
  if (left && !ctx) {
    // An OpenGL context is freed only where it is current, on the window's thread: the instance
    // stays, as does its count.
    logLine("an engine left behind answers again but keeps its OpenGL picture: not let go");
    return;
  }
  // The picture's context goes before its instance (libmpv ends the process otherwise), as does
  // one the picture frees on a thread of its own.
  if (ctx) mpv_render_context_free(ctx);
  awaitRenderContextsFreed(h);
  mpv_terminate_destroy(h);
  size_t count;
  {
    std::lock_guard<std::mutex> init(initMutex_);
    --leftBehind_;
    for (pid_t tid : held) heldThreads_.erase(tid);
    count = leftBehind_;
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    for (pid_t tid : held) leftBehindThreads_.erase(tid);
  }
  logLine("an engine left behind was let go: its held call returned (" + std::to_string(count) + " of at most " +
          std::to_string(kMaxLeftBehind) + " left behind)");
  const uint32_t target = notifyTarget_.load();
  PostFn post = postFunction();
  // It concerns no one file: no generation.
  if (target && post) post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(KM_NOTIFY_ENGINE_FREED, 0));
}

size_t MpvEngine::leftBehind() const {
  std::lock_guard<std::mutex> lock(initMutex_);
  return leftBehind_;
}

void MpvEngine::postHeldNotice(bool bySound) {
  const uint32_t target = notifyTarget_.load();
  PostFn post = postFunction();
  // It concerns no one file: no generation.
  if (target && post)
    post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(bySound ? KM_NOTIFY_ENGINES_HELD_BY_SOUND : KM_NOTIFY_ENGINES_HELD, 0));
}

}  // namespace km
