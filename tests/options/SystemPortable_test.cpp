// The portable box of the System page through the options dialog: a program folder that is
// read-only gives one message and loses nothing; a writable one receives the settings after
// every page was stored, and the dialog asks for a restart.
#include "core/Core.h"
#include "core/DefaultPrefs.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "options/SystemPage.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// The recorder takes the place of the program's dialogs, so no window waits for an answer and the
// messages can be counted. Each test builds scratch folders, lets the form create the page, and
// then points the page's folders at them before ApplyAll, which does the moving. The installed
// dialogs and RestartOnExit are global, so each test sets them at its start and puts them back at
// its end.
class Recorder : public P::Dialogs {
 public:
  QStringList messages;
  // Answers with the default button, as if the user had just pressed Enter.
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton def) override {
    messages << text;
    return def;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

TEST(SystemPagePortable, AReadOnlyProgramFolderGivesOneMessageThenAWritableOneTakesTheFiles) {
  Recorder dialogs;
  P::setDialogs(&dialogs);
  RestartOnExit = false;
  // The slash at the end is needed because file names are appended directly.
  const QString local = qxtest::freshDir(QStringLiteral("local")) + QLatin1Char('/');
  const QString program = qxtest::freshDir(QStringLiteral("program")) + QLatin1Char('/');
  qxtest::writeFile(local + QStringLiteral("QX.xml"), DefaultPrefsDocument());
  qxtest::writeFile(local + QStringLiteral("QX.qxp"), "the playlist\n");
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(local + QStringLiteral("QX.xml")));
  const QByteArray before = qxtest::readFile(local + QStringLiteral("QX.xml"));
  // The folder can still be listed and entered, but no file can be created in it.
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

  // Both passes share one settings object, so the refused attempt must leave it fit for the
  // second. The writable pass has to come last, since it moves the files away.
  for (bool writable : {false, true}) {
    if (writable) ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    OptionsForm form(&prefs);
    form.ShowPage(7);
    auto *page = static_cast<SystemPage *>(form.Page(7));
    // Set after ShowPage, because the page does not exist before it, and ahead of ApplyAll, so
    // that only scratch folders are touched.
    page->dataDir = local;
    page->exeDir = program;
    page->localDir = local;
    auto *box = page->findChild<QCheckBox *>(QStringLiteral("cbMultiUser"));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    // The result tells whether the settings could be moved: false on the first pass, true on the
    // second.
    EXPECT_EQ(form.ApplyAll(), writable);
    if (!writable) {
      EXPECT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(qxtest::readFile(local + QStringLiteral("QX.xml")), before) << "nothing lost";
      EXPECT_EQ(qxtest::readFile(local + QStringLiteral("QX.qxp")), QByteArray("the playlist\n"));
      // The box was checked, yet the setting must not claim portable mode when the move failed.
      EXPECT_FALSE(S::App_Portable.get(prefs));
      EXPECT_FALSE(RestartOnExit);
    }
  }
  // Still the one message of the first pass; the successful move is silent.
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(RestartOnExit);
  // The open settings object now belongs to the new file, so later saves go there. Both paths are
  // cleaned so that only real differences count.
  EXPECT_EQ(QDir::cleanPath(prefs.FileName()), QDir::cleanPath(program + QStringLiteral("QX.xml")));
  EXPECT_EQ(qxtest::readFile(program + QStringLiteral("QX.qxp")), QByteArray("the playlist\n"));
  EXPECT_TRUE(QFile::exists(program + QStringLiteral("QX.portable")));
  // The settings file is moved, not copied.
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("QX.xml")));
  RestartOnExit = false;
  // The recorder is a local object, so the global pointer is cleared before it goes away.
  P::setDialogs(nullptr);
}

// "QX.portable" in the data folder: the box shows portable mode and the setting takes it
// (unsaved), so OK moves nothing.
TEST(SystemPagePortable, TheMarkerInTheDataFolderShowsPortableModeAndOkMovesNothing) {
  Recorder dialogs;
  P::setDialogs(&dialogs);
  RestartOnExit = false;
  const QString data = qxtest::freshDir(QStringLiteral("data")) + QLatin1Char('/');
  const QString program = qxtest::freshDir(QStringLiteral("program")) + QLatin1Char('/');
  qxtest::writeFile(data + QStringLiteral("QX.xml"), DefaultPrefsDocument());
  // The file is empty: its presence alone is the sign.
  qxtest::writeFile(data + QStringLiteral("QX.portable"), "");
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(data + QStringLiteral("QX.xml")));
  // Makes sure that the true found further down comes from the marker and not from the stored
  // settings.
  ASSERT_FALSE(S::App_Portable.get(prefs));
  OptionsForm form(&prefs);
  form.ShowPage(7);
  auto *page = static_cast<SystemPage *>(form.Page(7));
  page->dataDir = page->localDir = data;
  // A different folder from the data folder, so a move started by mistake would leave files here.
  page->exeDir = program;
  // ShowPage loaded the page before the folders were set, so it has to load again to see the
  // marker.
  page->LoadSettings();
  EXPECT_TRUE(page->findChild<QCheckBox *>(QStringLiteral("cbMultiUser"))->isChecked());
  EXPECT_TRUE(S::App_Portable.get(prefs));
  EXPECT_TRUE(form.ApplyAll());
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("QX.xml"))) << "nothing moved";
  // Neither the settings nor a marker may have been written here.
  EXPECT_TRUE(QDir(program).isEmpty());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  RestartOnExit = false;
  P::setDialogs(nullptr);
}

}  // namespace
