// The player program's battery indicator on a real X server, with a fake UPower on a private bus
// given to the player as its system bus. Screenshots: desktop_battery_*.png beside the test.
#include "XProgram.h"

using namespace xprogram;

namespace {

class BatteryProgram : public ProgramTest {};

QString clip(const QString &name) {
  const QString file = qxtest::freshDir(QStringLiteral("battery")) + QLatin1Char('/') + name + QStringLiteral(".mp4");
  EXPECT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), file));
  return file;
}

// UPower on a private bus given to the player as its system bus: with "Core.Battery.Enabled" the
// charge it reports is drawn over the paused picture at the next ten-second check, kept while
// UPower is too busy to answer in time, and taken away again on mains power. A check whose read
// was late on a busy machine leaves the indicator to the next one, so each wait spans two checks.
TEST_F(BatteryProgram, BatteryChargeFromUPowerIsShownOverThePicture) {
  const QString dir = qxtest::freshDir(QStringLiteral("upower"));
  const QString log = dir + QStringLiteral("/calls.txt"), state = dir + QStringLiteral("/charge.txt");
  QProcess *systemBus = peer(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
  ASSERT_TRUE(systemBus->waitForReadyRead(10000));
  const QByteArray systemAddress = systemBus->readLine().trimmed();
  const QByteArray savedSystem = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress);
  peer(QStringLiteral("/usr/bin/python3"), {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log,
                                            QStringLiteral("upower=") + state});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake UPower";

  const QStringList files{clip(QStringLiteral("batteryclip"))};
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Core.Battery.Enabled"), true);
    p.SetBool(QStringLiteral("OSD.ShowPauseTime"), false);
  });
  if (HasFatalFailure()) return;
  const QString session = enableSessionLog(xdg);
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start(files);
  if (savedSystem.isNull()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  else qputenv("DBUS_SYSTEM_BUS_ADDRESS", savedSystem);
  const quint64 w = findWindow(QStringLiteral("batteryclip.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPlaying(engine, true)) << "the clip does not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";
  // A check on mains power: nothing is drawn. The picture it leaves once it holds still.
  auto reads = [&] { return qxtest::readFile(log).count("UPower Get OnBattery"); };
  ASSERT_TRUE(qxtest::spinUntil([&] { return reads() >= 1; }, 30000)) << "the player never asked UPower";
  const QImage mains = grabStill(w, QStringLiteral("desktop_battery_mains"));
  const QRect all(0, 0, mains.width(), mains.height());

  qxtest::writeFile(state, "42.4");
  const int before = qxtest::readFile(log).count("UPower Get Percentage");
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).count("UPower Get Percentage") > before; }, 30000))
      << qxtest::readFile(log).constData();
  // The indicator takes some 2,000 pixels; the panel clock turning a minute changes some 150.
  xsession::grabUntil(
      w, QString(), QStringLiteral("desktop_battery_42"), [&](const QImage &shot) { return changed(mains, shot, all) > 500; },
      25000);
  const QImage battery = grabStill(w, QStringLiteral("desktop_battery_42"));
  const int drawn = changed(mains, battery, all);
  ASSERT_GT(drawn, 500) << "no battery indicator over the picture";

  // UPower answers too late: the indicator stays as it was.
  const int logged = int(sessionLogLines(session).size());
  qxtest::writeFile(state, "late mains");
  ASSERT_GE(waitForLogLine(session, QStringLiteral("UPower did not answer in time"), logged, 25000), 0)
      << "the late answer was not noticed";
  const QImage late = grab(w, QStringLiteral("desktop_battery_late"));
  EXPECT_LT(changed(battery, late, all), drawn / 4) << "the indicator went away when UPower answered late";

  qxtest::writeFile(state, "mains");
  const int onBattery = reads();
  ASSERT_TRUE(qxtest::spinUntil([&] { return reads() > onBattery; }, 30000));
  const QImage back = xsession::grabUntil(
      w, QString(), QStringLiteral("desktop_battery_back"), [&](const QImage &shot) { return changed(mains, shot, all) < drawn / 4; },
      25000);
  EXPECT_LT(changed(mains, back, all), drawn / 4) << "the indicator stayed on mains power";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
