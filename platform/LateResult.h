#pragma once
// Results read off the window's thread that may come late (a media file's key, its information,
// cover, size, the looks for its subtitle and sound-track files, whether the history's files are
// there, the check of a subtitle file given by hand, the reads before an open) have one owner,
// TLateResults, and one rule, and a caller that must have a result now waits for it one way,
// TAwaited (or ReadWithin), a bounded time.
//
// TLateResults: each read belongs to the open that was current when it was asked (Begin starts
// one; Leave ends it with nothing current; an owner without opens never calls either, and every
// read of it stays current). Its result comes back on the GUI thread, in the owner's context:
//  - to `fill` while that open is still the current one. What fill does is the kind's rule, and
//    the rule is the same for all: it fills in only what is still unknown and never undoes what
//    the user did since the open;
//  - to `left` (when given) once the file was left: a kind whose result is kept for the file
//    beyond its open (a key kept in the entry) stores it there; any other is dropped.
// The reads run on the media-read pool (MediaReadPool.h), or where the owner's runner puts them
// (the jobs of UserFiles.h): a read that is refused there (the queue full, or no reader) returns
// false, and the caller goes on with what it knows and says which file was not read. A read still queued when this object goes, or once its file was left when its
// kind keeps nothing of it (no `left`), is dropped unrun.
//
// Made, used and destroyed on the GUI thread; the reads themselves run on the pool's threads
// and must touch nothing of the owner.
#include "platform/MediaReadPool.h"
#include "platform/SpareThreads.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qx::platform {

// A value that a read off the waiting thread sets once, and that a caller may wait for a bounded
// time. Copies share the one value; the read keeps its copy, so it may end long after the wait.
// Thread-safe.
template <class T>
class TAwaited {
 public:
  // Sets the value (the first one set stays) and wakes the waiters.
  void Set(T value) const {
    {
      std::lock_guard<std::mutex> lock(state_->m);
      if (state_->value) return;
      state_->value = std::move(value);
    }
    state_->cv.notify_all();
  }
  // The value once set, waiting until `until` at most; nullopt when it did not come by then.
  std::optional<T> WaitUntil(std::chrono::steady_clock::time_point until) const {
    std::unique_lock<std::mutex> lock(state_->m);
    state_->cv.wait_until(lock, until, [&] { return state_->value.has_value(); });
    return state_->value;
  }
  std::optional<T> WaitFor(int ms) const {
    return WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
  }
  // The value when set, without a wait.
  std::optional<T> Get() const { return WaitUntil(std::chrono::steady_clock::time_point::min()); }

 private:
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::optional<T> value;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs `read` on the media-read pool and waits for its result `ms` of the read's own time (see
// WaitForLaneJob): nullopt when it did not come within that time (it ends on its own later, its result dropped) or was refused
// (`refused` set then). For a caller that wants a result now and never waits longer.
template <class T>
std::optional<T> ReadWithin(std::function<T()> read, int ms, bool *refused = nullptr) {
  TAwaited<T> result;
  auto start = std::make_shared<TJobStart>();
  const auto asked = std::chrono::steady_clock::now();
  const bool queued = RunMediaRead([result, start, read = std::move(read)] {
    start->Mark();
    result.Set(read());
  });
  if (refused) *refused = !queued;
  if (!queued) return std::nullopt;
  WaitForLaneJob(TReadLane::Pool, asked, ms, *start,
                 [&result](std::chrono::steady_clock::time_point until) { return result.WaitUntil(until).has_value(); });
  return result.Get();
}

class TLateResults {
 public:
  // The reads run where `runner` puts them: by default on the media-read pool.
  explicit TLateResults(QObject *owner, TJobRunner runner = nullptr)
      : reads_(owner, runner ? runner : static_cast<TJobRunner>(&RunMediaRead)) {}
  TLateResults(const TLateResults &) = delete;
  TLateResults &operator=(const TLateResults &) = delete;

  // Starts an open: the results asked for before it now belong to a file that was left.
  std::uint64_t Begin() {
    current_->store(++next_);
    return next_;
  }
  // Ends the current open: every result asked for so far belongs to a file that was left.
  void Leave() { current_->store(++next_); }
  std::uint64_t Current() const { return current_->load(); }
  bool IsCurrent(std::uint64_t open) const { return open == current_->load(); }

  // Runs `read` on a media-read thread for the current open; its result goes to `fill` or `left`
  // as above. False when the read was refused (nothing will come).
  template <class T>
  bool Read(std::function<T()> read, std::function<void(T)> fill, std::function<void(T)> left = {}) {
    const std::uint64_t open = Current();
    std::function<bool()> wanted;
    if (!left) wanted = [current = current_, open] { return current->load() == open; };
    return reads_.Run([this, open, read = std::move(read), fill = std::move(fill), left = std::move(left)] {
      auto result = std::make_shared<T>(read());
      return std::function<void()>([this, open, result, fill, left] {
        if (IsCurrent(open)) {
          if (fill) fill(std::move(*result));
        } else if (left) {
          left(std::move(*result));
        }
      });
    }, std::move(wanted));
  }

 private:
  TOffThreadJobs reads_;
  std::uint64_t next_ = 0;
  // The current open, shared with the queued reads that ask whether they are still wanted.
  std::shared_ptr<std::atomic<std::uint64_t>> current_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace qx::platform
