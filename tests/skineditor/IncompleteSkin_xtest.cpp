// The real editor on an X server with a skin the player will not use: one whose window border
// container ("WndBorder") was deleted. Saving it (Ctrl+S) writes it all the same and warns,
// naming the container; testing it in the player (F4) warns once more before the player starts.
// Messages are answered by the unattended answerer, which writes them to the editor's output.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "skineditor/SkinPackageReader.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace incomplete_skin {

using namespace xsession;
using namespace skinfixture;
using editorprocess::Editor;

TEST(EditorIncompleteSkin, SaveAndTestWarnOfTheMissingContainer) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  // The player: a script that notes what it was started with.
  const QString players = qxtest::freshDir(QStringLiteral("player"));
  const QString args = players + QStringLiteral("/args");
  const QString player = qxtest::writeFile(players + QStringLiteral("/QX"), "#!/bin/sh\necho \"$@\" > '" + args.toUtf8() + "'\n");
  QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  editorprocess::writeSettings(home, {{QStringLiteral("QXpath"), player}});

  Editor ed({skin}, qxtest::binDir(), home);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  // The border container has nothing in it: the tree's Delete takes it without a question.
  editorprocess::nodeMenu(e, QStringLiteral("Container WndBorder"), 3);
  ASSERT_NE(findWindow(QStringLiteral("Def\\.qxs.*\\*")), 0u) << "the container was not deleted: " << ed.output().toStdString();

  const QString warning = QStringLiteral("Dialog (auto): Warning: The skin has no container WndBorder.\n");
  const auto warnings = [&] { return int(ed.output().count(warning)); };
  focusedKey(e, QStringLiteral("ctrl+s"));
  ASSERT_TRUE(waitFor([&] { return warnings() == 1; }, 15000)) << ed.output().toStdString();
  EXPECT_TRUE(ed.output().contains(QStringLiteral("CtlPanel and PListPanel; it shows its built-in skin instead")))
      << ed.output().toStdString();
  // Saved all the same.
  SkinModel saved;
  ASSERT_TRUE(SkinPackageReader(saved, englishLng()).loadArchive(skin).ok);
  EXPECT_EQ(saved.missingMainContainers(), QStringList{QStringLiteral("WndBorder")});

  focusedKey(e, QStringLiteral("F4"));
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(args); }, 20000)) << ed.output().toStdString();
  EXPECT_TRUE(waitFor([&] { return warnings() == 2; }, 15000)) << ed.output().toStdString();
  SkinModel tested;
  ASSERT_TRUE(SkinPackageReader(tested, englishLng()).loadArchive(players + QStringLiteral("/Skins/Testskin.qxs")).ok);
  EXPECT_EQ(tested.missingMainContainers(), QStringList{QStringLiteral("WndBorder")});
}

}  // namespace incomplete_skin
