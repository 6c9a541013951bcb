// The battery charge from UPower, against a fake UPower on a private bus given to the process as
// its system bus: no daemon gives no answer (the caller asks the kernel), mains power and absent
// or nonsensical charges give -1, a charge on battery its rounded percent; a daemon that answers
// too late says nothing of the battery and is told apart from no daemon.
#include "core/UPowerBattery.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(UPowerBattery, ChargeOnBatteryMainsAndNoDaemon) {
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  if (!bus.waitForStarted(5000)) GTEST_SKIP() << "no dbus-daemon";
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.readLine().trimmed());

  bool late = true;
  EXPECT_EQ(UPowerBatteryPercent(300, &late), std::nullopt) << "a bus without UPower answered";
  EXPECT_FALSE(late) << "no daemon taken for a late one";

  const QString dir = qxtest::freshDir(QStringLiteral("upower"));
  const QString log = dir + QStringLiteral("/calls.txt"), state = dir + QStringLiteral("/charge.txt");
  QProcess fake;
  fake.start(QStringLiteral("/usr/bin/python3"), {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"),
                                                  log, QStringLiteral("upower=") + state});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake UPower";

  struct Case {
    const char *state;  // nullptr: no state file (mains power)
    std::optional<int> percent;
    bool late;
  } cases[] = {
      {nullptr, -1, false}, {"mains", -1, false}, {"42.4", 42, false}, {"42.5", 43, false}, {"100", 100, false},
      {"0", 0, false}, {"150", -1, false}, {"-3", -1, false}, {"nan", -1, false},
      // Last: the fake stays busy with it for a while.
      {"late 42", std::nullopt, true},
  };
  // A busy machine's answers take their time; the late one is two seconds late.
  for (const Case &c : cases) {
    QFile::remove(state);
    if (c.state) qxtest::writeFile(state, c.state);
    EXPECT_EQ(UPowerBatteryPercent(c.late ? 300 : 1500, &late), c.percent) << (c.state ? c.state : "(none)");
    EXPECT_EQ(late, c.late) << (c.state ? c.state : "(none)");
  }
  fake.terminate();
  fake.waitForFinished();
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace
