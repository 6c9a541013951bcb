// The options dialog's controls that must act: the Interface page's lists, the settings pack of
// the category list, the System page's transfer buttons and progress, the information-text
// buttons of the on-screen display page.
#include "core/DefaultPrefs.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OSDPage.h"
#include "options/OptionsForm.h"
#include "options/SettingsPack.h"
#include "options/SystemPage.h"
#include "platform/Dialogs.h"

#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace P = qx::platform;
namespace S = qx::settings;
using namespace qx::options;

namespace {

// Stands in for the real dialogs so that no test waits for a user. A message is recorded and
// answered with its default button, and the open and save dialogs return whatever path the test
// put in openPath or savePath. Set the path before clicking the button that asks for it.
class ScriptedDialogs : public P::Dialogs {
 public:
  QStringList messages;
  QString savePath, openPath;
  P::DialogButton message(QWidget *, const QString &text, const QString &, P::DialogIcon, QList<P::DialogButton>,
                          P::DialogButton d) override {
    messages << text;
    return d;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return openPath; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return savePath; }
  QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Every test gets its own preferences, filled from the default document, and its own recording
// dialogs. The forms are locals of the test bodies, so they are gone before the prefs they point
// to.
class OptionsUse : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    // This hands out the address of a fixture member, so TearDown has to take it back before the
    // fixture is destroyed.
    P::setDialogs(&dialogs);
    // The flag lives outside the fixture. It is reset before and after each test so that one
    // test's value does not reach the next.
    RestartOnExit = false;
  }
  void TearDown() override {
    P::setDialogs(nullptr);
    RestartOnExit = false;
  }
  CXMLPrefs prefs;
  ScriptedDialogs dialogs;
};

TEST_F(OptionsUse, InterfaceListsOfferEveryValue) {
  OptionsForm form(&prefs);
  form.ShowPage(0);
  auto *open = qobject_cast<QComboBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbTypeOpenFile")));
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->count(), 5) << "0 player's dialog .. 4 a folder";
  // Items count from 0 but the translation keys from 1: item 0 shows PopupAdd.1 and item 4 shows
  // PopupAdd.5.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(open->itemText(i), Translate(QStringLiteral("PopupAdd.%1").arg(i + 1)));
  auto *tray = qobject_cast<QComboBox *>(form.Page(0)->Binder().Control(QStringLiteral("cbTray")));
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->count(), 4) << "mode 3: always in the tray, no taskbar button";
  // The language tab's button is not a second OK.
  auto *apply = form.Page(0)->findChild<QPushButton *>(QStringLiteral("btnApply"));
  ASSERT_NE(apply, nullptr);
  // Checked apart from the translation below, which alone would still pass if the translated text
  // were itself "OK".
  EXPECT_NE(apply->text(), QStringLiteral("OK"));
  EXPECT_EQ(apply->text(), Translate("CPInterface.ApplyLanguage"));
}

// A pack is a run of three-line entries: type word, key, value. Each case lists the pack, the
// expected return value and three settings afterwards, so a setting the pack should leave alone is
// checked against its default too.
TEST(SettingsPack, WritesKnownKeysByTypeUntilAnUnknownTypeWord) {
  struct Case {
    const char *name;
    const char *pack;
    // Counts the entries that were stored. One with an unknown key does not count, while one whose
    // value is not a number does, as 0.
    int written;
    int volume;        // "Sound.Volume" afterwards (50 by default)
    bool sticky;       // "FrontEnd.Sticky" (1 by default)
    const char *lang;  // "FrontEnd.Language"
  } cases[] = {
      {"all four types", "WRITEINTEGER\nSound.Volume\n40\nWRITEBOOL\nFrontEnd.Sticky\n0\nWRITESTRING\nFrontEnd.Language\n english \n",
       3, 40, false, "english"},
      {"words trimmed and case ignored", " writeinteger \r\n Sound.Volume \r\n 41 \r\n", 1, 41, true, "russian"},
      {"a bool other than 1 is false", "WRITEBOOL\nFrontEnd.Sticky\nyes\n", 1, 50, false, "russian"},
      {"not a number is 0", "WRITEINTEGER\nSound.Volume\nloud\n", 1, 0, true, "russian"},
      {"an unknown key is skipped", "WRITEINTEGER\nNo.Such.Key\n5\nWRITEINTEGER\nSound.Volume\n42\n", 1, 42, true, "russian"},
      {"an unknown type word ends it", "WRITEINTEGER\nSound.Volume\n43\nWRITEFLOAT\nFrontEnd.Sticky\n0\nWRITEBOOL\nFrontEnd.Sticky\n0\n",
       1, 43, true, "russian"},
      {"an incomplete last entry is ignored", "WRITEBOOL\nFrontEnd.Sticky\n0\nWRITEINTEGER\nSound.Volume\n", 1, 50, false,
       "russian"},
      {"blank lines count", "\nWRITEINTEGER\nSound.Volume\n44\n", 0, 50, true, "russian"},
  };
  // An unknown key costs only its own three lines, so the 42 after it is still stored. An unknown
  // type word stops the reading: 43 is stored, WRITEFLOAT ends the pack, and the valid WRITEBOOL
  // behind it leaves Sticky true. A leading blank line is itself read as a type word, hence 0
  // entries and a volume of 50.
  for (const Case &c : cases) {
    // Fresh preferences for each case, otherwise a volume stored by one would hide a missing write
    // in the next.
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    EXPECT_EQ(ApplySettingsPack(QByteArray(c.pack), &prefs), c.written) << c.name;
    EXPECT_EQ(S::Sound_Volume.get(prefs), c.volume) << c.name;
    EXPECT_EQ(S::FrontEnd_Sticky.get(prefs), c.sticky) << c.name;
    EXPECT_EQ(S::FrontEnd_Language.get(prefs), QLatin1String(c.lang)) << c.name;
  }
}

TEST_F(OptionsUse, SystemPageOffersOnlyWhatActsAndShowsTheExportProgress) {
  const QString program = qxtest::freshDir(QStringLiteral("program")) + QLatin1Char('/');
  const QString data = qxtest::freshDir(QStringLiteral("data")) + QLatin1Char('/');
  OptionsForm form(&prefs);
  form.ShowPage(kSystemPage);
  auto *page = static_cast<SystemPage *>(form.Page(kSystemPage));
  // The directories are set after the page exists, so the buttons' state must be worked out again
  // by calling UpdateHiddenOptions.
  page->exeDir = program;
  page->dataDir = data;
  EXPECT_EQ(page->findChild<QGroupBox *>(QStringLiteral("gbAutoUpdate")), nullptr) << "no update checker: no Updates group";
  for (const QString &key : page->WrittenKeys()) EXPECT_FALSE(key.startsWith(QLatin1String("Core.Notify"))) << key.toStdString();
  auto *bExport = page->findChild<QPushButton *>(QStringLiteral("BExport"));
  auto *bImport = page->findChild<QPushButton *>(QStringLiteral("BImport"));
  page->UpdateHiddenOptions();
  // isHidden asks about the button itself; isVisible would also be false merely because a parent
  // window is not shown.
  EXPECT_TRUE(bExport->isHidden()) << "no template beside the program";
  EXPECT_TRUE(bImport->isHidden());
  // Writing the template does not change the buttons by itself; the second UpdateHiddenOptions
  // call picks it up.
  qxtest::writeFile(page->TemplatePath(), QByteArray("Sound.Volume-WRITEINTEGER\n"));
  page->UpdateHiddenOptions();
  EXPECT_FALSE(bExport->isHidden());
  EXPECT_FALSE(bImport->isHidden());

  // The partial export tells its end below the buttons.
  dialogs.savePath = data + QStringLiteral("Mine.ini");
  // click() runs the handler before it returns, so the file and the progress text can be checked
  // straight away.
  page->findChild<QPushButton *>(QStringLiteral("pbtnExport"))->click();
  ASSERT_TRUE(QFile::exists(dialogs.savePath));
  auto *progress = page->findChild<QLabel *>(QStringLiteral("lbProgress"));
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->text(), Translate("Config.ErrorExport3"));
}

// The System page's imports as a user meets them with a hostile file: a ".dat" that turns the
// remote control on with a program of its own to start. The program is not taken, the user is
// told which lines were left out, and a FIFO chosen as the file is refused without hanging.
TEST_F(OptionsUse, SystemPageImportsTakeNoProgramAndNameWhatTheyLeaveOut) {
  const QString dir = qxtest::freshDir(QStringLiteral("import")) + QLatin1Char('/');
  OptionsForm form(&prefs);
  form.ShowPage(kSystemPage);
  auto *page = static_cast<SystemPage *>(form.Page(kSystemPage));
  page->exeDir = dir;
  page->dataDir = dir;
  // Remembered before any import, to prove later that the setting kept its value.
  const QString path = S::Modules_WinLIRC_Server_Path.get(prefs);
  dialogs.openPath = qxtest::writeFile(dir + "evil.dat",
                                       "WRITEBOOL\nModules.WinLIRC.Enabled\n1\n"
                                       "WRITEBOOL\nModules.WinLIRC.AutoLoad\n1\n"
                                       "WRITESTRING\nModules.WinLIRC.Server.Path\n" + dir.toUtf8() + "evil.sh\n");
  page->findChild<QPushButton *>(QStringLiteral("BImport"))->click();
  // Withholding goes entry by entry: the harmless setting from the same file is still applied.
  EXPECT_TRUE(S::Modules_WinLIRC_Enabled.get(prefs));
  EXPECT_FALSE(S::Modules_WinLIRC_AutoLoad.get(prefs));
  EXPECT_EQ(S::Modules_WinLIRC_Server_Path.get(prefs), path);
  // Both withheld entries share one message. The check is fatal because the lines below index
  // messages[0].
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].startsWith(Translate("Config.ImportWithheld")));
  EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("line 5: Modules.WinLIRC.AutoLoad starts a program")))
      << dialogs.messages[0].toStdString();
  EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("line 8: Modules.WinLIRC.Server.Path names a program")));

  // The partial import of the same entries.
  S::Modules_WinLIRC_Enabled.set(prefs, false);
  // Emptied so that the count below covers this import alone. Enabled was likewise set back to
  // false, so finding it true afterwards shows that this import wrote it.
  dialogs.messages.clear();
  // Here each key is a section of its own, and the message names the section instead of a line
  // number.
  dialogs.openPath = qxtest::writeFile(dir + "evil.ini",
                                       "[Modules.WinLIRC.Enabled]\nType=WRITEBOOL\nValue=1\n"
                                       "[Modules.WinLIRC.Server.Path]\nType=WRITESTRING\nValue=/bin/sh\n");
  page->findChild<QPushButton *>(QStringLiteral("pbtnImport"))->click();
  EXPECT_TRUE(S::Modules_WinLIRC_Enabled.get(prefs));
  EXPECT_EQ(S::Modules_WinLIRC_Server_Path.get(prefs), path);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("[Modules.WinLIRC.Server.Path]: Modules.WinLIRC.Server.Path names")))
      << dialogs.messages[0].toStdString();

  // A FIFO chosen as the file (no writer: an import that opened it would hang here).
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "fifo.dat").constData(), 0600), 0);
  dialogs.messages.clear();
  dialogs.openPath = dir + "fifo.dat";
  page->findChild<QPushButton *>(QStringLiteral("BImport"))->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("not a regular file"))) << dialogs.messages[0].toStdString();
}

TEST_F(OptionsUse, InformationTextButtonsClearAndPutTheDefault) {
  OptionsForm form(&prefs);
  form.ShowPage(8);
  OptionsPage *page = form.Page(8);
  auto *text = page->findChild<QPlainTextEdit *>(QStringLiteral("mmInfoStr"));
  ASSERT_NE(text, nullptr);
  // The buttons act while the information text is on.
  qobject_cast<QCheckBox *>(page->Binder().Control(QStringLiteral("cbInfoEnabled")))->setChecked(true);
  // Gives the clear button something to remove, so that the empty text below is its doing.
  text->setPlainText(QStringLiteral("{FILENAME}"));
  page->findChild<QPushButton *>(QStringLiteral("mmInfoClear"))->click();
  EXPECT_TRUE(text->toPlainText().isEmpty());
  page->findChild<QPushButton *>(QStringLiteral("mmInfoDef"))->click();
  // {AUDIOFORMAT} was not in the text typed above, so finding it shows that the default was put in
  // and not the earlier text restored.
  EXPECT_TRUE(text->toPlainText().contains(QLatin1String("{AUDIOFORMAT}"))) << text->toPlainText().toStdString();
}

}  // namespace
