#include "playback/RendererPreload.h"

#include "core/Modules.h"
#include "core/SessionLog.h"
#include "platform/Paths.h"
#include "renderer/KMRendererApi.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDBusConnection>
#include <QImageReader>
#include <QRegularExpression>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <dlfcn.h>

namespace {

struct PreloadState {
  std::mutex m;
  std::condition_variable done;
  bool ended = false;      // the worker has ended
  void *handle = nullptr;  // the worker's reference to the library, handed over once
};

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
  std::lock_guard<std::mutex> lock(s->m);
  s->handle = handle;
  s->ended = true;
  s->done.notify_all();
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

// While a library loads, the dynamic loader's locks also stop the other threads from loading
// a library, from starting a thread and from setting up a thread-local object. The GUI thread
// does each of these early in the start-up; they are done here, before the long load begins:
// - Qt's image format plugins (the skin's pictures): the first picture read without a known
//   format offers an unknown content to every plugin;
// - the first regular-expression match, which sets up the thread's matching stack;
// - a thread of the shared pool (the start-up's background jobs reuse an idle one);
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
  (void)QRegularExpression(QStringLiteral("^.+$")).match(QStringLiteral("x"));
  QThreadPool::globalInstance()->start([] {});
  if (qx::platform::sessionBusNamed()) (void)QDBusConnection::sessionBus();
  (void)QAccessible::isActive();
}

}  // namespace

void StartRendererPreload(const QString &path) {
  if (!QFileInfo::exists(path)) return;
  doLoaderBoundSteps();
  auto state = std::make_shared<PreloadState>();
  std::thread(runWorker, state, path.toUtf8()).detach();
  Modules().awaitRendererPreload = [state] { return awaitWorker(*state); };
}

QString RendererLibraryBesideProgram() {
  return QDir(qx::platform::programDir()).filePath(QString::fromLatin1(KM_RENDERER_LIBRARY_NAME));
}

void StartRendererPreload() { StartRendererPreload(RendererLibraryBesideProgram()); }
