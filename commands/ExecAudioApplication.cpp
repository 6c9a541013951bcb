// Cases of the command executor for audio (400-407), the application and the system
// (450-461), DVD menus and chapters (500-507), and the identifiers outside the table: 463,
// 1800 and 2002.
#include "commands/CommandExecutor.h"
#include "platform/TerminationRequests.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/ModelNames.h"
#include "core/SessionLog.h"
#include "commands/AppLogic.h"
#include "commands/ExecutorServices.h"
#include "core/SettingsSchema.h"
#include "playback/CompanionFiles.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playlist/PlayList.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Category 7

void TCommandExecutor::cmdAudioProps(int) {
  resetWheel();
  if (frMain) frMain->ShowAudioProps();
}

void TCommandExecutor::cmdVolume(int id) {
  const bool up = id == Cmd::VolumeUp;
  if (openChooser()) return up ? fileOpenWindows()->OpenExDriveDown() : fileOpenWindows()->OpenExDriveUp();
  if (subsChooser()) return up ? fileOpenWindows()->SubsExDriveDown() : fileOpenWindows()->SubsExDriveUp();
  if (!Core || !frMain) return;
  const int step = Core->Prefs ? S::Sound_VolumeStep.get(Core->Prefs) : 0;
  const int value = std::clamp(Core->GetVolume() + (up ? step : -step), 0, 100);
  Core->SetVolume(value);
  MainWindowExtras *x = extras();
  if (x->AdvancedPlayListExists()) x->SetAdvancedPlayListVolume(Core->GetVolume());
}

void TCommandExecutor::cmdMute(int) {
  const bool down = !buttonDown(slotMute);
  setButtonDown(slotMute, down);
  if (CXMLPrefs *p = prefs()) S::FrontEnd_Mute.set(p, down);
  if (frMain) frMain->ApplyVolume(true);
  setModel(Model::Mute, down ? 1 : 0);
  MainWindowExtras *x = extras();
  if (x->AdvancedPlayListExists()) x->FlipAdvancedPlayListMute();
}

void TCommandExecutor::cmdExternalAudio(int) {
  if (frMain) frMain->OpenExternalAudio();
  CXMLPrefs *p = prefs();
  if (p && S::Zarar_ApplyEndSound.get(p))
    if (CQXPlayerVideo *e = engine()) e->SelectLastAudioStream();
}

void TCommandExecutor::cmdNextAudioStream(int) {
  CQXPlayerVideo *e = engine();
  if (!hasAudio() || !e) return osdKey("OSD.NoAudioStream");
  const int count = e->GetAudioStreamsCount();
  int next = e->GetAudioStreamIndex() + 1;
  if (next == count) next = 0;
  SwitchedAudioStream = next;
  e->SetAudioStream(next);
}

void TCommandExecutor::cmdAudioShift(int id) {
  CQXPlayerVideo *e = engine();
  if (!hasAudio() || !e) return osdKey("OSD.NoAudioStream");
  const int shift = e->GetAudioShift() + (id == Cmd::AudioDelayUp ? 100 : -100);
  TAudioParams params = e->AudioParams();
  params.ShiftMs = shift;
  e->SetAudioParams(params);
  const int stored = e->GetAudioShift();
  if (CXMLPrefs *p = prefs()) S::AudioSw_Shift.set(p, stored);
  osd(CQXPlayerVideo::FormatLangText(Translate("OSD.AudioShift"), {QString::number(stored)}));
}

// ---------------------------------------------------------------------------------------------
// Category 8

void TCommandExecutor::cmdPreferences(int id) {
  resetWheel();
  TAppLogic *l = CoreAppLogic();
  if (!l) return notYet(id);
  if (!hasOptionsDialog()) return l->ShowPreferences();  // says it is not available
  // The modal dialog runs from the event loop, after the key that asked for it has ended: run
  // inside its handling, the key ran the command again once the dialog closed.
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    if (TAppLogic *later = CoreAppLogic()) later->ShowPreferences();
  });
}

void TCommandExecutor::cmdHelp(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->ShowHelp();
}

void TCommandExecutor::cmdAbout(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->ShowAbout();
}

void TCommandExecutor::cmdExit(int) {
  if (openChooser()) return fileOpenWindows()->OpenExCancel();
  if (subsChooser()) return fileOpenWindows()->SubsExCancel();
  // Every way to this command (its key, the menu, the remote, the end of the list, the
  // scheduler) ends the player on purpose: the log tells such an end from a crash.
  LogMsg("Exit command: the player ends");
  if (Core) Core->AppExit();
}

void TCommandExecutor::cmdPowerOff(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->PowerOff();
}

void TCommandExecutor::cmdHibernate(int) {
  if (Core && Core->SysHelper) Core->SysHelper->Hibernate();
}

void TCommandExecutor::cmdMonitor(int) {
  if (Core && Core->SysHelper) Core->SysHelper->ToggleMonitorPower();
}

void TCommandExecutor::cmdAfterPlaylist(int id) {
  TPlayList *pl = playList();
  if (!pl) return;
  bool &flag = id == Cmd::HibernateAfterPlaylist ? pl->HibernateAfterPlaylist : pl->ShutdownAfterPlaylist;
  bool &other = id == Cmd::HibernateAfterPlaylist ? pl->ShutdownAfterPlaylist : pl->HibernateAfterPlaylist;
  flag = !flag;
  if (flag) {
    other = false;
    osd(Translate(CommandLangKey(id)));
  } else {
    osdKey("Common.Cancel");
  }
}

void TCommandExecutor::cmdForgetMediaSettings(int) {
  if (!Core) return;
  const QString path = Core->GetDataDir() + QStringLiteral("ms.xml");
  if (!QFileInfo::exists(path)) return;
  if (auto *store = dynamic_cast<TMediaSettings *>(Core->MediaSettings.get())) store->Clear();
  QFile::remove(path);
  if (Core->SysHelper) Core->SysHelper->ClearJumpList();
}

void TCommandExecutor::cmdCommandHelp(int) {
  if (TAppLogic *l = CoreAppLogic()) l->ShowCommandHelp();
}

void TCommandExecutor::cmdScheduler(int) {
  resetWheel();
  extras()->ShowScheduler();
}

// ---------------------------------------------------------------------------------------------
// Category 9

// The six menu commands pass the renderer's menu numbers 2 to 7. The renderer library has no
// disc menus on this system; the engine answers with the "not supported" text on the display.
void TCommandExecutor::cmdDVDMenu(int id) {
  CQXPlayerVideo *e = engine();
  if (fileLoaded() && e) e->ShowDVDMenu(id - Cmd::DVDTitleMenu + 2);
}

void TCommandExecutor::cmdChapter(int id) {
  CQXPlayerVideo *e = engine();
  if (!fileLoaded() || !e) return;
  if (id == Cmd::PrevChapter) e->PrevChapter();
  else e->NextChapter();
}

// ---------------------------------------------------------------------------------------------
// Outside the table

void TCommandExecutor::cmdScreenshotFolder(int) {
  resetWheel();
  CXMLPrefs *p = prefs();
  if (!p) return;
  TDirectShowHelper *f = facade();
  const QString file = frMain ? frMain->CurrentFileName() : QString();
  const QString folder =
      DetermineScreenshotDir(file, false, false, ScreenshotDirInputsFor(*p, f ? f->Position() : 0));
  if (!folder.isEmpty() && QDir(folder).exists())
    qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
  else
    osdKey("Screenshot.Err.Dir");
}

void TCommandExecutor::cmdUpdateVideoPosition(int) {
  if (!fileLoaded()) return;
  if (TPlayer *p = player()) p->UpdateVideoPosition();
  frMain->ShowVideoSizeOSD();
}

// Asks for a restart: the core starts the program again once this one has ended and saved its
// state. The alert always shows as a window.
void TCommandExecutor::cmdRestart(int) {
  RestartOnExit = true;
  if (!Core) return;
  Core->Alert(Translate("Core.Alert.Restart.String1") + QStringLiteral("\r\n") +
                  Translate("Core.Alert.Restart.String2"),
              true, 0);
  Core->AppExit();
}
