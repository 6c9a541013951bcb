#include "playback/RendererPreload.h"

#include "core/Modules.h"
#include "core/SessionLog.h"
#include "renderer/KMRendererApi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <dlfcn.h>

struct RendererPreload::State {
  std::mutex m;
  std::condition_variable changed;
  bool engineAllowed = false;  // the numeric locale is "C"
  bool awaited = false;        // the player waits: no engine start begins any more
  bool done = false;           // the worker has ended
  void *handle = nullptr;      // the worker's reference to the library, handed over once
};

namespace {

void runWorker(const std::shared_ptr<RendererPreload::State> &s, const QByteArray &path) {
  void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle) {
    std::unique_lock<std::mutex> lock(s->m);
    s->changed.wait(lock, [&] { return s->engineAllowed || s->awaited; });
    const bool start = s->engineAllowed;
    lock.unlock();
    // Any query that needs the engine starts it; this one has no other effect.
    auto version = reinterpret_cast<PFN_Lib_System_GetLibAVCVersion>(
        dlsym(handle, "Lib_System_GetLibAVCVersion"));
    if (start && version) {
      char16_t text[KM_TEXT_BUFFER_UNITS] = {};
      char16_t *out = text;
      version(&out);
    }
  }
  std::lock_guard<std::mutex> lock(s->m);
  s->handle = handle;
  s->done = true;
  s->changed.notify_all();
}

// Waits for the worker; the result holds its reference to the library until dropped (after
// the player's own load took one). Empty when the load failed or was handed over already.
std::shared_ptr<void> awaitWorker(RendererPreload::State &s) {
  QElapsedTimer waited;
  waited.start();
  std::unique_lock<std::mutex> lock(s.m);
  s.awaited = true;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return s.done; });
  void *handle = std::exchange(s.handle, nullptr);
  lock.unlock();
  LogMsgW(QStringLiteral(" Renderer loaded ahead, waited %1 ms").arg(waited.elapsed()));
  if (!handle) return nullptr;
  return std::shared_ptr<void>(handle, [](void *h) { dlclose(h); });
}

// The program's folder without the application object: the folder of the program file, as
// qx::platform::programDir() gives it once the application exists.
QString programFolder() {
  const QByteArray env = qgetenv("QX_PROGRAM_DIR");
  if (!env.isEmpty()) return QDir::cleanPath(QString::fromUtf8(env));
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

void RendererPreload::StartEngine() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->engineAllowed = true;
  state_->changed.notify_all();
}

std::unique_ptr<RendererPreload> StartRendererPreload(const QString &path) {
  if (!QFileInfo::exists(path)) return nullptr;
  auto state = std::make_shared<RendererPreload::State>();
  std::thread(runWorker, state, path.toUtf8()).detach();
  Modules().awaitRendererPreload = [state] { return awaitWorker(*state); };
  return std::make_unique<RendererPreload>(state);
}

std::unique_ptr<RendererPreload> StartRendererPreload() {
  return StartRendererPreload(
      QDir(programFolder()).filePath(QString::fromLatin1(KM_RENDERER_LIBRARY_NAME)));
}
