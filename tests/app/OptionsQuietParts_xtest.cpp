// Parts of the options dialog in the real player that must not alarm or mislead: in a fresh
// profile the Video page draws the default screenshot folder (made only with the first
// screenshot) as fine, not in the red of a missing folder; and the subtitles tab in expert mode
// does not offer the subtitle texture group, which changes nothing. Screenshots are written
// beside the test (quiet_*.png).
#include "OptionsPageIndex.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

// Pixels of the shot within a few steps of `colour`.
int pixelsOf(const QImage &shot, QRgb colour) { return xsession::pixelsNear(shot, shot.rect(), colour, 12); }

// The colours the screenshot folder's field is drawn on.
const QRgb kFolderFine = qRgb(0xc8, 0xf0, 0xc8), kFolderMissing = qRgb(0xf0, 0xc8, 0xc8);

class OptionsQuietParts : public ProgramTest {
 protected:
  // The player started on the settings `edit` made, with the options dialog open; its id.
  quint64 openOptions(const std::function<void(CXMLPrefs &)> &edit) {
    prepareSettings(edit);
    if (HasFatalFailure()) return 0;
    start({});
    main = findWindow(QStringLiteral("Velvane"));
    if (!main) return 0;
    key(main, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) xsession::waitForFocus(d);
    return d;
  }
  quint64 main = 0;
};

TEST_F(OptionsQuietParts, FreshProfileDrawsTheDefaultScreenshotFolderAsFine) {
  QString folder;
  const quint64 d = openOptions([&](CXMLPrefs &p) {
    folder = S::App_ScreenShotDir.get(&p);
    S::Config_ActivePage.set(&p, optionsPage("Video"));
    S::Config_ActiveTabVideo.set(&p, 1);
  });
  ASSERT_NE(d, 0u);
  ASSERT_FALSE(folder.isEmpty()) << "the first start set no screenshot folder";
  ASSERT_FALSE(QFileInfo::exists(folder)) << "the default folder exists already: " << folder.toStdString();
  // The field is drawn on one of its two colours once the page shows.
  const QImage shot = xsession::grabUntil(d, QString(), QStringLiteral("quiet_video_folder"), [](const QImage &s) {
    return pixelsOf(s, kFolderFine) > 300 || pixelsOf(s, kFolderMissing) > 300;
  });
  EXPECT_GT(pixelsOf(shot, kFolderFine), 300) << "the default folder is not drawn as fine";
  EXPECT_LT(pixelsOf(shot, kFolderMissing), 50) << "the default folder is drawn as missing";
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  key(main, QStringLiteral("Escape"));
  EXPECT_TRUE(procs.last()->waitForFinished(15000));
}

// Expert mode shows the subtitles tab's picture groups; the texture group, which would sit in
// the right column below the picture size group, is not among them.
TEST_F(OptionsQuietParts, ExpertSubtitlesTabOffersNoTextureGroup) {
  const quint64 d = openOptions([&](CXMLPrefs &p) {
    S::FrontEnd_Expert.set(&p, true);
    S::Config_ActivePage.set(&p, optionsPage("OSD"));
    S::Config_ActiveTabOSD.set(&p, 1);
  });
  ASSERT_NE(d, 0u);
  const QImage shot = xsession::grabUntil(d, QString(), QStringLiteral("quiet_subs_tab"), dialogDrawn);
  // Where the texture group's switches, list and spin box were drawn: the page's background alone.
  const QRect textures(460, 290, 340, 100);
  const QRgb background = shot.pixel(textures.topLeft());
  int marked = 0;
  for (int y = textures.top(); y <= textures.bottom(); ++y)
    for (int x = textures.left(); x <= textures.right(); ++x)
      if (diff(shot.pixel(x, y), background) > 30) ++marked;
  EXPECT_EQ(marked, 0) << "something is drawn where the texture group was (see quiet_subs_tab.png)";
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  key(main, QStringLiteral("Escape"));
  EXPECT_TRUE(procs.last()->waitForFinished(15000));
}

}  // namespace
