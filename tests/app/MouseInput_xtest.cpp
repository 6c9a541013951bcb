// The player program on a real X server, driven with the mouse wheel and media keys as a user
// drives it: each modifier combination of the wheel runs its command (seen in the player's
// libmpv properties, read over mpv's IPC socket), a flood of notches keeps the volume within
// its bounds, the inverted wheel turns the other way, and the media keys arrive over MPRIS on
// a session bus of the test's own while another window has the focus.
#include "XProgram.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

using namespace xprogram;

namespace {

// One property of the player's libmpv as a number (NaN when it cannot be read; flags as 1 or 0).
double numericProperty(const QString &socketPath, const QString &name) {
  const QJsonValue v = mpvProperty(socketPath, name);
  return v.isBool() ? (v.toBool() ? 1.0 : 0.0) : v.toDouble(std::nan(""));
}


class MouseInput : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    useEngineSocket();
  }
  double prop(const QString &name) { return numericProperty(ipc, name); }
  // Waits until the property satisfies `ok`; its last value.
  double waitProp(const QString &name, const std::function<bool(double)> &ok, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    double v = prop(name);
    while (!ok(v) && t.elapsed() < ms) {
      pause(100);
      v = prop(name);
    }
    return v;
  }
  // Wheel notches over the middle of the window's video, with modifier keys held.
  void wheel(quint64 w, int button, int count, const QString &mods = QString()) {
    const QRect g = windowGeometry(w);
    xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 3), QString::number(g.y() + g.height() / 3)});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
    if (!mods.isEmpty()) xdo({QStringLiteral("keydown"), mods});
    xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QStringLiteral("--delay"),
         QStringLiteral("1"), QString::number(button)});
    if (!mods.isEmpty()) xdo({QStringLiteral("keyup"), mods});
  }
  // Presses the left button at `from` (screen coordinates), moves to `to` in one move and lets go.
  static void flick(const QPoint &from, const QPoint &to) {
    xdo({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    xdo({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  }
  // Full screen covers the 1280 x 800 screen; the 16:9 picture leaves a black band of 40 rows
  // below it, where the control panel shows.
  static bool bright(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 150; }
  static bool bottomBandEmpty(const QImage &img) {
    int n = 0;
    for (int y = 765; y < 800; ++y)
      for (int x = 0; x < 1280; ++x) n += img.valid(x, y) && bright(img.pixel(x, y)) ? 1 : 0;
    return n < 30;
  }
  // The picture reaches both edges of the screen: no playlist at the right.
  static bool pictureAcross(const QImage &img) {
    return img.width() == 1280 && bright(img.pixel(5, 400)) && bright(img.pixel(1274, 400));
  }
};

TEST_F(MouseInput, EachWheelCombinationRunsItsCommandAndAFloodStaysInBounds) {
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Sound.Volume"), 50); });
  if (HasFatalFailure()) return;
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 50; }), 50, 0.5);

  // Plain wheel: the volume; a flood of notches ends at the bound.
  wheel(w, 4, 3);
  const double up = waitProp(QStringLiteral("volume"), [](double v) { return v > 50; });
  EXPECT_GT(up, 50);
  wheel(w, 5, 300);
  EXPECT_EQ(waitProp(QStringLiteral("volume"), [](double v) { return v == 0; }), 0);
  wheel(w, 4, 1000);
  EXPECT_EQ(waitProp(QStringLiteral("volume"), [](double v) { return v == 100; }, 15000), 100);
  grab(w, QStringLiteral("wheel_volume"));

  // Alt: seek forward.
  const double before = prop(QStringLiteral("time-pos"));
  wheel(w, 4, 1, QStringLiteral("alt"));
  EXPECT_GT(waitProp(QStringLiteral("time-pos"), [before](double v) { return v > before + 3; }), before + 3);

  // Ctrl: faster; Ctrl + wheel down: slower again.
  wheel(w, 4, 1, QStringLiteral("ctrl"));
  const double faster = waitProp(QStringLiteral("speed"), [](double v) { return v > 1.0; });
  EXPECT_GT(faster, 1.0);
  wheel(w, 5, 1, QStringLiteral("ctrl"));
  EXPECT_LT(waitProp(QStringLiteral("speed"), [faster](double v) { return v < faster; }), faster);

  // Ctrl+Alt: nothing (the volume stays). The pause key typed after the notches is handled after
  // them: once the pause is seen, the notches have had their effect.
  wheel(w, 5, 3, QStringLiteral("ctrl+alt"));
  xsession::focusedKey(w, QStringLiteral("v"));
  EXPECT_EQ(waitProp(QStringLiteral("pause"), [](double v) { return v == 1; }), 1);
  EXPECT_EQ(prop(QStringLiteral("volume")), 100);

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(MouseInput, AnInvertedWheelTurnsTheOtherWay) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Sound.Volume"), 50);
    p.SetBool(QStringLiteral("Mouse.WheelInvert"), true);
  });
  if (HasFatalFailure()) return;
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 50; }), 50, 0.5);
  wheel(w, 4, 3);
  EXPECT_LT(waitProp(QStringLiteral("volume"), [](double v) { return v < 50; }), 50);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

// Yellow pixels (the frames' default colour) inside `r`.
int yellow(const QImage &shot, const QRect &r) { return xsession::pixelsNear(shot, r, qRgb(255, 255, 0), 60); }

// The screen areas of the video panel in a window: an upward drag in the left band raises the
// volume (clamped), a flick out of the band sets the volume of where it left the band, a double
// click in the bottom band seeks by its step, the frame of the band under the resting mouse
// appears and goes again after its time, and a double click in the right-top corner opens the
// area settings window.
TEST_F(MouseInput, ScreenAreasDragDoubleClickFramesAndSettingsWindow) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Sound.Volume"), 50);
    p.SetBool(QStringLiteral("Mouse.Area.Global"), true);
    p.SetBool(QStringLiteral("Mouse.Area.ShowFrame"), true);
  });
  if (HasFatalFailure()) return;
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_NEAR(waitProp(QStringLiteral("volume"), [](double v) { return v == 50; }), 50, 0.5);
  // The window is fitted to the picture while the file opens: its places are read after that.
  ASSERT_TRUE(waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay")));
  const QRect g = windowGeometry(w);
  // The video lies between the caption (about 20 px) and the control panel (99 px).
  const int top = g.y() + 25, bottom = g.y() + g.height() - 105, mid = (top + bottom) / 2;
  const int video = bottom - top;

  // Pause so that the picture stands still for the frame screenshots.
  key(w, QStringLiteral("space"));
  EXPECT_EQ(waitProp(QStringLiteral("pause"), [](double v) { return v == 1; }), 1);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2), QString::number(mid)});
  const QRect leftBand(0, 20, g.width() / 8, g.height() - 120);
  // The picture with no frame in the left band (one shown for where the mouse was goes): no
  // column of the band mostly yellow, as a frame's side is (the picture's own yellow never runs
  // down the band).
  const auto frameInBand = [&](const QImage &s) {
    for (int x = leftBand.left(); x <= leftBand.right(); ++x)
      if (yellow(s, QRect(x, leftBand.top(), 1, leftBand.height())) > leftBand.height() / 8) return true;
    return false;
  };
  // Taken once the band holds still: a frame painted just after the pause would otherwise count
  // as yellow the frame left behind.
  QImage last;
  const QImage before = xsession::peekUntil(w, QString(), QStringLiteral("areas_before"), [&](const QImage &s) {
    const bool still = last.size() == s.size() && changed(last, s, leftBand) == 0;
    last = s;
    return still && !frameInBand(s);
  });
  // Resting in the left band: its frame shows after 100 ms and goes after one second.
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + 12), QString::number(mid)});
  const QImage framed = xsession::peekUntil(w, QString(), QStringLiteral("areas_framed"), [&](const QImage &s) {
    return yellow(s, leftBand) - yellow(before, leftBand) > 100;
  });
  EXPECT_GT(yellow(framed, leftBand) - yellow(before, leftBand), 100) << "no frame round the left band";
  const QImage gone = xsession::peekUntil(w, QString(), QStringLiteral("areas_gone"), [&](const QImage &s) {
    return yellow(s, leftBand) - yellow(before, leftBand) < 20;
  });
  EXPECT_LT(yellow(gone, leftBand) - yellow(before, leftBand), 20) << "the frame did not go";

  // An upward drag of 30 px: the volume rises by 30 / video height x 200. The drag's steps
  // each set a volume on the way: the one it ends at is waited for.
  const double raisedTo = 50 + 30.0 * 200 / video;
  xsession::drag(QPoint(g.x() + 12, mid + 40), QPoint(g.x() + 12, mid + 10));
  const double raised = waitProp(QStringLiteral("volume"), [&](double v) { return std::abs(v - raisedTo) <= 4; });
  EXPECT_NEAR(raised, raisedTo, 4) << "video height " << video;
  // A flick from the middle to far below the window, one move that leaves the band at once:
  // the volume is the one where the move left the band's bottom (clamped at 0), as when the
  // moves of a quick drag come merged to a busy program.
  flick(QPoint(g.x() + 12, mid), QPoint(g.x() + 12, g.y() + g.height() + 200));
  EXPECT_EQ(waitProp(QStringLiteral("volume"), [](double v) { return v == 0; }), 0);
  // Far beyond the band's top: clamped at 100.
  xsession::drag(QPoint(g.x() + 12, bottom - 60), QPoint(g.x() + 12, top - 400));
  EXPECT_EQ(waitProp(QStringLiteral("volume"), [](double v) { return v == 100; }), 100);

  // A double click in the bottom band right of its middle (55 %): forward by the first step (5 s).
  const double pos = prop(QStringLiteral("time-pos"));
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() * 55 / 100), QString::number(bottom - 8)});
  xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
       QStringLiteral("80"), QStringLiteral("1")});
  const double after = waitProp(QStringLiteral("time-pos"), [pos](double v) { return v > pos + 3; });
  EXPECT_GT(after, pos + 3);
  EXPECT_LT(after, pos + 12);

  // A double click in the right-top corner opens the settings window.
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() - 20), QString::number(top + 5)});
  xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
       QStringLiteral("80"), QStringLiteral("1")});
  const quint64 s = findWindow(QStringLiteral("Screen areas"));
  EXPECT_NE(s, 0u) << "no area settings window";
  if (s) {
    xsession::waitForFocus(s);
    xsession::peekUntil(s, QString(), QStringLiteral("areas_settings"), dialogDrawn);
    key(s, QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return findWindow(QStringLiteral("Screen areas"), 200) == 0; }, 10000));
  }
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
}

// In full screen the cursor in the monitor's bottom band shows the control panel over the
// picture, in the middle it goes again, and at the right edge the playlist panel shows.
TEST_F(MouseInput, HoverPanelsInFullScreen) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Playlist.ShowOnMouseEnter"), true); });
  if (HasFatalFailure()) return;
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));  // a still picture
  EXPECT_EQ(waitProp(QStringLiteral("pause"), [](double v) { return v == 1; }), 1);
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "no full screen";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  // The full-screen picture without the control panel or the playlist.
  const QImage middle = xsession::peekUntil(w, QString(), QStringLiteral("hover_middle"), [](const QImage &s) {
    return pictureAcross(s) && bottomBandEmpty(s);
  });
  ASSERT_TRUE(pictureAcross(middle) && bottomBandEmpty(middle)) << "the full-screen picture did not settle";
  const QRect bottomBand(0, 800 - 90, 1000, 85);
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("795")});
  const QImage bottom = xsession::peekUntil(w, QString(), QStringLiteral("hover_bottom"),
                                            [](const QImage &s) { return !bottomBandEmpty(s); });
  EXPECT_GT(changed(middle, bottom, bottomBand), 5000) << "the control panel did not show";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  const QImage again = xsession::peekUntil(w, QString(), QStringLiteral("hover_again"), bottomBandEmpty);
  EXPECT_LT(changed(middle, again, bottomBand), 500) << "the control panel did not go";
  const QRect rightStrip(1280 - 150, 100, 140, 500);
  xdo({QStringLiteral("mousemove"), QStringLiteral("1278"), QStringLiteral("400")});
  const QImage right = xsession::peekUntil(w, QString(), QStringLiteral("hover_right"),
                                           [](const QImage &s) { return !bright(s.pixel(1274, 400)); });
  EXPECT_GT(changed(middle, right, rightStrip), 5000) << "the playlist did not show";
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowNotOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

// Play/pause and next arrive over MPRIS while another window has the focus.
TEST_F(MouseInput, MediaKeysOverMprisWhileAnotherWindowHasTheFocus) {
  // A session bus of the test's own.
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(5000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("Modules.GlobalKeys.MMKeys"), true); });
  if (HasFatalFailure()) return;
  // Two 30-second files: a short first one could end by itself on a busy machine, and Next
  // would then find the list at its end.
  const QString second = qxtest::freshDir(QStringLiteral("mpris")) + QStringLiteral("/second.mp4");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), second));
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4")), second});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  // Another window takes the focus.
  QProcess other;
  other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("otherwindow"), QStringLiteral("other")});
  const quint64 o = findWindow(QStringLiteral("otherwindow"));
  ASSERT_NE(o, 0u);
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(o)});
  EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong(), o);

  auto send = [&address](const QString &method) {
    QProcess s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    s.setProcessEnvironment(env);
    s.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"),
             QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player.") + method});
    s.waitForFinished(5000);
    return s.exitCode();
  };
  // The service is there once the window is.
  waitFor([&] { return send(QStringLiteral("Play")) == 0; }, 15000);
  ASSERT_EQ(send(QStringLiteral("PlayPause")), 0);
  EXPECT_EQ(waitProp(QStringLiteral("pause"), [](double v) { return v == 1; }), 1) << "PlayPause did not pause";
  ASSERT_EQ(send(QStringLiteral("PlayPause")), 0);
  EXPECT_EQ(waitProp(QStringLiteral("pause"), [](double v) { return v == 0; }), 0) << "PlayPause did not play";
  ASSERT_EQ(send(QStringLiteral("Next")), 0);
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/2] second.mp4")).contains(QStringLiteral("[2/2] second.mp4")))
      << windowTitle(w).toStdString();
  EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong(), o)
      << "the player took the focus";

  other.kill();
  other.waitForFinished();
  key(w, QStringLiteral("Escape"));
  p->waitForFinished(15000);
  bus.kill();
  bus.waitForFinished();
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
