// The hardware colour switch ("Video.BCS.DXVA") in the real player: with the same contrast the
// picture differs by where the colour is applied. In the output the RGB values are scaled (a
// dark grey gets lighter); in the software filter the luma is scaled round its middle (a dark
// grey gets darker). Screenshots: hwcolour_on.png, hwcolour_off.png.
#include "XProgram.h"

namespace {

using namespace xprogram;

// The mean grey of a block in the middle of the picture area (above the control panel).
double middleGrey(const QImage &shot) {
  const QPoint c(shot.width() / 2, (shot.height() - 100) / 2);
  double sum = 0;
  int n = 0;
  for (int y = c.y() - 10; y < c.y() + 10; ++y)
    for (int x = c.x() - 10; x < c.x() + 10; ++x)
      if (shot.valid(x, y)) sum += qGray(shot.pixel(x, y)), ++n;
  return n ? sum / n : -1;
}

using HardwareColourProgram = ProgramTest;

TEST_F(HardwareColourProgram, SwitchChangesThePicture) {
  const QString clip = qxtest::freshDir(QStringLiteral("hwcolour")) + QStringLiteral("/grey.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=0x606060:size=320x240:rate=25:duration=30"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
  // Contrast 150 %, kept from run to run.
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Video.BCS.C"), 150);
    prefs.SetBool(QStringLiteral("Video.BCS.SaveBCS"), true);
  });
  if (HasFatalFailure()) return;
  useEngineSocket();
  double grey[2] = {-1, -1};
  for (const bool hardware : {true, false}) {
    editSettings([&](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("Video.BCS.DXVA"), hardware); });
    if (HasFatalFailure()) return;
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("grey.mkv"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
    const QString tag = hardware ? QStringLiteral("hwcolour_on") : QStringLiteral("hwcolour_off");
    // The picture is shown once the middle of the window is no longer the panel's black.
    const QImage shot = xsession::grabUntil(w, QString(), tag, [](const QImage &s) { return middleGrey(s) > 40; });
    ASSERT_FALSE(shot.isNull());
    grey[hardware ? 0 : 1] = middleGrey(shot);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  // The clip's grey is 96 without any change.
  EXPECT_GT(grey[0], 120) << "in the output";
  EXPECT_LT(grey[1], 92) << "in the software filter";
}

}  // namespace
