// The main form's taskbar state and system monitors: the transport state published over MPRIS,
// the screen saver held off while a file plays, the CPU figure of the caption and the battery
// indicator of the renderer (charge from UPower), and the monitor saver's sources.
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
#include "platform/ScreenIdle.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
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
  in.stalled = EngineNotAnswering();
  const void *entry = nullptr;  // tells MPRIS's tracks apart
  if (TPlayList *l = PlayListObject()) {
    in.playingIndex = l->PlayingIndex();
    in.entryCount = l->Count();
    if (in.playingIndex >= 0) entry = l->Entries.At(in.playingIndex);
  }
  desktop_->taskbar = ComputeTaskbarState(in, desktop_->taskbar);
  desktop_->mpris.Update(desktop_->taskbar, in, file.isEmpty() ? QString() : QFileInfo(file).fileName(), file, entry);
}

namespace {
// The monitor saver's sources in the real program: the X server's monitor time-out and idle time
// (MIT-SCREEN-SAVER), or, without the extension, the time of the last input this program saw;
// and the screen savers held off while a file plays.
class TMainMonitorSaverHost final : public QObject, public TMonitorSaverHost {
 public:
  explicit TMainMonitorSaverHost(TfrMain &form) : form_(form) {
    lastInput_.start();
    if (qApp) qApp->installEventFilter(this);
  }
  void SetSaver(TMonitorSaver *saver) { saver_ = saver; }

  bool SaverEnabled() override { return Core && Core->Prefs && S::MonitorSaver_Enabled.get(Core->Prefs); }
  // The desktop's screen-saver service over the session bus, and beside it the X server's own
  // saver, which a window manager alone leaves in charge.
  bool InhibitScreenSaver(bool inhibit) override {
    const bool bus = powerControl().inhibitScreenSaver(inhibit);
    qx::platform::XScreenIdle *x = xserver();
    const bool server = x && x->suspendScreenSaver(inhibit);
    return bus || server;
  }
  int MonitorTimeOut() override {
    qx::platform::XScreenIdle *x = xserver();
    return x ? x->monitorTimeOutSeconds() : 0;
  }
  long long IdleSeconds() override {
    if (qx::platform::XScreenIdle *x = xserver())
      if (const std::optional<long long> ms = x->idleMilliseconds()) return *ms / 1000;
    return lastInput_.elapsed() / 1000;
  }
  int PlayerState() override { return form_.PlayerState(); }
  void SetMonitorPower(bool on) override {
    if (Core && Core->SysHelper) Core->SysHelper->SetMonitorPower(on);
  }
  void Log(const QString &line) override { LogMsgW(line); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::Wheel:
        lastInput_.restart();
        if (saver_ && saver_->MonitorOff()) form_.MonitorOnAfterInput();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Opened at the first query, only where the program runs on an X server.
  qx::platform::XScreenIdle *xserver() {
    if (!xTried_) {
      xTried_ = true;
      if (QGuiApplication::platformName() == QLatin1String("xcb"))
        x_ = std::make_unique<qx::platform::XScreenIdle>();
    }
    return x_.get();
  }

  TfrMain &form_;
  TMonitorSaver *saver_ = nullptr;
  QElapsedTimer lastInput_;
  bool xTried_ = false;
  std::unique_ptr<qx::platform::XScreenIdle> x_;
};
}  // namespace

void TfrMain::createMonitorSaver() {
  auto host = std::make_unique<TMainMonitorSaverHost>(*this);
  desktop_->monitorSaver = std::make_unique<TMonitorSaver>(*host);
  host->SetSaver(desktop_->monitorSaver.get());
  connect(&desktop_->monitorSaver->Timer(), &QTimer::timeout, this, [this] {
    if (desktop_ && desktop_->monitorSaver) desktop_->monitorSaver->OnTimer();
  });
  desktop_->monitorHost = std::move(host);
}

void TfrMain::RegisterPowerNotifications() {
  if (desktop_ && desktop_->monitorSaver) desktop_->monitorSaver->RegisterPowerNotifications();
}

void TfrMain::SetPlayingPowerState(bool playing) {
  if (desktop_ && desktop_->monitorSaver) desktop_->monitorSaver->SetPlayingPowerState(playing);
}

void TfrMain::MonitorOnAfterInput() {
  if (desktop_ && desktop_->monitorSaver && desktop_->monitorSaver->MonitorOnAfterInput()) return;
  if (!Core || !Core->SysHelper || !Core->SysHelper->MonitorNextOn) return;
  // The player switched the monitors off (the monitor-off command): on again at the first input or play.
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
      // UPower speaks for the machine where it runs; the kernel's power supplies otherwise. A
      // UPower too busy to answer in time leaves the indicator as it is until the next check.
      bool late = false;
      const std::optional<int> upower = UPowerBatteryPercent(300, &late);
      if (late) {
        LogMsgW(QStringLiteral("TfrMain.Battery: UPower did not answer in time; the indicator is kept"));
        return;
      }
      video->ShowBattery(upower ? *upower : Core->SysHelper->GetBatteryPercent());
    }
}
