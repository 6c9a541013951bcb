// Which file a thread of the process is held in a call on: the path an open or a stat was given
// is read from the process's own memory through the kernel, so a pointer gone stale (the call
// returned and freed it meanwhile) gives nothing rather than a crash, and a thread held in the
// open of a file, before any descriptor of it exists, is named by that file.
#include "renderer/HeldCall.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::string callOf(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  std::getline(in, line);
  return line;
}

std::string hex(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// Two pages, the second unmapped after `text` is written to end at the first one's end.
struct EdgeOfMemory {
  explicit EdgeOfMemory(const char *text, bool ended) {
    page = size_t(::sysconf(_SC_PAGESIZE));
    base = static_cast<char *>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const size_t n = std::strlen(text) + (ended ? 1 : 0);
    at = base + page - n;
    std::memcpy(at, text, n);
    ::munmap(base + page, page);
  }
  ~EdgeOfMemory() { ::munmap(base, page); }
  size_t page;
  char *base;
  char *at;
};

TEST(HeldCall, OwnStringsAreReadWithinTheirMemoryOnly) {
  {
    const EdgeOfMemory m("/share/ended.srt", true);
    EXPECT_EQ(km::ownString(uintptr_t(m.at)), std::optional<std::string>("/share/ended.srt"))
        << "a string ending right before unmapped memory";
  }
  {
    const EdgeOfMemory m("/share/unended", false);
    EXPECT_EQ(km::ownString(uintptr_t(m.at)), std::nullopt) << "a string running into unmapped memory";
  }
  {
    const EdgeOfMemory m("", true);
    EXPECT_EQ(km::ownString(uintptr_t(m.base + m.page)), std::nullopt) << "a pointer into memory unmapped since";
    EXPECT_EQ(km::ownString(uintptr_t(m.at)), std::optional<std::string>("")) << "an empty string";
  }
  const std::string longer(PATH_MAX + 10, 'a');
  EXPECT_EQ(km::ownString(uintptr_t(longer.c_str())), std::nullopt) << "no end within PATH_MAX";
  EXPECT_EQ(km::ownString(uintptr_t(longer.c_str()), 5), std::nullopt);
  EXPECT_EQ(km::ownString(0), std::nullopt);
  EXPECT_EQ(km::ownString(~uintptr_t(0) - 3), std::nullopt) << "at the end of the address space";
}

// Calls as the kernel shows them, with paths in this process's memory: the file each is on.
TEST(HeldCall, TheFileOfACallIsItsPathOrItsDescriptor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = QDir(dir.path()).canonicalPath().toStdString();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string absolute = folder + "/subs.srt";
  const char relative[] = "sound.mka", empty[] = "";
  const EdgeOfMemory stale("", true);
  const std::string fdText = hex(reinterpret_cast<void *>(uintptr_t(fd)));
  const std::string tail = " 0x0 0x0 0x0 0x0 0x7ffc00000000 0x7f0000000000";
  const struct {
    const char *what;
    std::string call;
    std::string file;
  } cases[] = {
      {"openat of an absolute path", std::to_string(SYS_openat) + " 0xffffff9c " + hex(absolute.c_str()) + tail, absolute},
      {"openat relative to a folder", std::to_string(SYS_openat) + " " + fdText + " " + hex(relative) + tail, folder + "/sound.mka"},
      {"stat (newfstatat) of a path", std::to_string(SYS_newfstatat) + " 0xffffff9c " + hex(absolute.c_str()) + tail, absolute},
      {"fstat (newfstatat, empty path)", std::to_string(SYS_newfstatat) + " " + fdText + " " + hex(empty) + tail, folder},
      {"statx", std::to_string(SYS_statx) + " 0xffffff9c " + hex(absolute.c_str()) + tail, absolute},
      {"faccessat", std::to_string(SYS_faccessat) + " 0xffffff9c " + hex(absolute.c_str()) + tail, absolute},
      {"open", std::to_string(SYS_open) + " " + hex(absolute.c_str()) + tail, absolute},
      {"stat", std::to_string(SYS_stat) + " " + hex(absolute.c_str()) + tail, absolute},
      {"lstat", std::to_string(SYS_lstat) + " " + hex(absolute.c_str()) + tail, absolute},
      {"access", std::to_string(SYS_access) + " " + hex(absolute.c_str()) + tail, absolute},
      {"readlink", std::to_string(SYS_readlink) + " " + hex(absolute.c_str()) + tail, absolute},
      {"open of a stale pointer", std::to_string(SYS_openat) + " 0xffffff9c " + hex(stale.base + stale.page) + tail, ""},
      {"stat of a stale pointer", std::to_string(SYS_stat) + " " + hex(stale.base + stale.page) + tail, ""},
      {"read of a descriptor", std::to_string(SYS_read) + " " + fdText + tail, folder},
      {"read of no descriptor", std::to_string(SYS_read) + " 0xfffffff7" + tail, ""},
      {"a thread running", "running", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(km::fileOfCall(c.call), c.file) << c.what << ": " << c.call;
  ::close(fd);
}

// A thread held in the open of a FIFO nobody writes to waits in the kernel's openat before any
// descriptor exists: the kernel shows that call, which names the FIFO.
TEST(HeldCall, AThreadHeldInAnOpenIsNamedByItsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string fifo = QDir(dir.path()).canonicalPath().toStdString() + "/dead.srt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<pid_t> tid{0};
  std::thread opener([&] {
    tid = pid_t(::syscall(SYS_gettid));
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  });
  QElapsedTimer t;
  t.start();
  std::string call;
  while (t.elapsed() < 20000 && (!tid || call.rfind(std::to_string(SYS_openat) + " ", 0) != 0)) {
    QThread::msleep(5);
    if (tid) call = callOf(tid);
  }
  EXPECT_EQ(km::fileOfCall(call), fifo) << call;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // lets the open return
  opener.join();
  if (writer >= 0) ::close(writer);
}

}  // namespace
