// The "Scaling" choice ("Video.Renderer.Common.Resizer") in the real player: a picture of
// one-pixel black and white stripes, larger than the screen and so scaled down into the picture
// area, stays black and white with nearest neighbour and blends into greys with bilinear (the
// default). Screenshots: scaling_0.png, scaling_1.png.
#include "XProgram.h"

namespace {

using namespace xprogram;

// Share of a block in the middle of the picture area (above the control panel) that is
// neither black nor white; its mean grey in `mean`.
double middleGreys(const QImage &shot, double *mean = nullptr) {
  const QPoint c(shot.width() / 2, (shot.height() - 100) / 2);
  double sum = 0;
  int n = 0, grey = 0;
  for (int y = c.y() - 20; y < c.y() + 20; ++y)
    for (int x = c.x() - 20; x < c.x() + 20; ++x)
      if (shot.valid(x, y)) {
        const int g = qGray(shot.pixel(x, y));
        sum += g, ++n;
        if (g > 60 && g < 195) ++grey;
      }
  if (mean) *mean = n ? sum / n : -1;
  return n ? double(grey) / n : -1;
}

using ScalingChoiceProgram = ProgramTest;

TEST_F(ScalingChoiceProgram, ChoiceDecidesHowThePictureIsScaled) {
  const QString clip = qxtest::freshDir(QStringLiteral("scaling")) + QStringLiteral("/stripes.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("nullsrc=size=1600x1200:rate=5:duration=10,geq=lum=255*mod(X\\,2):cb=128:cr=128"),
                      QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                      clip}));
  prepareSettings([](CXMLPrefs &) {});
  if (HasFatalFailure()) return;
  useEngineSocket();
  double greys[2] = {-1, -1};
  for (const int resizer : {0, 1}) {
    editSettings([&](CXMLPrefs &prefs) { prefs.SetInteger(QStringLiteral("Video.Renderer.Common.Resizer"), resizer); });
    if (HasFatalFailure()) return;
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("stripes.mkv"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
    // The picture is shown once the middle of the window is no longer the panel's black.
    const QImage shot = xsession::grabUntil(w, QString(), QStringLiteral("scaling_%1").arg(resizer), [](const QImage &s) {
      double mean = 0;
      middleGreys(s, &mean);
      return mean > 80;
    });
    ASSERT_FALSE(shot.isNull());
    greys[resizer] = middleGreys(shot);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  EXPECT_LT(greys[0], 0.02) << "nearest neighbour";
  EXPECT_GT(greys[1], 0.1) << "bilinear";
}

}  // namespace
