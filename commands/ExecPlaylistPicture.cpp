// Cases of the command executor for the playlist (250-269), the picture, screenshots and
// window scale (300-330) and subtitles (350-358).
#include "commands/CommandExecutor.h"
#include "platform/TerminationRequests.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/ModelManager.h"
#include "core/ModelNames.h"
#include "core/SessionLog.h"
#include "commands/AppLogic.h"
#include "commands/ExecutorServices.h"
#include "core/SettingsSchema.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "platform/Dialogs.h"
#include "playlist/PlayList.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <utility>
namespace S = qx::settings;

// ---------------------------------------------------------------------------------------------
// Category 4

void TCommandExecutor::cmdNext(int) {
  // An open chooser takes the key for its own list, so the playlist does not move while one shows.
  // The file chooser is asked before the subtitle chooser.
  if (openChooser()) return fileOpenWindows()->OpenExFileDown();
  if (subsChooser()) return fileOpenWindows()->SubsExFileDown();
  TPlayList *pl = playList();
  if (!pl) return;
  // Also while a file opens (the window answers meanwhile): the step gives that open up.
  queueStep(1);
}

void TCommandExecutor::cmdPrev(int) {
  if (openChooser()) return fileOpenWindows()->OpenExFileUp();
  if (subsChooser()) return fileOpenWindows()->SubsExFileUp();
  TPlayList *pl = playList();
  if (!pl) return;
  // Also while a file opens (the window answers meanwhile): the step gives that open up.
  queueStep(-1);
}

// Adds up steps and runs them together from the event loop. The first press runs as soon as
// control returns there; a press within kStepSettleMs of the previous one waits until the keys
// rest. After one Next has run, two more quick ones leave pendingSteps_ at 2 and end in a single
// SkipForward(2), so the file between is not opened. A Next and a Prev that wait together cancel
// out.
void TCommandExecutor::queueStep(int direction) {
  pendingSteps_ += direction;
  // Read before lastStep_ restarts below, as the gap is measured from the previous press and not
  // from the first one of the run.
  const bool inRun = lastStep_.isValid() && lastStep_.elapsed() < kStepSettleMs;
  lastStep_.start();
  if (!stepTimer_) {
    stepTimer_ = std::make_unique<QTimer>();
    stepTimer_->setSingleShot(true);
    // The timer is also the context object of the connection, so the lambda that holds this goes
    // away with the timer.
    QObject::connect(stepTimer_.get(), &QTimer::timeout, stepTimer_.get(), [this] { runSteps(); });
  }
  // Restarting the timer keeps one run pending however many steps come in.
  stepTimer_->start(inRun ? kStepSettleMs : 0);
}

// Steps at once instead of through the timer, and takes along whatever was still waiting. It also
// restarts lastStep_, so a key press right after it counts as part of a run and waits.
void TCommandExecutor::StepList(int direction) {
  pendingSteps_ += direction;
  lastStep_.start();
  if (stepTimer_) stepTimer_->stop();
  runSteps();
}

void TCommandExecutor::runSteps() {
  TPlayList *pl = playList();
  // Emptied before anything moves: a step queued while this move runs then counts for the next run
  // and is neither lost nor taken twice. Without a playlist the waiting steps are dropped.
  const int steps = std::exchange(pendingSteps_, 0);
  if (!pl || steps == 0) return;
  if (steps > 1) LogMsgW(QStringLiteral(" %1 steps forward taken as one").arg(steps));
  if (steps < -1) LogMsgW(QStringLiteral(" %1 steps back taken as one").arg(-steps));
  if (pl->Busy) {
    // A file is opening: the open is given up, as Stop and opening another file do, and the
    // move starts from the entry that was opening, at once.
    LogMsg(" Step gives up the open under way");
    if (PlaylistPlayer *player = pl->Player()) player->StopMedia();
    pl->Busy = false;
  }
  pl->UserStep = true;
  if (steps > 0) {
    pl->SkipForward(steps);
  } else {
    if (frMain) frMain->UpdatePrevNextButtons();
    // SkipBack takes a positive count, so -2 waiting steps become SkipBack(2).
    pl->SkipBack(-steps);
  }
  // A step past the end stops play: the screen saver is released as a stop releases it.
  if (frMain && !pl->Busy) frMain->AfterPlayerDone();
}

void TCommandExecutor::cmdPlayCursor(int id) {
  MainWindowExtras *x = extras();
  PlayGridServices *g = grid();
  if (!g) return notYet(id);
  if (x->AdvancedPlayListExists()) g->SetCursor(x->AdvancedPlayListSelectedIndex());
  g->PlayCursor(true);
}

void TCommandExecutor::cmdAddFiles(int) {
  resetWheel();
  FileOpenWindows *w = fileOpenWindows();
  if (isFromRemote() && w && !w->OpenExDialogOpen()) {
    w->ShowOpenExDialog();
    fromRemote(false);
  }
  // Asked after the branch for the remote, so that it sees the state that branch left.
  if (openChooser()) w->OpenExAddToList();
  else if (TAppLogic *l = CoreAppLogic()) l->AddFiles();
}

void TCommandExecutor::cmdAddFolder(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->AddFolder();
}

void TCommandExecutor::cmdDeleteSelected(int id) {
  if (PlayGridServices *g = grid()) g->DeleteSelected();
  else notYet(id);
}

// With Playlist_NotDeletePlayFile on and a file loaded, everything but the playing entry goes;
// otherwise the whole list is cleared.
void TCommandExecutor::cmdClearPlayList(int) {
  TPlayList *pl = playList();
  if (!pl) return;
  CXMLPrefs *p = prefs();
  if (p && S::Playlist_NotDeletePlayFile.get(p) && fileLoaded()) {
    const int playing = pl->PlayingIndex();
    // Runs from the end so that a deletion does not shift rows still to be visited, which also
    // keeps the index in playing valid until it is reached. With 5 entries and 2 playing, rows 4
    // and 3 go, 2 stays, then 1 and 0 go. When the loaded file has no row in the list, no index
    // matches and all entries go.
    for (int i = pl->Count() - 1; i >= 0; --i) {
      if (i == playing) continue;
      TPlayEntry *e = pl->Entries.At(i);
      // Last bookmark first for the same reason; an entry without bookmarks starts at -1 and skips
      // the loop. This has to happen before pl->Delete, after which e must not be used.
      for (int b = static_cast<int>(e->Bookmarks.size()) - 1; b >= 0; --b) e->DeleteBookmark(b);
      pl->Delete(i);
    }
    // The count is tested because the list may be empty here, and At(0) needs an entry.
    if (pl->Count() == 1) pl->Entries.At(0)->Selected = true;
    if (frMain) {
      frMain->UpdatePrevNextButtons();
      frMain->UpdateCaption(QString());
    }
    pl->Changed();
    return;
  }
  pl->Clear();
}

void TCommandExecutor::cmdSavePlayList(int) {
  resetWheel();
  if (TAppLogic *l = CoreAppLogic()) l->SavePlayList();
}

void TCommandExecutor::cmdMoveSelected(int id) {
  PlayGridServices *g = grid();
  if (!g) return notYet(id);
  // Every id other than MoveUp moves the selection down.
  if (id == Cmd::MoveUp) g->MoveSelectedUp();
  else g->MoveSelectedDown();
}

void TCommandExecutor::cmdShuffle(int) {
  if (TPlayList *pl = playList()) pl->ToggleShuffle();
  MainWindowExtras *x = extras();
  // The advanced playlist gets a flip, not a value, so it stays in step with the list only while
  // both start from the same state.
  if (x->AdvancedPlayListExists()) x->FlipAdvancedPlayListShuffle();
}

void TCommandExecutor::cmdSort(int) {
  if (TPlayList *pl = playList()) pl->SortByFullPath();
  // Sorting may move the current entry to another row, so the grid follows it.
  if (PlayGridServices *g = grid()) g->ScrollToCurrent();
}

void TCommandExecutor::cmdReport(int) {
  if (frMain) frMain->Report();
}

void TCommandExecutor::cmdRepeatList(int) {
  // The button holds the state here: its opposite is the new value, and the setting, the model and
  // the display message are all derived from it.
  const bool down = !buttonDown(slotRepeat);
  setButtonDown(slotRepeat, down);
  if (CXMLPrefs *p = prefs()) S::Playlist_Repeat.set(p, down);
  setModel(Model::Repeat, down ? 1 : 0);
  osdKey(down ? "OSD.RepeatList.On" : "OSD.RepeatList.Off");
  if (frMain) frMain->UpdateCaption(QString());
}

void TCommandExecutor::cmdShowBookmarks(int) {
  const bool down = !buttonDown(slotBookmarks);
  setButtonDown(slotBookmarks, down);
  // Bookmarks are shown inside the playlist, so switching them on opens a hidden panel first.
  // Switching them off leaves the panel as it is.
  if (frMain && !frMain->PlayListPanelVisible() && down) runNow(Cmd::PlayList);
  if (CXMLPrefs *p = prefs()) S::Playlist_ShowBookmarks.set(p, down);
  setModel(Model::ShowMarks, down ? 1 : 0);
  PlayGridServices *g = grid();
  if (g) g->SetShowBookmarks(down);
  // The message follows what the grid reports after the call above, not what was asked of it.
  // Without a grid the requested state is the only one known.
  osdKey((g ? g->ShowsBookmarks() : down) ? "OSD.BookmarksOn" : "OSD.BookmarksOff");
  if (g) {
    g->ScrollToCurrent();
    g->Repaint();
  }
}

void TCommandExecutor::cmdJumpToFile(int id) { extras()->ShowJumpToFile(Translate(CommandLangKey(id))); }

void TCommandExecutor::cmdShowInFolder(int) {
  resetWheel();
  try {
    TPlayList *pl = playList();
    if (!pl) return;
    PlayGridServices *g = grid();
    QString path;
    // With the panel visible the entry under the cursor is meant, which need not be the playing
    // one. If the cursor is on no entry the path stays empty and nothing opens.
    if (frMain && frMain->PlayListPanelVisible() && g) {
      if (TPlayEntry *e = pl->Entries.GetEntry(g->Cursor())) path = e->FullPath;
    } else {
      path = pl->PlayingPath();
    }
    if (path.isEmpty()) return;
    // The player's host gets the file itself; the fallback without a player can only open the
    // folder that contains it.
    if (TPlayer *p = player()) p->Host().ShowInFileManager(path);
    else
      qx::platform::WithTerminationSignalsOpen(
          [&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); });
  } catch (...) {
  }
}

// Moves the chosen file to the trash. The trash of this desktop asks nothing, so the user is
// asked first; a file that cannot be trashed may be deleted for good after a second question.
void TCommandExecutor::cmdRecycle(int) {
  resetWheel();
  try {
    TPlayList *pl = playList();
    if (!pl || pl->Count() == 0) return;
    PlayGridServices *g = grid();
    QString path;
    int index = -1;
    // Chooses the file as cmdShowInFolder does, but also keeps its row, which is needed to remove
    // the entry afterwards.
    if (frMain && frMain->PlayListPanelVisible() && g) {
      index = g->Cursor();
      if (index < 0) {
        // The test of index in the outer loop ends the search at the first entry with a selected
        // bookmark, as break leaves only the inner loop.
        for (int i = 0; i < pl->Count() && index < 0; ++i)
          for (const TBookMark &b : pl->Entries.At(i)->Bookmarks)
            if (b.Selected) {
              index = i;
              break;
            }
        if (index < 0) return;
        LogMsgW(QStringLiteral(" Recycle: no cursor, entry %1 has a selected bookmark").arg(index));
      }
      if (index >= pl->Count()) return;
      path = pl->Entries.At(index)->FullPath;
    } else {
      index = pl->PlayingIndex();
      path = pl->PlayingPath();
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    auto &dlg = qx::platform::dialogs();
    if (!dlg.askYesNo(nullptr, CQXPlayerVideo::FormatLangText(Translate("Popup.RecycleReally"), {path}),
                       Translate("Popup.Warning")))
      return;
    // Compared before Stop runs, because the current file name may no longer be there afterwards.
    const bool wasPlaying =
        frMain && path.compare(frMain->CurrentFileName(), Qt::CaseInsensitive) == 0;
    // Play ends before the file is moved, so that the player does not hold it open meanwhile.
    if (wasPlaying) runCentral(Cmd::Stop);
    // Success needs both a good result and a path that is really gone. Anything else leads to the
    // question about deleting for good.
    bool gone = QFile::moveToTrash(path) && !QFileInfo::exists(path);
    if (!gone) {
      const QString text = CQXPlayerVideo::FormatLangText(Translate("Popup.DeleteReally"), {path});
      if (!dlg.askYesNo(nullptr, text, Translate("Popup.Warning"))) return;
      gone = QFile::remove(path) && !QFileInfo::exists(path);
    }
    if (!gone) return;
    // Exactly the entry of the trashed file leaves the list: the grid's selection may lie on
    // other rows (with the panel hidden the playing entry was the one trashed).
    if (index < 0 || index >= pl->Count() ||
        pl->Entries.At(index)->FullPath.compare(path, Qt::CaseInsensitive) != 0)
      index = pl->IndexOfPath(path);
    // Reached only when the file is gone, so a refused or failed deletion keeps its entry in the
    // list.
    if (index >= 0) pl->Delete(index);
    // Has to follow the deletion, or the cursor could still be on the entry of the removed file.
    if (wasPlaying) runNow(Cmd::PlayCursor);
  } catch (...) {
  }
}

void TCommandExecutor::cmdRepeatOneFile(int) {
  // Here the setting itself is the state, unlike the button in cmdRepeatList, so without
  // preferences there is nothing to switch.
  CXMLPrefs *p = prefs();
  if (!p) return;
  const bool on = !S::Playlist_RepeatOneFile.get(p);
  S::Playlist_RepeatOneFile.set(p, on);
  osdKey(on ? "OSD.RepeatOneFile.On" : "OSD.RepeatOneFile.Off");
  if (PlayGridServices *g = grid()) g->Repaint();
}

void TCommandExecutor::cmdRandomize(int) {
  if (TPlayList *pl = playList()) pl->Randomize();
  if (PlayGridServices *g = grid()) g->ScrollToCurrent();
}

// ---------------------------------------------------------------------------------------------
// Category 5

void TCommandExecutor::cmdVideoProps(int) {
  if (frMain) frMain->ShowVideoProps();
}

void TCommandExecutor::cmdScreenShot(int id) {
  // The command's own button decides whether a picture can be taken. The id must have a catalogue
  // row, since gateSlot is read from it.
  if (frMain && frMain->ButtonEnabled(FindCommandInfo(id)->gateSlot))
    frMain->ScreenShot(id == Cmd::ScreenShotToClipboard);
}

void TCommandExecutor::cmdThumbnails(int) {
  resetWheel();
  if (fileLoaded()) frMain->SaveThumbnails();
}

void TCommandExecutor::cmdScreenshotsPack(int) {
  resetWheel();
  CQXPlayerVideo *e = engine();
  TPlayList *pl = playList();
  if (fileLoaded() && e && pl) e->SaveScreenshotsPack(pl->CurrentDisplayName());
}

// Keeps the window bounds from before the first scale command, for cmdRestoreVideo. Later scale
// commands find ScaleBounds set and leave it alone: after 50 and then 200 percent, the bounds from
// before the 50 are still kept.
void TCommandExecutor::scaleRule() {
  MainWindowExtras *x = extras();
  if (!x->ScaleBounds.isNull() || !hasVideo()) return;
  // Full screen is left before the bounds are read, so that the bounds of the normal window are
  // kept and not those of the screen.
  if (buttonDown(slotFullScreen) && frMain) frMain->LeaveFullScreen();
  x->ScaleBounds = x->Bounds();
}

void TCommandExecutor::cmdScale(int id) {
  // Must come before the resize, or the scaled bounds would be stored as the ones to return to.
  scaleRule();
  const int percent = id == Cmd::Window50    ? 50
                      : id == Cmd::Window100 ? 100
                      : id == Cmd::Window200 ? 200
                                             : 150;
  if (frMain) frMain->ResizeScaled(percent, true);
}

// The aspect pair of each aspect command is the one its catalogue row checks.
void TCommandExecutor::cmdAspect(int id) {
  const TCommandInfo *info = FindCommandInfo(id);
  SetAspectRatioMode(videoModel(), videoServices(), info->aspectX, info->aspectY);
}

void TCommandExecutor::cmdCustomAspect(int) { ApplyCustomAspectRatio(videoModel(), videoServices()); }

void TCommandExecutor::cmdCustomAspectWindow(int) { extras()->ShowCustomAspectWindow(); }

void TCommandExecutor::cmdZoom(int id) {
  // The wheel's zoom step serves the commands too. A setting of 5 gives 5 or -5, and the same step
  // goes to both directions.
  const int d = S::Mouse_WheelChange_DeltaZoom.get(prefs());
  const int step = id == Cmd::ZoomIn ? d : -d;
  ZoomVideo(videoModel(), videoServices(), step, step);
}

void TCommandExecutor::cmdColour(int id) {
  TDirectShowHelper *f = facade();
  if (!f) return;
  switch (id) {
    // ChangeBCS takes changes for brightness, contrast and saturation in that order, and 0 leaves
    // a value alone. Saturation moves by 3 and the other two by 2. SetBCS in cmdColourReset takes
    // final values in the same order.
    case Cmd::BrightnessUp: f->ChangeBCS(2, 0, 0); break;
    case Cmd::BrightnessDown: f->ChangeBCS(-2, 0, 0); break;
    case Cmd::ContrastUp: f->ChangeBCS(0, 2, 0); break;
    case Cmd::ContrastDown: f->ChangeBCS(0, -2, 0); break;
    case Cmd::SaturationUp: f->ChangeBCS(0, 0, 3); break;
    default: f->ChangeBCS(0, 0, -3); break;
  }
}

void TCommandExecutor::cmdColourReset(int) {
  if (TDirectShowHelper *f = facade()) f->SetBCS(0, 100, 150);
  osdKey("Color.Reset");
}

// Undoes the scale commands and resets zoom and shift; the colour values are not touched here.
void TCommandExecutor::cmdRestoreVideo(int) {
  MainWindowExtras *x = extras();
  if (!x->ScaleBounds.isNull()) {
    x->SetBounds(x->ScaleBounds);
    // An empty rectangle means none kept, so the next scale command stores fresh bounds.
    x->ScaleBounds = QRect();
  }
  try {
    if (TVideoPropsModel *m = videoModel()) {
      m->SetZoom(100, 100);
      m->ShiftX = m->ShiftY = 0;
      m->ApplyToVideo();
      osdKey("OSD.VideoSetsRestored");
    }
  } catch (...) {
  }
}

void TCommandExecutor::cmdAspectPreset(int) {
  static constexpr Cmd::Id kPresets[7] = {Cmd::AspectOriginal, Cmd::Aspect16x9, Cmd::Aspect4x3, Cmd::FitWidth,
                                         Cmd::FitHeight,      Cmd::AspectCustom, Cmd::FreeStretch};
  // The step may be negative, so both ends wrap: from 6 a step of 1 gives 7 and becomes 0, from 0
  // a step of -1 becomes 6. The 6 is the last index of kPresets and has to change with its size.
  int index = state_.AspectPresetIndex + state_.AspectPresetStep;
  if (index > 6) index = 0;
  if (index < 0) index = 6;
  state_.AspectPresetIndex = index;
  runNow(kPresets[index]);
}

void TCommandExecutor::cmdDebugInfo(int) {
  // The flag flips even without an engine; cmdStats works the same way.
  state_.DebugInfoShown = !state_.DebugInfoShown;
  if (CQXPlayerVideo *e = engine()) e->ShowDebugInfo(state_.DebugInfoShown);
}

void TCommandExecutor::cmdCopyInfo(int) {
  if (!fileLoaded()) return;
  QString text = frMain->ShowOSDInfo(QString(), Translate("OSD.Copied"));
  // Matches the four written characters backslash, r, backslash, n and not a real line break.
  // Language texts can carry breaks in that form, and the clipboard should get real ones.
  static const QRegularExpression kBreak(QStringLiteral("\\\\r\\\\n"),
                                         QRegularExpression::CaseInsensitiveOption);
  text.replace(kBreak, QStringLiteral("\n"));
  if (Core && Core->SysHelper) Core->SysHelper->PutStringIntoClipboard(text);
}

void TCommandExecutor::cmdStats(int) {
  LogMsg("SHOWSTATS");
  state_.StatsShown = !state_.StatsShown;
  if (CQXPlayerVideo *e = engine()) e->ShowStats(state_.StatsShown);
}

// ---------------------------------------------------------------------------------------------
// Category 6

void TCommandExecutor::cmdOpenSubtitles(int id) {
  resetWheel();
  if (isFromRemote()) {
    // Cleared before the file test, so the mark does not stay set for a later command when this
    // one gives up.
    fromRemote(false);
    // The subtitle chooser starts in the playing file's folder: with nothing playing there is
    // nothing to give subtitles to.
    if (!fileLoaded()) return LogMsg(" OpenSubtitles from the remote: nothing plays");
    if (FileOpenWindows *w = fileOpenWindows()) w->ShowSubsExDialog();
    else notYet(id);
    return;
  }
  if (frMain) frMain->OpenSubtitles();
}

void TCommandExecutor::cmdShowSubtitles(int) {
  // The setting is the state: hidden or shown, it is kept at once.
  const bool hidden = S::Subtitles_Show.get(prefs());
  // The value read above is the old shown state and so the new hidden state: true means subtitles
  // were on, and false is stored.
  S::Subtitles_Show.set(prefs(), !hidden);
  if (CQXPlayerVideo *e = engine()) {
    e->ShowSubtitles(hidden);
    if (hasVideo()) osdKey(hidden ? "Subs.Hidden" : "Subs.Visible");
  }
  ModelUpdateScope guard;
  setModel(Model::ShowSubtitles, hidden ? 1 : 0);
}

void TCommandExecutor::cmdSubtitleSettings(int id) {
  resetWheel();
  if (!frMain || !frMain->ButtonEnabled(FindCommandInfo(id)->gateSlot)) return;
  if (SubtitleWindows *w = subtitleWindows()) w->ShowSettings();
  else notYet(id);
}

void TCommandExecutor::cmdSubsDelay(int id) {
  CQXPlayerVideo *e = engine();
  if (!fileLoaded() || !e) return;
  const int delay = e->GetSubsDelay() + (id == Cmd::SubsDelayUp ? 100 : -100);
  if (CXMLPrefs *p = prefs()) S::Subtitles_View_Timing_Delay.set(p, delay);
  // The new delay is not passed as an argument, so the setting must be written before this call.
  e->SetSubsPrefs();
  try {
    // Zero counts with the positive delays: going down from 50 gives -50 and the first text, going
    // down from 100 gives 0 and the second.
    const QString kind = Translate(delay < 0 ? "OSD.SubtitleShiftKind.F" : "OSD.SubtitleShiftKind.S");
    osd(CQXPlayerVideo::FormatLangText(Translate("OSD.SubtitleShift"),
                                       {QString::number(delay), kind}));
  } catch (...) {
  }
}

void TCommandExecutor::cmdNextSubsStream(int) {
  CQXPlayerVideo *e = engine();
  if (!fileLoaded() || !e) return;
  const int count = e->GetSubsStreamsCount();
  if (count <= 0) return osdKey("OSD.SubsStreamNo");
  int next = e->GetSubsStreamIndex() + 1;
  // Wraps after the last stream: with 3 streams, index 2 gives 3 and becomes 0. An index of -1
  // leads to stream 0. Only the low 16 bits are compared.
  if (static_cast<std::int16_t>(next) == static_cast<std::int16_t>(count)) next = 0;
  e->SetSubsStream(next);
}

void TCommandExecutor::cmdSubsDebug(int) {
  if (!fileLoaded()) return;
  TPlayer *p = player();
  if (!p) return;
  p->Host().SetSubsDebug(!p->Host().SubsDebug());
  if (p->Video()) p->Video()->ToggleSubsDebug();  // may switch it off again
  // Read back from the host instead of reusing the value set above, because the toggle may have
  // changed it.
  state_.SubsDebug = p->Host().SubsDebug();
}

void TCommandExecutor::cmdSubsChooser(int id) {
  resetWheel();
  if (!fileLoaded()) return;
  if (FileOpenWindows *w = fileOpenWindows()) w->ShowSubsExDialog();
  else notYet(id);
}

void TCommandExecutor::cmdSubsNavigator(int id) {
  resetWheel();
  // No loaded file is required here, unlike for the subtitle chooser. The argument makes the
  // navigator initialise itself again when it is next activated.
  if (SubtitleWindows *w = subtitleWindows()) w->ShowNavigator(true);
  else notYet(id);
}
