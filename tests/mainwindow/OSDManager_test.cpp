#include "mainwindow/OSDManager.h"
#include "support/TestEnv.h"

#include "core/XMLPrefs.h"
#include "mainwindow/UQPixels.h"
#include "mainwindow/VideoPanel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

void spin(int ms) { qxtest::spin(ms); }

class OSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    window.resize(800, 600);
    panel = new TVideoPanel(&window);
    panel->setGeometry(0, 20, 800, 480);
    hooks.prefs = [this] { return &prefs; };
    hooks.ready = [this] { return ready; };
    hooks.playlistBusy = [this] { return busy; };
    hooks.currentFileName = [this] { return file; };
    hooks.hasVideoEngine = [this] { return !file.isEmpty(); };
    hooks.rendererMessage = [this](const QString &t) { renderer << t; };
    hooks.captionVisible = [this] { return caption; };
    make();
    window.show();
  }
  void make() {
    delete osd;
    osd = new COSDManager(&window, hooks);
    osd->UpdatePosition(panel);
    panel->SetOSD(osd);
  }
  void showNow(const QString &text, int extra = 0, int delta = 0) {
    osd->ShowOSDText(text, extra, delta);
    osd->FlushShow();
  }

  CXMLPrefs prefs;
  QWidget window;
  TVideoPanel *panel = nullptr;
  COSDManager *osd = nullptr;
  COSDManager::Hooks hooks;
  bool ready = true, busy = false, caption = true;
  QString file;
  QStringList renderer;
};

TEST_F(OSDTest, GatesDropTextsSilently) {
  ready = false;
  osd->ShowOSDText(QStringLiteral("early"), 0, 0);
  EXPECT_TRUE(osd->Text().isEmpty());
  ready = true;
  busy = true;
  osd->ShowOSDText(QStringLiteral("busy"), 0, 0);
  EXPECT_TRUE(osd->Text().isEmpty());
  busy = false;
  panel->setGeometry(0, 20, 100, 480);
  osd->ShowOSDText(QStringLiteral("narrow"), 0, 0);
  EXPECT_TRUE(osd->Text().isEmpty());
  panel->setGeometry(0, 20, 101, 480);
  osd->ShowOSDText(QStringLiteral("wide enough"), 0, 0);
  EXPECT_EQ(osd->Text(), QStringLiteral("wide enough"));
  prefs.SetBool(QStringLiteral("OSD.Enabled"), false);
  osd->LoadSettings();
  osd->ShowOSDText(QStringLiteral("off"), 0, 0);
  EXPECT_EQ(osd->Text(), QStringLiteral("wide enough"));
}

// An ampersand is a character of the text (a file name), not a mnemonic mark.
TEST_F(OSDTest, AmpersandIsShown) {
  showNow(QStringLiteral("WW"));
  const int without = osd->Bitmap().width();
  showNow(QStringLiteral("W&W"));
  EXPECT_GT(osd->Bitmap().width(), without);
}

TEST_F(OSDTest, LiteralLineBreakAndTimers) {
  showNow(QStringLiteral("Line one"));
  const int oneLine = osd->Bitmap().height();
  EXPECT_TRUE(osd->isVisible());
  EXPECT_EQ(osd->HideInterval(), 3000);
  showNow(QStringLiteral("Line one\\r\\nLine two"), 2);
  EXPECT_EQ(osd->Text(), QStringLiteral("Line one\r\nLine two"));
  EXPECT_GT(osd->Bitmap().height(), oneLine * 3 / 2);
  EXPECT_EQ(osd->HideInterval(), 5000);
  EXPECT_TRUE(osd->HideTimerActive());
  osd->FlushHide();
  EXPECT_FALSE(osd->isVisible());
  EXPECT_TRUE(osd->Text().isEmpty());
}

TEST_F(OSDTest, ZeroDurationShowsNothing) {
  prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 0);
  osd->LoadSettings();
  showNow(QStringLiteral("gone"));
  EXPECT_TRUE(osd->Text().isEmpty());
  EXPECT_FALSE(osd->isVisible());  // no empty box left on the screen
  // Nor once the display's timers have run.
  ASSERT_TRUE(qxtest::spinUntil([&] { return !osd->HideTimerActive(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(osd->isVisible());
}

TEST_F(OSDTest, LongTextShrinksToPanelWithFloor) {
  panel->setGeometry(0, 20, 300, 200);
  const QString text = QStringLiteral("A rather long on-screen text that cannot fit");
  showNow(text);
  EXPECT_LE(osd->Bitmap().width(), 300);
  EXPECT_LT(osd->CurrentFontSize(), 18);
  EXPECT_GT(osd->CurrentFontSize(), COSDManager::kMinFontSize);
  // Far too long for any size: stops at the floor and breaks into lines within the panel
  // (between words, and inside a word longer than a line), never stuck busy.
  for (const QString &tooLong : {QString(600, QLatin1Char('W')),
                                 QStringLiteral("Screenshot saved: ") + QString(40, QLatin1Char('x')) +
                                     QStringLiteral(" and some more words ").repeated(8)}) {
    showNow(tooLong);
    EXPECT_EQ(osd->CurrentFontSize(), COSDManager::kMinFontSize);
    EXPECT_LE(osd->Bitmap().width(), 300);
    EXPECT_GT(osd->Bitmap().height(), 25) << "several lines";
    EXPECT_LE(osd->Bitmap().height(), 200) << "no taller than the panel";
    const QRect glyphs = osd->Shape().boundingRect();
    EXPECT_GT(glyphs.left(), 0);
    EXPECT_LT(glyphs.right(), osd->Bitmap().width() - 1) << "cut off at the right";
    EXPECT_FALSE(osd->Busy());
    EXPECT_TRUE(osd->isVisible());
  }
  // A panel narrower than 50 pixels draws nothing and leaves no black box.
  panel->setGeometry(0, 20, 40, 200);
  osd->SetText(QStringLiteral("tiny"), 0, 0);
  osd->FlushShow();
  EXPECT_FALSE(osd->Busy());
  EXPECT_FALSE(osd->isVisible());
}

TEST_F(OSDTest, GlyphShapeAndBoxShape) {
  showNow(QStringLiteral("Shape"));
  const QImage bmp = osd->Bitmap();
  if (qEnvironmentVariableIsSet("QX_OSD_DUMP")) bmp.save(qEnvironmentVariable("QX_OSD_DUMP"));
  const QRegion glyph = osd->Shape();
  ASSERT_FALSE(glyph.isEmpty());
  const int H = bmp.height();
  // Glyph mode: the shape is the text with its outline, inside the margins of H/2.
  EXPECT_GE(glyph.boundingRect().left(), H / 2 - 2);
  EXPECT_FALSE(glyph.contains(QPoint(0, 0)));
  qint64 area = 0;
  for (const QRect &r : glyph) area += qint64(r.width()) * r.height();
  EXPECT_LT(area, qint64(bmp.width()) * H / 2);
  // Every text-coloured pixel of the bitmap lies in the shape.
  const QColor text(0x22, 0xD9, 0xDD);  // 14539042 = 0xDDD922 (TColor, BGR)
  int textPixels = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < bmp.width(); ++x)
      if (bmp.pixelColor(x, y) == text) {
        ++textPixels;
        EXPECT_TRUE(glyph.contains(QPoint(x, y))) << x << "," << y;
      }
  EXPECT_GT(textPixels, 20);

  prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
  prefs.SetBool(QStringLiteral("OSD.Shadow.Use"), true);
  prefs.SetInteger(QStringLiteral("OSD.BG.Color"), 0x402010);
  make();
  showNow(QStringLiteral("Shape"));
  const QRegion box = osd->Shape();
  const QImage b2 = osd->Bitmap();
  EXPECT_TRUE(box.contains(QPoint(b2.width() / 2, 0)));
  EXPECT_TRUE(box.contains(QPoint(b2.width() / 2, b2.height() / 2)));
  EXPECT_FALSE(box.contains(QPoint(0, 0)));  // rounded corner
  EXPECT_EQ(b2.pixelColor(2, b2.height() / 2), QColor(0x10, 0x20, 0x40));
}

TEST_F(OSDTest, WithVideoHandsTextToRenderer) {
  prefs.SetBool(QStringLiteral("OSD.WithVideo"), true);
  osd->LoadSettings();
  file = QStringLiteral("/m/clip.mkv");
  showNow(QStringLiteral("to renderer"));
  EXPECT_EQ(renderer, QStringList{"to renderer"});
  EXPECT_FALSE(osd->isVisible());
  file.clear();
  showNow(QStringLiteral("on window"));
  EXPECT_TRUE(osd->isVisible());
  EXPECT_EQ(renderer.size(), 1);
}

// An address's password is never shown, on the window nor by the renderer.
TEST_F(OSDTest, AnAddressIsShownWithoutItsPassword) {
  const QString said = QStringLiteral("Unable to open the file: http://user:secret@host/a.mkv");
  const QString shown = QStringLiteral("Unable to open the file: http://user@host/a.mkv");
  showNow(said);
  EXPECT_EQ(osd->Text(), shown);
  prefs.SetBool(QStringLiteral("OSD.WithVideo"), true);
  osd->LoadSettings();
  file = QStringLiteral("/m/clip.mkv");
  showNow(said);
  EXPECT_EQ(renderer, QStringList{shown});
}

// A text taken back goes at once, from the window or from the renderer; a newer text stays.
TEST_F(OSDTest, WithdrawnTextGoesUnlessANewerOneCame) {
  const QString wait = QStringLiteral("Waiting");
  showNow(wait, 60);
  ASSERT_TRUE(osd->isVisible());
  osd->Withdraw(wait);
  EXPECT_FALSE(osd->isVisible());
  EXPECT_TRUE(osd->Text().isEmpty());
  showNow(wait, 60);
  showNow(QStringLiteral("Volume: 40%"));
  osd->Withdraw(wait);
  EXPECT_EQ(osd->Text(), QStringLiteral("Volume: 40%"));
  EXPECT_TRUE(osd->isVisible());

  prefs.SetBool(QStringLiteral("OSD.WithVideo"), true);
  osd->LoadSettings();
  file = QStringLiteral("/m/clip.mkv");
  showNow(wait);
  osd->Withdraw(wait);
  EXPECT_EQ(renderer, (QStringList{wait, QString()}));
}

TEST_F(OSDTest, PositionsOnThePanel) {
  const QRect p(0, 20, 800, 480);
  struct Row {
    int pos;
    bool caption;
    std::function<QPoint(QSize)> at;
  } rows[] = {
      {0, true, [&](QSize) { return QPoint(2, 22); }},
      {1, true, [&](QSize s) { return QPoint(400 - s.width() / 2, 18); }},
      {1, false, [&](QSize s) { return QPoint(400 - s.width() / 2, 18); }},
      {2, true, [&](QSize s) { return QPoint(800 - s.width() - 2, 22); }},
      {3, true, [&](QSize s) { return QPoint(2, 500 - s.height() - 2); }},
      {4, true, [&](QSize s) { return QPoint(400 - s.width() / 2, 500 - s.height() - 2); }},
      {5, true, [&](QSize s) { return QPoint(800 - s.width() - 2, 500 - s.height() - 2); }},
      {9, true, [&](QSize s) { return QPoint(400 - s.width() / 2, 18); }},  // unknown: top centre
  };
  for (const Row &r : rows) {
    prefs.SetInteger(QStringLiteral("OSD.Info.Pos"), r.pos);
    caption = r.caption;
    make();
    showNow(QStringLiteral("Pos %1").arg(r.pos));
    EXPECT_EQ(osd->geometry().topLeft(), r.at(osd->Bitmap().size())) << r.pos;
    EXPECT_EQ(osd->geometry().size(), osd->Bitmap().size());
  }
  (void)p;
}

TEST_F(OSDTest, PanelResizeRedrawsForNewSize) {
  panel->setGeometry(0, 20, 800, 480);
  showNow(QStringLiteral("Resize me please, a fairly long text here"));
  const int before = osd->Bitmap().width();
  panel->setGeometry(0, 20, 250, 480);  // the panel's resize hides the display
  EXPECT_FALSE(osd->isVisible());
  // The show timer draws it again for the new size.
  EXPECT_TRUE(qxtest::spinUntil([&] { return osd->isVisible(); }, 5000));
  EXPECT_LT(osd->Bitmap().width(), before);
  EXPECT_LE(osd->Bitmap().width(), 250);
}

TEST(OSDColours, SkinAreaRowsWithSettingsFallback) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  prefs.SetInteger(QStringLiteral("OSD.Shadow.Color"), 0x111111);
  prefs.SetInteger(QStringLiteral("OSD.Outline.Color"), 0x222222);
  QImage area(3, 2, QImage::Format_RGB32);
  area.setPixelColor(0, 0, QColor(255, 0, 0));
  area.setPixelColor(0, 1, QColor(0, 0, 255));
  const OSDColors c = ResolveOSDColors(&prefs, area);
  EXPECT_EQ(c.text, 0x0000FF);
  EXPECT_EQ(c.back, 0xFF0000);
  EXPECT_EQ(c.shadow, 0x111111);   // rows the area lacks keep the settings' colours
  EXPECT_EQ(c.outline, 0x222222);
  prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
  EXPECT_EQ(ResolveOSDColors(&prefs, area).text, 14539042);
  prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), true);
  EXPECT_EQ(ResolveOSDColors(&prefs, std::nullopt).text, 14539042);
}

TEST(OSDSmoothing, PullsNeighboursInPlaceWithHalvesToEven) {
  QImage img(3, 1, QImage::Format_RGB32);
  img.fill(Qt::black);
  img.setPixel(1, 0, qRgb(255, 255, 255));
  QImage half = img;
  SmoothOSDBitmap(half, 50);  // factor 50 / 100
  EXPECT_EQ(qRed(half.pixel(0, 0)), 128);  // 127.5 -> 128
  EXPECT_EQ(qRed(half.pixel(1, 0)), 192);  // 191.5 -> 192, pulled by the changed neighbour
  EXPECT_EQ(qRed(half.pixel(2, 0)), 128);
  // Strength 0 leaves neighbours as they are; a large one pulls them almost to the pixel.
  QImage none = img;
  SmoothOSDBitmap(none, 0);
  EXPECT_EQ(none, img);
  QImage strong = img;
  SmoothOSDBitmap(strong, 950);  // factor 50 / 1000
  EXPECT_EQ(qRed(strong.pixel(0, 0)), 242);  // 255 - 12.75 -> 242
}

}  // namespace
