// The main form's desktop parts: play history and media history.
#include "mainwindow/MainFormDesktop.h"

#include "commands/AppLogic.h"
#include "core/CmdLineHandoff.h"
#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/PowerControl.h"
#include "core/LanguageManager.h"
#include "core/ModelNames.h"
#include "core/PlayHistory.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SingleInstance.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MissingFiles.h"
#include "mainwindow/MouseWheel.h"
#include "mainwindow/RamCopy.h"
#include "mainwindow/Scheduler.h"
#include "mainwindow/SchedulerWindow.h"
#include "core/ModelManager.h"
#include "platform/Dialogs.h"
#include "platform/SpareThreads.h"
#include "platform/WriteLane.h"
#include "mainwindow/ShutdownForm.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

namespace S = qx::settings;

// Builds and runs the parts of the main form that talk to the desktop: play history, media
// history, the MPRIS controls, the scheduler, the shutdown countdown and the missing-file check.
// createDesktop makes the shared TMainDesktop and wires its timers and hooks, so the other methods
// test desktop_ or rely on a caller that has. Once a second Timer1000Timer feeds the recorder, and
// a play it returns goes through UpdatePlayHistory to the writer's worker. The media history is
// loaded on another worker, and MediaHistory waits for that load before handing the object out.
TMainDesktop::TMainDesktop(const QString &dataDir)
    : dataDir(dataDir), historyWriter(dataDir + QStringLiteral("History.ini")), media(dataDir + QStringLiteral("MH.txt")) {
  timer1000.setInterval(1000);
}

// File names are appended directly, so the folder must end with a separator: "D:/qx/" gives
// "D:/qx/History.ini", while "D:/qx" would give "D:/qxHistory.ini". An empty folder keeps the
// present paths, and an unchanged one costs only the comparison.
void TMainDesktop::FollowDataDir(const QString &now) {
  if (now.isEmpty() || now == dataDir) return;
  dataDir = now;
  historyWriter.SetPath(now + QStringLiteral("History.ini"));
  media.SetPath(now + QStringLiteral("MH.txt"));
}

// The load worker holds a plain pointer to the media member, and destroying a QFuture does not
// wait for its task. Waiting in the body keeps the member alive until the worker is done, because
// members are destroyed only after the body ends.
TMainDesktop::~TMainDesktop() { mediaFirstLoad.waitForFinished(); }

void TfrMain::createDesktop() {
  desktop_ = std::make_unique<TMainDesktop>(Core ? Core->GetDataDir() : QString());
  connect(&desktop_->timer1000, &QTimer::timeout, this, &TfrMain::Timer1000Timer);
  // The media history is read while the window goes on being made.
  const int max = Core && Core->Prefs ? S::MediaHistory_Max.get(Core->Prefs) : 10;
  // The maximum is read from the settings before the worker starts and is captured by value, so
  // the task touches nothing of the form except this one object.
  TMediaHistory *media = &desktop_->media;
  desktop_->mediaFirstLoad = QtConcurrent::run(qx::platform::LongJobPool(), [media, max] { media->Load(max); });
  // The desktop's player controls arrive over MPRIS; they act whatever the media-key setting
  // says, which governs the keyboard's media keys only.
  TMprisService::Hooks mpris;
  mpris.mediaKey = [this](int command) {
    if (wheel_) wheel_->MediaCommand(command);
  };
  mpris.raise = [this] { BringToFront(); };
  mpris.position = [this]() -> qint64 {
    TDirectShowHelper *f = Facade();
    return f && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty() ? f->Position() : -1;
  };
  // An unknown length is reported as -1, and that covers no loaded file, a zero or negative
  // duration, and values from kUnknownDuration upwards.
  mpris.duration = [this]() -> qint64 {
    TDirectShowHelper *f = Facade();
    if (!f || static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty()) return -1;
    const std::int64_t dur = f->Duration();
    return dur > 0 && dur < kUnknownDuration ? qint64(dur) : -1;
  };
  mpris.seek = [this](qint64 ms) {
    TDirectShowHelper *f = Facade();
    if (!f || static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty()) return;
    // A length of zero or less skips the range check, so the seek still goes through. With a
    // duration of 60000, a seek to 60000 is carried out and one to 60001 is ignored.
    const std::int64_t dur = f->Duration();
    if (dur > 0 && ms > dur) return;  // beyond the end: nothing, as the desktop's clients expect
    f->SetPosition(ms);
  };
  mpris.stop = [] {
    if (Core && Core->Center) Core->Center->Execute(Cmd::Stop);
  };
  mpris.volume = [] { return Core ? Core->GetVolume() : 0; };
  mpris.setVolume = [this](int value) {
    if (!Core) return;
    Core->SetVolume(value);
    // The volume is read back from Core instead of passing on the requested value, so the playlist
    // window shows what Core actually holds.
    if (AdvancedPlayListExists()) SetAdvancedPlayListVolume(Core->GetVolume());
  };
  mpris.rate = []() -> double {
    TPlayer *p = TfrMain::PlayerObject();
    return p && p->Video() ? double(p->Video()->GetRate()) : 0.0;
  };
  mpris.setRate = [this](double rate) {
    if (TDirectShowHelper *f = Facade(); f && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty())
      f->SetRate(true, float(rate));
  };
  // A file opened over MPRIS goes the way of a file handed over by a second start (the same
  // queue and command line), so the settings for handed-over files apply to it alike.
  mpris.openFile = [](const QString &path) {
    if (!Core || AppClosing) return;
    // The first argument is the program's own path, as on a real command line, so the file stands
    // second.
    const QStringList args{QCoreApplication::applicationFilePath(), path};
    if (!Core->Proxy) {
      Core->ProcessCmdLine(args);
      return;
    }
    // The text must be queued before PlayParams is called, since that call works on what has been
    // queued.
    Core->Proxy->AddParam(BuildHandoffText(QDateTime::currentDateTime(), QDir::currentPath(), args));
    Core->PlayParams();
  };
  // The hooks go in before Start, so the service has them from the moment it can receive a
  // request.
  desktop_->mpris.SetHooks(std::move(mpris));
  desktop_->mpris.Start();
  // This timer is only set up and connected here; the battery and missing-file timers below are
  // started at once.
  desktop_->tmrCPU.setInterval(1000);
  connect(&desktop_->tmrCPU, &QTimer::timeout, this, &TfrMain::TmrCPUTimer);
  desktop_->tmrBattery.setInterval(10000);
  connect(&desktop_->tmrBattery, &QTimer::timeout, this, &TfrMain::TmrBatteryTimer);
  desktop_->tmrBattery.start();
  desktop_->timerDeleteFile.setInterval(600000);
  connect(&desktop_->timerDeleteFile, &QTimer::timeout, this, &TfrMain::CheckMissingFiles);
  desktop_->timerDeleteFile.start();
  createRamCopy();
  RefreshCPUUsage();
  createScheduler();
  createMonitorSaver();
}

// The scheduler acts on the player only through these hooks, each of which looks up Core or the
// playlist when it is called and does nothing if that is absent. The scheduler object must be
// stored before schedulerWindow() is called, because the window takes a reference to it.
void TfrMain::createScheduler() {
  TScheduler::Hooks hooks;
  hooks.execute = [](int command) {
    if (Core) Core->ExecuteCommand(command);
  };
  hooks.playerState = [this] { return PlayerState(); };
  hooks.playFile = [](const QString &path) {
    TPlayList *l = PlayListObject();
    if (!l) return;
    l->AddList({path}, dplSingle, QString());
    if (l->Count() > 0) l->PlayIndex(l->Count() - 1, -1, true);
  };
  // Unlike playFile, this adds nothing: a path that is no longer in the playlist is skipped.
  hooks.playEntry = [](const QString &path) {
    TPlayList *l = PlayListObject();
    if (l && l->Contains(path)) l->PlayIndex(l->IndexOfPath(path), -1, true);
  };
  hooks.setVolume = [](int volume) {
    if (Core) Core->SetVolume(volume);
  };
  hooks.changed = [this] {
    UpdateCaption(QString());
    setSchedulerModel();
  };
  desktop_->scheduler = std::make_unique<TScheduler>(Core ? Core->Prefs.get() : nullptr, std::move(hooks));
  // A kept schedule goes on where the last run left it.
  if (Core && Core->Prefs && S::Scheduler_SaveState.get(Core->Prefs)) {
    // This creates the window without showing it, so that the kept settings are loaded before the
    // scheduler starts.
    schedulerWindow()->LoadFromSettings();
    desktop_->scheduler->Start();
    setSchedulerModel();
  }
}

// The model is 1 when either the power-off or the alarm is enabled, and 0 when both are off.
void TfrMain::setSchedulerModel() {
  if (!Core || !Core->MdlMgr || !Core->Prefs) return;
  ModelUpdateScope scope;
  Core->MdlMgr->SetInt(QString::fromLatin1(Model::Scheduler),
                       S::Scheduler_PowerOff_Enabled.get(Core->Prefs) || S::Scheduler_Alarma_Enabled.get(Core->Prefs) ? 1 : 0);
}

// Creates the window at the first call and returns the same one afterwards. The QPointer turns
// null if the window is destroyed, and the next call then makes a new one.
TfrScheduler *TfrMain::schedulerWindow() {
  if (desktop_->schedulerWindow) return desktop_->schedulerWindow;
  TfrScheduler::Hooks hooks;
  // Names and paths are gathered in the same playlist order, so index i means the same entry in
  // both lists as long as the playlist has not changed between the calls.
  hooks.playlistNames = [] {
    QStringList out;
    if (TPlayList *l = PlayListObject())
      for (int i = 0; i < l->Count(); ++i) {
        const TPlayEntry *e = l->Entries.At(i);
        out << (e->Title.isEmpty() ? e->Name() : e->Title);
      }
    return out;
  };
  hooks.playlistPaths = [] {
    QStringList out;
    if (TPlayList *l = PlayListObject())
      for (int i = 0; i < l->Count(); ++i) out << l->Entries.At(i)->FullPath;
    return out;
  };
  hooks.browseFile = [this] {
    TPlayList *l = PlayListObject();
    // The playlist separates its patterns with semicolons, while a Qt file filter wants spaces:
    // "*.mp3;*.ogg" becomes "*.mp3 *.ogg" inside the brackets.
    const QString filter = Translate("Forms.OpenDialog.SupportedExtensions0") + QStringLiteral(" (") +
                           (l ? l->FilterTexts().value(2) : QStringLiteral("*.*")).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                           QLatin1Char(')');
    return qx::platform::dialogs().openFile(desktop_->schedulerWindow, Translate(CommandLangKey(Cmd::Scheduler)), QString(), filter);
  };
  hooks.scheduled = [this](bool) { setSchedulerModel(); };
  hooks.captionChanged = [this] { UpdateCaption(QString()); };
  desktop_->schedulerWindow = new TfrScheduler(Core ? Core->Prefs.get() : nullptr, *desktop_->scheduler, std::move(hooks), nullptr);
  return desktop_->schedulerWindow;
}

// The settings are loaded only when a hidden window is about to be shown. A visible one is just
// brought forward, which leaves its fields as the user has them.
void TfrMain::ShowScheduler() {
  if (!desktop_ || !desktop_->scheduler) return;
  TfrScheduler *w = schedulerWindow();
  if (w->isVisible()) {
    w->raise();
    w->activateWindow();
    return;
  }
  w->LoadFromSettings();
  w->show();
  w->raise();
  w->activateWindow();
}

bool TfrMain::RaiseSchedulerIfShown() {
  TfrScheduler *w = desktop_ ? desktop_->schedulerWindow : nullptr;
  if (!w || !w->isVisible()) return false;
  w->raise();
  w->activateWindow();
  return true;
}

void TfrMain::StartPowerOffTimer() {
  if (desktop_ && desktop_->scheduler) desktop_->scheduler->Start();
}

void TfrMain::StopPowerOffTimer() {
  if (desktop_ && desktop_->scheduler) desktop_->scheduler->StopPowerOff();
}

namespace {
int historyMinimum() {
  // The settings cache keeps it within 10..3600; read here at each second as the setting may
  // change while the player runs.
  const int m = Core && Core->Prefs ? S::History_PlayTimeHistory.get(Core->Prefs) : 30;
  // A stored 5 counts as 10 and a stored 9999 as 3600; without settings the value is 30.
  return std::clamp(m, 10, 3600);
}
bool historyEnabled() { return Core && Core->Prefs && S::History_EnableHistory.get(Core->Prefs); }
}  // namespace

void TfrMain::Timer1000Timer() {
  if (!desktop_) return;
  // This comes before the history checks, so the taskbar state is refreshed even with the history
  // switched off or no file loaded.
  UpdateTaskbarState();
  TPlayHistoryRecorder::Tick t;
  t.enabled = historyEnabled();
  if (!t.enabled) return;
  t.minimum = historyMinimum();
  t.file = static_cast<const TfrMain *>(this)->CurrentFileName();
  if (t.file.isEmpty()) return;
  t.playerState = PlayerState();
  if (TPlayList *l = PlayListObject()) {
    const int i = l->PlayingIndex();
    if (i >= 0 && i < l->Count())
      if (const TPlayEntry *e = l->Entries.At(i)) t.section = e->MediaKey;
  }
  // The playing entry's key comes first; the player's own key stands in when no entry is playing
  // or the entry has none.
  if (t.section.isEmpty())
    if (TPlayer *p = PlayerObject()) t.section = p->MediaKey();
  if (auto w = desktop_->recorder.OnTick(t)) UpdatePlayHistory(*w);
}

void TfrMain::UpdatePlayHistory(const THistoryWrite &w) {
  if (w.section.isEmpty() || !desktop_) return;
  if (Core) desktop_->FollowDataDir(Core->GetDataDir());
  // The time is taken now, when the play is queued, and not when the worker gets to write it.
  desktop_->historyWriter.Add({w.section, w.path, w.seconds, QDateTime::currentDateTime()});
}

// Hands over the play the recorder is still counting, if it yields one. Without `wait` the method
// returns once that is queued.
void TfrMain::FlushPlayHistory(bool wait) {
  if (!desktop_) return;
  if (auto w = desktop_->recorder.Flush(historyEnabled(), historyMinimum())) UpdatePlayHistory(*w);
  // Waited for no longer than a save of the player's files is: the file may not answer.
  if (wait && !qx::platform::WaitForWrite([this](int ms) { return desktop_->historyWriter.Wait(ms); }, -1))
    LogMsgW(QStringLiteral("!The play history does not answer: the plays not written yet wait for it"));
}

void TfrMain::UpdatePlayHistoryOnExit() {
  const int state = PlayerState();
  if (state == 1 || state == 3 || state == 4) FlushPlayHistory(true);
}

TMediaHistory *TfrMain::MediaHistory() {
  if (!desktop_) return nullptr;
  // The wait must come before FollowDataDir, which changes the path of the object the worker may
  // still be loading. Callers can therefore block here early in the run.
  desktop_->mediaFirstLoad.waitForFinished();
  if (Core) desktop_->FollowDataDir(Core->GetDataDir());
  return &desktop_->media;
}

void TfrMain::AddToMediaHistory(const QString &path) {
  TMediaHistory *media = MediaHistory();
  if (!media || !Core || !Core->Prefs) return;
  // The file is saved only when Add returns true.
  if (media->Add(path, S::MediaHistory_Enabled.get(Core->Prefs), S::MediaHistory_Max.get(Core->Prefs)))
    media->Save();
}

void TfrMain::ClearMediaHistory() {
  if (TMediaHistory *media = MediaHistory())
    if (!media->Clear() && Core) Core->ShowOSD(Translate("MediaHistory.NotSaved"));
}

void TfrMain::ShowShutdownCountdown() {
  if (!desktop_) return;
  if (desktop_->shutdown) {
    desktop_->shutdown->raise();
    return;
  }
  // Its end runs command 454 again, which asks for DoShutdown; Cancel clears the pending flag.
  auto *form = new TfrShutdown([] { if (Core) Core->ExecuteCommand(Cmd::PowerOff); },
                               [] { ShutdownCountdownOpen = false; }, nullptr);
  desktop_->shutdown = form;
  // The position is the screen's centre less half the form: on a 1920x1080 screen at the origin, a
  // 400x200 form goes to (759, 439), as QRect puts the centre at (959, 539). Without a screen it
  // goes to (0, 0).
  form->move(screen() ? screen()->geometry().center() - QPoint(form->width() / 2, form->height() / 2) : QPoint());
  form->show();
  form->raise();
  form->activateWindow();
}

// Playback stops first, then the system is asked to power off, and the player exits only if that
// was accepted.
void TfrMain::DoShutdown() {
  LogMsg("TfrMain.DoShutdown");
  if (TPlayList *l = PlayListObject()) l->Stop();
  LogMsg("TSystemHelper.ShutdownComputer");
  if (!powerControl().powerOff()) {
    // The system refused: the user is told, and the player stays as it is.
    LogMsg("!TfrMain.DoShutdown: the system refused to power off");
    ShutdownCountdownOpen = false;
    ShowAlert(Translate("Shutdown.Refused"));
    return;
  }
  if (Core) Core->ExecuteCommand(Cmd::Exit);
}

void TfrMain::CheckMissingFiles() {
  if (!desktop_) return;
  TPlayList *l = PlayListObject();
  if (!l) return;
  if (l->Busy) {
    // A file is opening: the request stays and is tried again shortly.
    if (!desktop_->missingCheckQueued) {
      // The flag allows one pending retry, however many requests arrive while the playlist is
      // busy. The retry clears it before checking again, so a playlist that is still busy can
      // queue the next attempt.
      desktop_->missingCheckQueued = true;
      QTimer::singleShot(1000, this, [this] {
        if (desktop_) desktop_->missingCheckQueued = false;
        CheckMissingFiles();
      });
    }
    return;
  }
  // The files are looked up on a worker: a list of a million entries takes seconds.
  l->CheckMissingInBackground([self = QPointer<TfrMain>(this), l](int marked) {
    LogMsg(QStringLiteral(" Missing files checked: %1 of %2 entries newly marked").arg(marked).arg(l->Count()));
    if (marked > 0 && self) self->refreshPlayListView();
  });
}

// The zero delay runs the check from the event loop, after the caller has returned.
void TfrMain::RequestMissingCheck() {
  QTimer::singleShot(0, this, &TfrMain::CheckMissingFiles);
}
