// The X server's own screen saver around the real player, under a window manager alone (no
// desktop screen-saver service) and beside a desktop's service on the session bus: with a
// 3-second saver time-out, a playing clip keeps the saver off however long no input comes; a
// pause or a stop lets it start again.
#include "XProgram.h"
#include "XScreenSaverState.h"

using namespace xprogram;

namespace {

// The server's saver time-out of these tests, and the idle time after which it must have
// started had nothing held it off.
constexpr int kSaverSeconds = 3;
constexpr long long kPastTimeOutMs = kSaverSeconds * 1000 + 2000;

class ScreenSaver : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    requireTools({"xset", "xdotool", "dbus-daemon"});
    if (IsSkipped()) return;
    ASSERT_TRUE(xsaver::query().has_value()) << "the X server has no MIT-SCREEN-SAVER extension";
    run(QStringLiteral("xset"), {QStringLiteral("s"), QString::number(kSaverSeconds), QString::number(kSaverSeconds)});
    // The clip loops, so the player plays for as long as the test needs.
    useEngineSocket(QStringLiteral("loop-file=inf"));
  }
  void TearDown() override {
    ProgramTest::TearDown();
    run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("default")});
    if (!savedBus.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  }
  // A private session bus for everything started after it; false when it did not start.
  bool privateSessionBus() {
    QProcess *bus = peer(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    if (!bus->waitForReadyRead(10000)) return false;
    savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedBus.isNull()) savedBus = QByteArray("");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    return true;
  }
  // The saver's state once no input has come for longer than its time-out; nothing when the
  // server stopped answering or input kept coming.
  static std::optional<xsaver::State> stateWhenIdle() {
    std::optional<xsaver::Info> info;
    if (!waitFor([&] { return (info = xsaver::query()) && info->idleMs > kPastTimeOutMs; }, 30000)) return std::nullopt;
    return info->state;
  }
  static bool waitForSaverOn() {
    return waitFor([] {
      const std::optional<xsaver::Info> info = xsaver::query();
      return info && info->state == xsaver::State::On;
    }, 30000);
  }
  // Pointer input away from the player: the saver's countdown starts again from here.
  static void touchPointer() {
    static int step = 0;
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(3 + (++step % 2)), QStringLiteral("3")});
  }

  // Plays, pauses, plays again and stops a clip, looking at the X saver after each.
  void playPauseStop() {
    const QString dir = qxtest::freshDir(QStringLiteral("saver"));
    const QString clip = dir + QStringLiteral("/saverclip.mp4");
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("saverclip.mp4"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";

    touchPointer();
    EXPECT_EQ(stateWhenIdle(), xsaver::State::Off) << "the X screen saver started while the clip played";

    key(w, QStringLiteral("space"));
    ASSERT_TRUE(waitForPauseTaken(ipc));
    EXPECT_TRUE(waitForSaverOn()) << "the X screen saver stayed off while the clip was paused";

    key(w, QStringLiteral("space"));
    ASSERT_TRUE(waitForPaused(ipc, false));
    ASSERT_TRUE(waitForPlaying(ipc, true));
    touchPointer();
    EXPECT_EQ(stateWhenIdle(), xsaver::State::Off) << "the X screen saver started once playback went on";

    key(w, QStringLiteral("alt+q"));
    ASSERT_TRUE(waitForPlaying(ipc, false)) << "the stop key did not stop the clip";
    EXPECT_TRUE(waitForSaverOn()) << "the X screen saver stayed off after the stop";

    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }

  QByteArray savedBus;
};

// A session bus without any screen-saver service, as under a window manager alone.
TEST_F(ScreenSaver, WithoutADesktopServiceTheXSaverWaitsWhilePlaying) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  playPauseStop();
}

// The desktop's service gets its requests, and the X server's saver is held off beside it.
TEST_F(ScreenSaver, BesideADesktopServiceTheXSaverWaitsWhilePlaying) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  const QString log = qxtest::freshDir(QStringLiteral("peers")) + QStringLiteral("/calls.txt");
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("screensaver")});
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake screen saver";
  playPauseStop();
  const QByteArray calls = qxtest::readFile(log);
  EXPECT_TRUE(calls.contains("Inhibit QX|")) << calls.constData();
  EXPECT_TRUE(calls.contains("UnInhibit 42")) << calls.constData();
  EXPECT_TRUE(calls.contains("UnInhibit 43")) << calls.constData();
}

}  // namespace
