#pragma once
// TLateResults: the one owner of results read off the window's thread that may come late (a media
// file's key, its information, cover, size, the looks for its subtitle and sound-track files).
// Each read belongs to the open that was current when it was asked (Begin starts one; Leave ends
// it with nothing current). Its result comes back on the GUI thread, in the owner's context:
//  - to `fill` while that open is still the current one. What fill does is the kind's rule, and
//    the rule is the same for all: it fills in only what is still unknown and never undoes what
//    the user did since the open;
//  - to `left` (when given) once the file was left: a kind whose result is kept for the file
//    beyond its open (a key kept in the entry) stores it there; any other is dropped.
// The reads run on the media-read pool (MediaReadPool.h): a read that is refused there (every
// reader held by a file that does not answer, the queue full) returns false, and the caller goes
// on with what it knows and says so. A read still queued when this object goes, or once its file
// was left when its kind keeps nothing of it (no `left`), is dropped unrun.
//
// Made, used and destroyed on the GUI thread; the reads themselves run on the pool's threads
// and must touch nothing of the owner.
#include "platform/MediaReadPool.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace qx::platform {

class TLateResults {
 public:
  explicit TLateResults(QObject *owner) : reads_(owner) {}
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
  TMediaReads reads_;
  std::uint64_t next_ = 0;
  // The current open, shared with the queued reads that ask whether they are still wanted.
  std::shared_ptr<std::atomic<std::uint64_t>> current_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace qx::platform
