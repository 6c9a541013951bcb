/*
 * Serves local files to mpv through read-only stream callbacks over a plain file descriptor.
 * regularFileUrl() puts the prefix on a path, openFn() strips it and opens the file, and the
 * descriptor then travels as the cookie through reads, seeks and the size query until closeFn()
 * closes it. readFirstLine() and blockingCompanionBeside() use the same opening function directly,
 * outside mpv.
 */
#include "renderer/RegularFileStream.h"

#include "platform/RegularFd.h"

#include <mpv/stream_cb.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace km {

namespace {

constexpr char kProtocol[] = "qxfile";
constexpr char kPrefix[] = "qxfile://";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

// The file descriptor travels as the stream's cookie.
int fdOf(void *cookie) { return int(reinterpret_cast<intptr_t>(cookie)); }

int64_t readFn(void *cookie, char *buf, uint64_t nbytes) {
  for (;;) {
    const ssize_t n = ::read(fdOf(cookie), buf, size_t(nbytes));
    if (n >= 0) return n;
    // A read interrupted by a signal is repeated; a result of 0 goes back to mpv as end of file.
    if (errno != EINTR) return -1;
  }
}

int64_t seekFn(void *cookie, int64_t offset) {
  const off_t at = ::lseek(fdOf(cookie), off_t(offset), SEEK_SET);
  return at < 0 ? int64_t(MPV_ERROR_GENERIC) : int64_t(at);
}

int64_t sizeFn(void *cookie) {
  struct stat st;
  return ::fstat(fdOf(cookie), &st) == 0 ? int64_t(st.st_size) : int64_t(MPV_ERROR_UNSUPPORTED);
}

void closeFn(void *cookie) { ::close(fdOf(cookie)); }

int openFn(void *, char *uri, mpv_stream_cb_info *info) {
  const std::string path = pathOfRegularFileUrl(uri);
  const int fd = qx::platform::openRegularFd(path.c_str());
  if (fd < 0) return MPV_ERROR_LOADING_FAILED;
  // From here the stream owns the descriptor, and closeFn() releases it.
  info->cookie = reinterpret_cast<void *>(intptr_t(fd));
  info->read_fn = readFn;
  info->seek_fn = seekFn;
  info->size_fn = sizeFn;
  info->close_fn = closeFn;
  return 0;
}

}  // namespace

bool registerRegularFileProtocol(mpv_handle *mpv) {
  return mpv && mpv_stream_cb_add_ro(mpv, kProtocol, nullptr, openFn) >= 0;
}

std::string regularFileUrl(const std::string &path) {
  // A URL ("scheme://...") is left to its own protocol; everything else is a local path.
  const size_t colon = path.find("://");
  if (colon != std::string::npos && colon > 0 && path.find('/') > colon) return path;
  return kPrefix + path;
}

std::string pathOfRegularFileUrl(const std::string &name) {
  return name.compare(0, kPrefixLength, kPrefix) == 0 ? name.substr(kPrefixLength) : name;
}

bool readFirstLine(const std::string &path, std::string &line) {
  const int fd = qx::platform::openRegularFd(path.c_str());
  if (fd < 0) return false;
  char buf[4096];
  // One read of up to 4096 bytes: a longer first line is cut there. A file that starts with a line
  // end gives true with an empty line.
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return false;
  line.assign(buf, size_t(n));
  const size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return true;
}

bool blockingCompanionBeside(const std::string &mediaPath, std::string *which) {
  const size_t slash = mediaPath.rfind('/');
  if (slash == std::string::npos || mediaPath.find("://") != std::string::npos) return false;
  const std::string dir = slash == 0 ? "/" : mediaPath.substr(0, slash);
  const std::string name = mediaPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // "<name>." starts every name the search could take (it ignores letter case).
  const std::string stem = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".";
  DIR *d = ::opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (const dirent *e = ::readdir(d)) {
    // The media itself is skipped by its exact name. For "film.mkv" the stem is "film.", so
    // "Film.mka" is examined and "film2.mka" is not.
    if (name == e->d_name || ::strncasecmp(e->d_name, stem.c_str(), stem.size()) != 0) continue;
    const std::string path = dir + "/" + e->d_name;
    // A folder is refused by mpv after its open, which does not wait.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    qx::platform::RegularFdRefusal refusal;
    // Opened just to learn the reason for a refusal; a descriptor that is obtained is closed at
    // once.
    const int fd = qx::platform::openRegularFd(path.c_str(), &refusal);
    if (fd >= 0) ::close(fd);
    // A file that cannot be opened (gone, unreadable) cannot block either.
    if (refusal != qx::platform::RegularFdRefusal::NotRegular && refusal != qx::platform::RegularFdRefusal::PseudoFile)
      continue;
    if (which) *which = e->d_name;
    found = true;
    break;
  }
  ::closedir(d);
  return found;
}

}  // namespace km
