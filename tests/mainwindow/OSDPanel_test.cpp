#include "mainwindow/OSDPanel.h"

#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

class AreaFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    window.resize(800, 600);
    hooks.prefs = [this] { return &prefs; };
    hooks.videoPanelWidth = [this] { return panelWidth; };
    rebuild();
    window.show();
  }
  void rebuild() {
    settings.Apply(&prefs);
    delete frames;
    frames = new COSDPanel(&window, settings, hooks);
  }
  // Solid pens, so every pixel of a line is part of the shape.
  void solidPens() {
    prefs.SetInteger(QStringLiteral("Mouse.AreaStyle.StyleArea"), 2);
    prefs.SetInteger(QStringLiteral("Mouse.AreaStyle.StyleZonaArea"), 2);
    rebuild();
  }

  CXMLPrefs prefs;
  TMainSettingsCache settings;
  QWidget window;
  COSDPanel *frames = nullptr;
  COSDPanel::Hooks hooks;
  int panelWidth = 800;
};

TEST_F(AreaFramesTest, VerticalZoneAtHalfWidth) {
  solidPens();
  frames->ShowArea(10, 20, 200, 100, COSDPanel::zoneVertical, 50, 0, 0);
  frames->FlushShow();
  EXPECT_TRUE(frames->isVisible());
  EXPECT_TRUE(frames->FramesShown());
  EXPECT_EQ(frames->geometry(), QRect(10, 20, 200, 100));
  const QRegion s = frames->Shape();
  EXPECT_TRUE(s.contains(QPoint(100, 50)));   // the zone line at W/2
  EXPECT_TRUE(s.contains(QPoint(1, 50)));     // the frame
  EXPECT_TRUE(s.contains(QPoint(50, 1)));
  EXPECT_FALSE(s.contains(QPoint(50, 50)));   // the video shows between the lines
  EXPECT_FALSE(s.contains(QPoint(99, 50)));   // 0 % draws nothing, no other line
  // The configured colours: frame 65535 (yellow), zone 16776960 (cyan).
  EXPECT_EQ(frames->Bitmap().pixelColor(1, 50), QColor(255, 255, 0));
  EXPECT_EQ(frames->Bitmap().pixelColor(100, 50), QColor(0, 255, 255));
  frames->HideFrames();
  EXPECT_FALSE(frames->isVisible());
  EXPECT_FALSE(frames->FramesShown());
}

TEST_F(AreaFramesTest, ZoneKindsPlaceLines) {
  solidPens();
  prefs.SetBool(QStringLiteral("Mouse.AreaStyle.RamkaArea"), false);
  rebuild();
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneHorizontal, 25, 100, 0);
  frames->Render();
  EXPECT_TRUE(frames->Shape().contains(QPoint(100, 25)));
  EXPECT_TRUE(frames->Shape().contains(QPoint(100, 99)));  // 100 % lies on the bottom edge
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneFiveFixed, 0, 0, 0);
  frames->Render();
  for (int x : {20, 60, 100, 140, 180}) EXPECT_TRUE(frames->Shape().contains(QPoint(x, 50))) << x;
  EXPECT_FALSE(frames->Shape().contains(QPoint(1, 50)));  // no frame
}

TEST_F(AreaFramesTest, NothingDrawnNothingShown) {
  prefs.SetBool(QStringLiteral("Mouse.AreaStyle.RamkaArea"), false);
  prefs.SetBool(QStringLiteral("Mouse.AreaStyle.ZonaArea"), false);
  rebuild();
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneVertical, 50, 0, 0);
  frames->FlushShow();
  EXPECT_TRUE(frames->Shape().isEmpty());
  EXPECT_TRUE(frames->FramesShown());
  EXPECT_FALSE(frames->isVisible());
}

TEST_F(AreaFramesTest, GatesAndDisabledDisplay) {
  panelWidth = 100;
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneVertical, 50, 0, 0);
  QApplication::processEvents();
  EXPECT_FALSE(frames->FramesShown());
  prefs.SetBool(QStringLiteral("OSD.Enabled"), false);
  panelWidth = 800;
  rebuild();
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneVertical, 50, 0, 0);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) QApplication::processEvents();
  EXPECT_FALSE(frames->isVisible());
  EXPECT_FALSE(frames->FramesShown());
}

TEST_F(AreaFramesTest, ShowsAfterDelayAndHidesAfterDeltaShow) {
  frames->ShowArea(0, 0, 200, 100, COSDPanel::zoneVertical, 50, 0, 0);
  EXPECT_FALSE(frames->isVisible());
  QElapsedTimer t;
  t.start();
  while (!frames->isVisible() && t.elapsed() < 2000) QApplication::processEvents();
  EXPECT_TRUE(frames->isVisible());
  while (frames->isVisible() && t.elapsed() < 5000) QApplication::processEvents();
  EXPECT_FALSE(frames->isVisible());  // "Mouse.Area.DeltaShow" 1 s
}

}  // namespace
