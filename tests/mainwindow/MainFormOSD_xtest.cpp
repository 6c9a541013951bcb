// The on-screen display of the real main form on a real X server: while a clip plays, a text
// at each of the six positions is drawn above the video (the screen shows the display's own
// pixels where its shape is) at its place on the video panel. The screenshots are written
// beside the test as mainform_osd_<pos>.png.
#include "MainFormRig.h"

#include "core/XMLPrefs.h"
#include "mainwindow/OSDManager.h"
#include "mainwindow/VideoPanel.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

using formrig::FormRig;
using formrig::Spin;
using formrig::SpinUntil;

namespace {

class MainFormOSDTest : public FormRig {};

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST_F(MainFormOSDTest, SixPositionsDrawnAboveThePlayingVideo) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  StartUp();
  form->show();
  form->setGeometry(40, 40, 720, 560);
  const QString a = qxtest::media(QStringLiteral("clip.mkv"));
  List()->AddList({a}, dplEnd);
  List()->PlayIndex(0, -1, true);
  ASSERT_TRUE(WaitPlaying(a));
  Spin(300);
  COSDManager *osd = form->OSD();
  QWidget *panel = form->MoviePanel();
  for (int pos = 0; pos < 6; ++pos) {
    Core->Prefs->SetInteger(QStringLiteral("OSD.Info.Pos"), pos);
    Core->Prefs->SetInteger(QStringLiteral("OSD.Info.Duration"), 5);
    osd->LoadSettings();
    Core->ShowOSD(QStringLiteral("Position %1 text").arg(pos));
    osd->FlushShow();
    ASSERT_TRUE(SpinUntil([&] { return osd->isVisible(); }, 2000)) << pos;
    Spin(150);

    // Where it sits on the video panel.
    const QRect p(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QRect o(osd->mapToGlobal(QPoint(0, 0)), osd->size());
    EXPECT_TRUE(p.adjusted(-2, -20, 2, 2).contains(o)) << pos;
    const bool left = o.left() - p.left() < 10, right = p.right() - o.right() < 10;
    const bool top = o.top() - p.top() < 20, bottom = p.bottom() - o.bottom() < 10;
    const bool centred = std::abs(o.center().x() - p.center().x()) <= 2;
    switch (pos) {
      case 0: EXPECT_TRUE(left && top) << pos; break;
      case 1: EXPECT_TRUE(centred && top) << pos; break;
      case 2: EXPECT_TRUE(right && top) << pos; break;
      case 3: EXPECT_TRUE(left && bottom) << pos; break;
      case 4: EXPECT_TRUE(centred && bottom) << pos; break;
      case 5: EXPECT_TRUE(right && bottom) << pos; break;
    }

    // Drawn above the video: the screen shows the display's pixels inside its shape.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.copy(QRect(form->geometry()))
        .save(QStringLiteral("mainform_osd_%1.png").arg(pos));
    const QImage bitmap = osd->Bitmap().convertToFormat(QImage::Format_RGB32);
    const QRegion shape = osd->Shape();
    int inside = 0, matching = 0;
    for (const QRect &r : shape) {
      for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
          if (x >= bitmap.width() || y >= bitmap.height()) continue;
          ++inside;
          const QPoint g = o.topLeft() + QPoint(x, y);
          if (near(screen.pixel(g), bitmap.pixel(x, y), 40)) ++matching;
        }
    }
    ASSERT_GT(inside, 50) << pos;
    EXPECT_GT(matching, inside * 9 / 10) << "pos " << pos << ": " << matching << " of " << inside;
    osd->FlushHide();
  }
}

}  // namespace
