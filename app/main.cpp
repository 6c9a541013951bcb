// The player's program body (the player library's entry point): the whole life of the
// process, step by step.
#include "app/PlayerEntry.h"
#include "app/wiring/PlayerComposition.h"
#include "core/CmdParams.h"
#include "core/Core.h"
#include "core/ExitSaves.h"
#include "core/FileOpenServices.h"
#include "core/Modules.h"
#include "core/QXApplication.h"
#include "core/SingleInstance.h"
#include "core/SessionLog.h"
#include "playback/RendererPreload.h"
#include "platform/MediaReadPool.h"
#include "platform/MessageBus.h"
#include "platform/WriteLane.h"
#include "playlist/FolderWalk.h"

#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <chrono>
#include <clocale>
#include <functional>
#include <utility>

namespace {
// How long the process may take to end after the exit's saves (letting go of the engine and the
// modules, the session log's last lines) before it is ended as it stands. The saves take 0.55 s
// at most, and keeping what they gave up for the next start 0.2 s more: the process ends within
// 0.85 s of the saves' start, leaving 0.15 s for the request to arrive, the window to close and
// the system to end the process on a busy machine (with 0.4, 0.3 and 0.15 s here, exits of
// 1.02-1.12 s were seen there). Those steps take a few ms on a quiet machine.
constexpr int kExitAfterSavesMs = 100;
// The renderer library finds this entry point with dlsym; keep it linked.
[[maybe_unused]] auto *const kPostMessageEntry = &QX_PostMessage;

// Runs `step` once the event loop runs, ahead of the events posted during start-up, so these
// are handled after it as when it ran before the loop.
class TFirstStep : public QObject {
 public:
  explicit TFirstStep(std::function<void()> step) : step_(std::move(step)) {
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
  }
  bool event(QEvent *e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    std::exchange(step_, nullptr)();
    return true;
  }

 private:
  std::function<void()> step_;
};
// The folders given on the command line are listed on a worker while the player starts up:
// their walk, which begins after the start, then finds the listing made.
void ListCommandLineFoldersAhead(const QStringList &arguments) {
  TCmdParams params;
  params.ParseArgs(arguments);
  if (!params.GetValue(QStringLiteral("/SKIN")).isEmpty()) return;  // a skin to load, no files
  QStringList folders;
  for (const QString &f : params.FileArguments())
    if (!f.contains(QLatin1String("://")) && qx::platform::LookAtPath(f).isDir) folders << f;
  TFolderWalk::ListAhead(folders);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int QXPlayerMain(int argc, char **argv, unsigned launch,
                                                                          long long silentHolder) {
  TQXApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  // Before the renderer's load holds the loader's lock: a thread's start can wait for it.
  qx::platform::StartMediaReadThreadsAhead();
  TExitSaves::StartWatchAhead();
  qx::platform::StartWriteLaneAhead();
  ListCommandLineFoldersAhead(QCoreApplication::arguments());
  TAppProxy::StartChannelThreadAhead();
  StartSessionLogAhead();
  // The renderer library loads and starts on a worker while the rest starts up.
  StartRendererPreload();
  OpenSessionLog((launch & kLaunchReplacedHung) != 0);
  const qint64 holderFoundSilent = (launch & kLaunchHolderSilent) == 0 ? 0 : silentHolder > 0 ? silentHolder : -1;
  ComposePlayer(QCoreApplication::arguments(), holderFoundSilent, (launch & kLaunchReplacedHung) != 0);
  // Files handed over while the player starts act after its own command line (the first step
  // lets them go), in the order they came.
  if (Core->Proxy) Core->Proxy->HoldParams(true);

  Core->ShowGUI();
  LogMsg("=== Application has been shown");
  Core->LoadModules();
  // The command line is taken as the event loop's first step: a file it opens then opens as
  // every later one does, on a worker while the loop serves the window, and a request to end
  // meanwhile (the exit command, a termination signal) abandons that open.
  TFirstStep takeCommandLine([] {
    Core->ProcessCmdLine(QCoreApplication::arguments());
    // Its file plays once the renderer library has loaded; the files handed over meanwhile act
    // after that, in the order they came.
    const auto handOver = [] {
      if (!Core || AppClosing) return;
      if (Core->Proxy) Core->Proxy->HoldParams(false);
      Core->PlayParams();
    };
    if (Modules().whenRendererPreloadEnds) Modules().whenRendererPreloadEnds(handOver);
    else handOver();
    // Entries chosen into the play history that the last run could not record before it ended.
    if (FileOpenWindows *w = fileOpenWindows()) w->RecordPendingHistory();
    LogMsg("=== Application is responsible");
  });
  // A termination request during the start-up (a dialog was open) ends the player at once.
  app.Run();

  AppClosing = true;
  TExitSaves::LimitSaves();
  // The process ends soon after the exit's saves, whatever waits then on a file or on a thread
  // that a file holds (the list's jobs, the media reads, an engine stuck in an open): it ends
  // with _exit, which lets go of the channel's socket and the bus name with the process.
  TExitSaves::EndExitAfterSaves(std::chrono::milliseconds(kExitAfterSavesMs), [core = Core] { return core->ExitCode(); });
  Core->DeactivateProxy();
  Core->HideGUI();
  LogMsg("=== Application has been hidden");
  Core->FreeModules(true);
  try {
    Core->Destroy(true);  // ends the process
  } catch (...) {
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  return 0;
}
