// Engines left behind by a take-over, through the real library: a picture's render context that
// is being freed on a thread of its own when its engine is left behind is freed before that
// engine is ended (libmpv ends the process when an engine goes before its render context).
// The engine is held by a sound output whose open never returns (a FIFO nobody reads) until the
// test reads it. This test program stands in for libmpv's mpv_render_context_free (the library
// finds the program's exported functions first), so it holds the free it chooses.
#include "RendererLib.h"

#include "platform/MessageBus.h"

#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <mpv/render.h>
#include <fcntl.h>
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

// A picture freed on its own thread while its engine does not answer; a take-over leaves that
// engine behind; once it answers again it is ended only after the picture's context is freed.
TEST(LeftEngines, AnEngineIsEndedOnlyAfterItsPictureIsFreed) {
  ASSERT_TRUE(api().error.empty()) << api().error;
  const QString dir = qxtest::freshDir(QStringLiteral("left"));
  const QString fifo = dir + QStringLiteral("/sound.pcm");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The first engine writes its sound into the FIFO; engines made later write it nowhere.
  setenv("QX_RENDERER_OPTIONS", ("ao=pcm ao-pcm-file=" + fifo.toStdString()).c_str(), 1);
  auto *panel = new QWidget;
  const auto handle = qx::platform::registerWindow(panel, [](std::uint32_t, std::uintptr_t, std::intptr_t) {
    return std::intptr_t(0);
  });
  panel->setProperty("qxWindowHandle", handle);
  panel->resize(320, 240);
  panel->show();
  const QString log = dir + QStringLiteral("/QX_video.log");
  const std::u16string logPath = u16(log);
  TRendererSetup s{};
  s.VideoWindow = handle;
  s.SubtitleFolders = u"";
  s.LogPath = logPath.c_str();
  s.LogOpen = -1;
  ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  ASSERT_NE(panel->findChild<QWidget *>(QStringLiteral("KMVideo")), nullptr);
  const auto logged = [&](const char *line) { return QString::fromUtf8(qxtest::readFile(log)).contains(QLatin1String(line)); };

  const std::u16string first = u16(qxtest::media(QStringLiteral("clip.mkv")));
  api().Lib_Playback_OpenFile(first.c_str(), u"");
  api().Lib_Playback_SetState(KM_STATE_PLAYING);
  ASSERT_TRUE(spinUntil([&] { return logged("the engine does not answer"); }, 30000)) << qxtest::readFile(log).toStdString();
  setenv("QX_RENDERER_OPTIONS", "ao=null", 1);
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
  ASSERT_TRUE(logged("a fresh engine takes over")) << qxtest::readFile(log).toStdString();

  {
    Drain drain(fifo);  // the engine left behind answers again
    // Until its picture's context is freed it is not ended.
    EXPECT_FALSE(spinUntil([&] { return logged("an engine left behind was let go"); }, 3000))
        << "ended before its picture's context was freed\n" << qxtest::readFile(log).toStdString();
    {
      std::lock_guard<std::mutex> lock(freesMutex);
      letFreesGo = true;
    }
    freesChanged.notify_all();
    EXPECT_TRUE(spinUntil([&] { return logged("an engine left behind was let go"); }, 30000)) << qxtest::readFile(log).toStdString();
  }
  api().Lib_System_CleanUp();
}

}  // namespace
