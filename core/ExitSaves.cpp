#include "core/ExitSaves.h"

#include "core/SessionLog.h"
#include "platform/WriteLane.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct TSavesState {
  std::mutex m;
  std::condition_variable changed;
  int running = 0;  // open scopes
  std::optional<TExitSaves::Clock::time_point> lastEnded;
  // The watchdogs armed, all served by one thread started once.
  struct Watch {
    TExitSaves::Clock::time_point armed;
    std::chrono::milliseconds delay;
    const char *line;
    std::function<int()> code;
    bool afterSaves;
  };
  std::vector<Watch> watches;
  bool watcherStarted = false;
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

// The watchdogs' thread: ends the process at the first deadline due, with that watchdog's line
// logged. The lock stays held then: no save begins while the process ends.
[[noreturn]] void serveWatches() {
  TSavesState &s = state();
  std::unique_lock<std::mutex> lock(s.m);
  for (;;) {
    std::optional<TExitSaves::Clock::time_point> earliest;
    for (const TSavesState::Watch &w : s.watches) {
      const bool waitForSaves = w.afterSaves && !(s.lastEnded && *s.lastEnded >= w.armed);
      const auto due = TExitSaves::Deadline(w.armed, w.delay, s.running > 0 || waitForSaves, s.lastEnded);
      if (!due) continue;
      if (TExitSaves::Clock::now() >= *due) {
        const int exitCode = w.code();
        LogMsg(w.line);
        CloseSessionLog();
        ::_exit(exitCode);
      }
      if (!earliest || *due < *earliest) earliest = due;
    }
    if (earliest) s.changed.wait_until(lock, *earliest);
    else s.changed.wait(lock);
  }
}

// Starts the watchdogs' thread unless it runs; called with the lock held.
void startWatcherLocked(TSavesState &s) {
  if (s.watcherStarted) return;
  s.watcherStarted = true;
  std::thread(serveWatches).detach();
}

// Arms a watchdog now: the process ends `delay` after now, or with `afterSaves` after the saves
// begun after now have ended, whatever runs then.
void watch(std::chrono::milliseconds delay, const char *line, std::function<int()> code, bool afterSaves) {
  TSavesState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  s.watches.push_back({TExitSaves::Clock::now(), delay, line, std::move(code), afterSaves});
  startWatcherLocked(s);
  s.changed.notify_all();
}

}  // namespace

void TExitSaves::EndProcessLater(std::chrono::milliseconds delay) {
  watch(delay, "!The exit did not end the process in time: it ends now", [] { return 1; }, false);
}

void TExitSaves::EndExitAfterSaves(std::chrono::milliseconds delay, std::function<int()> code) {
  watch(delay, "=== The exit's saves have ended: the process ends", std::move(code), true);
}

void TExitSaves::StartWatchAhead() {
  TSavesState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  startWatcherLocked(s);
}

void TExitSaves::LimitSaves() { qx::platform::LimitWriteWaits(kSavesBudget); }
