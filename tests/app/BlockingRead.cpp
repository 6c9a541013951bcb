// Loaded into the player (LD_PRELOAD) by the stuck-read tests: the file named "stuck.mkv" reads
// as the kernel's log (/proc/kmsg) does with nothing new in it: a read through a descriptor in
// blocking mode never returns, and one in non-blocking mode answers EAGAIN. The file that
// BLOCKING_READ_NAME names (when set) reads as a file on a network mount that stopped
// answering: no read of it returns, in either mode. When a read first blocks, the file that
// BLOCKING_READ_MARK names is made, so the test knows the read is held. Every other file reads
// as usual.
#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int kMaxFd = 4096;
// 0: an ordinary descriptor; 1: "stuck.mkv" opened for blocking reads; 2: opened non-blocking;
// 3: the file BLOCKING_READ_NAME names.
std::atomic<unsigned char> kinds[kMaxFd];

template <typename F>
F real(const char *name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int track(int fd, const char *path, int flags) {
  if (fd < 0 || fd >= kMaxFd) return fd;
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  const char *const name = path ? (slash ? slash + 1 : path) : "";
  static const char *const stalled = std::getenv("BLOCKING_READ_NAME");
  if (stalled && std::strcmp(name, stalled) == 0) {
    kinds[fd] = 3;
    return fd;
  }
  const bool stuck = std::strcmp(name, "stuck.mkv") == 0;
  kinds[fd] = !stuck ? 0 : (flags & O_NONBLOCK) ? 2 : 1;
  return fd;
}

// Whether a read of `fd` is to be held (it never returns then) or refused (EAGAIN, -1 returned).
bool held(int fd) {
  if (fd < 0 || fd >= kMaxFd || kinds[fd] == 0) return false;
  if (kinds[fd] == 2) {
    errno = EAGAIN;
    return true;
  }
  static std::atomic<bool> marked{false};
  if (const char *mark = std::getenv("BLOCKING_READ_MARK"); mark && !marked.exchange(true)) {
    const int m = int(::syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (m >= 0) ::syscall(SYS_close, m);
  }
  for (;;) ::pause();
}

int modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

}  // namespace

#define QX_OPEN(name)                                                                 \
  extern "C" __attribute__((visibility("default"))) int name(const char *path, int flags, ...) { \
    static const auto next = real<int (*)(const char *, int, ...)>(#name);            \
    va_list args;                                                                     \
    va_start(args, flags);                                                            \
    const int mode = modeOf(flags, args);                                             \
    va_end(args);                                                                     \
    return track(next(path, flags, mode), path, flags);                               \
  }
#define QX_OPENAT(name)                                                                        \
  extern "C" __attribute__((visibility("default"))) int name(int dir, const char *path, int flags, ...) { \
    static const auto next = real<int (*)(int, const char *, int, ...)>(#name);                \
    va_list args;                                                                              \
    va_start(args, flags);                                                                     \
    const int mode = modeOf(flags, args);                                                      \
    va_end(args);                                                                              \
    return track(next(dir, path, flags, mode), path, flags);                                   \
  }
QX_OPEN(open)
QX_OPEN(open64)
QX_OPENAT(openat)
QX_OPENAT(openat64)

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void *buf, size_t n) {
  static const auto next = real<ssize_t (*)(int, void *, size_t)>("read");
  if (held(fd)) return -1;
  return next(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void *buf, size_t n, off_t at) {
  static const auto next = real<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
  if (held(fd)) return -1;
  return next(fd, buf, n, at);
}

extern "C" __attribute__((visibility("default"))) ssize_t readv(int fd, const struct iovec *iov, int n) {
  static const auto next = real<ssize_t (*)(int, const struct iovec *, int)>("readv");
  if (held(fd)) return -1;
  return next(fd, iov, n);
}

// A descriptor's blocking mode may change after its open (mpv opens files non-blocking, then
// turns that off).
#define QX_FCNTL(name)                                                               \
  extern "C" __attribute__((visibility("default"))) int name(int fd, int cmd, ...) { \
    static const auto next = real<int (*)(int, int, ...)>(#name);                    \
    va_list args;                                                                    \
    va_start(args, cmd);                                                             \
    void *arg = va_arg(args, void *);                                                \
    va_end(args);                                                                    \
    const int rc = next(fd, cmd, arg);                                               \
    const bool stuck = fd >= 0 && fd < kMaxFd && (kinds[fd] == 1 || kinds[fd] == 2); \
    if (rc >= 0 && cmd == F_SETFL && stuck)                                          \
      kinds[fd] = (reinterpret_cast<intptr_t>(arg) & O_NONBLOCK) ? 2 : 1;            \
    return rc;                                                                       \
  }
QX_FCNTL(fcntl)
QX_FCNTL(fcntl64)

extern "C" __attribute__((visibility("default"))) int close(int fd) {
  static const auto next = real<int (*)(int)>("close");
  if (fd >= 0 && fd < kMaxFd) kinds[fd] = 0;
  return next(fd);
}
