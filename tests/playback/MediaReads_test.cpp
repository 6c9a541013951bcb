// The media-read pool and the owner of late results: a bounded number of threads however many
// reads hang, refusals once every reader is held, and results of a file left never filling in.
#include "platform/LateResult.h"
#include "platform/MediaReadPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include "ReadGate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace qx::platform;

using qxtest::serveUntil;
using Gate = qxtest::ReadGate;

TEST(MediaReads, HeldReadersRefuseOnceTheQueueIsFullAndServeAgainWhenReleased) {
  Gate gate;
  for (int i = 0; i < kMediaReadThreads; ++i) ASSERT_TRUE(RunMediaRead([&] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kMediaReadThreads; }));
  // Queued behind the held reads while the queue has room, refused after it.
  std::atomic<int> ran{0};
  for (int i = 0; i < kMediaReadQueue; ++i) ASSERT_TRUE(RunMediaRead([&] { ++ran; }));
  ASSERT_TRUE(serveUntil([] { return MediaReadsHeld(); }));
  EXPECT_FALSE(RunMediaRead([&] { ++ran; }));
  gate.release();
  ASSERT_TRUE(serveUntil([&] { return ran == kMediaReadQueue; }));
  EXPECT_FALSE(MediaReadsHeld());
}

TEST(MediaReads, UnwantedQueuedReadsAreDroppedToMakeRoom) {
  Gate gate;
  for (int i = 0; i < kMediaReadThreads; ++i) ASSERT_TRUE(RunMediaRead([&] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kMediaReadThreads; }));
  std::atomic<bool> wanted{true};
  std::atomic<int> stale{0}, fresh{0};
  for (int i = 0; i < kMediaReadQueue; ++i) ASSERT_TRUE(RunMediaRead([&] { ++stale; }, [&] { return wanted.load(); }));
  ASSERT_TRUE(serveUntil([] { return MediaReadsHeld(); }));
  wanted = false;
  EXPECT_TRUE(RunMediaRead([&] { ++fresh; }));
  gate.release();
  ASSERT_TRUE(serveUntil([&] { return fresh == 1; }));
  EXPECT_EQ(stale, 0);
}

TEST(LateResults, AResultFillsInOnlyForTheOpenItBelongsTo) {
  QObject owner;
  TLateResults late(&owner);
  struct Case {
    const char *what;
    bool leaveBefore;  // the file is left before the result comes
    bool reopen;       // another open began meanwhile
    bool filled;
  };
  const Case cases[] = {{"still current", false, false, true},
                        {"file left", true, false, false},
                        {"another open", false, true, false}};
  for (const Case &c : cases) {
    late.Begin();
    Gate gate;
    QString filled, left;
    bool done = false;
    ASSERT_TRUE(late.Read<QString>(
        [&] {
          gate.hold();
          return QStringLiteral("KEY");
        },
        [&](QString v) { filled = v, done = true; }, [&](QString v) { left = v, done = true; }))
        << c.what;
    ASSERT_TRUE(serveUntil([&] { return gate.entered == 1; }));
    if (c.leaveBefore) late.Leave();
    if (c.reopen) late.Begin();
    gate.release();
    ASSERT_TRUE(serveUntil([&] { return done; })) << c.what;
    EXPECT_EQ(filled, c.filled ? "KEY" : "") << c.what;
    EXPECT_EQ(left, c.filled ? "" : "KEY") << c.what;
  }
}

// A read still queued when its file is left: dropped unrun unless its kind keeps its result.
TEST(LateResults, AQueuedReadOfAFileLeftRunsOnlyWhenItsKindKeepsIt) {
  Gate gate;
  for (int i = 0; i < kMediaReadThreads; ++i) ASSERT_TRUE(RunMediaRead([&] { gate.hold(); }));
  ASSERT_TRUE(serveUntil([&] { return gate.entered == kMediaReadThreads; }));
  QObject owner;
  TLateResults late(&owner);
  late.Begin();
  std::atomic<int> dropped{0}, kept{0};
  QString keptResult;
  ASSERT_TRUE(late.Read<int>([&] { return ++dropped; }, [](int) {}));
  ASSERT_TRUE(late.Read<QString>([&] { ++kept; return QStringLiteral("KEY"); }, [](QString) {},
                                 [&](QString v) { keptResult = v; }));
  late.Begin();
  gate.release();
  ASSERT_TRUE(serveUntil([&] { return keptResult == "KEY"; }));
  // Every job before it in the queue has been taken by now.
  std::atomic<bool> after{false};
  ASSERT_TRUE(RunMediaRead([&] { after = true; }));
  ASSERT_TRUE(serveUntil([&] { return after.load(); }));
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(kept, 1);
}

TEST(LateResults, NothingComesAfterTheOwnerWent) {
  Gate gate;
  std::atomic<bool> stepRan{false};
  {
    QObject owner;
    TLateResults late(&owner);
    ASSERT_TRUE(late.Read<int>(
        [&] {
          gate.hold();
          return 1;
        },
        [&](int) { stepRan = true; }));
    ASSERT_TRUE(serveUntil([&] { return gate.entered == 1; }));
  }
  gate.release();
  // The read ends; its step finds no owner.
  std::atomic<bool> after{false};
  ASSERT_TRUE(RunMediaRead([&] { after = true; }));
  ASSERT_TRUE(serveUntil([&] { return after.load(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(stepRan);
}

}  // namespace
