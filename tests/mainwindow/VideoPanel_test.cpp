/*
 * Renders a video panel off screen and checks what it paints and how it sizes things: logo, free
 * picture, cover and video widget. The panel asks its hooks whether video shows, whether it is
 * full screen and whether the window follows the cover, so the tests steer it by flipping the
 * fixture's flags. The results are read from grabbed pixels, from Picture() and from widget
 * geometry.
 */
#include "mainwindow/VideoPanel.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

class VideoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambdas read the flags when called, so a test can change one after the panel is built.
    hooks.hasVideo = [this] { return video; };
    hooks.fullScreen = [this] { return full; };
    hooks.coverResize = [this] { return coverResize; };
    panel = std::make_unique<TVideoPanel>(nullptr, hooks);
    panel->resize(300, 200);
  }
  QImage grab() { return panel->grab().toImage(); }

  TVideoPanel::Hooks hooks;
  std::unique_ptr<TVideoPanel> panel;
  bool video = false, full = false, coverResize = false;
};

TEST_F(VideoPanelTest, LogoCentredOnBlackUntilVideoShows) {
  EXPECT_FALSE(TVideoPanel::BuiltinLogo().isNull());
  EXPECT_TRUE(panel->LogoMark());
  panel->SetSkinLogo(solid(100, 50, Qt::red));
  panel->ShowLogo();
  QImage g = grab();
  EXPECT_EQ(g.pixelColor(150, 100), QColor(Qt::red));
  // The logo covers x 100 to 199 and y 75 to 124, so the two black points lie just outside
  // opposite corners.
  EXPECT_EQ(g.pixelColor(100, 75), QColor(Qt::red));   // (300-100)/2, (200-50)/2
  EXPECT_EQ(g.pixelColor(99, 74), QColor(Qt::black));
  EXPECT_EQ(g.pixelColor(200, 125), QColor(Qt::black));
  video = true;
  EXPECT_EQ(grab().pixelColor(150, 100), QColor(Qt::black));
  // Video goes off first, so that the black seen next comes from ClearLogo and not from the video.
  video = false;
  panel->ClearLogo();
  EXPECT_EQ(grab().pixelColor(150, 100), QColor(Qt::black));
  // Without a skin logo the built-in one comes back.
  panel->SetSkinLogo(std::nullopt);
  panel->ShowLogo();
  EXPECT_EQ(panel->Picture().size(), TVideoPanel::BuiltinLogo().size());
}

TEST_F(VideoPanelTest, PictureLargerThanPanelIsCentredAndClipped) {
  QImage big = solid(500, 400, Qt::blue);
  // The picture's origin lands at (300-500)/2, (200-400)/2 = (-100, -100), which brings this pixel
  // to (150, 100) on the panel.
  big.setPixelColor(250, 200, Qt::yellow);  // its centre
  panel->SetPicture(big);
  const QImage g = grab();
  EXPECT_EQ(g.pixelColor(150, 100), QColor(Qt::yellow));
  EXPECT_EQ(g.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(VideoPanelTest, CoverLayout) {
  // Too large and not sizing the window: scaled to fit the panel.
  panel->SetCover(solid(1000, 1000, Qt::green));
  // Height is the tighter limit: 200 / 1000 scales both sides to 200.
  EXPECT_EQ(panel->Picture().size(), QSize(200, 200));
  EXPECT_EQ(grab().pixelColor(150, 100), QColor(Qt::green));
  // In full screen the control panel's height is allowed for, but never wider than the panel.
  full = true;
  panel->resize(300, 400);
  panel->SetCover(solid(2000, 500, Qt::green));
  // At width 300 this cover is only 75 high, so the width decides.
  EXPECT_LE(panel->Picture().width(), 300);
  EXPECT_EQ(panel->Picture().width(), 300);
  // Sizing the window to the cover: the cover keeps its size.
  coverResize = true;
  // Full screen is still on here, and the cover keeps its size all the same.
  panel->SetCover(solid(1000, 1000, Qt::green));
  EXPECT_EQ(panel->Picture().size(), QSize(1000, 1000));
  // A small cover is never enlarged.
  coverResize = false;
  panel->SetCover(solid(40, 30, Qt::green));
  EXPECT_EQ(panel->Picture().size(), QSize(40, 30));
}

TEST_F(VideoPanelTest, VideoWidgetFillsPanel) {
  auto *video = new QWidget;
  panel->SetVideoWidget(video);
  // Being the parent, the panel also deletes the widget, so the test does not.
  EXPECT_EQ(video->parentWidget(), panel.get());
  EXPECT_EQ(video->geometry(), QRect(0, 0, 300, 200));
  int moves = 0;
  // Set before the second panel is built from these hooks; the counter is declared earlier than
  // that panel and outlives it.
  hooks.updateRendererMessage = [&moves] { ++moves; };
  TVideoPanel other(nullptr, hooks);
  auto *v2 = new QWidget;
  other.SetVideoWidget(v2);
  // Qt holds back resize events for a hidden widget, so the panel is shown before the resize whose
  // effect is checked.
  other.show();
  other.resize(640, 360);
  EXPECT_EQ(v2->geometry(), QRect(0, 0, 640, 360));
  EXPECT_GE(moves, 1);
}

}  // namespace
