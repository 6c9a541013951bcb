#pragma once
// The built-in default settings, the first start and the settings reset.
//
// Start-up sequence of the core object:
//
//   PrefsHooks hooks;                 // fill in what the core knows (all optional)
//   hooks.dataDir = GetDataDir();     // the folder of "QX.xml"
//   hooks.reloadLang = [this](const QString &name) { ReloadLang(); };
//   LoadPrefs(Prefs, hooks.dataDir, hooks);   // file, or the defaults + first-start questions
//   ... load the language ...
//   UpgradePrefs(Prefs, hooks);               // another build wrote the file: reset
//
// The options dialog's "defaults" button and any later reset call InitPrefs(Prefs, hooks).
//
// Before settings from a file are replaced by the defaults (the file cannot be parsed, or
// another build wrote it), the old file is kept as "QX.xml.old" beside it.
//
// The first-start dialog is reached through SetStartOptsAsker() (the main-window library
// registers its TfrmStartOpts). Without an asker, or with QX_FIRST_START=default in the
// environment, the dialog's defaults are taken without showing anything.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CXMLPrefs;

// The resource path of the default settings document.
inline constexpr const char kDefaultPrefsResource[] = ":/defaults/QX.xml";
// The settings file's name in the data folder.
inline constexpr const char kPrefsFileName[] = "QX.xml";
// Suffix of the copy kept before a reset replaces a settings file.
inline constexpr const char kPrefsBackupSuffix[] = ".old";

// The default settings document as stored in the program (UTF-8 with BOM).
QByteArray DefaultPrefsDocument();

// --- First-start questions -----------------------------------------------------------------
// What the dialog is asked (texts in the order of TfrmStartOpts::SetTexts) and preselects.
struct StartOptsQuestion {
  QStringList texts;  // 12 texts: caption, options title, later2, later1, default, go, skins,
                      // codecs internal, codecs external, codecs title, options app, options system
  bool portable = false;
  bool internalCodecs = true;
  QString currentSkin;
  QString programDir;  // where "Skins" and "QX.portable" are looked for
};
// The answers; the defaults are those of the dialog's "default" button.
struct StartOptsAnswers {
  bool portable = false;
  bool internalCodecs = true;
  QString skinName = QStringLiteral(" <GI_skin> ");
  bool accepted = false;
  bool defaulted = true;
};
using StartOptsAsker = std::function<StartOptsAnswers(const StartOptsQuestion &)>;
// Installs the first-start dialog (an empty function removes it).
void SetStartOptsAsker(StartOptsAsker asker);
// Asks through the installed dialog, or answers with the defaults (no dialog installed, or
// QX_FIRST_START=default).
StartOptsAnswers AskStartOptions(const StartOptsQuestion &question);

// --- What the core lends to the reset --------------------------------------------------------
struct PrefsHooks {
  // The program folder ("Langs", "Skins", "QX.portable"); empty: qx::platform::programDir().
  QString programDir;
  // The data folder outside portable mode; empty: qx::platform::userDataRoot().
  QString dataDir;
  // The data folder for a portable choice (the core's GetDataDir with the user's choice).
  // Empty: the program folder when portable and writable, else dataDir.
  std::function<QString(bool portable)> dataDirFor;
  // Loads the language just stored in "FrontEnd.Language" (the core's ReloadLang).
  std::function<void(const QString &languageName)> reloadLang;
  // Language text of a key for the dialog's texts; empty function: the key itself.
  std::function<QString(const QString &key)> translate;
  // Receives the chosen skin (the core's CurrentSkinName).
  std::function<void(const QString &skinName)> setCurrentSkin;
  // The user's pictures folder; empty: the standard pictures location (or home).
  QString picturesDir;
};

// Loads "QX.xml" of `dataDir` into `prefs` (creating the folder when missing). A missing or
// unparsable file gives the defaults through InitPrefs (an unparsable one is kept as
// "QX.xml.old" first). True when the settings came from the file.
bool LoadPrefs(CXMLPrefs &prefs, const QString &dataDir, const PrefsHooks &hooks = {});

// The settings file the last LoadPrefs could not parse (empty when it parsed or was missing),
// for telling the user once the window and the language are there. Taking it clears it. `kept`
// gets the copy kept of it ("<file>.old"), or, when none could be kept (a FIFO or device in its
// place, a file that does not answer), why the file was not read.
QString TakeUnreadablePrefsFile(QString *kept = nullptr);

// Replaces `prefs` by the defaults, asks the first-start questions, adjusts the defaults to
// the machine and saves them as "QX.xml" in the chosen data folder (binding `prefs` to it).
// When that folder cannot be written, the failure is logged and the defaults stay in memory.
// Afterwards prefs.FileName() tells where the settings live (the program folder after a
// portable choice). Keep the same hooks for later resets (options dialog, broken settings).
void InitPrefs(CXMLPrefs &prefs, const PrefsHooks &hooks = {});

// Resets the settings when the root's "build" differs from this program's build (a missing
// build counts as different); the old file is kept as "QX.xml.old". True when reset.
bool UpgradePrefs(CXMLPrefs &prefs, const PrefsHooks &hooks = {});

// The language name for a QLocale language (the first start's choice); "English" for any
// language without its own name.
QString LanguageNameForLocale(int qlocaleLanguage);
