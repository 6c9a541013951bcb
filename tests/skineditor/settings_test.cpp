// The editor's settings in the registry store: first start, a full write at exit, another
// layout version, and damaged values.
#include <gtest/gtest.h>

#include "platform/RegistryStore.h"
#include "skineditor/EditorSettingsStore.h"
#include "support/LockHolder.h"

using namespace qx::skineditor;
using qx::platform::RegistryStore;

namespace {
// The tests share this one current-user store, so what one test leaves behind is still there for
// the next. Tests that depend on the starting state therefore delete the root key first.
RegistryStore &reg() { return RegistryStore::instance(RegistryStore::Root::CurrentUser); }
const QString kMain = QStringLiteral("Software\\QXSE\\Main");
}  // namespace

TEST(EditorSettings, FirstStartUsesDefaultsAndExitWritesEverything) {
  reg().deleteKey(QStringLiteral("Software\\QXSE"));
  st_Settings s;
  EditorSettingsStore::load(s);
  EXPECT_EQ(s.NumLastFiles, 3);
  EXPECT_EQ(s.ZoomLevel, 4);
  EXPECT_EQ(s.FilmHour, 9);
  EXPECT_EQ(s.Darkness, 80);
  EXPECT_EQ(s.BackgroundFaceColor, 0x808080u);
  EXPECT_EQ(s.FormRects[0].right, 900);
  EXPECT_TRUE(s.QXpath.isEmpty());
  s.LastFiles[0] = QStringLiteral("/skins/a.qxs");
  s.QXpath = QStringLiteral("/opt/qx/QX");
  s.ZoomLevel = 7;
  EditorSettingsStore::save(s);
  EXPECT_EQ(reg().readInteger(kMain, QStringLiteral("SettingsVer")), 4);
  // Only presence is checked here. The test never sets Language itself, so finding it shows that
  // save also writes fields still holding what load gave them.
  for (const char *name : {"Language", "EditorBMP", "QXpath", "SkinCaption"})
    EXPECT_TRUE(reg().readString(kMain, QLatin1String(name)).has_value()) << name;
  for (const char *name : {"BackgroundFaceColor", "NumLastFiles", "FilmHour", "FilmMin", "FilmSec",
                           "RandBookmark", "SevePosSize", "AssociationQXS", "AssociationQXZ",
                           "ZoomLevel", "PanelLeftWidth", "PanelZoomHeight", "Darkness"})
    EXPECT_TRUE(reg().readInteger(kMain, QLatin1String(name)).has_value()) << name;
  // A missing value would not compare equal to 0, so this also proves that the form positions were
  // written, under a key of their own beside Main.
  EXPECT_EQ(reg().readInteger(QStringLiteral("Software\\QXSE\\FormPos"), QStringLiteral("FormColorBottom")), 0);
  // A fresh struct, so the changed path, file name and zoom can only have come back through the
  // store.
  st_Settings back;
  EditorSettingsStore::load(back);
  EXPECT_EQ(back.LastFiles[0], QStringLiteral("/skins/a.qxs"));
  EXPECT_EQ(back.QXpath, QStringLiteral("/opt/qx/QX"));
  EXPECT_EQ(back.ZoomLevel, 7);
}

TEST(EditorSettings, OtherLayoutVersionWipesAndDamagedValuesTakeDefaults) {
  reg().deleteKey(QStringLiteral("Software\\QXSE"));
  reg().createKey(kMain);
  // Layout 3 differs from the 4 that save writes, so load must drop the "/old" path and delete the
  // whole tree, not only the Main key.
  reg().writeInteger(kMain, QStringLiteral("SettingsVer"), 3);
  reg().writeString(kMain, QStringLiteral("QXpath"), QStringLiteral("/old"));
  st_Settings s;
  EditorSettingsStore::load(s);
  EXPECT_TRUE(s.QXpath.isEmpty());
  EXPECT_FALSE(reg().keyExists(QStringLiteral("Software\\QXSE")));

  // The load above removed the key, so it is created again. With the matching version 4 nothing is
  // wiped, and each value is judged on its own.
  reg().createKey(kMain);
  reg().writeInteger(kMain, QStringLiteral("SettingsVer"), 4);
  // Text where a number belongs gives the default 4, and the out-of-range 99 gives 3. The valid 50
  // stays, so one damaged value does not reset its neighbours.
  reg().writeString(kMain, QStringLiteral("ZoomLevel"), QStringLiteral("lots"));
  reg().writeInteger(kMain, QStringLiteral("NumLastFiles"), 99);
  reg().writeInteger(kMain, QStringLiteral("Darkness"), 50);
  EditorSettingsStore::load(s);
  EXPECT_EQ(s.ZoomLevel, 4);
  EXPECT_EQ(s.NumLastFiles, 3);
  EXPECT_EQ(s.Darkness, 50);
}

// The editor stores its settings at exit as one change of the file: one take of its lock, not
// one per value.
TEST(EditorSettings, ExitWriteTakesTheStoreLockOnce) {
  st_Settings s;
  EditorSettingsStore::load(s);
  // Counting starts after load, so that only the lock takes of save are measured.
  qxtest::LockTakes takes(reg().filePath());
  s.ZoomLevel = 5;
  EditorSettingsStore::save(s);
  EXPECT_EQ(takes.count(), 1);
  RegistryStore::reloadAll();
  EXPECT_EQ(reg().readInteger(kMain, QStringLiteral("ZoomLevel")), 5);
}
