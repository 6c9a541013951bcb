#pragma once
// The pool for reads of media files: a file's key, its information, covers, sizes, the looks for
// its subtitle and sound-track files, the playlist report's checks. A file on a share that stopped
// answering holds the read made on it for as long as the share is gone; here it holds one of a
// fixed number of threads started once, never a thread of its own, so the process's threads stay
// bounded however many such files are met. Reads wait in a bounded queue; a read that finds it
// full is refused, and the caller goes on with what it knows and says which file was not read.
//
// Beside the pool, two lanes of a few threads of their own for what the user waits for now: one
// for the looks at a name the user just gave, one for the reads before a file opens. Neither
// waits behind the pool's reads of other files, however slow or held they are.
//
// Never destroyed (a read may outlive the static objects at the process's end) and never joined:
// nothing at the exit waits for it. Thread-safe. No call throws: a thread that cannot be started
// leaves the pool smaller (and the read refused when none could be started).
#include "platform/SpareThreads.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace qx::platform {

constexpr int kMediaReadThreads = 4;
// A read running longer than this counts as held by its file.
constexpr int kHeldMs = 2000;
// Reads that wait for a media-read thread; more are refused.
constexpr int kMediaReadQueue = 64;
// Threads of each of the two lanes of what the user waits for (looks, the reads before an open),
// at most; a path has at most two looks running at once (see LookAtPath).
constexpr int kLookThreads = 8;
// Jobs that wait for a thread of such a lane; more are refused.
constexpr int kLookQueue = 16;

// Queues `job` for a media-read thread. False (the job dropped, never run) when the queue is full
// (after dropping the queued jobs no longer wanted) or when no thread could be started.
bool RunMediaRead(std::function<void()> job);
// The same, for a job that becomes pointless when `wanted` turns false (its file was left, its
// owner went): such a job is dropped from the queue unrun, making room for others. `wanted` is
// called on any thread, under the pool's lock: it must be quick and take no lock of its own that
// a job may hold while queueing.
bool RunMediaRead(std::function<void()> job, std::function<bool()> wanted);
// True while every media-read thread is held by a read running over kHeldMs: a read queued now
// waits until one of them returns.
bool MediaReadsHeld();
// Starts the media-read threads and the look lane's now: a thread's start waits while a library
// loads (the renderer's load at the start), and the start's first reads (the settings, the kept
// list, the names on the command line) must not wait for that.
void StartMediaReadThreadsAhead();
// Why a read was refused now, for the caller's message: "every media read is held by files that
// do not answer" or "too many media reads wait".
const char *MediaReadRefusal();

// Queues `job` on the look lane (same contract as RunMediaRead, with the lane's bounds): for a
// look the user waits for now, which must not wait behind other files' reads.
bool RunLookRead(std::function<void()> job, std::function<bool()> wanted = {});
// The same on the lane of the reads before an open (is the file there, its subtitle file beside
// it): files of a dead share opened in turn hold that lane's threads, never the looks'.
bool RunOpenRead(std::function<void()> job, std::function<bool()> wanted = {});

// The lanes, for a caller that waits for a job it queued on one.
enum class TReadLane { Pool, Look, Open };
// True while a thread of `lane` waits for a job: a job queued now begins as soon as the processor
// runs that thread.
bool LaneHasIdleThread(TReadLane lane);

// When a queued job began; set by the job (any thread), read by its waiter.
class TJobStart {
 public:
  void Mark() { at_.store(std::chrono::steady_clock::now().time_since_epoch().count() + 1); }
  bool Begun() const { return at_.load() != 0; }
  std::chrono::steady_clock::time_point At() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at_.load() - 1));
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> at_{0};
};

// Waits for a job queued on `lane` at `asked`; `waitUntil(t)` waits for its result until `t` and
// tells whether it came. The job gets `ms` of its own time, counted from its beginning: a file that
// does not answer is given up `ms` after its call began. A job that has not begun while its lane
// has a thread free for it waits for that thread (the processor is busy, not the file), but not
// past kHeldMs after `asked` (or `ms`, when longer); one that waits behind other jobs is given up
// `ms` after `asked`. True when the result came.
bool WaitForLaneJob(TReadLane lane, std::chrono::steady_clock::time_point asked, int ms, const TJobStart &start,
                    const std::function<bool(std::chrono::steady_clock::time_point)> &waitUntil);

// What a look at a path on the look lane found (one stat, through links).
struct TPathLook {
  bool answered = false;  // false: the look did not end within its wait, or was refused
  bool exists = false;
  bool isDir = false;
  bool isFile = false;  // a regular file
};
// Looks at `path` on the look lane and waits at most `ms` for the answer: a path of a share that
// stopped answering holds that lane's thread, never the caller. For the window's thread, where a
// file named by the user (the command line, a hand-off, a drop) is sorted before it is added; a
// file on a disk that answers is looked at in well under a millisecond, also while the pool's
// reads are slow or held. A path whose earlier look still runs is not looked at twice at once:
// the call shares that look and its wait (unanswered at once once that wait is over); once that
// look has run kHeldMs (its path held it), a new look is made, so a path that answers again is
// seen again (at most two looks of one path run at once).
TPathLook LookAtPath(const QString &path, int ms = 300);

// What a look along a run of paths found (LookForFirstPath).
struct TPathsLook {
  int missing = 0;        // the paths at the run's head answered as not there
  bool found = false;     // the path after them is there
  bool answered = false;  // false: the path after them did not answer in time (nor was it refused)
};
// Looks at `paths` in order, in one job on the look lane, up to the first that is there, waiting
// `ms` of the job's own time (WaitForLaneJob): a long run of entries whose files are gone is asked
// with one round trip, not one each. A path that holds the job ends the answer there; the job
// stops at the next path once its caller has stopped waiting.
TPathsLook LookForFirstPath(const QStringList &paths, int ms);

}  // namespace qx::platform
