// Options that act at once in the real player on an X server, without the restart: turning
// "position at each quarter of the media" off on the on-screen display page stops the quarter
// texts of the playing file; a settings import on the System page that hides the playlist's
// bookmarks turns the bookmarks button up before the restart it asks for.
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

// Blue pixels (the skin's "down" colour of a button) in the 17x17 square around `at`.
int blueAround(const QImage &shot, const QPoint &at) {
  int n = 0;
  for (int y = at.y() - 8; y <= at.y() + 8; ++y)
    for (int x = at.x() - 8; x <= at.x() + 8; ++x)
      if (shot.valid(x, y)) {
        const QRgb c = shot.pixel(x, y);
        if (qBlue(c) > 170 && qRed(c) < 120 && qBlue(c) - qRed(c) > 80) ++n;
      }
  return n;
}

class OptionsActAtOnce : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    requireTools({"xdotool", "import", "ffmpeg"});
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

// The playlist panel's bookmarks button, placed from the window's bottom right corner.
QPoint bookmarksButton(quint64 w) {
  const QRect g = windowGeometry(w);
  return {g.width() - 45, g.height() - 75};
}

TEST_F(OptionsActAtOnce, ImportedBookmarksSwitchShowsOnTheButtonAtOnce) {
  const QString ini = qxtest::writeFile(qxtest::freshDir(QStringLiteral("import")) + QStringLiteral("/NoMarks.ini"),
                                        "[Playlist.ShowBookmarks]\r\nType=WRITEBOOL\r\nValue=0\r\n");
  prepareSettings([](CXMLPrefs &p) {
    S::Playlist_ShowBookmarks.set(p, true);
    S::Config_ActivePage.set(p, 7);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  start({}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  xsession::waitForFocus(w);
  key(w, QStringLiteral("p"));  // the playlist panel, with its buttons
  const QImage down = xsession::peekUntil(w, QString(), QStringLiteral("atonce_marks_down"),
                                          [&](const QImage &s) { return blueAround(s, bookmarksButton(w)) > 20; });
  ASSERT_GT(blueAround(down, bookmarksButton(w)), 20) << "the bookmarks button is not down at the start";

  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  key(d, QStringLiteral("F9"));  // the System page's expert buttons
  const QRect g = windowGeometry(d);
  click(d, QPoint(192 + (g.width() - 205) / 2, 291));
  const quint64 chooser = findWindow(QStringLiteral("Import settings from"));
  ASSERT_NE(chooser, 0u) << "no file chooser";
  ASSERT_TRUE(xsession::waitForFocus(chooser));
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), ini});
  xsession::focusedKey(chooser, QStringLiteral("Return"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000))
      << "the import did not close the options dialog";
  const QImage up = xsession::peekUntil(w, QString(), QStringLiteral("atonce_marks_up"),
                                        [&](const QImage &s) { return blueAround(s, bookmarksButton(w)) == 0; });
  EXPECT_EQ(blueAround(up, bookmarksButton(w)), 0) << "the bookmarks button is still down after the import";
}

}  // namespace
