// The main form's taskbar state and system monitors: the transport state published over MPRIS,
// the screen saver held off while a file plays, the CPU figure of the caption and the battery
// indicator of the renderer (charge from UPower).
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/PowerControl.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/UPowerBattery.h"
#include "mainwindow/MainFormDesktop.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playlist/PlayList.h"

#include <QDateTime>
#include <QFileInfo>

namespace S = qx::settings;

void TfrMain::UpdateTaskbarState() {
  if (!desktop_) return;
  TTaskbarInputs in;
  CXMLPrefs *p = Core ? Core->Prefs.get() : nullptr;
  in.showState = !p || S::Zarar_ShowTackBarState.get(p);
  in.searchForNewFiles = !p || S::OnOpen_SearchForNewFiles.get(p);
  const QString file = static_cast<const TfrMain *>(this)->CurrentFileName();
  in.fileLoaded = !file.isEmpty();
  in.playerState = PlayerState();
  if (TPlayList *l = PlayListObject()) {
    in.playingIndex = l->PlayingIndex();
    in.entryCount = l->Count();
  }
  desktop_->taskbar = ComputeTaskbarState(in, desktop_->taskbar);
  desktop_->mpris.Update(desktop_->taskbar, file.isEmpty() ? QString() : QFileInfo(file).fileName(), file);
}

void TfrMain::SetPlayingPowerState(bool playing) {
  if (!desktop_) return;
  const bool saver = Core && Core->Prefs && S::MonitorSaver_Enabled.get(Core->Prefs);
  if (playing != desktop_->playingPower || (playing && !saver)) {
    if (!powerControl().inhibitScreenSaver(playing))
      LogMsgW(QStringLiteral("TfrMain.SetPlayingPowerState: the screen saver could not be %1")
                  .arg(playing ? QStringLiteral("held off") : QStringLiteral("released")));
    if (playing) MonitorOnAfterInput();
  }
  desktop_->playingPower = playing;
}

void TfrMain::MonitorOnAfterInput() {
  if (!Core || !Core->SysHelper || !Core->SysHelper->MonitorNextOn) return;
  // The player switched the monitors off (command 456): on again at the first input or play.
  Core->SysHelper->SetMonitorPower(true);
}

void TfrMain::RefreshCPUUsage() {
  if (!desktop_) return;
  const bool on = Core && Core->Prefs && S::Core_CpuUsage.get(Core->Prefs) != 0;
  if (!on) {
    // A caption that shows the figure loses it.
    const bool shown = !cpuText_.isEmpty();
    StopCpuWatcher();
    if (shown) UpdateCaption(QString());
    return;
  }
  desktop_->cpu.Reset();
  TmrCPUTimer();  // the first sample shows nothing
  desktop_->tmrCPU.start();
}

void TfrMain::StopCpuWatcher() {
  if (!desktop_) return;
  desktop_->tmrCPU.stop();
  cpuText_.clear();
}

void TfrMain::TmrCPUTimer() {
  std::vector<TProcess> procs;
  if (GetOwnProcessTimes(procs) <= 0 || procs.empty()) return;
  std::int64_t total = 0;
  for (const TProcess &p : procs)
    if (p.ProcessId != 0) total = p.KernelTime + p.UserTime;
  cpuText_ = desktop_->cpu.Sample(total, QDateTime::currentMSecsSinceEpoch(), ProcessorCount());
  UpdateCaption(QString());
}

void TfrMain::HideBattery() {
  if (TPlayer *p = PlayerObject())
    if (CQXPlayerVideo *video = p->Video()) video->ShowBattery(-1);
}

void TfrMain::ApplySubsPrefs() {
  if (TPlayer *p = PlayerObject())
    if (CQXPlayerVideo *video = p->Video()) video->SetSubsPrefs();
}

void TfrMain::TmrBatteryTimer() {
  if (!Core || !Core->Prefs || !S::Core_Battery_Enabled.get(Core->Prefs)) return;
  if (static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty() || !Core->SysHelper) return;
  if (TPlayer *p = PlayerObject())
    if (CQXPlayerVideo *video = p->Video()) {
      // UPower speaks for the machine where it runs; the kernel's power supplies otherwise.
      const std::optional<int> upower = UPowerBatteryPercent();
      video->ShowBattery(upower ? *upower : Core->SysHelper->GetBatteryPercent());
    }
}
