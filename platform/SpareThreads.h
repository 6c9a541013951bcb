#pragma once
// Spare threads: threads started ahead that wait for a job, so that a job can begin while a
// thread could not be started. While a library loads (the renderer library on its worker at the
// start), the dynamic loader holds back every other thread's start until the load ends; the
// player's first jobs (walking a folder, reading a list named on the command line) run on a
// spare thread meanwhile.
//
// A spare thread runs one job at a time and then waits for the next; one that waited
// kIdleMs without a job ends. Jobs given while no spare thread waits get a thread of their own.
// Thread-safe.
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace qx::platform {

// The pool for the program's long jobs (saving the settings store, reading a list, walking a
// folder, playing a sound). Qt's painting hands the drawing of scaled pictures to
// QThreadPool::globalInstance() and waits for it on the GUI thread: a long job there stalls the
// window, so none runs there. Never destroyed (a job may outlive the static objects); the
// process's end by exit() waits for its jobs, as for Qt's own pool. Thread-safe.
QThreadPool *LongJobPool();

// Starts `count` spare threads (beyond those waiting already); each runs `setUp` first (a
// thread's own data, set up before a library load holds the loader's lock). Returns once every
// thread has run it (at most about 5 s).
void StartSpareThreads(int count, const std::function<void()> &setUp = {});
// Runs `job` on a waiting spare thread, else on a new detached thread. When no thread can be
// started, the job waits for the next spare thread that is free; false (the job dropped, never
// run) when no spare thread is there to take it: the caller says what was not done.
bool RunOnSpareThread(std::function<void()> job);

// Where TOffThreadJobs runs its jobs: queues `job` (false: refused, never run); a job whose
// `wanted` (when given) is false once it would begin is dropped unrun.
using TJobRunner = bool (*)(std::function<void()> job, std::function<bool()> wanted);

// Runs jobs off the GUI thread (on spare threads, or where `runner` puts them) and the steps they
// return on the GUI thread, in `owner`'s context, while this object lives: a step that comes after
// its destruction is dropped, a job still queued then is dropped unrun, so a job may outlive its
// owner. Made and destroyed on the GUI thread; Run from any thread.
class TOffThreadJobs {
 public:
  explicit TOffThreadJobs(QObject *owner, TJobRunner runner = nullptr);
  ~TOffThreadJobs();
  TOffThreadJobs(const TOffThreadJobs &) = delete;
  TOffThreadJobs &operator=(const TOffThreadJobs &) = delete;
  // False when the job could not be queued: it never runs. `wanted`, when given, is asked as the
  // runner asks it (for the media-read pool: on any thread, under its lock: quick, lock-free).
  bool Run(std::function<std::function<void()>()> job, std::function<bool()> wanted = {}) const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
  TJobRunner runner_;
};

}  // namespace qx::platform
