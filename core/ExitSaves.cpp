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

void TExitSaves::EndProcessLater(std::chrono::milliseconds delay) {
  const Clock::time_point armed = Clock::now();
  std::thread([armed, delay] {
    TSavesState &s = state();
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
      const auto due = Deadline(armed, delay, s.running > 0, s.lastEnded);
      if (!due) s.changed.wait(lock);
      else if (Clock::now() < *due) s.changed.wait_until(lock, *due);
      else break;
    }
    // The lock stays held: no save begins while the process ends.
    LogMsg("!The exit did not end the process in time: it ends now");
    CloseSessionLog();
    ::_exit(1);
  }).detach();
}
