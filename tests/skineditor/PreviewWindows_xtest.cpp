// The real editor on an X server with the built-in skin package: the preview's context menu
// pops up over the logo with the skin's "Checked" picture, the window buttons bring up the
// file-open and subtitle-open previews in the skin's colour sets and the About window, whose
// picture opens the container dialog on a double-click; and the editor's dialogs come back
// where they were left when the placement is saved. Screenshots: skineditor_windows_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "platform/RegistryStore.h"
#include "skineditor/EditorSettingsStore.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace xsession;
using namespace skinfixture;
using qx::platform::RegistryStore;


void moveTo(const QPoint &p) { xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}); }

// The whole screen (pop-up menus are windows of their own), also saved for looking at.
QImage grabScreen(const QString &tag) {
  const QString path = QDir::currentPath() + QStringLiteral("/skineditor_windows_") + tag + QStringLiteral(".png");
  QFile::remove(path);
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

template <typename Pred>
QImage screenUntil(const QString &tag, Pred shows, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  QImage shot = grabScreen(tag);
  while (!shows(shot) && t.elapsed() < ms) {
    pause(200);
    shot = grabScreen(tag);
  }
  return shot;
}

QImage area(SkinModel &m, const char *image, const char *name) {
  QImage img;
  qx::skineditor::CopyAreaToBitmap(m, &img, QLatin1String(image), QLatin1String(name));
  return img;
}

QProcessEnvironment editorEnv(const QString &home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  return env;
}

// Centres of the four window buttons relative to the left of the preview panel and the top of
// its button row: the same layout as the editor's, measured here with the same style and fonts.
std::array<QPoint, 4> windowButtonCentres(const TLng &lng) {
  QWidget row;
  auto *l = new QHBoxLayout(&row);
  l->setContentsMargins(2, 2, 2, 2);
  std::array<QToolButton *, 4> b{};
  const char *const keys[4] = {"Main.MainWindow", "Main.AboutWindow", "Main.FODWindow", "Main.SODWindow"};
  for (int i = 0; i < 4; ++i) {
    b[std::size_t(i)] = new QToolButton(&row);
    b[std::size_t(i)]->setCheckable(true);
    b[std::size_t(i)]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b[std::size_t(i)]->setText(lng.get(QLatin1String(keys[i])));
    l->addWidget(b[std::size_t(i)]);
  }
  l->addStretch();
  row.resize(800, row.sizeHint().height());
  l->activate();
  std::array<QPoint, 4> out{};
  for (int i = 0; i < 4; ++i) out[std::size_t(i)] = b[std::size_t(i)]->geometry().center();
  out[3].ry() = b[3]->geometry().bottom() + 2;  // the row's height, kept in the last entry's y
  for (int i = 0; i < 3; ++i) out[std::size_t(i)].ry() = b[std::size_t(i)]->geometry().center().y();
  return out;
}

TEST(PreviewWindows, MenuChoosersAndAboutOfTheBuiltInSkin) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  SkinModel m;
  const TLng lng = englishLng();
  ASSERT_TRUE(SkinPackageReader(m, lng).loadArchive(skin).ok);
  const QImage splash = area(m, "Logo", "Splash"), checked = area(m, "Menu", "Checked"),
               about = area(m, "About", "Bg"), fodSet = area(m, "Color", "FOD_TV"), sodSet = area(m, "Color", "SOD_TV");
  ASSERT_FALSE(splash.isNull());
  ASSERT_FALSE(checked.isNull());
  ASSERT_FALSE(about.isNull());
  ASSERT_GE(fodSet.height(), 14);
  ASSERT_GE(sodSet.height(), 14);

  QProcess editor;
  editor.setProcessEnvironment(editorEnv(qxtest::freshDir(QStringLiteral("home"))));
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1270"), QStringLiteral("790")});

  // The context menu over the logo shows the "Checked" picture of its checked items.
  QPoint logo;
  QImage shot = screenUntil(QStringLiteral("main"), [&](const QImage &s) {
    logo = findPicture(s, splash);
    return logo.x() >= 0;
  });
  ASSERT_GE(logo.x(), 0) << "the preview does not show the logo";
  EXPECT_LT(findPicture(shot, checked).x(), 0) << "the checked picture shows before the menu";
  moveTo(logo + QPoint(splash.width() / 2, splash.height() / 2));
  xdo({QStringLiteral("click"), QStringLiteral("3")});
  QPoint mark;
  screenUntil(QStringLiteral("menu"), [&](const QImage &s) {
    mark = findPicture(s, checked);
    return mark.x() >= 0;
  });
  EXPECT_GE(mark.x(), 0) << "no context menu with the skin's pictures";
  xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  const QImage closed = screenUntil(QStringLiteral("menu_closed"), [&](const QImage &s) { return findPicture(s, checked).x() < 0; });
  EXPECT_LT(findPicture(closed, checked).x(), 0) << "the context menu did not close";

  // The window buttons sit in a row right above the preview's scroll box. The grey preview
  // face (the settings' default 0x808080) shows where the scroll box's inside begins: scanned
  // along the logo's row for its left edge and up from there for its top.
  const std::array<QPoint, 4> centres = windowButtonCentres(lng);
  const int faceY = logo.y();
  int panelLeft = -1;
  for (int x = 0; x < shot.width() && panelLeft < 0; ++x)
    if (diff(shot.pixel(x, faceY), qRgb(0x80, 0x80, 0x80)) == 0) panelLeft = x;
  ASSERT_GE(panelLeft, 0);
  int faceTop = -1;
  for (int y = faceY; y > 0 && faceTop < 0; --y)
    if (diff(shot.pixel(panelLeft + 2, y - 1), qRgb(0x80, 0x80, 0x80)) != 0) faceTop = y;
  ASSERT_GT(faceTop, 0);
  const int rowTop = faceTop - 1 - centres[3].y();
  auto clickButton = [&](int i) {
    moveTo(QPoint(panelLeft - 1 + centres[std::size_t(i)].x(), rowTop + centres[0].y()));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
  };
  const QPoint previewAt(panelLeft + 10, faceTop + 40);
  for (int i : {2, 3}) {
    const QImage &set = i == 2 ? fodSet : sodSet;
    clickButton(i);
    // The window colour [9] around the lists and the caption colour [13] at 8,8.
    const QImage s = screenUntil(i == 2 ? QStringLiteral("fod") : QStringLiteral("sod"), [&](const QImage &s) {
      return diff(s.pixel(previewAt + QPoint(3, 3)), set.pixel(0, 9)) < 8 &&
             diff(s.pixel(previewAt + QPoint(12, 12)), set.pixel(0, 13)) < 8;
    });
    EXPECT_LT(diff(s.pixel(previewAt + QPoint(3, 3)), set.pixel(0, 9)), 8) << i;
    EXPECT_LT(diff(s.pixel(previewAt + QPoint(12, 12)), set.pixel(0, 13)), 8) << i;
    EXPECT_LT(findPicture(s, splash).x(), 0) << "the main window preview is still shown";
  }

  // The About window: its picture in a frame with a title; a double-click opens the container
  // dialog of "WndAbout".
  clickButton(1);
  QPoint ab;
  screenUntil(QStringLiteral("about"), [&](const QImage &s) {
    ab = findPicture(s, about);
    return ab.x() >= 0;
  });
  ASSERT_GE(ab.x(), 0) << "the About preview does not show its picture";
  EXPECT_GT(ab.y(), previewAt.y() + 10) << "no title bar above the About picture";
  moveTo(ab + QPoint(about.width() / 2, about.height() / 2));
  xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
       QStringLiteral("80"), QStringLiteral("1")});
  const quint64 d = findWindow(lng.get(QStringLiteral("PropMainPanel.1")), 10000);
  EXPECT_NE(d, 0u) << "the container dialog did not open";
  if (d) {
    grabScreen(QStringLiteral("about_dialog"));
    key(d, QStringLiteral("Escape"));
  }
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
}

TEST(PreviewWindows, DialogPlacementIsKeptBetweenRuns) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  // Settings with placement on and the skin information dialog stored at 200,150.
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
  RegistryStore::reloadAll();
  st_Settings s;
  qx::skineditor::EditorSettingsStore::load(s);
  s.SevePosSize = true;
  s.FormRects[2] = {200, 150, 200 + 720, 150 + 400};
  qx::skineditor::EditorSettingsStore::save(s);

  QProcess editor;
  editor.setProcessEnvironment(editorEnv(home));
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  focusedKey(e, QStringLiteral("ctrl+i"));
  const QString title = englishLng().get(QStringLiteral("SkinInfo.Caption"));
  const quint64 info = windowOfSize(title, QSize(720, 400));
  ASSERT_NE(info, 0u) << "the skin information dialog did not come back at its stored size";
  EXPECT_EQ(windowGeometry(info).topLeft(), QPoint(200, 150));
  grabScreen(QStringLiteral("placement"));
  // Moved elsewhere, it is stored there when the editor closes.
  // The editor hears of the move before the key that closes the dialog (in the X server's order).
  xdo({QStringLiteral("windowmove"), QString::number(info), QStringLiteral("260"), QStringLiteral("170")});
  ASSERT_TRUE(waitFor([&] { return windowGeometry(info).topLeft() == QPoint(260, 170); }));
  focusedKey(info, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([&] { return findWindow(title, 200) == 0; })) << "the dialog did not close";
  focusedKey(e, QStringLiteral("ctrl+q"));
  ASSERT_TRUE(editor.waitForFinished(15000));
  RegistryStore::reloadAll();
  st_Settings after;
  qx::skineditor::EditorSettingsStore::load(after);
  EXPECT_EQ(QPoint(after.FormRects[2].left, after.FormRects[2].top), QPoint(260, 170));
  EXPECT_EQ(after.FormRects[2].right - after.FormRects[2].left, 720);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  RegistryStore::reloadAll();
}

}  // namespace
