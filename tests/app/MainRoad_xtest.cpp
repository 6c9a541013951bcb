// The player program on a real X server, on the road a new user takes: the desktop's player
// controls act with the media keys off, closing the custom aspect window without OK changes
// nothing, speed play from a stop plays, kept positions never go below 0, a thumbnail sheet
// named .jpg is JPEG, the playlist's save chooser starts in the home folder, the sound server
// names the player, and the picture settings leave the picture in view.
#include "PulseServer.h"
#include "XProgram.h"

#include <QDir>
#include <QStandardPaths>

using namespace xprogram;

namespace {

// Closes a window as a window manager's close button does (WM_DELETE_WINDOW).
void closeByTitleBar(quint64 id);

// Fixture that gives each test a new clip, an engine socket and a session log. The log's path is
// kept for logged(), which the tests stream into their failure messages.
class MainRoad : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A skip in the base class only returns from the base class's SetUp(), so without this check
    // the clip would still be made for a test that is not going to run.
    if (IsSkipped()) return;
    media = qxtest::freshDir(QStringLiteral("media"));
    clip = media + QStringLiteral("/clip.mkv");
    // 30 s with two named chapters: "Opening" from 0, "Story" from 10 s.
    const QString chapters = media + QStringLiteral("/chapters.txt");
    qxtest::writeFile(chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=Opening\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=30000\ntitle=Story\n");
    // The inputs count from 0: the test picture, the tone, then the chapter file, hence
    // "-map_chapters 2". With 25 frames a second and "-g 25" there is a key frame at least every
    // second, so seeks have a near one to land on.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=30", "-i", chapters, "-map", "0:v", "-map", "1:a",
                        "-map_chapters", "2", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt",
                        "yuv420p", "-c:a", "aac", clip}));
    useEngineSocket();
    log = enableSessionLog(xdg);
  }
  // What the player and its engine logged of the last start, for a failure's message.
  std::string logged() const {
    return (sessionLogLines(log).join(u'\n') + QStringLiteral("\n--- engine:\n") +
            QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))))
        .toStdString();
  }
  // Starts the player on `files` and waits until the first plays; its window (0 when not).
  quint64 startPlaying(const QStringList &files, const QString &title, bool shownDialogs = false) {
    // Both failures give 0: no window with the title, or a window whose position does not move.
    // Callers therefore need only one check against 0, and the position is not waited for when
    // there is no window.
    start(files, shownDialogs);
    const quint64 w = findWindow(title);
    return w && waitForPositionMoved(ipc) ? w : 0;
  }
  // A property that is missing or not a number reads as 0 here. Tests that must tell null from 0
  // call mpvProperty() themselves.
  double engineNumber(const char *name) { return mpvProperty(ipc, QLatin1String(name)).toDouble(); }
  // Looks for the title again and again with a short search each time, since a search with a long
  // wait would use up the 10 s on a window that is already gone.
  static bool waitForClosed(const QString &name) {
    return waitFor([&] { return findWindow(name, 200) == 0; }, 10000);
  }
  QString media, clip, log;
};

TEST_F(MainRoad, PlayerControlsOfTheDesktopActWithTheMediaKeysOff) {
  // The test has a session bus of its own. "--nofork" keeps the daemon as this child process, so
  // that kill() at the end reaches it, and the address comes as the first line of its standard
  // output.
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(5000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  // Has to be set before the player starts, because a process takes its environment at its start.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  // "Modules.GlobalKeys.MMKeys" stays at its default, off.
  const QString second = media + QStringLiteral("/second.mkv");
  // A second entry gives Next somewhere to go; the title "[2/2] second.mkv" then shows the move.
  ASSERT_TRUE(QFile::copy(clip, second));
  const quint64 w = startPlaying({clip, second}, QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u) << logged();
  QString reply;
  // Runs dbus-send for one method call. "--print-reply" makes it wait for the answer, so an error
  // reply shows in the exit code, and the answer's text stays in `reply` for the position check
  // further down.
  auto call = [&](const QString &method, const QStringList &args) {
    QProcess s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    s.setProcessEnvironment(env);
    s.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                     QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
                                                     QStringLiteral("/org/mpris/MediaPlayer2"), method} + args);
    s.waitForFinished(5000);
    reply = QString::fromUtf8(s.readAllStandardOutput());
    return s.exitCode();
  };
  auto send = [&](const QString &method, const QStringList &args = {}) {
    return call(QStringLiteral("org.mpris.MediaPlayer2.Player.") + method, args);
  };
  // The player may join the bus only after its window is up, so the call is repeated until one is
  // answered. The first success ends the wait, which matters because PlayPause toggles: a second
  // one would undo the pause.
  ASSERT_TRUE(waitFor([&] { return send(QStringLiteral("PlayPause")) == 0; }, 15000)) << "no player service";
  EXPECT_TRUE(waitForPaused(ipc, true)) << "PlayPause did not pause";
  ASSERT_EQ(send(QStringLiteral("Play")), 0);
  EXPECT_TRUE(waitForPaused(ipc, false)) << "Play did not play";
  ASSERT_EQ(send(QStringLiteral("Next")), 0);
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/2] second.mkv")).contains(QStringLiteral("[2/2] second.mkv")))
      << windowTitle(w).toStdString();
  // The position: published, and moved by Seek (microseconds).
  ASSERT_TRUE(waitForPositionMoved(ipc));
  // Paused first, so that the position stands still and only Seek can account for the change
  // measured next.
  ASSERT_EQ(send(QStringLiteral("Pause")), 0);
  ASSERT_TRUE(waitForPaused(ipc, true));
  const double at = engineNumber("time-pos");
  // 10000000 microseconds are 10 s. From a position of 2 s the target is 12 s, and the wait
  // accepts 11 s or more, which leaves a second for an inexact landing.
  ASSERT_EQ(send(QStringLiteral("Seek"), {QStringLiteral("int64:10000000")}), 0);
  EXPECT_TRUE(waitFor([&] { return engineNumber("time-pos") >= at + 9; })) << "Seek did not move from " << at;
  ASSERT_EQ(call(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                 {QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:Position")}),
            0);
  // The number is what follows the first "int64" in the printed reply: "variant int64 12000000"
  // gives 12000000, which is 12 s after the division by 1e6.
  const qint64 published = reply.section(QStringLiteral("int64"), 1).trimmed().toLongLong();
  EXPECT_NEAR(double(published) / 1e6, engineNumber("time-pos"), 0.5) << reply.toStdString();
  // The player is ended while its bus still runs; only then is the daemon killed.
  key(w, QStringLiteral("Escape"));
  procs.last()->waitForFinished(15000);
  bus.kill();
  bus.waitForFinished();
  // Later tests in this process would otherwise start their player with the address of a bus that
  // is gone.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(MainRoad, ClosingTheCustomAspectWindowWithoutOkChangesNothing) {
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Media.MinMediaDur"), 1); });
  // A fatal assertion inside a helper returns only from that helper, so the test has to stop by
  // itself.
  if (HasFatalFailure()) return;
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u) << logged();
  ASSERT_TRUE(waitForPositionMoved(ipc)) << logged();
  const QJsonValue before = mpvProperty(ipc, QStringLiteral("video-aspect-override"));
  // A null value must stop the test here: the comparison after the window is closed would also
  // hold between two null reads.
  ASSERT_FALSE(before.isNull());
  key(w, QStringLiteral("shift+6"));
  const quint64 ar = findWindow(QStringLiteral("Custom aspect ratio"));
  ASSERT_NE(ar, 0u) << "the command did not open the custom aspect window";
  ASSERT_TRUE(waitForFocus(ar));
  // Typed numbers apply at once.
  key(ar, QStringLiteral("ctrl+a"));
  // The typed 21 replaces the selected width while the height stays 20: 47:20 (2.35) becomes
  // 21:20, which is 1.05.
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(ar), QStringLiteral("21")});
  // Waiting for the new ratio proves that there is something to take back. Without it, the check
  // after closing could pass because nothing had ever changed.
  ASSERT_TRUE(waitFor([&] { return std::abs(engineNumber("video-aspect-override") - 21.0 / 20.0) < 0.01; }))
      << "the typed ratio was not applied";
  // A failed assertion in closeByTitleBar() returns only from that function; the window then stays
  // open and the next line ends the test.
  closeByTitleBar(ar);
  ASSERT_TRUE(waitForClosed(QStringLiteral("Custom aspect ratio")));
  EXPECT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("video-aspect-override")) == before; }))
      << "the picture keeps " << engineNumber("video-aspect-override");
  key(w, QStringLiteral("Escape"));
  // The settings files are read only after the player has ended, so that what it writes on its way
  // out is in them.
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("Video.AspectRatioCustom")), QStringLiteral("47:20"));
  const QByteArray perFile = qxtest::readFile(dataFile(QStringLiteral("ms.xml")));
  // Shows that the clip's settings were written at all; an empty or absent file would pass the
  // check for no "AR" as well.
  ASSERT_TRUE(perFile.contains("PlayPos")) << "no per-file settings";
  EXPECT_FALSE(perFile.contains("AR=\"")) << perFile.constData();
}

TEST_F(MainRoad, SpeedPlayFromAStopPlaysFaster) {
  const quint64 w = startPlaying({clip}, QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u) << logged();
  key(w, QStringLiteral("alt+q"));
  // The engine's "idle-active" is true when no file is loaded, so this tells a real stop from a
  // pause. A failed read gives null, which does not equal true.
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("idle-active")) == QJsonValue(true); }))
      << "Stop did not unload";
  key(w, QStringLiteral("ctrl+x"));
  EXPECT_TRUE(waitForPositionMoved(ipc)) << "speed play from a stop plays nothing";
  // Playing alone is not enough: the same key press must also have raised the speed to 1.3.
  EXPECT_TRUE(waitFor([&] { return std::abs(engineNumber("speed") - 1.3) < 0.01; }))
      << "speed " << engineNumber("speed");
  EXPECT_TRUE(waitForPlaying(ipc, true));
}

TEST_F(MainRoad, KeptPositionsAreNeverNegative) {
  // A short clip played for a moment: 5 s before the stop lies before its start.
  const quint64 w = startPlaying({qxtest::media(QStringLiteral("short1.mkv"))}, QStringLiteral("short1.mkv"));
  ASSERT_NE(w, 0u) << logged();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  const std::optional<qint64> kept = playPos();
  // No kept position is a different failure from a kept 0, and the optional may be dereferenced
  // only when it holds a value.
  ASSERT_TRUE(kept.has_value()) << "no position kept";
  // For a stop at 1 s, going back 5 s would give -4; the kept value has to be 0 or more.
  EXPECT_GE(*kept, 0);
}

TEST_F(MainRoad, ThumbnailSheetNamedJpgIsJpeg) {
  const QString shots = qxtest::freshDir(QStringLiteral("sheets"));
  prepareSettings([&](CXMLPrefs &p) {
    p.SetString(QStringLiteral("App.ScreenShotDir"), shots);
    // Deliberately at odds with the ".jpg" name typed later: if the sheet followed this setting,
    // its data would be PNG and the test would fail.
    p.SetInteger(QStringLiteral("App.ScreenShotFormat"), 2);  // PNG
    p.SetInteger(QStringLiteral("Thumbnails.Rows"), 2);
    p.SetInteger(QStringLiteral("Thumbnails.Cols"), 2);
    // Gives the command a key that the test can press.
    p.SetString(QStringLiteral("Command.c303"), QStringLiteral("Ctrl+Alt+T|"));
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying({clip}, QStringLiteral("clip.mkv"), true);
  ASSERT_NE(w, 0u) << logged();
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("ctrl+alt+t"));
  const quint64 options = findWindow(QStringLiteral("Thumbnail sheet"));
  ASSERT_NE(options, 0u) << "the options window did not open\n" << logged();
  ASSERT_TRUE(waitForFocus(options));
  key(options, QStringLiteral("Return"));
  const quint64 save = findWindow(QStringLiteral("Save the thumbnails of clip.mkv"));
  ASSERT_NE(save, 0u) << "no save dialog\n" << logged();
  ASSERT_TRUE(waitForFocus(save));
  const QString sheet = shots + QStringLiteral("/thumbs.jpg");
  key(save, QStringLiteral("ctrl+a"));
  // A full path is typed over the selected suggestion, so the folder in which the chooser opened
  // plays no part.
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(save), sheet});
  key(save, QStringLiteral("Return"));
  QByteArray bytes;
  ASSERT_TRUE(waitFor([&] { return (bytes = qxtest::readFile(sheet)).size() > 100; }, 30000)) << "no sheet\n" << logged();
  EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << "not JPEG data: " << bytes.left(8).toHex().constData();
  QImage picture;
  // The check before looks at three bytes only. Decoding with the format fixed to JPEG shows that
  // the rest is a picture too.
  EXPECT_TRUE(picture.loadFromData(bytes, "JPEG"));
}

// The playlist's save chooser starts in the home folder when none was chosen before, not in the
// folder the program was started from: a bare name typed into it lands there.
TEST_F(MainRoad, PlaylistSaveChooserStartsInTheHomeFolder) {
  prepareSettings([](CXMLPrefs &p) { p.SetString(QStringLiteral("Command.c257"), QStringLiteral("Ctrl+Alt+S|")); });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying({clip}, QStringLiteral("clip.mkv"), true);
  ASSERT_NE(w, 0u) << logged();
  key(w, QStringLiteral("ctrl+alt+s"));
  const quint64 d = findWindow(QStringLiteral("Save playlist"));
  ASSERT_NE(d, 0u) << "no save chooser";
  ASSERT_TRUE(waitForFocus(d));
  key(d, QStringLiteral("ctrl+a"));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), QString::number(d), QStringLiteral("kept.qxp")});
  key(d, QStringLiteral("Return"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Save playlist")));
  // The home folder is the one this test process sees, so the player has to run with the same
  // HOME.
  EXPECT_TRUE(waitFor([] { return QFile::exists(QDir::homePath() + QStringLiteral("/kept.qxp")); }))
      << "no kept.qxp in " << QDir::homePath().toStdString();
}

TEST_F(MainRoad, TheSoundServerNamesThePlayer) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "no PulseAudio";
  qxtest::PulseServer pulse;
  ASSERT_TRUE(pulse.start({{QStringLiteral("out"), QStringLiteral("Out")}}));
  // This assignment replaces all options set before, so the socket is named again; startPlaying()
  // needs it to see the position move.
  rendererOptions = QStringLiteral("ao=pulse input-ipc-server=") + ipc;
  const quint64 w = startPlaying({clip}, QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u) << logged();
  QString inputs;
  // The stream may be listed some time after the position moves. The last listing stays in
  // `inputs`, and the checks below all read that same text.
  ASSERT_TRUE(waitFor([&] {
    inputs = pulse.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    return inputs.contains(QStringLiteral("application.name"));
  })) << "no stream: " << inputs.toStdString();
  EXPECT_TRUE(inputs.contains(QStringLiteral("application.name = \"QX\""))) << inputs.toStdString();
  EXPECT_TRUE(inputs.contains(QStringLiteral("media.name = \"clip.mkv - QX\""))) << inputs.toStdString();
  // Searches the whole listing, so the engine's name in some other property of the stream fails
  // the test as well.
  EXPECT_FALSE(inputs.contains(QStringLiteral("mpv"))) << inputs.toStdString();
  key(w, QStringLiteral("Escape"));
  procs.last()->waitForFinished(15000);
}

TEST_F(MainRoad, PictureSettingsLeaveThePictureInView) {
  const quint64 w = startPlaying({clip}, QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u) << logged();
  key(w, QStringLiteral("space"));
  key(w, QStringLiteral("shift+v"));
  const quint64 props = findWindow(QStringLiteral("Picture settings"));
  ASSERT_NE(props, 0u) << "the command did not open the picture settings";
  ASSERT_TRUE(waitForFocus(props));
  // Measured after the settings window has the focus, when it is on the screen. Both rectangles
  // have to be in the same coordinates for the check below.
  const QRect main = windowGeometry(w), tool = windowGeometry(props);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("mainroad_picture_settings.png")});
  // The middle of the video (above the control panel) stays in view.
  const QPoint middle(main.x() + main.width() / 2, main.y() + (main.height() - 99) / 2);
  // Only this one point must be free; the settings may overlap the rest. A main window of 640x579
  // at (0, 0) gives (320, 240), since (579 - 99) / 2 is 240.
  EXPECT_FALSE(tool.contains(middle)) << "main " << main.x() << "," << main.y() << " " << main.width() << "x"
                                      << main.height() << "; settings " << tool.x() << "," << tool.y() << " "
                                      << tool.width() << "x" << tool.height();
  key(props, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForClosed(QStringLiteral("Picture settings")));
}

}  // namespace

#include <dlfcn.h>

namespace {

// The X library's client message event (XClientMessageEvent inside the 24-long XEvent union),
// declared here: the library is loaded at run time and its header's macros would clash with
// the code above.
struct ClientMessageEvent {
  // The order and types of these fields must stay those of the X library, which reads the memory
  // by its own layout.
  int type;
  unsigned long serial;
  int sendEvent;
  void *display;
  unsigned long window, messageType;
  int format;
  // Five longs, also where a long has 64 bits: the X library passes items of format 32 as longs.
  long data[5];
};
union AnyXEvent {
  ClientMessageEvent client;
  // Brings the union to the full size of the library's event. With the client message alone, the
  // library could read past its end.
  long pad[24];
};

// Opens a connection of its own to the display, separate from the player's, and sends the window
// one message. The assertions need a function that returns void.
void closeByTitleBar(quint64 id) {
  void *lib = dlopen("libX11.so.6", RTLD_NOW);
  ASSERT_NE(lib, nullptr);
  // dlsym() gives untyped addresses, so nothing checks these signatures against the library:
  // window ids and atoms must be unsigned long, flags int.
  auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(lib, "XOpenDisplay"));
  auto atom = reinterpret_cast<unsigned long (*)(void *, const char *, int)>(dlsym(lib, "XInternAtom"));
  auto send = reinterpret_cast<int (*)(void *, unsigned long, int, long, AnyXEvent *)>(dlsym(lib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(void *)>(dlsym(lib, "XFlush"));
  auto close = reinterpret_cast<int (*)(void *)>(dlsym(lib, "XCloseDisplay"));
  ASSERT_TRUE(open && atom && send && flush && close);
  // A null name means the display named by the DISPLAY variable.
  void *d = open(nullptr);
  ASSERT_NE(d, nullptr);
  AnyXEvent ev{};
  ev.client.type = 33;  // ClientMessage
  ev.client.window = id;
  // The last argument 0 has the atom created when it does not exist yet, instead of none being
  // returned.
  ev.client.messageType = atom(d, "WM_PROTOCOLS", 0);
  ev.client.format = 32;
  ev.client.data[0] = long(atom(d, "WM_DELETE_WINDOW", 0));
  ev.client.data[1] = 0;  // CurrentTime
  // With an empty event mask, the X server delivers the event to the client that created the
  // window, whatever events that client has selected.
  send(d, id, 0, 0, &ev);
  // Requests wait in the connection's output buffer; this writes them to the server.
  flush(d);
  close(d);
  // Comes last, because the function pointers above lead into the library and are invalid once it
  // is unloaded.
  dlclose(lib);
}

}  // namespace
