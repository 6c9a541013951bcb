// The skin's clock while the player is idle: with no file the window's ticks go dormant, and the
// clock still turns once a second (its separator blinks), drawn without waking them; only its
// own rectangle changes. Covered by another window and uncovered again, the window shows the
// clock (not the covering window's pixels, nor a blank) and goes on turning. Resized while idle,
// the window shows the clock turning at its new place only: nothing drawn for the old size
// comes back over the repainted window.
#include "XProgram.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace xprogram;
using xsession::peek;

class IdleClockProgram : public ProgramTest {};

// The bounding box of the pixels that differ between `a` and `b`.
QRect changedBox(const QImage &a, const QImage &b) {
  QRect box;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (diff(a.pixel(x, y), b.pixel(x, y)) > 30) box |= QRect(x, y, 1, 1);
  return box;
}

// Pixels of `r` in `shot` that have the covering window's colour.
int coverPixels(const QImage &shot, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && diff(shot.pixel(x, y), qRgb(255, 0, 255)) < 30) ++n;
  return n;
}

TEST_F(IdleClockProgram, TheClockTurnsWhileTheTicksSleepAndAfterAnExposure) {
  // The pointer away from where the player's window comes, so covering it moves no pointer in or out.
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("TfrMain: ticks dormant"))) << "the ticks never went dormant";
  const int dormantAt = int(sessionLogLines(log).size());
  const auto woke = [&] { return sessionLogLines(log).mid(dormantAt).contains(QStringLiteral("TfrMain: ticks awake")); };

  // Looks at the window until it changed `times` times; the box of all changes.
  QImage last = peek(w);
  const auto turns = [&](int times, QRect *box) {
    int seen = 0;
    waitFor(
        [&] {
          const QImage now = peek(w);
          const QRect changed = changedBox(last, now);
          if (!changed.isEmpty()) {
            ++seen;
            *box |= changed;
            last = now;
          }
          return seen >= times;
        },
        15000);
    return seen;
  };
  QRect clock;
  ASSERT_GE(turns(3, &clock), 3) << "the clock does not turn while the player is idle";
  EXPECT_LE(clock.width(), 120);
  EXPECT_LE(clock.height(), 40) << "more than the clock changed: " << clock.width() << "x" << clock.height();
  EXPECT_FALSE(woke()) << "the ticks woke";
  grab(w, QStringLiteral("idleclock_dormant"));

  // A window over the player and away again: the X server asks the player to paint it anew.
  QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
  cover.setAutoFillBackground(true);
  QPalette pal = cover.palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 255));
  cover.setPalette(pal);
  cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
  cover.show();
  ASSERT_TRUE(waitFor([&] {
    QCoreApplication::processEvents();
    return coverPixels(peek(w), clock) == clock.width() * clock.height();
  })) << "the covering window never showed";
  cover.hide();
  QCoreApplication::processEvents();
  ASSERT_TRUE(waitFor([&] { return coverPixels(peek(w), clock) == 0; })) << "the clock was not painted again";
  last = peek(w);
  QRect after;
  EXPECT_GE(turns(2, &after), 2) << "the clock stopped after the exposure";
  EXPECT_TRUE(clock.contains(after)) << "the clock moved or more than the clock changed";
  EXPECT_FALSE(woke()) << "the ticks woke";
}

TEST_F(IdleClockProgram, AResizeWhileIdleLeavesNoOldClockBehind) {
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("TfrMain: ticks dormant"))) << "the ticks never went dormant";
  const int dormantAt = int(sessionLogLines(log).size());
  const auto woke = [&] { return sessionLogLines(log).mid(dormantAt).contains(QStringLiteral("TfrMain: ticks awake")); };

  QImage last = peek(w);
  const auto turns = [&](int times, QRect *box) {
    int seen = 0;
    waitFor(
        [&] {
          const QImage now = peek(w);
          if (now.size() != last.size()) {
            last = now;
            return false;
          }
          const QRect changed = changedBox(last, now);
          if (!changed.isEmpty()) {
            ++seen;
            *box |= changed;
            last = now;
          }
          return seen >= times;
        },
        15000);
    return seen;
  };
  QRect clock;
  ASSERT_GE(turns(2, &clock), 2) << "the clock does not turn while the player is idle";
  ASSERT_LE(clock.width(), 120);

  // Wider and taller: the skin keeps the clock at the window's lower right, so it moves clear of
  // its old place, which stays inside the window.
  const QSize before = last.size(), after(before.width() + 160, before.height() + 60);
  run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(w), QString::number(after.width()),
                                  QString::number(after.height())});
  ASSERT_TRUE(waitFor([&] { return peek(w).size() == after; })) << "the window was not resized";
  // Once the resized window has been painted (the first change no larger than the clock), only
  // the clock at its new place turns.
  last = peek(w);
  ASSERT_TRUE(waitFor([&] {
    QRect change;
    return turns(1, &change) == 1 && change.width() <= 120 && change.height() <= 40;
  })) << "the clock stopped after the resize";
  QRect moved;
  EXPECT_GE(turns(3, &moved), 3) << "the clock stopped after the resize";
  EXPECT_LE(moved.width(), 120) << "more than the clock changed: " << moved.width() << "x" << moved.height();
  EXPECT_LE(moved.height(), 40) << "more than the clock changed: " << moved.width() << "x" << moved.height();
  EXPECT_TRUE(moved.intersects(clock.translated(160, 60))) << "the clock did not turn at its new place";
  EXPECT_FALSE(moved.intersects(clock)) << "pixels of the clock's old place came back";
  EXPECT_FALSE(woke()) << "the ticks woke";
  grab(w, QStringLiteral("idleclock_resized"));
}

}  // namespace
