// The picture and sound settings windows in the real player: the audio window's switcher
// reopens a paused file, which stays paused; the picture window follows a zoom made elsewhere
// (a remote-control button through a real lircd) while it is open.
#include "XProgram.h"
#include "core/CommandCatalogue.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

#include <QJsonValue>

namespace S = qx::settings;

using namespace xprogram;

namespace {

// Where the picture window shows its zoom caption and its horizontal zoom bar (below the
// sketch, which redraws by itself).
const QRect kZoomCaption(245, 246, 150, 22);
const QRect kZoomBar(255, 380, 165, 22);

class PropsWindowsProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    const QString media = qxtest::freshDir(QStringLiteral("media"));
    clip = media + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
    useEngineSocket();
  }
  QString clip;
};

TEST_F(PropsWindowsProgram, AudioSwitcherChangeReloadsAPausedFileAndKeepsItPaused) {
  prepareSettings([](CXMLPrefs &p) { p.SetBool(QStringLiteral("AudioSw.Enabled"), true); });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  start({clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc, true));
  const int before = int(sessionLogLines(log).size());

  key(w, QStringLiteral("shift+a"));
  const quint64 props = findWindow(QStringLiteral("Audio settings"));
  ASSERT_NE(props, 0u) << "the command did not open the audio settings";
  ASSERT_TRUE(xsession::waitForFocus(props));
  // The switcher holds the focus when the window opens: space unticks it, Escape closes.
  key(props, QStringLiteral("space"));
  key(props, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Audio settings"), 200) == 0; }, 10000));

  const int reload = waitForLogLine(log, QStringLiteral("TAppLogic.ReloadMedia!"), before);
  ASSERT_GE(reload, 0) << "the switcher change did not reload the file";
  // The reopen has ended (the playlist starts playback right after it unless it is to stay paused).
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), reload), 0);
  EXPECT_TRUE(waitForPaused(ipc, true)) << "pause: " << mpvProperty(ipc, QStringLiteral("pause")).toVariant().toString().toStdString();
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("core-idle")), QJsonValue(true));
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("filename")).toString(), QStringLiteral("clip.mkv"));
}

TEST_F(PropsWindowsProgram, PictureWindowFollowsAZoomMadeElsewhere) {
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  lircpeer::Lircd lircd(lircpeer::freePort());
  QString why;
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();
  prepareSettings([&](CXMLPrefs &p) {
    S::Modules_WinLIRC_Enabled.set(p, true);
    S::Modules_WinLIRC_Port.set(p, lircd.port());
    S::Modules_WinLIRC_Focus.set(p, false);  // the main window stays behind the picture window
    // The volume's button zooms in instead.
    S::Command_Binding.at(Cmd::VolumeUp).set(p, QStringLiteral("Up|"));
    S::Command_Binding.at(Cmd::ZoomIn).set(p, QStringLiteral("=|Vol_+"));
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  start({clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("WinIRC: connected to 127.0.0.1:%1").arg(lircd.port())), 0);
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc, true));

  key(w, QStringLiteral("shift+v"));
  const quint64 props = findWindow(QStringLiteral("Picture settings"));
  ASSERT_NE(props, 0u) << "the command did not open the picture settings";
  ASSERT_TRUE(xsession::waitForFocus(props));
  const QImage before = xsession::peekUntil(props, QString(), QStringLiteral("propswindows_picture_before"), dialogDrawn);
  ASSERT_TRUE(before.rect().contains(kZoomCaption | kZoomBar)) << before.width() << "x" << before.height();
  const auto moved = [&](const QImage &s) { return changed(before, s, kZoomCaption) > 0 && changed(before, s, kZoomBar) > 0; };

  const QJsonValue scale = mpvProperty(ipc, QStringLiteral("video-scale-x"));
  ASSERT_TRUE(lircd.send(3, 0, QStringLiteral("Vol_+")));
  // The engine has the new zoom.
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("video-scale-x")) != scale; }, 10000))
      << "the remote button did not zoom: " << sessionLogLines(log).filter(QStringLiteral("IRC")).join(u'\n').toStdString();
  const QImage after = xsession::peekUntil(props, QString(), QStringLiteral("propswindows_picture_after"), moved);
  EXPECT_TRUE(moved(after)) << "the window did not follow the zoom";
  key(props, QStringLiteral("Escape"));
  EXPECT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Picture settings"), 200) == 0; }, 10000));
}

}  // namespace
