// Hover panels of the real player in full screen on a real X server, with the caption set not
// to come with the control panel: the top band shows the caption alone and the middle hides it
// again, and the playlist shown by hovering at the right edge comes at the least playlist width
// rather than its own. A playlist open when full screen began is taken over by the hover rule,
// and the control panel shows when the bottom band hides a hovered playlist.
#include "XProgram.h"

#include "support/TestEnv.h"
#include "support/XNative.h"

namespace {

using namespace xprogram;


// The left edge of the panel at the picture's right edge on row `y`: the first column of the run
// of the colour found at the right edge.
int panelLeftEdge(const QImage &img, int y) {
  const QRgb panel = img.pixel(img.width() - 10, y);
  int x = img.width() - 10;
  while (x > 0 && diff(img.pixel(x - 1, y), panel) < 12) --x;
  return x;
}

// The player plays with mpv's IPC socket open, so that the test sees when it plays and pauses.
// Full screen covers the 1280 x 800 screen; the 16:9 picture leaves black bands of 40 rows
// above and below it, where the pause notice, the caption and the control panel show.
class HoverPanelsProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    useEngineSocket();
  }
  // Starts the player on the clip and pauses it once it plays; its window.
  quint64 startPaused() {
    start({qxtest::media(QStringLiteral("longgop.mp4"))});
    const quint64 w = findWindow(QStringLiteral("longgop.mp4"));
    if (!w || !waitForPositionMoved(ipc)) return 0;
    key(w, QStringLiteral("space"));  // a still picture
    return waitForPaused(ipc) ? w : 0;
  }
  // Starts the player paused (startPaused) and turns full screen on with the mouse in the
  // middle; the full-screen window, 0 when one step failed.
  quint64 startInFullScreen() {
    const quint64 w = startPaused();
    if (!w) return 0;
    xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
    xsession::focusedKey(w, QStringLiteral("Return"));
    return xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  }
  // Leaves full screen and ends the player.
  void endFromFullScreen(quint64 w, QProcess *p) {
    xsession::focusedKey(w, QStringLiteral("Return"));
    key(xsession::windowNotOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800)), QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  static bool bright(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 150; }
  static int brightPixels(const QImage &img, const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.valid(x, y) && bright(img.pixel(x, y)) ? 1 : 0;
    return n;
  }
  // The picture reaches both edges of the screen: no playlist at the right.
  static bool pictureAcross(const QImage &img) {
    return img.width() == 1280 && bright(img.pixel(5, 400)) && bright(img.pixel(1274, 400));
  }
  // Nothing in the black band above the picture (no pause notice, no caption)...
  static bool topBandEmpty(const QImage &img) { return brightPixels(img, QRect(0, 0, 1280, 38)) < 30; }
  // ... and below it (no control panel).
  static bool bottomBandEmpty(const QImage &img) { return brightPixels(img, QRect(0, 765, 1280, 35)) < 30; }
  // The playlist panel covers the right edge and the picture is drawn again in the narrower
  // space left of it: lower than before, with black rows where its top was.
  static bool playlistShown(const QImage &img) {
    return img.width() == 1280 && !bright(img.pixel(1274, 400)) && brightPixels(img, QRect(0, 45, 1000, 20)) < 30;
  }

};

TEST_F(HoverPanelsProgram, TheCaptionAloneAndAPlaylistAtTheLeastWidth) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Mouse.HoverCCaption"), false);
    p.SetBool(QStringLiteral("Playlist.ShowOnMouseEnter"), true);
    p.SetBool(QStringLiteral("Playlist.SaveWidthOnMouseEnter"), false);
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 400);
    p.SetInteger(QStringLiteral("Zarar.Size.MinWidthPL"), 200);
  });
  if (HasFatalFailure()) return;
  quint64 w = startInFullScreen();
  ASSERT_NE(w, 0u) << "the clip did not play and pause, or no full screen";
  QProcess *p = procs.last();
  // The bare picture, once the pause notice at the top has gone.
  const auto bare = [](const QImage &s) { return pictureAcross(s) && topBandEmpty(s) && bottomBandEmpty(s); };
  const QImage middle = xsession::peekUntil(w, QString(), QStringLiteral("hovercaption_middle"), bare);
  ASSERT_TRUE(bare(middle)) << "the full-screen picture did not settle";
  const QRect topBand(0, 0, 1000, 18), bottomBand(0, 800 - 90, 1000, 85);

  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("3")});
  const QImage top = xsession::peekUntil(w, QString(), QStringLiteral("hovercaption_top"),
                                          [&](const QImage &s) { return changed(middle, s, topBand) > 2000; });
  EXPECT_GT(changed(middle, top, topBand), 2000) << "the caption did not show";
  EXPECT_LT(changed(middle, top, bottomBand), 500) << "the control panel came with the caption";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  EXPECT_LT(changed(middle, xsession::peekUntil(w, QString(), QStringLiteral("hovercaption_again"), bare), topBand), 300)
      << "the caption stayed";

  xdo({QStringLiteral("mousemove"), QStringLiteral("1278"), QStringLiteral("400")});
  const QImage right = xsession::peekUntil(w, QString(), QStringLiteral("hovercaption_playlist"), playlistShown);
  // 200 pixels wide, not its own 400.
  EXPECT_NEAR(panelLeftEdge(right, 400), 1280 - 200, 8) << "the playlist's left edge";
  EXPECT_NEAR(panelLeftEdge(right, 600), 1280 - 200, 8) << "the playlist's left edge";

  endFromFullScreen(w, p);
}

// The playlist is open when full screen begins and stays (the panels are kept as they are in
// full screen); the panels were hidden at the last exit. With the mouse in the middle the hover
// rule hides it.
TEST_F(HoverPanelsProgram, APlaylistOpenBeforeFullScreenGoesWithTheMouseInTheMiddle) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    p.SetInteger(QStringLiteral("FrontEnd.RememberPanelsState"), 1);
    p.SetBool(QStringLiteral("FrontEnd.PanelsState"), false);
    p.SetBool(QStringLiteral("Playlist.ShowOnMouseEnter"), true);
  });
  if (HasFatalFailure()) return;
  quint64 w = startPaused();
  ASSERT_NE(w, 0u) << "the clip did not play and pause";
  QProcess *p = procs.last();
  const QImage windowed = snapshot(w, QStringLiteral("hoverbefore_windowed"));
  const QRgb playlist = windowed.pixel(windowed.width() - 10, windowed.height() / 2);
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "no full screen";
  const QImage full = xsession::peekUntil(w, QString(), QStringLiteral("hoverbefore_full"), pictureAcross);
  EXPECT_GT(diff(full.pixel(1270, 400), playlist), 30) << "the playlist open before full screen stayed";

  endFromFullScreen(w, p);
}

// The playlist shown by hovering at the right edge; the mouse goes down into its bottom row
// (the control panel is left alone over the playlist) and left along the bottom band: the
// playlist goes and the control panel comes.
TEST_F(HoverPanelsProgram, TheControlPanelComesWhenTheBottomBandHidesThePlaylist) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("PlayList.OpenState.wasClosed"), false);
    p.SetBool(QStringLiteral("Playlist.ShowOnMouseEnter"), true);
    p.SetInteger(QStringLiteral("Zarar.Size.MinWidthPL"), 200);
  });
  if (HasFatalFailure()) return;
  quint64 w = startInFullScreen();
  ASSERT_NE(w, 0u) << "the clip did not play and pause, or no full screen";
  QProcess *p = procs.last();
  // The picture without the playlist or the control panel (the pause notice above it may stay).
  const QImage middle = xsession::peekUntil(w, QString(), QStringLiteral("hoverbottom_middle"), [](const QImage &s) {
    return pictureAcross(s) && bottomBandEmpty(s);
  });
  ASSERT_TRUE(pictureAcross(middle) && bottomBandEmpty(middle)) << "the full-screen picture did not settle";
  const QRect playlistBand(1090, 100, 180, 550), bottomBand(0, 800 - 90, 1000, 85);

  xdo({QStringLiteral("mousemove"), QStringLiteral("1278"), QStringLiteral("400")});
  const QImage right = xsession::peekUntil(w, QString(), QStringLiteral("hoverbottom_right"), playlistShown);
  EXPECT_GT(changed(middle, right, playlistBand), 20000) << "no playlist at the right edge";
  EXPECT_NEAR(panelLeftEdge(right, 400), 1280 - 200, 8) << "the playlist's left edge";

  xdo({QStringLiteral("mousemove"), QStringLiteral("1250"), QStringLiteral("795")});
  // Nothing is to come while the mouse rests here, so there is no event to wait for: the rest
  // spans four of the hover ticks (200 ms each) that would bring the control panel.
  pause(800);
  const QImage corner = snapshot(w, QStringLiteral("hoverbottom_corner"));
  EXPECT_LT(changed(right, corner, QRect(0, 710, 900, 85)), 500) << "the control panel came over the playlist";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("795")});
  // The picture drawn across the screen again, with the control panel below it.
  const QImage bottom = xsession::peekUntil(w, QString(), QStringLiteral("hoverbottom_bottom"), [&](const QImage &s) {
    return changed(middle, s, playlistBand) < 500 && !bottomBandEmpty(s);
  });
  EXPECT_LT(changed(middle, bottom, playlistBand), 500) << "the playlist stayed";
  EXPECT_GT(changed(middle, bottom, bottomBand), 2000) << "no control panel after the playlist went";

  endFromFullScreen(w, p);
}

// The mouse rests in the bottom band while full screen is left and begun again at once (before
// the pointer is looked at again): the control panel comes in the new full screen too.
TEST_F(HoverPanelsProgram, TheControlPanelComesAgainInAFullScreenBegunAtOnce) {
  quint64 w = startInFullScreen();
  ASSERT_NE(w, 0u) << "the clip did not play and pause, or no full screen";
  QProcess *p = procs.last();
  const auto panelShown = [](const QImage &s) { return pictureAcross(s) && !bottomBandEmpty(s); };
  ASSERT_TRUE(bottomBandEmpty(xsession::peekUntil(w, QString(), QStringLiteral("hoveragain_middle"), bottomBandEmpty)))
      << "the full-screen picture did not settle";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("795")});
  ASSERT_TRUE(panelShown(xsession::peekUntil(w, QString(), QStringLiteral("hoveragain_first"), panelShown)))
      << "no control panel in the first full screen";
  // Both keys in one go: the player takes them within a few milliseconds, between two of its
  // looks at the pointer (every 200 ms).
  const QSize screen(1280, 800);
  xnative::SizeWatch sizes(w);
  xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("Return"),
       QStringLiteral("Return")});
  // The window leaves full screen and comes back: it is given its windowed size and then the
  // screen's again. What shows below the picture from then on is drawn anew (the band the
  // windowed size left was the desktop's), and the panel of the first full screen is gone.
  bool windowed = false, again = false;
  ASSERT_TRUE(waitFor([&] {
    for (const QSize &s : sizes.sizes()) {
      windowed = windowed || s != screen;
      again = again || (windowed && s == screen);
    }
    return again;
  }, 15000)) << "the window did not leave full screen and come back (windowed: " << windowed << ")";
  const QImage second = xsession::peekUntil(w, QString(), QStringLiteral("hoveragain_second"), panelShown, 15000);
  EXPECT_TRUE(panelShown(second)) << "no control panel in the full screen begun again";

  endFromFullScreen(w, p);
}

}  // namespace
