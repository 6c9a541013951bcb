// The real editor on an X server with the built-in skin package (the player's own): the
// preview draws the skin's buttons where the package puts them; a right-drag and an arrow key
// move a button, Ctrl+S saves, the package then holds the new place, and the player shows the
// saved skin with the button at that place. Screenshots are written as skineditor_*.png.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace xsession;
using namespace skinfixture;



struct Skin {
  SkinModel m;
  bool load(const QString &path) {
    const TLng lng = englishLng();
    return SkinPackageReader(m, lng).loadArchive(path).ok;
  }
  int button(const QString &area) const {
    for (int i = 0; i < kMaxGfxBtns; ++i)
      if (m.ControlTables.GfxBtns[std::size_t(i)].Used && m.ControlTables.GfxBtns[std::size_t(i)].AreaID == area) return i;
    return -1;
  }
  // The button's normal look: the first cell of its area.
  QImage cell(const QString &area) {
    const int i = button(area);
    QImage all;
    qx::skineditor::CopyAreaToBitmap(m, &all, QStringLiteral("CP"), area);
    const auto &b = m.ControlTables.GfxBtns[std::size_t(i)];
    return all.copy(0, 0, b.Width, b.Height);
  }
};


TEST(PreviewInEditor, BuiltInSkinMovedOnThePreviewIsSavedAndShownByThePlayer) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  const QString dir = qxtest::freshDir(QStringLiteral("skin"));
  const QString skin = dir + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  Skin before;
  ASSERT_TRUE(before.load(skin));
  const int open = before.button(QStringLiteral("BtnOpen")), next = before.button(QStringLiteral("BtnNext"));
  ASSERT_GE(open, 0);
  ASSERT_GE(next, 0);
  const auto &t = before.m.ControlTables.GfxBtns;
  const int gap = t[std::size_t(next)].PosX - t[std::size_t(open)].PosX;
  const QImage openCell = before.cell(QStringLiteral("BtnOpen")), nextCell = before.cell(QStringLiteral("BtnNext"));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1270"), QStringLiteral("790")});
  QPoint pOpen, pNext;
  grabUntil(e, QStringLiteral("skineditor_"), QStringLiteral("preview_builtin"), [&](const QImage &s) {
    pOpen = findPicture(s, openCell);
    pNext = findPicture(s, nextCell);
    return pOpen.x() >= 0 && pNext.x() >= 0;
  }, 20000);
  ASSERT_GE(pOpen.x(), 0) << "the preview does not show the Open button";
  ASSERT_GE(pNext.x(), 0) << "the preview does not show the Next button";
  EXPECT_EQ(pNext - pOpen, QPoint(gap, 0));

  // Right-drag the Open button 8 pixels to the right, then one pixel back with the Left key.
  const QRect er = windowGeometry(e);
  const QPoint at = er.topLeft() + pOpen + QPoint(5, 5);
  auto moveTo = [](const QPoint &p) {
    xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  };
  // The pointer's moves, the buttons and the key reach the editor in the order sent.
  moveTo(at);
  xdo({QStringLiteral("mousedown"), QStringLiteral("3")});
  for (int dx = 2; dx <= 8; dx += 2) moveTo(at + QPoint(dx, 0));
  xdo({QStringLiteral("mouseup"), QStringLiteral("3")});
  focusedKey(e, QStringLiteral("Left"));
  moveTo(er.topLeft() + QPoint(20, er.height() - 30));  // away from the preview
  QPoint moved;
  grabUntil(e, QStringLiteral("skineditor_"), QStringLiteral("preview_moved"), [&](const QImage &s) {
    moved = findPicture(s, openCell);
    return moved == pOpen + QPoint(7, 0);
  });
  EXPECT_EQ(moved, pOpen + QPoint(7, 0));

  const QDateTime stamp = QFileInfo(skin).lastModified();
  focusedKey(e, QStringLiteral("ctrl+s"));
  QElapsedTimer wait;
  wait.start();
  // The package is written whole to a temporary file and renamed.
  while (wait.elapsed() < 15000 && QFileInfo(skin).lastModified() == stamp) pause(100);
  Skin after;
  ASSERT_TRUE(after.load(skin));
  EXPECT_EQ(after.m.ControlTables.GfxBtns[std::size_t(open)].PosX, t[std::size_t(open)].PosX + 7);
  EXPECT_EQ(after.m.ControlTables.GfxBtns[std::size_t(open)].PosY, t[std::size_t(open)].PosY);
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();

  // The player with the saved skin draws the button at its new place.
  QDir().mkpath(prog + QStringLiteral("/Skins"));
  ASSERT_TRUE(QFile::copy(skin, prog + QStringLiteral("/Skins/Def.qxs")));
  QProcess player;
  player.setProcessEnvironment(env);
  player.start(prog + QStringLiteral("/QX"), {QStringLiteral("/SKIN=Def.qxs")});
  ASSERT_TRUE(player.waitForStarted());
  const quint64 p = findWindow(QStringLiteral("^Velvane [0-9]"), 20000);
  ASSERT_NE(p, 0u);
  QPoint qOpen, qNext;
  grabUntil(p, QStringLiteral("skineditor_"), QStringLiteral("player_saved_skin"), [&](const QImage &s) {
    qOpen = findPicture(s, openCell);
    qNext = findPicture(s, nextCell);
    return qOpen.x() >= 0 && qNext.x() >= 0;
  }, 20000);
  EXPECT_GE(qOpen.x(), 0);
  EXPECT_EQ(qNext - qOpen, QPoint(gap - 7, 0));
  key(p, QStringLiteral("Escape"));
  player.terminate();
  if (!player.waitForFinished(10000)) player.kill();
  player.waitForFinished();
}

}  // namespace
