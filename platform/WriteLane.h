#pragma once
// The write lane: the file calls of the player's own saves (the settings, the settings store,
// the kept list, the per-file settings, the histories, the recent folders) run on one thread of
// their own, in the order they were asked for. A data folder on a share that stopped answering,
// or a file of it that is a link to anything, holds that thread, never the window's: the
// window's thread hands over the bytes already made and waits for the write a bounded time.
//
// During play that wait is kWindowWriteWaitMs at most, and none at all while a write handed over
// earlier is held (it ran longer than that). At the exit the waits together take no longer than
// the exit's budget (LimitWriteWaits), so its saves end in time whatever a file does, while a
// slow save may use what the others left. A write given up by its waiter still runs when its
// turn comes; until it has run, its file stays as it was (the saves replace whole files by a
// rename). The waiter says what was not saved.
//
// Process-wide and thread-safe. The lane's thread is never destroyed: it may be held in a call
// on a file while the process ends. Waits off the window's thread are not bounded here.
#include <chrono>
#include <functional>

namespace qx::platform {

// The longest the window's thread waits for one write during play.
constexpr int kWindowWriteWaitMs = 300;

// Starts the lane's threads now: a thread's start waits while a library loads (the renderer's,
// at the start), and a save asked for then must not wait for that.
void StartWriteLaneAhead();

// Runs `job` on the lane after the jobs queued before it, and waits for its end at most
// `waitMs` (negative: without a limit), on the window's thread by the rules above. True when it
// ended within the wait; false when it did not (it still runs in its turn: what it writes must be
// owned by it, never by the caller's stack). On the lane's own thread `job` runs at once.
bool RunOnWriteLane(std::function<void()> job, int waitMs);

// Waits for a write of the player's files that runs elsewhere (a writer's own worker) by the
// same rules: `wait` is given the longest it may take in ms (negative: no limit) and says whether
// what it waited for ended. Its result is returned.
bool WaitForWrite(const std::function<bool(int)> &wait, int waitMs);

// Whether the calling thread is the lane's.
bool OnWriteLane();
// Whether the calling thread is the window's (the application's own thread).
bool OnWindowThread();

// The exit begins: from now on the window's waits for writes (RunOnWriteLane, WaitForWrite)
// take together no longer than `total`. A later call keeps the first budget.
void LimitWriteWaits(std::chrono::milliseconds total);

// Whether the exit's budget is set (LimitWriteWaits): the exit has begun.
bool WriteWaitsLimited();

// The longest a wait of at most `waitMs` (negative: none) may take now on the calling thread by
// those rules (negative: no limit); 0 once the exit's budget is spent.
int WriteWaitLeft(int waitMs);

// Flushes what was written through `fd`, a file of the player's own, to the disk (fsync) before a
// save puts it in place, on the lane's second thread (started with the lane, so no thread is
// started for it while a library loads; flushes run there in order), and waits for that until
// the exit begins (LimitWriteWaits): from then on no flush is waited for, the save goes on at once
// and the flush behind it. A disk busy with other writes takes seconds to flush one file; what
// was written is with the system by then, which writes it back whether or not the process still
// runs, so the exit's saves land in time. False when the flush failed. `fd` stays the caller's.
// The files the user names are flushed by their own writer: one held by a share that stopped
// answering must not hold the flushes of the player's own files.
bool FlushUnlessExit(int fd);

}  // namespace qx::platform
