// Cases of the command executor for the playlist (250-269), the picture, screenshots and
// window scale (300-330) and subtitles (350-358).
#include "commands/CommandExecutor.h"

#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/ModelManager.h"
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

namespace {

TAppLogic *logic() { return Core ? dynamic_cast<TAppLogic *>(Core->AppLogic.get()) : nullptr; }

constexpr int slotScreenShot = 13;
constexpr int slotSubtitleSettings = 14;

}  // namespace

void TCommandExecutor::AddPlaylistPictureCases(std::map<int, Case> &t) {
  t[250] = &TCommandExecutor::cmdNext;
  t[251] = &TCommandExecutor::cmdPrev;
  t[252] = &TCommandExecutor::cmdPlayCursor;
  t[253] = &TCommandExecutor::cmdAddFiles;
  t[254] = &TCommandExecutor::cmdAddFolder;
  t[255] = &TCommandExecutor::cmdDeleteSelected;
  t[256] = &TCommandExecutor::cmdClearPlayList;
  t[257] = &TCommandExecutor::cmdSavePlayList;
  t[258] = &TCommandExecutor::cmdMoveSelected;
  t[259] = &TCommandExecutor::cmdMoveSelected;
  t[260] = &TCommandExecutor::cmdShuffle;
  t[261] = &TCommandExecutor::cmdSort;
  t[262] = &TCommandExecutor::cmdReport;
  t[263] = &TCommandExecutor::cmdRepeatList;
  t[264] = &TCommandExecutor::cmdShowBookmarks;
  t[265] = &TCommandExecutor::cmdJumpToFile;
  t[266] = &TCommandExecutor::cmdShowInFolder;
  t[267] = &TCommandExecutor::cmdRecycle;
  t[268] = &TCommandExecutor::cmdRepeatOneFile;
  t[269] = &TCommandExecutor::cmdRandomize;
  t[300] = &TCommandExecutor::cmdVideoProps;
  t[301] = &TCommandExecutor::cmdScreenShot;
  t[302] = &TCommandExecutor::cmdScreenShot;
  t[303] = &TCommandExecutor::cmdThumbnails;
  t[304] = &TCommandExecutor::cmdScreenshotsPack;
  for (int id : {305, 306, 307, 330}) t[id] = &TCommandExecutor::cmdScale;
  for (int id : {308, 309, 310, 311, 312, 315}) t[id] = &TCommandExecutor::cmdAspect;
  t[313] = &TCommandExecutor::cmdCustomAspect;
  t[314] = &TCommandExecutor::cmdCustomAspectWindow;
  t[316] = &TCommandExecutor::cmdZoom;
  t[317] = &TCommandExecutor::cmdZoom;
  for (int id = 318; id <= 323; ++id) t[id] = &TCommandExecutor::cmdColour;
  t[324] = &TCommandExecutor::cmdColourReset;
  t[325] = &TCommandExecutor::cmdRestoreVideo;
  t[326] = &TCommandExecutor::cmdAspectPreset;
  t[327] = &TCommandExecutor::cmdDebugInfo;
  t[328] = &TCommandExecutor::cmdCopyInfo;
  t[329] = &TCommandExecutor::cmdStats;
  t[350] = &TCommandExecutor::cmdOpenSubtitles;
  t[351] = &TCommandExecutor::cmdShowSubtitles;
  t[352] = &TCommandExecutor::cmdSubtitleSettings;
  t[353] = &TCommandExecutor::cmdSubsDelay;
  t[354] = &TCommandExecutor::cmdSubsDelay;
  t[355] = &TCommandExecutor::cmdNextSubsStream;
  t[356] = &TCommandExecutor::cmdSubsDebug;
  t[357] = &TCommandExecutor::cmdSubsChooser;
  t[358] = &TCommandExecutor::cmdSubsNavigator;
}

// ---------------------------------------------------------------------------------------------
// Category 4

void TCommandExecutor::cmdNext(int) {
  if (openChooser()) return fileOpenWindows()->OpenExFileDown();
  if (subsChooser()) return fileOpenWindows()->SubsExFileDown();
  TPlayList *pl = playList();
  if (!pl || pl->Busy) return;
  queueStep(1);
}

void TCommandExecutor::cmdPrev(int) {
  if (openChooser()) return fileOpenWindows()->OpenExFileUp();
  if (subsChooser()) return fileOpenWindows()->SubsExFileUp();
  TPlayList *pl = playList();
  if (!pl || pl->Busy) return;
  queueStep(-1);
}

void TCommandExecutor::queueStep(int direction) {
  pendingSteps_ += direction;
  const bool inRun = lastStep_.isValid() && lastStep_.elapsed() < kStepSettleMs;
  lastStep_.start();
  if (!stepTimer_) {
    stepTimer_ = std::make_unique<QTimer>();
    stepTimer_->setSingleShot(true);
    QObject::connect(stepTimer_.get(), &QTimer::timeout, stepTimer_.get(), [this] { runSteps(); });
  }
  // Restarting the timer keeps one run pending however many steps come in.
  stepTimer_->start(inRun ? kStepSettleMs : 0);
}

void TCommandExecutor::runSteps() {
  const int steps = std::exchange(pendingSteps_, 0);
  TPlayList *pl = playList();
  if (!pl || pl->Busy || steps == 0) return;
  if (steps > 1) LogMsgW(QStringLiteral(" %1 steps forward taken as one").arg(steps));
  if (steps < -1) LogMsgW(QStringLiteral(" %1 steps back taken as one").arg(-steps));
  pl->UserStep = true;
  if (steps > 0) {
    pl->SkipForward(steps);
  } else {
    if (frMain) frMain->UpdatePrevNextButtons();
    pl->SkipBack(-steps);
  }
}

void TCommandExecutor::cmdPlayCursor(int id) {
  MainWindowExtras *x = extras();
  PlayGridServices *g = grid();
  if (!g) return waits(id, "playlist grid");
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
  if (openChooser()) w->OpenExAddToList();
  else if (TAppLogic *l = logic()) l->AddFiles();
}

void TCommandExecutor::cmdAddFolder(int) {
  resetWheel();
  if (TAppLogic *l = logic()) l->AddFolder();
}

void TCommandExecutor::cmdDeleteSelected(int id) {
  if (PlayGridServices *g = grid()) g->DeleteSelected();
  else waits(id, "playlist grid");
}

void TCommandExecutor::cmdClearPlayList(int) {
  TPlayList *pl = playList();
  if (!pl) return;
  CXMLPrefs *p = prefs();
  if (p && S::Playlist_NotDeletePlayFile.get(p) && fileLoaded()) {
    const int playing = pl->PlayingIndex();
    for (int i = pl->Count() - 1; i >= 0; --i) {
      if (i == playing) continue;
      TPlayEntry *e = pl->Entries.At(i);
      for (int b = static_cast<int>(e->Bookmarks.size()) - 1; b >= 0; --b) e->DeleteBookmark(b);
      pl->Delete(i);
    }
    if (pl->Count() == 1) pl->Entries.At(0)->Selected = true;
    if (frMain) {
      frMain->UpdatePrevNextButtons();
      frMain->UpdateCaption(QString::asprintf("[%d/%d]", pl->PlayingIndex() + 1, pl->Count()) +
                            QLatin1Char(' ') + QFileInfo(frMain->CurrentFileName()).fileName());
    }
    pl->Changed();
    return;
  }
  pl->Clear();
}

void TCommandExecutor::cmdSavePlayList(int) {
  resetWheel();
  if (TAppLogic *l = logic()) l->SavePlayList();
}

void TCommandExecutor::cmdMoveSelected(int id) {
  PlayGridServices *g = grid();
  if (!g) return waits(id, "playlist grid");
  if (id == 258) g->MoveSelectedUp();
  else g->MoveSelectedDown();
}

void TCommandExecutor::cmdShuffle(int) {
  if (TPlayList *pl = playList()) pl->ToggleShuffle();
  MainWindowExtras *x = extras();
  if (x->AdvancedPlayListExists()) x->FlipAdvancedPlayListShuffle();
}

void TCommandExecutor::cmdSort(int) {
  if (TPlayList *pl = playList()) pl->SortByFullPath();
  if (PlayGridServices *g = grid()) g->ScrollToCurrent();
}

void TCommandExecutor::cmdReport(int) {
  if (frMain) frMain->Report();
}

void TCommandExecutor::cmdRepeatList(int) {
  const bool down = !buttonDown(slotRepeat);
  setButtonDown(slotRepeat, down);
  if (CXMLPrefs *p = prefs()) S::Playlist_Repeat.set(p, down);
  setModel("PList.Repeat", down ? 1 : 0);
  osdKey(down ? "OSD.RepeatList.On" : "OSD.RepeatList.Off");
  if (frMain) frMain->UpdateCaption(QString());
}

void TCommandExecutor::cmdShowBookmarks(int) {
  const bool down = !buttonDown(slotBookmarks);
  setButtonDown(slotBookmarks, down);
  if (frMain && !frMain->PlayListPanelVisible() && down) runNow(201);
  if (CXMLPrefs *p = prefs()) S::Playlist_ShowBookmarks.set(p, down);
  setModel("PList.ShowMarks", down ? 1 : 0);
  PlayGridServices *g = grid();
  if (g) g->SetShowBookmarks(down);
  osdKey((g ? g->ShowsBookmarks() : down) ? "OSD.BookmarksOn" : "OSD.BookmarksOff");
  if (g) {
    g->ScrollToCurrent();
    g->Repaint();
  }
}

void TCommandExecutor::cmdJumpToFile(int) { extras()->ShowJumpToFile(Translate("Command.265")); }

void TCommandExecutor::cmdShowInFolder(int) {
  resetWheel();
  try {
    TPlayList *pl = playList();
    if (!pl) return;
    PlayGridServices *g = grid();
    QString path;
    if (frMain && frMain->PlayListPanelVisible() && g) {
      if (TPlayEntry *e = pl->Entries.GetEntry(g->Cursor())) path = e->FullPath;
    } else {
      path = pl->PlayingPath();
    }
    if (path.isEmpty()) return;
    if (TPlayer *p = player()) p->Host().ShowInFileManager(path);
    else QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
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
    if (frMain && frMain->PlayListPanelVisible() && g) {
      index = g->Cursor();
      if (index < 0) {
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
    const bool wasPlaying =
        frMain && path.compare(frMain->CurrentFileName(), Qt::CaseInsensitive) == 0;
    if (wasPlaying) runCentral(100);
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
    if (index >= 0) pl->Delete(index);
    if (wasPlaying) runNow(252);
  } catch (...) {
  }
}

void TCommandExecutor::cmdRepeatOneFile(int) {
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
  if (frMain && frMain->ButtonEnabled(slotScreenShot)) frMain->ScreenShot(id == 302);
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

void TCommandExecutor::scaleRule() {
  MainWindowExtras *x = extras();
  if (!x->ScaleBounds.isNull() || !hasVideo()) return;
  if (buttonDown(slotFullScreen) && frMain) frMain->LeaveFullScreen();
  x->ScaleBounds = x->Bounds();
}

void TCommandExecutor::cmdScale(int id) {
  scaleRule();
  const int percent = id == 305 ? 50 : id == 306 ? 100 : id == 307 ? 200 : 150;
  if (frMain) frMain->ResizeScaled(percent, true);
}

void TCommandExecutor::cmdAspect(int id) {
  int x = 0, y = 0;
  switch (id) {
    case 309: x = 16, y = 9; break;
    case 310: x = 4, y = 3; break;
    case 311: x = 1, y = 0; break;
    case 312: x = 0, y = 1; break;
    case 315: x = -1, y = -1; break;
    default: break;
  }
  SetAspectRatioMode(videoModel(), videoServices(), x, y);
}

void TCommandExecutor::cmdCustomAspect(int) { ApplyCustomAspectRatio(videoModel(), videoServices()); }

void TCommandExecutor::cmdCustomAspectWindow(int) { extras()->ShowCustomAspectWindow(); }

void TCommandExecutor::cmdZoom(int id) {
  const int d = S::Mouse_WheelChange_DeltaZoom.get(prefs());
  const int step = id == 316 ? d : -d;
  ZoomVideo(videoModel(), videoServices(), step, step);
}

void TCommandExecutor::cmdColour(int id) {
  TDirectShowHelper *f = facade();
  if (!f) return;
  switch (id) {
    case 318: f->ChangeBCS(2, 0, 0); break;
    case 319: f->ChangeBCS(-2, 0, 0); break;
    case 320: f->ChangeBCS(0, 2, 0); break;
    case 321: f->ChangeBCS(0, -2, 0); break;
    case 322: f->ChangeBCS(0, 0, 3); break;
    default: f->ChangeBCS(0, 0, -3); break;
  }
}

void TCommandExecutor::cmdColourReset(int) {
  if (TDirectShowHelper *f = facade()) f->SetBCS(0, 100, 150);
  osdKey("Color.Reset");
}

void TCommandExecutor::cmdRestoreVideo(int) {
  MainWindowExtras *x = extras();
  if (!x->ScaleBounds.isNull()) {
    x->SetBounds(x->ScaleBounds);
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
  static constexpr int kPresets[7] = {308, 309, 310, 311, 312, 313, 315};
  int index = ExecState.AspectPresetIndex + ExecState.AspectPresetStep;
  if (index > 6) index = 0;
  if (index < 0) index = 6;
  ExecState.AspectPresetIndex = index;
  runNow(kPresets[index]);
}

void TCommandExecutor::cmdDebugInfo(int) {
  ExecState.DebugInfoShown = !ExecState.DebugInfoShown;
  if (CQXPlayerVideo *e = engine()) e->ShowDebugInfo(ExecState.DebugInfoShown);
}

void TCommandExecutor::cmdCopyInfo(int) {
  if (!fileLoaded()) return;
  QString text = frMain->ShowOSDInfo(QString(), Translate("OSD.Copied"));
  static const QRegularExpression kBreak(QStringLiteral("\\\\r\\\\n"),
                                         QRegularExpression::CaseInsensitiveOption);
  text.replace(kBreak, QStringLiteral("\n"));
  if (Core && Core->SysHelper) Core->SysHelper->PutStringIntoClipboard(text);
}

void TCommandExecutor::cmdStats(int) {
  LogMsg("SHOWSTATS");
  ExecState.StatsShown = !ExecState.StatsShown;
  if (CQXPlayerVideo *e = engine()) e->ShowStats(ExecState.StatsShown);
}

// ---------------------------------------------------------------------------------------------
// Category 6

void TCommandExecutor::cmdOpenSubtitles(int id) {
  resetWheel();
  if (isFromRemote()) {
    if (FileOpenWindows *w = fileOpenWindows()) w->ShowSubsExDialog();
    else waits(id, "file-open windows");
    fromRemote(false);
    return;
  }
  if (frMain) frMain->OpenSubtitles();
}

void TCommandExecutor::cmdShowSubtitles(int) {
  // The setting is the state: hidden or shown, it is kept at once.
  const bool hidden = S::Subtitles_Show.get(prefs());
  S::Subtitles_Show.set(prefs(), !hidden);
  if (CQXPlayerVideo *e = engine()) {
    e->ShowSubtitles(hidden);
    if (hasVideo()) osdKey(hidden ? "Subs.Hidden" : "Subs.Visible");
  }
  ModelUpdateScope guard;
  setModel("Subtitles.Show", hidden ? 1 : 0);
}

void TCommandExecutor::cmdSubtitleSettings(int id) {
  resetWheel();
  if (!frMain || !frMain->ButtonEnabled(slotSubtitleSettings)) return;
  if (SubtitleWindows *w = subtitleWindows()) w->ShowSettings();
  else waits(id, "subtitle windows");
}

void TCommandExecutor::cmdSubsDelay(int id) {
  CQXPlayerVideo *e = engine();
  if (!fileLoaded() || !e) return;
  const int delay = e->GetSubsDelay() + (id == 353 ? 100 : -100);
  if (CXMLPrefs *p = prefs()) S::Subtitles_View_Timing_Delay.set(p, delay);
  e->SetSubsPrefs();
  try {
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
  if (static_cast<std::int16_t>(next) == static_cast<std::int16_t>(count)) next = 0;
  e->SetSubsStream(next);
}

void TCommandExecutor::cmdSubsDebug(int) {
  if (!fileLoaded()) return;
  TPlayer *p = player();
  if (!p) return;
  p->Host().SetSubsDebug(!p->Host().SubsDebug());
  if (p->Video()) p->Video()->ToggleSubsDebug();  // may switch it off again
  ExecState.SubsDebug = p->Host().SubsDebug();
}

void TCommandExecutor::cmdSubsChooser(int id) {
  resetWheel();
  if (!fileLoaded()) return;
  if (FileOpenWindows *w = fileOpenWindows()) w->ShowSubsExDialog();
  else waits(id, "file-open windows");
}

void TCommandExecutor::cmdSubsNavigator(int id) {
  resetWheel();
  if (SubtitleWindows *w = subtitleWindows()) w->ShowNavigator(true);
  else waits(id, "subtitle windows");
}
