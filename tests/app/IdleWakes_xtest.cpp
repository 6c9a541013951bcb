// The player at rest: once its ticks are dormant, the clock of the control panel still turns
// (its separator blinks every second) and each turn wakes the program about once, not once
// for the timer and again for every wait on the X server.
#include "XProgram.h"

#include <QFile>

namespace {

// The voluntary context switches of thread `tid` of process `pid` so far (-1 when unreadable):
// each is a sleep of that thread that something ended, a wake-up.
qint64 mainThreadWakes(qint64 pid, qint64 tid) {
  QFile f(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
  return -1;
}

class IdleWakes : public xprogram::ProgramTest {};

TEST_F(IdleWakes, TheClockTurnsWithOneWakeUpPerChange) {
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  QProcess *p = start({});
  const quint64 w = xprogram::findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitFor(
      [&] {
        const QStringList lines = xprogram::sessionLogLines(log);
        return !lines.isEmpty() && lines.last() == QLatin1String("TfrMain: ticks dormant");
      },
      20000))
      << "the window's ticks never went dormant";

  // The clock sits at the right end of the control panel, at the window's bottom; screenshots
  // are taken by the X server and never wake the program.
  const auto clock = [&] {
    const QImage shot = xprogram::grab(w, QStringLiteral("idle_clock"));
    return shot.isNull() ? shot : shot.copy(shot.width() - 120, shot.height() - 60, 120, 60);
  };
  const qint64 pid = p->processId();
  const qint64 before = mainThreadWakes(pid, pid);
  ASSERT_GE(before, 0);
  constexpr int kChanges = 8;
  int changes = 0;
  QImage last = clock();
  ASSERT_FALSE(last.isNull());
  const bool turned = xprogram::waitFor(
      [&] {
        const QImage now = clock();
        if (!now.isNull() && now != last) {
          ++changes;
          last = now;
        }
        return changes >= kChanges;
      },
      20000);
  const qint64 after = mainThreadWakes(pid, pid);
  ASSERT_TRUE(turned) << "the clock changed " << changes << " times while the ticks were dormant";
  // Still dormant: nothing but the clock ran meanwhile.
  EXPECT_EQ(xprogram::sessionLogLines(log).last(), QLatin1String("TfrMain: ticks dormant"));
  // One wake-up per change and some room for the odd event; a repaint that waits for the X
  // server costs two to three.
  EXPECT_LE(after - before, kChanges * 3 / 2 + 2) << "wake-ups of the main thread for " << kChanges
                                                  << " changes of the clock";
}

}  // namespace
