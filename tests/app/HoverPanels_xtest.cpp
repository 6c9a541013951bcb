// Hover panels of the real player in full screen on a real X server, with the caption set not
// to come with the control panel: the top band shows the caption alone and the middle hides it
// again, and the playlist shown by hovering at the right edge comes at the least playlist width
// rather than its own. A playlist open when full screen began is taken over by the hover rule,
// and the control panel shows when the bottom band hides a hovered playlist.
#include "XProgram.h"

#include "support/TestEnv.h"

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

using HoverPanelsProgram = ProgramTest;

TEST_F(HoverPanelsProgram, TheCaptionAloneAndAPlaylistAtTheLeastWidth) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Mouse.HoverCCaption"), false);
    p.SetBool(QStringLiteral("Playlist.ShowOnMouseEnter"), true);
    p.SetBool(QStringLiteral("Playlist.SaveWidthOnMouseEnter"), false);
    p.SetInteger(QStringLiteral("Playlist.InternalPlaylistWidth"), 400);
    p.SetInteger(QStringLiteral("Zarar.Size.MinWidthPL"), 200);
  });
  if (HasFatalFailure()) return;
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  pause(1000);
  key(w, QStringLiteral("space"));  // a still picture
  pause(500);
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "no full screen";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  pause(3500);  // until the pause notice at the top has gone
  const QImage middle = grab(w, QStringLiteral("hovercaption_middle"));
  const QRect topBand(0, 0, 1000, 18), bottomBand(0, 800 - 90, 1000, 85);

  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("3")});
  pause(800);
  const QImage top = grab(w, QStringLiteral("hovercaption_top"));
  EXPECT_GT(changed(middle, top, topBand), 2000) << "the caption did not show";
  EXPECT_LT(changed(middle, top, bottomBand), 500) << "the control panel came with the caption";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  pause(800);
  EXPECT_LT(changed(middle, grab(w, QStringLiteral("hovercaption_again")), topBand), 300) << "the caption stayed";

  xdo({QStringLiteral("mousemove"), QStringLiteral("1278"), QStringLiteral("400")});
  pause(1000);
  const QImage right = grab(w, QStringLiteral("hovercaption_playlist"));
  // 200 pixels wide, not its own 400.
  EXPECT_NEAR(panelLeftEdge(right, 400), 1280 - 200, 8) << "the playlist's left edge";
  EXPECT_NEAR(panelLeftEdge(right, 600), 1280 - 200, 8) << "the playlist's left edge";

  xsession::focusedKey(w, QStringLiteral("Return"));
  pause(500);
  w = findWindow(QStringLiteral("longgop.mp4"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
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
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  pause(1000);
  key(w, QStringLiteral("space"));  // a still picture
  pause(500);
  const QImage windowed = grab(w, QStringLiteral("hoverbefore_windowed"));
  const QRgb playlist = windowed.pixel(windowed.width() - 10, windowed.height() / 2);
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "no full screen";
  pause(1500);
  const QImage full = grab(w, QStringLiteral("hoverbefore_full"));
  EXPECT_GT(diff(full.pixel(1270, 400), playlist), 30) << "the playlist open before full screen stayed";

  xsession::focusedKey(w, QStringLiteral("Return"));
  pause(500);
  w = findWindow(QStringLiteral("longgop.mp4"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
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
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4"))});
  quint64 w = findWindow(QStringLiteral("longgop.mp4"));
  ASSERT_NE(w, 0u);
  pause(1000);
  key(w, QStringLiteral("space"));  // a still picture
  pause(500);
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")});
  xsession::focusedKey(w, QStringLiteral("Return"));
  w = xsession::windowOfSize(QStringLiteral("longgop.mp4"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "no full screen";
  pause(1500);
  const QImage middle = grab(w, QStringLiteral("hoverbottom_middle"));
  const QRect playlistBand(1090, 100, 180, 550), bottomBand(0, 800 - 90, 1000, 85);

  xdo({QStringLiteral("mousemove"), QStringLiteral("1278"), QStringLiteral("400")});
  pause(1000);
  const QImage right = grab(w, QStringLiteral("hoverbottom_right"));
  EXPECT_GT(changed(middle, right, playlistBand), 20000) << "no playlist at the right edge";
  EXPECT_NEAR(panelLeftEdge(right, 400), 1280 - 200, 8) << "the playlist's left edge";

  xdo({QStringLiteral("mousemove"), QStringLiteral("1250"), QStringLiteral("795")});
  pause(800);
  const QImage corner = grab(w, QStringLiteral("hoverbottom_corner"));
  EXPECT_LT(changed(right, corner, QRect(0, 710, 900, 85)), 500) << "the control panel came over the playlist";
  xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("795")});
  pause(800);
  const QImage bottom = grab(w, QStringLiteral("hoverbottom_bottom"));
  EXPECT_LT(changed(middle, bottom, playlistBand), 500) << "the playlist stayed";
  EXPECT_GT(changed(middle, bottom, bottomBand), 2000) << "no control panel after the playlist went";

  xsession::focusedKey(w, QStringLiteral("Return"));
  pause(500);
  w = findWindow(QStringLiteral("longgop.mp4"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
