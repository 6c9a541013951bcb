#include "platform/ScreenFit.h"

#include <gtest/gtest.h>

using namespace qx::platform;

// Two monitors side by side, the right one lower and with a panel at its top.
TEST(ScreenFit, AFrameGoesOnTheMonitorItLiesOnOrTheNearest) {
  const QList<QRect> areas{QRect(0, 0, 1280, 770), QRect(1280, 30, 1024, 738)};
  const struct {
    QRect frame;
    int area;
  } cases[] = {
      {QRect(100, 100, 400, 300), 0},
      {QRect(1200, 100, 400, 300), 1},    // mostly on the right one
      {QRect(1238, 100, 400, 300), 1},
      {QRect(5000, 3000, 400, 300), 1},   // on a monitor that is gone, to the lower right
      {QRect(-3000, -2000, 400, 300), 0}, // far to the upper left
  };
  for (const auto &c : cases) EXPECT_EQ(AreaOfFrame(c.frame, areas), c.area) << c.frame.x() << "," << c.frame.y();
  EXPECT_EQ(AreaOfFrame(QRect(0, 0, 10, 10), {}), -1);
}

TEST(ScreenFit, AFrameIsShrunkAndMovedIntoTheArea) {
  const QRect area(0, 0, 960, 600);
  const struct {
    QRect frame;
    QSize minimum;
    QRect fitted;
  } cases[] = {
      {QRect(100, 100, 400, 300), QSize(), QRect(100, 100, 400, 300)},      // inside: kept
      {QRect(84, -52, 794, 729), QSize(), QRect(84, 0, 794, 600)},         // taller: shrunk, title bar in
      {QRect(800, 500, 400, 300), QSize(), QRect(560, 300, 400, 300)},     // past the right and bottom
      {QRect(-500, -20, 2000, 300), QSize(), QRect(0, 0, 960, 300)},       // wider than the area
      {QRect(84, -52, 794, 729), QSize(502, 725), QRect(84, 0, 794, 725)}, // least size: top-left kept
      {QRect(900, 400, 400, 300), QSize(1000, 700), QRect(0, 0, 1000, 700)},
  };
  for (const auto &c : cases) EXPECT_EQ(FitFrameInto(c.frame, area, c.minimum), c.fitted) << c.frame.x() << "," << c.frame.y();
  EXPECT_EQ(FitFrameInto(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no area: unchanged";
}
