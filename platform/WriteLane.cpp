#include "platform/WriteLane.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  std::function<void()> run;
  std::shared_ptr<bool> done;  // guarded by the lane's mutex
};

struct Lane {
  std::mutex m;
  std::condition_variable queued, ended;
  std::deque<Job> jobs;
  bool started = false;
  std::thread::id thread;
  std::optional<Clock::time_point> runningSince;  // the job under way began then
  std::optional<Clock::time_point> limit;         // no wait past it (the exit's)
};

Lane &lane() {
  // Never destroyed: its thread may be held in a file's call while the process ends.
  static auto *l = new Lane;
  return *l;
}

[[noreturn]] void serve() {
  Lane &l = lane();
  std::unique_lock<std::mutex> lock(l.m);
  for (;;) {
    l.queued.wait(lock, [&] { return !l.jobs.empty(); });
    Job job = std::move(l.jobs.front());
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
void startLocked(Lane &l) {
  if (l.started) return;
  l.started = true;
  std::thread t(serve);
  l.thread = t.get_id();
  t.detach();
}

bool onWindowThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The end of a wait of at most `waitMs` begun now (nullopt: no end); `behindHeld`: the wait is
// for a lane job, which the window does not wait for behind one that is held. Called with the
// lock held.
std::optional<Clock::time_point> waitEndLocked(const Lane &l, int waitMs, bool behindHeld) {
  const Clock::time_point now = Clock::now();
  std::optional<Clock::time_point> end;
  if (waitMs >= 0) end = now + std::chrono::milliseconds(waitMs);
  if (l.limit) {
    // The exit: every save may take what is left of its time, a slow disk's too.
    if (!end || *l.limit < *end) end = *l.limit;
    return end;
  }
  if (onWindowThread()) {
    if (behindHeld && l.runningSince && now - *l.runningSince >= std::chrono::milliseconds(kWindowWriteWaitMs))
      return now;
    if (!end || now + std::chrono::milliseconds(kWindowWriteWaitMs) < *end)
      end = now + std::chrono::milliseconds(kWindowWriteWaitMs);
  }
  return end;
}

}  // namespace

void StartWriteLaneAhead() {
  Lane &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  startLocked(l);
}

bool OnWriteLane() {
  Lane &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  return l.started && l.thread == std::this_thread::get_id();
}

bool RunOnWriteLane(std::function<void()> job, int waitMs) {
  if (OnWriteLane()) {
    job();
    return true;
  }
  Lane &l = lane();
  std::unique_lock<std::mutex> lock(l.m);
  // The window's wait is counted from before a thread's start: a start held by a library's load
  // is waited for no longer than the write would be.
  const std::optional<Clock::time_point> end = waitEndLocked(l, waitMs, true);
  auto done = std::make_shared<bool>(false);
  l.jobs.push_back({std::move(job), done});
  startLocked(l);
  l.queued.notify_one();
  if (!end) {
    l.ended.wait(lock, [&] { return *done; });
    return true;
  }
  return l.ended.wait_until(lock, *end, [&] { return *done; });
}

void LimitWriteWaits(Clock::time_point deadline) {
  Lane &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  if (!l.limit || deadline < *l.limit) l.limit = deadline;
  l.ended.notify_all();
}

int WriteWaitLeft(int waitMs) {
  Lane &l = lane();
  std::lock_guard<std::mutex> lock(l.m);
  const std::optional<Clock::time_point> end = waitEndLocked(l, waitMs, false);
  if (!end) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*end - Clock::now()).count();
  return int(std::max<long long>(0, left));
}

}  // namespace qx::platform
