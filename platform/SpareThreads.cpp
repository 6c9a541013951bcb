#include "platform/SpareThreads.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qx::platform {
namespace {

constexpr int kIdleMs = 30000;

struct Spares {
  std::mutex m;
  std::condition_variable wake;
  int waiting = 0;  // spare threads waiting for a job
  int alive = 0;    // spare threads started and not ended
  std::deque<std::function<void()>> jobs;
};

// Never destroyed: a spare thread may outlive the static objects at the process's end.
Spares &spares() {
  static auto *s = new Spares;
  return *s;
}

void spareLoop() {
  Spares &s = spares();
  std::unique_lock<std::mutex> lock(s.m);
  for (;;) {
    if (s.jobs.empty()) {
      if (!s.wake.wait_for(lock, std::chrono::milliseconds(kIdleMs), [&] { return !s.jobs.empty(); })) {
        --s.waiting;
        --s.alive;
        return;
      }
    }
    std::function<void()> job = std::move(s.jobs.front());
    s.jobs.pop_front();
    --s.waiting;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    ++s.waiting;
  }
}

}  // namespace

QThreadPool *LongJobPool() {
  // Enough threads for the start's jobs (the recent paths, the first media read, the store's
  // shared keys, a sound) to run at once.
  constexpr int kThreads = 4;
  static QThreadPool *const pool = [] {
    auto *p = new QThreadPool;
    p->setObjectName(QStringLiteral("LongJobs"));
    p->setMaxThreadCount(kThreads);
    std::atexit([] { LongJobPool()->waitForDone(); });
    return p;
  }();
  return pool;
}

void StartSpareThreads(int count, const std::function<void()> &setUp) {
  Spares &s = spares();
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
  };
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < count; ++i) {
    {
      std::lock_guard<std::mutex> lock(s.m);
      ++s.waiting;
      ++s.alive;
    }
    try {
      std::thread([gate, setUp] {
        if (setUp) setUp();
        {
          std::lock_guard<std::mutex> lock(gate->m);
          ++gate->ready;
        }
        gate->cv.notify_all();
        spareLoop();
      }).detach();
    } catch (const std::system_error &) {
      // Fewer spare threads: jobs get threads of their own, or wait for a spare one.
      std::lock_guard<std::mutex> lock(s.m);
      --s.waiting;
      --s.alive;
      count = i;
      break;
    }
  }
  std::unique_lock<std::mutex> lock(gate->m);
  gate->cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->ready >= count; });
}

bool RunOnSpareThread(std::function<void()> job) {
  Spares &s = spares();
  // Shared, so that a thread that cannot be started leaves the job whole.
  auto shared = std::make_shared<std::function<void()>>(std::move(job));
  {
    std::lock_guard<std::mutex> lock(s.m);
    // Each waiting thread takes one job: more jobs than waiting threads start threads of their own.
    if (s.waiting > int(s.jobs.size())) {
      s.jobs.push_back(std::move(*shared));
      s.wake.notify_one();
      return true;
    }
  }
  try {
    std::thread([shared] {
      std::function<void()> run = std::move(*shared);
      run();
    }).detach();
    return true;
  } catch (const std::system_error &) {
  }
  // No thread can be made now: the job waits for the next spare thread that is free, if any.
  std::lock_guard<std::mutex> lock(s.m);
  if (s.alive == 0) return false;
  s.jobs.push_back(std::move(*shared));
  s.wake.notify_one();
  return true;
}

namespace {
bool runOnSpare(std::function<void()> job, std::function<bool()> wanted) {
  if (!wanted) return RunOnSpareThread(std::move(job));
  return RunOnSpareThread([job = std::move(job), wanted = std::move(wanted)] {
    if (wanted()) job();
  });
}
}  // namespace

struct TOffThreadJobs::Channel {
  std::mutex m;
  QObject *owner = nullptr;  // under `m`; null once the jobs' object is gone
  std::atomic<bool> alive{true};
};

TOffThreadJobs::TOffThreadJobs(QObject *owner, TJobRunner runner)
    : channel_(std::make_shared<Channel>()), runner_(runner ? runner : &runOnSpare) {
  channel_->owner = owner;
}

TOffThreadJobs::~TOffThreadJobs() {
  channel_->alive = false;
  std::lock_guard<std::mutex> lock(channel_->m);
  channel_->owner = nullptr;
}

bool TOffThreadJobs::Run(std::function<std::function<void()>()> job, std::function<bool()> wanted) const {
  std::weak_ptr<Channel> weak = channel_;
  return runner_(
      [channel = channel_, job = std::move(job)] {
        std::function<void()> step = job();
        std::lock_guard<std::mutex> lock(channel->m);
        if (channel->owner && step) QMetaObject::invokeMethod(channel->owner, std::move(step), Qt::QueuedConnection);
      },
      [weak, wanted = std::move(wanted)] {
        auto channel = weak.lock();
        return channel && channel->alive.load() && (!wanted || wanted());
      });
}

}  // namespace qx::platform
