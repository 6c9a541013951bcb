// Under a real X server: the main-window stand-in with the built-in skin, with a small test
// package skin and with the built-in layout of a legacy colour skin, each shown and written
// as a screenshot into <build>/skin-shots (for a person to look at); plus the checks that
// need a real pointer (hover looks).
#include "SkinFolderFixture.h"
#include "support/TestEnv.h"
#include "SkinTestHost.h"
#include "skin/HoverButton.h"
#include "skin/SkinAnchor.h"
#include "skin/SeekBar.h"
#include "skin/SkinLoader.h"
#include "skin/SkinSlider.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The folder is created on demand, so callers can save into it at once; the returned path is
// absolute and has the ".." resolved.
QString ShotDir() {
  const QString dir = qxtest::binDir() + "/../skin-shots";
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

// Waits until the X server shows the window `w` as it paints itself (at most 10 s).
bool OnScreen(QWidget *w) {
  // The order of the tests matters: a widget has no window handle until its native window exists,
  // so that is checked before the handle is used. Pass a top-level widget.
  return qxtest::spinUntil([w] {
    return w->windowHandle() && w->windowHandle()->isExposed() && qxtest::shownAsPainted(w);
  });
}

// Screenshot of the whole X screen with ImageMagick's import; falls back to grabbing the
// window when import is missing.
QImage Shoot(QWidget *w, const QString &name) {
  const QString path = ShotDir() + "/" + name + ".png";
  // A picture left by an earlier run must go first. If import then fails, the load below gives a
  // null image and the fallback runs instead of an old picture being checked.
  QFile::remove(path);
  QProcess::execute("import", {"-window", "root", path});
  QImage img(path);
  if (img.isNull()) {
    // The import picture is in screen coordinates and this one in window coordinates. They agree
    // because the tests put their window at 0,0, so pixel checks must keep it there.
    img = w->grab().toImage();
    img.save(path);
  }
  return img;
}

class SkinShot : public ::testing::Test {
 protected:
  // The skin window state is shared by the whole process, so it is reset before each test. The
  // position is 205000 ms of 600000 ms, which is where the 205 / 600 in the seek bar check comes
  // from.
  void SetUp() override {
    ResetSkinWindowState();
    services.programDir = qxtest::freshDir("prog");
    QDir().mkpath(services.programDir + "/Skins");
    services.fileName = "/media/clip.mkv";
    services.player = true;
    services.duration = 10 * 60 * 1000;
    services.position = 3 * 60 * 1000 + 25 * 1000;
    services.volume = 70;
    services.bookmarks = {60 * 1000, 7 * 60 * 1000};
    services.title = "Holiday clip - 1080p.mkv";
  }
  // As a fixture member it outlives the host, the loader and the command models, which are locals
  // of the test bodies.
  FakeSkinServices services;
};

TEST_F(SkinShot, BuiltinSkin) {
  SkinTestHost host;
  host.move(0, 0);
  TSkinLoader loader(&host);
  loader.LoadSkin("-");
  host.show();
  ASSERT_TRUE(OnScreen(&host));
  const QImage shot = Shoot(&host, "builtin-skin");
  ASSERT_FALSE(shot.isNull());
  ASSERT_NE(loader.CtlPanelContainer(), nullptr);
  auto *seeker = loader.CtlPanelContainer()->Control->findChild<TOptiSeeker *>();
  ASSERT_NE(seeker, nullptr);
  EXPECT_TRUE(seeker->isVisible());
  // The filled part of the seek bar ends at the position: the groove is accent-coloured left
  // of the thumb and plain right of it.
  const QPoint origin = seeker->mapTo(&host, QPoint(0, 0));
  const int y = origin.y() + 18;
  // The multiplication comes before the integer division, since 205 / 600 alone would be 0. With a
  // seek bar 629 wide, 600 * 205 / 600 + 2 puts the thumb 207 pixels from its left edge.
  const int thumbX = origin.x() + (seeker->width() - 29) * 205 / 600 + 2;
  const QColor left = shot.pixelColor(origin.x() + 10, y), right = shot.pixelColor(thumbX + 40, y);
  EXPECT_GT(left.blue(), 200) << "filled groove";
  EXPECT_LT(right.blue(), 100) << "empty groove";
}

TEST_F(SkinShot, LargeFontTimeLabels) {
  SkinTestHost host;
  host.move(0, 0);
  TSkinLoader loader(&host);
  loader.LoadSkin("-");
  // Set before the window is shown, so the first painting already uses it.
  SkinWindowState().LargeFontTimeLine = true;
  host.show();
  ASSERT_TRUE(OnScreen(&host));
  const QImage shot = Shoot(&host, "builtin-skin-large-labels");
  auto *seeker = loader.CtlPanelContainer()->Control->findChild<TOptiSeeker *>();
  ASSERT_NE(seeker, nullptr);
  // Labels are drawn in the time-label colour of the skin.
  const QPoint o = seeker->mapTo(&host, QPoint(0, 0));
  // Only exact matches in the top six rows of the seek bar count; blended edge pixels of the
  // glyphs do not.
  int labelPixels = 0;
  for (int x = o.x(); x < o.x() + seeker->width(); ++x)
    for (int y = o.y(); y < o.y() + 6; ++y) labelPixels += shot.pixelColor(x, y) == SkinWindowState().TimeLabelColor;
  EXPECT_GT(labelPixels, 50);
}

TEST_F(SkinShot, HoverUnderARealPointer) {
  SkinTestHost host;
  host.move(0, 0);
  TSkinLoader loader(&host);
  loader.LoadSkin("-");
  host.show();
  ASSERT_TRUE(OnScreen(&host));
  QWidget *panel = loader.CtlPanelContainer()->Control;
  // The button is found by its place in the panel. Another kind of widget there makes the cast
  // give null, which the assertion below catches.
  auto *open = qobject_cast<TOptiButton *>(panel->childAt(10, 35));
  ASSERT_NE(open, nullptr);
  int opened = 0;
  TCommandModel openFiles([&] { ++opened; });
  services.models.Register("PlayList.OpenFiles", &openFiles);
  QCursor::setPos(open->mapToGlobal(QPoint(11, 11)));
  EXPECT_TRUE(qxtest::spinUntil([&] { return open->Hovered(); }));
  // The looks lie 23 pixels apart in the picture: hovered starts at 23 and pressed at 46.
  EXPECT_EQ(open->SourceCell().y() - open->Picture.Top, 23) << "hovered look";
  OnScreen(&host);
  Shoot(&host, "builtin-skin-hover");
  // A real press and release through the X server.
  QProcess::execute("xdotool", {"mousedown", "1"});
  // The press arrives through the event loop, so it must be seen before the button is released;
  // xdotool acts where the pointer was left above.
  EXPECT_TRUE(qxtest::spinUntil([&] { return open->Pressed; }));
  EXPECT_EQ(open->SourceCell().y() - open->Picture.Top, 46) << "pressed look";
  OnScreen(&host);
  Shoot(&host, "builtin-skin-pressed");
  QProcess::execute("xdotool", {"mouseup", "1"});
  // The wait accepts any number of runs above zero; the check for exactly one follows separately.
  EXPECT_TRUE(qxtest::spinUntil([&] { return !open->Pressed && opened > 0; }));
  EXPECT_FALSE(open->Pressed);
  EXPECT_EQ(opened, 1);
  QCursor::setPos(QPoint(5, 300));
  EXPECT_TRUE(qxtest::spinUntil([&] { return !open->Hovered(); }));
  EXPECT_FALSE(open->Hovered());
  // The model is a local and the services outlive it, so its registration is withdrawn here. After
  // registering, use EXPECT rather than ASSERT, as an early return would skip this line.
  services.models.Register("PlayList.OpenFiles", nullptr);
}

TEST_F(SkinShot, TestPackageSkin) {
  // One sheet holds all the pictures. Three button looks of 20 rows with a one-row gap between
  // them make 3 * 20 + 2 = 62, the height of the area "Btn". Track and fill differ only in rows 6
  // to 9.
  QImage sheet(200, 100, QImage::Format_RGB32);
  sheet.fill(QColor(90, 30, 30));
  QPainter paint(&sheet);
  for (int i = 0; i < 3; ++i) paint.fillRect(QRect(0, i * 21, 20, 20), QColor(200, 80 + i * 50, 40));
  paint.fillRect(QRect(100, 0, 40, 16), QColor(60, 60, 60));
  paint.fillRect(QRect(100, 6, 40, 4), QColor(20, 20, 20));
  paint.fillRect(QRect(150, 0, 40, 16), QColor(60, 60, 60));
  paint.fillRect(QRect(150, 6, 40, 4), QColor(250, 200, 0));
  paint.fillRect(QRect(100, 20, 8, 16), QColor(255, 255, 255));
  paint.end();
  // A picture reference is the image's id, a dot and the area's id: "S.Fill" is the area "Fill" of
  // the image "S". The file name "s.bmp" must match the one given to WriteFolderSkin.
  const QString xml = skinfx::FourContainers(
      R"(  <CONTROL type="GfxBtn" pos="6,10" size="20,20" img="S.Btn" link="App.SuperPlay"/>
  <CONTROL type="Seeker" pos="40,12" size="-120,16" bg="S.Track" bgsplit="20,8" bgfill="S.Fill" thumb="S.Thumb"/>
  <CONTROL type="Slider" pos="-70,12" size="60,16" bg="S.Track" bgsplit="20,8" bgfill="S.Fill" thumb="S.Thumb" link="Audio.Volume"/>
)",
      R"( <IMAGE id="S" file="s.bmp"><AREA id="Btn" pos="0,0" size="20,62"/>
  <AREA id="Track" pos="100,0" size="40,16"/><AREA id="Fill" pos="150,0" size="40,16"/>
  <AREA id="Thumb" pos="100,20" size="8,16"/></IMAGE>
)");
  skinfx::WriteFolderSkin(services.programDir + "/Skins/Rusty", xml, {{"s.bmp", sheet}});
  SkinTestHost host;
  host.move(0, 0);
  TSkinLoader loader(&host);
  loader.LoadSkin("Rusty");
  host.show();
  ASSERT_TRUE(OnScreen(&host));
  EXPECT_EQ(SkinWindowState().CurrentSkinName, "Rusty");
  const QImage shot = Shoot(&host, "test-package-skin");
  auto *slider = loader.CtlPanelContainer()->Control->findChild<TOptiSlider *>();
  ASSERT_NE(slider, nullptr);
  const QPoint o = slider->mapTo(&host, QPoint(0, 0));
  // Row 7 lies within the groove rows 6 to 9, which are yellow in the fill and nearly black in the
  // track, so yellow near the left end shows that the fill was drawn.
  EXPECT_EQ(shot.pixelColor(o.x() + 3, o.y() + 7), QColor(250, 200, 0)) << "volume fill";
}

TEST_F(SkinShot, BuiltinLayoutOfALegacySkin) {
  // A single bitmap in the skins folder, loaded by its name without the extension, is the legacy
  // kind of skin, so no package skin may be reported in use.
  BuiltinButtonPicture().save(services.programDir + "/Skins/classic.bmp", "BMP");
  SkinTestHost host;
  host.move(0, 0);
  TSkinLoader loader(&host);
  loader.LoadSkin("classic");
  EXPECT_FALSE(SkinWindowState().PackageSkinInUse);
  host.volumeBar->SetValue(60);
  host.show();
  ASSERT_TRUE(OnScreen(&host));
  const QImage shot = Shoot(&host, "builtin-layout");
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(host.standard->isVisible());
}

TEST_F(SkinShot, BrandedBorderWithTheBuiltinSkin) {
  services.settings["FrontEnd.BrandBorder"] = "1";
  QWidget frame;
  frame.setWindowFlag(Qt::FramelessWindowHint);
  frame.setGeometry(0, 0, 728, 448);
  // The frame owns the host through setParent and deletes it. The border and the loader are
  // declared later than the frame, so they are destroyed before it and the host.
  auto *host = new SkinTestHost;
  host->setParent(&frame);
  TBrandBorder border(&frame);
  AnchorFill(host);
  host->border = &border;
  TSkinLoader loader(host);
  loader.LoadSkin("-");
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(OnScreen(&frame));
  // The border takes 4 pixels left and right, 3 above and 5 below: 728 - 8 = 720 and 448 - 8 =
  // 440.
  EXPECT_EQ(border.InnerPanel->geometry(), QRect(4, 3, 720, 440));
  const QImage shot = Shoot(&frame, "branded-border");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixelColor(0, 200), QColor(0x08, 0x09, 0x0b)) << "outer frame line";
  QImage act, inact;
  border.GetCaptionBitmaps(act, inact);
  EXPECT_EQ(act.size(), QSize(19, 20));
}

}  // namespace
