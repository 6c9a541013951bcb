/*
 * Passes each skin log line to the session log first and then to an optional observer kept in one
 * mutex-guarded slot.
 */
#include "skin/SkinLog.h"

#include "core/SessionLog.h"

#include <mutex>
#include <utility>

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
  LogMsgW(text);
  std::function<void(const QString &)> sink;
  {
    // Copied under the lock but called outside it, so a sink may itself log or be replaced without
    // deadlock.
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  if (sink) sink(text);
}

std::function<void(const QString &)> SetSkinLogSink(std::function<void(const QString &)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}
