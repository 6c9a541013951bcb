// The on-screen display on a real X server: six texts at the six positions over a dark test
// picture, grabbed from the screen (also written as osd_screenshot.png beside the test).
#include "mainwindow/OSDManager.h"
#include "support/TestEnv.h"

#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/OSDPanel.h"
#include "mainwindow/VideoPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor kVideo(20, 30, 70);
const QColor kText(0x22, 0xD9, 0xDD);

QImage testPicture(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(kVideo);
  QPainter p(&img);
  p.setPen(QColor(60, 60, 60));
  for (int x = 0; x < size.width(); x += 50) p.drawLine(x, 0, x, size.height());
  for (int y = 0; y < size.height(); y += 50) p.drawLine(0, y, size.width(), y);
  return img;
}

TEST(OSDScreen, SixPositionsOverVideo) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X";
  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setGeometry(0, 0, 900, 620);
  window.setStyleSheet(QStringLiteral("background: #303030"));
  auto *panel = new TVideoPanel(&window);
  panel->setGeometry(0, 30, 900, 500);
  panel->SetPicture(testPicture(QSize(900, 500)));

  std::vector<std::unique_ptr<CXMLPrefs>> prefs;
  std::vector<COSDManager *> osds;
  const QStringList texts = {QStringLiteral("0 top left"), QStringLiteral("1 top centre Ünïcödé"),
                             QStringLiteral("2 top right && co"), QStringLiteral("3 bottom left\\r\\nsecond line"),
                             QStringLiteral("4 bottom centre (box)"), QStringLiteral("5 bottom right")};
  for (int pos = 0; pos < 6; ++pos) {
    prefs.push_back(std::make_unique<CXMLPrefs>());
    CXMLPrefs *p = prefs.back().get();
    ASSERT_TRUE(p->LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    p->SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    p->SetInteger(QStringLiteral("OSD.Info.Pos"), pos);
    p->SetInteger(QStringLiteral("OSD.Info.Duration"), 30);
    if (pos == 4) {
      p->SetBool(QStringLiteral("OSD.BG.IsColor"), true);
      p->SetBool(QStringLiteral("OSD.Shadow.Use"), true);
      p->SetInteger(QStringLiteral("OSD.BG.Color"), 0x402000);
      p->SetInteger(QStringLiteral("OSD.Shadow.Color"), 0x101010);
    }
    COSDManager::Hooks h;
    h.prefs = [p] { return p; };
    auto *osd = new COSDManager(&window, h);
    osd->UpdatePosition(panel);
    osds.push_back(osd);
  }
  // Screen-area frames with two vertical zone lines in the middle of the picture.
  CXMLPrefs framePrefs;
  ASSERT_TRUE(framePrefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  framePrefs.SetInteger(QStringLiteral("Mouse.AreaStyle.WidthArea"), 2);
  TMainSettingsCache settings;
  settings.Apply(&framePrefs);
  COSDPanel::Hooks fh;
  fh.videoPanelWidth = [panel] { return panel->width(); };
  auto *frames = new COSDPanel(&window, settings, fh);
  window.show();
  ASSERT_TRUE(qxtest::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  frames->ShowArea(250, 150, 400, 250, COSDPanel::zoneVertical, 33, 66, 0);
  frames->FlushShow();
  for (int i = 0; i < 6; ++i) {
    osds[i]->ShowOSDText(texts[i], 0, 0);
    osds[i]->FlushShow();
  }
  ASSERT_TRUE(frames->isVisible());
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(osds[i]->isVisible()) << i;

  // What the screen shows of the frames and of each text, counted by colour.
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  const QRect fr(origin + frames->pos(), frames->size());
  struct Counts {
    int frame = 0, zone = 0, text = 0, video = 0, box = 0;
  };
  const auto count = [](const QImage &shot, const QRect &r) {
    Counts n;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c == QColor(255, 255, 0)) ++n.frame;
        else if (c == QColor(0, 255, 255)) ++n.zone;
        else if (c == kText) ++n.text;
        else if (c == kVideo) ++n.video;
        else if (c == QColor(0x00, 0x20, 0x40)) ++n.box;
      }
    return n;
  };
  const auto osdRect = [&](int i) { return QRect(origin + osds[i]->pos(), osds[i]->size()); };
  // Once every text and the frames have reached the screen.
  QImage shot;
  qxtest::spinUntil([&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    bool all = count(shot, fr).frame > 400;
    for (int i = 0; i < 6 && all; ++i) all = count(shot, osdRect(i)).text > 30;
    return all;
  });
  ASSERT_FALSE(shot.isNull());
  const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/osd_screenshot.png");
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out});

  {
    const Counts n = count(shot, fr);
    EXPECT_GT(n.frame, 400);
    EXPECT_GT(n.zone, 100);
    EXPECT_GT(n.video, fr.width() * fr.height() / 2);  // only the lines cover the picture
  }
  const QRect panelRect = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  for (int i = 0; i < 6; ++i) {
    const QRect r = osdRect(i);
    if (i != 1) EXPECT_TRUE(panelRect.contains(r)) << i;  // top centre sits 2 px above the panel
    const Counts n = count(shot, r);
    EXPECT_GT(n.text, 30) << "text pixels of position " << i;
    if (i == 4) {
      EXPECT_GT(n.box, r.width() * r.height() / 4) << "box background";
    } else {
      // The shape is cut to the glyphs: the picture shows between and around them.
      EXPECT_GT(n.video, r.width() * r.height() / 4) << "video through position " << i;
    }
  }
}

}  // namespace
