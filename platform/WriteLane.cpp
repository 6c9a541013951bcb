#include "platform/WriteLane.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qx::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct WriteJob {
  std::function<void()> run;
  std::shared_ptr<bool> done;  // guarded by the lane's mutex
};

struct WriteQueue {
  std::mutex m;
  std::condition_variable queued, ended;
  std::condition_variable flushed;  // a flush ended, or the exit began
  // The flushes of the saves, run in order on the lane's second thread (started with the lane).
  std::condition_variable flushQueued;
  std::deque<std::function<void()>> flushes;
  bool flusherStarted = false;
  std::deque<WriteJob> jobs;
  bool started = false;
  std::thread::id thread;
  std::optional<Clock::time_point> runningSince;  // the job under way began then
  std::optional<Clock::duration> budget;          // the exit's: what its waits may still take
};

WriteQueue &lane() {
  // Never destroyed: its thread may be held in a file's call while the process ends.
  static auto *l = new WriteQueue;
  return *l;
}

[[noreturn]] void serve() {
  WriteQueue &l = lane();
  std::unique_lock<std::mutex> lock(l.m);
  for (;;) {
    l.queued.wait(lock, [&] { return !l.jobs.empty(); });
    WriteJob job = std::move(l.jobs.front());
    l.jobs.pop_front();
    l.runningSince = Clock::now();
    lock.unlock();
    job.run();
    job.run = nullptr;  // what it holds goes here, off the waiter's thread
    lock.lock();
    l.runningSince.reset();
    *job.done = true;
    l.ended.notify_all();
  }
}

// Starts the lane's thread unless it runs; called with the lock held.
void startLocked(WriteQueue &l) {
  if (l.started) return;
  l.started = true;
  std::thread t(serve);
  l.thread = t.get_id();
  t.detach();
}

[[noreturn]] void serveFlushes() {
  WriteQueue &l = lane();
  std::unique_lock<std::mutex> lock(l.m);
  for (;;) {
    l.flushQueued.wait(lock, [&] { return !l.flushes.empty(); });
    std::function<void()> flush = std::move(l.flushes.front());
    l.flushes.pop_front();
    lock.unlock();
    flush();
    flush = nullptr;
    lock.lock();
  }
}

// Starts the flushes' thread unless it runs; false when it cannot. Called with the lock held.
bool startFlusherLocked(WriteQueue &l) {
  if (l.flusherStarted) return true;
  try {
    std::thread(serveFlushes).detach();
  } catch (const std::system_error &) {
    return false;
  }
  l.flusherStarted = true;
  return true;
}


// The longest a wait of at most `waitMs` (negative: none) may take now on the calling thread
// (negative: no limit); `behindHeld`: the wait is for a lane job, which the window does not wait
// for behind one that is held. Called with the lock held.
long long allowedMsLocked(const WriteQueue &l, int waitMs, bool behindHeld) {
  if (!OnWindowThread()) return waitMs;
  const auto cap = [waitMs](long long ms) { return waitMs < 0 ? ms : std::min<long long>(ms, waitMs); };
  // The exit: its saves together may take what is left of its time, a slow disk's too.
  if (l.budget) return cap(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(*l.budget).count()));
  if (behindHeld && l.runningSince && Clock::now() - *l.runningSince >= std::chrono::milliseconds(kWindowWriteWaitMs))
    return 0;
  return cap(kWindowWriteWaitMs);
}

// The time a wait on the window's thread took goes from the exit's budget. Lock held.
void spendLocked(WriteQueue &l, Clock::duration took) {
  if (l.budget && OnWindowThread()) *l.budget -= took;
}

}  // namespace

void StartWriteLaneAhead() {
  WriteQueue &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  startLocked(l);
  startFlusherLocked(l);
}

bool OnWriteLane() {
  WriteQueue &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  return l.started && l.thread == std::this_thread::get_id();
}

bool RunOnWriteLane(std::function<void()> job, int waitMs) {
  if (OnWriteLane()) {
    job();
    return true;
  }
  WriteQueue &l = lane();
  std::unique_lock<std::mutex> lock(l.m);
  const Clock::time_point begun = Clock::now();
  const long long allowed = allowedMsLocked(l, waitMs, true);
  auto done = std::make_shared<bool>(false);
  l.jobs.push_back({std::move(job), done});
  startLocked(l);
  l.queued.notify_one();
  bool ended = true;
  if (allowed < 0) l.ended.wait(lock, [&] { return *done; });
  else ended = l.ended.wait_until(lock, begun + std::chrono::milliseconds(allowed), [&] { return *done; });
  spendLocked(l, Clock::now() - begun);
  return ended;
}

bool WaitForWrite(const std::function<bool(int)> &wait, int waitMs) {
  WriteQueue &l = lane();
  long long allowed = 0;
  {
    std::lock_guard<std::mutex> lock(l.m);
    allowed = allowedMsLocked(l, waitMs, false);
  }
  const Clock::time_point begun = Clock::now();
  const bool ended = wait(int(std::min<long long>(allowed, INT_MAX)));
  std::lock_guard<std::mutex> lock(l.m);
  spendLocked(l, Clock::now() - begun);
  return ended;
}

void LimitWriteWaits(std::chrono::milliseconds total) {
  WriteQueue &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  if (!l.budget) l.budget = total;
  l.flushed.notify_all();
}

bool WriteWaitsLimited() {
  WriteQueue &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  return l.budget.has_value();
}

int WriteWaitLeft(int waitMs) {
  WriteQueue &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  return int(std::min<long long>(allowedMsLocked(l, waitMs, false), INT_MAX));
}

bool FlushUnlessExit(int fd) {
  WriteQueue &l = lane();
  struct Flush {
    bool done = false, ok = false;  // guarded by the lane's mutex
  };
  auto flush = std::make_shared<Flush>();
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::unique_lock<std::mutex> lock(l.m);
  if (copy < 0 || !startFlusherLocked(l)) {
    const bool exiting = l.budget.has_value();
    lock.unlock();
    if (copy >= 0) ::close(copy);
    return exiting || ::fsync(fd) == 0;
  }
  l.flushes.push_back([copy, flush] {
    const bool ok = ::fsync(copy) == 0;
    ::close(copy);
    WriteQueue &q = lane();
    std::lock_guard<std::mutex> done(q.m);
    flush->done = true;
    flush->ok = ok;
    q.flushed.notify_all();
  });
  l.flushQueued.notify_one();
  l.flushed.wait(lock, [&] { return flush->done || l.budget.has_value(); });
  return !flush->done || flush->ok;
}

bool OnWindowThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace qx::platform
