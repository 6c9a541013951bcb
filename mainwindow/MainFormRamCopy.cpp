// The main form's copy of the playing file into the RAM disk: started when a new file plays,
// inserted after the playing entry and played once complete, deleted with its entry when the
// next copy starts and at exit.
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainFormDesktop.h"
#include "mainwindow/RamCopy.h"
#include "playlist/PlayList.h"

#include <QTimer>

namespace S = qx::settings;

namespace {
QString ramDiskRoot() {
  return TRamCopy::RamDiskRoot(Core && Core->Prefs ? S::Zarar_RamFolder.get(Core->Prefs) : QString());
}
}  // namespace

void TfrMain::createRamCopy() {
  TRamCopy::Hooks hooks;
  hooks.progress = [](const TRamCopy::Progress &p) {
    if (Core && Core->Prefs && S::Zarar_ShowRamProgres.get(Core->Prefs)) Core->ShowOSD(TRamCopy::ProgressText(p));
  };
  hooks.done = [this](const QString &target) { ramCopyDone(target); };
  hooks.failed = [](const QString &why) {
    if (Core) Core->ShowOSD(Translate("RamCopy.Failed") + QStringLiteral(" (") + why + QLatin1Char(')'));
  };
  desktop_->ramCopy = std::make_unique<TRamCopy>(std::move(hooks));
}

void TfrMain::StartRamCopy() {
  if (!desktop_ || !desktop_->ramCopy) return;
  QString previous;
  desktop_->ramCopy->Start(static_cast<const TfrMain *>(this)->CurrentFileName(), ramDiskRoot(), &previous);
  if (!previous.isEmpty()) removeRamCopyEntry(previous);
}

void TfrMain::removeRamCopyEntry(const QString &path) {
  TPlayList *l = PlayListObject();
  if (!l) return;
  const int i = l->IndexOfEntry(path);
  if (i < 0) return;
  l->Delete(i);
  refreshPlayListView();
}

void TfrMain::ramCopyDone(const QString &target) {
  TPlayList *l = PlayListObject();
  if (!l) return;
  if (!l->Contains(target)) {
    l->AddList({target}, dplEnd);
    const int playing = l->PlayingIndex();
    if (playing >= 0 && l->Count() > 0) l->Move(l->Count() - 1, playing + 1);
    refreshPlayListView();
  }
  if (!l->Contains(target)) return;
  QTimer::singleShot(1000, this, [this, target] {
    // A newer copy or the exit in the meantime makes this one stale.
    if (!desktop_ || !desktop_->ramCopy || desktop_->ramCopy->LastCopy() != target) return;
    TPlayList *list = PlayListObject();
    if (!list) return;
    const int i = list->IndexOfPath(target);
    if (i < 0) return;
    if (Core) Core->ShowOSD(QStringLiteral("Start Ram-Disk"));
    list->PlayIndex(i, -1, true);
  });
}

void TfrMain::StopWorkerThreads() {
  if (!desktop_) return;
  desktop_->timerDeleteFile.stop();
  if (!desktop_->ramCopy) return;
  // Also with "Zarar.RamVirtual" turned off since the copy: nothing stays behind in memory.
  desktop_->ramCopy->Stop(2000);
  const QString copy = desktop_->ramCopy->DeleteLastCopy();
  if (!copy.isEmpty()) {
    LogMsgW(QStringLiteral("TfrMain.StopWorkerThreads: deleted ") + copy);
    removeRamCopyEntry(copy);
  }
}
