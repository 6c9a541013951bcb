// Loaded into the player (LD_PRELOAD) by the test of a write that races a take-over: it stands in
// for some of libmpv's functions (the renderer library finds the preloaded ones first). Once the
// file that ENGINE_CALLS_ARM names exists, the main thread's next write of "volume" sent without
// a wait is held until the file that ENGINE_CALLS_LOG names holds "a fresh engine takes over",
// and an engine made meanwhile on another thread (a take-over's fresh one) is made only once
// that write was sent (30 s at most). The file that ENGINE_CALLS_MARK names gets a "c" for an
// engine made then, an "h" for the write held, and an "x" for each write of "volume" that the
// main thread waits for.
#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mpv/client.h>
#include "MpvPreload.h"
#include <sys/syscall.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using mpvpreload::onMainThread;
using mpvpreload::real;

void sleepMs(int ms) {
  const timespec t{ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

bool armed() {
  const char *arm = std::getenv("ENGINE_CALLS_ARM");
  struct stat st {};
  return arm && ::syscall(SYS_newfstatat, AT_FDCWD, arm, &st, 0) == 0;
}

// Whether the file `path` holds `text`.
bool holds(const char *path, const char *text) {
  const int fd = path ? int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC)) : -1;
  if (fd < 0) return false;
  std::string all;
  char chunk[4096];
  for (long n; (n = ::syscall(SYS_read, fd, chunk, sizeof chunk)) > 0;) all.append(chunk, size_t(n));
  ::syscall(SYS_close, fd);
  return all.find(text) != std::string::npos;
}

std::atomic<bool> writeHeld{false}, writeSent{false};

void mark(const char *what) {
  const char *path = std::getenv("ENGINE_CALLS_MARK");
  const int m = path ? int(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) : -1;
  if (m < 0) return;
  ::syscall(SYS_write, m, what, 1);
  ::syscall(SYS_close, m);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int mpv_set_property_async(mpv_handle *h, uint64_t id, const char *name,
                                                                             mpv_format format, void *data) {
  static const auto next = real<int (*)(mpv_handle *, uint64_t, const char *, mpv_format, void *)>("mpv_set_property_async");
  if (onMainThread() && std::strcmp(name, "volume") == 0 && armed() && !writeHeld.exchange(true)) {
    const char *log = std::getenv("ENGINE_CALLS_LOG");
    mark("h");
    writeSent = true;
    while (!holds(log, "a fresh engine takes over")) sleepMs(20);
  }
  return next(h, id, name, format, data);
}

extern "C" __attribute__((visibility("default"))) int mpv_set_property(mpv_handle *h, const char *name, mpv_format format,
                                                                       void *data) {
  static const auto next = real<int (*)(mpv_handle *, const char *, mpv_format, void *)>("mpv_set_property");
  if (onMainThread() && std::strcmp(name, "volume") == 0) mark("x");
  return next(h, name, format, data);
}

extern "C" __attribute__((visibility("default"))) mpv_handle *mpv_create() {
  static const auto next = real<mpv_handle *(*)()>("mpv_create");
  if (!onMainThread() && armed()) {
    mark("c");
    for (int i = 0; i < 1500 && !writeSent; ++i) sleepMs(20);
  }
  return next();
}
