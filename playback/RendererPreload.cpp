#include "playback/RendererPreload.h"

#include "core/Modules.h"
#include "core/SessionLog.h"
#include "platform/Paths.h"
#include "platform/SpareThreads.h"
#include "renderer/KMRendererApi.h"

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDBusConnection>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace {

struct PreloadState {
  std::mutex m;
  std::condition_variable done;
  bool ended = false;      // the worker has ended
  void *handle = nullptr;  // the worker's reference to the library, handed over once
  // Calls waiting for the end, run on the GUI thread (only that thread touches these two).
  std::vector<std::function<void()>> then;
  bool endRun = false;  // the GUI thread has run the calls waiting for the end
};

// The application object ends before a worker that outlives it may post to it: its end is
// marked under this lock, which the worker holds while it posts.
std::mutex appEndLock;
bool appEnded = false;
void markAppEnded() {
  std::lock_guard<std::mutex> lock(appEndLock);
  appEnded = true;
}

// Runs the calls waiting for the end of `s`'s worker from the GUI thread's event loop.
void postRunThen(const std::shared_ptr<PreloadState> &s) {
  std::lock_guard<std::mutex> lock(appEndLock);
  if (appEnded || !QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [s] {
    s->endRun = true;
    for (auto &f : std::exchange(s->then, {})) f();
  }, Qt::QueuedConnection);
}

void runWorker(const std::shared_ptr<PreloadState> &s, const QByteArray &path) {
  void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  // Any query that needs the engine starts it; this one has no other effect.
  auto version = handle ? reinterpret_cast<PFN_Lib_System_GetLibAVCVersion>(
                              dlsym(handle, "Lib_System_GetLibAVCVersion"))
                        : nullptr;
  if (version) {
    char16_t text[KM_TEXT_BUFFER_UNITS] = {};
    char16_t *out = text;
    version(&out);
  }
  {
    std::lock_guard<std::mutex> lock(s->m);
    s->handle = handle;
    s->ended = true;
    s->done.notify_all();
  }
  postRunThen(s);
}

// Waits for the worker; the result holds its reference to the library until dropped (after
// the player's own load took one). Empty when the load failed or was handed over already.
std::shared_ptr<void> awaitWorker(PreloadState &s) {
  QElapsedTimer waited;
  waited.start();
  std::unique_lock<std::mutex> lock(s.m);
  s.done.wait(lock, [&] { return s.ended; });
  void *handle = std::exchange(s.handle, nullptr);
  lock.unlock();
  LogMsgW(QStringLiteral(" Renderer loaded ahead, waited %1 ms").arg(waited.elapsed()));
  if (!handle) return nullptr;
  return std::shared_ptr<void>(handle, [](void *h) { dlclose(h); });
}

constexpr int kSpareThreads = 2;

// Qt's painting splits a large scaled or transformed drawing of a picture between the threads
// of a pool of its own (64 lines each): a drawing here with a share for each of the pool's
// threads starts them all, and the skin's first paint (its scaled borders) reuses them.
// The shares are wide enough to take longer than a thread's start, so that all run at once.
void warmImageThreads() {
  const int lines = 64 * std::max(2, QThread::idealThreadCount());
  QImage dot(2, 2, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::white);
  QImage target(1024, lines, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, target.width(), lines), dot, QRectF(0, 0, 2, 2));
}

// Sets up the calling thread's regular-expression matching stack, a thread-local object: a
// thread's first match sets it up under the loader's lock.
void setUpMatching() { (void)QRegularExpression(QStringLiteral("^.+$")).match(QStringLiteral("x")); }

// Starts every thread `pool` may have and keeps them: a thread started while the library loads
// waits for the loader's lock (on a busy machine the load took seconds, and the window took no
// event, not even the request to end, meanwhile). Qt's painting of pictures shares its work out
// to the shared pool; the start-up's background jobs run on the long-job pool. Each of the
// pool's threads takes one waiting job, so all of them start now; each sets up its matching
// stack too (the start-up's settings job matches file names, and the exit waits for that job).
void startEveryPoolThread(QThreadPool *pool) {
  pool->setExpiryTimeout(-1);
  const int threads = pool->maxThreadCount();
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
  };
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < threads; ++i)
    pool->start([gate, threads] {
      setUpMatching();
      std::unique_lock<std::mutex> lock(gate->m);
      ++gate->arrived;
      gate->cv.notify_all();
      gate->cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->arrived >= threads; });
    });
  std::unique_lock<std::mutex> lock(gate->m);
  gate->cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->arrived >= threads; });
}

// While a library loads, the dynamic loader's locks also stop the other threads from loading
// a library, from starting a thread and from setting up a thread-local object. The GUI thread
// does each of these early in the start-up; they are done here, before the long load begins:
// - Qt's image format plugins (the skin's pictures): the first picture read without a known
//   format offers an unknown content to every plugin;
// - the first regular-expression match, which sets up the thread's matching stack;
// - every thread of the shared pool (Qt's painting of pictures, the skin's scaled borders,
//   reuses them) and of the long-job pool (the start-up's background jobs);
// - spare threads for the lists named on the command line (a folder's walk, a list file's
//   read: two at once at most), so that they are taken while the library loads;
// - the D-Bus connection thread (the accessibility bridge and the desktop integration),
//   where the session names a bus;
// - the accessibility bridge itself, which the first enabled or disabled widget asks for: it
//   starts the D-Bus connection thread whether or not a bus is named, and while the library
//   loads that start blocked the window's creation until the load ended.
// The player library itself keeps no thread-local objects: it is loaded at run time, so the
// first use of one in a thread would set up its thread-local block under the loader's lock.
void doLoaderBoundSteps() {
  QBuffer unknown;
  unknown.setData(QByteArray(16, '\0'));
  unknown.open(QIODevice::ReadOnly);
  QImageReader::imageFormat(&unknown);
  setUpMatching();
  startEveryPoolThread(QThreadPool::globalInstance());
  startEveryPoolThread(qx::platform::LongJobPool());
  warmImageThreads();
  qx::platform::StartSpareThreads(kSpareThreads, setUpMatching);
  if (qx::platform::sessionBusNamed()) (void)QDBusConnection::sessionBus();
  (void)QAccessible::isActive();
}

}  // namespace

void StartRendererPreload(const QString &path) {
  if (!QFileInfo::exists(path)) return;
  doLoaderBoundSteps();
  auto state = std::make_shared<PreloadState>();
  static const bool postRoutineAdded = (qAddPostRoutine(markAppEnded), true);
  (void)postRoutineAdded;
  std::thread(runWorker, state, path.toUtf8()).detach();
  Modules().awaitRendererPreload = [state] { return awaitWorker(*state); };
  Modules().whenRendererPreloadEnds = [state](std::function<void()> then) {
    if (state->endRun) return then();
    state->then.push_back(std::move(then));
    std::lock_guard<std::mutex> lock(state->m);
    if (state->ended) postRunThen(state);  // the worker's own post may have run already
  };
}

QString RendererLibraryBesideProgram() {
  return QDir(qx::platform::programDir()).filePath(QString::fromLatin1(KM_RENDERER_LIBRARY_NAME));
}

void StartRendererPreload() { StartRendererPreload(RendererLibraryBesideProgram()); }
