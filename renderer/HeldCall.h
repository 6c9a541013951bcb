#pragma once
// Which file a thread of this process is held in a system call on, told from the call the
// kernel shows for it (its /proc "syscall" line).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/syscall.h>

namespace km {

// The calls given a path, and which of their arguments it is: the second, after the folder
// descriptor it is relative to, or the first.
struct PathCall {
  long nr;
  int pathArg;
};
inline constexpr PathCall kPathCalls[] = {
    {SYS_openat, 1}, {SYS_newfstatat, 1}, {SYS_statx, 1}, {SYS_faccessat, 1}, {SYS_readlinkat, 1},
#ifdef SYS_faccessat2
    {SYS_faccessat2, 1},
#endif
#ifdef SYS_openat2
    {SYS_openat2, 1},
#endif
#ifdef SYS_open
    {SYS_open, 0}, {SYS_stat, 0}, {SYS_lstat, 0}, {SYS_access, 0}, {SYS_readlink, 0},
#endif
};

// The NUL-ended string at `address` in this process's own memory, of at most `max` bytes,
// copied through the kernel: a pointer that is no longer valid (its memory unmapped since)
// gives none, never a fault; so does one that no NUL ends within `max` bytes.
std::optional<std::string> ownString(uintptr_t address, size_t max = PATH_MAX);

// The file that a call, given as its /proc "syscall" line ("<nr> <arguments...> <sp> <pc>",
// numbers in hex), is on: the path that an open, a stat, an access check or a readlink was
// given (a relative one joined to its folder), else the descriptor that is the call's first
// argument (a read, a close, a lock) resolved through /proc/self/fd. Empty when neither names one.
std::string fileOfCall(const std::string &call);

}  // namespace km
