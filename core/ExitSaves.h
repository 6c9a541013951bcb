#pragma once
// The saves of the player's exit (per-file settings, kept list, settings, history, the settings
// store) and the watchdog that ends a process whose exit does not end: the watchdog never ends
// the process while those saves run, and counts its delay again from their end, so a process
// held by something else after the saves still ends. The saves themselves are bounded: each
// waits for its write within the budget LimitSaves sets at the exit's start.
// Process-wide and thread-safe: the exit saves on the GUI thread, the watchdog waits on a thread
// of its own.
#include <chrono>
#include <functional>
#include <optional>

class TExitSaves {
 public:
  using Clock = std::chrono::steady_clock;

  // Held by the exit for as long as it saves what the player keeps (it may nest). A watchdog
  // that is due when a scope begins ends the process before the scope's saves start.
  class TScope {
   public:
    TScope();
    ~TScope();
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;
  };

  // Ends the process with exit code 1 (after a line in the session log) `delay` after now, or,
  // where the exit's saves run then or later, `delay` after the last of them has ended.
  static void EndProcessLater(std::chrono::milliseconds delay);

  // The exit's own end: `delay` after the exit's saves (a scope begun after this call) end, the
  // process ends with the exit code `code()` gives then, after a line in the session log,
  // whatever still runs or waits at that moment (a thread held by a file, a join of one): the
  // exit never waits on more than its saves.
  static void EndExitAfterSaves(std::chrono::milliseconds delay, std::function<int()> code);
  // Starts the thread that serves the watchdogs now: a thread's start waits while a library loads
  // (the renderer's load at the start), and an exit asked for then must not wait for it.
  static void StartWatchAhead();

  // The exit begins: from now on the waits of its saves for their writes (the write lane's,
  // WriteLane.h) take together no longer than kSavesBudget, so the exit ends in time whatever a
  // file does; a save given up then leaves its file as it was and is logged. A later call keeps
  // the first budget.
  static constexpr std::chrono::milliseconds kSavesBudget{550};
  static void LimitSaves();

  // When a watchdog started at `armed` ends the process: never while saves run (`saving`);
  // else `delay` after `armed` or after the end of the last saves (`savesEnded`), the later.
  static std::optional<Clock::time_point> Deadline(Clock::time_point armed, std::chrono::milliseconds delay,
                                                   bool saving, std::optional<Clock::time_point> savesEnded);
};
