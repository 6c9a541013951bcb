// The media-read pool, its look lane and the spare threads: a look at a path that answers is
// answered at once however slow or held the pool's reads are; the pool's queue is bounded
// whatever its readers do; a job handed to a spare thread survives a thread that cannot start.
#include "platform/LateResult.h"
#include "platform/MediaReadPool.h"
#include "platform/SpareThreads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ReadGate.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qx::platform;

using qxtest::serveUntil;
using Gate = qxtest::ReadGate;

// Every media-read thread busy with a read of `gate`, and the pool's queue as full as `queued`
// says; held (over kHeldMs) when `held`.
void occupyPool(Gate &gate, int queued, bool held) {
  for (int i = 0; i < kMediaReadThreads; ++i) ASSERT_TRUE(RunMediaRead([&gate] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kMediaReadThreads; }));
  for (int i = 0; i < queued; ++i) ASSERT_TRUE(RunMediaRead([&gate] { gate.hold(); }));
  if (held) ASSERT_TRUE(serveUntil([] { return MediaReadsHeld(); }));
}

// A look at a folder and a file that answer, while the pool's readers are slow but live, held,
// or held with a full queue: each answered within the look's own wait, a repeat too.
TEST(LookLane, ALookAtAPathThatAnswersNeverWaitsBehindThePoolsReads) {
  struct Case {
    const char *what;
    int queued;
    bool held;
  };
  const Case cases[] = {{"slow live reads", 0, false},
                        {"slow live reads and a queue", kMediaReadQueue / 2, false},
                        {"held reads and a full queue", kMediaReadQueue, true}};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("b.mkv"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (const Case &c : cases) {
    Gate &gate = *new Gate;  // left: a read may still return from it after the case
    occupyPool(gate, c.queued, c.held);
    if (HasFatalFailure()) return;
    for (int repeat = 0; repeat < 2; ++repeat) {
      const TPathLook folder = LookAtPath(dir.path());
      EXPECT_TRUE(folder.answered && folder.isDir) << c.what << ", look " << repeat;
      const TPathLook media = LookAtPath(file);
      EXPECT_TRUE(media.answered && media.isFile) << c.what << ", look " << repeat;
      const TPathLook missing = LookAtPath(dir.filePath(QStringLiteral("gone.mkv")));
      EXPECT_TRUE(missing.answered && !missing.exists) << c.what << ", look " << repeat;
    }
    gate.release();
    // Every read before it has been taken once this one runs.
    auto after = std::make_shared<std::atomic<bool>>(false);
    bool queued = false;
    ASSERT_TRUE(serveUntil([&] { return queued = queued || RunMediaRead([after] { *after = true; }); }));
    ASSERT_TRUE(serveUntil([&] { return after->load(); })) << c.what;
  }
}

// The queue is bounded also while the readers are live (only slow): the read past the bound is
// refused, and the refusal names its cause; the queued ones all run once the readers are free.
TEST(MediaReadPool, TheQueueIsBoundedWhateverTheReadersDo) {
  Gate &gate = *new Gate;
  occupyPool(gate, 0, false);
  if (HasFatalFailure()) return;
  std::atomic<int> ran{0};
  for (int i = 0; i < kMediaReadQueue; ++i) ASSERT_TRUE(RunMediaRead([&] { ++ran; })) << i;
  EXPECT_FALSE(MediaReadsHeld());
  EXPECT_FALSE(RunMediaRead([&] { ++ran; }));
  EXPECT_STREQ(MediaReadRefusal(), "too many media reads wait");
  gate.release();
  ASSERT_TRUE(serveUntil([&] { return ran == kMediaReadQueue; }));
}

// The look lane's own bound: looks refused past its queue are unanswered, never a wait.
TEST(LookLane, LooksPastTheLanesBoundAreRefusedAndTheLaneServesAgainOnceFree) {
  Gate &gate = *new Gate;
  for (int i = 0; i < kLookThreads; ++i) ASSERT_TRUE(RunLookRead([&] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kLookThreads; }));
  std::atomic<int> ran{0};
  for (int i = 0; i < kLookQueue; ++i) ASSERT_TRUE(RunLookRead([&] { ++ran; }));
  EXPECT_FALSE(RunLookRead([&] { ++ran; }));
  EXPECT_FALSE(LookAtPath(QDir::tempPath(), 50).answered);
  gate.release();
  ASSERT_TRUE(serveUntil([&] { return ran == kLookQueue; }));
  EXPECT_TRUE(LookAtPath(QDir::tempPath()).isDir);
}

// A path whose look has not answered for the held time (every thread of the lane busy) is looked
// at anew when asked again, and that look answers once a thread is free: an older look that is
// held never makes a path that answers now count as one that does not.
TEST(LookLane, APathAskedAgainAfterItsLookWasHeldIsLookedAtAnew) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<Gate *> gates;
  for (int i = 0; i < kLookThreads; ++i) {
    gates.push_back(new Gate);  // left: a job may still be on its way out of one
    ASSERT_TRUE(RunLookRead([gate = gates.back()] { gate->hold(); }));
  }
  ASSERT_TRUE(serveUntil([&] {
    int entered = 0;
    for (Gate *g : gates) entered += g->entered;
    return entered == kLookThreads;
  }));
  EXPECT_FALSE(LookAtPath(dir.path(), 50).answered);
  // The first look has waited the held time, still queued behind the busy threads.
  QDeadlineTimer heldTime(kHeldMs + 100);
  ASSERT_FALSE(serveUntil([] { return false; }, int(heldTime.remainingTime())));
  std::atomic<bool> asked{false};
  TPathLook again;
  std::thread repeat([&] {
    asked = true;
    again = LookAtPath(dir.path(), 10000);
  });
  ASSERT_TRUE(serveUntil([&] { return asked.load(); }));
  gates[0]->release();
  repeat.join();
  EXPECT_TRUE(again.answered && again.isDir);
  for (Gate *g : gates) g->release();
}

// A wait for a job counts the job's own time: one that a busy processor begins late is still
// waited for (within the held time), one that begins and does not end is given up its wait after
// it began, and one that waits behind other jobs (no thread of its lane free) is given up at once.
TEST(LookLane, AWaitCountsTheJobsOwnTimeNotTheProcessorsDelayInBeginningIt) {
  StartMediaReadThreadsAhead();
  ASSERT_TRUE(serveUntil([] { return LaneHasIdleThread(TReadLane::Look); }));
  // The job's life as the waiter meets it: at each of its waits that runs out, the job begins
  // (Begins), ends (Ends) or does nothing (-); a wait stands in for the lane's condition variable.
  enum Step { None, Begins, Ends };
  const struct {
    const char *what;
    bool begunAtOnce;
    std::vector<Step> steps;  // what happens as each wait runs out; after the last, nothing more
    bool answered;
  } cases[] = {
      {"begun late by a busy processor, then quick", false, {None, None, Begins, Ends}, true},
      {"begun at once, quick", true, {Ends}, true},
      {"begun at once, does not answer", true, {}, false},
      {"begun late, does not answer", false, {None, Begins}, false},
      {"never begun although a thread is free", false, {}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TJobStart start;
    if (c.begunAtOnce) start.Mark();
    std::size_t step = 0;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForLaneJob(TReadLane::Look, asked, 300, start,
                             [&](std::chrono::steady_clock::time_point until) {
                               std::this_thread::sleep_until(until);  // the wait, not answered meanwhile
                               const Step now = step < c.steps.size() ? c.steps[step++] : None;
                               if (now == Begins) start.Mark();
                               return now == Ends;
                             }),
              c.answered);
  }
  // Every thread of the lane busy: a job not begun waits behind them, and is given up.
  Gate &gate = *new Gate;
  for (int i = 0; i < kLookThreads; ++i) ASSERT_TRUE(RunLookRead([&] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kLookThreads; }));
  const auto asked = std::chrono::steady_clock::now();
  TJobStart never;
  EXPECT_FALSE(WaitForLaneJob(TReadLane::Look, asked, 50, never,
                              [](std::chrono::steady_clock::time_point until) {
                                std::this_thread::sleep_until(until);
                                return false;
                              }));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(kHeldMs));
  gate.release();
}

// A bounded wait for a read: the result when it comes in time, nothing (and no wait beyond the
// bound) when it does not, and a refusal told apart from a late result.
TEST(MediaReadPool, AReadWaitedForABoundedTimeGivesWhatCameInTime) {
  EXPECT_EQ(ReadWithin<int>([] { return 7; }, 5000), 7);
  Gate &gate = *new Gate;
  bool refused = true;
  EXPECT_FALSE(ReadWithin<int>([&gate] { gate.hold(); return 1; }, 50, &refused));
  EXPECT_FALSE(refused);
  for (int i = 1; i < kMediaReadThreads; ++i) ASSERT_TRUE(RunMediaRead([&gate] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kMediaReadThreads; }));
  for (int i = 0; i < kMediaReadQueue; ++i) ASSERT_TRUE(RunMediaRead([&gate] { gate.hold(); }));
  EXPECT_FALSE(ReadWithin<int>([] { return 2; }, 5000, &refused));
  EXPECT_TRUE(refused);
  gate.release();
  // Once the queue has drained, reads are made and waited for again.
  auto after = std::make_shared<std::atomic<bool>>(false);
  bool queued = false;
  ASSERT_TRUE(serveUntil([&] { return queued = queued || RunMediaRead([after] { *after = true; }); }));
  ASSERT_TRUE(serveUntil([&] { return after->load(); }));
  EXPECT_EQ(ReadWithin<int>([] { return 3; }, 10000), 3);
}

// The process's address space made too small for another thread's stack: no thread can start.
void refuseNewThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  long vmKb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
  const rlim_t limit = rlim_t(vmKb + 1024) * 1024;
  rlimit r{limit, limit};
  ::setrlimit(RLIMIT_AS, &r);
}

// A job given while no thread can start: kept whole and run by the spare thread once it is free,
// or refused (and said by the caller) when there is no spare thread to run it; never a crash.
TEST(SpareThreadsDeathTest, AJobGivenWhileNoThreadCanStartIsKeptOrRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartSpareThreads(1);
        Gate gate;
        ASSERT_TRUE(RunOnSpareThread([&] { gate.hold(); }));
        while (gate.entered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        refuseNewThreads();
        std::atomic<bool> ran{false};
        if (!RunOnSpareThread([&] { ran = true; })) _exit(2);
        gate.release();
        for (int i = 0; i < 1000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        _exit(ran ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        refuseNewThreads();
        _exit(RunOnSpareThread([] { _exit(4); }) ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
