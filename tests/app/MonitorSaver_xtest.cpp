// The monitor saver of the real player on an X server without DPMS: with "MonitorSaver.Enabled"
// the paused player switches the monitor off once the server's screen saver time-out has
// passed without input (the server refuses, and that is logged), and a key press or input
// elsewhere on the desktop switches it on again. The time-out is the one the server gave when
// the player registered for power notifications at its start.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QRegularExpression>

using namespace xprogram;

namespace {

class MonitorSaverProgram : public ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("default")});
  }
  QStringList logLines() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.log")));
    if (bytes.size() < 2) return {};
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3}:\\d{2},\\d{4}\\]\\s*"));
    QStringList lines;
    for (QString line : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                           (bytes.size() - 2) / 2)
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      lines << line.remove(stamp);
    return lines;
  }
  // Index of the first line from `from` on that contains `part`; -1 when none came in `ms`.
  int waitForLog(const QString &part, int from = 0, int ms = 15000) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      const QStringList lines = logLines();
      for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains(part)) return i;
      pause(50);
    }
    return -1;
  }
};

TEST_F(MonitorSaverProgram, PausedPlayerSwitchesTheMonitorOffAfterTheTimeOutAndOnAtAKey) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("MonitorSaver.Enabled"), true); });
  if (HasFatalFailure()) return;
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // turns the session log on
  run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("3")});
  ASSERT_TRUE(run(QStringLiteral("xset"), {QStringLiteral("q")}).contains(QLatin1String("timeout:  3")))
      << run(QStringLiteral("xset"), {QStringLiteral("q")}).toStdString();

  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  // Playing: keys keep coming, and the saver must not fire while a file plays anyway.
  ASSERT_TRUE(waitForPosition(engine, 1.5)) << "the clip does not play";
  EXPECT_EQ(waitForLog(QStringLiteral("TmrMonEner_OnTimer"), 0, 10), -1);
  key(w, QStringLiteral("space"));
  QElapsedTimer sincePause;
  sincePause.start();
  const QString fired = QStringLiteral("TfrMain.TmrMonEner_OnTimer: MonitorTimeOut_Value=3");
  // About two seconds without input (the time-out less one), not at once; the wait's bound only
  // guards against a hang.
  const int off = waitForLog(fired, 0, 20000);
  ASSERT_GE(off, 0) << logLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(sincePause.elapsed(), 1500);
  // Xvfb has no DPMS: the attempt is refused and said so.
  const int refused = waitForLog(QStringLiteral("the display has no power control (DPMS)"));
  EXPECT_GE(refused, 0);
  // Without input it stays at one attempt, however long the input stays away (here longer than
  // a time-out less one again).
  pause(2500);
  EXPECT_EQ(logLines().filter(fired).size(), 1);
  EXPECT_EQ(waitForLog(QStringLiteral("MonitorOnAfterInput"), 0, 10), -1);

  key(w, QStringLiteral("shift"));
  const int on = waitForLog(QStringLiteral("TfrMain.MonitorOnAfterInput: the monitor is switched on again"), off);
  EXPECT_GT(on, off) << logLines().join(QLatin1Char('\n')).toStdString();
  grab(w, QStringLiteral("monitor_saver_back_on"));

  // Off again after the next stretch without input; then input the player never sees (the
  // pointer moving outside its window) switches it on: the server's idle count restarted.
  const int offAgain = waitForLog(fired, on);
  ASSERT_GT(offAgain, on) << logLines().join(QLatin1Char('\n')).toStdString();
  const QStringList screen = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
  ASSERT_EQ(screen.size(), 2);
  const QRect g = windowGeometry(w);
  QPoint outside(screen[0].toInt() - 2, screen[1].toInt() - 2);
  if (g.contains(outside)) outside = QPoint(1, 1);
  ASSERT_FALSE(g.contains(outside)) << "the window covers the screen";
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(outside.x()), QString::number(outside.y())});
  EXPECT_GT(waitForLog(QStringLiteral("TfrMain.MonitorOnAfterInput: the monitor is switched on again"), offAgain), offAgain)
      << logLines().join(QLatin1Char('\n')).toStdString();

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

// Registering for power notifications at start takes the server's time-out; a later change of
// the server's setting does not move it.
TEST_F(MonitorSaverProgram, TheTimeOutIsTheOneTheServerGaveAtStart) {
  prepareSettings([](CXMLPrefs &p) { qx::settings::MonitorSaver_Enabled.set(&p, true); });
  if (HasFatalFailure()) return;
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());
  run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("3")});

  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_GE(waitForLog(QStringLiteral("TfrMain.RegisterPowerNotifications: MonitorTimeOut_Value=3")), 0)
      << logLines().join(QLatin1Char('\n')).toStdString();
  run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("off")});
  ASSERT_TRUE(run(QStringLiteral("xset"), {QStringLiteral("q")}).contains(QLatin1String("timeout:  0")));

  ASSERT_TRUE(waitForPosition(engine, 1.0)) << "the clip does not play";
  key(w, QStringLiteral("space"));
  EXPECT_GE(waitForLog(QStringLiteral("TfrMain.TmrMonEner_OnTimer: MonitorTimeOut_Value=3"), 0, 20000), 0)
      << logLines().join(QLatin1Char('\n')).toStdString();

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
