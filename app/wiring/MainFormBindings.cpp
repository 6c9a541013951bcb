/*
 * Builds the sets of callbacks through which the main form's parts reach the form, the core, the
 * playlist and the player. Each builder captures the form as a plain pointer, and its lambdas look
 * up state when they run, so a part always sees current values and the form must outlive the
 * hooks. Many lambdas test their target for null and answer with a neutral value or do nothing.
 * AttachToCore works the other way round: it hands the form's display, timer and handlers to a
 * core that must already exist.
 */
#include "app/wiring/MainFormBindings.h"

#include "commands/AppLogic.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/SingleInstance.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/VirtualKeys.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playlist/PlayList.h"
#include "playlist/PlayListView.h"
#include "skin/BuiltinBars.h"
#include "skin/SkinHost.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace S = qx::settings;

namespace {

// Handed out as a function rather than as a pointer, so a part built before the core gets null at
// first and the real settings later.
CXMLPrefs *corePrefs() { return Core ? Core->Prefs.get() : nullptr; }
// Null without a core, and also when the core's module is not a TAppLogic; the callers below then
// do nothing.
TAppLogic *appLogic() { return Core ? dynamic_cast<TAppLogic *>(Core->AppLogic.get()) : nullptr; }

// The comparison ignores case. An unset skin name never matches, even while the current skin's
// name is empty too.
bool audioSkinCurrent(const TMainSettingsCache &settings) {
  return !settings.SkinA.isEmpty() &&
         SkinWindowState().CurrentSkinName.compare(settings.SkinA, Qt::CaseInsensitive) == 0;
}

}  // namespace

TPanelMouse::Hooks TMainFormBindings::PanelMouseHooks(TfrMain &form) {
  TfrMain *f = &form;
  TPanelMouse::Hooks ph;
  ph.window = [f] { return static_cast<QWidget *>(f); };
  ph.prefs = corePrefs;
  ph.noDrag = [f] { return f->ButtonDown(slotFullScreen) || f->modes_.Maximized(); };
  // Falls back to the form's own answer when no monitor is found (a negative index) or when the
  // found one reports an empty work area.
  ph.workArea = [f] {
    const TMonitorList ms = f->Monitors();
    const int i = NearestMonitor(f->geometry(), ms);
    return i >= 0 && !ms[i].work.isEmpty() ? ms[i].work : f->NearestMonitorRect();
  };
  ph.screenWidth = [] {
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
  };
  ph.execute = [](int command) {
    if (Core) Core->ExecuteCommand(command);
  };
  ph.hidePlayList = [f] { f->ShowPlayList(false, true); };
  ph.repaintGrid = [f] {
    if (f->grid_) f->grid_->Repaint();
  };
  ph.posTextRect = [] { return SkinWindowState().PosTextRect; };
  // Points into the form itself, so changes to its settings cache show at once, and the pointer is
  // good only as long as the form lives.
  ph.settings = &f->settings_;
  ph.resetMouseHide = [f] { f->ResetMouseHideCounter(); };
  ph.playListWidth = [f] { return f->playListWidth_; };
  ph.setPlayListWidth = [f](int w) { f->SetPlayListPanelWidth(w); };
  ph.windowWidth = [f] { return f->width(); };
  ph.fullScreen = [f] { return f->modes_.FullScreen(); };
  ph.minPlayListWidth = [f] { return f->settings_.Int(S::Zarar_Size_MinWidthPL); };
  ph.playListVisible = [f] { return f->pnPlayList_ && f->pnPlayList_->isVisible(); };
  ph.hasVideo = [f] { return f->HasVideo(); };
  ph.audioSkin = [f] { return audioSkinCurrent(f->settings_); };
  ph.loadedFile = [f] { return static_cast<const TfrMain *>(f)->CurrentFileName(); };
  ph.audioMasks = [] {
    // Index 6 needs at least seven filter texts; a shorter list, or no list, gives an empty string
    // instead of a read past the end.
    TPlayList *pl = TfrMain::PlayListObject();
    return pl && pl->FilterTexts().size() > 6 ? pl->FilterTexts().at(6) : QString();
  };
  return ph;
}

TPlayGrid::Hooks TMainFormBindings::GridHooks(TfrMain &form) {
  TfrMain *f = &form;
  TPlayGrid::Hooks gh;
  gh.list = [] { return TfrMain::PlayListObject(); };
  gh.prefs = corePrefs;
  // A missing store, node or "dur" attribute gives an empty text alike, so the caller has one case
  // to handle for an unknown duration.
  gh.storedDuration = [](TPlayEntry *entry) {
    auto *store = Core ? dynamic_cast<TMediaSettings *>(Core->MediaSettings.get()) : nullptr;
    if (!store) return QString();
    const pugi::xml_node node = store->GetMediaNode(entry);
    return node ? QString::fromUtf8(node.attribute("dur").value()) : QString();
  };
  gh.bookmarkPicture = [] { return SkinWindowState().BookmarkPicture; };
  // Old marks are cleared first, as a shorter list would otherwise leave some behind: after five
  // marks, a list of two writes only slots 0 and 1. Marks beyond MarkCount are dropped.
  gh.setSeekMarks = [f](const std::vector<std::int64_t> &marks) {
    if (!f->timeBar_) return;
    f->timeBar_->ClearMarks();
    for (std::size_t i = 0; i < marks.size() && i < std::size_t(TTimeTrackBar::MarkCount); ++i)
      f->timeBar_->SetMark(int(i), marks[i]);
  };
  gh.extraColumn = [f] {
    return f->settings_.Bool(S::Zarar_PL_EnableExt) && f->settings_.Bool(S::Zarar_PL_ShowPlExt);
  };
  gh.compactAudioSkin = [f] {
    return f->settings_.Bool(S::Zarar_PL_CompactHeight) && f->settings_.Bool(S::Zarar_Skin_MinAudioList) &&
           audioSkinCurrent(f->settings_);
  };
  // The grid's mouse events and window drags all go to the one panelMouse_ object, which shares
  // the drag state with the panels. It is not tested for null here, so it must exist before the
  // grid gets mouse input.
  gh.mouseDown = [f](QMouseEvent *e) { f->panelMouse_->GridMouseDown(e); };
  gh.mouseUp = [f](QMouseEvent *e) { return f->panelMouse_->GridMouseUp(e); };
  gh.startWindowDrag = [f](const QPoint &at) { f->panelMouse_->StartDrag(at); };
  gh.windowDragging = [f] { return f->panelMouse_->Dragging(); };
  gh.dragWindow = [f](const QPoint &at) { f->panelMouse_->DragTo(at); };
  gh.endWindowDrag = [f] { f->panelMouse_->EndDrag(); };
  gh.clearWindowDrag = [f] { f->panelMouse_->EndDrag(); };
  gh.contextMenu = [f](const QPoint &at) {
    if (f->OnGridContextMenu) f->OnGridContextMenu(at);
  };
  // The advanced playlist window follows the grid's cursor.
  gh.afterMouseUp = [f] {
    // A hidden window is left alone. The old selection is cleared before the cursor's row is
    // selected, so that the rows do not add up from click to click.
    if (!f->advPL_ || !f->advPL_->isVisible() || !f->grid_) return;
    f->advPL_->View()->ClearItemSelection();
    f->advPL_->View()->SelectIndex(f->grid_->Cursor());
    f->advPL_->View()->ShowSelected();
  };
  gh.rewind = [] {
    if (TPlayer *p = TfrMain::PlayerObject()) p->Rewind();
  };
  gh.showHints = [f] { return f->settings_.Bool(S::Zarar_ShowHintPL); };
  gh.formActive = [f] { return f->isActiveWindow(); };
  return gh;
}

TVideoPanel::Hooks TMainFormBindings::VideoPanelHooks(TfrMain &form) {
  TfrMain *f = &form;
  TVideoPanel::Hooks vh;
  vh.hasVideo = [f] { return f->HasVideo(); };
  vh.fullScreen = [f] { return f->modes_.FullScreen(); };
  vh.coverResize = [f] { return f->settings_.Bool(S::OnOpen_CoverResize); };
  vh.updateRendererMessage = [] {
    if (TPlayer *p = TfrMain::PlayerObject())
      if (CQXPlayerVideo *video = p->Video()) video->UpdateMessage();
  };
  return vh;
}

COSDManager::Hooks TMainFormBindings::OSDHooks(TfrMain &form) {
  TfrMain *f = &form;
  COSDManager::Hooks oh;
  oh.prefs = corePrefs;
  // Nothing shows before the start-up command line was handled.
  oh.ready = [] { return Core && Core->CmdLineDone; };
  oh.playlistBusy = [] {
    TPlayList *l = TfrMain::PlayListObject();
    return l && l->Busy;
  };
  oh.currentFileName = [f] { return static_cast<const TfrMain *>(f)->CurrentFileName(); };
  oh.hasVideoEngine = [] { return TfrMain::PlayerObject() && TfrMain::PlayerObject()->Video(); };
  // With "OSD.WithVideo" on, the texts of a playing file are drawn into the picture.
  oh.rendererMessage = [](const QString &text) {
    if (TPlayer *p = TfrMain::PlayerObject())
      if (CQXPlayerVideo *video = p->Video()) video->DrawMessage(text);
  };
  // The skin's display colours (its "Color.OSD" area), when the loaded skin has them.
  oh.skinOSDArea = []() -> std::optional<QImage> {
    const TSkinWindowState &st = SkinWindowState();
    if (!st.OSDColorsFromSkin) return std::nullopt;
    // The colours travel as an image one pixel wide with one row per colour: four colours make a
    // 1x4 image, the third at (0, 2).
    QImage area(1, int(st.OSDColors.size()), QImage::Format_RGB32);
    for (int row = 0; row < area.height(); ++row) area.setPixel(0, row, st.OSDColors[std::size_t(row)].rgb());
    return area;
  };
  oh.fullScreen = [f] { return f->modes_.FullScreen(); };
  oh.captionVisible = [f] { return f->CaptionVisible(); };
  oh.panelsShownOverFullScreen = [f] { return f->modes_.HoverPanel || f->modes_.HoverCaption; };
  return oh;
}

COSDPanel::Hooks TMainFormBindings::AreaFrameHooks(TfrMain &form) {
  TfrMain *f = &form;
  // The ready and busy tests are taken from the display's own hooks, so the area frames and the
  // display follow the same conditions.
  const COSDManager::Hooks oh = OSDHooks(form);
  COSDPanel::Hooks fh;
  fh.prefs = corePrefs;
  fh.ready = oh.ready;
  fh.playlistBusy = oh.playlistBusy;
  fh.videoPanelWidth = [f] { return f->videoPanel_ ? f->videoPanel_->width() : 0; };
  return fh;
}

TfrAdvPList::Hooks TMainFormBindings::AdvPlayListHooks(TfrMain &form) {
  TfrMain *f = &form;
  TfrAdvPList::Hooks h;
  h.list = [] { return TfrMain::PlayListObject(); };
  h.addFiles = [] {
    if (TAppLogic *l = appLogic()) l->AddFiles();
  };
  h.addFolder = [] {
    if (TAppLogic *l = appLogic()) l->AddFolder();
  };
  h.savePlayList = [] {
    if (TAppLogic *l = appLogic()) l->SavePlayList();
  };
  h.openFiles = [] {
    if (TAppLogic *l = appLogic()) l->OpenFiles();
  };
  h.playerState = [f] { return f->PlayerState(); };
  h.play = [f] { f->Play(); };
  h.pause = [f] { f->Pause(); };
  h.muted = [f] { return f->ButtonDown(slotMute); };
  h.toggleMute = [] {
    if (Core) Core->ExecuteCommand(Cmd::Mute);
  };
  // Moves the main volume bar instead of calling the player, so the bar shows the new value as
  // well.
  h.setVolume = [f](int v) {
    if (f->volumeBar_) f->volumeBar_->SetValue(v);
  };
  h.seek = [](std::int64_t ms) {
    if (TDirectShowHelper *facade = TfrMain::Facade()) facade->SetPosition(ms);
  };
  // Turns a Qt key event into a key name and asks the command table for it. Without a table, or
  // for a key that has no virtual code, the answer is -1.
  h.commandOfKey = [](QKeyEvent *e) {
    auto *cc = dynamic_cast<TCommandCenter *>(Core ? Core->Center.get() : nullptr);
    const int vk = qx::platform::vkFromKeyEvent(*e);
    if (!cc || !vk) return -1;
    // Only Shift, Alt and Ctrl go into the name; other bits of the shift state would make it
    // differ from the same key's plain name.
    const int shift = qx::platform::shiftStateFromQt(e->modifiers());
    return cc->FindCommand(KeyName(vk, shift & (qx::platform::ssShift | qx::platform::ssAlt | qx::platform::ssCtrl)),
                           QString());
  };
  h.execute = [](int id) {
    if (Core) Core->ExecuteCommand(id);
  };
  h.gridCursor = [f] { return f->grid_ ? f->grid_->Cursor() : 0; };
  h.gridSelect = [f](int index) {
    if (!f->grid_) return;
    TPlayGrid *g = f->grid_->View();
    TPlayList *l = TfrMain::PlayListObject();
    g->ClearSelection();
    // The cursor moves even for an index outside the list; the range test below guards only the
    // access to the entry, so such an index leaves nothing newly selected.
    g->Cursor = index;
    if (l && index >= 0 && index < l->Count()) {
      TPlayEntry *e = l->Entries.At(index);
      // Either a bookmark or the entry is selected, not both. With two bookmarks, CursorBookmark 1
      // selects the second, while -1 or 2 selects the entry itself.
      if (g->CursorBookmark >= 0 && g->CursorBookmark < int(e->Bookmarks.size()))
        e->Bookmarks[std::size_t(g->CursorBookmark)].Selected = true;
      else
        e->Selected = true;
    }
    // The selection flags were written straight into the entries, so the view has to be told to
    // repaint.
    g->viewport()->update();
  };
  h.monitor = [f] { return f->NearestMonitorRect(); };
  h.closeRequested = [f] {
    // Waits for the event loop, so the window is not toggled from inside its own close request.
    // The form as context cancels the call if it is destroyed first, and advPL_ is tested again
    // because the window may have gone meanwhile.
    QTimer::singleShot(0, f, [f] {
      if (f->advPL_) f->ToggleAdvPlayList();
    });
  };
  h.translate = [](const char *key) { return Translate(key); };
  return h;
}

// Does nothing without a core, not even start the timer, so the core has to be created first. The
// form's display is passed on as it is at this moment and must already be made.
void TMainFormBindings::AttachToCore(TfrMain &form, QTimer *coreTimer) {
  if (!Core) return;
  TfrMain *f = &form;
  Core->OSDManager = f->osd_;
  if (coreTimer) {
    // With the form as context the connection ends when the form does; Core is tested at every
    // tick because it is a global that can be reset while the timer runs.
    QObject::connect(coreTimer, &QTimer::timeout, f, [] {
      if (Core) Core->TimerTick();
    });
    coreTimer->start();
    Core->Timer = coreTimer;
  }
  if (auto *center = dynamic_cast<TCommandCenter *>(Core->Center.get())) center->SetMainWindowHandle(f->handle_);
  if (Core->Proxy) Core->Proxy->OnExitRequest = [f] { f->ExitRequested(); };
  // A handed-over file is acted on once it arrived, not at the next core tick.
  if (Core->Proxy)
    Core->Proxy->OnParamQueued = [] {
      // Parameters that arrive while the program is closing are not played.
      if (Core && !AppClosing) Core->PlayParams();
    };
}

MainFormWiring &PlayerMainFormWiring() {
  static TMainFormBindings wiring;
  return wiring;
}
