#include "renderer/HeldCall.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace km {

namespace {

// The target of a link of /proc ("/proc/self/fd/3", "/proc/self/cwd").
std::string linkTarget(const std::string &link) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 && size_t(n) < sizeof target ? std::string(target, size_t(n)) : std::string();
}

std::string fileOfDescriptor(long fd) {
  return fd >= 0 && fd <= 1 << 20 ? linkTarget("/proc/self/fd/" + std::to_string(fd)) : std::string();
}

}  // namespace

std::optional<std::string> ownString(uintptr_t address, size_t max) {
  if (!address || !max) return std::nullopt;
  // Read page by page: a copy that meets an unmapped page stops there, with what came before.
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  std::vector<char> text(max);
  std::vector<iovec> from;
  for (size_t done = 0; done < max;) {
    const uintptr_t at = address + done;
    if (at < address) break;  // past the end of the address space
    const size_t n = std::min<size_t>(max - done, size_t(page - at % page));
    from.push_back({reinterpret_cast<void *>(at), n});
    done += n;
  }
  iovec into{text.data(), max};
  const ssize_t n = ::process_vm_readv(::getpid(), &into, 1, from.data(), from.size(), 0);
  if (n <= 0) return std::nullopt;
  const size_t length = ::strnlen(text.data(), size_t(n));
  if (length == size_t(n)) return std::nullopt;
  return std::string(text.data(), length);
}

std::string fileOfCall(const std::string &call) {
  std::istringstream in(call);
  long nr = -1;
  in >> nr;
  std::vector<unsigned long> args;
  for (std::string word; args.size() < 6 && in >> word;) args.push_back(std::strtoul(word.c_str(), nullptr, 16));
  if (nr < 0 || args.empty()) return std::string();
  for (const PathCall &c : kPathCalls) {
    if (c.nr != nr) continue;
    if (size_t(c.pathArg) >= args.size()) return std::string();
    // A folder descriptor is an int: only its register's low half counts.
    const int dir = c.pathArg == 0 ? AT_FDCWD : int(uint32_t(args[0]));
    const std::optional<std::string> read = ownString(args[size_t(c.pathArg)]);
    if (!read) return std::string();
    const std::string &path = *read;
    if (!path.empty() && path[0] == '/') return path;
    const std::string folder = dir == AT_FDCWD ? linkTarget("/proc/self/cwd") : fileOfDescriptor(dir);
    // An empty path (AT_EMPTY_PATH: a stat of a descriptor) is on the folder descriptor itself.
    if (path.empty()) return c.pathArg == 0 || dir == AT_FDCWD ? std::string() : folder;
    return folder.empty() ? std::string() : folder + '/' + path;
  }
  return fileOfDescriptor(long(args[0]));
}

}  // namespace km
