// The editor's "test the skin in the player" (F4) with the built programs on a real X server,
// as a user runs it out of the box: the build's program folder holds the Skins folder an
// installed player has; a player folder without one gets it from the editor, which writes
// the test skin there and starts the player with it; when the player ends, the editor has
// the keyboard again (a second F4 starts the player once more). Screenshots are written
// beside the test as editor_*.png. The player started by F4 shows the edited skin: a control
// panel recoloured in the editor is what the player draws.
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace xsession;
using namespace skinfixture;

// The player's window ("Velvane 4.6.5"; the editor's is "Velvane Skin Editor [...]").
const QString kPlayer = QStringLiteral("^Velvane [0-9]");

// Copies the folder `from` into `to` with everything below it.

// Out of the box F4 finds the player at "../QX" from the editor's own folder and writes the
// test skin into "Skins" beside it: the build lays the programs out so.
TEST(EditorTestsInPlayer, BuiltProgramFolderHasThePlayerAndAWritableSkinsFolderWhereF4LooksForThem) {
  const QString editorDir = qxtest::binDir() + QStringLiteral("/SkinEditor");
  ASSERT_TRUE(QFileInfo(editorDir + QStringLiteral("/QXSE")).isExecutable());
  const QFileInfo player(QDir::cleanPath(editorDir + QStringLiteral("/../QX")));
  EXPECT_TRUE(player.isFile() && player.isExecutable()) << player.filePath().toStdString();
  const QFileInfo skins(player.absolutePath() + QStringLiteral("/Skins"));
  EXPECT_TRUE(skins.isDir() && skins.isWritable()) << skins.filePath().toStdString();
}

TEST(EditorTestsInPlayer, F4RunsThePlayerWithTheSkinAndGivesTheKeyboardBack) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  // A copy of the programs in a folder without Skins.
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  QDir(prog + QStringLiteral("/Skins")).removeRecursively();
  ASSERT_TRUE(QFile::exists(prog + QStringLiteral("/SkinEditor/QXSE")));
  ASSERT_TRUE(QFile::exists(prog + QStringLiteral("/QX")));

  SkinModel m;
  fillFullSkin(m);
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Blue Skin.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();

  QProcess editor;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), qxtest::freshDir(QStringLiteral("xdg")));
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  editor.setProcessEnvironment(env);
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Blue Skin"));
  ASSERT_NE(e, 0u);

  focusedKey(e, QStringLiteral("F4"));
  quint64 player = findWindow(kPlayer, 20000);
  ASSERT_NE(player, 0u) << "the player did not start: " << editor.readAllStandardError().toStdString();
  EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/Skins/Testskin.qxs")));
  // A picture of the player once it has drawn its window (more than a few colours).
  grabUntil(player, QStringLiteral("editor_"), QStringLiteral("player_with_test_skin"), [](const QImage &s) {
    QSet<QRgb> colours;
    for (int y = 0; y < s.height() && colours.size() < 8; y += 4)
      for (int x = 0; x < s.width() && colours.size() < 8; x += 4) colours.insert(s.pixel(x, y));
    return colours.size() >= 8;
  });
  key(player, QStringLiteral("Escape"));
  ASSERT_NE(findWindow(QStringLiteral("Blue Skin")), 0u);
  // The player ends: its window goes, then its process; the editor takes the keyboard focus
  // back once it has seen that.
  const QString playerProcess = QStringLiteral("^") + prog + QStringLiteral("/QX /SKIN=");
  const auto playerEnded = [&] {
    QElapsedTimer gone;
    gone.start();
    while (gone.elapsed() < 20000 && !run(QStringLiteral("pgrep"), {QStringLiteral("-f"), playerProcess}).isEmpty())
      pause(100);
    EXPECT_TRUE(waitForFocus(e)) << "the editor did not take the keyboard back";
  };
  playerEnded();
  EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong(), e);
  // The pointer away from the editor: a key must reach it by focus, not by where the mouse is.
  const QRect er = windowGeometry(e);
  const QPoint away = er.contains(QPoint(1270, 790)) ? QPoint(2, 2) : QPoint(1270, 790);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(away.x()), QString::number(away.y())});
  // F4 again: the editor writes the test skin anew and starts the player.
  const QString testSkin = prog + QStringLiteral("/Skins/Testskin.qxs");
  ASSERT_TRUE(QFile::remove(testSkin));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F4")});
  QElapsedTimer again;
  again.start();
  while (again.elapsed() < 20000 && !QFile::exists(testSkin)) pause(100);
  EXPECT_TRUE(QFile::exists(testSkin)) << "the editor did not take the key";
  player = findWindow(kPlayer, 30000);
  if (player) key(player, QStringLiteral("Escape"));
  playerEnded();

  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  editor.waitForFinished();
  EXPECT_FALSE(editor.readAllStandardError().contains("Dialog (auto)"));
}

// F4 on a skin whose control-panel picture the author recoloured: the player that starts
// draws that colour, which neither its built-in skin nor the editor's template has.
TEST(EditorTestsInPlayer, F4ShowsTheEditedSkinInThePlayer) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  qxtest::copyTree(qxtest::binDir(), prog);
  SkinModel m;
  ASSERT_TRUE(SkinPackageReader(m, englishLng())
                  .loadArchive(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"))
                  .ok);
  const QRgb teal = qRgb(0x12, 0xc8, 0x9a);
  QString panelImage;
  for (const auto &c : m.ControlTables.CtlDefs)
    if (c.Used && c.ID == QLatin1String("CtlPanel")) panelImage = c.BgImageID;
  ASSERT_FALSE(panelImage.isEmpty()) << "the template has no control panel picture";
  for (auto &img : m.Images)
    if (img.Used && img.ID == panelImage && img.bitmap) {
      auto recoloured = std::make_shared<QImage>(img.bitmap->size(), QImage::Format_RGB32);
      recoloured->fill(teal);
      img.bitmap = recoloured;
    }
  const QString skin = qxtest::freshDir(QStringLiteral("teal")) + QStringLiteral("/Teal Panel.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(skin, false, &error)) << error.toStdString();

  QProcess editor;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), qxtest::freshDir(QStringLiteral("xdg")));
  env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
  env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
  env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("QX_PROGRAM_DIR"));
  editor.setProcessEnvironment(env);
  editor.start(prog + QStringLiteral("/SkinEditor/QXSE"), {skin});
  ASSERT_TRUE(editor.waitForStarted());
  const quint64 e = findWindow(QStringLiteral("Teal Panel"));
  ASSERT_NE(e, 0u);
  focusedKey(e, QStringLiteral("F4"));
  const quint64 player = findWindow(kPlayer, 20000);
  ASSERT_NE(player, 0u) << "the player did not start";
  const auto tealPixels = [&](const QImage &s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) n += diff(s.pixel(x, y), teal) < 6;
    return n;
  };
  const QImage shot = grabUntil(player, QStringLiteral("editor_"), QStringLiteral("player_teal_panel"),
                                [&](const QImage &s) { return tealPixels(s) > 2000; }, 20000);
  EXPECT_GT(tealPixels(shot), 2000) << "the player does not show the edited control panel";
  key(player, QStringLiteral("Escape"));
  const QString playerProcess = QStringLiteral("^") + prog + QStringLiteral("/QX /SKIN=");
  waitFor([&] { return run(QStringLiteral("pgrep"), {QStringLiteral("-f"), playerProcess}).isEmpty(); }, 20000);
  editor.terminate();
  if (!editor.waitForFinished(10000)) editor.kill();
  editor.waitForFinished();
}

}  // namespace
