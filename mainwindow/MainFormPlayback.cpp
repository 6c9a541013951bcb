// The main form's playback state: transport operations that keep the renderer, the latched
// transport buttons and the four state models in step.
#include "mainwindow/MainForm.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/PowerControl.h"
#include "core/LanguageManager.h"
#include "core/ModelNames.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "mainwindow/KeyInput.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/VideoPanel.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinBars.h"

#include <QFileInfo>

namespace S = qx::settings;

// A negative argument leaves that button alone, 0 releases it and 1 latches it. Pause() passes (0,
// 1, 0, -1), so Play and Speed come up, Pause goes down and the frame step latch keeps its state.
void TfrMain::setTransportButtons(int play, int pause, int speed, int frame) {
  if (play >= 0) SetButtonDown(slotPlay, play);
  if (pause >= 0) SetButtonDown(slotPause, pause);
  if (speed >= 0) SetButtonDown(slotSpeedPlay, speed);
  if (frame >= 0) SetButtonDown(slotFrameStep, frame);
}

void TfrMain::nudgeIdleTimer() { powerControl().resetIdleTimer(); }

// With no file loaded, an empty playlist leads to the open dialog command and a filled one is
// asked to play; with a file loaded, the renderer resumes at normal speed. The state changes below
// depend on whether a file name exists by then, not on which way was taken.
void TfrMain::Play() {
  WakeTimers();
  TDirectShowHelper *f = Facade();
  if (f && f->HasVideo) {
    StartPosDurInfoTimer();
    nudgeIdleTimer();
  }
  TPlayList *list = PlayListObject();
  // A lambda and not a stored string: list->Play() below can change the current file, so the name
  // is asked for again after it.
  auto fileName = [this] { return static_cast<const TfrMain *>(this)->CurrentFileName(); };
  if (fileName().isEmpty()) {
    if (list && list->Count() == 0) {
      if (Core) Core->ExecuteCommand(Cmd::OpenFiles);
    } else if (list) {
      const int cursor = grid_ ? grid_->Cursor() : -1;
      // The grid cursor picks the entry only while the list has no playing index; otherwise the
      // list goes on with its own.
      if (cursor >= 0 && list->PlayingIndex() < 0) list->SetCurrentIndex(cursor);
      list->Play();
    }
    // With the RAM copy on, a call that began without a file ends here, so neither the button and
    // model updates nor StartRamCopy() below run in it.
    if (settings_.Bool(S::Zarar_RamVirtual)) return;
  }
  // Fetched again because starting a list entry may have changed what the first call returned.
  f = Facade();
  if (!fileName().isEmpty()) {
    setTransportButtons(1, 0, 0, 0);
    setModel(Model::Stop, 0, true);
    setModel(Model::Play, 1, true);
    setModel(Model::SpeedPlay, 0, true);
    UpdateCaption(QString());
    if (f) {
      // Resets the rate that SpeedPlay() may have left on the renderer, before playback goes on.
      f->SetRate(false, 1.0f);
      f->Play();
    }
    SetPlayingPowerState(true);
    // Published as it happens: the caption above was built before the renderer played.
    UpdateTaskbarState();
    // Unguarded, and only once the renderer plays: the model's handler compares it with the
    // player state, and a paused player would make it post play/pause back (a pause).
    setModel(Model::SuperPlay, 1, false);
    if (videoPanel_ && f && f->HasVideo) videoPanel_->ClearLogo();
  } else {
    // Still no file: the Play button is released in case the click latched it, and the models are
    // set unguarded to match.
    SetButtonDown(slotPlay, false);
    setModel(Model::SuperPlay, 0, false);
    setModel(Model::Play, 0, false);
  }
  if (settings_.Bool(S::Zarar_RamVirtual)) StartRamCopy();
}

// The position timer stops and the idle timer is reset in whatever state the player is; the rest
// is skipped in states 0 and 3.
void TfrMain::Pause() {
  WakeTimers();
  StopPosDurInfoTimer();
  nudgeIdleTimer();
  const int state = PlayerState();
  if (state != 3 && state != 0) {
    TDirectShowHelper *f = Facade();
    if (f) f->Pause();
    SetPlayingPowerState(false);
    setTransportButtons(0, 1, 0, -1);
    setModel(Model::SuperPlay, 0, false);
    // The Stop model is 1 here and 0 in Play(), SpeedPlay() and StopPlayback(), so 1 goes with a
    // pause, not with a stopped player.
    setModel(Model::Stop, 1, true);
    setModel(Model::Play, 0, true);
    setModel(Model::SpeedPlay, 0, true);
    UpdateTaskbarState();
    // "OSD.ShowPauseTime" is not among the cached settings: read at each pause.
    const bool showPauseTime = Core && Core->Prefs && S::OSD_ShowPauseTime.get(Core->Prefs);
    // showPauseTime can be true only when Core exists, which is why Core is used unchecked in this
    // block.
    if (showPauseTime && f) {
      const std::int64_t pos = f->Position(), dur = f->Duration();
      int percent = 0;
      // Truncated, not rounded: 1000000 ms of 7200000 ms is 13.88 and shows 13. The lower bounds
      // keep a zero or unknown duration out of the division; below 1001 ms on either side the
      // figure stays 0.
      if (dur >= 1001 && pos >= 1001) percent = int(100.0 / double(dur) * double(pos));
      QString name;
      if (settings_.Bool(S::Zarar_ShowNamePause))
        name = QStringLiteral("\\r\\n") +
               QFileInfo(static_cast<const TfrMain *>(this)->CurrentFileName()).fileName().toUpper();
      QString time = formatTime(pos);
      if (settings_.Bool(S::OSD_ShowTotalTime)) time += QStringLiteral(" / ") + formatTime(dur);
      Core->ShowOSD(Translate(CommandLangKey(Cmd::Pause)) + QStringLiteral(": ") + time + QStringLiteral(" (") +
                    QString::number(percent) + QStringLiteral("%)") + name);
    }
  }
}

// Common end state of StopPlayback() and AfterPlayerDone(). The Pause button is left alone (-1)
// because StopPlayback() latches it just before this call.
void TfrMain::ShowHaltedTransport() {
  setTransportButtons(0, -1, 0, -1);
  setModel(Model::SuperPlay, 0, false);
  setModel(Model::Play, 0, true);
  setModel(Model::SpeedPlay, 0, true);
  if (videoPanel_) videoPanel_->ShowLogo();
  if (timeBar_) timeBar_->SetPosition(0);
}

// State 0 alone resets the buttons and the seek bar. States 1 and 4 keep the playing power state;
// in the others it is dropped.
void TfrMain::AfterPlayerDone() {
  const int state = PlayerState();
  if (state == 0) ShowHaltedTransport();
  if (state != 1 && state != 4) SetPlayingPowerState(false);
  UpdateTaskbarState();
}

void TfrMain::StopPlayback() {
  WakeTimers();
  FlushPlayHistory();
  SetPlayingPowerState(false);
  dxvaNote_.clear();
  StopPosDurInfoTimer();
  nudgeIdleTimer();
  if (TDirectShowHelper *f = Facade()) f->Stop();
  if (keys_) keys_->StoppedByUser = true;
  TPlayList *list = PlayListObject();
  // Saved before list->Stop(), so that the stored index is the entry that was playing; -1 stands
  // for no playlist.
  if (Core && Core->Prefs) S::Last_PlayListIdx.set(Core->Prefs, list ? list->PlayingIndex() : -1);
  if (list) list->Stop();
  SetButtonEnabled(slotAudioSettings, true);
  SetButtonEnabled(slotPictureSettings, false);
  SetButtonDown(slotPause, true);
  setModel(Model::Stop, 0, true);
  ShowHaltedTransport();
  if (settings_.Int(S::Video_OnTop_Index) == 2) SetStayOnTop(false);
  UpdateCaption(QString());
  // Only a latched full screen button runs the command, so a stop in a normal window leaves the
  // window mode as it is.
  if (ButtonDown(slotFullScreen) && Core && Core->Center) Core->Center->Execute(Cmd::FullScreen);
  PoseWindow(true);
}

// Works as a toggle: with the button latched, or in state 3, it returns to normal speed through
// Play(), which sets the rate to 1.0. force skips that test, so the context menu can apply a new
// rate while speed play is already on.
void TfrMain::SpeedPlay(bool force) {
  TDirectShowHelper *f = Facade();
  if (force || (PlayerState() != 3 && !ButtonDown(slotSpeedPlay))) {
    // The setting holds tenths: 13, also the fallback without settings, becomes a rate of 1.3.
    const int rate = Core && Core->Prefs ? S::Video_SpeedPlayRate.get(Core->Prefs) : 13;
    if (f) f->SetRate(true, float(rate) / 10.0f);
    setTransportButtons(0, 0, 1, -1);
    setModel(Model::SuperPlay, 1, true);
    setModel(Model::Play, 0, true);
    setModel(Model::SpeedPlay, 1, true);
    setModel(Model::Stop, 0, true);
    UpdateTaskbarState();
  } else {
    Play();
    if (Core) Core->ShowOSD(Translate(CommandLangKey(Cmd::Play)));
  }
}

void TfrMain::FrameStepForward() {
  if (!ButtonEnabled(slotFrameStep)) return;
  // The settings decide what a step does: run another command instead, or step a.frames frames
  // with or without latching the button. A count of 0 steps one frame.
  const TFrameStepAction a = FrameStepForwardAction(Prefs());
  if (a.command) {
    if (Core) Core->ExecuteCommand(a.command);
    return;
  }
  if (a.latchButton) SetButtonDown(slotFrameStep, true);
  if (TDirectShowHelper *f = Facade()) f->FrameStep(a.frames ? a.frames : 1);
}

// Unlike the forward step this one ignores the settings: it latches the button and goes back one
// frame.
void TfrMain::FrameStepBackward() {
  if (!ButtonEnabled(slotFrameStep)) return;
  SetButtonDown(slotFrameStep, true);
  if (TDirectShowHelper *f = Facade()) f->FrameStep(-1);
}

void TfrMain::EnableControls(bool enable) {
  // Play stays enabled whatever the argument, since with no file it opens the file dialog or
  // starts the playlist.
  SetButtonEnabled(slotPlay, true);
  SetButtonEnabled(slotPause, enable);
  SetButtonEnabled(slotSpeedPlay, enable);
  if (timeBar_) timeBar_->setEnabled(enable);
  TDirectShowHelper *f = Facade();
  const bool loaded = !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
  // Without a file the audio settings stay reachable; with one they need an audio stream. Without
  // a renderer both settings buttons are on.
  if (f && !loaded) {
    SetButtonEnabled(slotAudioSettings, true);
    SetButtonEnabled(slotPictureSettings, f->HasVideo);
  } else if (f) {
    SetButtonEnabled(slotAudioSettings, f->HasAudio);
    SetButtonEnabled(slotPictureSettings, f->HasVideo);
  } else {
    SetButtonEnabled(slotAudioSettings, true);
    SetButtonEnabled(slotPictureSettings, true);
  }
  SetButtonEnabled(slotSubtitleSettings, enable);
  SetButtonEnabled(slotFilterGraph, enable);
  TPlayList *list = PlayListObject();
  SetButtonEnabled(slotFileInfo, list && list->Count() > 0);
  const bool video = f && f->HasVideo;
  SetButtonEnabled(slotFrameStep, video);
  SetButtonEnabled(slotScreenShot, video);
  // No real duration equals -1, so the remembered value cannot match the next file's.
  if (enable) lastDuration_ = -1;
}

// Both buttons are enabled first, then switched off by position: of 5 entries, index 4 disables
// Next and index 0 disables Prev. A playing index of -1 leaves both on.
void TfrMain::UpdatePrevNextButtons() {
  SetButtonEnabled(slotPrev, true);
  SetButtonEnabled(slotNext, true);
  TPlayList *list = PlayListObject();
  if (!list) return;
  const int count = list->Count(), playing = list->PlayingIndex();
  if (count == 1) {
    SetButtonEnabled(slotPrev, false);
    // The count > 1 test below matters for an empty list, where a playing index of -1 would equal
    // count - 1.
    SetButtonEnabled(slotNext, false);
  } else if (playing == count - 1 && count > 1) {
    SetButtonEnabled(slotNext, false);
  } else if (playing == 0 && count >= 2) {
    SetButtonEnabled(slotPrev, false);
  }
}

// SndG, when present, gets mute and volume separately; otherwise the renderer is driven directly.
// The message is suppressed without a loaded file, and exceptions end here rather than reach the
// caller.
void TfrMain::ApplyVolume(bool showOSD) {
  try {
    const int value = std::clamp(volumeBar_ ? volumeBar_->Value() : 0, 0, 100);
    const bool osd = showOSD && !static_cast<const TfrMain *>(this)->CurrentFileName().isEmpty();
    if (Core && Core->SndG) {
      Core->SndG->SetMuted(ButtonDown(slotMute));
      Core->SndG->SetVolume(value, osd);
      return;
    }
    TDirectShowHelper *f = Facade();
    if (!f) return;
    // Mute is the volume 0 for the renderer; the bar keeps its value.
    f->SetVolume(ButtonDown(slotMute) ? 0 : value);
    if (osd && Core)
      Core->ShowOSD(Translate("OSD.Volume") + QStringLiteral(": ") + QString::number(value) + QStringLiteral("%"));
  } catch (...) {
  }
}

// Sets the four state models to 0 and does not touch the transport buttons.
void TfrMain::AlertFileIsBroken(const QString &path) {
  if (Core) Core->Alert(CantOpenFileText(path), false, 2);
  LogMsg("AlertFileIsBroken");
  setModel(Model::SuperPlay, 0, true);
  setModel(Model::Stop, 0, true);
  setModel(Model::Play, 0, true);
  setModel(Model::SpeedPlay, 0, true);
}

QString TfrMain::formatTime(std::int64_t ms) const {
  return TSystemHelper::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, ms);
}
