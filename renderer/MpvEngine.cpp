#include "renderer/MpvEngine.h"

#include "renderer/DecoderLists.h"
#include "renderer/FormatChoices.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

#include <QString>

#include "renderer/KMRendererApi.h"
#include "renderer/RegularFileStream.h"
#include "renderer/RendererLog.h"

#include <mpv/render.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace km {

namespace {

// Bounds of the waits; a broken or slow source never blocks the caller for longer.
constexpr int kOpenTimeoutMs = 15000;
constexpr int kFirstFrameTimeoutMs = 4000;
constexpr int kSeekTimeoutMs = 3000;
// While a stream switch still re-reads the file (a subtitle stream chosen right after the open),
// mpv can land an exact seek on the next key frame, past its target; asked once more, it lands
// where asked. Further past the target than this, a landing counts as such.
constexpr double kPastTarget = 0.1;
constexpr int kStepTimeoutMs = 1500;
// Frames made before a filter change and not shown yet (the output's queue and the frames the
// player requests ahead of it) are this many at most; the next shown frame is the new filters'.
constexpr uint64_t kFramesMadeAhead = 4;
constexpr int kFilterChangeTimeoutMs = 2000;
// How long a file that is stopped may take to let go of the engine before the next open looks
// whether the engine is stuck in it (else it waits as long again), and how long in all.
constexpr int kStopTimeoutMs = 2000;
constexpr int kStopGiveUpMs = 20000;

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

// Properties watched by the event thread; the reply id is the index in this list.
// Those from kFirstSeen on are kept as a whole (seen_): what the window reads of them is served
// from there while the core does not answer.
enum ObservedId : uint64_t {
  kPause = 1, kIdle, kEof, kTimePos, kDuration, kPausedForCache,
  kFirstSeen, kTrackList = kFirstSeen, kChapterList, kChapter, kOsdWidth, kOsdHeight, kSpeed, kVolume
};
struct Observed {
  uint64_t id;
  const char *name;
  mpv_format format;
};
const Observed kObserved[] = {
    {kPause, "pause", MPV_FORMAT_FLAG},
    {kIdle, "idle-active", MPV_FORMAT_FLAG},
    {kEof, "eof-reached", MPV_FORMAT_FLAG},
    {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
    {kDuration, "duration", MPV_FORMAT_DOUBLE},
    {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
    {kTrackList, "track-list", MPV_FORMAT_NODE},
    {kChapterList, "chapter-list", MPV_FORMAT_NODE},
    {kChapter, "chapter", MPV_FORMAT_INT64},
    {kOsdWidth, "osd-width", MPV_FORMAT_INT64},
    {kOsdHeight, "osd-height", MPV_FORMAT_INT64},
    {kSpeed, "speed", MPV_FORMAT_DOUBLE},
    {kVolume, "volume", MPV_FORMAT_DOUBLE},
};

// The name of the observed property `name` when it is kept as a whole (seen_) in `format`, as
// the list spells it; null for any other.
const char *seenName(const char *name, mpv_format format) {
  if (!name) return nullptr;
  for (const Observed &o : kObserved)
    if (o.id >= kFirstSeen && o.format == format && std::strcmp(o.name, name) == 0) return o.name;
  return nullptr;
}

// While a stream waits for data, its notice is posted again this often (the player's message
// of it expires by itself).
constexpr auto kWaitingNoticeEvery = std::chrono::milliseconds(1000);
// Reply ids of requests start here, far from the observed ids; below them, the event thread's own.
constexpr uint64_t kFirstReadId = 1u << 20;
constexpr uint64_t kLandingId = kFirstReadId - 1;        // where an exact seek landed
constexpr uint64_t kCommandNoAnswer = kFirstReadId - 2;  // a command whose answer no one needs
// How long the main thread waits for mpv's core: far beyond a normal answer (well under a
// millisecond), far below what a user notices as a window that does not answer.
constexpr auto kBoundedReadWait = std::chrono::milliseconds(100);
// How long the main thread waits for a stream file's addition and for the stream list after it,
// while the core answers: its caller reads the list at once, and a busy machine can take longer
// than the usual wait to add the file.
constexpr int kStreamFileWaitMs = 1000;
// How long the open's own thread waits for an answer (unless its open is cancelled first).
constexpr auto kPatientWait = std::chrono::milliseconds(5000);
// While a file plays the core is asked this often whether it answers; one that has not answered
// a request for kHeldAfter is held, and the player is told so this often.
constexpr auto kProbeEvery = std::chrono::milliseconds(1000);
constexpr auto kHeldAfter = std::chrono::milliseconds(1000);
constexpr auto kHeldNoticeEvery = std::chrono::milliseconds(1000);

// The open's own thread carries the ticket of its open: its waits end when the open is cancelled.
thread_local const uint64_t *tOpenTicket = nullptr;

// The process's main thread: the player's window lives there.
bool onMainThread() {
  static thread_local const bool main = pid_t(::syscall(SYS_gettid)) == ::getpid();
  return main;
}

using PostFn = int (*)(uint32_t, uint32_t, uintptr_t, intptr_t);

PostFn postFunction() {
  static PostFn fn = reinterpret_cast<PostFn>(dlsym(RTLD_DEFAULT, "QX_PostMessage"));
  return fn;
}

std::string nodeString(const Node *n) { return n && n->format == MPV_FORMAT_STRING ? n->text : std::string(); }

std::string secondsText(double seconds) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(6);
  s << std::fixed << seconds;
  return s.str();
}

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

// Whether a write goes on in a fresh instance that takes over: the picture's output is set again
// with its widget, and each file's own settings and the pause are the next open's.
bool carriedOver(const std::string &name) {
  return name != "vo" && name != "pause" && name.rfind("file-local-options/", 0) != 0;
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

}  // namespace

std::string toUtf8(const char16_t *text) {
  return text ? QString::fromUtf16(text).toStdString() : std::string();
}

std::u16string fromUtf8(const std::string &s) { return QString::fromStdString(s).toStdU16String(); }

Node Node::of(mpv_format format, const void *data) {
  Node n;
  n.format = format;
  if (!data) {
    n.format = MPV_FORMAT_NONE;
    return n;
  }
  switch (format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
      n.format = MPV_FORMAT_STRING;
      if (const char *t = *static_cast<char *const *>(data)) n.text = t;
      break;
    case MPV_FORMAT_FLAG:
      n.integer = *static_cast<const int *>(data) != 0;
      break;
    case MPV_FORMAT_INT64:
      n.integer = *static_cast<const int64_t *>(data);
      break;
    case MPV_FORMAT_DOUBLE:
      n.number = *static_cast<const double *>(data);
      break;
    case MPV_FORMAT_NODE: {
      const mpv_node &m = *static_cast<const mpv_node *>(data);
      switch (m.format) {
        case MPV_FORMAT_STRING:
          return of(MPV_FORMAT_STRING, &m.u.string);
        case MPV_FORMAT_FLAG:
          return of(MPV_FORMAT_FLAG, &m.u.flag);
        case MPV_FORMAT_INT64:
          return of(MPV_FORMAT_INT64, &m.u.int64);
        case MPV_FORMAT_DOUBLE:
          return of(MPV_FORMAT_DOUBLE, &m.u.double_);
        case MPV_FORMAT_BYTE_ARRAY:
          n.format = MPV_FORMAT_BYTE_ARRAY;
          if (m.u.ba && m.u.ba->data) n.text.assign(static_cast<const char *>(m.u.ba->data), m.u.ba->size);
          break;
        case MPV_FORMAT_NODE_ARRAY:
        case MPV_FORMAT_NODE_MAP:
          n.format = m.format;
          if (!m.u.list) break;
          n.items.reserve(size_t(m.u.list->num));
          for (int i = 0; i < m.u.list->num; ++i) {
            n.items.push_back(of(MPV_FORMAT_NODE, &m.u.list->values[i]));
            if (m.format == MPV_FORMAT_NODE_MAP) n.keys.emplace_back(m.u.list->keys[i] ? m.u.list->keys[i] : "");
          }
          break;
        default:
          n.format = MPV_FORMAT_NONE;
      }
      break;
    }
    default:
      n.format = MPV_FORMAT_NONE;
  }
  return n;
}

const Node *Node::get(const char *key) const {
  if (format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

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
    logLine(std::to_string(left) + " engines are held by files that do not answer: no file opens until the player is restarted");
    postHeldNotice();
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
      for (auto it = answers_.begin(); it != answers_.end();) {
        if (!it->second.waiting) {
          it = answers_.erase(it);
          continue;
        }
        if (!it->second.answered) it->second.error = MPV_ERROR_GENERIC;
        it->second.answered = true;
        ++it;
      }
      abandoned_ = 0;
      held_ = false;
      seen_.clear();
      scalerThreads_ = 0;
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
  // The picture's context goes before its instance (libmpv ends the process otherwise).
  if (ctx) mpv_render_context_free(ctx);
  mpv_terminate_destroy(h);
  size_t count;
  {
    std::lock_guard<std::mutex> init(initMutex_);
    --leftBehind_;
    for (pid_t tid : held) heldThreads_.erase(tid);
    count = leftBehind_;
  }
  logLine("an engine left behind was let go: its held call returned (" + std::to_string(count) + " of at most " +
          std::to_string(kMaxLeftBehind) + " left behind)");
  const uint32_t target = notifyTarget_.load();
  PostFn post = postFunction();
  // It concerns no one file: no generation.
  if (target && post) post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(KM_NOTIFY_ENGINE_FREED, 0));
}

void MpvEngine::rememberLocked(const char *name, const Written &value) {
  for (auto &w : written_)
    if (w.first == name) {
      w.second = value;
      return;
    }
  written_.emplace_back(name, value);
}

int MpvEngine::withValue(const Written &w, const std::function<int(mpv_format, const void *)> &f) {
  switch (w.format) {
    case MPV_FORMAT_FLAG: {
      const int v = w.number != 0;
      return f(MPV_FORMAT_FLAG, &v);
    }
    case MPV_FORMAT_DOUBLE: {
      const double v = w.number;
      return f(MPV_FORMAT_DOUBLE, &v);
    }
    case MPV_FORMAT_INT64: {
      const int64_t v = int64_t(w.number);
      return f(MPV_FORMAT_INT64, &v);
    }
    case MPV_FORMAT_NODE_ARRAY: {
      std::vector<mpv_node> items(w.list.size());
      for (size_t i = 0; i < items.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char *>(w.list[i].c_str());
      }
      mpv_node_list list{int(items.size()), items.data(), nullptr};
      mpv_node node;
      node.format = MPV_FORMAT_NODE_ARRAY;
      node.u.list = &list;
      return f(MPV_FORMAT_NODE, &node);
    }
    default: {
      const char *text = w.text.c_str();
      return f(MPV_FORMAT_STRING, &text);
    }
  }
}

int MpvEngine::setOn(mpv_handle *h, const char *name, const Written &w) {
  return withValue(w, [&](mpv_format format, const void *data) {
    return mpv_set_property(h, name, format, const_cast<void *>(data));
  });
}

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
      for (const auto &[id, a] : answers_) watching = watching || !a.answered;
      playing = currentGeneration_.load() != 0 && !pause_;
    }
    mpv_event *e = mpv_wait_event(h, watching ? 0.1 : ticking ? 0.25 : playing ? 0.5 : -1);
    // A take-over swaps the instance only between two turns of this loop.
    std::lock_guard<std::mutex> turn(eventTurn_);
    if (e->event_id == MPV_EVENT_SHUTDOWN || mpv_.load() != h) break;  // replaced: a fresh instance took over
    if (e->event_id == MPV_EVENT_HOOK) preloaded(h, static_cast<mpv_event_hook *>(e->data)->id);
    else if (e->event_id != MPV_EVENT_NONE && !handleEvent(h, *e)) break;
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
  }
}

bool MpvEngine::handleEvent(mpv_handle *h, const mpv_event &e) {
  bool notify = false;
  int notice = 0;  // a stream's waiting notice to post
  bool checkLanding = false;
  double target = 0;
  bool landing = false, landingKnown = false;  // the answer to checkExactLanding's read came
  double landedAt = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    // An instance that was replaced says nothing more about the engine's files.
    if (mpv_.load() != h) return false;
    ++eventsSeen_;
    switch (e.event_id) {
      case MPV_EVENT_FILE_LOADED:
        fileLoaded_ = true;
        break;
      case MPV_EVENT_START_FILE: {
        auto *s = static_cast<mpv_event_start_file *>(e.data);
        startedEntry_ = s->playlist_entry_id;
        fileLoaded_ = false;
        eofReached_ = false;  // the end the file before reached is not this file's
        break;
      }
      case MPV_EVENT_END_FILE: {
        auto *f = static_cast<mpv_event_end_file *>(e.data);
        endedEntry_ = f->playlist_entry_id;
        endedReason_ = f->reason;
        endedError_ = f->error;
        seeking_ = pendingSeek_ = false;
        // A file that ends without keep-open (a broken stream after loading) ends the media.
        if (f->reason == MPV_END_FILE_REASON_EOF || f->reason == MPV_END_FILE_REASON_ERROR)
          notify = currentGeneration_.load() != 0 && !eofNotified_;
        if (notify) eofNotified_ = true;
        break;
      }
      case MPV_EVENT_SEEK:
        // An exact seek asked for while an earlier one runs is still to come: the target asked
        // for last stays the position until a seek begun after it has shown its picture.
        seeking_ = true;
        seekBegun_ = true;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        ++restarts_;
        seeking_ = false;
        if (seekBegun_ && pendingSeek_ && !seekAskedAgain_) {
          checkLanding = true;
          target = seekTarget_;
        } else if (seekBegun_) {
          pendingSeek_ = false;
        }
        break;
      case MPV_EVENT_LOG_MESSAGE: {
        auto *m = static_cast<mpv_event_log_message *>(e.data);
        std::string text = std::string("mpv[") + m->prefix + "] " + m->text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        logLine(text);
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        auto *p = static_cast<mpv_event_property *>(e.data);
        const bool has = p->format != MPV_FORMAT_NONE && p->data;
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
            break;
        }
        break;
      }
      case MPV_EVENT_GET_PROPERTY_REPLY:
      case MPV_EVENT_SET_PROPERTY_REPLY:
      case MPV_EVENT_COMMAND_REPLY: {
        if (e.reply_userdata == kLandingId) {
          auto *p = static_cast<mpv_event_property *>(e.data);
          landing = true;
          landingKnown = e.error >= 0 && p && p->format == MPV_FORMAT_DOUBLE && p->data;
          if (landingKnown) landedAt = *static_cast<double *>(p->data);
          break;
        }
        auto it = answers_.find(e.reply_userdata);
        if (it == answers_.end()) break;
        Answer &a = it->second;
        if (a.seen && e.event_id == MPV_EVENT_GET_PROPERTY_REPLY && e.error >= 0) {
          auto *p = static_cast<mpv_event_property *>(e.data);
          if (p && p->data && p->format != MPV_FORMAT_NONE) seen_[a.seen] = Node::of(p->format, p->data);
        }
        if (!a.waiting) {  // no one waits for it (any more)
          if (a.timedOut) --abandoned_;
          answers_.erase(it);
          break;
        }
        a.answered = true;
        a.at = eventsSeen_;
        a.error = e.error;
        if (e.error < 0) break;
        if (e.event_id == MPV_EVENT_GET_PROPERTY_REPLY) {
          auto *p = static_cast<mpv_event_property *>(e.data);
          if (p && p->data && p->format != MPV_FORMAT_NONE) a.value = Node::of(p->format, p->data);
          else a.error = MPV_ERROR_PROPERTY_UNAVAILABLE;
        } else if (e.event_id == MPV_EVENT_COMMAND_REPLY && e.data) {
          a.value = Node::of(MPV_FORMAT_NODE, &static_cast<mpv_event_command *>(e.data)->result);
        }
        break;
      }
      default:
        break;
    }
  }
  if (checkLanding) checkExactLanding(target);
  if (landing) landed(landingKnown, landedAt);
  cv_.notify_all();
  if (notify) postEndOfMedia();
  if (notice) postNotice(notice);
  return true;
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

namespace {

// Whether one of the process's threads is held in a call on the media file `path`: a read, an
// open or a close that does not return, on a thread of the demuxer (which reads the media) or
// on a descriptor of the file itself.
bool heldOnFile(const std::string &path) {
  std::map<pid_t, ThreadCall> calls;
  threadCalls(calls);
  char target[4096];
  char *real = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
  const std::string file = real ? real : path;
  std::free(real);
  for (const auto &[tid, call] : calls) {
    const std::string comm = firstLine("/proc/self/task/" + std::to_string(tid) + "/comm");
    if (comm.find("demux") != std::string::npos || comm.find("open") != std::string::npos ||
        comm.find("stream") != std::string::npos)
      return true;
    // "<nr> <first argument> ...": the descriptor of a read or close.
    std::istringstream in(call.call);
    long nr = -1;
    std::string first;
    in >> nr >> first;
    const long fd = std::strtol(first.c_str(), nullptr, 16);
    if (fd < 0 || path.empty()) continue;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == file) return true;
  }
  return false;
}

}  // namespace

void MpvEngine::watchCore() {
  const auto now = std::chrono::steady_clock::now();
  bool late, probe, loaded;
  std::string path;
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
  }
  if (probe) {
    lastProbe_ = now;
    Request r;
    r.name = "idle-active";
    r.format = MPV_FORMAT_FLAG;
    request(r);  // not waited for: its answer only shows that the core answers
  }
  if (!late) {
    if (heldKind_) logLine("the engine answers again");
    heldKind_ = 0;
    held_ = false;
    return;
  }
  if (!held_.exchange(true)) {
    std::lock_guard<std::mutex> lock(m_);
    cv_.notify_all();  // the open's waits end too
  }
  if (!loaded || now - lastHeldNotice_ < kHeldNoticeEvery) return;
  lastHeldNotice_ = now;
  const int kind = heldOnFile(path) ? KM_NOTIFY_FILE_NOT_ANSWERING : KM_NOTIFY_SOUND_NOT_ANSWERING;
  if (kind != heldKind_)
    logLine(kind == KM_NOTIFY_FILE_NOT_ANSWERING ? "the engine does not answer: the file " + path + " does not answer"
                                                 : std::string("the engine does not answer: the sound output does not answer"));
  heldKind_ = kind;
  const uint32_t target = notifyTarget_.load();
  const uint32_t gen = currentGeneration_.load() ? currentGeneration_.load() : openingGeneration_.load();
  PostFn post = postFunction();
  if (target && gen && post) post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(kind, gen));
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

void MpvEngine::postHeldNotice() {
  const uint32_t target = notifyTarget_.load();
  PostFn post = postFunction();
  // It concerns no one file: no generation.
  if (target && post) post(target, WM_RENDERER_NOTIFY, 0, KMNotifyMake(KM_NOTIFY_ENGINES_HELD, 0));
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

bool MpvEngine::waitFor(const std::function<bool()> &done, int ms) {
  std::unique_lock<std::mutex> lock(m_);
  if (!onMainThread()) return cv_.wait_for(lock, std::chrono::milliseconds(ms), done);
  // The window does not wait for what a core that does not answer would do.
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done() || lateLocked(); });
  return done();
}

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
    if (waitFor([&] { return idle_ || unloads_ != ticket; }, kStopTimeoutMs)) return unloadTicket() == ticket ? Stop::Done : Stop::Cancelled;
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

bool MpvEngine::reopen(const std::string &path, const std::vector<std::string> &options) {
  const uint32_t generation = currentGeneration_.load();
  if (!generation) return false;
  bool paused = true;
  getFlag("pause", paused);
  unload();
  if (!load(path, std::string(), generation, options, unloadTicket())) return false;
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
  // seek asked again where it landed too late) on the event thread.
  if (exact) return seekExact(seconds) && waitFor([&] { return !pendingSeek_; }, kSeekTimeoutMs);
  const uint64_t before = restartCount();
  if (command({"seek", secondsText(seconds), "absolute+keyframes"}) < 0) return false;
  return waitRestart(before, kSeekTimeoutMs);
}

bool MpvEngine::seekExact(double seconds) {
  if (!loaded()) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    if ((seeking_ || pendingSeek_) && std::abs(seekTarget_ - seconds) < 0.0005) return true;
    seekTarget_ = seconds;
    pendingSeek_ = true;
    seekBegun_ = false;
    seekAskedAgain_ = false;
  }
  if (command({"seek", secondsText(seconds), "absolute+exact"}) >= 0) return true;
  std::lock_guard<std::mutex> lock(m_);
  pendingSeek_ = false;
  return false;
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
  return readReported("duration", MPV_FORMAT_DOUBLE, duration_, seconds);
}

bool MpvEngine::paused() const {
  double flag = 1;
  readReported("pause", MPV_FORMAT_FLAG, paused_, flag);  // refused: nothing plays
  return flag != 0;
}

bool MpvEngine::readReported(const char *name, mpv_format format, Reported &reported, double &value) const {
  // What the report holds now (m_ held).
  const auto serve = [&] {
    if (reported.known) value = reported.value;
    return reported.known;
  };
  // Taken before the read: a write that lands while it runs leaves the answer unconfirmed.
  const uint64_t writes = writes_.load();
  {
    std::lock_guard<std::mutex> lock(m_);
    if (reported.confirmedAt == writes) return serve();
  }
  double number = 0;
  int flag = 0;
  bool late = false;
  uint64_t answeredAt = 0;
  const bool ok = readBounded(name, format, format == MPV_FORMAT_FLAG ? static_cast<void *>(&flag) : &number,
                              &late, &answeredAt);
  if (format == MPV_FORMAT_FLAG) number = flag ? 1 : 0;
  std::lock_guard<std::mutex> lock(m_);
  // Unanswered (the core is busy): what mpv last reported.
  if (late) return serve();
  // A report that came after the answer is newer than it and stays (the reader may have been
  // slow to wake).
  if (reported.at <= answeredAt) {
    reported.known = ok;
    reported.value = ok ? number : 0;
  }
  reported.confirmedAt = writes;
  return serve();
}

bool MpvEngine::readBounded(const char *name, mpv_format format, void *out, bool *late, uint64_t *answeredAt) const {
  Request r;
  r.name = name;
  r.format = format;
  const Outcome o = request(r);
  if (late) *late = o.late;
  if (o.late || o.error < 0) return false;
  if (answeredAt) *answeredAt = o.at;
  if (format == MPV_FORMAT_DOUBLE) *static_cast<double *>(out) = o.value.number;
  if (format == MPV_FORMAT_FLAG) *static_cast<int *>(out) = int(o.value.integer);
  return true;
}

bool MpvEngine::lateLocked() const {
  if (abandoned_) return true;
  const auto now = std::chrono::steady_clock::now();
  for (const auto &[id, a] : answers_)
    if (!a.answered && now - a.sent > kBoundedReadWait) return true;
  return false;
}

bool MpvEngine::answering() const {
  std::lock_guard<std::mutex> lock(m_);
  return !lateLocked();
}

size_t MpvEngine::leftBehind() const {
  std::lock_guard<std::mutex> lock(initMutex_);
  return leftBehind_;
}

const Node *MpvEngine::seenLocked(const char *name) const {
  const auto it = seen_.find(name);
  return it == seen_.end() ? nullptr : &it->second;
}

MpvEngine::Outcome MpvEngine::request(const Request &r) const {
  Outcome o;
  mpv_handle *h = mpv_;
  if (!h) return o;
  const bool onEvents = std::this_thread::get_id() == eventThread_.load();
  if (onEvents && inHook_) {
    // The core waits in the hook for this thread and answers its calls meanwhile.
    o.at = ~uint64_t(0);  // newer than any report
    switch (r.kind) {
      case Request::Get: {
        union {
          char *text;
          int flag;
          int64_t integer;
          double number;
          mpv_node node;
        } value;
        o.error = mpv_get_property(h, r.name, r.format, &value);
        if (o.error < 0) break;
        o.value = Node::of(r.format, &value);
        if (r.format == MPV_FORMAT_STRING) mpv_free(value.text);
        if (r.format == MPV_FORMAT_NODE) mpv_free_node_contents(&value.node);
        break;
      }
      case Request::Set:
        o.error = mpv_set_property(h, r.name, r.format, const_cast<void *>(r.data));
        break;
      case Request::Command: {
        mpv_node result;
        o.error = mpv_command_ret(h, const_cast<const char **>(r.argv), &result);
        if (o.error < 0) break;
        o.value = Node::of(MPV_FORMAT_NODE, &result);
        mpv_free_node_contents(&result);
        break;
      }
    }
    return o;
  }
  // The event thread never waits (it delivers the answers); the main thread waits a short while
  // unless the core is already late; the open's thread waits long, until its open is cancelled.
  const uint64_t *ticket = tOpenTicket;
  const bool main = !onEvents && onMainThread();
  uint64_t id;
  bool wait;
  {
    std::lock_guard<std::mutex> lock(m_);
    // Taken under the lock a take-over swaps the instance in: an entry made here before the
    // swap is settled by it, one made after goes to the fresh instance.
    h = mpv_;
    // Other threads do not wait either once the core is found held; nor does a main-thread call
    // that asks for a longer wait of its own (a stream file's addition), while a late one is
    // still within the time a slow core may take.
    wait = !onEvents && (main ? (r.waitMs > 0 ? !held_.load() : !lateLocked()) : !held_.load());
    id = kFirstReadId + ++lastReadId_;
    Answer &a = answers_[id];
    a.waiting = wait;
    a.sent = std::chrono::steady_clock::now();
    if (r.kind == Request::Get) a.seen = seenName(r.name, r.format);
  }
  int sent = MPV_ERROR_INVALID_PARAMETER;
  switch (r.kind) {
    case Request::Get:
      sent = mpv_get_property_async(h, id, r.name, r.format);
      break;
    case Request::Set:
      sent = mpv_set_property_async(h, id, r.name, r.format, const_cast<void *>(r.data));
      break;
    case Request::Command:
      sent = mpv_command_async(h, id, const_cast<const char **>(r.argv));
      break;
  }
  if (sent < 0) {
    std::lock_guard<std::mutex> lock(m_);
    answers_.erase(id);
    o.error = sent;
    return o;
  }
  // Not waited for: a write goes on as sent, a read has no value.
  const int notWaited = r.kind == Request::Get ? MPV_ERROR_GENERIC : 0;
  if (!wait) {
    o.late = true;
    o.error = notWaited;
    return o;
  }
  const auto bound = main ? (r.waitMs > 0 ? std::chrono::milliseconds(r.waitMs) : kBoundedReadWait) : kPatientWait;
  std::unique_lock<std::mutex> lock(m_);
  Answer &a = answers_[id];
  cv_.wait_for(lock, bound, [&] { return a.answered || (ticket && unloads_ != *ticket) || (!main && held_.load()); });
  if (!a.answered) {
    // The late answer is dropped by the event thread; until it comes the main thread does not
    // wait for the core.
    a.waiting = false;
    a.timedOut = true;
    ++abandoned_;
    lock.unlock();
    o.late = true;
    o.error = notWaited;
    logLine(std::string("engine busy: ") + (r.name ? r.name : r.argv && r.argv[0] ? r.argv[0] : "?") +
            " not answered in time");
    // The event thread watches the core from now on.
    mpv_wakeup(h);
    return o;
  }
  o.error = a.error;
  o.value = std::move(a.value);
  o.at = a.at;
  answers_.erase(id);
  return o;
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
    if (!ok) return false;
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
  waitFor(shown, kFilterChangeTimeoutMs);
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

int MpvEngine::command(const std::vector<std::string> &args) {
  Node result;
  return commandRet(args, result);
}

int MpvEngine::addStreamFile(const std::vector<std::string> &args) {
  Node result;
  const int rc = commandRet(args, result, kStreamFileWaitMs);
  // Answered through the core in mpv's order, the list also becomes what the window is served
  // of it while the core is slow.
  if (rc >= 0) read("track-list", MPV_FORMAT_NODE, false, kStreamFileWaitMs);
  return rc;
}

int MpvEngine::commandRet(const std::vector<std::string> &args, Node &result, int waitMs) {
  result = Node();
  if (!mpv_) return MPV_ERROR_UNINITIALIZED;
  std::vector<const char *> argv;
  for (const auto &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  Request r;
  r.kind = Request::Command;
  r.argv = argv.data();
  r.waitMs = waitMs;
  Outcome o = request(r);
  result = std::move(o.value);
  return wrote(o.error);
}

int MpvEngine::set(const char *name, Written value) {
  mpv_handle *h = mpv_;
  if (!h) return MPV_ERROR_UNINITIALIZED;
  const int rc = wrote(withValue(value, [&](mpv_format format, const void *data) {
    Request r;
    r.kind = Request::Set;
    r.name = name;
    r.format = format;
    r.data = data;
    return request(r).error;
  }));
  if (rc < 0) return rc;
  std::lock_guard<std::mutex> lock(writtenMutex_);
  rememberLocked(name, value);
  // A take-over swapped the instance after the write reached the old one, and after it copied
  // what was written: the fresh instance takes the write too.
  if (mpv_handle *now = mpv_.load(); now != h) setOn(now, name, value);
  return rc;
}

int MpvEngine::setString(const char *name, const std::string &value) {
  Written w;
  w.text = value;
  return set(name, std::move(w));
}

int MpvEngine::setStringList(const char *name, const std::vector<std::string> &values) {
  Written w;
  w.format = MPV_FORMAT_NODE_ARRAY;
  w.list = values;
  return set(name, std::move(w));
}

int MpvEngine::setFlag(const char *name, bool value) {
  Written w;
  w.format = MPV_FORMAT_FLAG;
  w.number = value ? 1 : 0;
  return set(name, std::move(w));
}

int MpvEngine::setDouble(const char *name, double value) {
  Written w;
  w.format = MPV_FORMAT_DOUBLE;
  w.number = value;
  return set(name, std::move(w));
}

int MpvEngine::setInt(const char *name, int64_t value) {
  Written w;
  w.format = MPV_FORMAT_INT64;
  w.number = double(value);
  return set(name, std::move(w));
}

bool MpvEngine::getDouble(const char *name, double &value) const {
  const Node n = read(name, MPV_FORMAT_DOUBLE, true);
  if (n.format != MPV_FORMAT_DOUBLE && n.format != MPV_FORMAT_INT64) return false;
  value = n.format == MPV_FORMAT_DOUBLE ? n.number : double(n.integer);
  return true;
}

bool MpvEngine::getInt(const char *name, int64_t &value) const {
  const Node n = read(name, MPV_FORMAT_INT64, true);
  if (n.format != MPV_FORMAT_INT64) return false;
  value = n.integer;
  return true;
}

bool MpvEngine::getFlag(const char *name, bool &value) const {
  const Node n = read(name, MPV_FORMAT_FLAG, false);
  if (n.format != MPV_FORMAT_FLAG) return false;
  value = n.integer != 0;
  return true;
}

std::string MpvEngine::getString(const char *name) const { return read(name, MPV_FORMAT_STRING, false).text; }

Node MpvEngine::read(const char *name, mpv_format format, bool seen, int waitMs) const {
  Request r;
  r.name = name;
  r.format = format;
  r.waitMs = waitMs;
  Outcome o = request(r);
  if (!o.late) return o.error >= 0 ? std::move(o.value) : Node();
  if (!seen) return Node();
  std::lock_guard<std::mutex> lock(m_);
  const Node *n = seenLocked(name);
  return n ? *n : Node();
}

std::vector<Track> MpvEngine::tracks() const {
  std::vector<Track> out;
  const Node list = read("track-list", MPV_FORMAT_NODE, true);
  for (const Node &n : list.items) {
    Track t;
    const auto flag = [&](const char *k) {
      const Node *v = n.get(k);
      return v && v->format == MPV_FORMAT_FLAG && v->integer;
    };
    if (const Node *v = n.get("id"); v && v->format == MPV_FORMAT_INT64) t.id = v->integer;
    if (const Node *v = n.get("demux-channel-count"); v && v->format == MPV_FORMAT_INT64) t.channels = v->integer;
    t.type = nodeString(n.get("type"));
    t.lang = nodeString(n.get("lang"));
    t.title = nodeString(n.get("title"));
    t.codec = nodeString(n.get("codec"));
    t.externalFilename = pathOfRegularFileUrl(nodeString(n.get("external-filename")));
    t.external = flag("external");
    t.selected = flag("selected");
    t.albumart = flag("albumart");
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<Chapter> MpvEngine::chapters() const {
  std::vector<Chapter> out;
  const Node list = read("chapter-list", MPV_FORMAT_NODE, true);
  for (const Node &n : list.items) {
    Chapter c;
    c.title = nodeString(n.get("title"));
    if (const Node *v = n.get("time"); v && v->format == MPV_FORMAT_DOUBLE) c.time = v->number;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<AudioDevice> MpvEngine::audioDevices() const {
  std::vector<AudioDevice> out;
  const Node list = read("audio-device-list", MPV_FORMAT_NODE, false);
  for (const Node &n : list.items) {
    AudioDevice d;
    d.name = nodeString(n.get("name"));
    d.description = nodeString(n.get("description"));
    if (d.name.empty()) continue;
    if (d.description.empty()) d.description = d.name;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> MpvEngine::decoderNames() const {
  std::vector<std::string> out;
  const Node list = read("decoder-list", MPV_FORMAT_NODE, false);
  for (const Node &n : list.items) {
    std::string name = nodeString(n.get("driver"));
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

std::vector<AudioDevice> MpvEngine::decoders() const {
  std::lock_guard<std::mutex> lock(decodersMutex_);
  if (!decoders_.empty()) return decoders_;
  std::vector<AudioDevice> out;
  std::set<std::string> seen;
  const Node list = read("decoder-list", MPV_FORMAT_NODE, false);
  for (const Node &n : list.items) {
    AudioDevice d;
    d.name = nodeString(n.get("driver"));
    d.description = nodeString(n.get("description"));
    if (d.name.empty()) continue;
    // The list does not say which kind a decoder is: libavcodec does.
    const AVCodec *codec = avcodec_find_decoder_by_name(d.name.c_str());
    if (!codec || (codec->type != AVMEDIA_TYPE_VIDEO && codec->type != AVMEDIA_TYPE_AUDIO)) continue;
    if (!seen.insert(d.name).second) continue;
    if (d.description.empty()) d.description = d.name;
    out.push_back(std::move(d));
  }
  decoders_ = out;
  return out;
}

std::string MpvEngine::resolveAudioDevice(const std::string &wanted) const {
  if (IsDefaultAudioDevice(wanted)) return "auto";
  const std::vector<AudioDevice> list = audioDevices();
  for (const AudioDevice &d : list)
    if (SameIgnoringCase(d.name, wanted)) return d.name;
  for (const AudioDevice &d : list)
    if (SameIgnoringCase(d.description, wanted)) return d.name;
  return "auto";
}

}  // namespace km
