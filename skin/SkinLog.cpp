#include "skin/SkinLog.h"

#include <QtGlobal>

#include <mutex>
#include <utility>

// The session log lives in core; it is linked into the player whenever core is. Declared weak
// here so the readers also link into programs without it.
void LogMsgW(const QString &text) __attribute__((weak));

namespace {
std::mutex &SinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const QString &)> &Sink() {
  static std::function<void(const QString &)> s;
  return s;
}
}  // namespace

void SkinLog(const QString &text) {
  if (LogMsgW)
    LogMsgW(text);
  std::function<void(const QString &)> sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  if (sink)
    sink(text);
}

std::function<void(const QString &)> SetSkinLogSink(std::function<void(const QString &)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}
