#pragma once
// Opening a regular file so that nothing blocks: header only, so that the renderer library,
// which links none of the player's libraries, opens the files it is handed the same way.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qx::platform {

// Whether the open file `fd` lies on one of the kernel's pseudo file systems: their files
// report themselves regular, often with a size of 0, and a read may block for good (/proc/kmsg)
// or hand out more than the size said.
inline bool onPseudoFileSystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x62656570:  // configfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x6165676c:  // pstore
    case 0xde5e81e4:  // efivarfs
    case 0x42494e4d:  // binfmt_misc
      return true;
    default:
      return false;
  }
}

// Why an open of `path` by openRegularFd failed.
enum class RegularFdRefusal { None, CannotOpen, NotRegular, PseudoFile };

// Opens `path` (a link is followed) read-only when it is a regular file outside the pseudo
// file systems; -1 otherwise, with the reason in `refusal` (errno tells why for CannotOpen).
// Neither the check nor the open blocks: a FIFO or device is refused by its kind before it is
// opened, and the open itself does not wait in case the name was swapped for one since; what
// was opened is checked again. Reads of the regular file that is returned do not block.
inline int openRegularFd(const char *path, RegularFdRefusal *refusal = nullptr) {
  const auto refuse = [&](RegularFdRefusal why) {
    if (refusal) *refusal = why;
    return -1;
  };
  struct stat st;
  if (::stat(path, &st) != 0) return refuse(RegularFdRefusal::CannotOpen);
  if (!S_ISREG(st.st_mode)) return refuse(RegularFdRefusal::NotRegular);
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse(RegularFdRefusal::CannotOpen);
  RegularFdRefusal why = RegularFdRefusal::None;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) why = RegularFdRefusal::NotRegular;
  else if (onPseudoFileSystem(fd)) why = RegularFdRefusal::PseudoFile;
  if (why != RegularFdRefusal::None) {
    ::close(fd);
    return refuse(why);
  }
  if (refusal) *refusal = RegularFdRefusal::None;
  return fd;
}

}  // namespace qx::platform
