// The scheduler of the real player on a real X server, with a fake logind on a private bus that
// the player takes for its system bus: the scheduler window opened by its command and a power-off
// "after 01:00" applied in it; the target is kept across a restart; when it is due the shutdown
// countdown opens, Cancel sends nothing to logind, and a countdown left to run ends in PowerOff.
// Screenshots are written beside the test (scheduler_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

class SchedulerProgram : public ProgramTest {
 protected:
  // Starts the player with the fake logind's bus as its system bus.
  QProcess *startOnBus(const QByteArray &systemAddress) {
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress);
    QProcess *p = start({});
    if (saved.isNull()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    return p;
  }
  void clickAt(quint64 w, const QPoint &p) { click(w, p); }
};

TEST_F(SchedulerProgram, PowerOffAfterAnIntervalIsKeptAcrossARestartAndReachesLogind) {
  const QString log = qxtest::freshDir(QStringLiteral("logind")) + QStringLiteral("/calls.txt");
  QProcess *bus = peer(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus->waitForReadyRead(10000));
  const QByteArray address = bus->readLine().trimmed();
  {
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    peer(QStringLiteral("/usr/bin/python3"),
         {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("logind")});
    if (saved.isNull()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
  }
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake logind";

  prepareSettings([](CXMLPrefs &p) {
    p.SetString(QStringLiteral("Command.c461"), QStringLiteral("Ctrl+Alt+Y|"));
    S::Scheduler_SaveState.set(p, true);
  });
  if (HasFatalFailure()) return;

  // The window by its command; the power-off bar ticked and the default "after 01:00" applied.
  const QString sessionLogFile = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(sessionLogFile, QByteArray());
  QProcess *p = startOnBus(address);
  quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(sessionLogFile, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("ctrl+alt+y"));
  const quint64 sched = findWindow(QStringLiteral("Scheduler"), 5000);
  ASSERT_NE(sched, 0u) << "the scheduler window did not open";
  grab(sched, QStringLiteral("scheduler_window"));
  const QRect g = windowGeometry(sched);
  clickAt(sched, QPoint(g.width() / 2, 22));  // the power-off header bar
  grab(sched, QStringLiteral("scheduler_ticked"));
  const QDateTime applied = QDateTime::currentDateTime();
  clickAt(sched, QPoint(g.width() / 6, g.height() - 22));  // apply
  EXPECT_TRUE(qxtest::spinUntil([&] { return findWindow(QStringLiteral("Scheduler"), 200) == 0; }, 5000))
      << "the window stays after apply";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));

  // Kept: due an hour after it was applied.
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(S::Scheduler_PowerOff_Enabled.get(prefs));
  const QDateTime due = QDateTime::fromString(S::Scheduler_PowerOff_Due.get(prefs), Qt::ISODate);
  ASSERT_TRUE(due.isValid()) << S::Scheduler_PowerOff_Due.get(prefs).toStdString();
  EXPECT_LE(std::abs(applied.secsTo(due) - 3600), 61);

  // The next start with the hour gone by: the countdown opens; Cancel sends nothing.
  editSettings([](CXMLPrefs &q) {
    S::Scheduler_PowerOff_Due.set(q, QDateTime::currentDateTime().addSecs(2).toString(Qt::ISODate));
  });
  p = startOnBus(address);
  w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  quint64 countdown = findWindow(QStringLiteral("Shut down the computer"), 15000);
  ASSERT_NE(countdown, 0u) << "the due power-off did not start the countdown";
  grab(countdown, QStringLiteral("scheduler_countdown"));
  key(countdown, QStringLiteral("Escape"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return findWindow(QStringLiteral("Shut down the computer"), 300) == 0; }, 5000));
  pause(6000);  // more than a tick: the spent schedule does not come back
  EXPECT_EQ(findWindow(QStringLiteral("Shut down the computer"), 300), 0u);
  EXPECT_FALSE(qxtest::readFile(log).contains("PowerOff")) << qxtest::readFile(log).constData();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));

  // Once more, and the countdown left to run: logind gets PowerOff and the player ends.
  editSettings([](CXMLPrefs &q) {
    S::Scheduler_PowerOff_Enabled.set(q, true);
    S::Scheduler_PowerOff_Due.set(q, QDateTime::currentDateTime().addSecs(2).toString(Qt::ISODate));
  });
  p = startOnBus(address);
  ASSERT_NE(findWindow(QStringLiteral("Shut down the computer"), 15000), 0u);
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("PowerOff 0"); }, 40000))
      << qxtest::readFile(log).constData();
  EXPECT_TRUE(p->waitForFinished(15000)) << "the player did not end after the power-off";
}

}  // namespace
