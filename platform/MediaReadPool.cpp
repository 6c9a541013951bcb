#include "platform/MediaReadPool.h"

#include "platform/TerminationSignals.h"

#include <pthread.h>

#include "platform/LateResult.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qx::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  std::function<void()> run;
  std::function<bool()> wanted;  // empty: always wanted
};

// A fixed number of threads, started as they are needed and then kept, and a bounded queue.
class Lane {
 public:
  // `name`: its threads' name, as the system shows it (15 characters at most).
  Lane(const char *name, int threads, int queue)
      : name_(name), max_(threads), queueMax_(queue), since_(std::size_t(threads), Clock::time_point::max()) {}

  bool run(std::function<void()> job, std::function<bool()> wanted) {
    {
      std::lock_guard<std::mutex> lock(m_);
      startThreads();
      if (started_ == 0) return false;
      if (int(queue_.size()) >= queueMax_) {
        // Make room from jobs no longer wanted before refusing.
        std::erase_if(queue_, [](const Job &j) { return j.wanted && !j.wanted(); });
        if (int(queue_.size()) >= queueMax_) return false;
      }
      queue_.push_back(Job{std::move(job), std::move(wanted)});
    }
    wake_.notify_one();
    return true;
  }

  // Starts every thread of the lane now (each waits for a job).
  void startAll() {
    std::lock_guard<std::mutex> lock(m_);
    while (started_ < max_) {
      try {
        std::thread(&Lane::loop, this, started_).detach();
      } catch (const std::system_error &) {
        return;
      }
      ++started_;
    }
  }

  bool allHeld() {
    std::lock_guard<std::mutex> lock(m_);
    return started_ > 0 && allHeldLocked();
  }

  bool hasIdleThread() {
    std::lock_guard<std::mutex> lock(m_);
    for (int i = 0; i < started_; ++i)
      if (since_[std::size_t(i)] == Clock::time_point::max()) return true;
    return false;
  }

 private:
  void loop(int slot) {
    // A request to end the program is never this thread's to take (it may be started before the
    // program holds those signals: by the launcher's hand-off).
    HoldTerminationSignals();
    pthread_setname_np(pthread_self(), name_);
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      Job job = std::move(queue_.front());
      queue_.pop_front();
      if (job.wanted && !job.wanted()) continue;
      since_[std::size_t(slot)] = Clock::now();
      lock.unlock();
      job.run();
      job = Job{};
      lock.lock();
      since_[std::size_t(slot)] = Clock::time_point::max();
    }
  }

  // Under the lock: starts a thread while none is idle for the jobs queued (and the one coming),
  // up to the lane's count. A thread that cannot be made is tried again at the next job.
  void startThreads() {
    int idle = 0;
    for (int i = 0; i < started_; ++i)
      if (since_[std::size_t(i)] == Clock::time_point::max()) ++idle;
    while (started_ < max_ && idle <= int(queue_.size())) {
      try {
        std::thread(&Lane::loop, this, started_).detach();
      } catch (const std::system_error &) {
        return;
      }
      ++started_;
      ++idle;
    }
  }

  bool allHeldLocked() const {
    const auto heldBefore = Clock::now() - std::chrono::milliseconds(kHeldMs);
    for (int i = 0; i < started_; ++i)
      if (since_[std::size_t(i)] == Clock::time_point::max() || since_[std::size_t(i)] > heldBefore) return false;
    return true;
  }

  const char *const name_;
  const int max_;
  const int queueMax_;
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  int started_ = 0;
  // When each thread's current job began; Clock::time_point::max() while it waits.
  std::vector<Clock::time_point> since_;
};

// Never destroyed: a held read may outlive the static objects at the process's end.
Lane &pool() {
  static auto *lane = new Lane("MediaReads", kMediaReadThreads, kMediaReadQueue);
  return *lane;
}

Lane &lookLane() {
  static auto *lane = new Lane("FileLooks", kLookThreads, kLookQueue);
  return *lane;
}

Lane &openLane() {
  static auto *lane = new Lane("OpenReads", kLookThreads, kLookQueue);
  return *lane;
}

}  // namespace

bool RunMediaRead(std::function<void()> job) { return pool().run(std::move(job), {}); }

bool RunMediaRead(std::function<void()> job, std::function<bool()> wanted) {
  return pool().run(std::move(job), std::move(wanted));
}

bool MediaReadsHeld() { return pool().allHeld(); }

void StartMediaReadThreadsAhead() {
  pool().startAll();
  lookLane().startAll();
}

const char *MediaReadRefusal() {
  return MediaReadsHeld() ? "every media read is held by files that do not answer" : "too many media reads wait";
}

bool RunLookRead(std::function<void()> job, std::function<bool()> wanted) {
  return lookLane().run(std::move(job), std::move(wanted));
}

bool RunOpenRead(std::function<void()> job, std::function<bool()> wanted) {
  return openLane().run(std::move(job), std::move(wanted));
}

bool LaneHasIdleThread(TReadLane lane) {
  switch (lane) {
    case TReadLane::Pool: return pool().hasIdleThread();
    case TReadLane::Look: return lookLane().hasIdleThread();
    case TReadLane::Open: return openLane().hasIdleThread();
  }
  return false;
}

bool WaitForLaneJob(TReadLane lane, Clock::time_point asked, int ms, const TJobStart &start,
                    const std::function<bool(Clock::time_point)> &waitUntil) {
  const auto own = std::chrono::milliseconds(std::max(0, ms));
  const Clock::time_point last = asked + std::max(own, std::chrono::milliseconds(kHeldMs));
  Clock::time_point until = asked + own;
  for (;;) {
    if (waitUntil(until)) return true;
    const Clock::time_point now = Clock::now();
    if (now >= last) return false;
    if (start.Begun()) {
      until = std::min(start.At() + own, last);
      if (until <= now) return false;
    } else if (LaneHasIdleThread(lane)) {
      // Looked at again shortly: the free thread may be taken by another job meanwhile.
      until = std::min(now + std::chrono::milliseconds(10), last);
    } else {
      return false;
    }
  }
}

namespace {

// One look at a path; shared by the callers that ask for the path while it runs.
struct Look {
  TAwaited<TPathLook> found;
  TJobStart start;
  Clock::time_point asked;
  int ms = 0;                   // the first caller's wait; a caller sharing the look waits no longer
  std::atomic<int> waiting{0};  // callers that still wait for it
};

struct Looks {
  std::mutex m;
  // The looks of each path that have not ended, oldest first (at most two).
  QHash<QString, std::vector<std::shared_ptr<Look>>> running;
};

// Never destroyed: a look may outlive the static objects.
Looks &looks() {
  static auto *l = new Looks;
  return *l;
}

void lookEnded(const QString &path, const std::shared_ptr<Look> &look) {
  Looks &l = looks();
  std::lock_guard<std::mutex> lock(l.m);
  auto it = l.running.find(path);
  if (it == l.running.end()) return;
  std::erase(*it, look);
  if (it->empty()) l.running.erase(it);
}

}  // namespace

TPathLook LookAtPath(const QString &path, int ms) {
  const auto now = Clock::now();
  std::shared_ptr<Look> look;
  {
    Looks &l = looks();
    std::lock_guard<std::mutex> lock(l.m);
    std::vector<std::shared_ptr<Look>> &running = l.running[path];
    const std::shared_ptr<Look> youngest = running.empty() ? nullptr : running.back();
    const bool held = youngest && now - youngest->asked >= std::chrono::milliseconds(kHeldMs);
    if (youngest && (!held || running.size() >= 2)) {
      // Shared, within its first caller's wait: no second wait for what that one did not get.
      look = youngest;
      ++look->waiting;
    } else {
      look = std::make_shared<Look>();
      look->asked = now;
      look->ms = ms;
      look->waiting = 1;
      // Not dropped from the queue (it must leave `running` when it ends): a look whose callers
      // all gave up before it began ends without a look.
      const bool queued = RunLookRead([look, path] {
        look->start.Mark();
        TPathLook found;
        if (look->waiting.load() > 0) {
          struct stat st {};
          found.answered = true;
          found.exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
          found.isDir = found.exists && S_ISDIR(st.st_mode);
          found.isFile = found.exists && S_ISREG(st.st_mode);
        }
        lookEnded(path, look);
        look->found.Set(found);
      });
      if (!queued) {
        if (running.empty()) l.running.remove(path);
        return {};
      }
      running.push_back(look);
    }
  }
  WaitForLaneJob(TReadLane::Look, look->asked, std::min(look->ms, ms), look->start,
                 [&look](Clock::time_point until) { return look->found.WaitUntil(until).has_value(); });
  --look->waiting;
  return look->found.Get().value_or(TPathLook{});
}

TPathsLook LookForFirstPath(const QStringList &paths, int ms) {
  struct Run {
    TJobStart start;
    std::atomic<int> missing{0};
    std::atomic<bool> waited{true};
    TAwaited<int> first;  // the index of the first path that is there; -1: none
  };
  auto run = std::make_shared<Run>();
  const auto asked = Clock::now();
  const bool queued = RunLookRead([run, paths] {
    run->start.Mark();
    for (int i = 0; i < paths.size() && run->waited.load(); ++i) {
      struct stat st {};
      if (::stat(QFile::encodeName(paths[i]).constData(), &st) == 0) return run->first.Set(i);
      run->missing.store(i + 1);
    }
    run->first.Set(-1);
  }, [run] { return run->waited.load(); });
  TPathsLook look;
  if (!queued) return look;
  const bool ended = WaitForLaneJob(TReadLane::Look, asked, ms, run->start,
                                    [&run](Clock::time_point until) { return run->first.WaitUntil(until).has_value(); });
  run->waited = false;
  const int first = ended ? *run->first.Get() : -1;
  look.missing = first >= 0 ? first : run->missing.load();
  look.found = first >= 0;
  look.answered = ended && (first >= 0 || look.missing == int(paths.size()));
  return look;
}

}  // namespace qx::platform
