/*
 * Answers what the playlist and its player ask of the program by passing the requests on to the
 * core object, the main window or the playlist. When the target is missing, a request is mostly
 * dropped or answered with a neutral value such as false, 0 or an empty text, so the hosts can be
 * called while the program is partly built. The player itself is reached by a walk from the core
 * through its playlist, repeated at each call; the facade, the video services and the renderer's
 * notice share that walk.
 */
#include "app/wiring/CorePlaylistHost.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/FileOpenServices.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "commands/CommandExecutor.h"
#include "commands/ExecutorServices.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/VideoPropsModel.h"
#include "mainwindow/MainForm.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/NameMatch.h"
#include "playlist/PlayGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace S = qx::settings;


// ---- TCorePlaylistHost ----

CXMLPrefs *TCorePlaylistHost::Prefs() { return Core ? Core->Prefs.get() : nullptr; }
// TPlayListWithPlayer sets `player` once it has made it; until then the name is empty and the
// state below is 0.
QString TCorePlaylistHost::CurrentFileName() { return player ? player->FileName() : QString(); }
// The engine is asked only when it exists and a file name is set, so an engine without a file also
// reads as 0.
int TCorePlaylistHost::PlayerState() {
  return player && player->Video() && !player->FileName().isEmpty() ? player->Video()->GetState() : 0;
}
void TCorePlaylistHost::Alert(const QString &text) {
  if (Core) Core->Alert(text);
}
void TCorePlaylistHost::ShowOSD(const QString &text) {
  if (Core) Core->ShowOSD(text);
}
void TCorePlaylistHost::ExecuteCommandNow(int id) {
  if (Core) Core->ExecuteCommand(id);
}
// Goes through the core's Center when there is one and straight to the core otherwise;
// ExecuteCommandNow takes the direct way regardless.
void TCorePlaylistHost::ExecuteCommand(int id) {
  if (Core && Core->Center)
    Core->Center->Execute(id);
  else if (Core)
    Core->ExecuteCommand(id);
}
void TCorePlaylistHost::SetModelInt(const QString &name, int value) {
  if (Core && Core->MdlMgr) {
    // Lives to the end of this block, so it covers SetInt and whatever that call runs before it
    // returns.
    ModelUpdateScope guard;
    Core->MdlMgr->SetInt(name, value);
  }
}
// False without a main window, unlike the command table's buttonEnabled hook, which answers true
// then.
bool TCorePlaylistHost::ButtonEnabled(int slot) { return frMain && frMain->ButtonEnabled(slot); }
void TCorePlaylistHost::SetButtonEnabled(int slot, bool enabled) {
  if (frMain) frMain->SetButtonEnabled(slot, enabled);
}
bool TCorePlaylistHost::ButtonDown(int slot) { return frMain && frMain->ButtonDown(slot); }
void TCorePlaylistHost::SetButtonDown(int slot, bool down) {
  if (frMain) frMain->SetButtonDown(slot, down);
}
void TCorePlaylistHost::UpdatePrevNextButtons() {
  if (frMain) frMain->UpdatePrevNextButtons();
}
void TCorePlaylistHost::UpdateCaption(const QString &text) {
  if (frMain) frMain->UpdateCaption(text);
}
void TCorePlaylistHost::AlertFileIsBroken(const QString &path) {
  if (Core) Core->Alert(TSystemHelper::UnplayableFileText(path, [](const QString &key) { return ::Translate(key); }));
}
void TCorePlaylistHost::RequestMissingCheck() {}
void TCorePlaylistHost::MainPlay() {
  if (frMain) frMain->Play();
}
void TCorePlaylistHost::MainPause() {
  if (frMain) frMain->Pause();
}
// This host knows no grid row: the cursor reads as -1, and the two calls that would move the grid
// do nothing.
int TCorePlaylistHost::GridCursor() { return -1; }
void TCorePlaylistHost::SetGridCursor(int) {}
void TCorePlaylistHost::ScrollGridToCurrent() {}
// Handlers of pending events run inside this call, so a caller must expect the playlist and the
// player to have changed when it returns.
void TCorePlaylistHost::ProcessEvents() { QCoreApplication::processEvents(); }
bool TCorePlaylistHost::StartupPlaylistLoaded() { return ::StartupPlaylistLoaded.load(); }
void TCorePlaylistHost::Log(const QString &text) { LogMsgW(text); }
// The leading :: is needed: without it the method would call itself without end. TextSimilarity
// further down needs it for the same reason.
QString TCorePlaylistHost::Translate(const QString &key) { return ::Translate(key); }
void TCorePlaylistHost::RefreshAdvancedPlayList() {
  // The cast gives null both for no window and for a window of another type, so the one test of
  // `f` covers both.
  TfrMain *f = dynamic_cast<TfrMain *>(frMain);
  if (TfrAdvPList *a = f ? f->AdvancedPlayList() : nullptr) a->Refresh();
}
void TCorePlaylistHost::SelectOnlyInGrid(int index) {
  TfrMain *f = dynamic_cast<TfrMain *>(frMain);
  if (TPlayGrid *g = f ? f->PlayListView() : nullptr) g->SelectOnly(index);
}
void TCorePlaylistHost::SetOpenDialogCaption(const QString &text) {
  if (FileOpenWindows *w = fileOpenWindows()) w->SetOpenDialogCaption(text);
}
bool TCorePlaylistHost::RaiseSchedulerWindow() {
  MainWindowExtras *x = mainWindowExtras();
  return x && x->RaiseSchedulerIfShown();
}

// ---- TPlaylistPlayerHost ----

TPlayEntry *TPlaylistPlayerHost::EntryToOpen() {
  if (!playlist || playlist->Entries.IsEmpty()) return nullptr;
  // The playing entry comes first, then the grid's row if it lies in the list, then the first
  // entry. With 5 entries and none playing, gridCursor 3 gives entry 3, while -1 or 7 gives entry
  // 0.
  const int playing = playlist->PlayingIndex();
  if (playing >= 0) return playlist->Entries.At(playing);
  if (gridCursor >= 0 && gridCursor < playlist->Count()) return playlist->Entries.At(gridCursor);
  return playlist->Entries.At(0);
}
// The flag is kept in the playlist, not here, so this host and the playlist see the same value.
bool TPlaylistPlayerHost::PlaylistBusy() { return playlist && playlist->Busy; }
void TPlaylistPlayerHost::SetPlaylistBusy(bool busy) {
  if (playlist) playlist->Busy = busy;
}
bool TPlaylistPlayerHost::OpenPaused() { return playlist && playlist->OpenPaused; }
void TPlaylistPlayerHost::PlayNext() {
  if (playlist) playlist->PlayNext();
}
void TPlaylistPlayerHost::PlayCurrent() {
  if (playlist) playlist->Play();
}
bool TPlaylistPlayerHost::IsRepeatOneFile() { return playlist && playlist->IsRepeatOneFile(); }
bool TPlaylistPlayerHost::IsSubtitleFile(const QString &path) { return TPlayList::IsSubtitleFile(path); }
bool TPlaylistPlayerHost::IsAudioByMask(const QString &path) {
  return playlist && playlist->IsAudioFile(path, false, false, false);
}
bool TPlaylistPlayerHost::IsVideoFile(const QString &name) { return playlist && playlist->IsVideoFile(name); }
bool TPlaylistPlayerHost::IsAudioFile(const QString &name) {
  return playlist && playlist->IsAudioFile(name, false, false, false);
}
bool TPlaylistPlayerHost::AddEntry(const QString &path) {
  return playlist && playlist->AddEntry(path, QString(), false, false);
}
QString TPlaylistPlayerHost::CurrentDisplayName() {
  return playlist ? playlist->CurrentDisplayName() : QString();
}
void TPlaylistPlayerHost::RetrieveInfo(TPlayEntry *entry) {
  if (playlist) playlist->RetrieveInfo(entry);
}
// Without a playlist the template comes back as it is, its placeholders unexpanded.
QString TPlaylistPlayerHost::FormatTitle(const QString &templ) {
  return playlist ? playlist->FormatTitle(templ, true) : templ;
}
double TPlaylistPlayerHost::TextSimilarity(const QString &a, const QString &b) {
  return ::TextSimilarity(a, b);
}
void TPlaylistPlayerHost::ClearPlayingEntryBookmarks() {
  if (!playlist) return;
  const int i = playlist->PlayingIndex();
  if (i < 0) return;
  TPlayEntry *e = playlist->Entries.At(i);
  // Runs from the last bookmark down, so a deletion does not shift those still to come: three
  // bookmarks go as 2, 1, 0. An empty list starts at -1 and the loop is skipped.
  for (int b = int(e->Bookmarks.size()) - 1; b >= 0; --b) e->DeleteBookmark(b);
  playlist->Changed();
}
bool TPlaylistPlayerHost::AddPlayingEntryBookmark(const QString &name, std::int64_t ms) {
  if (!playlist) return false;
  const int i = playlist->PlayingIndex();
  if (i < 0) return false;
  TPlayEntry *e = playlist->Entries.At(i);
  // A bookmark with the same name and time is refused, and the playlist is then not marked as
  // changed; true means one was added.
  if (e->HasBookmark(name, ms)) return false;
  e->AddBookmark(name, ms);
  playlist->Changed();
  return true;
}

void TPlaylistPlayerHost::PlayOrAddPath(const QString &path) {
  if (!playlist) return;
  int index = -1;
  // The first entry with this path wins when there are duplicates. The comparison is exact, so a
  // path that differs only in case counts as absent and is added.
  for (int i = 0; i < playlist->Count() && index < 0; ++i)
    if (playlist->Entries.At(i)->FullPath == path) index = i;
  if (index < 0) {
    playlist->AddEntry(path, QString(), false, false);
    index = playlist->Count() - 1;
  }
  if (index >= 0) playlist->PlayIndex(index, -1, true);
}

// ---- TCorePlayerHost ----

CXMLPrefs *TCorePlayerHost::Prefs() { return Core ? Core->Prefs.get() : nullptr; }
QString TCorePlayerHost::Translate(const QString &key) { return ::Translate(key); }
void TCorePlayerHost::Alert(const QString &text) {
  if (Core) Core->Alert(text);
}
void TCorePlayerHost::ShowOSD(const QString &text, int extraSeconds) {
  if (Core) Core->ShowOSD(text, extraSeconds);
}
bool TCorePlayerHost::ExecuteCommand(int id) { return Core && Core->ExecuteCommand(id); }
// Has no fall-back to the core, unlike the playlist host's ExecuteCommand: without a Center the
// command is dropped.
void TCorePlayerHost::CenterExecute(int id) {
  if (Core && Core->Center) Core->Center->Execute(id);
}
QString TCorePlayerHost::DataDir() { return Core ? Core->GetDataDir() : QString(); }
// The core holds this object by a more general type; the cast gives null if another kind is
// installed. The facade below is reached the same way.
TMediaSettings *TCorePlayerHost::MediaSettings() {
  return Core ? dynamic_cast<TMediaSettings *>(Core->MediaSettings.get()) : nullptr;
}
TDirectShowHelper *TCorePlayerHost::Facade() {
  return Core ? dynamic_cast<TDirectShowHelper *>(Core->DShowHelper.get()) : nullptr;
}
void TCorePlayerHost::SavePlayList() {
  if (Core) Core->SavePlayList();
}
void TCorePlayerHost::ReloadMedia() {
  if (Core && Core->AppLogic) Core->AppLogic->ReloadMedia();
}
QString TCorePlayerHost::VersionText() {
  return ProgramVersion().Expand(QStringLiteral("{MAJ}.{MIN}{RI}"));
}
int TCorePlayerHost::BuildNumber() { return int(ProgramVersion().Build); }
std::uint32_t TCorePlayerHost::MainWindowHandle() { return frMain ? frMain->Handle() : 0; }
namespace {
// Closes the window (the exit command) from the program's own message loop: the player is made
// while the core makes its modules, and neither an event pass during start-up (no loop runs
// yet) nor a modal window (the alert that follows a failed bind) may end the program under it.
void closeFromMainLoop(QPointer<QWidget> window, int delayMs = 0) {
  // Even with a delay of 0 the step runs from a later event pass, never inside the caller.
  QTimer::singleShot(delayMs, [window] {
    // The QPointer turns null when the window is destroyed, which also ends the retries.
    if (!window) return;
    // Level 1 means that only the program's main loop is running. An event pass before that loop
    // starts sees 0 and a nested loop sees 2 or more; in those cases, or with a modal window open,
    // it tries again in 200 ms.
    if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget())
      return closeFromMainLoop(window, 200);
    window->close();
  });
}
}  // namespace

void TCorePlayerHost::ResetOpenMarks() {
  if (TExecutorState *ex = RunningExecutorState()) ex->ABRepeatState = 0;
  if (MainWindowExtras *x = mainWindowExtras()) x->FullScreenPanelMarkA = x->FullScreenPanelMarkB = true;
}
void TCorePlayerHost::CloseMainWindow() {
  // Set before the close is asked for, because the exit path reads the code from the core once the
  // loop has ended.
  if (Core) Core->SetExitCode(1);
  // Without a window the application is told to exit with 1 by a queued call, since a direct
  // exit() before the loop runs would have no effect.
  if (QWidget *window = frMain ? frMain->Widget() : nullptr) closeFromMainLoop(window);
  else QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}
void TCorePlayerHost::SetPlayerBusy(bool busy) {
  // Being busy shows only in the caption text: a single space while it lasts, an empty text when
  // it ends.
  if (frMain) frMain->UpdateCaption(busy ? QStringLiteral(" ") : QString());
}
void TCorePlayerHost::SetPrevNextEnabled(bool enabled) {
  if (!frMain) return;
  frMain->SetButtonEnabled(slotPrev, enabled);
  frMain->SetButtonEnabled(slotNext, enabled);
}
void TCorePlayerHost::EnableControls(bool enable) {
  if (frMain) frMain->EnableControls(enable);
}
void TCorePlayerHost::UpdateCaption(const QString &text) {
  if (frMain) frMain->UpdateCaption(text);
}
void TCorePlayerHost::StartPosDurInfoTimer() {
  if (frMain) frMain->StartPosDurInfoTimer();
}
void TCorePlayerHost::EnablePosTimer() {
  if (auto *f = dynamic_cast<TfrMain *>(frMain)) f->EnablePosTimer();
}
void TCorePlayerHost::PrepareWindowForMedia(bool audio) {
  if (auto *f = dynamic_cast<TfrMain *>(frMain)) f->PrepareWindowForMedia(audio);
}
void TCorePlayerHost::SetTrayTip(const QString &tip) {
  auto *f = dynamic_cast<TfrMain *>(frMain);
  if (!f || !f->TrayIconShown()) return;
  // The icon is found by its object name among the form's children, so renaming it or giving it
  // another parent would silently stop the tip.
  if (auto *tray = f->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon"))) tray->setToolTip(tip);
}

void TCorePlayerHost::RaiseAdvancedPlayList() {
  auto *f = dynamic_cast<TfrMain *>(frMain);
  if (!f || f->IsFullScreen()) return;
  if (TfrAdvPList *a = f->AdvancedPlayList(); a && a->isVisible()) {
    // In front of the main window, which keeps the keyboard.
    a->raise();
  }
}
void TCorePlayerHost::RequestMissingCheck() {}
void TCorePlayerHost::AfterOpenWindowSteps(bool hasVideo) {
  if (!frMain) return;
  // TogglePanels flips the state, so it is called only while the panel is visible; otherwise this
  // would bring the panels back.
  if (hasVideo && S::OnOpen_HidePanels.get(CorePrefs()) && frMain->ControlPanelVisible())
    frMain->TogglePanels();
  // Either sign counts as full screen. It is read once, before the steps below, and they all go by
  // this value.
  const bool fullScreen = frMain->IsFullScreen() || frMain->ButtonDown(slotFullScreen);
  // Resizing and centring leave a window maximised by the maximise command as it is.
  const bool placed = !fullScreen && !frMain->MaximizedByToggle();
  // Lets centring and full screen happen: for a file without video and with this setting off,
  // neither does.
  const bool sized = hasVideo || S::Zarar_Skin_ResizePlayMp3.get(CorePrefs());
  // A file without video shows its cover or a logo, never the previous file's picture.
  if (!hasVideo) frMain->ShowNoVideoPicture(frMain->CurrentFileName());
  LogMsg(" TPlayer.PlayFile: OnOpen.Resize");
  // Resizing is left out when the window is to open in full screen anyway.
  if (S::OnOpen_Resize.get(CorePrefs()) && !S::OnOpen_FullScreen.get(CorePrefs()) && placed) {
    // Without video the window leaves the previous video's size for the default one.
    if (hasVideo) frMain->ResizeScaled(-1, false);
    else frMain->SetDefaultWindowSize();
  }
  LogMsg("TPlayer.PlayFile: OnOpen.Center");
  // Comes after the resize, because the centred position depends on the final size.
  if (S::OnOpen_Center.get(CorePrefs()) >= 1 && placed && sized) frMain->CenterForm();
  LogMsg("TPlayer.PlayFile: OnOpen.FullScreen");
  if (S::OnOpen_FullScreen.get(CorePrefs()) && !fullScreen && sized) CenterExecute(Cmd::FullScreen);
}
void TCorePlayerHost::ShowVideoSizeOSD() {
  if (frMain) frMain->ShowVideoSizeOSD();
}
void TCorePlayerHost::UpdatePrevNextButtons() {
  if (frMain) frMain->UpdatePrevNextButtons();
}
void TCorePlayerHost::ApplyVolume(bool showOSD) {
  if (frMain) frMain->ApplyVolume(showOSD);
}
TVideoPropsServices TCorePlayerHost::VideoPropsServices() {
  TVideoPropsServices s = TPlaylistPlayerHost::VideoPropsServices();
  // The models pointer is taken now, while the engine is looked up at each call and so follows a
  // player that is replaced later.
  s.models = Core ? Core->MdlMgr.get() : nullptr;
  s.engine = [] {
    TPlayer *p = CorePlayer();
    return p ? p->Video() : nullptr;
  };
  return s;
}

// Nothing is cached, so a playlist replaced in the core is picked up at the next call. Callers
// must test for null each time.
TPlayer *CorePlayer() {
  if (!Core || !Core->PlayList) return nullptr;
  auto *list = dynamic_cast<TPlayList *>(Core->PlayList.get());
  return list ? dynamic_cast<TPlayer *>(list->Player()) : nullptr;
}

// The facade gets functions instead of pointers, so it can be made before the playlist and the
// player exist.
std::unique_ptr<PlaybackFacadeModule> MakeCoreFacade() {
  return std::make_unique<TDirectShowHelper>(
      [] { return CorePlayer(); }, [](const QString &key) { return ::Translate(key); },
      [](const QString &text) {
        if (Core) Core->ShowOSD(text);
      });
}

bool HandleRendererNotify(std::intptr_t lParam) {
  TPlayer *player = CorePlayer();
  if (!player || !player->IsPlaybackComplete(lParam)) return false;
  // The unchecked cast holds because CorePlayer gave a player, which it does only after finding
  // that the core's playlist is a TPlayList.
  static_cast<TPlayList *>(Core->PlayList.get())->OnPlayerDone();
  return true;
}

// Without a main window the zoom reads as 100, not 0.
int TCorePlayerHost::SessionZoom() { return frMain ? frMain->SessionZoom() : 100; }
bool TCorePlayerHost::PictureMoveMode() { return frMain && frMain->PictureMoveMode(); }
