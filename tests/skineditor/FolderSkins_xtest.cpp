// The real editor on an X server with folder skins: a new skin is saved as a folder through
// File > Save as folder (Alt+F, L) and becomes a folder skin; opening a folder that holds no
// skin says so and how to make one; F4 on a changed folder skin asks before it rewrites the
// folder, and the unattended answer (No) tests a copy and leaves the folder as it was.
// Screenshots: skineditor_folders_*.png.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace folder_skins {

using namespace xsession;
using namespace skinfixture;
using editorprocess::nodeMenu;
using editorprocess::writeSettings;
using editorprocess::Editor;

const QString kShots = QStringLiteral("skineditor_folders_");

TEST(EditorFolderSkins, NewSkinIsSavedAsAFolder) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString folder = qxtest::freshDir(QStringLiteral("MyFolderSkin"));
  Editor ed({}, qxtest::binDir(), qxtest::freshDir(QStringLiteral("home")), false);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  // File > Save as folder, by the menus' letters.
  focusedKey(e, QStringLiteral("alt+f"));
  xdo({QStringLiteral("key"), QStringLiteral("l")});
  const quint64 d = focusedWindow(QStringLiteral("^Save as folder"));
  ASSERT_NE(d, 0u) << "no folder chooser";
  xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), folder});
  grab(d, kShots, QStringLiteral("chooser"));
  xdo({QStringLiteral("key"), QStringLiteral("Return")});
  // The skin is the folder's now: its name in the title, its files in the folder.
  ASSERT_NE(findWindow(QStringLiteral("\\[") + QFileInfo(folder).fileName() + QStringLiteral("\\]")), 0u)
      << ed.output().toStdString();
  grab(e, kShots, QStringLiteral("saved"));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/interface.xml")));
  SkinModel m;
  const TLng lng = englishLng();
  EXPECT_TRUE(SkinPackageReader(m, lng).loadFolder(folder).ok);
}

TEST(EditorFolderSkins, EmptyFolderIsExplainedAndF4AsksBeforeRewritingTheFolder) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString empty = qxtest::freshDir(QStringLiteral("empty"));
  const QString folder = qxtest::freshDir(QStringLiteral("Folder"));
  SkinModel m;
  const TLng lng = englishLng();
  ASSERT_TRUE(SkinPackageReader(m, lng).loadArchive(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs")).ok);
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(folder, true, &error)) << error.toStdString();
  const QByteArray xml = qxtest::readFile(folder + QStringLiteral("/interface.xml"));
  const QDateTime stamp = QFileInfo(folder + QStringLiteral("/interface.xml")).lastModified();
  // The player: a script that notes what it was started with.
  const QString players = qxtest::freshDir(QStringLiteral("player"));
  const QString args = players + QStringLiteral("/args");
  const QString player = qxtest::writeFile(players + QStringLiteral("/QX"), "#!/bin/sh\necho \"$@\" > '" + args.toUtf8() + "'\n");
  QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  writeSettings(home, {{QStringLiteral("QXpath"), player},
                       {QStringLiteral("LastFiles\\0"), empty},
                       {QStringLiteral("LastFiles\\1"), folder}});

  Editor ed({}, qxtest::binDir(), home);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(e, 0u);
  // The empty folder: no skin there, and the way to make one.
  focusedKey(e, QStringLiteral("ctrl+1"));
  ASSERT_TRUE(ed.says(QStringLiteral("The folder holds no skin (it has no interface.xml):\n") + empty)) << ed.output().toStdString();
  EXPECT_TRUE(ed.output().contains(QStringLiteral("File > Save as folder"))) << ed.output().toStdString();
  EXPECT_FALSE(ed.output().contains(QStringLiteral("is missing"))) << ed.output().toStdString();

  // The folder skin, changed through the size dialog (the tree's "Main window" root).
  focusedKey(e, QStringLiteral("ctrl+2"));
  ASSERT_NE(ed.window(QStringLiteral("\\[") + QFileInfo(folder).fileName() + QStringLiteral("\\]")), 0u);
  nodeMenu(e, QStringLiteral("Main window"), 2);
  const quint64 d = focusedWindow(QStringLiteral("^Main window$"));
  ASSERT_NE(d, 0u) << "no size dialog";
  xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("--"), QStringLiteral("640")});
  xdo({QStringLiteral("key"), QStringLiteral("Return")});
  ASSERT_TRUE(waitForGone(QStringLiteral("^Main window$")));

  // F4 asks; the unattended answer, No, tests a copy and leaves the folder alone.
  focusedKey(e, QStringLiteral("F4"));
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(args); }, 20000)) << ed.output().toStdString();
  EXPECT_TRUE(ed.output().contains(QStringLiteral("The skin is tested from its folder:\n") + folder)) << ed.output().toStdString();
  EXPECT_TRUE(ed.output().contains(QStringLiteral("-> No"))) << ed.output().toStdString();
  EXPECT_EQ(qxtest::readFile(args).trimmed(), (QStringLiteral("/SKIN=") + players + QStringLiteral("/Skins/Testskin.qxs")).toUtf8());
  SkinModel tested;
  ASSERT_TRUE(SkinPackageReader(tested, lng).loadArchive(players + QStringLiteral("/Skins/Testskin.qxs")).ok);
  EXPECT_EQ(tested.WndDefMain.Width, 640);
  EXPECT_EQ(qxtest::readFile(folder + QStringLiteral("/interface.xml")), xml);
  EXPECT_EQ(QFileInfo(folder + QStringLiteral("/interface.xml")).lastModified(), stamp);
}

}  // namespace folder_skins
