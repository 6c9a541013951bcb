// The X server's own screen saver around the real player, under a window manager alone (no
// desktop screen-saver service) and beside a desktop's service on the session bus: with a
// 3-second saver time-out, a playing clip keeps the saver off however long no input comes; a
// pause or a stop lets it start again; and a clip that starts while the saver is already on
// wakes it, however the clip was started (the command line, a hand-off to the running copy,
// MPRIS), with no key or pointer input. A clip or a list played to its end, or left by a step
// past its last entry, lets the saver start within its time-out, as a pause does; a repeat that
// keeps playing keeps it off.
#include "XProgram.h"
#include "XScreenSaverState.h"

#include "core/SettingsSchema.h"

#include <QUrl>

#include <algorithm>

using namespace xprogram;
namespace S = qx::settings;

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
    requireTools({"xset", "xdotool", "dbus-daemon", "dbus-send"});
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

  // The saver goes off without any input once a clip starts while it is on: the first start of
  // the player, a start that hands a clip to the running copy, and MPRIS's OpenUri.
  void wakesAtEachStart() {
    const QString dir = qxtest::freshDir(QStringLiteral("waking"));
    QStringList clips;
    for (const char *name : {"firstwake.mp4", "handedwake.mp4", "mpriswake.mp4"}) {
      clips << dir + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clips.last()));
    }
    const auto wakesWhenPlaying = [&](const QString &name) {
      const quint64 w = findWindow(name);
      EXPECT_NE(w, 0u) << name.toStdString() << " did not open";
      EXPECT_TRUE(waitForPositionMoved(ipc)) << name.toStdString() << " did not play";
      EXPECT_TRUE(waitForSaverOff()) << "the X screen saver stayed on while " << name.toStdString() << " played";
      return w;
    };
    const auto stopAndWaitForSaver = [&](quint64 w) {
      key(w, QStringLiteral("alt+q"));
      ASSERT_TRUE(waitForPlaying(ipc, false)) << "the stop key did not stop the clip";
      ASSERT_TRUE(waitForSaverOn()) << "the X screen saver did not start after the stop";
    };

    ASSERT_TRUE(waitForSaverOn()) << "the X screen saver did not start before the player";
    QProcess *p = start({clips[0]});
    quint64 w = wakesWhenPlaying(QStringLiteral("firstwake.mp4"));
    ASSERT_NE(w, 0u);
    stopAndWaitForSaver(w);
    if (HasFatalFailure()) return;

    QProcess *second = start({clips[1]});
    EXPECT_TRUE(second->waitForFinished(15000)) << "the second start did not hand over";
    w = wakesWhenPlaying(QStringLiteral("handedwake.mp4"));
    ASSERT_NE(w, 0u);
    stopAndWaitForSaver(w);
    if (HasFatalFailure()) return;

    const QString answer =
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
             QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"),
             QStringLiteral("string:") + QUrl::fromLocalFile(clips[2]).toString()});
    EXPECT_FALSE(answer.contains(QStringLiteral("Error"))) << answer.toStdString();
    w = wakesWhenPlaying(QStringLiteral("mpriswake.mp4"));
    ASSERT_NE(w, 0u);

    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }
  // Plays short clips to their end with no input: where nothing plays any more the saver starts
  // within its time-out, where a repeat plays on it stays off. `calls`: the desktop service's
  // log, when one runs (its Inhibit and UnInhibit calls follow the X saver's hold).
  struct EndCase {
    const char *what;
    int clips;
    bool repeat, repeatOne;
    bool playsOn;  // a repeat keeps playing
  };
  void playToTheEnd(const EndCase &c, const QString &calls) {
    SCOPED_TRACE(c.what);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    useEngineSocket();
    if (c.repeat || c.repeatOne) {
      prepareSettings([&](CXMLPrefs &p) {
        S::Playlist_Repeat.set(&p, c.repeat);
        S::Playlist_RepeatOneFile.set(&p, c.repeatOne);
      });
      ASSERT_FALSE(HasFatalFailure());
    }
    // A repeated clip outlasts the saver's time-out: it would start within it, were it not held.
    QStringList clips;
    for (int i = 0; i < c.clips; ++i) {
      clips << patternClip(QStringLiteral("ending%1.mp4").arg(i + 1), c.playsOn ? kSaverSeconds + 2 : 2);
      ASSERT_FALSE(clips.last().isEmpty()) << "ffmpeg made no clip";
    }
    const QString log = enableSessionLog(xdg);
    const qsizetype callsBefore = calls.isEmpty() ? 0 : qxtest::readFile(calls).size();
    QProcess *p = start(clips);
    const quint64 w = findWindow(QStringLiteral("ending1.mp4"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";
    // Every clip ended once (a repeat then plays the list again).
    int done = -1;
    for (int i = 0; i < c.clips; ++i) {
      done = waitForLogLine(log, QStringLiteral("OnPlayerDone("), done + 1, 30000);
      ASSERT_GE(done, 0) << "clip " << i + 1 << " did not end";
    }
    if (c.playsOn) {
      // Through the repeat's next end the saver stays off, though no input comes for longer than
      // its time-out (each start resets the count).
      bool cameOn = false;
      long long longestIdle = 0;
      const bool endedAgain = waitFor([&] {
        if (const std::optional<xsaver::Info> info = xsaver::query()) {
          cameOn = cameOn || info->state == xsaver::State::On;
          longestIdle = std::max(longestIdle, info->idleMs);
        }
        return waitForLogLine(log, QStringLiteral("OnPlayerDone("), done + 1, 0) >= 0;
      }, 30000);
      EXPECT_TRUE(endedAgain) << "the repeat did not play on";
      EXPECT_GT(longestIdle, kSaverSeconds * 1000) << "input came meanwhile";
      EXPECT_FALSE(cameOn) << "the X screen saver started while the repeat played on";
    } else {
      EXPECT_TRUE(waitForSaverOn()) << "the X screen saver stayed off once nothing played";
    }
    if (!calls.isEmpty()) {
      const QByteArray made = qxtest::readFile(calls).mid(callsBefore);
      EXPECT_EQ(made.count("\nInhibit ") + made.startsWith("Inhibit "), 1) << made.constData();
      EXPECT_EQ(made.contains("UnInhibit"), !c.playsOn) << made.constData();
    }
    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }
  void endCases(const QString &calls) {
    const EndCase cases[] = {
        {"a clip to its end", 1, false, false, false},
        {"a list to its end", 2, false, false, false},
        {"a list repeated", 2, true, false, true},
        {"one file repeated", 1, false, true, true},
    };
    for (const EndCase &c : cases) {
      playToTheEnd(c, calls);
      if (HasFatalFailure()) return;
    }
  }

  static bool waitForSaverOff() {
    return waitFor([] {
      const std::optional<xsaver::Info> info = xsaver::query();
      return info && info->state == xsaver::State::Off;
    }, 10000);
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

// Page Down past the list's last entry stops play and lets the saver start, as a stop does.
TEST_F(ScreenSaver, AStepPastTheLastEntryLetsTheXSaverStart) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  const QString clip = qxtest::freshDir(QStringLiteral("pastend")) + QStringLiteral("/lastclip.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("lastclip.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";
  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForPlaying(ipc, false)) << "the step past the end did not stop the clip";
  EXPECT_TRUE(waitForSaverOn()) << "the X screen saver stayed off after the step past the end";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

// A clip started while the saver is on wakes it, under a window manager alone.
TEST_F(ScreenSaver, WithoutADesktopServiceAStartWakesTheXSaver) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  wakesAtEachStart();
}

// The same beside a desktop's screen-saver service.
TEST_F(ScreenSaver, BesideADesktopServiceAStartWakesTheXSaver) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  const QString log = qxtest::freshDir(QStringLiteral("peers")) + QStringLiteral("/calls.txt");
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("screensaver")});
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake screen saver";
  wakesAtEachStart();
}

}  // namespace

namespace {

// Playback that ends by itself releases the X saver, under a window manager alone.
TEST_F(ScreenSaver, WithoutADesktopServiceTheEndOfPlaybackLetsTheXSaverStart) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  endCases(QString());
}

// The same beside a desktop's screen-saver service, which is told UnInhibit at the end.
TEST_F(ScreenSaver, BesideADesktopServiceTheEndOfPlaybackLetsTheXSaverStart) {
  ASSERT_TRUE(privateSessionBus()) << "no private session bus";
  const QString log = qxtest::freshDir(QStringLiteral("peers")) + QStringLiteral("/calls.txt");
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("screensaver")});
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake screen saver";
  endCases(log);
}

}  // namespace
