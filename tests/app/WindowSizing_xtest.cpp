// The main window's size under a window manager (openbox), as a user resizes it from outside the
// player's own border: the least size published to the window manager is the sizing minimum of
// the panels shown (the control panel and caption with "Zarar.Size.DeltaH170", the playlist's
// width) and follows the playlist panel; a smaller resize is held there; without the brand
// border the window manager's frame keeps the video's aspect; a skin named in the settings file
// gets the default size that holds its control panel. The advanced playlist window stays above
// other programs. Screenshots are written beside the test (windowsizing_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QDir>

using namespace xprogram;

namespace S = qx::settings;

namespace {

// The built-in layout's caption (20) and control panel (60) together.
constexpr int kPanels = 80;

class WindowSizing : public ProgramTest {
 protected:
  // The window's geometry once it holds still and fits `ok`; false when it never did.
  static bool settled(quint64 w, QRect &g, const std::function<bool(const QRect &)> &ok) {
    return xsession::waitStill(g, [&] { return windowGeometry(w); }, 5, ok, 20000);
  }
  static QString shotOfScreen(const QString &tag) {
    const QString file = tag + QStringLiteral(".png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return file;
  }
};

// The least size follows the panels: the caption and control panel with "Zarar.Size.DeltaH170"
// (here 200) and the control panel's 430 pixels; with a 400-pixel playlist its width and 175.
// A resize to less stops there.
TEST_F(WindowSizing, PublishedLeastSizeIsTheSizingMinimumAndFollowsThePlaylist) {
  prepareSettings([](CXMLPrefs &p) {
    S::Zarar_Size_DeltaH170.set(&p, 200);
    S::Playlist_InternalPlaylistWidth.set(&p, 400);
  });
  if (HasFatalFailure()) return;
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  if (HasFatalFailure()) return;
  const QSize bare(430, kPanels + 200), withList(400 + 175, kPanels + 200);
  QSize published;
  EXPECT_TRUE(waitFor([&] { return (published = publishedMinimum(w)) == bare; }))
      << published.width() << "x" << published.height();

  xdo({QStringLiteral("windowsize"), QString::number(w), QStringLiteral("100"), QStringLiteral("50")});
  QRect g;
  EXPECT_TRUE(settled(w, g, [&](const QRect &r) { return r.size() != QSize(615, 467); }));
  grabStill(w, QStringLiteral("windowsizing_least"));
  EXPECT_EQ(g.size(), bare) << "a smaller resize was not held at the least size";

  // The playlist shown: the window takes its least size with the playlist.
  key(w, QStringLiteral("p"));
  EXPECT_TRUE(waitFor([&] { return (published = publishedMinimum(w)) == withList; }))
      << published.width() << "x" << published.height();
  EXPECT_TRUE(settled(w, g, [&](const QRect &r) { return r.size() == withList; }))
      << g.width() << "x" << g.height();
  xdo({QStringLiteral("windowsize"), QString::number(w), QStringLiteral("700"), QStringLiteral("400")});
  EXPECT_TRUE(settled(w, g, [&](const QRect &r) { return r.size() == QSize(700, 400); }));
  xdo({QStringLiteral("windowsize"), QString::number(w), QStringLiteral("100"), QStringLiteral("50")});
  EXPECT_TRUE(settled(w, g, [&](const QRect &r) { return r.width() < 700; }));
  grabStill(w, QStringLiteral("windowsizing_least_playlist"));
  EXPECT_EQ(g.size(), withList);

  // Hidden again: back to the least size without it.
  key(w, QStringLiteral("p"));
  EXPECT_TRUE(waitFor([&] { return (published = publishedMinimum(w)) == bare; }))
      << published.width() << "x" << published.height();
}

// Without the brand border the window manager's frame is the way to resize: a resize there keeps
// the video's aspect ("FrontEnd.AspectRatioVF", 16:9: the height is the width x 9 / 16 with the
// panels and 8) and the least size.
TEST_F(WindowSizing, WindowManagerResizeWithoutTheBrandBorderKeepsTheAspectAndTheLeastSize) {
  const QString clip = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/wide.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=30", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", clip}));
  useEngineSocket();
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_BrandBorder.set(&p, false);
    S::FrontEnd_AspectRatioVF.set(&p, true);
  });
  if (HasFatalFailure()) return;
  start({clip});
  const quint64 w = findWindow(QStringLiteral("wide.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc));
  const QSize least = publishedMinimum(w);
  ASSERT_EQ(least, QSize(430, kPanels + 170));
  // Room below for the tallest size asked (the window manager moves a window that would leave the
  // screen).
  xdo({QStringLiteral("windowmove"), QString::number(w), QStringLiteral("40"), QStringLiteral("60")});
  QRect placed;
  ASSERT_TRUE(settled(w, placed, [](const QRect &r) { return r.y() < 100; }));
  const struct {
    QSize asked, expected;
  } cases[] = {
      {{800, 300}, {800, 800 * 9 / 16 + kPanels + 8}},
      {{900, 300}, {900, 506 + kPanels + 8}},  // 506.25
      {{200, 100}, {430, 242 + kPanels + 8}},  // the least width: 241.875
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.asked.width());
    const QRect before = windowGeometry(w);
    xdo({QStringLiteral("windowsize"), QString::number(w), QString::number(c.asked.width()),
         QString::number(c.asked.height())});
    QRect g;
    EXPECT_TRUE(settled(w, g, [&](const QRect &r) { return r.size() == c.expected; }))
        << g.width() << "x" << g.height() << " (asked " << c.asked.width() << "x" << c.asked.height() << ")";
    EXPECT_EQ(g.topLeft(), before.topLeft()) << "the left and top edges moved";
  }
  shotOfScreen(QStringLiteral("windowsizing_frame_aspect"));
}

// "Zarar.Skin.MinAudioList" off (the default) and "FrontEnd.Skin" set in the settings file to the
// skin the audio list would use: the window starts at the default video size, not the audio
// list's 220 x 500, and shows the skin's whole control panel.
TEST_F(WindowSizing, SkinNamedInTheSettingsFileStartsAtTheDefaultSize) {
  useProgramWithAudioSkin();
  if (HasFatalFailure()) return;
  prepareSettings([](CXMLPrefs &p) {
    S::FrontEnd_Skin.set(&p, QStringLiteral("AudioAmp.qxs"));
    S::Zarar_Skin_MinAudioList.set(&p, false);
  });
  if (HasFatalFailure()) return;
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  if (HasFatalFailure()) return;
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Skin=<AudioAmp.qxs>")), 0) << "the skin did not load";
  QRect g;
  EXPECT_TRUE(settled(w, g, [](const QRect &r) { return r.width() >= 430; }));
  grabStill(w, QStringLiteral("windowsizing_named_skin"));
  EXPECT_EQ(g.size(), QSize(615, 467));
}

// The advanced playlist window ("Playlist.External" 1, P) is topmost: another program's window
// activated over it stays below it.
TEST_F(WindowSizing, AdvancedPlayListStaysAboveOtherPrograms) {
  prepareSettings([](CXMLPrefs &p) { S::Playlist_External.set(&p, 1); });
  if (HasFatalFailure()) return;
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  if (HasFatalFailure()) return;
  key(w, QStringLiteral("p"));
  const quint64 list = findWindow(QStringLiteral("Advanced Playlist"), 20000);
  ASSERT_NE(list, 0u) << "P opened no advanced playlist";
  QString state;
  EXPECT_TRUE(waitFor([&] {
    return (state = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(list), QStringLiteral("_NET_WM_STATE")}))
        .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
  })) << state.toStdString();

  QProcess *other = peer(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("otherprogram"),
                                                       QStringLiteral("-geometry"), QStringLiteral("600x400"),
                                                       QStringLiteral("another program")});
  ASSERT_TRUE(other->state() != QProcess::NotRunning);
  const quint64 o = findWindow(QStringLiteral("otherprogram"));
  ASSERT_NE(o, 0u);
  const QRect at = windowGeometry(list);
  xdo({QStringLiteral("windowmove"), QString::number(o), QString::number(at.x()), QString::number(at.y())});
  xdo({QStringLiteral("windowactivate"), QString::number(o)});
  // Bottom to top, as the window manager stacks them.
  const auto stackIndex = [](quint64 id) {
    const QString stacking = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const QStringList ids = stacking.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < ids.size(); ++i)
      if (ids[i].trimmed().toULongLong(nullptr, 16) == id) return i;
    return -1;
  };
  // The other window has come up once it is above the player's main window.
  int listAt = -1, otherAt = -1;
  EXPECT_TRUE(waitFor([&] {
    listAt = stackIndex(list);
    otherAt = stackIndex(o);
    return listAt >= 0 && otherAt > stackIndex(w);
  })) << "the other program's window did not come up";
  shotOfScreen(QStringLiteral("windowsizing_advanced_playlist_above"));
  EXPECT_GT(listAt, otherAt) << "the advanced playlist went below the other program's window";
}

}  // namespace
