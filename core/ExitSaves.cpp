#include "core/ExitSaves.h"

#include "core/SessionLog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

struct TSavesState {
  std::mutex m;
  std::condition_variable changed;
  int running = 0;  // open scopes
  std::optional<TExitSaves::Clock::time_point> lastEnded;
};

TSavesState &state() {
  // Never destroyed: a watchdog thread may still wait on it while the process ends.
  static auto *s = new TSavesState;
  return *s;
}

}  // namespace

TExitSaves::TScope::TScope() {
  TSavesState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.running;
  s.changed.notify_all();
}

TExitSaves::TScope::~TScope() {
  TSavesState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  if (--s.running == 0) s.lastEnded = Clock::now();
  s.changed.notify_all();
}

std::optional<TExitSaves::Clock::time_point> TExitSaves::Deadline(Clock::time_point armed,
                                                                   std::chrono::milliseconds delay, bool saving,
                                                                   std::optional<Clock::time_point> savesEnded) {
  if (saving) return std::nullopt;
  const Clock::time_point from = savesEnded && *savesEnded > armed ? *savesEnded : armed;
  return from + delay;
}

namespace {

// Waits until the deadline of a watchdog armed now, then ends the process with `line` logged.
// With `afterSaves`, not before saves begun after now have ended.
void watch(std::chrono::milliseconds delay, const char *line, std::function<int()> code, bool afterSaves) {
  const TExitSaves::Clock::time_point armed = TExitSaves::Clock::now();
  std::thread([armed, delay, line, afterSaves, code = std::move(code)] {
    TSavesState &s = state();
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
      const bool waitForSaves = afterSaves && !(s.lastEnded && *s.lastEnded >= armed);
      const auto due = TExitSaves::Deadline(armed, delay, s.running > 0 || waitForSaves, s.lastEnded);
      if (!due) s.changed.wait(lock);
      else if (TExitSaves::Clock::now() < *due) s.changed.wait_until(lock, *due);
      else break;
    }
    // The lock stays held: no save begins while the process ends.
    const int exitCode = code();
    LogMsg(line);
    CloseSessionLog();
    ::_exit(exitCode);
  }).detach();
}

}  // namespace

void TExitSaves::EndProcessLater(std::chrono::milliseconds delay) {
  watch(delay, "!The exit did not end the process in time: it ends now", [] { return 1; }, false);
}

void TExitSaves::EndExitAfterSaves(std::chrono::milliseconds delay, std::function<int()> code) {
  watch(delay, "=== The exit's saves have ended: the process ends", std::move(code), true);
}
