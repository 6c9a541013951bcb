// The player program's place on the desktop, on a real X server: the window title carries the
// caption's "[playing/count] name", the play history "History.ini" records a clip played past
// "History.PlayTimeHistory" with its seconds, the media history "MH.txt" lists the started clips
// in order, and command 55 empties it. On a private session bus with a fake screen saver, the
// screen saver is held off while a clip plays and released at a pause, and MPRIS shows the
// state and the title. Under a real tray host (trayer), minimising hides the window into the
// tray, a click on the icon brings it back, and the boss key hides everything and pauses.
// Screenshots are written beside the test (desktop_*.png).
#include "XProgram.h"

#include "core/PlayHistory.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QStyleHints>
#include <QUrl>

using namespace xprogram;

namespace {

class Desktop : public ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    if (!savedBus.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  }
  // A private session bus for everything started after it; its address.
  QString privateSessionBus() {
    QProcess *bus = peer(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    if (!bus->waitForReadyRead(10000)) return QString();
    const QString address = QString::fromUtf8(bus->readLine()).trimmed();
    savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedBus.isNull()) savedBus = QByteArray("");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
  }
  QByteArray savedBus;
};

// A property of the player's MPRIS object, as dbus-send prints it.
QString mprisProperty(const QString &name) {
  return run(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
              QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
              QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:") + name});
}

bool windowShown(quint64 id) {
  return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("mp4")})
      .split(QLatin1Char('\n'))
      .contains(QString::number(id));
}

// `count` names of their own for one long clip; the files.
QStringList clips(const QString &tag, const QStringList &names) {
  const QString dir = qxtest::freshDir(tag);
  QStringList files;
  for (const QString &name : names) {
    files << dir + QLatin1Char('/') + name + QStringLiteral(".mp4");
    EXPECT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  return files;
}

TEST_F(Desktop, WindowTitleShowsThePlaceInTheList) {
  QStringList names;
  for (int i = 1; i <= 10; ++i) names << QStringLiteral("clip%1").arg(i, 2, 10, QLatin1Char('0'));
  const QStringList files = clips(QStringLiteral("ten"), names);
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("clip01.mp4"));
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/10] clip01.mp4")).startsWith(QStringLiteral("[1/10] clip01.mp4")));
  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/10] clip02.mp4")).contains(QStringLiteral("[2/10]")));
  key(w, QStringLiteral("Next"));
  const QString title = waitForTitle(w, QStringLiteral("[3/10] clip03.mp4"));
  EXPECT_TRUE(title.startsWith(QStringLiteral("[3/10] clip03.mp4"))) << title.toStdString();
  grab(w, QStringLiteral("desktop_caption"));
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

TEST_F(Desktop, PlayHistoryAndMediaHistoryRecordWhatWasPlayed) {
  const QStringList files = clips(QStringLiteral("hist"), {QStringLiteral("first"), QStringLiteral("second")});
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("History.EnableHistory"), true);
    p.SetInteger(QStringLiteral("History.PlayTimeHistory"), 10);
    p.SetBool(QStringLiteral("MediaHistory.Enabled"), true);
    p.SetString(QStringLiteral("Command.c055"), QStringLiteral("Ctrl+Alt+K|"));
  });
  if (HasFatalFailure()) return;
  const QString mh = dataFile(QStringLiteral("MH.txt"));
  const QString history = dataFile(QStringLiteral("History.ini"));
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("first.mp4"));
  ASSERT_NE(w, 0u);

  // The first clip is recorded once it has played for ten seconds (counted by the player's
  // one-second tick, so the record holds the minimum however late the test reads it; the bound
  // of the wait only guards against a hang).
  ASSERT_TRUE(qxtest::spinUntil([&] { return QFile::exists(history); }, 60000)) << "no History.ini";
  TPlayHistory h;
  ASSERT_TRUE(h.Load(history));
  auto records = h.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, files[0]);
  EXPECT_EQ(records[0].fileName, QStringLiteral("first.mp4"));
  EXPECT_GE(records[0].seconds, 10);
  EXPECT_LE(records[0].seconds, 11);
  EXPECT_LE(records[0].lastPlayed.secsTo(QDateTime::currentDateTime()), 30);
  EXPECT_EQ(records[0].section.size(), 32) << "the section is the media key";

  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("second.mp4")).contains(QStringLiteral("second.mp4")));
  ASSERT_TRUE(qxtest::spinUntil(
      [&] { return qxtest::readFile(mh) == (files[0] + QStringLiteral("\r\n") + files[1] + QStringLiteral("\r\n")).toUtf8(); },
      10000))
      << qxtest::readFile(mh).constData();
  grab(w, QStringLiteral("desktop_history"));

  key(w, QStringLiteral("ctrl+alt+k"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return QFile::exists(mh) && QFile(mh).size() == 0; }, 10000))
      << "command 55 left " << qxtest::readFile(mh).constData();
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
  // The second clip played less than the minimum: only the first is in the history.
  ASSERT_TRUE(h.Load(history));
  EXPECT_EQ(h.Records().size(), 1u);
}

TEST_F(Desktop, ScreenSaverHeldOffWhilePlayingAndMprisShowsTheState) {
  const QString address = privateSessionBus();
  ASSERT_FALSE(address.isEmpty()) << "no private session bus";
  const QString log = qxtest::freshDir(QStringLiteral("peers")) + QStringLiteral("/calls.txt");
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("screensaver")});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake screen saver";

  const QStringList files = clips(QStringLiteral("bus"), {QStringLiteral("busclip")});
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("busclip.mp4"));
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("Inhibit QX|"); }, 10000))
      << qxtest::readFile(log).constData();
  EXPECT_TRUE(qxtest::spinUntil([&] { return mprisProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Playing\"")); }, 5000))
      << mprisProperty(QStringLiteral("PlaybackStatus")).toStdString();
  const QString meta = mprisProperty(QStringLiteral("Metadata"));
  EXPECT_TRUE(meta.contains(QStringLiteral("busclip.mp4"))) << meta.toStdString();

  key(w, QStringLiteral("space"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("UnInhibit 42"); }, 10000))
      << qxtest::readFile(log).constData();
  EXPECT_TRUE(qxtest::spinUntil([&] { return mprisProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Paused\"")); }, 5000))
      << mprisProperty(QStringLiteral("PlaybackStatus")).toStdString();
  // Playing again takes a new cookie.
  key(w, QStringLiteral("space"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("-> 43"); }, 10000))
      << qxtest::readFile(log).constData();
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
  // Exiting while playing releases it.
  EXPECT_TRUE(qxtest::readFile(log).contains("UnInhibit 43")) << qxtest::readFile(log).constData();
}

// MPRIS as the desktop's clients use it: the root names the program as it shows itself, Volume
// and Rate are read and set (the engine follows), and Stop stops the file rather than pausing it.
TEST_F(Desktop, MprisSetsVolumeAndRateAndStopStops) {
  ASSERT_FALSE(privateSessionBus().isEmpty()) << "no private session bus";
  useEngineSocket();
  const auto dbus = [](const QStringList &args) {
    return run(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                        QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
                                                        QStringLiteral("/org/mpris/MediaPlayer2")} + args);
  };
  const auto set = [&](const QString &name, const QString &value) {
    dbus({QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
          QStringLiteral("string:") + name, QStringLiteral("variant:double:") + value});
  };
  QProcess *p = start(clips(QStringLiteral("mpris"), {QStringLiteral("mprisclip")}));
  const quint64 w = findWindow(QStringLiteral("mprisclip.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(qxtest::spinUntil([&] { return mprisProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Playing\"")); }, 10000));
  EXPECT_TRUE(dbus({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2"),
                    QStringLiteral("string:Identity")})
                  .contains(QStringLiteral("\"Velvane\"")));

  set(QStringLiteral("Volume"), QStringLiteral("0.3"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return mprisProperty(QStringLiteral("Volume")).contains(QStringLiteral("double 0.3")); }, 5000))
      << mprisProperty(QStringLiteral("Volume")).toStdString();
  set(QStringLiteral("Rate"), QStringLiteral("2"));
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("speed"), [](const QJsonValue &v) { return v.toDouble() == 2.0; }, 5000))
      << "the engine's speed did not follow";
  EXPECT_TRUE(mprisProperty(QStringLiteral("Rate")).contains(QStringLiteral("double 2"))) << mprisProperty(QStringLiteral("Rate")).toStdString();

  dbus({QStringLiteral("org.mpris.MediaPlayer2.Player.Stop")});
  EXPECT_TRUE(qxtest::spinUntil([&] { return mprisProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Stopped\"")); }, 5000))
      << mprisProperty(QStringLiteral("PlaybackStatus")).toStdString();
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("idle-active"), [](const QJsonValue &v) { return v.toBool(); }, 5000))
      << "the file is still loaded";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

// logind on a second private bus given to the player as its system bus; the call log.
// "Open the program's folder" on the System page asks the desktop's file manager to show the
// program file selected.
TEST_F(Desktop, ProgramFolderButtonShowsTheProgramFileInTheFileManager) {
  const QString address = privateSessionBus();
  ASSERT_FALSE(address.isEmpty()) << "no private session bus";
  const QString log = qxtest::freshDir(QStringLiteral("peers")) + QStringLiteral("/calls.txt");
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("filemanager")});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake file manager";
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Config.ActivePage"), 7); });
  ASSERT_FALSE(HasFatalFailure());
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  xsession::waitForFocus(w);
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u);
  xsession::waitForFocus(d);
  xsession::peekUntil(d, QString(), QStringLiteral("desktop_system_page"), dialogDrawn);
  click(d, QPoint(504, 264));  // "Open the program's folder"
  const QByteArray expected = "ShowItems " + QUrl::fromLocalFile(program).toEncoded();
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains(expected); }, 10000))
      << qxtest::readFile(log).constData();
}

TEST_F(Desktop, ShutdownCountdownPowersOffThroughLogindAndCancelDoesNothing) {
  const QString log = qxtest::freshDir(QStringLiteral("logind")) + QStringLiteral("/calls.txt");
  QProcess *systemBus = peer(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
  ASSERT_TRUE(systemBus->waitForReadyRead(10000));
  const QByteArray systemAddress = systemBus->readLine().trimmed();
  const QByteArray savedSystem = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress);
  peer(QStringLiteral("/usr/bin/python3"),
       {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/fake_desktop_peers.py"), log, QStringLiteral("logind")});
  ASSERT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("ready"); }, 10000)) << "no fake logind";

  const QStringList files = clips(QStringLiteral("off"), {QStringLiteral("offclip")});
  prepareSettings([](CXMLPrefs &p) { p.SetString(QStringLiteral("Command.c454"), QStringLiteral("Ctrl+Alt+O|")); });
  if (HasFatalFailure()) return;
  QProcess *p = start(files);
  if (savedSystem.isNull()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  else qputenv("DBUS_SYSTEM_BUS_ADDRESS", savedSystem);
  const quint64 w = findWindow(QStringLiteral("offclip.mp4"));
  ASSERT_NE(w, 0u);

  // Command 454 opens the countdown; Cancel (Escape) closes it and nothing reaches logind.
  key(w, QStringLiteral("ctrl+alt+o"));
  quint64 countdown = findWindow(QStringLiteral("Shut down the computer"), 15000);
  ASSERT_NE(countdown, 0u) << "no countdown window";
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), qxtest::binDir() + QStringLiteral("/../desktop_countdown.png")});
  key(countdown, QStringLiteral("Escape"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return findWindow(QStringLiteral("Shut down the computer"), 300) == 0; }, 15000));
  EXPECT_EQ(p->state(), QProcess::Running);

  // Again, and "Shutdown now!" (the default button): logind gets PowerOff and the player ends.
  // The second countdown shows after the player took the cancel: a power-off the cancel had
  // asked for would be in the call log by then.
  key(w, QStringLiteral("ctrl+alt+o"));
  countdown = findWindow(QStringLiteral("Shut down the computer"), 15000);
  ASSERT_NE(countdown, 0u) << "no second countdown window";
  EXPECT_FALSE(qxtest::readFile(log).contains("PowerOff")) << qxtest::readFile(log).constData();
  key(countdown, QStringLiteral("Return"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(log).contains("PowerOff 0"); }, 5000))
      << qxtest::readFile(log).constData();
  EXPECT_TRUE(p->waitForFinished(15000)) << "the player did not end after the power-off";
  // The cancelled countdown asked for nothing: the one call is the second countdown's.
  EXPECT_EQ(qxtest::readFile(log).count("PowerOff"), 1) << qxtest::readFile(log).constData();
}

TEST_F(Desktop, TrayMinimiseRestoreAndBossKey) {
  if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) GTEST_SKIP() << "no trayer";
  const QStringList files = clips(QStringLiteral("tray"), {QStringLiteral("trayclip")});
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("FrontEnd.MinimizeToTray"), 2);
    p.SetBool(QStringLiteral("Modules.GlobalKeys.enabled"), true);
    // Minimising alone neither pauses nor resumes: only the boss key pauses.
    p.SetBool(QStringLiteral("OnMinimize.Pause"), false);
    p.SetBool(QStringLiteral("OnMinimize.RestorePlayback"), false);
  });
  if (HasFatalFailure()) return;
  peer(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                  QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                  QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false"),
                                  QStringLiteral("--tint"), QStringLiteral("0x404040")});
  ASSERT_TRUE(qxtest::spinUntil(
      [] { return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("trayer")})
                       .isEmpty(); },
      15000))
      << "no tray panel";
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("trayclip.mp4"));
  ASSERT_NE(w, 0u);
  const QStringList screen = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
  ASSERT_EQ(screen.size(), 2);
  const int sw = screen[0].toInt();
  // The player's icon docks at the panel's right end: the panel's colour gives way there.
  const QString startShot = qxtest::binDir() + QStringLiteral("/../desktop_tray_start.png");
  EXPECT_TRUE(qxtest::spinUntil(
      [&] {
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), startShot});
        const QImage root(startShot);
        int icon = 0;
        for (int y = 8; y < 24; ++y)
          for (int x = sw - 20; x < sw - 4; ++x)
            if (root.valid(x, y) && diff(root.pixel(x, y), qRgb(0x40, 0x40, 0x40)) > 30) ++icon;
        return icon > 10;
      },
      15000))
      << "no icon in the tray";

  // Each click on the icon comes after the double-click interval, so it is a click of its own.
  QElapsedTimer sinceClick;
  const int clickGap = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200;
  auto clickTray = [&] {
    if (sinceClick.isValid() && sinceClick.elapsed() < clickGap) pause(int(clickGap - sinceClick.elapsed()));
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw - 12), QStringLiteral("16"),
                                    QStringLiteral("click"), QStringLiteral("1")});
    sinceClick.start();
  };
  auto globalKey = [](const char *chord) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(chord)});
  };
  // Minimise (command 205, "End"): the window goes into the tray.
  key(w, QStringLiteral("End"));
  EXPECT_TRUE(qxtest::spinUntil([&] { return !windowShown(w); }, 5000)) << "minimising left the window shown";
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), qxtest::binDir() + QStringLiteral("/../desktop_tray_hidden.png")});
  // A click on the tray icon (at the panel's right end) brings it back.
  clickTray();
  EXPECT_TRUE(qxtest::spinUntil([&] { return windowShown(w); }, 5000)) << "a tray click did not restore the window";
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), qxtest::binDir() + QStringLiteral("/../desktop_tray_restored.png")});
  // Another click hides it again, and one more shows it.
  clickTray();
  EXPECT_TRUE(qxtest::spinUntil([&] { return !windowShown(w); }, 5000)) << "a tray click did not hide the window";
  clickTray();
  EXPECT_TRUE(qxtest::spinUntil([&] { return windowShown(w); }, 5000));

  {
    EXPECT_TRUE(waitForPlaying(engine, true)) << "minimising into the tray paused the clip";
    const QImage a = grab(w, QStringLiteral("desktop_tray_playing_a"));
    const QRect middle(a.width() / 10, a.height() * 35 / 100, a.width() * 45 / 100, a.height() * 30 / 100);
    const QImage b = xsession::grabUntil(w, QString(), QStringLiteral("desktop_tray_playing_b"),
                                         [&](const QImage &shot) { return changed(a, shot, middle) > 500; });
    EXPECT_GT(changed(a, b, middle), 500) << "minimising into the tray paused the clip";
  }
  // The boss key (command 208) hides everything and pauses; again, it shows the window paused.
  globalKey("ctrl+grave");
  EXPECT_TRUE(qxtest::spinUntil([&] { return !windowShown(w); }, 5000)) << "the boss key left the window shown";
  globalKey("ctrl+grave");
  EXPECT_TRUE(qxtest::spinUntil([&] { return windowShown(w); }, 5000)) << "the boss key did not bring the window back";
  // Paused: once the engine says so and the window holds still, it stays still for a while.
  EXPECT_TRUE(waitForPlaying(engine, false)) << "the clip plays on after the boss key";
  const QImage a = grabStill(w, QStringLiteral("desktop_boss_a"));
  pause(800);
  const QImage b = grab(w, QStringLiteral("desktop_boss_b"));
  const QRect middle(a.width() / 10, a.height() * 35 / 100, a.width() * 45 / 100, a.height() * 30 / 100);
  EXPECT_EQ(changed(a, b, middle), 0) << "the clip plays on after the boss key";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
