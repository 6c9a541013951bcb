// The real editor on an X server, driven by keys and the mouse as a user would: starting
// from a new skin, add a glyph-strip picture and a colour picture, cut areas, make a font,
// paste a colour into the playlist set, fill in the skin information with a snapshot
// preview and save a package. `unzip -t` passes and the package holds what was made.
// Screenshots of every dialog are written as skineditor_build_*.png.
//
// The editor takes keys at its own pace, later than they are sent when the machine is busy:
// each step waits for what the editor shows (a dialog with the keyboard, a dialog gone, a
// colour on the screen) before the next.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "skineditor/SkinPackageReader.h"

namespace {

using namespace xsession;
using namespace skinfixture;

const QString kBuildShots = QStringLiteral("skineditor_build_");


// Keys typed into window `w` (focused first), in order; several keys separated by blanks.
void keys(quint64 w, const QString &k) {
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
  xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10")} +
      k.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

void typeText(quint64 w, const QString &text) {
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), text});
}

QString titled(const QString &title) { return QStringLiteral("^") + title + QStringLiteral("$"); }

// The dialog titled `title` once it shows with the keyboard; 0 when it does not.
quint64 dialog(const QString &title) { return focusedWindow(titled(title)); }

// Waits until the dialog titled `title` has gone: the editor has taken every key sent before.
bool gone(const QString &title) { return waitForGone(titled(title)); }

// Chooses `path` in the program's file chooser titled `title`.
bool choose(const QString &title, const QString &path) {
  const quint64 d = dialog(title);
  if (!d) return false;
  keys(d, QStringLiteral("ctrl+a"));
  typeText(d, path);
  keys(d, QStringLiteral("Return"));
  return gone(title);
}

// The first point of `shot` showing exactly `c`; (-1, -1) when none.
QPoint findColor(const QImage &shot, QRgb c) {
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xffffff) == (c & 0xffffff)) return {x, y};
  return {-1, -1};
}

TEST(BuildSkin, NewSkinWithPicturesAreasFontColoursAndInformationIsSavedAsAPackage) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString dir = qxtest::freshDir(QStringLiteral("build"));
  // A strip of five glyph runs, and a colour picture whose first row is easy to find.
  QImage strip(50, 10, QImage::Format_RGB32);
  strip.fill(qRgb(250, 250, 250));
  for (int x = 0; x < 50; ++x) {
    strip.setPixel(x, 9, (x / 10) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    for (int y = 2; y < 7; ++y)
      if (x % 10 >= 2 && x % 10 <= 6) strip.setPixel(x, y, qRgb(0, 0, 0));
  }
  ASSERT_TRUE(strip.save(dir + QStringLiteral("/strip.bmp")));
  QImage colors(1, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y) colors.setPixel(0, y, qRgb(1 + y * 20, 2, 250));
  ASSERT_TRUE(colors.save(dir + QStringLiteral("/color.bmp")));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_DIALOGS"));  // the file choosers are answered by typing
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.setWorkingDirectory(dir);
  editor.start(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1000"), QStringLiteral("760")});
  ASSERT_NE(windowOfSize(QStringLiteral("NewSkin.qxs"), QSize(1000, 760)), 0u);
  const QRect er = windowGeometry(e);
  // The tree's first row (the pictures root): focus the tree there.
  auto treeRow = [&](int down) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(e)});
    xdo({QStringLiteral("mousemove"), QString::number(er.x() + 60), QString::number(er.y() + 28)});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QString k = QStringLiteral("Home");
    for (int i = 0; i < down; ++i) k += QStringLiteral(" Down");
    keys(e, k);
  };
  auto addOn = [&](int down) {
    treeRow(down);
    const QImage before = grab(e, kBuildShots, QStringLiteral("menu"));
    keys(e, QStringLiteral("Menu"));
    grabUntil(e, kBuildShots, QStringLiteral("menu"), [&](const QImage &s) { return s != before; });
    keys(e, QStringLiteral("Down Return"));
  };
  auto addPicture = [&](const QString &file, const QString &id) {
    addOn(0);
    const quint64 d = dialog(QStringLiteral("New picture"));
    ASSERT_NE(d, 0u) << "no picture dialog";
    keys(d, QStringLiteral("space"));  // Load...
    ASSERT_TRUE(choose(QStringLiteral("Open"), dir + QLatin1Char('/') + file));
    typeText(d, id);
    grab(d, kBuildShots, QStringLiteral("picture_") + id);
    keys(d, QStringLiteral("Return"));
    ASSERT_TRUE(gone(QStringLiteral("New picture")));
  };

  // Pictures.
  addPicture(QStringLiteral("strip.bmp"), QStringLiteral("CP"));
  // Areas of CP: the whole strip, then its left half (Ctrl+Left moves the right side).
  addOn(1);
  quint64 d = dialog(QStringLiteral("New area"));
  ASSERT_NE(d, 0u) << "no area dialog";
  typeText(d, QStringLiteral("All"));
  keys(d, QStringLiteral("Return ctrl+a"));
  typeText(d, QStringLiteral("Half"));
  xdo({QStringLiteral("key"), QStringLiteral("--repeat"), QStringLiteral("25"), QStringLiteral("--delay"),
       QStringLiteral("20"), QStringLiteral("ctrl+Left")});
  grab(d, kBuildShots, QStringLiteral("area"));
  keys(d, QStringLiteral("Return Escape"));
  ASSERT_TRUE(gone(QStringLiteral("New area")));
  addPicture(QStringLiteral("color.bmp"), QStringLiteral("Color"));
  // Rows: pictures root, CP, All, Half, Color.
  addOn(4);
  d = dialog(QStringLiteral("New area"));
  ASSERT_NE(d, 0u);
  typeText(d, QStringLiteral("PL"));
  keys(d, QStringLiteral("Return Escape"));
  ASSERT_TRUE(gone(QStringLiteral("New area")));

  // A font from the strip's whole area; rows: ..., Color, PL, fonts root.
  addOn(6);
  d = dialog(QStringLiteral("New font"));
  ASSERT_NE(d, 0u) << "no font dialog";
  keys(d, QStringLiteral("Down Tab Down Tab"));
  typeText(d, QStringLiteral("01234"));
  keys(d, QStringLiteral("Tab"));
  typeText(d, QStringLiteral("Dig"));
  grab(d, kBuildShots, QStringLiteral("font"));
  keys(d, QStringLiteral("Return"));
  EXPECT_TRUE(gone(QStringLiteral("New font"))) << "the font was not accepted";

  // The playlist colours: red typed into the buffer and pasted into row 0 from the cell's menu.
  treeRow(0);
  keys(e, QStringLiteral("Tab space"));
  d = dialog(QStringLiteral("Playlist colours"));
  ASSERT_NE(d, 0u) << "no colour dialog";
  keys(d, QStringLiteral("Tab Tab Tab ctrl+a"));
  typeText(d, QStringLiteral("FF0000"));
  QPoint cell;
  grabUntil(d, kBuildShots, QStringLiteral("colors"), [&](const QImage &s) {
    cell = findColor(s, qRgb(1, 2, 250));
    return cell.x() >= 0;
  });
  ASSERT_GE(cell.x(), 0) << "row 0 of the set is not shown";
  const QRect dr = windowGeometry(d);
  xdo({QStringLiteral("mousemove"), QString::number(dr.x() + cell.x() + 5), QString::number(dr.y() + cell.y() + 5)});
  xdo({QStringLiteral("click"), QStringLiteral("3")});
  keys(d, QStringLiteral("Down Down Return"));
  QImage pasted = grabUntil(d, kBuildShots, QStringLiteral("colors_pasted"), [&](const QImage &s) {
    return findColor(s, qRgb(255, 0, 0)).x() >= 0;
  });
  EXPECT_GE(findColor(pasted, qRgb(255, 0, 0)).x(), 0);
  keys(d, QStringLiteral("Return"));
  ASSERT_TRUE(gone(QStringLiteral("Playlist colours")));

  // The skin information with a snapshot preview.
  keys(e, QStringLiteral("ctrl+i"));
  d = dialog(QStringLiteral("Skin information"));
  ASSERT_NE(d, 0u) << "no information dialog";
  typeText(d, QStringLiteral("Built by keys"));
  keys(d, QStringLiteral("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space"));
  grab(d, kBuildShots, QStringLiteral("info"));
  keys(d, QStringLiteral("Tab Tab Tab space"));
  ASSERT_TRUE(gone(QStringLiteral("Skin information")));
  grab(e, kBuildShots, QStringLiteral("editor"));

  // Save as a package.
  const QString skin = dir + QStringLiteral("/Built.qxs");
  keys(e, QStringLiteral("ctrl+s"));
  ASSERT_TRUE(choose(QStringLiteral("Save As"), skin));
  QElapsedTimer wait;
  wait.start();
  // The package is written whole to a temporary file and renamed.
  while (wait.elapsed() < 15000 && !QFileInfo::exists(skin)) pause(100);
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  ASSERT_TRUE(QFileInfo::exists(skin));

  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), skin});
  ASSERT_TRUE(unzip.waitForFinished(20000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

  SkinModel m;
  const TLng lng = englishLng();
  ASSERT_TRUE(SkinPackageReader(m, lng).loadArchive(skin).ok);
  ASSERT_TRUE(m.FindImageArea(QStringLiteral("CP"), QStringLiteral("All")));
  EXPECT_EQ(QRect(m.Areas[std::size_t(m.CurArea)].PosX, m.Areas[std::size_t(m.CurArea)].PosY,
                  m.Areas[std::size_t(m.CurArea)].Width, m.Areas[std::size_t(m.CurArea)].Height),
            QRect(0, 0, 50, 10));
  ASSERT_TRUE(m.FindImageArea(QStringLiteral("CP"), QStringLiteral("Half")));
  EXPECT_EQ(m.Areas[std::size_t(m.CurArea)].Width, 25);
  ASSERT_TRUE(m.FindImageArea(QStringLiteral("Color"), QStringLiteral("PL")));
  EXPECT_EQ(m.Areas[std::size_t(m.CurArea)].Height, 12);
  const int color = m.findImage(QStringLiteral("Color"));
  ASSERT_GE(color, 0);
  EXPECT_EQ(QColor(m.Images[std::size_t(color)].bitmap->pixel(0, 0)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(m.Images[std::size_t(color)].bitmap->pixel(0, 1)), QColor(21, 2, 250));
  EXPECT_EQ(m.Fonts[0].ID, QStringLiteral("Dig"));
  EXPECT_EQ(m.Fonts[0].Chars, QStringLiteral("01234"));
  EXPECT_EQ(m.Fonts[0].AreaID, QStringLiteral("All"));
  EXPECT_EQ(m.SkinInfoData.ID, QStringLiteral("Built by keys"));
  EXPECT_EQ(m.SkinInfoData.Preview, QStringLiteral("preview.png"));
  const auto members = archiveMembers(skin);
  ASSERT_TRUE(members.count(QStringLiteral("preview.png")));
  QImage preview;
  ASSERT_TRUE(preview.loadFromData(members.at(QStringLiteral("preview.png")), "PNG"));
  EXPECT_EQ(preview.size(), QSize(200, 150));
}

}  // namespace
