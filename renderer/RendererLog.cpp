#include "renderer/RendererLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>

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
  if (!path.empty()) logFile = std::fopen(path.c_str(), "a");
}

void logLine(const std::string &line) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (!logFile) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  std::fprintf(logFile, "%s %s\n", stamp, line.c_str());
  std::fflush(logFile);
}

}  // namespace km
