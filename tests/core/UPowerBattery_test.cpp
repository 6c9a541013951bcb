// The battery charge from UPower, against a fake UPower on a private bus given to the process as
// its system bus: no daemon gives no answer (the caller asks the kernel), mains power and absent
// or nonsensical charges give -1, a charge on battery its rounded percent.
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

  EXPECT_EQ(UPowerBatteryPercent(), std::nullopt) << "a bus without UPower answered";

  const QString dir = qxtest::freshDir(QStringLiteral("upower"));
  const QString log = dir + QStringLiteral("/calls.txt"), state = dir + QStringLiteral("/charge.txt");
  QProcess fake;
  fake.start(QStringLiteral("/usr/bin/python3"), {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"),
                                                  log, QStringLiteral("upower=") + state});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake UPower";

  struct Case {
    const char *state;  // nullptr: no state file (mains power)
    std::optional<int> percent;
  } cases[] = {
      {nullptr, -1}, {"mains", -1}, {"42.4", 42}, {"42.5", 43}, {"100", 100}, {"0", 0},
      {"150", -1}, {"-3", -1}, {"nan", -1},
  };
  for (const Case &c : cases) {
    QFile::remove(state);
    if (c.state) qxtest::writeFile(state, c.state);
    EXPECT_EQ(UPowerBatteryPercent(), c.percent) << (c.state ? c.state : "(none)");
  }
  fake.terminate();
  fake.waitForFinished();
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace
