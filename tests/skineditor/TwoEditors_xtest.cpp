// Two copies of the real editor run for one user at once, each on its own skin. Each stores
// its settings when it closes; the one that closes last keeps the recent files the other
// stored meanwhile instead of writing its own older list over them.
#include "EditorProcess.h"
#include "support/TestEnv.h"
#include "support/XSession.h"
#include "platform/RegistryStore.h"

#include <QFile>

#include <gtest/gtest.h>

namespace two_editors {

using namespace xsession;
using qx::platform::RegistryStore;

// The recent-file list stored in the private home's settings.
QStringList storedRecent(const QString &home) {
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
  RegistryStore::reloadAll();
  auto &reg = RegistryStore::instance(RegistryStore::Root::CurrentUser);
  QStringList out;
  for (int i = 0; i < 10; ++i) {
    const QString e = reg.readString(QStringLiteral("Software\\QXSE\\Main\\LastFiles"), QString::number(i)).value_or(QString());
    if (!e.isEmpty()) out << e;
  }
  qputenv("XDG_CONFIG_HOME", oldConfig);
  RegistryStore::reloadAll();
  return out;
}

// Ctrl+Q in the editor's window; true once the program has ended.
bool quit(editorprocess::Editor &ed, quint64 window) {
  focusedKey(window, QStringLiteral("ctrl+q"));
  return ed.proc.waitForFinished(30000);
}

TEST(TwoEditors, TheLastToCloseKeepsTheRecentFilesTheOtherStored) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  const QString dir = qxtest::freshDir(QStringLiteral("skins"));
  const QString red = dir + QStringLiteral("/Red.qxs"), blue = dir + QStringLiteral("/Blue.qxs");
  for (const QString &s : {red, blue}) {
    ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), s));
    QFile::setPermissions(s, QFile::permissions(s) | QFileDevice::WriteOwner);
  }
  editorprocess::Editor first({red}, qxtest::binDir(), home);
  const quint64 a = findWindow(QStringLiteral("Red.qxs"));
  ASSERT_NE(a, 0u);
  editorprocess::Editor second({blue}, qxtest::binDir(), home);
  const quint64 b = findWindow(QStringLiteral("Blue.qxs"));
  ASSERT_NE(b, 0u);
  grab(b, QStringLiteral("skineditor_two_"), QStringLiteral("second"));

  ASSERT_TRUE(quit(first, a)) << first.output().toStdString();
  EXPECT_EQ(storedRecent(home), QStringList{red});
  ASSERT_TRUE(quit(second, b)) << second.output().toStdString();
  EXPECT_EQ(storedRecent(home), (QStringList{blue, red}));

  // A third start offers both in its File menu's recent list: Ctrl+2 opens the first's skin.
  editorprocess::Editor third({}, qxtest::binDir(), home);
  const quint64 c = findWindow(QStringLiteral("NewSkin.qxs"));
  ASSERT_NE(c, 0u);
  focusedKey(c, QStringLiteral("ctrl+2"));
  EXPECT_NE(findWindow(QStringLiteral("Red.qxs")), 0u) << third.output().toStdString();
}

}  // namespace two_editors
