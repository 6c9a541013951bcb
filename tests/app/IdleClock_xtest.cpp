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

// The bounding box of the pixels that differ between `a` and `b`.
QRect changedBox(const QImage &a, const QImage &b) {
  QRect box;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (diff(a.pixel(x, y), b.pixel(x, y)) > 30) box |= QRect(x, y, 1, 1);
  return box;
}

class IdleClockProgram : public ProgramTest {
 protected:
  // Starts the player with no file, the pointer away from where its window comes (so covering
  // or resizing it moves no pointer in or out), and waits until its ticks go dormant. Its window.
  quint64 startDormant() {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    log_ = enableSessionLog(xdg);
    process_ = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(w && waitForLog(log_, QStringLiteral("TfrMain: ticks dormant"))) << "the ticks never went dormant";
    dormantAt_ = int(sessionLogLines(log_).size());
    last_ = peek(w);
    return w;
  }
  bool woke() const { return sessionLogLines(log_).mid(dormantAt_).contains(QStringLiteral("TfrMain: ticks awake")); }
  // After the window was covered and shown again: the clock goes on turning within `clock`,
  // and the ticks sleep on.
  void expectTurnsWithin(quint64 w, const QRect &clock) {
    last_ = peek(w);
    QRect after;
    EXPECT_GE(turns(w, 2, &after), 2) << "the clock stopped after the window showed again";
    EXPECT_TRUE(clock.contains(after)) << "the clock moved or more than the clock changed";
    EXPECT_FALSE(woke()) << "the ticks woke";
  }
  // Looks at window `w` until it changed `times` times (a look of another size starts anew); the
  // box of all changes grows `box`. The changes seen.
  int turns(quint64 w, int times, QRect *box) {
    int seen = 0;
    waitFor(
        [&] {
          const QImage now = peek(w);
          if (now.size() != last_.size()) {
            last_ = now;
            return false;
          }
          const QRect changed = changedBox(last_, now);
          if (!changed.isEmpty()) {
            ++seen;
            *box |= changed;
            last_ = now;
          }
          return seen >= times;
        },
        15000);
    return seen;
  }

  QProcess *process_ = nullptr;
  QString log_;
  int dormantAt_ = 0;
  QImage last_;  // the window as last looked at
};


// Pixels of `r` in `shot` that have the covering window's colour.
int coverPixels(const QImage &shot, const QRect &r) { return xsession::pixelsNear(shot, r, qRgb(255, 0, 255), 30); }

// A window of one colour over the whole screen, above the player's.
struct Cover : QWidget {
  Cover() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    setPalette(pal);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
  }
  // Shows it and waits until it hides `r` of window `w`.
  bool hides(quint64 w, const QRect &r) {
    show();
    return waitFor([&] {
      QCoreApplication::processEvents();
      return coverPixels(peek(w), r) == r.width() * r.height();
    });
  }
  // Hides it and waits until nothing of it is left in window `w`: the whole window painted
  // again, not only `r` (the clock's turn may put its pixels before the rest is repainted).
  bool uncovers(quint64 w) {
    hide();
    QCoreApplication::processEvents();
    return waitFor([&] {
      const QImage shot = peek(w);
      return coverPixels(shot, shot.rect()) == 0;
    });
  }
};

TEST_F(IdleClockProgram, TheClockTurnsWhileTheTicksSleepAndAfterAnExposure) {
  const quint64 w = startDormant();
  ASSERT_FALSE(HasFailure());
  QRect clock;
  ASSERT_GE(turns(w, 3, &clock), 3) << "the clock does not turn while the player is idle";
  EXPECT_LE(clock.width(), 120);
  EXPECT_LE(clock.height(), 40) << "more than the clock changed: " << clock.width() << "x" << clock.height();
  EXPECT_FALSE(woke()) << "the ticks woke";
  grab(w, QStringLiteral("idleclock_dormant"));

  // A window over the player and away again: the X server asks the player to paint it anew.
  Cover cover;
  ASSERT_TRUE(cover.hides(w, clock)) << "the covering window never showed";
  ASSERT_TRUE(cover.uncovers(w)) << "the clock was not painted again";
  expectTurnsWithin(w, clock);
}

TEST_F(IdleClockProgram, NothingIsPutWhileTheWindowIsCoveredWhole) {
  const quint64 w = startDormant();
  ASSERT_FALSE(HasFailure());
  QRect clock;
  ASSERT_GE(turns(w, 2, &clock), 2) << "the clock does not turn while the player is idle";
  EXPECT_FALSE(waitForNoWrites(process_, 2500)) << "the shown clock's turns sent nothing";

  Cover cover;
  ASSERT_TRUE(cover.hides(w, clock)) << "the covering window never showed";
  // Covered whole, the clock's turns send nothing to the X server.
  EXPECT_TRUE(waitForNoWrites(process_, 8000)) << "the player went on writing while its window was covered";
  ASSERT_TRUE(cover.uncovers(w)) << "the clock was not painted again";
  expectTurnsWithin(w, clock);
}

TEST_F(IdleClockProgram, AResizeWhileIdleLeavesNoOldClockBehind) {
  const quint64 w = startDormant();
  ASSERT_FALSE(HasFailure());
  QRect clock;
  ASSERT_GE(turns(w, 2, &clock), 2) << "the clock does not turn while the player is idle";
  ASSERT_LE(clock.width(), 120);

  // Wider and taller: the skin keeps the clock at the window's lower right, so it moves clear of
  // its old place, which stays inside the window.
  const QSize before = last_.size(), after(before.width() + 160, before.height() + 60);
  run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(w), QString::number(after.width()),
                                  QString::number(after.height())});
  ASSERT_TRUE(waitFor([&] { return peek(w).size() == after; })) << "the window was not resized";
  // Once the resized window has been painted (the first change no larger than the clock), only
  // the clock at its new place turns.
  last_ = peek(w);
  ASSERT_TRUE(waitFor([&] {
    QRect change;
    return turns(w, 1, &change) == 1 && change.width() <= 120 && change.height() <= 40;
  })) << "the clock stopped after the resize";
  QRect moved;
  EXPECT_GE(turns(w, 3, &moved), 3) << "the clock stopped after the resize";
  EXPECT_LE(moved.width(), 120) << "more than the clock changed: " << moved.width() << "x" << moved.height();
  EXPECT_LE(moved.height(), 40) << "more than the clock changed: " << moved.width() << "x" << moved.height();
  EXPECT_TRUE(moved.intersects(clock.translated(160, 60))) << "the clock did not turn at its new place";
  EXPECT_FALSE(moved.intersects(clock)) << "pixels of the clock's old place came back";
  EXPECT_FALSE(woke()) << "the ticks woke";
  grab(w, QStringLiteral("idleclock_resized"));
}

}  // namespace
