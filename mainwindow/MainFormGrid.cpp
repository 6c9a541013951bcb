// The main form's playlist grid (its hooks and colours) and the mouse of its control and
// playlist panels.
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/SettingsSchema.h"
#include "mainwindow/MainFormParts.h"
#include "mainwindow/PanelMouse.h"
#include "mainwindow/WindowPlacement.h"
#include "playback/MediaSettings.h"
#include "playback/Player.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayListView.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinBars.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace S = qx::settings;

void TfrMain::createGrid() {
  TPanelMouse::Hooks ph;
  ph.window = [this] { return static_cast<QWidget *>(this); };
  ph.prefs = [] { return Core ? Core->Prefs.get() : nullptr; };
  ph.noDrag = [this] { return ButtonDown(slotFullScreen) || modes_.Maximized(); };
  ph.workArea = [this] {
    const TMonitorList ms = Monitors();
    const int i = NearestMonitor(geometry(), ms);
    return i >= 0 && !ms[i].work.isEmpty() ? ms[i].work : NearestMonitorRect();
  };
  ph.screenWidth = [] {
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
  };
  ph.execute = [](int command) {
    if (Core) Core->ExecuteCommand(command);
  };
  ph.hidePlayList = [this] { ShowPlayList(false, true); };
  ph.repaintGrid = [this] {
    if (grid_) grid_->Repaint();
  };
  ph.posTextRect = [] { return SkinWindowState().PosTextRect; };
  ph.settings = &settings_;
  ph.resetMouseHide = [this] { ResetMouseHideCounter(); };
  ph.playListWidth = [this] { return playListWidth_; };
  ph.setPlayListWidth = [this](int w) { SetPlayListPanelWidth(w); };
  ph.windowWidth = [this] { return width(); };
  ph.fullScreen = [this] { return modes_.FullScreen(); };
  ph.minPlayListWidth = [this] { return settings_.Int(S::Zarar_Size_MinWidthPL); };
  ph.playListVisible = [this] { return pnPlayList_ && pnPlayList_->isVisible(); };
  ph.hasVideo = [this] { return HasVideo(); };
  ph.audioSkin = [this] {
    return !settings_.SkinA.isEmpty() &&
           SkinWindowState().CurrentSkinName.compare(settings_.SkinA, Qt::CaseInsensitive) == 0;
  };
  ph.loadedFile = [this] { return CurrentFileName(); };
  ph.audioMasks = [] {
    TPlayList *pl = PlayListObject();
    return pl && pl->FilterTexts().size() > 6 ? pl->FilterTexts().at(6) : QString();
  };
  panelMouse_ = std::make_unique<TPanelMouse>(std::move(ph));

  TPlayGrid::Hooks gh;
  gh.list = [] { return PlayListObject(); };
  gh.prefs = [] { return Core ? Core->Prefs.get() : nullptr; };
  gh.storedDuration = [](TPlayEntry *entry) {
    auto *store = Core ? dynamic_cast<TMediaSettings *>(Core->MediaSettings.get()) : nullptr;
    if (!store) return QString();
    const pugi::xml_node node = store->GetMediaNode(entry);
    return node ? QString::fromUtf8(node.attribute("dur").value()) : QString();
  };
  gh.bookmarkPicture = [] { return SkinWindowState().BookmarkPicture; };
  gh.setSeekMarks = [this](const std::vector<std::int64_t> &marks) {
    if (!timeBar_) return;
    timeBar_->ClearMarks();
    for (std::size_t i = 0; i < marks.size() && i < std::size_t(TTimeTrackBar::MarkCount); ++i)
      timeBar_->SetMark(int(i), marks[i]);
  };
  gh.extraColumn = [this] { return settings_.Bool(S::Zarar_PL_EnableExt) && settings_.Bool(S::Zarar_PL_ShowPlExt); };
  gh.compactAudioSkin = [this] {
    return settings_.Bool(S::Zarar_PL_CompactHeight) && settings_.Bool(S::Zarar_Skin_MinAudioList) &&
           !settings_.SkinA.isEmpty() &&
           SkinWindowState().CurrentSkinName.compare(settings_.SkinA, Qt::CaseInsensitive) == 0;
  };
  gh.mouseDown = [this](QMouseEvent *e) { panelMouse_->GridMouseDown(e); };
  gh.mouseUp = [this](QMouseEvent *e) { return panelMouse_->GridMouseUp(e); };
  gh.startWindowDrag = [this](const QPoint &at) { panelMouse_->StartDrag(at); };
  gh.windowDragging = [this] { return panelMouse_->Dragging(); };
  gh.dragWindow = [this](const QPoint &at) { panelMouse_->DragTo(at); };
  gh.endWindowDrag = [this] { panelMouse_->EndDrag(); };
  gh.clearWindowDrag = [this] { panelMouse_->EndDrag(); };
  gh.contextMenu = [this](const QPoint &at) {
    if (OnGridContextMenu) OnGridContextMenu(at);
  };
  // The advanced playlist window follows the grid's cursor.
  gh.afterMouseUp = [this] {
    if (!advPL_ || !advPL_->isVisible() || !grid_) return;
    advPL_->View()->ClearItemSelection();
    advPL_->View()->SelectIndex(grid_->Cursor());
    advPL_->View()->ShowSelected();
  };
  gh.rewind = [] {
    if (TPlayer *p = PlayerObject()) p->Rewind();
  };
  gh.showHints = [this] { return settings_.Bool(S::Zarar_ShowHintPL); };
  gh.formActive = [this] { return isActiveWindow(); };
  grid_ = std::make_unique<TMainPlayGrid>(pnPlayList_, std::move(gh));
  grid_->View()->hide();
}

QImage TfrMain::PlayListColorArea() const {
  const TSkinWindowState &st = SkinWindowState();
  return st.PackageSkinInUse ? st.PlayListArea : QImage();
}

void TfrMain::applyGridColors() {
  if (!grid_) return;
  const TSkinWindowState &st = SkinWindowState();
  const TPlayGridColors colors = PlayGridColors(Prefs(), st.PackageSkinInUse, st.PlayListArea);
  grid_->View()->ApplyFont();
  grid_->View()->ApplyColors(colors);
  if (colors.Complete && pnPlayList_) {
    QPalette pal = pnPlayList_->palette();
    pal.setColor(QPalette::Window, colors.Background);
    pnPlayList_->setPalette(pal);
  }
}

bool TfrMain::panelMouseEvent(QObject *watched, QEvent *e) {
  if (!panelMouse_) return false;
  if (watched == pnControl_) {
    panelMouse_->ControlPanelEvent(pnControl_, e);
    return false;
  }
  if (watched == pnStandard_ || watched == pnAdvanced_) {
    panelMouse_->ControlPanelEvent(static_cast<QWidget *>(watched), e);
    // Taken here, so the control panel does not see the same press again.
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
      e->accept();
      return true;
    }
    return false;
  }
  if (watched == pnPlayList_) panelMouse_->PlayListPanelEvent(e);
  return false;
}
