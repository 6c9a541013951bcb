// The docked playlist panel of the real player under a window manager, as a user meets it: its
// colour from the setting or the skin, the grid scrolled to the playing entry when the panel
// opens, its least width, the on-screen display kept on the video beside it, the full-screen
// picture that keeps its size while the panel comes and goes, and a panel opened with P that
// comes back after each full-screen round trip. Screenshots are written beside the test as
// plpanel_*.png.
#include "TestEnv.h"
#include "XProgram.h"

#include <QFile>

namespace plpanel {

using namespace xprogram;

// The splitter's left edge on the row `y` of a shot: the leftmost pixel of the run of the
// splitter colour that ends nearest the right edge; -1 when the row has none.
int splitterLeft(const QImage &shot, QRgb splitter, int y) {
  int x = shot.width() - 1;
  while (x > 0 && !nearColour(shot.pixel(x, y), splitter, 6)) --x;
  if (x <= 0) return -1;
  while (x > 0 && nearColour(shot.pixel(x - 1, y), splitter, 6)) --x;
  return x;
}

// The size libmpv renders the picture at: the video panel's size.
QSize engineSize(const QString &ipc) {
  const QJsonValue w = mpvProperty(ipc, QStringLiteral("osd-width"));
  const QJsonValue h = mpvProperty(ipc, QStringLiteral("osd-height"));
  return w.isDouble() && h.isDouble() ? QSize(w.toInt(), h.toInt()) : QSize();
}

class PlaylistPanel : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    pl = skinPlayListColors();
    ASSERT_GE(pl.size(), 12) << "the built-in skin's Color.PL area";
  }
  // A grey clip of a minute (nothing in it near the colours looked for).
  QString greyClip() {
    const QString clip = qxtest::freshDir(QStringLiteral("grey")) + QStringLiteral("/grey.mkv");
    return ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=60", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", clip})
               ? clip
               : QString();
  }
  // The player on the settings `edit` made (the defaults when empty), playing the grey clip in a
  // loop with its engine's socket open; its window in `w`. Check HasFatalFailure() after it.
  void playGreyClip(const std::function<void(CXMLPrefs &)> &edit, quint64 *w) {
    if (edit) {
      prepareSettings(edit);
      if (HasFatalFailure()) return;
    }
    const QString clip = greyClip();
    ASSERT_FALSE(clip.isEmpty());
    useEngineSocket(QStringLiteral("loop-file=inf"));
    start({clip});
    *w = findWindow(QStringLiteral("grey.mkv"));
    ASSERT_NE(*w, 0u);
    ASSERT_TRUE(waitForPlaying(ipc, true));
  }
  // The panel once drawn: the splitter shows on the row at a third of the window's height.
  QImage panelShown(quint64 w, const QString &tag, int *left = nullptr) {
    int at = -1;
    const QImage shot = xsession::grabUntil(
        w, QString(), QStringLiteral("plpanel_") + tag,
        [&](const QImage &s) { return (at = splitterLeft(s, pl[9], s.height() / 3)) > 0; }, 15000);
    if (left) *left = at;
    return shot;
  }
  bool panelDrawn(quint64 w) { return splitterLeft(grab(w, QStringLiteral("plpanel_look")), pl[9], 200) > 0; }
  QList<QRgb> pl;
};

// Without entries the grid is hidden and the panel itself shows: in the colour the setting
// names, or with "PlayList.UseSkinColor" on in the skin's playlist colour. Run one per row.
TEST_F(PlaylistPanel, PanelTakesTheColourOfTheSettingOrTheSkin) {
  struct Case {
    int useSkin;
    QString background;
    QRgb expected;  // 0: the skin's
  };
  const Case cases[] = {{0, QStringLiteral("clNavy"), qRgb(0, 0, 128)},
                        {0, QStringLiteral("32768"), qRgb(0, 128, 0)},
                        {1, QStringLiteral("clNavy"), 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.background.toStdString() + (c.useSkin ? " with the skin's colours" : ""));
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([&](CXMLPrefs &p) {
      p.SetInteger(QStringLiteral("PlayList.UseSkinColor"), c.useSkin);
      p.SetString(QStringLiteral("PlayList.BackgroundColor"), c.background);
    });
    if (HasFatalFailure()) return;
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("p"));
    int left = -1;
    const QImage shot = panelShown(w, QStringLiteral("colour"), &left);
    ASSERT_GT(left, 0) << "the panel did not show";
    const QRgb want = c.expected ? c.expected : pl[0];
    const QRgb seen = shot.pixel((left + shot.width()) / 2, shot.height() / 2);
    EXPECT_TRUE(nearColour(seen, want, 6)) << std::hex << "panel 0x" << (seen & 0xFFFFFF) << ", wanted 0x" << (want & 0xFFFFFF);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
}

// Sixty entries, the 55th plays: each time the panel opens, the grid shows the playing entry.
TEST_F(PlaylistPanel, OpenedPanelShowsThePlayingEntry) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("OnOpen.Resize"), false);
    p.SetBool(QStringLiteral("OnOpen.BookMarkMkv"), false);
  });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("sixty"));
  QString text;
  for (int i = 1; i <= 60; ++i) {
    const QString path = dir + QStringLiteral("/c%1.mkv").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("clip.mkv")), path));
    text += path + QStringLiteral("\r\n>D 4000\r\n") + (i == 55 ? QStringLiteral(">L\r\n") : QString()) +
            QStringLiteral("\r\n");
  }
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
  useEngineSocket(QStringLiteral("loop-file=inf"));
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("x"));
  ASSERT_NE(waitForTitle(w, QStringLiteral("c55.mkv")).indexOf(QStringLiteral("c55.mkv")), -1) << "entry 55 did not play";
  ASSERT_TRUE(waitForPlaying(ipc, true));
  // Text in the playing entry's colour right of the splitter.
  const auto playingShown = [&](const QImage &s) {
    const int left = splitterLeft(s, pl[9], s.height() / 3);
    return left > 0 && xsession::pixelsNear(s, QRect(left + 8, 0, s.width() - left - 8, s.height() - 60), pl[2], 30) > 10;
  };
  key(w, QStringLiteral("p"));
  int left = -1;
  panelShown(w, QStringLiteral("scroll"), &left);
  ASSERT_GT(left, 0) << "the panel did not show";
  QImage shot = xsession::grabUntil(w, QString(), QStringLiteral("plpanel_scroll_first"), playingShown, 5000);
  EXPECT_TRUE(playingShown(shot)) << "the grid does not show the playing entry";
  // The wheel over the grid takes it back to its first rows.
  const QRect g = windowGeometry(w);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + left + 60), QString::number(g.y() + g.height() / 3),
       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("30"), QStringLiteral("--delay"),
       QStringLiteral("10"), QStringLiteral("4")});
  shot = xsession::grabUntil(w, QString(), QStringLiteral("plpanel_scroll_top"),
                             [&](const QImage &s) { return !playingShown(s); }, 15000);
  ASSERT_FALSE(playingShown(shot)) << "the wheel did not scroll the grid";
  // P twice: the panel goes and comes back scrolled to the playing entry.
  key(w, QStringLiteral("p"));
  ASSERT_TRUE(waitFor([&] { return !panelDrawn(w); }, 15000)) << "the panel did not go";
  key(w, QStringLiteral("p"));
  panelShown(w, QStringLiteral("scroll"), &left);
  ASSERT_GT(left, 0) << "the panel did not show again";
  shot = xsession::grabUntil(w, QString(), QStringLiteral("plpanel_scroll_again"), playingShown, 5000);
  EXPECT_TRUE(playingShown(shot)) << "the grid reopened away from the playing entry";
}

// A least width above the built-in panel width (the kept width does not fit the window at start,
// so it is not taken): the panel opens at least that wide.
TEST_F(PlaylistPanel, PanelIsNeverNarrowerThanTheLeastWidth) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetInteger(QStringLiteral("Zarar.Size.MinWidthPL"), 300);
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 900);
  });
  if (HasFatalFailure()) return;
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("p"));
  int left = -1;
  const QImage shot = panelShown(w, QStringLiteral("least"), &left);
  ASSERT_GT(left, 0) << "the panel did not show";
  // The splitter (7 pixels) and the panel right of it.
  EXPECT_GE(shot.width() - left - 7, 300) << "window " << shot.width() << " wide, splitter at " << left;
}

// The on-screen display at the top right stays on the video panel when the panel opens beside it.
TEST_F(PlaylistPanel, DisplayStaysOnTheVideoBesideThePanel) {
  quint64 w = 0;
  playGreyClip([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("OnOpen.Resize"), false);
    p.SetInteger(QStringLiteral("OSD.Info.Pos"), 2);
    p.SetInteger(QStringLiteral("OSD.Info.Duration"), 60);
    p.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    p.SetInteger(QStringLiteral("OSD.Info.Font.Color"), 0x00FF00);
    p.SetBool(QStringLiteral("OSD.Outline.Use"), false);
  }, &w);
  if (HasFatalFailure()) return;
  const QRgb green = qRgb(0, 255, 0);
  const auto greenRight = [&](const QImage &s) {
    int most = -1;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (nearColour(s.pixel(x, y), green, 60)) most = std::max(most, x);
    return most;
  };
  key(w, QStringLiteral("Up"));
  const QImage before = xsession::grabUntil(w, QString(), QStringLiteral("plpanel_osd_before"),
                                            [&](const QImage &s) { return greenRight(s) > s.width() - 60; }, 15000);
  ASSERT_GT(greenRight(before), before.width() - 60) << "no display at the top right";
  key(w, QStringLiteral("p"));
  int left = -1;
  // The display drawn again beside the panel.
  const QImage shot = xsession::grabUntil(
      w, QString(), QStringLiteral("plpanel_osd_beside"),
      [&](const QImage &s) {
        left = splitterLeft(s, pl[9], s.height() / 3);
        const int r = greenRight(s);
        return left > 0 && r > 0 && r < left;
      },
      15000);
  ASSERT_GT(left, 0) << "the panel did not show";
  EXPECT_GT(greenRight(shot), left - 60) << "the display is not at the video's right";
  EXPECT_LT(greenRight(shot), left) << "the display lies over the panel";
}

// In full screen the picture keeps the screen's size while the panel opens over it and goes.
TEST_F(PlaylistPanel, FullScreenPictureKeepsItsSizeWhileThePanelComesAndGoes) {
  quint64 w = 0;
  playGreyClip({}, &w);
  if (HasFatalFailure()) return;
  key(w, QStringLiteral("Return"));
  const QSize screen(1280, 800);
  QSize seen;
  ASSERT_TRUE(xsession::waitStill(seen, [&] { return engineSize(ipc); }, 3,
                                  [&](const QSize &s) { return s == screen && windowGeometry(w).size() == screen; }, 20000))
      << "full screen: picture " << seen.width() << "x" << seen.height();
  for (const char *step : {"shown", "hidden", "shown again"}) {
    SCOPED_TRACE(step);
    key(w, QStringLiteral("p"));
    const bool shown = QByteArray(step) != "hidden";
    ASSERT_TRUE(waitFor([&] { return panelDrawn(w) == shown; }, 15000));
    grab(w, QStringLiteral("plpanel_fullscreen_") + QString::fromLatin1(step).replace(u' ', u'_'));
    EXPECT_TRUE(xsession::waitStill(seen, [&] { return engineSize(ipc); }, 3, [](const QSize &) { return true; }))
        << "the picture does not hold still";
    EXPECT_EQ(seen, screen) << "picture " << seen.width() << "x" << seen.height();
  }
}

// A panel opened with P is back after each full-screen round trip.
TEST_F(PlaylistPanel, PanelOpenedWithPSurvivesFullScreenRoundTrips) {
  quint64 w = 0;
  playGreyClip([](CXMLPrefs &p) { p.SetBool(QStringLiteral("OnOpen.Resize"), false); }, &w);
  if (HasFatalFailure()) return;
  key(w, QStringLiteral("p"));
  int left = -1;
  panelShown(w, QStringLiteral("trip_start"), &left);
  ASSERT_GT(left, 0) << "the panel did not show";
  const QRect windowed = windowGeometry(w);
  for (int trip = 1; trip <= 6; ++trip) {
    SCOPED_TRACE(trip);
    key(w, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return windowGeometry(w).size() == QSize(1280, 800); }, 20000)) << "no full screen";
    if (trip % 2 == 0) {
      // The pointer rests where the full-screen button is: the control panel shows over the
      // picture before full screen ends.
      // The panel covers the picture's bottom rows (the grey clip shows up to 40 pixels above
      // the screen's bottom edge).
      xdo({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("790")});
      const auto panelOver = [](const QImage &s) { return diff(s.pixel(640, s.height() - 50), qRgb(128, 128, 128)) > 90; };
      const QImage over = xsession::grabUntil(w, QString(), QStringLiteral("plpanel_trip_hover"), panelOver, 15000);
      ASSERT_TRUE(panelOver(over)) << "no control panel over the picture";
    } else {
      xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
    }
    key(w, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return windowGeometry(w).size() == windowed.size(); }, 20000)) << "not back in a window";
    const QImage back = panelShown(w, QStringLiteral("trip_back"), &left);
    ASSERT_GT(left, 0) << "the panel is gone after the round trip";
  }
}

}  // namespace plpanel
