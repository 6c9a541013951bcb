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
    requireTools({"xdotool", "import"});
    if (IsSkipped()) return;
    const QString dir = qxtest::freshDir(QStringLiteral("three"));
    for (const char *name : {"one", "two", "three"}) {
      files << dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp4");
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
    }
    // mpv's IPC socket tells when the player pauses.
    ipc = xdg + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
  }
  // Starts the player on the three files and waits for the first.
  quint64 startPlaying() {
    start(files);
    const quint64 w = findWindow(QStringLiteral("one.mp4"));
    if (w) waitForTitle(w, QStringLiteral("[1/3] one.mp4"));
    return w;
  }
  // Opens the options dialog by its key (F10); it shows the page remembered in the settings.
  // Returns once the dialog takes keys and is drawn.
  quint64 openOptions(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      xsession::waitForFocus(d);
      xsession::peekUntil(d, QString(), QString(), dialogDrawn);
    }
    return d;
  }
  void ok(quint64 d) {
    const QRect g = windowGeometry(d);
    click(d, QPoint(g.width() - 130, g.height() - 16));
    waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000);
  }
  // Clicks a check box or radio button of the dialog and waits until its indicator shows the
  // change.
  static void clickBox(quint64 d, const QPoint &box) {
    const QImage before = xsession::peek(d);
    click(d, box);
    xsession::peekUntil(d, QString(), QString(),
                        [&](const QImage &s) { return changed(before, s, QRect(box - QPoint(8, 8), QSize(17, 17))) > 5; });
  }
  void mouseTo(quint64 id, const QPoint &at) {
    const QRect g = windowGeometry(id);
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + at.x()), QString::number(g.y() + at.y())});
  }
  void wheelDown(int notches) {
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                                    QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("5")});
  }
  QImage shot(quint64 id, const QString &tag) { return snapshot(id, QStringLiteral("pages2_") + tag); }

  QStringList files;
  QString ipc;
};

// The keyboard grid as laid out in the dialog: its top-left cell, the row height and the
// columns' left edges (name 270, chord 90, remote 65 pixels wide).
constexpr int kGridLeft = 196, kGridTop = 78, kRowHeight = 19;
// Places on the mouse page's areas tab and the on-screen display page.
const QPoint kAreaGlobal(201, 87), kAreaLeftList(450, 168);
// "Colours of the skin" sits at the page's right edge: placed from the dialog's right.
constexpr int kUseSkinColorFromRight = 146, kUseSkinColorY = 106;
const QPoint kBgColoured(212, 327), kPosBottomRight(314, 503);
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
  // The session log tells when the player has connected to lircd.
  const QString log = enableSessionLog(xdg);
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(windowTitle(w).contains(QStringLiteral("[1/3] one.mp4"))) << windowTitle(w).toStdString();
  ASSERT_TRUE(waitForSessionLine(log, QStringLiteral("WinIRC: connected to"))) << "the player did not connect to lircd";
  // Neither is bound yet. Keys and remote buttons are each handled in the order they come, so
  // a bound one sent after each shows when it was handled: the volume key (Down) after the
  // chord, the remote's Play/Pause button (bound by default) after the remote button.
  const double volume = mpvProperty(ipc, QStringLiteral("volume")).toDouble();
  key(w, QStringLiteral("alt+n"));
  key(w, QStringLiteral("Down"));
  ASSERT_TRUE(lircd.send(0x77, 0, QStringLiteral("KEY_FORWARD")));
  ASSERT_TRUE(lircd.send(0x79, 0, QStringLiteral("Play/Pause")));
  EXPECT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("volume")).toDouble() != volume; }, 10000));
  EXPECT_TRUE(waitForPaused(ipc));
  ASSERT_TRUE(windowTitle(w).contains(QStringLiteral("[1/3] one.mp4"))) << windowTitle(w).toStdString();

  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  shot(d, QStringLiteral("keyboard"));
  // Scroll the grid so that the Playlist category heads it: its second row is "next file".
  mouseTo(d, gridCell(3, 0));
  wheelDown(14);
  click(d, gridCell(1, 1));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+n")});
  click(d, gridCell(1, 2));
  // The remote button does not come through X as the clicks do: it is sent once the grid shows
  // the remote cell of "next file" current (in the selection's blue).
  const QRect remoteCell(gridCell(1, 2) - QPoint(30, 7), QSize(60, 15));
  const auto selected = [&](const QImage &s) {
    int blue = 0;
    for (int y = remoteCell.top(); y <= remoteCell.bottom(); ++y)
      for (int x = remoteCell.left(); x <= remoteCell.right(); ++x)
        blue += s.valid(x, y) && diff(s.pixel(x, y), qRgb(48, 140, 198)) < 30 ? 1 : 0;
    return blue > remoteCell.width() * remoteCell.height() / 2;
  };
  const QImage current = xsession::peekUntil(d, QString(), QString(), selected);
  ASSERT_TRUE(selected(current)) << "the remote cell did not become current";
  ASSERT_TRUE(lircd.send(0x78, 0, QStringLiteral("KEY_FORWARD")));
  // Captured: the cell shows the button's name.
  xsession::peekUntil(d, QStringLiteral("pages2_"), QStringLiteral("keyboard_captured"),
                      [&](const QImage &s) { return changed(current, s, remoteCell) > 30; });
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
  // The session log tells when the copy started again has started up.
  const QString log = enableSessionLog(xdg);
  const quint64 w = startPlaying();
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  // The page shows: the title above it changes.
  const QImage listed = xsession::peek(d);
  click(d, kGlobalKeysCategory);
  const QImage page = xsession::peekUntil(d, QStringLiteral("pages2_"), QStringLiteral("globalkeys"),
                                          [&](const QImage &s) { return changed(listed, s, QRect(185, 8, 300, 30)) > 30; });
  // Row 9 of the grid is "next file" (Ctrl+Alt+PageDown by default); give it Ctrl+Alt+N.
  constexpr int kTop = 100, kRow = 20;
  const QPoint cell(196 + 222 + 100, kTop + 9 * kRow + kRow / 2);
  click(d, cell);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
  xsession::peekUntil(d, QStringLiteral("pages2_"), QStringLiteral("globalkeys_captured"), [&](const QImage &s) {
    return changed(page, s, QRect(cell.x() - 100, cell.y() - 8, 220, 17)) > 30;
  });
  ok(d);
  // The restart the page asked for happens when the player ends: a new copy starts.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  qint64 againPid = 0;
  const quint64 again = liveWindow(QStringLiteral("Velvane"), &againPid);
  ASSERT_NE(again, 0u) << "the player did not start again";
  const QString pid = againPid ? QString::number(againPid) : QString();
  // Its window exists, so it has emptied the log for its own session; its hot keys are taken
  // before it runs.
  ASSERT_TRUE(waitForSessionLine(log, QStringLiteral("=== Application is responsible")));
  const QString before = windowTitle(again);
  // Another window has the keyboard; the hot key still reaches the player.
  QProcess other;
  other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("focus-target"), QStringLiteral("-geometry"),
                                      QStringLiteral("300x200+700+450")});
  const quint64 target = findWindow(QStringLiteral("focus-target"));
  if (target) run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(target)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
  QString now;
  waitFor([&] { return (now = windowTitle(again)) != before && now.contains(QStringLiteral(".mp4")); }, 15000);
  snapshot(again, QStringLiteral("pages2_hotkey_after_restart"));
  other.terminate();
  other.waitForFinished(5000);
  EXPECT_NE(now, before) << "Ctrl+Alt+N after the restart: " << now.toStdString();
  EXPECT_TRUE(now.contains(QStringLiteral(".mp4"))) << now.toStdString();
  // The restarted copy is ended here (the test started it through the restart).
  key(again, QStringLiteral("Escape"));
  waitFor([&] { return pid.isEmpty() || !QFile::exists(QStringLiteral("/proc/") + pid); }, 15000);
  if (!pid.isEmpty() && QFile::exists(QStringLiteral("/proc/") + pid)) run(QStringLiteral("kill"), {pid});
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
  ASSERT_TRUE(waitForPaused(ipc));
  const QRect g = windowGeometry(w);
  const QRect middle(g.width() / 2 - 60, g.height() / 3, 120, 60);
  // The still picture as drawn: two looks in a row agree.
  QImage previous;
  const QImage still = xsession::peekUntil(w, QString(), QString(), [&](const QImage &s) {
    const bool same = !previous.isNull() && changed(previous, s, middle) == 0;
    previous = s;
    return same;
  });
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  shot(d, QStringLiteral("mouse_areas"));
  clickBox(d, kAreaGlobal);
  // The left strip's list: Brightness is item 2.
  click(d, kAreaLeftList);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
  shot(d, QStringLiteral("mouse_areas_brightness"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  // The picture drawn again where the dialog was.
  const QImage before = xsession::peekUntil(w, QString(), QStringLiteral("pages2_brightness_before"),
                                            [&](const QImage &s) { return changed(still, s, middle) == 0; });
  // Drag up in the left strip of the picture.
  const int x = g.x() + 20, y0 = g.y() + g.height() / 2, y1 = y0 - g.height() / 4;
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y0), QStringLiteral("mousedown"),
                                  QStringLiteral("1")});
  for (int y = y0; y >= y1; y -= 10)
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
  run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
  const QImage after = xsession::peekUntil(w, QString(), QStringLiteral("pages2_brightness_after"), [&](const QImage &s) {
    return meanLuma(s, middle) > meanLuma(before, middle) + 10;
  });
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
  ASSERT_TRUE(waitForPaused(ipc));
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
  const QImage paused = xsession::peek(w);
  key(w, QStringLiteral("Up"));  // the volume text as the skin draws it, at the top
  xsession::peekUntil(w, QString(), QStringLiteral("pages2_osd_before"),
                      [&](const QImage &s) { return changed(paused, s, topHalf) > 100; });
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  shot(d, QStringLiteral("osd"));
  clickBox(d, QPoint(windowGeometry(d).width() - kUseSkinColorFromRight, kUseSkinColorY));  // own colours
  clickBox(d, kBgColoured);
  clickBox(d, kPosBottomRight);
  shot(d, QStringLiteral("osd_chosen"));
  ok(d);
  ASSERT_EQ(findWindow(QStringLiteral("Settings"), 200), 0u);
  key(w, QStringLiteral("Up"));  // the volume text
  const QImage shown = xsession::peekUntil(w, QString(), QStringLiteral("pages2_osd_after"),
                                           [&](const QImage &s) { return brownPixels(s, bottomRight) > 200; });
  EXPECT_GT(brownPixels(shown, bottomRight), 200) << "no box in the chosen colour at the bottom right";
  EXPECT_LT(brownPixels(shown, topHalf), 50) << "the text still shows at the top";
}

}  // namespace
