// Engines left behind by a take-over, through the real library: a picture's render context that
// is being freed on a thread of its own when its engine is left behind is freed before that
// engine is ended (libmpv ends the process when an engine goes before its render context), and a
// write of the window's thread that reached the engine left behind goes on in the fresh one
// without a wait for it there. The first engine is held by a sound output whose open never
// returns (a FIFO nobody reads) until the test reads it. This test program stands in for some of
// libmpv's functions (the library finds the program's exported functions first), so it holds
// the calls it chooses and sees which thread makes them.
#include "RendererLib.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <mpv/render.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rtest;

namespace {

// A free made while `holdFrees` is set waits until `letFreesGo` is.
std::mutex freesMutex;
std::condition_variable freesChanged;
bool holdFrees = false, letFreesGo = false;
int heldFrees = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void mpv_render_context_free(mpv_render_context *ctx) {
  static const auto next = reinterpret_cast<void (*)(mpv_render_context *)>(::dlsym(RTLD_NEXT, "mpv_render_context_free"));
  {
    std::unique_lock<std::mutex> lock(freesMutex);
    if (holdFrees) {
      ++heldFrees;
      freesChanged.notify_all();
      freesChanged.wait(lock, [] { return letFreesGo; });
    }
  }
  next(ctx);
}

// A write of "volume" sent without a wait by the main thread while `holdVolume` is set waits
// until `volumeHeld` returns false; the main thread's writes of it that wait for their answer
// are counted in `mainVolumeWaits`.
std::atomic<bool> holdVolume{false};
std::function<bool()> volumeHeld;
std::atomic<int> mainVolumeWaits{0};

bool onMainThread() { return ::gettid() == ::getpid(); }

extern "C" __attribute__((visibility("default"))) int mpv_set_property_async(mpv_handle *h, uint64_t id, const char *name,
                                                                             mpv_format format, void *data) {
  static const auto next =
      reinterpret_cast<int (*)(mpv_handle *, uint64_t, const char *, mpv_format, void *)>(::dlsym(RTLD_NEXT, "mpv_set_property_async"));
  if (onMainThread() && std::strcmp(name, "volume") == 0 && holdVolume.exchange(false))
    while (volumeHeld()) ::usleep(10000);
  return next(h, id, name, format, data);
}

extern "C" __attribute__((visibility("default"))) int mpv_set_property(mpv_handle *h, const char *name, mpv_format format,
                                                                       void *data) {
  static const auto next =
      reinterpret_cast<int (*)(mpv_handle *, const char *, mpv_format, void *)>(::dlsym(RTLD_NEXT, "mpv_set_property"));
  if (onMainThread() && std::strcmp(name, "volume") == 0) ++mainVolumeWaits;
  return next(h, name, format, data);
}

namespace {

// Reads the FIFO at `path` until `stop` (the sound output's data goes nowhere).
class Drain {
 public:
  explicit Drain(const QString &path)
      : thread_([this, p = QFile::encodeName(path)] {
          const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          char buffer[65536];
          while (fd >= 0 && !stop_) {
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 50) > 0 && ::read(fd, buffer, sizeof buffer) < 0 && errno != EAGAIN) break;
          }
          if (fd >= 0) ::close(fd);
        }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LeftEngines : public ::testing::Test {
 protected:
  // This thread stands for the player's window, whose calls wait a short while at most.
  void SetUp() override { windowWaits(); }
  void TearDown() override {
    api().Lib_System_CleanUp();
    windowWaits(false);
  }
  // Sets the library up with `videoWindow` (0: none) and opens a clip in an engine whose sound
  // output never opens, until the engine is found not to answer. Engines made later have no
  // sound output. Check HasFatalFailure() after it.
  void holdFirstEngine(uint32_t videoWindow) {
    ASSERT_TRUE(api().error.empty()) << api().error;
    dir = qxtest::freshDir(QStringLiteral("left"));
    fifo = dir + QStringLiteral("/sound.pcm");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    setenv("QX_RENDERER_OPTIONS", ("ao=pcm ao-pcm-file=" + fifo.toStdString()).c_str(), 1);
    log = dir + QStringLiteral("/QX_video.log");
    ASSERT_EQ(setupWithLog(videoWindow, log), S_OK);
    const std::u16string first = u16(qxtest::media(QStringLiteral("clip.mkv")));
    api().Lib_Playback_OpenFile(first.c_str(), u"");
    api().Lib_Playback_SetState(KM_STATE_PLAYING);
    ASSERT_TRUE(spinUntil([&] { return logged("the engine does not answer"); }, 30000)) << logText();
    setenv("QX_RENDERER_OPTIONS", "ao=null", 1);
  }
  bool logged(const char *line) const { return logText().find(line) != std::string::npos; }
  std::string logText() const { return qxtest::readFile(log).toStdString(); }

  QString dir, fifo, log;
};

// A picture freed on its own thread while its engine does not answer; a take-over leaves that
// engine behind; once it answers again it is ended only after the picture's context is freed.
TEST_F(LeftEngines, AnEngineIsEndedOnlyAfterItsPictureIsFreed) {
  auto *panel = new QWidget;
  holdFirstEngine(showAsPanel(*panel, 320, 240));
  if (HasFatalFailure()) return;
  ASSERT_NE(panel->findChild<QWidget *>(QStringLiteral("KMVideo")), nullptr);
  {
    std::lock_guard<std::mutex> lock(freesMutex);
    holdFrees = true;
  }
  delete panel;  // its picture's context is freed on a thread of its own
  {
    std::unique_lock<std::mutex> lock(freesMutex);
    ASSERT_TRUE(freesChanged.wait_for(lock, std::chrono::seconds(10), [] { return heldFrees == 1; }));
    holdFrees = false;
  }
  const std::u16string next = u16(qxtest::media(QStringLiteral("short1.mkv")));
  EXPECT_EQ(api().Lib_Playback_OpenFile(next.c_str(), u""), S_OK);
  ASSERT_TRUE(logged("a fresh engine takes over")) << logText();

  Drain drain(fifo);  // the engine left behind answers again
  // Until its picture's context is freed it is not ended.
  EXPECT_FALSE(spinUntil([&] { return logged("an engine left behind was let go"); }, 3000))
      << "ended before its picture's context was freed\n" << logText();
  {
    std::lock_guard<std::mutex> lock(freesMutex);
    letFreesGo = true;
  }
  freesChanged.notify_all();
  EXPECT_TRUE(spinUntil([&] { return logged("an engine left behind was let go"); }, 30000)) << logText();
}

// The window's thread writes the volume as an open on a thread of its own takes over from the
// held engine: the write reaches the held engine and then, without a wait, the fresh one.
TEST_F(LeftEngines, AWriteThatRacedATakeOverGoesOnInTheFreshEngineWithoutAWait) {
  holdFirstEngine(0);
  if (HasFatalFailure()) return;
  // The write, sent to the held engine, is held until the fresh engine has taken over.
  volumeHeld = [this] { return !logged("a fresh engine takes over"); };
  holdVolume = true;
  std::atomic<bool> opened{false};
  HRESULT openResult = E_FAIL;
  std::thread open([&] {
    const std::u16string next = u16(qxtest::media(QStringLiteral("short1.mkv")));
    openResult = api().Lib_Playback_OpenFile(next.c_str(), u"");
    opened = true;
  });
  mainVolumeWaits = 0;
  EXPECT_EQ(api().Lib_Sound_SetStreamVolume(0, 37), S_OK);
  const bool raced = !holdVolume;
  EXPECT_EQ(mainVolumeWaits.load(), 0) << "the window's thread waited for the fresh engine";
  EXPECT_TRUE(spinUntil([&] { return opened.load(); }, 60000));
  open.join();
  ASSERT_TRUE(raced) << "the write did not reach the held engine";
  EXPECT_EQ(openResult, S_OK) << logText();
  int32_t volume = 0;
  EXPECT_TRUE(spinUntil([&] { return api().Lib_Sound_GetStreamVolume(0, &volume) == S_OK && volume == 37; }, 10000))
      << "the fresh engine's volume is " << volume;
  Drain drain(fifo);  // the engine left behind answers again and is let go
  EXPECT_TRUE(spinUntil([&] { return logged("an engine left behind was let go"); }, 30000)) << logText();
}

}  // namespace
