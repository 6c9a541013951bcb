// The real editor ended by the system (SIGTERM at a logout, SIGINT, SIGHUP) with an unsaved
// change: it ends at once and asks nothing, its settings are stored and the skin is kept; the
// next start offers it back (answered Yes by the unattended answerer, in a box captioned as the
// editor's other boxes) as it was, unsaved, still belonging to its file, where the save then
// puts it.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "skineditor/SkinPackageReader.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <gtest/gtest.h>

namespace termination_request {

using namespace xsession;
using namespace skinfixture;

TEST(EditorTerminationRequest, EndsWithoutAQuestionKeepingSettingsAndTheUnsavedSkin) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const struct {
    int signal;
    const char *name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  const TLng lng = englishLng();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString home = qxtest::freshDir(QStringLiteral("home"));
    const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
    QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
    const QByteArray original = qxtest::readFile(skin);
    const QString settings = home + QStringLiteral("/.config/Velvane/HKCU.json");
    {
      editorprocess::Editor ed({skin}, qxtest::binDir(), home);
      ASSERT_TRUE(ed.proc.waitForStarted());
      const quint64 e = ed.window(QStringLiteral("Def.qxs"));
      ASSERT_NE(e, 0u);
      // The main window's size from the tree's "Main window" root: 640 x 480.
      ASSERT_TRUE(editorprocess::setMainWindowSize(e, 640, 480)) << "no size dialog";
      ASSERT_NE(findWindow(QStringLiteral("Skin Editor \\[Def\\.qxs\\]\\*$"), 10000), 0u) << "no unsaved change";
      QFile::remove(settings);

      ::kill(pid_t(ed.proc.processId()), c.signal);
      ASSERT_TRUE(ed.proc.waitForFinished(20000));
      EXPECT_EQ(ed.proc.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
      EXPECT_EQ(ed.proc.exitCode(), 0);
      EXPECT_FALSE(ed.output().contains(QStringLiteral("Dialog (auto)"))) << ed.output().toStdString();
    }
    // The settings were stored at the end; the skin's file is untouched.
    EXPECT_TRUE(QFile::exists(settings));
    EXPECT_TRUE(QString::fromUtf8(qxtest::readFile(settings)).contains(QStringLiteral("Def.qxs")))
        << "the recent files were not stored";
    EXPECT_EQ(qxtest::readFile(skin), original);

    // The next start offers the kept skin, in a box of the editor's caption; Yes opens it
    // unsaved, under its own file's name.
    editorprocess::Editor again({}, qxtest::binDir(), home);
    ASSERT_TRUE(again.proc.waitForStarted());
    ASSERT_TRUE(again.says(QStringLiteral("Dialog (auto): Velvane Skin Editor: ") + lng.get("Main.KeptSkin").replace(QLatin1String("\\n"), QLatin1String("\n")).arg(QStringLiteral("Def.qxs")) +
                           QStringLiteral(" -> Yes")))
        << again.output().toStdString();
    const quint64 e = findWindow(QStringLiteral("Skin Editor \\[Def\\.qxs\\]\\*$"), 20000);
    ASSERT_NE(e, 0u) << again.output().toStdString();
    EXPECT_TRUE(QDir(home + QStringLiteral("/.config/Velvane/QXSE-unsaved")).isEmpty()) << "the kept skin is offered again";
    // Saved into its own file: the change made before the end is there.
    focusedKey(e, QStringLiteral("ctrl+s"));
    ASSERT_NE(findWindow(QStringLiteral("Skin Editor \\[Def\\.qxs\\]$"), 20000), 0u) << again.output().toStdString();
    SkinModel m;
    ASSERT_TRUE(SkinPackageReader(m, lng).loadArchive(skin).ok);
    EXPECT_EQ(m.WndDefMain.Width, 640);
    EXPECT_EQ(m.WndDefMain.Height, 480);
  }
}

}  // namespace termination_request
