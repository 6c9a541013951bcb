// Loaded into the player (LD_PRELOAD) by the stuck-read tests: a file named "stuck*.mkv" reads
// as the kernel's log (/proc/kmsg) does with nothing new in it, or a file on a network mount
// that stopped answering: a read through a descriptor in blocking mode never returns (it waits
// in a real read, of a pipe nobody writes to), and one in non-blocking mode answers EAGAIN. The
// file that BLOCKING_READ_NAME names (when set) reads as a file on a network mount that stopped
// answering: no read of it returns, in either mode. These hold on every thread. Each read that
// is held adds a byte to the file that BLOCKING_READ_MARK names, so the test knows how many are
// held. Where BLOCKING_READ_RELEASE names a FIFO, a held read waits in a read of that FIFO
// instead, and each byte the test writes into it releases one: that read and every later one of
// its file go on as usual (a share that answers again). A file named "slow.mkv" reads as usual
// but takes 5 s to close off the main thread, spent in short waits (a network close that keeps
// retrying). A file named "slowclose*.mkv" reads as usual and takes 3 s to close, on every
// thread, in one call on its descriptor (a network close that waits for its server). A file named "sound.wav"
// takes 300 ms to open for writing, as a sound output does to start. A file whose name begins
// with "slowread" reads as a file on a share that answers slowly for the program's own threads
// (the window's among them): each of its reads and its close there takes 3 s, spent in short
// waits; the engine's threads (named "mpv/...") read it as usual, as if from their cache; so
// does every file in a folder whose name begins with "slowdir", opened with open or fopen. Such
// a folder takes 3 s to open for listing on the main thread. A file whose name begins with "dead"
// is on a share that stopped answering, and so is every file in a folder whose name begins with
// "dead": a stat of it (any variant), an access check or an open never returns (each counted in BLOCKING_READ_MARK; a byte written into BLOCKING_READ_RELEASE
// lets one such call go on), on every thread; so does a realpath of it. A stat, access check,
// open or realpath of a file whose name begins with "slowstat" takes 3 s on the main thread (the
// window's), as on a share that answers slowly. A file whose name begins with "deadlate" answered
// the program's own threads and stopped answering before the engine's (named "mpv/...") read it:
// there it is a "dead" file, elsewhere an ordinary one; once a call on it was held there, a
// realpath of any file of its folder never returns either, on every thread. A file whose name
// begins with "slowopen" takes 1 to 1.9 s to open off the main thread and the engine's threads (a
// share that answers slowly: reads of it stay live, none held), or as long as the test says. Where no release
// FIFO is named, a held call on a "dead" file waits in a call on that very file (a lock of it
// that never comes), so a look at the thread's descriptor tells which file holds it. Calls held
// in the kernel itself, before a descriptor exists, are HeldInCall.cpp's (built into this
// library). Where BLOCKING_READ_DEAD_DIR names a folder and BLOCKING_READ_DEAD_FLAG a file, that
// folder stops answering once the test makes the flag file: a stat, access check, open,
// realpath or listing of the folder or of anything below it is then held as a "dead" file's is
// (a data folder on a share that stopped answering after the start). Where BLOCKING_READ_DEAD_WRITES
// is set too, a write to a descriptor opened there (before or after) never returns either once
// the flag file exists (a file kept open there, as the session log is). Where
// BLOCKING_READ_RELEASE_AT_END is set too, the main thread's own end of the process (_Exit, after
// the exit's last steps) lets the folder answer again (the flag file removed, every held call let
// go) and then waits, 10 s at most, as the last steps of an exit on a loaded machine do: the
// process then ends by another thread's end (the exit's watchdog) while the saves that were held
// run on. Where BLOCKING_READ_SLOW_FLUSH names a file, every flush to the disk (fsync, fdatasync)
// takes 3 s once the test makes that file, as on a disk busy with others' writes; reads, writes
// and renames answer as usual. Every other file is as usual.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kMaxFd = 4096;
// 0: an ordinary descriptor; 1: "stuck.mkv" opened for blocking reads; 2: opened non-blocking;
// 3: the file BLOCKING_READ_NAME names.
std::atomic<unsigned char> kinds[kMaxFd];
// 0: an ordinary close; 1: "slow.mkv" (short waits); 2: "slowclose*.mkv" (one call).
std::atomic<unsigned char> slowClose[kMaxFd];
std::atomic<bool> slowForProgram[kMaxFd];  // "slowread*"
std::atomic<bool> inDeadDirFd[kMaxFd];     // opened below BLOCKING_READ_DEAD_DIR

bool named(const char *path, const char *name) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  return path && std::strcmp(slash ? slash + 1 : path, name) == 0;
}

bool namedFrom(const char *path, const char *prefix) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  return path && std::strncmp(slash ? slash + 1 : path, prefix, std::strlen(prefix)) == 0;
}

// Whether the folder that holds `path` has a name beginning with `prefix`.
bool inFolderFrom(const char *path, const char *prefix) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  if (!slash) return false;
  const char *name = slash;
  while (name > path && name[-1] != '/') --name;
  return std::size_t(slash - name) >= std::strlen(prefix) && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Whether the file name of `path` is `prefix`, then anything, then ".mkv".
bool namedLike(const char *path, const char *prefix) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  const char *name = slash ? slash + 1 : path;
  const size_t n = name ? std::strlen(name) : 0, p = std::strlen(prefix);
  return n >= p + 4 && std::strncmp(name, prefix, p) == 0 && std::strcmp(name + n - 4, ".mkv") == 0;
}

void sleepMs(int ms) {
  const timespec t{ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

template <typename F>
F real(const char *name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool belowDeadDir(const char *path);

int track(int fd, const char *path, int flags) {
  if (fd < 0 || fd >= kMaxFd) return fd;
  inDeadDirFd[fd] = belowDeadDir(path);
  static const char *const stalled = std::getenv("BLOCKING_READ_NAME");
  if (stalled && named(path, stalled)) {
    kinds[fd] = 3;
    return fd;
  }
  kinds[fd] = !namedLike(path, "stuck") ? 0 : (flags & O_NONBLOCK) ? 2 : 1;
  slowClose[fd] = named(path, "slow.mkv") ? 1 : namedLike(path, "slowclose") ? 2 : 0;
  slowForProgram[fd] = namedFrom(path, "slowread") || inFolderFrom(path, "slowdir");
  if ((flags & O_ACCMODE) != O_RDONLY && named(path, "sound.wav")) sleepMs(300);
  return fd;
}

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

bool onEngineThread() {
  char name[16] = {};
  return ::prctl(PR_GET_NAME, name, 0, 0, 0) == 0 && std::strncmp(name, "mpv/", 4) == 0;
}

// A read or close of a "slowread" file off the engine's threads takes 3 s.
void slowForTheProgram(int fd) {
  if (fd >= 0 && fd < kMaxFd && slowForProgram[fd] && !onEngineThread())
    for (int i = 0; i < 60; ++i) sleepMs(50);
}

// Whether a read of `fd` is to be held (it never returns then) or refused (EAGAIN, -1 returned).
bool holdUntilReleased(const char *path = nullptr);

bool held(int fd) {
  slowForTheProgram(fd);
  if (fd < 0 || fd >= kMaxFd || kinds[fd] == 0) return false;
  if (kinds[fd] == 2) {
    errno = EAGAIN;
    return true;
  }
  return holdUntilReleased();
}

// Holds the calling thread as a call on a share that stopped answering does: never returns,
// unless a byte written into BLOCKING_READ_RELEASE lets it go on (false then).
bool holdUntilReleased(const char *path) {
  // Where BLOCKING_READ_TIDS names a file, each held call adds a line to it: the calling thread's
  // id, a blank and the file's path (empty for a read), so a test tells which thread a file holds.
  if (const char *tids = std::getenv("BLOCKING_READ_TIDS")) {
    const int t = int(::syscall(SYS_openat, AT_FDCWD, tids, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (t >= 0) {
      char line[4200];
      const int n = std::snprintf(line, sizeof line, "%ld %s\n", long(::syscall(SYS_gettid)), path ? path : "");
      ::syscall(SYS_write, t, line, size_t(std::min(n, int(sizeof line) - 1)));
      ::syscall(SYS_close, t);
    }
  }
  if (const char *mark = std::getenv("BLOCKING_READ_MARK")) {
    const int m = int(::syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (m >= 0) {
      ::syscall(SYS_write, m, "x", 1);
      ::syscall(SYS_close, m);
    }
  }
  char c;
  static const int release = [] {
    const char *fifo = std::getenv("BLOCKING_READ_RELEASE");
    // Opened for reading and writing: the open does not wait for a writer, and a read waits
    // for a byte (never for the end of the file).
    return fifo ? int(::syscall(SYS_openat, AT_FDCWD, fifo, O_RDWR | O_CLOEXEC)) : -1;
  }();
  if (release >= 0 && ::syscall(SYS_read, release, &c, 1) == 1) return false;
  // The first descriptor of the file takes its lock for good; a second one waits for it.
  const auto lock = [path](int how) {
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
    if (fd >= 0 && ::flock(fd, how) != 0) {
      ::syscall(SYS_close, fd);
      return -1;
    }
    return fd;
  };
  if (path && release < 0) {
    lock(LOCK_EX | LOCK_NB);
    lock(LOCK_EX);  // returns only where the file takes no lock: held below then
  }
  static const int never = [] {
    int ends[2];
    return ::pipe2(ends, O_CLOEXEC) == 0 ? ends[0] : -1;
  }();
  for (;;) never >= 0 ? ::syscall(SYS_read, never, &c, 1) : ::pause();
}

int modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

// The folder of the first "deadlate" file found dead (with its '/'), once there is one.
char deadFolder[4096];
std::atomic<bool> deadFolderTaken{false}, deadFolderKnown{false};

bool inDeadFolder(const char *path) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  return slash && deadFolderKnown && std::size_t(slash + 1 - path) == std::strlen(deadFolder) &&
         std::strncmp(path, deadFolder, std::strlen(deadFolder)) == 0;
}

// Whether `path` is the folder BLOCKING_READ_DEAD_DIR names, or below it, while the flag file
// BLOCKING_READ_DEAD_FLAG names exists (looked at with a call of the kernel's own).
bool belowDeadDir(const char *path) {
  static const char *const dir = std::getenv("BLOCKING_READ_DEAD_DIR");
  if (!path || !dir || !*dir) return false;
  const size_t n = std::strlen(dir);
  return std::strncmp(path, dir, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

bool deadFlagSet() {
  static const char *const flag = std::getenv("BLOCKING_READ_DEAD_FLAG");
  return flag && ::syscall(SYS_faccessat, AT_FDCWD, flag, F_OK, 0) == 0;
}

bool inDeadDir(const char *path) { return belowDeadDir(path) && deadFlagSet(); }

// Before a write to `fd`: one opened below the dead folder is held once the folder is dead, where
// BLOCKING_READ_DEAD_WRITES asks for it.
void writeTo(int fd) {
  static const bool holdWrites = std::getenv("BLOCKING_READ_DEAD_WRITES") != nullptr;
  if (!holdWrites || fd < 0 || fd >= kMaxFd || !inDeadDirFd[fd] || !deadFlagSet()) return;
  const int saved = errno;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = 0;
  holdUntilReleased(path);
  errno = saved;
}

// Before a stat, open or realpath (`resolving`) of `path`: a "dead*" file holds the call, a
// "slowstat*" file takes 3 s on the main thread.
void lookUp(const char *path, bool resolving = false) {
  if (!path) return;
  const int saved = errno;
  if (inDeadDir(path)) holdUntilReleased(path);
  if (namedFrom(path, "deadlate") && onEngineThread() && std::strchr(path, '/') && !deadFolderTaken.exchange(true)) {
    std::snprintf(deadFolder, sizeof deadFolder, "%.*s", int(std::strrchr(path, '/') + 1 - path), path);
    deadFolderKnown = true;
  }
  if ((namedFrom(path, "dead") && (!namedFrom(path, "deadlate") || onEngineThread())) ||
      (inFolderFrom(path, "dead") && !namedFrom(path, "deadlate")) || (resolving && inDeadFolder(path)))
    holdUntilReleased(path);
  else if (namedFrom(path, "slowstat") && onMainThread())
    for (int i = 0; i < 60; ++i) sleepMs(50);
  errno = saved;
}

// Before an open of `path`: a "slowopen*" file takes 1 to 1.9 s to open off the main thread and
// the engine's threads (a share that answers, slowly), or, where BLOCKING_READ_SLOW_GATE names a
// FIFO, until the test writes a byte into it (each byte lets one such open go on; 10 s at most).
// Each such open is marked 's' where it begins and 'e' where it ends in BLOCKING_READ_MARK.
void slowOpen(const char *path) {
  if (!namedFrom(path, "slowopen") || onMainThread() || onEngineThread()) return;
  const int saved = errno;
  const auto mark = [](const char *what) {
    if (const char *file = std::getenv("BLOCKING_READ_MARK")) {
      const int m = int(::syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
      if (m >= 0) {
        ::syscall(SYS_write, m, what, 1);
        ::syscall(SYS_close, m);
      }
    }
  };
  static const int gate = [] {
    const char *fifo = std::getenv("BLOCKING_READ_SLOW_GATE");
    return fifo ? int(::syscall(SYS_openat, AT_FDCWD, fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC)) : -1;
  }();
  static std::atomic<int> opens{0};
  mark("s");
  if (gate >= 0) {
    // Every waiting open wakes at a byte; the one whose read takes it goes on.
    for (int waited = 0; waited < 10000; waited += 20) {
      char c;
      if (::syscall(SYS_read, gate, &c, 1) == 1) break;
      sleepMs(20);
    }
  } else {
    sleepMs(1000 + 300 * (opens++ % 4));
  }
  mark("e");
  errno = saved;
}

}  // namespace

#define QX_OPEN(name)                                                                 \
  extern "C" __attribute__((visibility("default"))) int name(const char *path, int flags, ...) { \
    static const auto next = real<int (*)(const char *, int, ...)>(#name);            \
    va_list args;                                                                     \
    va_start(args, flags);                                                            \
    const int mode = modeOf(flags, args);                                             \
    va_end(args);                                                                     \
    lookUp(path);                                                                     \
    slowOpen(path);                                                                   \
    return track(next(path, flags, mode), path, flags);                               \
  }
#define QX_OPENAT(name)                                                                        \
  extern "C" __attribute__((visibility("default"))) int name(int dir, const char *path, int flags, ...) { \
    static const auto next = real<int (*)(int, const char *, int, ...)>(#name);                \
    va_list args;                                                                              \
    va_start(args, flags);                                                                     \
    const int mode = modeOf(flags, args);                                                      \
    va_end(args);                                                                              \
    lookUp(path);                                                                              \
    slowOpen(path);                                                                            \
    return track(next(dir, path, flags, mode), path, flags);                                   \
  }
QX_OPEN(open)
QX_OPEN(open64)
QX_OPENAT(openat)
QX_OPENAT(openat64)

// The fortified opens (_FORTIFY_SOURCE) check their flags, then open as above.
extern "C" __attribute__((visibility("default"))) int __open_2(const char *path, int flags) { return open(path, flags); }
extern "C" __attribute__((visibility("default"))) int __open64_2(const char *path, int flags) { return open64(path, flags); }
extern "C" __attribute__((visibility("default"))) int __openat_2(int dir, const char *path, int flags) {
  return openat(dir, path, flags);
}
extern "C" __attribute__((visibility("default"))) int __openat64_2(int dir, const char *path, int flags) {
  return openat64(dir, path, flags);
}

// Stats of every kind, through a path. Their real functions are looked up as the library loads
// (before any thread runs): a first look-up later could wait for the loader's lock while a thread
// loading a library (which holds it) waits for this look-up's guard.
#define QX_STAT(name, Buf)                                                                      \
  static const auto next_##name = real<int (*)(const char *, struct Buf *)>(#name);             \
  extern "C" __attribute__((visibility("default"))) int name(const char *path, struct Buf *buf) { \
    lookUp(path);                                                                               \
    return next_##name(path, buf);                                                              \
  }
QX_STAT(stat, stat)
QX_STAT(stat64, stat64)
QX_STAT(lstat, stat)
QX_STAT(lstat64, stat64)
#define QX_FSTATAT(name, Buf)                                                                              \
  static const auto next_##name = real<int (*)(int, const char *, struct Buf *, int)>(#name);              \
  extern "C" __attribute__((visibility("default"))) int name(int dir, const char *path, struct Buf *buf, int flags) { \
    lookUp(path);                                                                                          \
    return next_##name(dir, path, buf, flags);                                                             \
  }
QX_FSTATAT(fstatat, stat)
QX_FSTATAT(fstatat64, stat64)
#define QX_XSTAT(name, Buf)                                                                              \
  static const auto next_##name = real<int (*)(int, const char *, struct Buf *)>(#name);                 \
  extern "C" __attribute__((visibility("default"))) int name(int ver, const char *path, struct Buf *buf) { \
    lookUp(path);                                                                                        \
    return next_##name ? next_##name(ver, path, buf) : (errno = ENOSYS, -1);                             \
  }
QX_XSTAT(__xstat, stat)
QX_XSTAT(__xstat64, stat64)
QX_XSTAT(__lxstat, stat)
QX_XSTAT(__lxstat64, stat64)
static const auto next_statx = real<int (*)(int, const char *, int, unsigned, struct statx *)>("statx");
extern "C" __attribute__((visibility("default"))) int statx(int dir, const char *path, int flags, unsigned mask,
                                                            struct statx *buf) {
  lookUp(path);
  return next_statx(dir, path, flags, mask, buf);
}
static const auto next_access = real<int (*)(const char *, int)>("access");
extern "C" __attribute__((visibility("default"))) int access(const char *path, int mode) {
  lookUp(path);
  return next_access(path, mode);
}
static const auto next_realpath = real<char *(*)(const char *, char *)>("realpath");
extern "C" __attribute__((visibility("default"))) char *realpath(const char *path, char *resolved) {
  lookUp(path, true);
  return next_realpath(path, resolved);
}

// A sound output writing a file opens it with fopen, whose own open is not interposed; so does
// the media-information library reading one (through the C++ library's streams).
#define QX_FOPEN(name)                                                                          \
  extern "C" __attribute__((visibility("default"))) FILE *name(const char *path, const char *mode) { \
    static const auto next = real<FILE *(*)(const char *, const char *)>(#name);                \
    if (mode && std::strchr(mode, 'w') && named(path, "sound.wav")) sleepMs(300);               \
    lookUp(path);                                                                               \
    slowOpen(path);                                                                             \
    FILE *f = next(path, mode);                                                                 \
    if (f) track(::fileno(f), path, O_RDONLY); /* its own wait is above */                     \
    return f;                                                                                   \
  }
QX_FOPEN(fopen)
QX_FOPEN(fopen64)

extern "C" __attribute__((visibility("default"))) DIR *opendir(const char *path) {
  static const auto next = real<DIR *(*)(const char *)>("opendir");
  if (namedFrom(path, "slowdir") && onMainThread())
    for (int i = 0; i < 60; ++i) sleepMs(50);
  if (inDeadDir(path)) holdUntilReleased(path);
  return next(path);
}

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

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void *buf, size_t n) {
  static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
  writeTo(fd);
  return next(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t writev(int fd, const struct iovec *iov, int n) {
  static const auto next = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
  writeTo(fd);
  return next(fd, iov, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) {
  static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite64");
  writeTo(fd);
  return next(fd, buf, n, at);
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
  if (fd >= 0 && fd < kMaxFd) {
    kinds[fd] = 0;
    inDeadDirFd[fd] = false;
    slowForTheProgram(fd);
    slowForProgram[fd] = false;
    const unsigned char slow = slowClose[fd].exchange(0);
    // Only off the program's main thread (the window's): the engine closes its file on a thread
    // of its own, and what the window reads of the file besides closes as usual.
    if (slow == 1 && !onMainThread())
      for (int i = 0; i < 100; ++i) sleepMs(50);
    // One call on the file's own descriptor that does not return for 3 s, as a close waiting
    // for its server does: a lock of the file, held meanwhile through a second descriptor that a
    // thread of its own lets go of after 3 s.
    if (slow == 2) {
      char link[64], path[4096];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      const ssize_t n = ::readlink(link, path, sizeof path - 1);
      const int other = n > 0 ? (path[n] = 0, int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC))) : -1;
      if (other >= 0 && ::flock(other, LOCK_EX) == 0) {
        std::thread([other] {
          sleepMs(3000);
          ::syscall(SYS_close, other);
        }).detach();
        ::flock(fd, LOCK_EX);
        ::flock(fd, LOCK_UN);
      } else if (other >= 0) {
        ::syscall(SYS_close, other);
      }
    }
  }
  return next(fd);
}

// A stream's close closes its descriptor inside the C library, past close() above: what was
// noted of the descriptor is forgotten first, so that a later descriptor of the same number made
// without an open (a shared memory segment of the window's drawing, a socket) is an ordinary one.
extern "C" __attribute__((visibility("default"))) int fclose(FILE *f) {
  static const auto next = real<int (*)(FILE *)>("fclose");
  const int fd = f ? ::fileno(f) : -1;
  if (fd >= 0 && fd < kMaxFd) {
    kinds[fd] = 0;
    inDeadDirFd[fd] = false;
    slowForProgram[fd] = false;
    slowClose[fd] = 0;
  }
  return next(f);
}

// A flush once the disk is busy (BLOCKING_READ_SLOW_FLUSH made) takes 3 s.
void flushing() {
  static const char *const busy = std::getenv("BLOCKING_READ_SLOW_FLUSH");
  if (busy && ::syscall(SYS_faccessat, AT_FDCWD, busy, F_OK, 0) == 0) sleepMs(3000);
}

// Looked up as the library loads, as the stats are.
const auto realFsync = real<int (*)(int)>("fsync");
const auto realFdatasync = real<int (*)(int)>("fdatasync");

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  flushing();
  return realFsync(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  flushing();
  return realFdatasync(fd);
}

extern "C" __attribute__((visibility("default"))) void _Exit(int code) noexcept {
  using End = void (*)(int);
  static const auto real = reinterpret_cast<End>(::dlsym(RTLD_NEXT, "_Exit"));
  if (std::getenv("BLOCKING_READ_RELEASE_AT_END") && ::syscall(SYS_gettid) == ::getpid()) {
    if (const char *flag = std::getenv("BLOCKING_READ_DEAD_FLAG")) ::syscall(SYS_unlinkat, AT_FDCWD, flag, 0);
    if (const char *fifo = std::getenv("BLOCKING_READ_RELEASE")) {
      const int fd = int(::syscall(SYS_openat, AT_FDCWD, fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (fd >= 0) {
        static const char bytes[4096] = {};
        ::syscall(SYS_write, fd, bytes, sizeof bytes);
        ::syscall(SYS_close, fd);
      }
    }
    const timespec tenSeconds{10, 0};
    ::nanosleep(&tenSeconds, nullptr);
  }
  real(code);
  __builtin_unreachable();
}
