// The idle player's clock under a window manager (openbox): minimised, the window's clock puts
// nothing on the screen; restored, it shows the time and turns again.
#include "XProgram.h"

#include <gtest/gtest.h>

namespace {

using namespace xprogram;
using xsession::peek;

class IdleClockMinimisedProgram : public ProgramTest {};

TEST_F(IdleClockMinimisedProgram, NothingIsPutWhileMinimised) {
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_GE(waitForRest(log), 0) << "the ticks never went dormant";
  EXPECT_FALSE(waitForNoWrites(p, 2500)) << "the shown clock's turns sent nothing";

  run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(w)});
  // Minimising wakes the ticks; once they sleep again, the clock puts nothing.
  const int awake = waitForLogLine(log, QStringLiteral("TfrMain: ticks awake"));
  ASSERT_GE(awake, 0) << "minimising did not wake the ticks";
  ASSERT_GE(waitForRest(log, awake + 1), 0);
  EXPECT_TRUE(waitForNoWrites(p, 8000)) << "the player went on writing while minimised";

  run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(w)});
  QImage last = peek(w);
  int changes = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        const QImage now = peek(w);
        if (now != last) ++changes;
        last = now;
        return changes >= 3;
      },
      15000))
      << "the clock does not turn after the window was restored";
}

}  // namespace
