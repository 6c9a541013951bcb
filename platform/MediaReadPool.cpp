#include "platform/MediaReadPool.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qx::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  std::function<void()> run;
  std::function<bool()> wanted;  // empty: always wanted
};

struct Pool {
  std::mutex m;
  std::condition_variable wake;
  std::deque<Job> queue;
  int started = 0;
  // When each thread's current read began; Clock::time_point::max() while it waits.
  Clock::time_point since[kMediaReadThreads];
};

// Never destroyed: a held read may outlive the static objects at the process's end.
Pool &pool() {
  static auto *p = [] {
    auto *q = new Pool;
    for (auto &t : q->since) t = Clock::time_point::max();
    return q;
  }();
  return *p;
}

void readLoop(int slot) {
  Pool &p = pool();
  std::unique_lock<std::mutex> lock(p.m);
  for (;;) {
    p.wake.wait(lock, [&] { return !p.queue.empty(); });
    Job job = std::move(p.queue.front());
    p.queue.pop_front();
    if (job.wanted && !job.wanted()) continue;
    p.since[slot] = Clock::now();
    lock.unlock();
    job.run();
    job = Job{};
    lock.lock();
    p.since[slot] = Clock::time_point::max();
  }
}

// Starts the threads not started yet; under the lock. A thread that cannot be made is tried
// again at the next read.
void startThreads(Pool &p) {
  while (p.started < kMediaReadThreads) {
    try {
      std::thread(readLoop, p.started).detach();
    } catch (const std::system_error &) {
      return;
    }
    ++p.started;
  }
}

bool allHeld(const Pool &p) {
  if (p.started == 0) return true;
  const auto heldBefore = Clock::now() - std::chrono::milliseconds(kHeldMs);
  for (int i = 0; i < p.started; ++i)
    if (p.since[i] == Clock::time_point::max() || p.since[i] > heldBefore) return false;
  return true;
}

}  // namespace

bool RunMediaRead(std::function<void()> job) { return RunMediaRead(std::move(job), {}); }

bool RunMediaRead(std::function<void()> job, std::function<bool()> wanted) {
  Pool &p = pool();
  {
    std::lock_guard<std::mutex> lock(p.m);
    startThreads(p);
    if (p.started == 0) return false;
    if (int(p.queue.size()) >= kMediaReadQueue) {
      // Make room from jobs no longer wanted before refusing.
      std::erase_if(p.queue, [](const Job &j) { return j.wanted && !j.wanted(); });
      if (int(p.queue.size()) >= kMediaReadQueue && allHeld(p)) return false;
    }
    p.queue.push_back(Job{std::move(job), std::move(wanted)});
  }
  p.wake.notify_one();
  return true;
}

bool MediaReadsHeld() {
  Pool &p = pool();
  std::lock_guard<std::mutex> lock(p.m);
  return p.started > 0 && allHeld(p);
}

namespace {
// Threads of their own for looks while every media reader is held: a look at a local file then
// still answers. Each stays held as long as its path does not answer, so there are few.
constexpr int kOwnLookThreads = 4;
std::atomic<int> ownLooks{0};

// Runs `look` on a media-read thread, or on a thread of its own while those are all held.
bool runLook(const std::function<void()> &look) {
  if (!MediaReadsHeld()) return RunMediaRead(look);
  if (ownLooks.fetch_add(1) >= kOwnLookThreads) {
    --ownLooks;
    return false;
  }
  try {
    std::thread([look] {
      look();
      --ownLooks;
    }).detach();
  } catch (const std::system_error &) {
    --ownLooks;
    return false;
  }
  return true;
}
}  // namespace

TPathLook LookAtPath(const QString &path, int ms) {
  struct Look {
    std::mutex m;
    std::condition_variable done;
    TPathLook found;
  };
  // The paths whose look has not ended: asked again meanwhile, they are not waited for a second
  // time (the steps of one add ask the same path several times).
  static std::mutex lookingMutex;
  static auto *const looking = new QSet<QString>;  // never destroyed: a look may outlive the statics
  {
    std::lock_guard<std::mutex> lock(lookingMutex);
    if (looking->contains(path)) return {};
    looking->insert(path);
  }
  auto look = std::make_shared<Look>();
  const bool queued = runLook([look, path] {
    struct stat st {};
    TPathLook found;
    found.answered = true;
    found.exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    found.isDir = found.exists && S_ISDIR(st.st_mode);
    found.isFile = found.exists && S_ISREG(st.st_mode);
    {
      std::lock_guard<std::mutex> lock(lookingMutex);
      looking->remove(path);
    }
    std::lock_guard<std::mutex> lock(look->m);
    look->found = found;
    look->done.notify_all();
  });
  if (!queued) {
    std::lock_guard<std::mutex> lock(lookingMutex);
    looking->remove(path);
    return {};
  }
  std::unique_lock<std::mutex> lock(look->m);
  look->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return look->found.answered; });
  return look->found;
}

struct TMediaReads::Channel {
  std::mutex m;
  QObject *owner = nullptr;  // under `m`; null once the reads' object is gone
  std::atomic<bool> alive{true};
};

TMediaReads::TMediaReads(QObject *owner) : channel_(std::make_shared<Channel>()) { channel_->owner = owner; }

TMediaReads::~TMediaReads() {
  channel_->alive = false;
  std::lock_guard<std::mutex> lock(channel_->m);
  channel_->owner = nullptr;
}

bool TMediaReads::Run(std::function<std::function<void()>()> job, std::function<bool()> wanted) const {
  std::weak_ptr<Channel> weak = channel_;
  return RunMediaRead(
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
