// Part of the library preloaded by the stuck-read tests (BlockingRead): where
// BLOCKING_READ_IN_CALL names a folder, an open, a stat (any variant), an access check or a
// readlink of a file in it never returns on the engine's threads (named "mpv/..."), held in
// that very system call, before any descriptor of the file exists, as on a share that stopped
// answering: the kernel shows the call with the file's path. The program's other threads reach
// the file as usual. Each call held adds a byte to the file that BLOCKING_READ_MARK names.
// The calls are handed to a thread of this library (a seccomp filter's user notification),
// which lets each go on (the kernel runs it then) or never answers it.
#include "renderer/HeldCall.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#ifdef __x86_64__
namespace {

char folder[PATH_MAX];
char mark[PATH_MAX];

// The NUL-ended string at `address` in the process `pid`, read page by page; empty when unread.
void readString(pid_t pid, uint64_t address, char *out, size_t size) {
  out[0] = 0;
  iovec from[2];
  const size_t first = std::min<size_t>(size - 1, 4096 - address % 4096);
  from[0] = {reinterpret_cast<void *>(address), first};
  from[1] = {reinterpret_cast<void *>(address + first), size - 1 - first};
  iovec into{out, size - 1};
  const ssize_t n = ::syscall(SYS_process_vm_readv, pid, &into, 1, from, from[1].iov_len ? 2 : 1, 0);
  out[n > 0 ? n : 0] = 0;
}

// Whether the thread `tid` is one of the engine's.
bool engineThread(pid_t tid) {
  char path[64], name[17] = {};
  std::snprintf(path, sizeof path, "/proc/%d/comm", int(tid));
  const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
  if (fd < 0) return false;
  ::syscall(SYS_read, fd, name, sizeof name - 1);
  ::syscall(SYS_close, fd);
  return std::strncmp(name, "mpv/", 4) == 0;
}

// Answers the calls handed over (the listener's descriptor comes through the pipe `arg`): lets
// each go on unless it is on a file of the folder on one of the engine's threads. Runs without
// the filter (it was started before it), so its own opens are never handed over.
void *answer(void *arg) {
  int listener = -1;
  if (::syscall(SYS_read, int(intptr_t(arg)), &listener, sizeof listener) != sizeof listener) return nullptr;
  const size_t length = std::strlen(folder);
  for (;;) {
    seccomp_notif call;
    std::memset(&call, 0, sizeof call);
    if (::syscall(SYS_ioctl, listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
    char path[PATH_MAX];
    path[0] = 0;
    for (const km::PathCall &c : km::kPathCalls)
      if (c.nr == call.data.nr) readString(pid_t(call.pid), call.data.args[c.pathArg], path, sizeof path);
    if (std::strncmp(path, folder, length) == 0 && path[length] == '/' && engineThread(pid_t(call.pid))) {
      if (*mark) {
        const int m = int(::syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (m >= 0) {
          ::syscall(SYS_write, m, "x", 1);
          ::syscall(SYS_close, m);
        }
      }
      continue;  // never answered: the call waits for good
    }
    seccomp_notif_resp go;
    std::memset(&go, 0, sizeof go);
    go.id = call.id;
    go.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ::syscall(SYS_ioctl, listener, SECCOMP_IOCTL_NOTIF_SEND, &go);
  }
}

// Before any thread of the program runs: starts the answering thread, then hands the calls of
// this thread and of every thread started after over to it.
__attribute__((constructor)) void holdInCall() {
  const char *held = std::getenv("BLOCKING_READ_IN_CALL");
  if (!held || !*held || std::strlen(held) >= sizeof folder) return;
  std::strcpy(folder, held);
  if (const char *m = std::getenv("BLOCKING_READ_MARK"); m && std::strlen(m) < sizeof mark) std::strcpy(mark, m);
  int ends[2];
  pthread_t thread;
  if (::pipe2(ends, O_CLOEXEC) != 0 || ::pthread_create(&thread, nullptr, answer, reinterpret_cast<void *>(intptr_t(ends[0]))) != 0)
    return;
  constexpr int n = int(std::size(km::kPathCalls));
  std::vector<sock_filter> code = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, n + 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u /* x32 */, n, 0),
  };
  for (int i = 0; i < n; ++i) code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(km::kPathCalls[i].nr), static_cast<unsigned char>(n - i), 0));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  int listener = -1;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
    listener = int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  if (listener < 0) std::fprintf(stderr, "BlockingRead: no calls can be held in the kernel: %s\n", std::strerror(errno));
  ::syscall(SYS_write, ends[1], &listener, sizeof listener);
}

}  // namespace
#endif
