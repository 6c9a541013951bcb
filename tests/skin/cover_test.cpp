// Cover pictures: the search order beside the media, the "Logo" folder and the skin logo.
#include "SkinTestHost.h"
#include "skin/Cover.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs the cover search against a fake video panel and temporary folders. A test writes small
// one-colour pictures, calls LoadCover with a media path and reads the outcome from the panel's
// fields and the global RealCoverShown, so the colour shown tells which file was chosen. The
// window state and the working directory are shared by the whole process: SetUp resets the first,
// and the test that changes the second puts it back. The panel's counters add up within a test, so
// expected values grow with each load.
class CoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSkinWindowState();
    // Must follow the reset. With HideLogo off LoadCover does nothing, and every test that expects
    // a picture or a logo would fail.
    SkinWindowState().HideLogo = true;
    services.programDir = qxtest::freshDir("prog");
    media = qxtest::freshDir("album");
  }
  void Picture(const QString &path, QColor c) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(c);
    // The format follows from the suffix of the path. A failed ASSERT leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(img.save(path));
  }
  // With no cover this is an invalid colour, which matches none of the expected ones.
  QColor Shown() const { return panel.cover.isNull() ? QColor() : panel.cover.pixelColor(0, 0); }

  FakeSkinServices services;
  QString media;
  QWidget parent;
  // Built with a pointer to parent, so parent has to be declared before it.
  FakeVideoPanel panel{&parent};
};

TEST_F(CoverTest, CoverBesideTheMediaInOrder) {
  Picture(media + "/Folder.jpg", Qt::blue);
  Picture(media + "/Cover.jpg", Qt::red);
  LoadCover(&panel, media + "/song.mp3");
  // JPEG is lossy, so a pure red may come back slightly changed; the test asks for a strong
  // channel here and for exact equality only with PNG files.
  EXPECT_GT(Shown().red(), 200) << "Cover.jpg first";
  EXPECT_TRUE(RealCoverShown);
  QFile::remove(media + "/Cover.jpg");
  LoadCover(&panel, media + "/song.mp3");
  EXPECT_GT(Shown().blue(), 200) << "then Folder.jpg";
  // Folder.jpg is displayed but does not set the flag, whereas a file named Cover does.
  EXPECT_FALSE(RealCoverShown);
  // Removed so that COVER.PNG is the only candidate left.
  QFile::remove(media + "/Folder.jpg");
  Picture(media + "/COVER.PNG", Qt::green);
  LoadCover(&panel, media + "/song.mp3");
  EXPECT_EQ(Shown(), QColor(Qt::green)) << "names match without regard to case";
  EXPECT_TRUE(RealCoverShown);
  EXPECT_TRUE(panel.logoDrawn);
}

TEST_F(CoverTest, LogoFolderUnlessACoverExists) {
  QDir().mkpath(services.programDir + "/Logo");
  Picture(services.programDir + "/Logo/_hidden.png", Qt::black);
  Picture(services.programDir + "/Logo/pick.png", Qt::yellow);
  qxtest::writeFile(services.programDir + "/Logo/notes.txt", "x");
  // Several loads give a choice that varies between calls more chances to reveal a wrong pick: the
  // hidden picture would show black, and the text file is no picture at all.
  for (int i = 0; i < 5; ++i) {
    LoadCover(&panel, media + "/clip.mkv");
    EXPECT_EQ(Shown(), QColor(Qt::yellow)) << "never a name beginning with \"_\"";
  }
  // A picture from the Logo folder is displayed without counting as a real cover.
  EXPECT_FALSE(RealCoverShown);
  Picture(media + "/Cover.png", Qt::cyan);
  LoadCover(&panel, media + "/clip.mkv");
  EXPECT_EQ(Shown(), QColor(Qt::cyan)) << "a cover beside the media wins";
}

TEST_F(CoverTest, NothingFoundOrUnreadableShowsThePanelLogo) {
  LoadCover(&panel, media + "/clip.mkv");
  EXPECT_EQ(panel.logoShown, 1);
  EXPECT_FALSE(panel.showingCover);
  // The name matches but the contents cannot be decoded. The result must be the same as with no
  // file: the panel logo once more, and the flag left off.
  qxtest::writeFile(media + "/Cover.jpg", "not a picture");
  LoadCover(&panel, media + "/clip.mkv");
  EXPECT_EQ(panel.logoShown, 2);
  EXPECT_FALSE(RealCoverShown);
}

TEST_F(CoverTest, SettingsDecideWhetherToLook) {
  Picture(media + "/Cover.jpg", Qt::red);
  SkinWindowState().HideLogo = false;
  LoadCover(&panel, media + "/clip.mkv");
  EXPECT_FALSE(panel.showingCover);
  EXPECT_EQ(panel.logoShown, 0) << "with \"FrontEnd.HideLogo\" off nothing happens";
  SkinWindowState().HideLogo = true;
  // HideLogo is on again here, so the skin logo setting alone keeps the existing Cover.jpg from
  // being shown.
  SkinWindowState().ShowSkinLogo = true;
  LoadCover(&panel, media + "/clip.mkv");
  EXPECT_FALSE(panel.showingCover) << "the skin logo instead of the cover";
  EXPECT_EQ(panel.logoShown, 1);
  RefreshVideoPanel(&panel);
  EXPECT_EQ(panel.cleared, 1);
  EXPECT_FALSE(panel.logoDrawn);
}

TEST_F(CoverTest, NoMediaSearchesNoFolder) {
  // A stray cover in the working directory is not taken for the cover of "no media".
  const QString stray = qxtest::freshDir("cwd");
  Picture(stray + "/Cover.jpg", Qt::red);
  // Kept so it can be restored. Between changing and restoring the directory only EXPECT checks
  // are used, since a failed ASSERT would return early and leave later tests in the stray folder.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(stray));
  int shows = 0;
  // Both the literal word "empty" and a null string stand for no media.
  for (const QString &none : {QStringLiteral("empty"), QString()}) {
    EXPECT_TRUE(FindCoverFile(none).isEmpty()) << none.toStdString();
    LoadCover(&panel, none);
    EXPECT_FALSE(panel.showingCover) << none.toStdString();
    EXPECT_FALSE(RealCoverShown) << none.toStdString();
    EXPECT_EQ(panel.logoShown, ++shows) << none.toStdString();
  }
  QDir::setCurrent(before);
  // A media path relative to the working directory still finds its cover there.
  ASSERT_TRUE(QDir::setCurrent(stray));
  const QString found = FindCoverFile("song.mp3");
  QDir::setCurrent(before);
  // Only the file name is compared, so it does not matter that the working directory has changed
  // back by now.
  EXPECT_EQ(QFileInfo(found).fileName(), "Cover.jpg");
}

TEST_F(CoverTest, OversizedPicturesAreRefused) {
  const auto encode = [](const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buf, format));
    return bytes;
  };
  // A bitmap header declaring 65536 x 65536 pixels.
  QImage small(2, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  QByteArray giant = encode(small, "BMP");
  // In a BMP header the width is at offset 18 and the height at 22, each four bytes little-endian.
  // The bytes 00 00 01 00 read as 0x00010000 = 65536, while the file itself stays tiny.
  for (int offset : {18, 22}) {
    giant[offset] = '\x00';
    giant[offset + 1] = '\x00';
    giant[offset + 2] = '\x01';
    giant[offset + 3] = '\x00';
  }
  // A real picture of 4200 x 4200 pixels decodes to about 70 MB, over the 64 MB limit.
  QImage big(4200, 4200, QImage::Format_RGB32);
  big.fill(Qt::green);
  // One flat colour packs into a small PNG, so the size of the file does not reveal the 4200 *
  // 4200 * 4 = 70,560,000 bytes it decodes to.
  const QByteArray bigPng = encode(big, "PNG");
  // Releases the pixels before the loads; only the encoded bytes are needed from here on.
  big = QImage();
  struct Case { const char *name; QByteArray bytes; };
  const Case cases[] = {{"Cover.bmp", giant}, {"Cover.png", bigPng}};
  int shows = 0;
  for (const Case &c : cases) {
    // A new folder per case, so the picture of the previous case cannot be found instead.
    const QString dir = qxtest::freshDir("big");
    qxtest::writeFile(dir + "/" + c.name, c.bytes);
    LoadCover(&panel, dir + "/clip.mkv");
    EXPECT_FALSE(panel.showingCover) << c.name;
    EXPECT_FALSE(RealCoverShown) << c.name;
    EXPECT_EQ(panel.logoShown, ++shows) << c.name;
  }
}

}  // namespace
