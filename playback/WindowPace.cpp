#include "playback/WindowPace.h"

#include "core/SessionLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qx::windowpace {

namespace {

constexpr int64_t kBeatMs = 25;
constexpr int64_t kBehindMs = 100;
constexpr int64_t kCaughtUpMs = 40;
constexpr int64_t kBehindForMs = 200;
constexpr int64_t kBeatsAfterWaitMs = 1000;
// Input that stopped this long ago queues behind nothing: the window is not behind any more.
constexpr int64_t kQuietMs = 200;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<int64_t> behindUntil{0};     // ms of the steady clock
std::atomic<bool> behindNow{false};      // set by a late beat, cleared by one in time
std::atomic<int64_t> lastWait{-kBeatsAfterWaitMs};
// Never destroyed: the beat thread waits on them while the process ends (an exit() of the
// toolkit's, when the X server goes away, runs the static destructors, and destroying a condition
// that a thread waits on never returns).
std::mutex &beatMutex = *new std::mutex;
std::condition_variable &beatWake = *new std::condition_variable;

const QEvent::Type kBeat = QEvent::Type(QEvent::registerEventType());

// Input taken by the window's thread so far: keys, wheel steps, mouse buttons, D-Bus calls.
std::atomic<uint64_t> inputTaken{0};
std::atomic<int64_t> lastInputAt{-kBeatsAfterWaitMs};  // ms of the steady clock

// Sets `at` to now; wakes the beat thread when `at` was older than the beats last for (the clock
// is read again after the exchange, so a thread that found `at` stale is always woken).
void stamp(std::atomic<int64_t> &at) {
  const int64_t before = at.exchange(nowMs());
  if (nowMs() - before >= kBeatsAfterWaitMs) {
    std::lock_guard<std::mutex> lock(beatMutex);
    beatWake.notify_all();
  }
}

struct Beat : QEvent {
  Beat(int64_t at, uint64_t input) : QEvent(kBeat), postedAt(at), inputBefore(input) {}
  int64_t postedAt;
  uint64_t inputBefore;
};

// A D-Bus call comes to the object an adaptor serves as a call event of its own.
bool servesDBus(QObject *o) {
  for (QObject *child : o->children())
    if (child->inherits("QDBusAbstractAdaptor")) return true;
  return false;
}

// Takes the beats on the window's thread and counts its input.
class BeatTaker;
BeatTaker *beatTaker = nullptr;  // beatMutex; none once the application is gone

class BeatTaker : public QObject {
 public:
  using QObject::QObject;
  ~BeatTaker() override {
    // The beat thread posts under the same lock: none comes to a taker being destroyed.
    std::lock_guard<std::mutex> lock(beatMutex);
    beatTaker = nullptr;
    beatWake.notify_all();
  }

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::Wheel:
      case QEvent::MouseButtonPress:
        took();
        break;
      case QEvent::MetaCall:
        if (servesDBus(o)) took();
        break;
      default:
        break;
    }
    return false;
  }
  void customEvent(QEvent *e) override {
    if (e->type() != kBeat) return;
    const int64_t now = nowMs();
    const auto *b = static_cast<Beat *>(e);
    const int64_t late = now - b->postedAt;
    // Late with input taken meanwhile: input queues behind the window's work. Late without any
    // (one long piece of work, a program that does not take events for a while): not behind.
    if (late > kBehindMs && inputTaken.load() > b->inputBefore) {
      if (!behindNow.exchange(true) && !told_) {
        told_ = true;
        LogMsgW(QStringLiteral(" The window is behind its input (%1 ms): its calls do not wait for the engine while it is").arg(late));
      }
      behindUntil = now + kBehindForMs;
    } else if (late <= kCaughtUpMs) {
      behindNow = false;
    }
  }

 private:
  static void took() {
    ++inputTaken;
    stamp(lastInputAt);
  }
  bool told_ = false;
};

// Beats are worth posting only while the window's thread calls the engine and takes input: a late
// beat shows nothing without input taken while it came. An idle window (its clock, a skin text
// showing the position) calls the engine now and then but takes no input: no beats wake it.
bool beatsWanted() {
  const int64_t now = nowMs();
  return now - lastWait.load() < kBeatsAfterWaitMs && now - lastInputAt.load() < kBeatsAfterWaitMs;
}

void beat() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(beatMutex);
      beatWake.wait(lock, [] { return !beatTaker || beatsWanted(); });
      if (!beatTaker) return;  // the application is gone
      QCoreApplication::postEvent(beatTaker, new Beat(nowMs(), inputTaken.load()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeatMs));
  }
}

}  // namespace

void watch() {
  static std::atomic<bool> started{false};
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || started.exchange(true)) return;
  QMetaObject::invokeMethod(
      app,
      [app] {
        auto *taker = new BeatTaker(app);
        app->installEventFilter(taker);
        {
          std::lock_guard<std::mutex> lock(beatMutex);
          beatTaker = taker;
        }
        std::thread(beat).detach();  // until the application object (and with it the taker) goes
      },
      Qt::AutoConnection);
}

void waited() { stamp(lastWait); }

bool behind() {
  const int64_t now = nowMs();
  // Behind its input only while input comes: once it stops, nothing queues behind the window's
  // work, and a late beat of long ago says nothing of a wait made now.
  if (now - lastInputAt.load() >= kQuietMs) {
    behindNow = false;
    return false;
  }
  return behindNow.load() || now < behindUntil.load();
}

}  // namespace qx::windowpace
