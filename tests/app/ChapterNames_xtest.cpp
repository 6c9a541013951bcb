// The chapter names of the real player on a real X server: with "OSD.ShowChapterPos" on, a
// chapter that begins while the file plays is named on the display (a box of the display's own
// colour over the picture), and the chapter timer logs the chapter it sees. Screenshots are
// written beside the test (chapternames_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace S = qx::settings;

namespace {

class ChapterNamesProgram : public ProgramTest {};

TEST_F(ChapterNamesProgram, AChapterThatBeginsIsNamedOnTheDisplay) {
  // 12 s of grey with a chapter at 0 and one at 6 s.
  const QString dir = qxtest::freshDir(QStringLiteral("chapters"));
  const QString meta = qxtest::writeFile(dir + QStringLiteral("/chapters.txt"),
                                         ";FFMETADATA1\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=6000\ntitle=Opening\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=12000\ntitle=Second part\n");
  const QString clip = dir + QStringLiteral("/chapters.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=0x808080:size=320x240:rate=25:duration=12"), QStringLiteral("-i"), meta,
                      QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map_chapters"), QStringLiteral("1"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));

  prepareSettings([](CXMLPrefs &p) {
    S::OSD_ShowChapterPos.set(&p, true);
    // The player's own display, on a green box, for three seconds.
    S::OSD_WithVideo.set(&p, false);
    S::OSD_UseSkinColor.set(&p, false);
    S::OSD_BG_IsColor.set(&p, true);
    S::OSD_BG_Color.set(&p, 0x00FF00);
    S::OSD_Info_Duration.set(&p, 3);
    S::Zarar_PlusDelay.set(&p, 0);
    S::OSD_ShowPauseTime.set(&p, false);
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  useEngineSocket();

  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("chapters.mkv"));
  ASSERT_NE(w, 0u);
  // Texts of the opening have long gone when the second chapter begins.
  ASSERT_TRUE(waitForPosition(ipc, 6.0)) << "the clip does not play";
  const QImage shot = xsession::grabUntil(w, QString(), QStringLiteral("chapternames_second"),
                                          [](const QImage &s) { return greenBoxPixels(s) > 200; });
  EXPECT_GT(greenBoxPixels(shot), 200) << "no chapter name was shown";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("start 1")), 0) << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
