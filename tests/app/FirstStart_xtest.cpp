// The first-start dialog of the real player on an X server: it lists the built-in skin and a
// skin folder beside the program, preselects the program folder for the data only where a
// portable marker sits in a writable folder, and Escape takes the defaults; a termination request
// while it is open ends the player.
#include "QxRun.h"
#include "XProgram.h"

using namespace xprogram;

namespace {

class FirstStartProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    install = qxapp::Install::make();
    qxtest::writeFile(install.programDir + QStringLiteral("/Skins/Blue Folder/interface.xml"), "<x/>");
    qxtest::writeFile(install.programDir + QStringLiteral("/Skins/Blue Folder/SkinInfo.txt"),
                      "SkinTitle=Blue Folder Skin\nSkinAuthor=Tester\n");
  }
  void TearDown() override {
    if (proc.state() != QProcess::NotRunning) {
      proc.terminate();
      if (!proc.waitForFinished(10000)) proc.kill();
      proc.waitForFinished();
    }
  }
  // The player as a user starts it the first time: no unattended first-start answer.
  void startFirstTime() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), install.xdgData);
    env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_FIRST_START"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(install.programDir + QStringLiteral("/QX"), {});
    ASSERT_TRUE(proc.waitForStarted());
  }
  // Ends the player and tells where it kept its settings.
  QString stopAndFindSettings() {
    const quint64 main = findWindow(QStringLiteral("Velvane"), 20000);
    EXPECT_NE(main, 0u) << "the player did not go on after the dialog";
    proc.terminate();
    EXPECT_TRUE(proc.waitForFinished(20000));
    if (QFile::exists(install.programDir + QStringLiteral("/QX.xml"))) return QStringLiteral("program");
    if (QFile::exists(install.dataDir() + QStringLiteral("/QX.xml"))) return QStringLiteral("user");
    return QString();
  }
  qxapp::Install install;
  QProcess proc;
};

TEST_F(FirstStartProgram, ListsTheSkinsAndEscapeTakesTheDefaults) {
  // A marker beside the program: the dialog proposes the program folder, Escape declines it.
  qxtest::writeFile(install.programDir + QStringLiteral("/QX.portable"), "");
  startFirstTime();
  if (HasFatalFailure()) return;
  const quint64 dialog = findWindow(QStringLiteral("First start options"), 20000);
  ASSERT_NE(dialog, 0u) << "no first-start dialog";
  const QImage shot = grab(dialog, QStringLiteral("firststart_dialog"));
  EXPECT_GE(shot.width(), 600);
  EXPECT_TRUE(install.hasLogLine(QStringLiteral("Parsing skin from directory: ") + install.programDir +
                                 QStringLiteral("/Skins/Blue Folder")));
  key(dialog, QStringLiteral("Escape"));
  EXPECT_EQ(stopAndFindSettings(), QStringLiteral("user"));
  EXPECT_FALSE(QFile::exists(install.programDir + QStringLiteral("/tmp.tmp")));
  EXPECT_EQ(install.setting(QStringLiteral("App.Portable")).toInt(), 0);
}

TEST_F(FirstStartProgram, MarkerInAWritableFolderChoosesTheProgramFolder) {
  qxtest::writeFile(install.programDir + QStringLiteral("/QX.portable"), "");
  startFirstTime();
  if (HasFatalFailure()) return;
  const quint64 dialog = findWindow(QStringLiteral("First start options"), 20000);
  ASSERT_NE(dialog, 0u) << "no first-start dialog";
  key(dialog, QStringLiteral("Return"));  // "Ready" with what the dialog proposed
  EXPECT_EQ(stopAndFindSettings(), QStringLiteral("program"));
}

TEST_F(FirstStartProgram, WithoutMarkerTheUserFolderIsProposed) {
  startFirstTime();
  if (HasFatalFailure()) return;
  const quint64 dialog = findWindow(QStringLiteral("First start options"), 20000);
  ASSERT_NE(dialog, 0u) << "no first-start dialog";
  key(dialog, QStringLiteral("Return"));
  EXPECT_EQ(stopAndFindSettings(), QStringLiteral("user"));
}

TEST_F(FirstStartProgram, TerminationWhileTheDialogIsOpenEndsThePlayer) {
  // A session ending (SIGTERM) before the user answered: the dialog closes with the defaults
  // and the player ends, as when its window is closed.
  startFirstTime();
  if (HasFatalFailure()) return;
  ASSERT_NE(findWindow(QStringLiteral("First start options"), 20000), 0u) << "no first-start dialog";
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000)) << "the player went on after the termination request";
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_TRUE(install.hasLogLine(QStringLiteral("Termination requested by the system")));
  EXPECT_TRUE(QFile::exists(install.dataDir() + QStringLiteral("/QX.xml"))) << "the defaults were not kept";
}

}  // namespace
