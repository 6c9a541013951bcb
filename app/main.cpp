// The player's program body (the player library's entry point): the whole life of the
// process, step by step.
#include "app/PlayerEntry.h"
#include "commands/AppLogic.h"
#include "core/Core.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "core/QXApplication.h"
#include "core/SessionLog.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormModules.h"
#include "openwindows/FileOpenWindowsImpl.h"
#include "options/OptionsForm.h"
#include "playback/RendererPreload.h"
#include "platform/MessageBus.h"

#include <QMetaObject>
#include <clocale>

namespace {
// The renderer library finds this entry point with dlsym; keep it linked.
[[maybe_unused]] auto *const kPostMessageEntry = &QX_PostMessage;
}  // namespace

extern "C" __attribute__((visibility("default"))) int QXPlayerMain(int argc, char **argv) {
  TQXApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  // The renderer library loads and starts on a worker while the rest starts up.
  StartRendererPreload();
  OpenSessionLog();
  RegisterMainFormModules();
  RegisterFileOpenWindows();
  setOptionsDialogFactory([]() -> OptionsDialog * {
    return new qx::options::OptionsForm(CorePrefs(), frMain ? frMain->Widget() : nullptr);
  });

  TCore *core = new TCore(QCoreApplication::arguments());
  Core = core;
  Core->PostCreate();
  InstallCmdLineSteps();

  // The main window is created hidden; the core shows it with its skin.
  MainWindowServices *window = Modules().makeMainWindow ? Modules().makeMainWindow() : nullptr;
  frMain = window;
  if (auto *form = dynamic_cast<TfrMain *>(window))
    form->SetCommandLineSwitches(QCoreApplication::arguments());
  if (!window) LogMsg(" MainWindow absent");

  Core->ShowGUI();
  LogMsg("=== Application has been shown");
  Core->LoadModules();
  Core->ProcessCmdLine(QCoreApplication::arguments());

  LogMsg("=== Application is responsible");
  app.exec();

  AppClosing = true;
  Core->DeactivateProxy();
  Core->HideGUI();
  LogMsg("=== Application has been hidden");
  Core->FreeModules();

  try {
    Core->Destroy(true);  // ends the process
  } catch (...) {
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  return 0;
}
