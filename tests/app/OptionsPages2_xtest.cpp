// The options pages of keys, hot keys, remote control and mouse in the real player on an X
// server, driven as a user would: a chord typed and a remote button pressed (through a real
// lircd) on the keyboard page run their command after OK; a hot key changed on the global-keys
// page works after the restart the page asks for; a screen area set to brightness on the mouse
// page makes a drag brighten the picture. Screenshots of the pages are written beside the test
// (pages2_*.png).
#include "XProgram.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

#include <QStandardPaths>

namespace S = qx::settings;
using namespace xprogram;

namespace {

class OptionsPages2 : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    for (const char *tool : {"xdotool", "import"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed (see scripts/setup)";
    const QString dir = qxtest::freshDir(QStringLiteral("three"));
    for (const char *name : {"one", "two", "three"}) {
      files << dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp4");
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
    }
  }
  // Starts the player on the three files and waits for the first.
  quint64 startPlaying() {
    start(files);
    const quint64 w = findWindow(QStringLiteral("one.mp4"));
    if (w) waitForTitle(w, QStringLiteral("[1/3] one.mp4"));
    return w;
  }
  // Opens the options dialog by its key (F10); it shows the page remembered in the settings.
  quint64 openOptions(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    pause(800);
    return d;
  }
  void ok(quint64 d) {
    const QRect g = windowGeometry(d);
    click(d, QPoint(g.width() - 130, g.height() - 16));
    QElapsedTimer t;
    t.start();
    while (findWindow(QStringLiteral("Settings"), 200) && t.elapsed() < 10000) pause(200);
  }
  void mouseTo(quint64 id, const QPoint &at) {
    const QRect g = windowGeometry(id);
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + at.x()), QString::number(g.y() + at.y())});
  }
  void wheelDown(int notches) {
    for (int i = 0; i < notches; ++i) {
      run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
      pause(60);
    }
  }
  QString shot(quint64 id, const QString &tag) {
    grab(id, QStringLiteral("pages2_") + tag);
    return tag;
  }

  QStringList files;
};

// The keyboard grid as laid out in the dialog: its top-left cell, the row height and the
// columns' left edges (name 270, chord 90, remote 65 pixels wide).
constexpr int kGridLeft = 196, kGridTop = 78, kRowHeight = 19;
// Places on the mouse page's areas tab and the on-screen display page.
const QPoint kAreaGlobal(201, 87), kAreaLeftList(450, 168);
const QPoint kUseSkinColor(539, 106), kBgColoured(212, 327), kPosBottomRight(314, 503);
// The category "Global keys" of the list (the list does not reopen on it outside expert mode).
const QPoint kGlobalKeysCategory(45, 217);

// RGB(120, 60, 20) as a settings colour value: no colour of the test picture.
constexpr int kBrown = 120 | 60 << 8 | 20 << 16;

QPoint gridCell(int visibleRow, int column) {
  const int x = kGridLeft + (column == 0 ? 100 : column == 1 ? 270 + 45 : 270 + 90 + 30);
  return {x, kGridTop + visibleRow * kRowHeight + kRowHeight / 2};
}

TEST_F(OptionsPages2, ChordAndRemoteButtonCapturedOnTheKeyboardPageRunTheirCommandAfterOk) {
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  lircpeer::Lircd lircd(lircpeer::freePort());
  QString why;
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();
  prepareSettings([&](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 10);
    S::Modules_WinLIRC_Enabled.set(p, true);
    S::Modules_WinLIRC_Port.set(p, lircd.port());
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(windowTitle(w).contains(QStringLiteral("[1/3] one.mp4"))) << windowTitle(w).toStdString();
  // Neither is bound yet.
  key(w, QStringLiteral("alt+n"));
  ASSERT_TRUE(lircd.send(0x77, 0, QStringLiteral("KEY_FORWARD")));
  pause(800);
  ASSERT_TRUE(windowTitle(w).contains(QStringLiteral("[1/3] one.mp4"))) << windowTitle(w).toStdString();

  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  shot(d, QStringLiteral("keyboard"));
  // Scroll the grid so that the Playlist category heads it: its second row is "next file".
  mouseTo(d, gridCell(3, 0));
  pause(200);
  wheelDown(14);
  pause(300);
  click(d, gridCell(1, 1));
  pause(200);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+n")});
  pause(300);
  click(d, gridCell(1, 2));
  pause(200);
  ASSERT_TRUE(lircd.send(0x78, 0, QStringLiteral("KEY_FORWARD")));
  pause(600);
  shot(d, QStringLiteral("keyboard_captured"));
  EXPECT_TRUE(windowTitle(w).contains(QStringLiteral("[1/3] one.mp4"))) << "a captured button runs nothing";
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u) << "OK closes the dialog";

  key(w, QStringLiteral("alt+n"));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/3] two.mp4")).contains(QStringLiteral("[2/3] two.mp4")))
      << "the captured chord: " << windowTitle(w).toStdString();
  ASSERT_TRUE(lircd.send(0x79, 0, QStringLiteral("KEY_FORWARD")));
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[3/3] three.mp4")).contains(QStringLiteral("[3/3] three.mp4")))
      << "the captured remote button: " << windowTitle(w).toStdString();

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Command_Binding.at(250).get(prefs), QStringLiteral("Alt+N|KEY_FORWARD"));
}

TEST_F(OptionsPages2, HotKeyChangedOnItsPageWorksAfterTheRestart) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 12);
    S::Modules_GlobalKeys_enabled.set(p, true);
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  click(d, kGlobalKeysCategory);
  pause(500);
  shot(d, QStringLiteral("globalkeys"));
  // Row 9 of the grid is "next file" (Ctrl+Alt+PageDown by default); give it Ctrl+Alt+N.
  constexpr int kTop = 100, kRow = 20;
  click(d, QPoint(196 + 222 + 100, kTop + 9 * kRow + kRow / 2));
  pause(200);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
  pause(300);
  shot(d, QStringLiteral("globalkeys_captured"));
  ok(d);
  // The restart the page asked for happens when the player ends: a new copy starts.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  pause(1500);
  const quint64 again = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(again, 0u) << "the player did not start again";
  const QString pid = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(again)}).trimmed();
  pause(1500);
  const QString before = windowTitle(again);
  // Another window has the keyboard; the hot key still reaches the player.
  QProcess other;
  other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("focus-target"), QStringLiteral("-geometry"),
                                      QStringLiteral("300x200+700+450")});
  const quint64 target = findWindow(QStringLiteral("focus-target"));
  if (target) run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(target)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
  const QString after = waitForTitle(again, QStringLiteral(".mp4"), 8000);
  pause(1000);
  const QString now = windowTitle(again);
  grab(again, QStringLiteral("pages2_hotkey_after_restart"));
  other.terminate();
  other.waitForFinished(5000);
  EXPECT_NE(now, before) << "Ctrl+Alt+N after the restart: " << now.toStdString();
  EXPECT_TRUE(now.contains(QStringLiteral(".mp4"))) << now.toStdString();
  // The restarted copy is ended here (the test started it through the restart).
  key(again, QStringLiteral("Escape"));
  QElapsedTimer t;
  t.start();
  while (!pid.isEmpty() && QFile::exists(QStringLiteral("/proc/") + pid) && t.elapsed() < 15000) pause(200);
  if (!pid.isEmpty() && QFile::exists(QStringLiteral("/proc/") + pid)) run(QStringLiteral("kill"), {pid});
  (void)after;
}

// The mean brightness of a rectangle of an image.
double meanLuma(const QImage &img, const QRect &r) {
  double sum = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.valid(x, y)) continue;
      const QRgb p = img.pixel(x, y);
      sum += 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(OptionsPages2, LeftScreenAreaSetToBrightnessOnTheMousePageMakesADragBrightenThePicture) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 1);
    S::Config_ActiveTabMouse.set(p, 1);
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));  // a still picture to compare
  pause(800);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  shot(d, QStringLiteral("mouse_areas"));
  click(d, kAreaGlobal);
  pause(200);
  // The left strip's list: Brightness is item 2.
  click(d, kAreaLeftList);
  pause(400);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
  pause(300);
  shot(d, QStringLiteral("mouse_areas_brightness"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  pause(500);
  const QRect g = windowGeometry(w);
  const QRect middle(g.width() / 2 - 60, g.height() / 3, 120, 60);
  const QImage before = grab(w, QStringLiteral("pages2_brightness_before"));
  // Drag up in the left strip of the picture.
  const int x = g.x() + 20, y0 = g.y() + g.height() / 2, y1 = y0 - g.height() / 4;
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y0), QStringLiteral("mousedown"),
                                  QStringLiteral("1")});
  for (int y = y0; y >= y1; y -= 10) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    pause(30);
  }
  run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
  pause(1200);
  const QImage after = grab(w, QStringLiteral("pages2_brightness_after"));
  EXPECT_GT(meanLuma(after, middle), meanLuma(before, middle) + 10) << "the drag did not brighten the picture";
}

TEST_F(OptionsPages2, OsdColourAndPositionChosenOnItsPageShapeTheNextText) {
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(p, 8);
    S::OSD_BG_Color.set(p, kBrown);  // shown once the coloured background is chosen
  });
  if (HasFatalFailure()) return;
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));
  pause(800);
  const QRect g = windowGeometry(w);
  const QRect topHalf(0, 0, g.width(), g.height() / 2), bottomRight(g.width() / 2, g.height() / 2, g.width() / 2, g.height() / 2);
  auto brownPixels = [](const QImage &img, const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.valid(x, y)) {
          const QRgb p = img.pixel(x, y);
          n += std::abs(qRed(p) - 120) < 14 && std::abs(qGreen(p) - 60) < 14 && std::abs(qBlue(p) - 20) < 14 ? 1 : 0;
        }
    return n;
  };
  key(w, QStringLiteral("Up"));  // the volume text as the skin draws it, at the top
  pause(400);
  grab(w, QStringLiteral("pages2_osd_before"));
  pause(3500);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  shot(d, QStringLiteral("osd"));
  click(d, kUseSkinColor);  // own colours
  click(d, kBgColoured);
  click(d, kPosBottomRight);
  pause(300);
  shot(d, QStringLiteral("osd_chosen"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  pause(300);
  key(w, QStringLiteral("Up"));  // the volume text
  pause(400);
  const QImage shown = grab(w, QStringLiteral("pages2_osd_after"));
  EXPECT_GT(brownPixels(shown, bottomRight), 200) << "no box in the chosen colour at the bottom right";
  EXPECT_LT(brownPixels(shown, topHalf), 50) << "the text still shows at the top";
}

}  // namespace
