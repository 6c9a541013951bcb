// The first Space after a restart, in the real player on a real X server: the kept file opens
// at its kept position, one Space plays it (and the display does not say "Pause"), and after a
// stop (Alt+Q) one Space plays again without a pause text. Screenshots are written beside the
// test (firstplay_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace S = qx::settings;

namespace {

class FirstPlayProgram : public ProgramTest {};

TEST_F(FirstPlayProgram, FirstSpaceAfterARestartPlays) {
  const QString clip = qxtest::freshDir(QStringLiteral("firstplay")) + QStringLiteral("/firstplay.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=0x808080:size=320x240:rate=25:duration=60"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
  prepareSettings([](CXMLPrefs &p) {
    // Files of 10 s or more keep their position.
    p.SetInteger(QStringLiteral("Media.MinMediaDur"), 10);
    // A pause names its time on the player's own display, a green box that stays 30 s.
    S::OSD_ShowPauseTime.set(&p, true);
    S::OSD_WithVideo.set(&p, false);
    S::OSD_UseSkinColor.set(&p, false);
    S::OSD_BG_IsColor.set(&p, true);
    S::OSD_BG_Color.set(&p, 0x00FF00);
    S::OSD_Info_Duration.set(&p, 30);
  });
  if (HasFatalFailure()) return;
  useEngineSocket();

  // The file is left at 30 s and the player ended.
  QProcess *p = start({clip});
  quint64 w = findWindow(QStringLiteral("firstplay.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 30, QStringLiteral("absolute")}));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(waitForPosition(ipc, 30));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));

  const std::optional<qint64> kept = playPos();
  ASSERT_TRUE(kept.has_value()) << "no position kept";

  // Started again without arguments: the kept playlist's file waits for Play.
  const QString log = enableSessionLog(xdg);
  p = start({});
  w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitForFocus(w));

  // One Space: the file opens at its kept position and plays on from there.
  key(w, QStringLiteral("space"));
  w = findWindow(QStringLiteral("firstplay.mkv"));
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitForPosition(ipc, *kept / 1000.0 + 1.5)) << "Space did not play from the kept position " << *kept;
  EXPECT_TRUE(waitForPaused(ipc, false));
  QImage shot = snapshot(w, QStringLiteral("firstplay_space"));
  EXPECT_LT(greenBoxPixels(shot), 50) << "the display says the file pauses";

  // Stopped with Alt+Q, one Space plays again and the display does not say "Pause".
  key(w, QStringLiteral("alt+q"));
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("path")).isUndefined(); }, 10000))
      << "Alt+Q did not stop";
  w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("space"));
  double from = -1;
  ASSERT_TRUE(waitFor([&] { return (from = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble(-1)) >= 0; }, 15000))
      << "Space after the stop opened nothing";
  EXPECT_TRUE(waitForPosition(ipc, from + 1.5)) << "Space after the stop did not play";
  EXPECT_TRUE(waitForPaused(ipc, false));
  shot = snapshot(w, QStringLiteral("firstplay_after_stop"));
  EXPECT_LT(greenBoxPixels(shot), 50) << "the display says \"Pause\" while the file plays";

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
