#pragma once
// The pool for reads of media files: a file's key, its information, covers, sizes, the looks for
// its subtitle and sound-track files, the playlist report's checks. A file on a share that stopped
// answering holds the read made on it for as long as the share is gone; here it holds one of a
// fixed number of threads started once, never a thread of its own, so the process's threads stay
// bounded however many such files are met. When every thread is held that way, new reads wait in
// a short queue; when that is full too, they are refused and the caller goes on with what it knows
// (and says that the files do not answer).
//
// Never destroyed (a read may outlive the static objects at the process's end). Thread-safe. No
// call throws: a thread that cannot be started leaves the pool smaller (and the read refused when
// none could be started).
#include <functional>
#include <memory>

class QObject;
class QString;

namespace qx::platform {

constexpr int kMediaReadThreads = 4;
// A read running longer than this counts as held by its file.
constexpr int kHeldMs = 2000;
// Reads that wait while every thread is held; more are refused.
constexpr int kMediaReadQueue = 16;

// Queues `job` for a media-read thread. False (the job dropped) when every thread is held by a
// read that has run over kHeldMs and the queue is full, or when no thread could be started.
bool RunMediaRead(std::function<void()> job);
// The same, for a job that becomes pointless when `wanted` turns false (its file was left, its
// owner went): such a job is dropped from the queue unrun, making room for others. `wanted` is
// called on any thread, under the pool's lock: it must be quick and take no lock of its own that
// a job may hold while queueing.
bool RunMediaRead(std::function<void()> job, std::function<bool()> wanted);
// True while every media-read thread is held by a read running over kHeldMs: a read queued now
// waits until one of them returns.
bool MediaReadsHeld();

// What a look at a path on a media-read thread found (one stat, through links).
struct TPathLook {
  bool answered = false;  // false: the look did not end within its wait, or was refused
  bool exists = false;
  bool isDir = false;
  bool isFile = false;  // a regular file
};
// Looks at `path` on a media-read thread and waits at most `ms` for the answer: a path of a
// share that stopped answering holds that thread, never the caller. For the window's thread,
// where a file named by the user (the command line, a hand-off, a drop) is sorted before it is
// added; a file on a disk that answers is looked at in well under a millisecond. While every
// reader is held, the look runs on one of a few threads of its own (none left: unanswered at
// once); a path whose earlier look still runs is not waited for again (unanswered at once).
TPathLook LookAtPath(const QString &path, int ms = 300);

// Like TOffThreadJobs (SpareThreads.h) on the media-read threads: the step a job returns runs on
// the GUI thread in `owner`'s context while this object lives; a step that comes after its
// destruction is dropped, and a job still queued then is dropped unrun. Made and destroyed on the
// GUI thread; Run from any thread.
class TMediaReads {
 public:
  explicit TMediaReads(QObject *owner);
  ~TMediaReads();
  TMediaReads(const TMediaReads &) = delete;
  TMediaReads &operator=(const TMediaReads &) = delete;
  // False when the job could not be queued (see RunMediaRead): it never runs. `wanted`, when given,
  // is asked as RunMediaRead's is (on any thread, under the pool's lock: quick, lock-free).
  bool Run(std::function<std::function<void()>()> job, std::function<bool()> wanted = {}) const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

}  // namespace qx::platform
