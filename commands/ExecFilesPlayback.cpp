// Cases of the command executor for files and information (50-58), playback (100-108), frame
// step, seeking, bookmarks and repeat (150-160) and window modes (200-208).
#include "commands/CommandExecutor.h"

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
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayList.h"

#include <QWidget>

namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Category 0

void TCommandExecutor::cmdOpenFiles(int) {
  if (TAppLogic *l = CoreAppLogic()) l->OpenFiles();
}

// The playing entry is shown here only while the playlist panel is hidden and a file is loaded;
// the index is -1 when there is no playlist. In all other cases the request goes on as EntryInfo
// through the command table, which runs synchronously.
void TCommandExecutor::cmdFileInfo(int) {
  resetWheel();
  TPlayList *pl = playList();
  if (player() && frMain && !frMain->PlayListPanelVisible() && fileLoaded()) {
    frMain->ShowFileInfo(pl ? pl->PlayingIndex() : -1, 0);
    return;
  }
  runCentral(Cmd::EntryInfo);
}

void TCommandExecutor::cmdOSDInfo(int) {
  if (frMain) frMain->ShowOSDInfo(frMain->CurrentFileName(), QString());
}

void TCommandExecutor::cmdOpenURL(int id) {
  resetWheel();
  if (FileOpenWindows *w = fileOpenWindows()) w->ShowOpenURL();
  else notYet(id);
}

void TCommandExecutor::cmdCursorInfo(int) {
  resetWheel();
  TPlayList *pl = playList();
  if (!pl || pl->Count() == 0 || !frMain) return;
  // Without a grid, or with no cursor in it (-1), the playing entry is shown instead.
  PlayGridServices *g = grid();
  const int cursor = g ? g->Cursor() : -1;
  frMain->ShowFileInfo(cursor >= 0 ? cursor : pl->PlayingIndex(), 0);
}

void TCommandExecutor::cmdClearHistory(int) {
  extras()->ClearMediaHistory();
  if (Core && Core->SysHelper) Core->SysHelper->ClearJumpList();
}

void TCommandExecutor::cmdPlayDisc(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->PlayDiscDrive();
}

void TCommandExecutor::cmdOpenDiscFolder(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->OpenDiscFolder();
}

void TCommandExecutor::cmdOpenChooser(int id) {
  resetWheel();
  if (FileOpenWindows *w = fileOpenWindows()) w->ShowOpenExDialog();
  else notYet(id);
  // The remote mark is dropped on both paths, and only after the chooser has been asked for, so
  // ShowOpenExDialog can still see it.
  fromRemote(false);
}

// ---------------------------------------------------------------------------------------------
// Category 1

void TCommandExecutor::cmdStop(int) {
  if (frMain) frMain->StopPlayback();
}

// The first match wins: an open chooser takes the command as its own activation, then a busy
// playlist swallows it, then a grid cursor on another entry starts that entry. With the cursor on
// 4 and entry 2 playing, entry 4 starts; with the cursor on 2, or no cursor, the main window's
// Play decides.
void TCommandExecutor::cmdPlay(int) {
  if (openChooser()) {
    fileOpenWindows()->OpenExActivate();
    return;
  }
  if (subsChooser()) {
    fileOpenWindows()->SubsExActivate();
    return;
  }
  if (playlistBusy()) return;
  TPlayList *pl = playList();
  PlayGridServices *g = grid();
  if (pl && g && pl->Count() > 0 && g->Cursor() >= 0 && g->Cursor() != pl->PlayingIndex()) {
    g->PlayCursor(true);
    return;
  }
  if (frMain) frMain->Play();
}

void TCommandExecutor::cmdPlayPause(int) {
  if (openChooser()) {
    fileOpenWindows()->OpenExActivate();
    return;
  }
  if (subsChooser()) {
    fileOpenWindows()->SubsExActivate();
    return;
  }
  const int s = state();
  // States 0, 3, 4 and 5 lead to Play, and so does a latched frame step or speed play button in
  // any state. In state 1 with both buttons up the command pauses; with speed play latched it
  // plays. The pause path returns even when the player is not free, so such a press is dropped and
  // never turns into Play.
  if (s != 3 && s != 0 && s != 4 && s != 5 && !buttonDown(slotFrameStep) &&
      !buttonDown(slotSpeedPlay)) {
    if (playerFree() && frMain) frMain->Pause();
    return;
  }
  if (!playlistBusy() && frMain) frMain->Play();
}

void TCommandExecutor::cmdSpeedPlay(int) {
  if (!playerFree() || playlistBusy() || !frMain) return;
  // From a stop, speed play starts the playlist's entry first; with nothing to play it does
  // nothing (no message, no latched button).
  if (!fileLoaded()) {
    TPlayList *pl = playList();
    if (!pl || pl->Count() == 0) return;
    frMain->Play();
    // Play may have opened nothing, so the file is tested again before speed play is switched on.
    if (!fileLoaded()) return;
  }
  frMain->SpeedPlay(false);
  if (hasVideo() && frMain) frMain->StartPosDurInfoTimer();
}

void TCommandExecutor::cmdPause(int) {
  const int s = state();
  if (playerFree() && (s == 1 || s == 4) && frMain) frMain->Pause();
}

void TCommandExecutor::cmdDrives(int) {
  resetWheel();
  extras()->ShowDrivesWindow();
}

void TCommandExecutor::cmdFilterGraph(int) {
  resetWheel();
  if (fileLoaded()) extras()->ShowFilterGraph();
}

void TCommandExecutor::cmdSpeedStep(int id) {
  CXMLPrefs *p = prefs();
  if (!p) return;
  const int old = S::Video_SpeedPlayRate.get(p);
  const int rate = id == Cmd::SpeedUp ? SpeedUpRate(old) : SpeedDownRate(old);
  // The new rate is saved and displayed in every state; only states 1 and 4 also apply it at once.
  S::Video_SpeedPlayRate.set(p, rate);
  // Rates are whole tenths, so 15 is shown as x1.5. The divisor has to stay 10.0, since the format
  // expects a double.
  osd(Translate("Config.Mouse.WheelType.10") + QStringLiteral(" - ") +
      QString::asprintf("x%1.1f", rate / 10.0));
  const int s = state();
  // State 4 needs normal play first: Play runs through the core, re-enters Execute and returns
  // before speed play is applied.
  if (s == 4) {
    runNow(Cmd::Play);
    if (frMain) frMain->SpeedPlay(true);
  } else if (s == 1) {
    if (frMain) frMain->SpeedPlay(true);
  }
}

// ---------------------------------------------------------------------------------------------
// Category 2

void TCommandExecutor::cmdFrameStep(int id) {
  if (!playerFree() || !frMain) return;
  if (id == Cmd::FrameForward) frMain->FrameStepForward();
  else frMain->FrameStepBackward();
}

void TCommandExecutor::cmdSeekStep(int id) {
  // The step is the distance from SeekForward, which itself gives 0, so the seek identifiers must
  // stay consecutive in the catalogue and in the order SelectSeekStep expects.
  if (playerFree()) player()->SelectSeekStep(id - Cmd::SeekForward);
}

void TCommandExecutor::cmdRewind(int) {
  if (playerFree()) player()->Rewind();
}

void TCommandExecutor::cmdBookmark(int) {
  if (TPlayList *pl = playList()) pl->AddBookmarkHere();
}

// One command sets either mark, depending on the half of the file the position lies in. With a
// duration of 100000, position 40000 marks the opening (80000 < 100000) and 60000 marks the
// ending. The duration is stored with either mark, in the executor's state and in the player.
void TCommandExecutor::cmdOpeningEnding(int) {
  TDirectShowHelper *f = facade();
  if (!f || !f->HasVideo) return;
  const std::int64_t duration = f->Duration();
  const std::int64_t position = f->Position();
  state_.OpeningRefDuration = duration;
  TPlayer *p = player();
  if (p) p->OpeningRefDuration = duration;
  // Exactly half way counts as the ending.
  if (position * 2 < duration) {
    state_.OpeningEndPos = position;
    if (p) p->OpeningEndPos = position;
    osdKey("OSD.Opening");
  } else {
    state_.EndingStartPos = position;
    osdKey("OSD.Ending");
  }
}

// Resumes the grid's cursor entry while the playlist panel is visible, otherwise the playing
// entry. An entry without a node in the media settings is not started at all; one whose PlayPos is
// missing or not a number starts without a seek.
void TCommandExecutor::cmdResume(int) {
  try {
    TPlayList *pl = playList();
    if (pl) {
      PlayGridServices *g = grid();
      const bool panel = frMain && frMain->PlayListPanelVisible() && g;
      const int index = panel ? g->Cursor() : pl->PlayingIndex();
      auto *store = Core ? dynamic_cast<TMediaSettings *>(Core->MediaSettings.get()) : nullptr;
      if (index >= 0 && index < pl->Count() && store) {
        pugi::xml_node node = store->GetMediaNode(pl->Entries.At(index));
        if (node) {
          // The position is copied out before playback starts, so the seek uses the value stored
          // up to now, whatever starting the entry does to the node.
          const QString pos = QString::fromUtf8(node.attribute("PlayPos").value());
          if (panel) g->PlayCursor(true);
          else if (frMain) frMain->Play();
          bool ok = false;
          const qint64 ms = pos.toLongLong(&ok);
          if (!pos.isEmpty() && ok)
            if (TDirectShowHelper *f = facade()) f->SetPosition(ms);
        }
      }
    }
  } catch (...) {
    LogMsg(" Resume: failed");
  }
  if (hasVideo() && frMain) frMain->StartPosDurInfoTimer();
}

// Each call moves one step through 0, 1, 2 and back to 0. Switching off changes only the state;
// the old marks stay until they are set again.
void TCommandExecutor::cmdABRepeat(int) {
  if (!fileLoaded()) return;
  TDirectShowHelper *f = facade();
  const std::int64_t position = f ? f->GetPosition() : 0;
  switch (state_.ABRepeatState) {
    case 0:
      state_.ABRepeatStart = position;
      osdKey("OSD.Seek.A");
      state_.ABRepeatState = 1;
      break;
    case 1:
      state_.ABRepeatEnd = position;
      // The marks may be set in either order: A at 90000 and B at 60000 become the range 60000 to
      // 90000.
      if (state_.ABRepeatEnd < state_.ABRepeatStart)
        std::swap(state_.ABRepeatStart, state_.ABRepeatEnd);
      osdKey("OSD.Seek.B");
      state_.ABRepeatState = 2;
      break;
    default:
      osdKey("OSD.Seek.Off");
      state_.ABRepeatState = 0;
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Category 3 and 208

void TCommandExecutor::cmdMinimalMode(int) {
  MainWindowExtras *x = extras();
  // Worked out before the toggle, because it depends on the mode being left: the flag turns on
  // only when minimal mode is off and the flag was off. Unless the panel is shown temporarily, it
  // holds just for the ToggleMinimalMode call.
  x->VideoFillsForm = !x->MinimalMode && !x->VideoFillsForm;
  x->ToggleMinimalMode();
  if (!x->PanelShownTemporarily) x->VideoFillsForm = false;
}

void TCommandExecutor::cmdTogglePlayList(int) {
  resetWheel();
  MainWindowExtras *x = extras();
  x->PlayListToggledByCommand = true;
  // Taken before anything is shown or hidden; the docking marks and the temporary panel branch
  // both work from this earlier state.
  const bool visible = frMain && frMain->PlayListPanelVisible();
  if (x->PlayListDockedFirst && visible) {
    x->PlayListDockedFirst = false;
    x->PlayListDockedSecond = true;
  } else if (x->PlayListDockedSecond && !visible) {
    x->PlayListDockedFirst = true;
    x->PlayListDockedSecond = false;
  }
  if (!frMain) return;
  if (x->PanelShownTemporarily) {
    x->PanelOpenedByCommand = true;
    frMain->ShowPlayList(!visible, true);
  } else {
    int external = S::Playlist_External.get(prefs());
    // Alt picks the other kind of playlist for this call only: 0 becomes 1 and 1 becomes 0, and
    // the setting is not written.
    if (frMain->IsAltDown()) external = 1 - external;
    if (external == 1) {
      frMain->ToggleAdvPlayList();
    } else {
      frMain->ShowPlayList(!buttonDown(slotPlayList), true);
      if (x->PanelOpenedByCommand && S::Mouse_HoverCPanel.get(prefs())) x->MinimalMode = false;
    }
    // The button is read again after the toggle, so the model follows the result and not the
    // request.
    setModel(Model::PlayList, buttonDown(slotPlayList) ? 1 : 0);
  }
  PlayGridServices *g = grid();
  if (frMain->PlayListPanelVisible() && g && g->Visible() && S::Playlist_FocusPL.get(prefs()))
    g->TakeFocus();
}

// Windowed and full-screen modes each keep their own playlist width. The width of the mode being
// left is saved before the switch, as the panel is resized afterwards.
void TCommandExecutor::cmdFullScreen(int) {
  MainWindowExtras *x = extras();
  if (frMain && frMain->ButtonEnabled(slotFullScreen)) {
    CXMLPrefs *p = prefs();
    if (buttonDown(slotFullScreen)) {
      x->FullScreenPlayListWidth = frMain->PlayListPanelWidth();
      if (p) S::Zarar_Size_WidthPLFS.set(p, x->FullScreenPlayListWidth);
      frMain->LeaveFullScreen();
    } else {
      x->WindowedPlayListWidth = frMain->PlayListPanelWidth();
      if (p) S::Zarar_Size_WidthPLOkno.set(p, x->WindowedPlayListWidth);
      if (!x->Maximized) frMain->SaveNormalBounds();
      frMain->EnterFullScreen();
      int width = x->FullScreenPlayListWidth;
      // Leaves at least 200 of the form beside the playlist: a form 1000 wide cuts a width of 900
      // to 800. The form is measured after entering full screen, so the limit applies to its new
      // size.
      if (x->FormWidth() - width < 200) width = x->FormWidth() - 200;
      frMain->SetPlayListPanelWidth(width);
      x->RememberedCPanelVisible = frMain->ControlPanelVisible();
      x->MinimalMode = false;
    }
    const int remember = S::FrontEnd_RememberPanelsState.get(prefs());
    const bool openFull = S::OnOpen_FullScreen.get(prefs());
    if (remember == 1) {
      if (x->FullScreenPanelMarkA != x->FullScreenPanelMarkB) x->MinimalMode = !x->MinimalMode;
      if (openFull && S::Mouse_HoverCPanel.get(prefs()) && x->FullScreenPanelMarkA) x->MinimalMode = true;
      if (!frMain->IsFullScreen() && x->RememberedCPanelVisible != frMain->ControlPanelVisible())
        frMain->TogglePanels();
    } else if (remember == 2) {
      if (frMain->IsFullScreen()) {
        if (frMain->ControlPanelVisible()) frMain->TogglePanels();
      } else if (x->RememberedCPanelVisible != frMain->ControlPanelVisible()) {
        frMain->TogglePanels();
      }
    }
  }
  if (!frMain) return;
  frMain->ShowVideoSizeOSD();
  if (Core && Core->SysHelper) {
    Core->SysHelper->ForceForeground(frMain->Widget());
    Core->SysHelper->ForceAppForeground(buttonDown(slotStayOnTop));
  }
  if (frMain->IsFullScreen() && x->AdvancedPlayListExists()) x->RaiseWindow();
}

void TCommandExecutor::cmdNativeSize(int) {
  if (!frMain) return;
  MainWindowExtras *x = extras();
  // Full screen is left through its own command, so that the widths and panels are handled there,
  // and before the frame and the size are changed below.
  if (frMain->IsFullScreen()) runNow(Cmd::FullScreen);
  if (x->Maximized) {
    x->RestoreSizableFrame();
    x->Maximized = false;
  }
  TVideoPropsModel *m = videoModel();
  if (m && hasVideo()) {
    // Zoom, shift and aspect are all reset before ApplyToVideo, so the window is then sized from
    // an unaltered picture.
    m->SetZoom(100, 100);
    m->ShiftX = m->ShiftY = 0;
    m->AspectX = m->AspectY = 0;
    m->ApplyToVideo();
    frMain->ResizeScaled(-1, false);
  } else if (hasVideo()) {
    frMain->LeaveFullScreen();
  } else {
    frMain->PoseWindow(true);
  }
  frMain->SetDefaultWindowSize();
  frMain->CenterForm();
  frMain->ShowVideoSizeOSD();
}

void TCommandExecutor::cmdStayOnTop(int) {
  // The button holds the current value; the extras, the setting, the window and the model are all
  // brought in line with it here. cmdFullScreen reads the same button.
  const bool down = !buttonDown(slotStayOnTop);
  setButtonDown(slotStayOnTop, down);
  extras()->StayOnTop = down;
  if (CXMLPrefs *p = prefs()) S::FrontEnd_StayOnTop.set(p, down);
  if (frMain) frMain->SetStayOnTop(down);
  setModel(Model::StayOnTop, down ? 1 : 0);
}

void TCommandExecutor::cmdMinimize(int) {
  // While BossState is 1 the command is ignored: ToggleMinimize is the same toggle cmdBoss uses,
  // and a call here would put the window out of step with that state.
  if (state_.BossState != 0 && state_.BossState != 2) return;
  extras()->MinimizeByCommand = true;
  if (frMain) frMain->ToggleMinimize();
}

void TCommandExecutor::cmdMaximize(int) {
  if (frMain) frMain->ToggleMaximize();
}

void TCommandExecutor::cmdAdvPlayList(int) {
  resetWheel();
  if (frMain) frMain->ToggleAdvPlayList();
  setModel(Model::PlayList, buttonDown(slotPlayList) ? 1 : 0);
}

void TCommandExecutor::cmdBoss(int) {
  // The first call goes from 0 to 1, later ones alternate between 2 and 1. The state does not
  // return to 0 here, which is why cmdMinimize accepts 2 as well.
  state_.BossState = state_.BossState == 1 ? 2 : 1;
  if (frMain) frMain->ToggleMinimize();
}
