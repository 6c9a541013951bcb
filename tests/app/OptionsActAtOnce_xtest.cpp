// Options that act at once in the real player on an X server, without the restart: turning
// "position at each quarter of the media" off on the on-screen display page stops the quarter
// texts of the playing file.
#include "XProgram.h"
#include "core/SettingsSchema.h"

#include <QStandardPaths>

namespace S = qx::settings;
using namespace xprogram;

namespace {

// The on-screen display page's "Position at each quarter of the media" box (dialog pixels).
const QPoint kQuarterTextsBox(367, 286);

// Light pixels in the upper part of the picture, where the display's texts show (top centre);
// the caption bar above is left out.
int lightInUpperPicture(const QImage &shot) {
  int n = 0;
  for (int y = 40; y < shot.height() * 2 / 5; ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) > 160) ++n;
  return n;
}

class OptionsActAtOnce : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    for (const char *tool : {"xdotool", "import", "ffmpeg"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed (see scripts/setup)";
  }
  quint64 openOptions(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      xsession::waitForFocus(d);
      xsession::peekUntil(d, QString(), QStringLiteral("atonce_options"), dialogDrawn);
    }
    return d;
  }
  bool ok(quint64 d) {
    const QRect g = windowGeometry(d);
    click(d, QPoint(g.width() - 130, g.height() - 16));
    return waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000);
  }
};

// A black clip of 64 s (quarters of 16 s) with the quarter texts on for media of a minute or
// more: the box turned off while the file plays, no text shows at the first quarter.
TEST_F(OptionsActAtOnce, QuarterTextsTurnedOffStopForThePlayingFile) {
  const QString clip = qxtest::freshDir(QStringLiteral("quarters")) + QStringLiteral("/black.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=480x360:rate=5:duration=64", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", clip}));
  prepareSettings([](CXMLPrefs &p) {
    S::OSD_ShowPosDurInfo.set(p, true);
    S::OSD_Info_MinDuration.set(p, 1);
    S::Config_ActivePage.set(p, 8);
    S::Config_ActiveTabOSD.set(p, 0);
  });
  ASSERT_FALSE(HasFatalFailure());
  useEngineSocket();
  start({clip});
  const quint64 w = findWindow(QStringLiteral("black.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPlaying(ipc, true));
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u) << "F10 opened no options dialog";
  const QImage before = xsession::peek(d);
  click(d, kQuarterTextsBox);
  xsession::peekUntil(d, QString(), QStringLiteral("atonce_unticked"), [&](const QImage &s) {
    return changed(before, s, QRect(kQuarterTextsBox - QPoint(8, 8), QSize(17, 17))) > 5;
  });
  ASSERT_TRUE(ok(d));

  // Watched from well before the first quarter until past it (and the time a text stays).
  int light = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage shot = xsession::peek(w);
        light = std::max(light, lightInUpperPicture(shot));
        return mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() >= 21;
      },
      60000))
      << "the file did not play past its first quarter";
  EXPECT_LT(light, 30) << "a quarter text showed after the box was turned off";
}

}  // namespace
