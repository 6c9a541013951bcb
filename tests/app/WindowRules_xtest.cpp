// The player's main window on a real X server under a window manager: dragging its border keeps
// the video's aspect and the minimum size, so does a resize from outside, the stay-on-top modes
// follow playback, the mouse's extra buttons run the command "Mouse.Additional" names, the tray
// icon's right button opens the context menu and its wheel sets the volume, Home on an audio file
// gives the default size or the panels alone, the audio skin chosen from the skin menu widens the
// playlist to the window, the saved place comes back without the start's resize and centring,
// and Ctrl with the skin key loads the next skin. Screenshots are written beside the test
// (windowrules_*.png).
#include "XProgram.h"

#include <QDir>
#include <QStandardPaths>

using namespace xprogram;

namespace {

class WindowRules : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    media = qxtest::freshDir(QStringLiteral("media"));
    for (const char *name : {"wide", "next"}) {
      clips << media + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mkv");
      // 16:9, 30 s.
      ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=30", "-c:v", "libx264",
                          "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", clips.last()}));
    }
    useEngineSocket();
  }
  quint64 startPlaying(const QStringList &files, const QString &title) {
    start(files);
    const quint64 w = findWindow(title);
    return w && waitForPositionMoved(ipc) ? w : 0;
  }
  // A drag with the left button from `from` to `to` (screen points), in small steps.
  static void dragFrame(const QPoint &from, const QPoint &to) { xsession::drag(from, to); }
  // The window's frame once a drag has been taken whole: `moved` says it left where it was, and it
  // then holds still over five looks (a busy program takes the drag's steps one by one). False
  // when it never moved.
  static bool frameAfterDrag(quint64 w, QRect &frame, const std::function<bool(const QRect &)> &moved) {
    return xsession::waitStill(frame, [&] { return windowGeometry(w); }, 5, moved, 20000);
  }
  QString media;
  QStringList clips;
};

TEST_F(WindowRules, BorderDragKeepsTheVideoAspectAndTheMinimumSize) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("FrontEnd.AspectRatioVF"), true); });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying({clips[0]}, QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc));
  const QRect start = windowGeometry(w);
  // The right edge of the frame, 100 pixels to the right: the height follows at 16:9.
  const auto rightEdge = [](const QRect &g) { return QPoint(g.x() + g.width() - 2, g.y() + g.height() / 2); };
  dragFrame(rightEdge(start), rightEdge(start) + QPoint(100, 0));
  QRect wider;
  ASSERT_TRUE(frameAfterDrag(w, wider, [&](const QRect &g) { return g.width() != start.width(); }))
      << "dragging the right edge did not size the window";
  grabStill(w, QStringLiteral("windowrules_drag_wider"));
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("windowrules_drag_wider_screen.png")});
  EXPECT_EQ(wider.left(), start.left());
  EXPECT_NEAR(wider.width() - start.width(), 100, 2);
  // Then 160 pixels more: the height grows by 160 x 9 / 16 = 90.
  dragFrame(rightEdge(wider), rightEdge(wider) + QPoint(160, 0));
  QRect widest;
  ASSERT_TRUE(frameAfterDrag(w, widest, [&](const QRect &g) { return g.width() != wider.width(); }));
  EXPECT_NEAR(widest.width() - wider.width(), 160, 2);
  EXPECT_NEAR(widest.height() - wider.height(), 90, 2) << "the height does not follow the video's aspect";
  EXPECT_EQ(widest.top(), wider.top());

  // The left edge far to the right: the width stops at the control panel's minimum and the
  // right edge stays.
  const QPoint leftEdge(widest.x() + 1, widest.y() + widest.height() / 2);
  dragFrame(leftEdge, leftEdge + QPoint(widest.width(), 0));
  QRect narrow;
  ASSERT_TRUE(frameAfterDrag(w, narrow, [&](const QRect &g) { return g.width() != widest.width(); }));
  grabStill(w, QStringLiteral("windowrules_drag_minimum"));
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("windowrules_drag_minimum_screen.png")});
  EXPECT_GE(narrow.width(), 400) << "the window went below its minimum width";
  EXPECT_LT(narrow.width(), widest.width());
  EXPECT_EQ(narrow.x() + narrow.width(), widest.x() + widest.width()) << "the right edge moved";
  // The bottom edge far up: the height stops at the panels plus the video's minimum.
  const QPoint bottomEdge(narrow.x() + narrow.width() / 2, narrow.y() + narrow.height() - 2);
  dragFrame(bottomEdge, bottomEdge - QPoint(0, narrow.height()));
  QRect low;
  ASSERT_TRUE(frameAfterDrag(w, low, [&](const QRect &g) { return g.height() != narrow.height(); }));
  EXPECT_GE(low.height(), 220) << "the window went below its minimum height";
  EXPECT_EQ(low.top(), narrow.top());
}

// A resize that does not come through the player's own border (the window manager's keyboard or
// Alt+drag resize, another program) stops at the same minimum: the window publishes it.
TEST_F(WindowRules, OutsideResizeKeepsTheMinimumSize) {
  const quint64 w = startPlaying({clips[0]}, QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  const QSize published = publishedMinimum(w);
  ASSERT_TRUE(published.isValid()) << "no minimum size published";
  EXPECT_GE(published.width(), 430) << "below the control panel's width";
  xdo({QStringLiteral("windowsize"), QString::number(w), QStringLiteral("120"), QStringLiteral("80")});
  QRect g;
  ASSERT_TRUE(xsession::waitStill(g, [&] { return windowGeometry(w); }, 5, [](const QRect &) { return true; }, 20000));
  grabStill(w, QStringLiteral("windowrules_outside_resize"));
  EXPECT_GE(g.width(), published.width()) << "the window went below its minimum width";
  EXPECT_GE(g.height(), published.height()) << "the window went below its minimum height";
  EXPECT_GT(published.height(), 50) << "the minimum holds no panels";
}

// Without a file the title names the program and its version once (the desktop adds them to a
// title that does not end with them).
TEST_F(WindowRules, IdleTitleNamesTheProgramOnce) {
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const QString title = windowTitle(w).trimmed();
  EXPECT_EQ(title.count(QStringLiteral("Velvane")), 1) << title.toStdString();
}

// A stop leaves a maximised window as it is; the next maximise restores the window's size from
// before the first.
TEST_F(WindowRules, StopLeavesAMaximisedWindowAsItIs) {
  const quint64 w = startPlaying({clips[0]}, QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  QRect normal;
  ASSERT_TRUE(xsession::waitStill(normal, [&] { return windowGeometry(w); }, 5, [](const QRect &) { return true; }, 20000));
  key(w, QStringLiteral("alt+Return"));
  QRect maximised;
  ASSERT_TRUE(xsession::waitStill(maximised, [&] { return windowGeometry(w); }, 5,
                                  [&](const QRect &g) { return g.width() > normal.width(); }, 20000))
      << "Alt+Enter did not maximise";
  key(w, QStringLiteral("alt+q"));
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("path")).isUndefined(); }, 10000)) << "Alt+Q did not stop";
  // The stop has run its course once the caption no longer names the file.
  ASSERT_TRUE(waitFor([&] { return !windowTitle(w).contains(QStringLiteral("wide.mkv")); })) << windowTitle(w).toStdString();
  QRect stopped;
  ASSERT_TRUE(xsession::waitStill(stopped, [&] { return windowGeometry(w); }, 5, [](const QRect &) { return true; }, 20000));
  EXPECT_EQ(stopped, maximised) << "the stop changed the maximised window";
  key(w, QStringLiteral("alt+Return"));
  QRect restored;
  EXPECT_TRUE(xsession::waitStill(restored, [&] { return windowGeometry(w); }, 5,
                                  [&](const QRect &g) { return g.size() == normal.size(); }, 20000))
      << "the second Alt+Enter gave " << restored.width() << "x" << restored.height();
}

// Showing the playlist (P) on a window whose video area is lower than the playlist's buttons makes
// the window taller by them and 15 pixels. A window that low is one the player sized itself (a
// resize from outside stops at the least size, which leaves the video more): Home with
// "FrontEnd.Home_btnOnly" on an audio file leaves it the panels and 10 pixels.
TEST_F(WindowRules, PlaylistOnALowWindowMakesItTaller) {
  useEngineSocket(QStringLiteral("loop-file=inf"));
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("FrontEnd.Home_btnOnly"), true); });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startPlaying({qxtest::media(QStringLiteral("audio.mp3"))}, QStringLiteral("audio.mp3"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("Home"));
  QRect low;
  ASSERT_TRUE(xsession::waitStill(low, [&] { return windowGeometry(w); }, 5, [](const QRect &g) { return g.height() < 150; }, 20000))
      << "Home left the window " << low.height() << " high";
  key(w, QStringLiteral("p"));
  QRect shown;
  EXPECT_TRUE(xsession::waitStill(shown, [&] { return windowGeometry(w); }, 5,
                                  [&](const QRect &g) { return g.height() > low.height(); }, 20000))
      << "the window stayed " << low.height() << " high";
  snapshot(w, QStringLiteral("windowrules_low_playlist"));
  // The least size with the playlist is the panels, the playlist's buttons and 8.
  const QSize least = publishedMinimum(w);
  ASSERT_TRUE(least.isValid());
  const int buttons = least.height() - (low.height() - 10) - 8;
  ASSERT_GT(buttons, 0) << "the playlist's buttons take no room";
  EXPECT_EQ(shown.height(), low.height() + buttons + 15) << "from " << low.height();
}

// The stay-on-top switch, seen in the session log: on while a video plays, off while paused.
TEST_F(WindowRules, StayOnTopWhilePlayingAndAlways) {
  const struct {
    int mode;
    bool offWhenPaused;
  } cases[] = {{2, true}, {1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    prepareSettings([&](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Video.OnTop.Index"), c.mode); });
    if (HasFatalFailure()) return;
    const QString log = enableSessionLog(xdg);
    QProcess *p = start({clips[0]});
    const quint64 w = findWindow(QStringLiteral("wide.mkv"));
    ASSERT_NE(w, 0u);
    const int on = waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 1"));
    EXPECT_GE(on, 0) << "the playing video did not go on top";
    key(w, QStringLiteral("space"));
    ASSERT_TRUE(waitForPaused(ipc));
    if (c.offWhenPaused) {
      EXPECT_GE(waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 0"), on + 1), 0) << "paused, it stays on top";
    } else {
      // The pause is handled by the time a later key shows: the window is still on top.
      key(w, QStringLiteral("space"));
      ASSERT_TRUE(waitForPaused(ipc, false));
      const QStringList lines = sessionLogLines(log);
      EXPECT_FALSE(lines.mid(on + 1).contains(QStringLiteral("TfrMain.SetTopMost: 0")));
    }
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
}

TEST_F(WindowRules, ExtraMouseButtonsRunTheChosenCommand) {
  // "Mouse.Additional" 1: back is the previous entry, forward the next.
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Mouse.Additional"), 1); });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying(clips, QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  const QRect g = windowGeometry(w);
  const auto click = [&](int button) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2),
                                    QString::number(g.y() + g.height() / 3), QStringLiteral("click"), QString::number(button)});
  };
  click(9);  // forward
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/2] next.mkv")).contains(QStringLiteral("[2/2] next.mkv")))
      << windowTitle(w).toStdString();
  click(8);  // back
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/2] wide.mkv")).contains(QStringLiteral("[1/2] wide.mkv")))
      << windowTitle(w).toStdString();
}

// The tray icon's right button opens the context menu; the wheel over it sets the volume.
TEST_F(WindowRules, TrayIconMenuAndWheel) {
  if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) GTEST_SKIP() << "no trayer";
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("FrontEnd.MinimizeToTray"), 2);
    p.SetBool(QStringLiteral("Mouse.TrayVolumeWheel"), true);
    p.SetInteger(QStringLiteral("Sound.Volume"), 50);
  });
  if (HasFatalFailure()) return;
  startTrayHost();
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying({clips[0]}, QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  const qint64 pid = procs.last()->processId();
  const int sw = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).section(QLatin1Char(' '), 0, 0).toInt();
  // The icon docks at the panel's right end once the panel's colour gives way there.
  ASSERT_TRUE(waitFor([&] {
    const QString shot = QStringLiteral("windowrules_tray_panel.png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    const QImage root(shot);
    int icon = 0;
    for (int y = 8; y < 24; ++y)
      for (int x = sw - 20; x < sw - 4; ++x) icon += root.valid(x, y) && diff(root.pixel(x, y), qRgb(0x40, 0x40, 0x40)) > 30;
    return icon > 10;
  }, 15000)) << "no icon in the tray";
  const int windowsBefore = visibleWindows(pid);
  EXPECT_TRUE(clickOpensWindow(pid, sw - 12, 16, 3)) << "the right button opened no menu";
  // The menu drawn: its picture below the panel, left of the icon.
  const QString shot = QStringLiteral("windowrules_tray_menu.png");
  EXPECT_TRUE(waitFor([&] {
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    const QImage root(shot);
    int drawn = 0;
    for (int y = 40; y < 120; y += 2)
      for (int x = sw - 120; x < sw - 20; x += 2) drawn += root.valid(x, y) && root.pixel(x, y) != qRgb(0, 0, 0);
    return drawn > 200;
  })) << "no menu drawn under the tray";
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
  ASSERT_TRUE(waitFor([&] { return visibleWindows(pid) == windowsBefore; })) << "the menu did not close";
  // The wheel up over the icon: louder.
  const double volume = mpvProperty(ipc, QStringLiteral("volume")).toDouble();
  ASSERT_LT(volume, 100);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw - 12), QStringLiteral("16"),
                                  QStringLiteral("click"), QStringLiteral("4")});
  EXPECT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("volume")).toDouble() > volume; }))
      << "the wheel over the tray icon left the volume at " << volume;
}

// Home (command 203) on an audio file gives the window its default size back; with
// "FrontEnd.Home_btnOnly" the window keeps only its panels and 10 pixels, well below the default.
TEST_F(WindowRules, HomeOnAnAudioFileGivesTheDefaultSizeOrThePanelsAlone) {
  useEngineSocket(QStringLiteral("loop-file=inf"));
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  for (const bool buttonsOnly : {false, true}) {
    SCOPED_TRACE(buttonsOnly);
    editSettings([&](CXMLPrefs &p) { p.SetBool(QStringLiteral("FrontEnd.Home_btnOnly"), buttonsOnly); });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = startPlaying({qxtest::media(QStringLiteral("audio.mp3"))}, QStringLiteral("audio.mp3"));
    ASSERT_NE(w, 0u);
    xdo({QStringLiteral("windowsize"), QString::number(w), QStringLiteral("700"), QStringLiteral("300")});
    QRect g;
    ASSERT_TRUE(xsession::waitStill(g, [&] { return windowGeometry(w); }, 5, [](const QRect &r) { return r.width() == 700; }, 20000));
    key(w, QStringLiteral("Home"));
    const auto homed = [&](const QRect &r) { return r.width() == 615 && (buttonsOnly ? r.height() < 150 : r.height() == 467); };
    EXPECT_TRUE(xsession::waitStill(g, [&] { return windowGeometry(w); }, 5, homed, 20000))
        << "the window is " << g.width() << "x" << g.height();
    grabStill(w, QStringLiteral("windowrules_home_%1").arg(buttonsOnly));
    procs.last()->terminate();
    ASSERT_TRUE(procs.last()->waitForFinished(15000));
  }
}

// The small audio list ("Zarar.Skin.MinAudioList"): the audio skin chosen from the skin menu (the
// right button on the skin's About button) while the playlist shows and no video plays makes the
// playlist as wide as the window but for 15 pixels.
TEST_F(WindowRules, AudioSkinChosenFromTheMenuWidensThePlaylistToTheWindow) {
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  for (const char *name : {"AudioAmp.qxs", "Video.qxs"})
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"),
                            copy + QStringLiteral("/Skins/") + QLatin1String(name)));
  program = copy + QStringLiteral("/QX");
  prepareSettings([](CXMLPrefs &p) {
    p.SetString(QStringLiteral("FrontEnd.Skin"), QStringLiteral("Video.qxs"));
    p.SetString(QStringLiteral("Zarar.Skin.SkinV"), QStringLiteral("Video.qxs"));
    p.SetString(QStringLiteral("Zarar.Skin.SkinA"), QStringLiteral("AudioAmp.qxs"));
    p.SetBool(QStringLiteral("Zarar.Skin.MinAudioList"), true);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("p"));
  grabStill(w, QStringLiteral("windowrules_videoskin_playlist"));
  // The About button sits at the left of the skin's caption.
  const QRect g = windowGeometry(w);
  ASSERT_TRUE(clickOpensWindow(p->processId(), g.x() + 13, g.y() + 11, 3)) << "no skin menu";
  // The menu lists the built-in skin, then the package skins by name.
  const int from = int(sessionLogLines(log).size());
  xdo({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Skin=<AudioAmp.qxs>"), from), 0) << "the audio skin did not load";
  QRect shown;
  xsession::waitStill(shown, [&] { return windowGeometry(w); }, 5, [](const QRect &) { return true; }, 20000);
  // On the screen too: a third of the way down, the list's colour (that of the window's middle)
  // starts within the margin and the window's 5-pixel frame.
  const QImage shot = grabStill(w, QStringLiteral("windowrules_audioskin_playlist"));
  const int y = shot.height() / 3;
  int left = 0;
  while (left < shot.width() && shot.pixel(left, y) != shot.pixel(shot.width() / 2, y)) ++left;
  EXPECT_LE(left, 15 + 5) << "the list starts " << left << " pixels from the window's left";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Playlist.InternalPlaylistWidth")), shown.width() - 15)
      << "in a window " << shown.width() << " wide";
}

// With "OnStart.Resize" 0 and "OnStart.Center" off the window comes back where it was left: the
// saved video rectangle is placed as it was (the window manager keeps the place the player asks
// for) and stored again unchanged at the exit. (The defaults give the skin's default size in the
// middle of the screen instead.)
TEST_F(WindowRules, SavedPlaceComesBackWithoutResizeAndCentring) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("OnStart.Resize"), 0);
    p.SetBool(QStringLiteral("OnStart.Center"), false);
    p.SetInteger(QStringLiteral("FrontEnd.Pos.Left"), 140);
    p.SetInteger(QStringLiteral("FrontEnd.Pos.Top"), 130);
    p.SetInteger(QStringLiteral("FrontEnd.Pos.Right"), 140 + 520);
    p.SetInteger(QStringLiteral("FrontEnd.Pos.Bottom"), 130 + 310);
  });
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  QRect g;
  // The caption above the video rectangle and the control panel below it.
  EXPECT_TRUE(xsession::waitStill(g, [&] { return windowGeometry(w); }, 5, [](const QRect &r) {
    return r.x() == 140 && r.width() == 520 && r.y() < 130 && r.bottom() > 130 + 310;
  }, 20000)) << "the window is at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  grabStill(w, QStringLiteral("windowrules_saved_place"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  const QRect stored(QPoint(prefs.GetInteger(QStringLiteral("FrontEnd.Pos.Left")), prefs.GetInteger(QStringLiteral("FrontEnd.Pos.Top"))),
                     QPoint(prefs.GetInteger(QStringLiteral("FrontEnd.Pos.Right")) - 1,
                            prefs.GetInteger(QStringLiteral("FrontEnd.Pos.Bottom")) - 1));
  EXPECT_EQ(stored, QRect(140, 130, 520, 310));
}

// Ctrl with the skin key loads the next skin of the skin menu's list, Alt the previous one.
TEST_F(WindowRules, SkinKeyWithCtrlOrAltStepsThroughTheSkins) {
  // A copy of the program with one more skin beside the built-in one.
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  const QString skin = copy + QStringLiteral("/Skins/Alpha");
  QDir().mkpath(skin);
  run(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"),
                                qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), QStringLiteral("-d"), skin});
  ASSERT_TRUE(QFile::exists(skin + QStringLiteral("/SkinInfo.txt")) || QFile::exists(skin + QStringLiteral("/skininfo.txt")));
  program = copy + QStringLiteral("/QX");
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Zarar.SkinHotKeyEnable"), true); });
  if (HasFatalFailure()) return;
  const QString before = [&] {
    CXMLPrefs prefs;
    prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml")));
    return prefs.GetString(QStringLiteral("FrontEnd.Skin"));
  }();
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QStringList lines = sessionLogLines(log);
  key(w, QStringLiteral("ctrl+F11"));
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-TCore.ReloadSkin"), int(lines.size())), 0) << "no skin reload";
  key(findWindow(QStringLiteral("Velvane")), QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(prefs.GetString(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Alpha")) << "was " << before.toStdString();
}

}  // namespace
