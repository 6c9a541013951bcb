// The chapter names of the real main form in a whole player: with "OSD.ShowChapterPos" the
// chapter that has just begun is named on the display with its start time; without it the
// chapter timer does not run and no chapter is named.
#include "MainFormRig.h"

#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/OSDManager.h"
#include "playback/DirectShowHelper.h"

using formrig::FormRig;
using formrig::SpinUntil;

namespace S = qx::settings;

namespace {

class MainFormChaptersTest : public FormRig {
 protected:
  // Plays the clip with chapters at 0, 1.5 and 3 s; the display's texts seen until the
  // position passes `untilMs` (the texts of the player's own display: "OSD.WithVideo" off).
  QStringList playAndWatch(bool chapterPos, std::int64_t untilMs) {
    StartUp([&](CXMLPrefs &p) {
      S::OSD_ShowChapterPos.set(&p, chapterPos);
      S::OSD_WithVideo.set(&p, false);
      S::OSD_Info_Duration.set(&p, 5);
    });
    form->show();
    form->resize(720, 560);
    const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
    List()->AddList({clip}, dplEnd);
    List()->PlayIndex(0, -1, true);
    EXPECT_TRUE(WaitPlaying(clip));
    QStringList seen;
    SpinUntil([&] {
      const QString text = form->OSD()->Text();
      if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text)) seen << text;
      TDirectShowHelper *f = TfrMain::Facade();
      return f && f->Position() >= untilMs;
    }, 15000);
    return seen;
  }
};

TEST_F(MainFormChaptersTest, ABeginningChapterIsNamedWithItsStart) {
  const QStringList seen = playAndWatch(true, 3600);
  EXPECT_TRUE(form->ChapterTimer().isActive());
  EXPECT_TRUE(seen.contains(QStringLiteral("[0:00:00] Chapter One"))) << seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("[0:00:02] Chapter Two"))) << seen.join(QLatin1Char('|')).toStdString();
}

TEST_F(MainFormChaptersTest, WithoutTheSettingNoChapterIsNamed) {
  const QStringList seen = playAndWatch(false, 3600);
  EXPECT_FALSE(form->ChapterTimer().isActive());
  for (const QString &text : seen) EXPECT_FALSE(text.contains(QLatin1String("Chapter"))) << text.toStdString();
}

// The options page's store turns the timer on and off through the window's settings.
TEST_F(MainFormChaptersTest, TheTimerFollowsTheSetting) {
  StartUp();
  EXPECT_FALSE(form->ChapterTimer().isActive());
  for (const bool on : {true, false, true}) {
    S::OSD_ShowChapterPos.set(Core->Prefs.get(), on);
    form->ApplySettings();
    EXPECT_EQ(form->ChapterTimer().isActive(), on);
  }
}

}  // namespace
