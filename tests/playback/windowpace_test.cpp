// The window's pace: beats only while the window calls the engine and takes input (an idle
// window is not woken by them); behind its input when a beat comes late with input taken while it
// came, and no longer once the input stops.
#include "playback/WindowPace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace pace = qx::windowpace;

// Counts the events of the program's own types that reach any object (the beats are such).
struct OwnEvents : QObject {
  OwnEvents() { qApp->installEventFilter(this); }
  ~OwnEvents() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() >= QEvent::User) ++count;
    return false;
  }
  int count = 0;
};

// A key pressed in the window: input taken by its thread.
void pressKey() {
  QObject target;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &key);
}

// Takes the window's events, calling the engine as a tick does, until `done` or `ms` passed.
bool spin(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    pace::waited();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) return true;
    QThread::msleep(5);
  }
  return done();
}

TEST(WindowPace, BeatsComeWithInputOnlyAndBehindEndsWhenTheInputStops) {
  pace::watch();
  QCoreApplication::processEvents();
  OwnEvents own;

  // Idle: the window reads from the engine now and then (its clock, a text showing the position)
  // and takes no input: no beat comes to wake it.
  spin([] { return false; }, 1500);
  EXPECT_EQ(own.count, 0) << "an idle window was sent beats";
  EXPECT_FALSE(pace::behind());

  // A key: beats come while the window calls the engine.
  pressKey();
  EXPECT_TRUE(spin([&] { return own.count > 0; }, 3000)) << "no beat came while input was taken";

  // The window busy while a beat waits for it, and a key taken before the beat: input queues
  // behind the window's work.
  ASSERT_TRUE(spin([&] {
    const int before = own.count;
    pressKey();
    pace::waited();
    QThread::msleep(150);  // the window's work; the beat thread posts meanwhile
    pressKey();
    QCoreApplication::processEvents();
    return own.count > before && pace::behind();
  }, 5000)) << "a late beat with input taken meanwhile did not put the window behind";

  // No more input: the window is not behind any more, and the beats stop.
  EXPECT_TRUE(spin([] { return !pace::behind(); }, 3000)) << "the window stayed behind after its input stopped";
  const int afterInput = own.count;
  spin([] { return false; }, 1500);  // beats of the last second may still come
  const int settled = own.count;
  spin([] { return false; }, 1000);
  EXPECT_EQ(own.count, settled) << "beats went on without input (" << settled - afterInput << " after it stopped)";
}

}  // namespace
