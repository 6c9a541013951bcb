#include "platform/SpareThreads.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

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
      count = i;
      break;
    }
  }
  std::unique_lock<std::mutex> lock(gate->m);
  gate->cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->ready >= count; });
}

void RunOnSpareThread(std::function<void()> job) {
  Spares &s = spares();
  {
    std::lock_guard<std::mutex> lock(s.m);
    // Each waiting thread takes one job: more jobs than waiting threads start threads of their own.
    if (s.waiting > int(s.jobs.size())) {
      s.jobs.push_back(std::move(job));
      s.wake.notify_one();
      return;
    }
  }
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error &) {
    // No thread can be made now: the job waits for the next spare thread that is free.
    std::lock_guard<std::mutex> lock(s.m);
    s.jobs.push_back(std::move(job));
    s.wake.notify_one();
  }
}

struct TOffThreadJobs::Channel {
  std::mutex m;
  QObject *owner = nullptr;  // under `m`; null once the jobs' object is gone
};

TOffThreadJobs::TOffThreadJobs(QObject *owner) : channel_(std::make_shared<Channel>()) { channel_->owner = owner; }

TOffThreadJobs::~TOffThreadJobs() {
  std::lock_guard<std::mutex> lock(channel_->m);
  channel_->owner = nullptr;
}

void TOffThreadJobs::Run(std::function<std::function<void()>()> job) const {
  RunOnSpareThread([channel = channel_, job = std::move(job)] {
    std::function<void()> step = job();
    std::lock_guard<std::mutex> lock(channel->m);
    if (channel->owner && step) QMetaObject::invokeMethod(channel->owner, std::move(step), Qt::QueuedConnection);
  });
}

}  // namespace qx::platform
