#pragma once
// For the test libraries preloaded into the player that stand between it and libmpv: the real
// function of a name, and whether the caller is the window's thread.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mpvpreload {

template <typename F>
F real(const char *name) {
  // libmpv came with the renderer library, outside the global scope the preloaded library's next
  // look-up searches.
  static void *const mpv = ::dlopen("libmpv.so.2", RTLD_LAZY | RTLD_NOLOAD);
  void *f = ::dlsym(RTLD_NEXT, name);
  return reinterpret_cast<F>(f ? f : mpv ? ::dlsym(mpv, name) : nullptr);
}

inline bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace mpvpreload
