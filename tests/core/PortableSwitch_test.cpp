// The move of the settings and user files when portable mode is turned on and off: the
// settings are saved once at the new place and the store is bound there; a file the target
// already holds is renamed aside, never written over; a read-only target folder is reported
// and nothing at all is changed.
#include "core/DefaultPrefs.h"
#include "core/PortableSwitch.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace S = qx::settings;
using qx::core::PortableMove;
using qx::core::SwitchPortable;

namespace {

class PortableSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = qxtest::freshDir(QStringLiteral("local")) + QLatin1Char('/');
    program = qxtest::freshDir(QStringLiteral("program")) + QLatin1Char('/');
    qxtest::writeFile(local + QStringLiteral("QX.xml"), DefaultPrefsDocument());
    ASSERT_TRUE(prefs.LoadPrefsFromFile(local + QStringLiteral("QX.xml")));
    S::FrontEnd_Skin.set(prefs, QStringLiteral("Changed after the other pages"));
    qxtest::writeFile(local + QStringLiteral("QX.qxp"), "the playlist\n");
    qxtest::writeFile(local + QStringLiteral("ms.xml"), "<MEDIASETTINGS/>");
  }
  void TearDown() override {
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The settings a file holds, read by a store of its own (a bound store saves before it
  // reads another file).
  static QString skinIn(const QString &file, bool *portable = nullptr) {
    CXMLPrefs there;
    if (!there.LoadPrefsFromFile(file)) return QStringLiteral("<unreadable>");
    if (portable) *portable = S::App_Portable.get(there);
    return S::FrontEnd_Skin.get(there);
  }
  CXMLPrefs prefs;
  QString local, program;
};

TEST_F(PortableSwitchTest, OnAndOffMoveEverythingAndOverwriteNothing) {
  // A playlist the program folder already holds is kept aside.
  qxtest::writeFile(program + QStringLiteral("QX.qxp"), "an older playlist\n");
  QString error;
  QStringList moved;
  ASSERT_TRUE(SwitchPortable(&prefs, {local, program, program, true}, &error, &moved)) << error.toStdString();
  EXPECT_EQ(QDir::cleanPath(prefs.FileName()), QDir::cleanPath(program + QStringLiteral("QX.xml"))) << "the store is bound there";
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("QX.xml")));
  bool portable = false;
  EXPECT_EQ(skinIn(program + QStringLiteral("QX.xml"), &portable), QStringLiteral("Changed after the other pages"))
      << "saved with every change";
  EXPECT_TRUE(portable);
  EXPECT_EQ(qxtest::readFile(program + QStringLiteral("QX.qxp")), QByteArray("the playlist\n"));
  EXPECT_EQ(qxtest::readFile(program + QStringLiteral("QX.qxp.old")), QByteArray("an older playlist\n"));
  EXPECT_TRUE(QFile::exists(program + QStringLiteral("ms.xml")));
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("QX.qxp")));
  EXPECT_TRUE(QFile::exists(program + QStringLiteral("QX.portable")));

  // A later save goes to the new place.
  S::FrontEnd_Skin.set(prefs, QStringLiteral("Later"));
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(skinIn(program + QStringLiteral("QX.xml")), QStringLiteral("Later"));
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("QX.xml")));

  // And back; the local folder meanwhile got a settings file of its own: kept aside.
  qxtest::writeFile(local + QStringLiteral("QX.xml"), "<APP/>");
  ASSERT_TRUE(SwitchPortable(&prefs, {program, local, program, false}, &error)) << error.toStdString();
  EXPECT_EQ(qxtest::readFile(local + QStringLiteral("QX.xml.old")), QByteArray("<APP/>"));
  EXPECT_EQ(skinIn(local + QStringLiteral("QX.xml"), &portable), QStringLiteral("Later"));
  EXPECT_FALSE(portable);
  EXPECT_EQ(qxtest::readFile(local + QStringLiteral("QX.qxp")), QByteArray("the playlist\n"));
  EXPECT_EQ(qxtest::readFile(program + QStringLiteral("QX.qxp.old")), QByteArray("an older playlist\n"));
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("QX.portable")));
  EXPECT_FALSE(QFile::exists(program + QStringLiteral("QX.xml")));
}

TEST_F(PortableSwitchTest, AReadOnlyTargetIsReportedAndNothingChanges) {
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
  const QByteArray before = prefs.ToXml();
  QString error;
  EXPECT_FALSE(SwitchPortable(&prefs, {local, program, program, true}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(prefs.ToXml(), before);
  EXPECT_EQ(QDir::cleanPath(prefs.FileName()), QDir::cleanPath(local + QStringLiteral("QX.xml")));
  EXPECT_EQ(qxtest::readFile(local + QStringLiteral("QX.qxp")), QByteArray("the playlist\n"));
  EXPECT_TRUE(QFile::exists(local + QStringLiteral("QX.xml")));
  EXPECT_TRUE(QDir(program).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
