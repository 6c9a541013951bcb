#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

using qx::platform::RegistryStore;
using Root = RegistryStore::Root;

namespace {

// Each test gets its own config folder, so stores start empty.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = qxtest::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", dir.toUtf8());
    RegistryStore::reloadAll();
    RegistryStore::setAdministratorOverride(std::nullopt);
  }
  void TearDown() override {
    RegistryStore::setAdministratorOverride(std::nullopt);
    qx::platform::setPlatformLogSink(nullptr);
  }
  static RegistryStore &hkcu() { return RegistryStore::instance(Root::CurrentUser); }
  static RegistryStore &hklm() { return RegistryStore::instance(Root::LocalMachine); }
};

}  // namespace

TEST_F(Registry, ValuesSurviveReloadAndKeysMatchWithoutCase) {
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Velvane\\QX"), QStringLiteral("Path"),
                                 QStringLiteral("/opt/qx \"ünï\"\n2nd line")));
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software/Velvane/QX"), QStringLiteral("Big"),
                                  Q_INT64_C(9007199254740993)));
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Velvane\\QX"), QString(), QStringLiteral("default")));
  EXPECT_TRUE(QFileInfo::exists(hkcu().filePath()));
  EXPECT_TRUE(hkcu().filePath().startsWith(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + "/Velvane/"));

  RegistryStore::reloadAll();
  const QString key = QStringLiteral("SOFTWARE//velvane\\qx\\");
  EXPECT_TRUE(hkcu().keyExists(key));
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("path")), QStringLiteral("/opt/qx \"ünï\"\n2nd line"));
  EXPECT_EQ(hkcu().readInteger(key, QStringLiteral("BIG")), Q_INT64_C(9007199254740993));
  EXPECT_EQ(hkcu().readString(key, QString()), QStringLiteral("default"));
  // A value of the other type reads as missing.
  EXPECT_EQ(hkcu().readInteger(key, QStringLiteral("Path")), std::nullopt);
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Big")), std::nullopt);
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Nope")), std::nullopt);

  // Overwriting through another spelling keeps one value with its first name.
  ASSERT_TRUE(hkcu().writeString(key, QStringLiteral("PATH"), QStringLiteral("new")));
  EXPECT_EQ(hkcu().valueNames(key), (QStringList{QStringLiteral("Path"), QStringLiteral("Big"), QString()}));
  EXPECT_EQ(hkcu().readString(key, QStringLiteral("Path")), QStringLiteral("new"));
}

TEST_F(Registry, KeyTreeCreateListDelete) {
  ASSERT_TRUE(hkcu().createKey(QStringLiteral("Software\\Classes\\.mkv\\shell\\open")));
  ASSERT_TRUE(hkcu().writeString(QStringLiteral("Software\\Classes\\QX.mkv"), QString(), QStringLiteral("Video")));
  EXPECT_TRUE(hkcu().keyExists(QStringLiteral("software\\classes\\.MKV")));
  QStringList subs = hkcu().subKeys(QStringLiteral("software\\CLASSES"));
  subs.sort();
  EXPECT_EQ(subs, (QStringList{QStringLiteral(".mkv"), QStringLiteral("QX.mkv")}));
  EXPECT_EQ(hkcu().subKeys(QString()), QStringList{QStringLiteral("Software")});

  ASSERT_TRUE(hkcu().deleteKey(QStringLiteral("Software\\Classes\\.MKV")));
  RegistryStore::reloadAll();
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Classes\\.mkv\\shell\\open")));
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Classes\\.mkv")));
  EXPECT_TRUE(hkcu().keyExists(QStringLiteral("Software\\Classes\\QX.mkv")));
  EXPECT_FALSE(hkcu().deleteKey(QStringLiteral("Software\\Classes\\.mkv")));
  EXPECT_FALSE(hkcu().deleteKey(QString()));  // the root stays

  ASSERT_TRUE(hkcu().deleteValue(QStringLiteral("Software\\Classes\\QX.mkv"), QString()));
  EXPECT_FALSE(hkcu().deleteValue(QStringLiteral("Software\\Classes\\QX.mkv"), QString()));
  EXPECT_TRUE(hkcu().valueNames(QStringLiteral("Software\\Classes\\QX.mkv")).isEmpty());
}

TEST_F(Registry, LocalMachineIsReadOnlyUnlessAdministrator) {
  RegistryStore::setAdministratorOverride(false);
  EXPECT_FALSE(hklm().writable());
  EXPECT_FALSE(hklm().writeString(QStringLiteral("Software\\Velvane"), QStringLiteral("A"), QStringLiteral("1")));
  EXPECT_FALSE(hklm().createKey(QStringLiteral("Software\\Velvane")));
  EXPECT_FALSE(hklm().keyExists(QStringLiteral("Software\\Velvane")));
  EXPECT_FALSE(QFileInfo::exists(hklm().filePath()));
  EXPECT_TRUE(hkcu().writable());

  RegistryStore::setAdministratorOverride(true);
  ASSERT_TRUE(hklm().writeInteger(QStringLiteral("Software\\Velvane"), QStringLiteral("A"), 5));
  EXPECT_NE(hklm().filePath(), hkcu().filePath());
  // Dropping the rights later: what was written stays readable, nothing more is written.
  RegistryStore::setAdministratorOverride(false);
  RegistryStore::reloadAll();
  EXPECT_EQ(hklm().readInteger(QStringLiteral("software\\velvane"), QStringLiteral("a")), 5);
  EXPECT_FALSE(hklm().deleteValue(QStringLiteral("Software\\Velvane"), QStringLiteral("A")));
  EXPECT_EQ(hklm().readInteger(QStringLiteral("Software\\Velvane"), QStringLiteral("A")), 5);
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Software\\Velvane")));
}

TEST_F(Registry, FailedSaveReportsAndChangesNothing) {
  // The store's file path is taken by a folder: the write cannot be saved.
  QDir().mkpath(hkcu().filePath());
  EXPECT_FALSE(hkcu().writeString(QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("x")));
  EXPECT_EQ(hkcu().readString(QStringLiteral("K"), QStringLiteral("V")), std::nullopt);
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("K")));
}

TEST_F(Registry, DamagedFileIsKeptAsideAndReported) {
  QStringList log;
  qx::platform::setPlatformLogSink([&](const QString &l) { log << l; });
  qxtest::writeFile(hkcu().filePath(), "{ this is not json");
  RegistryStore::reloadAll();
  EXPECT_FALSE(hkcu().keyExists(QStringLiteral("Anything")));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("damaged")));
  EXPECT_EQ(qxtest::readFile(hkcu().filePath() + ".damaged"), QByteArray("{ this is not json"));
  EXPECT_TRUE(hkcu().writeInteger(QStringLiteral("A"), QStringLiteral("B"), 1));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("A"), QStringLiteral("B")), 1);
}

// The player and the editor share the file: what another process saved after this one read the
// file survives this one's next write.
TEST_F(Registry, AWriteKeepsWhatAnotherProcessSavedMeanwhile) {
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Mine"), 1));
  // The other process's save: the whole file replaced, as it writes it.
  qxtest::writeFile(hkcu().filePath(), R"({"format": "qx-registry-1", "keys": [
      {"path": "Software\\QXSE\\Main", "values": [{"name": "Mine", "type": "int", "data": "1"},
                                                     {"name": "Shared", "type": "int", "data": "7"}]},
      {"path": "Software\\Classes\\.qxs", "values": [{"name": "", "type": "sz", "data": "QXSE.qxs"}]}]})");
  ASSERT_TRUE(hkcu().writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Later"), 2));
  RegistryStore::reloadAll();
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Mine")), 1);
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Shared")), 7);
  EXPECT_EQ(hkcu().readInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("Later")), 2);
  EXPECT_EQ(hkcu().readString(QStringLiteral("Software\\Classes\\.qxs"), QString()), QStringLiteral("QXSE.qxs"));
  EXPECT_FALSE(QFileInfo::exists(hkcu().filePath() + QStringLiteral(".lock")));
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i)
        RegistryStore::instance(Root::CurrentUser)
            .writeInteger(QStringLiteral("Threads\\T%1").arg(t), QStringLiteral("V%1").arg(i), t * 100 + i);
    });
  for (auto &th : threads) th.join();
  RegistryStore::reloadAll();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(hkcu().readInteger(QStringLiteral("threads\\t%1").arg(t), QStringLiteral("v%1").arg(i)), t * 100 + i);
}
