// The player's program body (the player library's entry point): the whole life of the
// process, step by step.
#include "app/PlayerEntry.h"
#include "app/wiring/PlayerComposition.h"
#include "core/Core.h"
#include "core/QXApplication.h"
#include "core/SessionLog.h"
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
  ComposePlayer(QCoreApplication::arguments());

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
