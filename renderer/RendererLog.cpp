#include "renderer/RendererLog.h"

#include "platform/AddressPasswords.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace km {

namespace {
std::mutex logMutex;
std::FILE *logFile = nullptr;
std::string logPath;
}  // namespace

void setLogFile(const std::string &path) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (path == logPath) return;
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
  logPath = path;
  if (path.empty()) return;
  // The log names the files played: for the user's eyes alone (0600, also when it was there).
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::fchmod(fd, 0600) != 0) { /* another user's file: left as it is */ }
  logFile = ::fdopen(fd, "a");
  if (!logFile) ::close(fd);
}

void logLine(const std::string &line) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (!logFile) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  std::fprintf(logFile, "%s %s\n", stamp, qx::platform::withoutPasswords(line).c_str());
  std::fflush(logFile);
}

}  // namespace km
