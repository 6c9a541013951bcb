#pragma once
// Test helpers for jobs on worker threads: a gate that holds every job entering it until it is
// released (a read on a share that stopped answering, or a slow one released in time), and a
// wait that serves the GUI thread's events until a condition holds.
#include "platform/MediaReadPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qxtest {

// Serves events until `done` holds or `ms` passed; whether it holds.
template <class F>
bool serveUntil(F done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Jobs that call hold() wait until release(); `entered` counts them. A test leaves its gates
// alive to its end: a job may still be on its way out of one.
struct ReadGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> entered{0};
  void hold() {
    ++entered;
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

// Holds every thread that reads the user's files (the media-read pool's and the look lane's) in
// `gate`, as files of a share that stopped answering would: a look or read asked now does not
// answer. Whether they were all held within 10 s.
inline bool holdEveryReader(ReadGate &gate) {
  using namespace qx::platform;
  const int base = gate.entered.load();
  for (int i = 0; i < kMediaReadThreads; ++i)
    if (!RunMediaRead([&gate] { gate.hold(); })) return false;
  for (int i = 0; i < kLookThreads; ++i)
    if (!RunLookRead([&gate] { gate.hold(); })) return false;
  return serveUntil([&] { return gate.entered.load() >= base + kMediaReadThreads + kLookThreads; });
}

}  // namespace qxtest
