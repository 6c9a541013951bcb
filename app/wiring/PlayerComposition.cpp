#include "app/wiring/PlayerComposition.h"

#include "app/wiring/MainFormModules.h"
#include "commands/AppLogic.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "mainwindow/MainForm.h"
#include "openwindows/FileOpenWindowsImpl.h"
#include "options/OptionsForm.h"
#include "platform/DialogStacking.h"
#include "platform/RegistryStore.h"

TCore *ComposePlayer(const QStringList &arguments, qint64 holderFoundSilent, bool replacedHung) {
  // The settings store's messages are captioned as the player's other messages.
  qx::platform::RegistryStore::setMessageCaption(QStringLiteral("Velvane message"));
  // A dialog opened from the advanced playlist (or another window kept on top) shows above it.
  qx::platform::keepDialogsAboveTheirWindow();
  RegisterMainFormModules();
  // The address dialog and the about box share the main window's network access, so the proxy
  // probe runs once per process.
  RegisterFileOpenWindows([]() -> qx::net::Internet * {
    auto *form = dynamic_cast<TfrMain *>(frMain);
    return form ? &form->Internet() : nullptr;
  });
  setOptionsDialogFactory([]() -> OptionsDialog * {
    return new qx::options::OptionsForm(CorePrefs(), frMain ? frMain->Widget() : nullptr);
  });

  Core = new TCore(arguments);
  Core->HolderFoundSilent = holderFoundSilent;
  Core->ReplacedCopyHung = replacedHung;
  Core->PostCreate();
  InstallCmdLineSteps();

  // The main window is created hidden; the core shows it with its skin.
  MainWindowServices *window = Modules().makeMainWindow();
  frMain = window;
  if (auto *form = dynamic_cast<TfrMain *>(window)) form->SetCommandLineSwitches(arguments);
  return Core;
}
