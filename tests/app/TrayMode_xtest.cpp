// Minimise-to-tray mode 3 in the real player under a window manager (openbox) with a tray
// (trayer): the main window shows at every start and carries the desktop's skip-taskbar state (no
// taskbar button); mode 2 keeps its taskbar button. The "while playing" stay-on-top mode engages
// while the tray icon shows.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QStandardPaths>

using namespace xprogram;

namespace S = qx::settings;

namespace {

class TrayModeProgram : public ProgramTest {
 protected:
  // A tray panel at the top of the screen, where the player's icon docks.
  void startTray() {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) GTEST_SKIP() << "no trayer";
    startTrayHost();
  }
};

QString netWmState(quint64 w) {
  return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("_NET_WM_STATE")});
}

// The player's main window: among its windows (the tray icon docked in the panel is one) the one
// larger than an icon. 0 when none showed within 15 s.
quint64 mainWindow(const QString &title) {
  quint64 found = 0;
  waitFor([&] {
    for (quint64 w : xsession::visibleWindows(title))
      if (windowGeometry(w).width() > 100) found = w;
    return found != 0;
  }, 15000);
  return found;
}

bool viewable(quint64 w) {
  return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)})
      .contains(QStringLiteral("Map State: IsViewable"));
}

// Several starts each: the window was once left unmapped in some starts and not others.
TEST_F(TrayModeProgram, ModeThreeHasNoTaskbarButton) {
  startTray();
  if (IsSkipped() || HasFatalFailure()) return;
  const struct {
    int mode;
    bool skip;
  } cases[] = {{2, false}, {3, true}, {3, true}, {3, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([&](CXMLPrefs &p) { S::FrontEnd_MinimizeToTray.set(&p, c.mode); });
    if (HasFatalFailure()) return;
    const QString log = enableSessionLog(xdg);
    QProcess *p = start({});
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    const quint64 shown = mainWindow(QStringLiteral("Velvane"));
    ASSERT_NE(shown, 0u) << "the main window is not shown";
    EXPECT_TRUE(waitFor([&] { return viewable(shown); })) << "the main window is not mapped";
    QString state;
    const bool skip = waitFor([&] { return (state = netWmState(shown)).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); },
                              c.skip ? 10000 : 0);
    EXPECT_EQ(skip, c.skip) << state.toStdString();
    key(shown, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }
}

// The stay-on-top state changed ("Video.OnTop.Index" 2 with a video playing, or A twice): hiding
// to the tray (End) and coming back with a click on the tray icon makes the main window anew, and
// the new window still has no taskbar button.
TEST_F(TrayModeProgram, ModeThreeKeepsNoTaskbarButtonThroughTheStayOnTopChange) {
  startTray();
  if (IsSkipped() || HasFatalFailure()) return;
  const QString clip = patternClip(QStringLiteral("tray.mkv"), 60);
  ASSERT_FALSE(clip.isEmpty());
  const int sw = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).section(QLatin1Char(' '), 0, 0).toInt();
  const struct {
    bool playing;  // else A twice without a file
    const char *title;
  } cases[] = {{true, "tray.mkv"}, {false, "Velvane"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([](CXMLPrefs &p) {
      S::FrontEnd_MinimizeToTray.set(&p, 3);
      p.SetInteger(QStringLiteral("Video.OnTop.Index"), 2);
    });
    if (HasFatalFailure()) return;
    const QString log = enableSessionLog(xdg);
    QProcess *p = start(c.playing ? QStringList{clip} : QStringList{});
    const quint64 first = mainWindow(QLatin1String(c.title));
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    if (c.playing) {
      ASSERT_GE(waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 1")), 0) << "the playing video did not go on top";
    } else {
      key(first, QStringLiteral("a"));
      const int on = waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 1"));
      ASSERT_GE(on, 0) << "A did not put the window on top";
      key(first, QStringLiteral("a"));
      ASSERT_GE(waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 0"), on + 1), 0) << "A again left it on top";
    }
    ASSERT_TRUE(waitFor([&] { return netWmState(first).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }));
    // The icon docks at the panel's right end once the panel's colour gives way there.
    ASSERT_TRUE(waitFor([&] {
      run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("traymode_panel.png")});
      const QImage root(QStringLiteral("traymode_panel.png"));
      int icon = 0;
      for (int y = 8; y < 24; ++y)
        for (int x = sw - 20; x < sw - 4; ++x) icon += root.valid(x, y) && diff(root.pixel(x, y), qRgb(0x40, 0x40, 0x40)) > 30;
      return icon > 10;
    }, 15000)) << "no icon in the tray";

    key(first, QStringLiteral("End"));
    ASSERT_TRUE(waitFor([&] { return !viewable(first); })) << "End did not hide the window to the tray";
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw - 12), QStringLiteral("16"),
                                    QStringLiteral("click"), QStringLiteral("1")});
    const quint64 back = mainWindow(QLatin1String(c.title));
    ASSERT_NE(back, 0u) << "the tray click did not bring the window back";
    ASSERT_TRUE(waitFor([&] { return viewable(back); }));
    QString state;
    EXPECT_TRUE(waitFor([&] { return (state = netWmState(back)).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }))
        << (back == first ? "the same window: " : "a window made anew: ") << state.toStdString();
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   QStringLiteral("traymode_restored_%1.png").arg(c.playing)});
    key(back, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }
}

// "Video.OnTop.Index" 2: a playing video puts the window on top although the tray icon, a
// window of the player's own, is shown.
TEST_F(TrayModeProgram, WhilePlayingStaysOnTopBesideTheTrayIcon) {
  startTray();
  if (IsSkipped() || HasFatalFailure()) return;
  const QString clip = patternClip(QStringLiteral("ontop.mkv"), 30);
  ASSERT_FALSE(clip.isEmpty());
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_MinimizeToTray.set(&p, 3);
    p.SetInteger(QStringLiteral("Video.OnTop.Index"), 2);
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  start({clip});
  const quint64 w = mainWindow(QStringLiteral("ontop.mkv"));
  ASSERT_NE(w, 0u);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("TfrMain.SetTopMost: 1")), 0) << "the playing video did not go on top";
  QString state;
  EXPECT_TRUE(waitFor([&] { return (state = netWmState(w)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }))
      << state.toStdString();
}

}  // namespace
