// The picture and sound settings windows in the real player: the audio window's switcher
// reopens a paused file, which stays paused.
#include "XProgram.h"

#include <QJsonValue>

using namespace xprogram;

namespace {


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

}  // namespace
