// The mouse on the player program's control and playlist panels on a real X server: a middle
// click on the control panel switches full screen, and a window dragged by its playlist panel
// near the screen's left edge sticks to it ("FrontEnd.Sticky", within screen width / 85).
// Screenshots are written beside the test as panels_*.png.
#include "XProgram.h"

namespace {

using namespace xprogram;

class PanelMouseProgram : public ProgramTest {
 protected:
  void mouse(const QStringList &args) { run(QStringLiteral("xdotool"), args); }
};

TEST_F(PanelMouseProgram, MiddleClickOnTheControlPanelSwitchesFullScreen) {
  QProcess *p = start({});
  quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const QRect g = windowGeometry(w);
  // Between the seek bar and the button row.
  const QPoint at = g.topLeft() + QPoint(g.width() / 3, g.height() - 31);
  mouse({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
         QStringLiteral("2")});
  w = xsession::windowOfSize(QStringLiteral("Velvane"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "full screen did not fill the screen";
  grab(w, QStringLiteral("panels_fullscreen"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

TEST_F(PanelMouseProgram, DraggedWindowSticksToTheScreenEdge) {
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("p"));  // the playlist panel, empty
  const QRect g = windowGeometry(w);
  // The panel shows: the point the drag starts from is no longer the black video panel.
  xsession::grabUntil(w, QString(), QStringLiteral("panels_shown"), [](const QImage &shot) {
    return diff(shot.pixel(shot.width() - 60, 150), qRgb(0, 0, 0)) > 12;
  });
  // A point of the empty playlist panel; the drag leaves the window's left edge 7 pixels
  // from the screen's (the snap distance is 1280 / 85 = 15). The window follows each move
  // before the next.
  const QPoint from = g.topLeft() + QPoint(g.width() - 60, 150);
  const QPoint to = from - QPoint(g.x() - 7, 0);
  const auto movedFrom = [&](int x) {
    int now = x;
    waitFor([&] { return (now = windowGeometry(w).x()) != x; }, 10000);
    return now;
  };
  mouse({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
         QStringLiteral("1")});
  mouse({QStringLiteral("mousemove"), QString::number((from.x() + to.x()) / 2), QString::number(from.y())});
  const int halfway = movedFrom(g.x());
  EXPECT_NE(halfway, g.x()) << "the window does not follow the drag";
  mouse({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
  movedFrom(halfway);
  mouse({QStringLiteral("mouseup"), QStringLiteral("1")});
  const QRect moved = windowGeometry(w);
  grab(w, QStringLiteral("panels_dragged"));
  EXPECT_EQ(moved.x(), 0) << "from " << g.x();
  EXPECT_EQ(moved.y(), g.y());
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
