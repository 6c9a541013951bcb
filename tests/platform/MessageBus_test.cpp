/*
 * Checks that a message addressed to a window handle runs that window's handler on the GUI thread,
 * whether it is queued with postMessage or sent with sendMessage for a result. The tests register
 * lambdas under a QObject owner, and those that observe delivery write to locals of the test body.
 * The body itself runs on the GUI thread, so a queued message arrives only once the body lets
 * events run, through spinUntil or processEvents. Handles that were never registered, were
 * unregistered or lost their owner must be refused.
 */
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <dlfcn.h>
#include <thread>
#include <vector>

using namespace qx::platform;

namespace {

using qxtest::spinUntil;

// One message as the handler saw it. The thread is compared during delivery, because the later
// checks run on the GUI thread and could no longer tell.
struct Received {
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool onGuiThread;
};

}  // namespace

TEST(MessageBus, PostsFromWorkerArriveOnGuiThreadInOrder) {
  QObject owner;
  std::vector<Received> got;
  const WindowHandle h = registerWindow(&owner, [&](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
    got.push_back({m, w, l, QThread::currentThread() == qApp->thread()});
    return std::intptr_t(0);
  });
  ASSERT_NE(h, 0u);
  constexpr int kCount = 500;
  std::atomic<int> accepted{0};
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i)
      if (postMessage(h, WM_PLAYERCOMMAND, i, -i)) ++accepted;
  });
  // Joined before any event is processed, so this returns only if a post never waits for its
  // delivery.
  worker.join();
  EXPECT_EQ(accepted.load(), kCount);
  ASSERT_TRUE(spinUntil([&] { return got.size() >= std::size_t(kCount); }));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(got[i].msg, WM_PLAYERCOMMAND);
    EXPECT_EQ(got[i].wParam, std::uintptr_t(i)) << "out of order at " << i;
    EXPECT_EQ(got[i].lParam, -i);
    EXPECT_TRUE(got[i].onGuiThread);
  }
}

TEST(MessageBus, SendReturnsHandlerResultOnGuiThreadFromAnyThread) {
  QObject owner;
  // Starts true and is only ever cleared, so a single call on a wrong thread fails the final
  // check.
  std::atomic<bool> ranOnGui{true};
  const WindowHandle h = registerWindow(&owner, [&](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
    if (QThread::currentThread() != qApp->thread()) ranOnGui = false;
    return std::intptr_t(m + w * 10 + l * 100);
  });
  // The weights show each argument in its own digit: 1 + 2 * 10 + 3 * 100 = 321, so swapped
  // arguments would change the result.
  EXPECT_EQ(sendMessage(h, 1, 2, 3), 321);

  std::atomic<std::intptr_t> fromWorker{-1};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    fromWorker = sendMessage(h, 4, 5, 6);
    finished = true;
  });
  // Events must run before the join: the worker's send waits for a handler that runs on this
  // thread, and joining first would block both.
  ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(fromWorker.load(), 654);
  EXPECT_TRUE(ranOnGui.load());
}

TEST(MessageBus, UnknownAndDestroyedHandles) {
  EXPECT_FALSE(isWindow(0));
  EXPECT_FALSE(postMessage(0, 1, 0, 0));
  EXPECT_EQ(sendMessage(0, 1, 0, 0), 0);

  int calls = 0;
  auto *owner = new QObject;
  const WindowHandle h = registerWindow(owner, [&](std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++calls;
    return std::intptr_t(7);
  });
  EXPECT_TRUE(isWindow(h));
  // A message queued before the window goes away is dropped, not delivered to freed state.
  EXPECT_TRUE(postMessage(h, 1, 0, 0));
  delete owner;
  EXPECT_FALSE(isWindow(h));
  EXPECT_FALSE(postMessage(h, 1, 0, 0));
  // The handler would return 7, so 0 means it was not run.
  EXPECT_EQ(sendMessage(h, 1, 0, 0), 0);
  // Gives the message queued before the delete its chance to arrive; the count must still be 0.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);

  // Explicit unregistering, and a released handle is not handed out again at once.
  QObject other;
  const WindowHandle a = registerWindow(&other, [](std::uint32_t, std::uintptr_t, std::intptr_t) { return std::intptr_t(1); });
  unregisterWindow(a);
  EXPECT_FALSE(isWindow(a));
  const WindowHandle b = registerWindow(&other, [](std::uint32_t, std::uintptr_t, std::intptr_t) { return std::intptr_t(2); });
  EXPECT_NE(a, b);
  EXPECT_NE(b, h);
  EXPECT_EQ(sendMessage(b, 0, 0, 0), 2);
}

TEST(MessageBus, ExportedEntryPointPostsThroughTheSameLayer) {
  using PostFn = int (*)(std::uint32_t, std::uint32_t, std::uintptr_t, std::intptr_t);
  auto post = reinterpret_cast<PostFn>(dlsym(RTLD_DEFAULT, "QX_PostMessage"));
  ASSERT_NE(post, nullptr) << "the program must export QX_PostMessage";
  QObject owner;
  std::vector<std::uintptr_t> got;
  const WindowHandle h = registerWindow(&owner, [&](std::uint32_t m, std::uintptr_t w, std::intptr_t) {
    if (m == WM_RENDERER_NOTIFY) got.push_back(w);
    return std::intptr_t(0);
  });
  std::thread worker([&] { post(h, WM_RENDERER_NOTIFY, 42, 0); });
  worker.join();
  ASSERT_TRUE(spinUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::uintptr_t>{42});
  EXPECT_EQ(post(0xFFFFFFF0u, WM_RENDERER_NOTIFY, 1, 0), 0);
}

TEST(MessageBus, HandlerMayPostAndUnregisterFromInsideDelivery) {
  QObject owner;
  std::vector<std::uintptr_t> got;
  // Declared before registering because the handler captures it by reference; the first post comes
  // after the assignment, so the handler reads the real handle.
  WindowHandle h = 0;
  h = registerWindow(&owner, [&](std::uint32_t, std::uintptr_t w, std::intptr_t) {
    got.push_back(w);
    if (w < 3) postMessage(h, 0, w + 1, 0);
    else unregisterWindow(h);
    return std::intptr_t(0);
  });
  postMessage(h, 0, 0, 0);
  ASSERT_TRUE(spinUntil([&] { return got.size() >= 4; }));
  // Posting 0 leads the handler to post 1, 2 and 3 in turn; at 3 it unregisters its own window,
  // which ends the chain after four deliveries.
  EXPECT_EQ(got, (std::vector<std::uintptr_t>{0, 1, 2, 3}));
  EXPECT_FALSE(isWindow(h));
}
