#include "platform/SoundServer.h"

#include "platform/SpareThreads.h"

#include <QThreadPool>

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace qx::platform {

namespace {

constexpr int kConnectMs = 2000;
constexpr int kRequestMs = 2000;

// libpulse is loaded on the first call, not with the player: most sessions never ask the sound
// server, and the library brings a dozen codec libraries that the start-up need not map (the
// engine loads its own copy on its loading thread). Without it every call finds no server.
#define QX_PULSE_FUNCTIONS(X) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_get_sink_info_by_name) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_set_sink_volume_by_name) \
  X(pa_context_unref) \
  X(pa_cvolume_avg) \
  X(pa_cvolume_set) \
  X(pa_mainloop_dispatch) \
  X(pa_mainloop_free) \
  X(pa_mainloop_get_api) \
  X(pa_mainloop_new) \
  X(pa_mainloop_poll) \
  X(pa_mainloop_prepare) \
  X(pa_operation_cancel) \
  X(pa_operation_get_state) \
  X(pa_operation_unref) \
  X(pa_stream_connect_playback) \
  X(pa_stream_disconnect) \
  X(pa_stream_drain) \
  X(pa_stream_get_state) \
  X(pa_stream_new) \
  X(pa_stream_unref) \
  X(pa_stream_write)

struct PulseApi {
#define QX_PULSE_MEMBER(f) decltype(&::f) f = nullptr;
  QX_PULSE_FUNCTIONS(QX_PULSE_MEMBER)
#undef QX_PULSE_MEMBER
};

// The library's functions, loaded once and kept; null when the library or one of them is missing.
const PulseApi *pulse() {
  static const PulseApi *const api = []() -> const PulseApi * {
    void *lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static PulseApi loaded;
#define QX_PULSE_LOAD(f) \
  loaded.f = reinterpret_cast<decltype(&::f)>(dlsym(lib, #f)); \
  if (!loaded.f) return nullptr;
    QX_PULSE_FUNCTIONS(QX_PULSE_LOAD)
#undef QX_PULSE_LOAD
    return &loaded;
  }();
  return api;
}

// One connection with its own single-threaded event loop; every callback runs inside run().
class Connection {
 public:
  Connection() {
    if (!pulse()) return;
    loop_ = pulse()->pa_mainloop_new();
    if (!loop_) return;
    ctx_ = pulse()->pa_context_new(pulse()->pa_mainloop_get_api(loop_), "QX");
    if (!ctx_) return;
    // Never start a server: a desktop without one has no master volume.
    if (pulse()->pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    run([this] { return !PA_CONTEXT_IS_GOOD(pulse()->pa_context_get_state(ctx_)) ||
                        pulse()->pa_context_get_state(ctx_) == PA_CONTEXT_READY; },
        kConnectMs);
    ready_ = pulse()->pa_context_get_state(ctx_) == PA_CONTEXT_READY;
  }
  ~Connection() {
    if (ctx_) {
      pulse()->pa_context_disconnect(ctx_);
      pulse()->pa_context_unref(ctx_);
    }
    if (loop_) pulse()->pa_mainloop_free(loop_);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  bool ready() const { return ready_; }
  pa_context *context() const { return ctx_; }

  // Dispatches events until `done` or `ms` milliseconds have passed; false on timeout or a
  // broken connection.
  bool run(const std::function<bool()> &done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                            end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      if (pulse()->pa_mainloop_prepare(loop_, int(std::min<long long>(left, 100000))) < 0) return false;
      if (pulse()->pa_mainloop_poll(loop_) < 0) return false;
      if (pulse()->pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  // Waits for an operation to end, then releases it. False on timeout.
  bool finish(pa_operation *op, int ms = kRequestMs) {
    if (!op) return false;
    const bool ok = run([op] { return pulse()->pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, ms);
    if (!ok) pulse()->pa_operation_cancel(op);
    pulse()->pa_operation_unref(op);
    return ok;
  }

 private:
  pa_mainloop *loop_ = nullptr;
  pa_context *ctx_ = nullptr;
  bool ready_ = false;
};

struct SinkVolume {
  bool found = false;
  std::string name;
  pa_cvolume volume{};
};

// The default output's name and volume.
bool defaultSink(Connection &c, SinkVolume &out) {
  auto onSink = [](pa_context *, const pa_sink_info *info, int eol, void *user) {
    auto *r = static_cast<SinkVolume *>(user);
    if (eol || !info || r->found) return;
    r->found = true;
    r->name = info->name ? info->name : "";
    r->volume = info->volume;
  };
  if (!c.finish(pulse()->pa_context_get_sink_info_by_name(c.context(), "@DEFAULT_SINK@", onSink, &out)))
    return false;
  return out.found && out.volume.channels > 0;
}

}  // namespace

double SoundServer::masterVolume() {
  Connection c;
  SinkVolume sink;
  if (!c.ready() || !defaultSink(c, sink)) return -1;
  return double(pulse()->pa_cvolume_avg(&sink.volume)) / PA_VOLUME_NORM;
}

bool SoundServer::setMasterVolume(double level) {
  if (!std::isfinite(level)) return false;
  Connection c;
  SinkVolume sink;
  if (!c.ready() || !defaultSink(c, sink)) return false;
  pa_cvolume volume;
  pulse()->pa_cvolume_set(&volume, sink.volume.channels,
                 pa_volume_t(std::lround(std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM)));
  int success = 0;
  auto onDone = [](pa_context *, int ok, void *user) { *static_cast<int *>(user) = ok; };
  if (!c.finish(pulse()->pa_context_set_sink_volume_by_name(c.context(), sink.name.c_str(), &volume,
                                                   onDone, &success)))
    return false;
  return success != 0;
}

bool SoundServer::play(const QByteArray &samples, int rate, const QString &name) {
  if (samples.size() < 2 || rate <= 0) return false;
  Connection c;
  if (!c.ready()) return false;
  const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(rate), 1};
  pa_stream *stream = pulse()->pa_stream_new(c.context(), name.toUtf8().constData(), &format, nullptr);
  if (!stream) return false;
  bool ok = pulse()->pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) >= 0;
  ok = ok && c.run([stream] { return !PA_STREAM_IS_GOOD(pulse()->pa_stream_get_state(stream)) ||
                                     pulse()->pa_stream_get_state(stream) == PA_STREAM_READY; },
                   kConnectMs) &&
       pulse()->pa_stream_get_state(stream) == PA_STREAM_READY;
  const int whole = int(samples.size() & ~1);
  ok = ok && pulse()->pa_stream_write(stream, samples.constData(), size_t(whole), nullptr, 0,
                             PA_SEEK_RELATIVE) >= 0;
  if (ok) {
    // Wait while the sound plays: its length plus time for the server to answer.
    const int lengthMs = int(qint64(whole / 2) * 1000 / rate);
    int drained = 0;
    auto onDrained = [](pa_stream *, int success, void *user) { *static_cast<int *>(user) = success; };
    ok = c.finish(pulse()->pa_stream_drain(stream, onDrained, &drained), lengthMs + kRequestMs) && drained;
  }
  pulse()->pa_stream_disconnect(stream);
  pulse()->pa_stream_unref(stream);
  return ok;
}

bool SoundServer::playAsync(const QByteArray &samples, int rate, const QString &name) {
  if (samples.size() < 2 || rate <= 0) return false;
  LongJobPool()->start([samples, rate, name] { play(samples, rate, name); });
  return true;
}

}  // namespace qx::platform
