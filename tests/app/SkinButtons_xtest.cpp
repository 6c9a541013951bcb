// The skin's own buttons in the real player on a real X server: a click on the control panel's
// play button resumes a paused file. Screenshots are written beside the test (skinbuttons_*.png).
#include "XProgram.h"

namespace {

using namespace xprogram;

class SkinButtonsProgram : public ProgramTest {};

// The middle of the built-in skin's blue play button: the blue pixels of the window's bottom
// band (the control panel). A null point when none shows.
QPoint playButton(const QImage &shot) {
  long sx = 0, sy = 0, n = 0;
  for (int y = shot.height() * 3 / 4; y < shot.height(); ++y)
    for (int x = 0; x < shot.width() / 2; ++x) {
      const QRgb c = shot.pixel(x, y);
      if (qBlue(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qRed(c) < 90) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  return n > 50 ? QPoint(int(sx / n), int(sy / n)) : QPoint();
}

TEST_F(SkinButtonsProgram, PlayButtonResumesAPausedFile) {
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += engineSocketOption(engine);
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPlaying(engine, true)) << "the clip did not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPauseTaken(engine)) << "Space did not pause";
  const QImage shot = xsession::grabUntil(w, QString(), QStringLiteral("skinbuttons_paused"),
                                          [](const QImage &s) { return !playButton(s).isNull(); });
  const QPoint play = playButton(shot);
  ASSERT_FALSE(play.isNull()) << "no play button in the control panel";
  click(w, play);
  EXPECT_TRUE(waitForPlaying(engine, true)) << "the play button did not resume the file";
  grab(w, QStringLiteral("skinbuttons_resumed"));

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
}

}  // namespace
