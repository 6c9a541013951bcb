// The main form's mouse, wheel and media-key input: TMainInputHost binds TInputHost to the
// running player (command table, player, playlist, video properties model, volume bar), and
// createMouseInput makes the wheel, the media keys over MPRIS and the video panel's mouse.
#include "mainwindow/MainForm.h"
#include <QEnterEvent>
#include <QWindow>

#include "mainwindow/OSDPanel.h"

#include "commands/AppLogic.h"
#include "commands/CommandExecutor.h"
#include "core/CommandCatalogue.h"
#include "core/CommandCenter.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "mainwindow/InputHost.h"
#include "mainwindow/KeyInput.h"
#include "mainwindow/MouseWheel.h"
#include "mainwindow/VideoMouse.h"
#include "mainwindow/ExpertKeys.h"
#include "mainwindow/VideoPanel.h"
#include "mainwindow/AreaSettingsWindow.h"
#include "core/SessionLog.h"
#include "playback/DirectShowHelper.h"
#include "playback/Player.h"
#include "playback/QXPlayerVideo.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayGrid.h"
#include "playlist/PlayList.h"
#include "skin/BuiltinBars.h"
#include "skin/SeekBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QListWidget>
#include <QWheelEvent>

namespace S = qx::settings;

namespace {
// Brings wheel, mouse and media-key input to the player and keeps the hover panels in step with
// the pointer. createMouseInput builds the host adapter first and hands it to the wheel, video
// mouse and expert key handlers, which act through it and read the window through callbacks. An
// application-wide filter feeds the wheel handler and the extra buttons, while videoMouseEvent
// feeds the video mouse. UpdateHoverPanels works apart from these: it collects the window's state,
// lets hover_ decide and carries out the answer in a fixed order. The adapter looks the player,
// engine and model up at the call that needs them, so their absence is an ordinary case.
class TMainInputHost : public TInputHost {
 public:
  explicit TMainInputHost(TfrMain &form) : form_(form) {}

  // Goes through the command centre, while ExecuteNow hands the id straight to Core. With no Core,
  // or here no centre, the command is dropped silently.
  void Execute(int id) override {
    if (Core && Core->Center) Core->Center->Execute(id);
  }
  void ExecuteNow(int id) override {
    if (Core) Core->ExecuteCommand(id);
  }
  CXMLPrefs *Prefs() override { return form_.Prefs(); }
  void ShowOSD(const QString &text) override {
    if (Core) Core->ShowOSD(text);
  }
  QString Translate(const QString &key) override { return ::Translate(key); }

  bool PlayListShown() override {
    const TPlayGrid *g = form_.PlayListView();
    return g && g->isVisible();
  }
  void PlayListToEdge(bool end, bool moveEntry) override {
    TPlayGrid *g = form_.PlayListView();
    TPlayList *l = TfrMain::PlayListObject();
    if (!g || !l || l->Count() == 0) return;
    // The move comes before the cursor jump because it starts from the cursor's present entry.
    // With 10 entries and the cursor on 3, end sends entry 3 to index 9, otherwise to 0. A cursor
    // outside the list moves nothing, but the jump below still takes place.
    if (moveEntry && g->Cursor >= 0 && g->Cursor < l->Count()) g->MoveEntry(g->Cursor, end ? l->Count() - 1 : 0);
    if (end) g->CursorEnd(true);
    else g->CursorHome(true);
  }
  void PlayListSelectAll() override {
    TPlayGrid *g = form_.PlayListView();
    TPlayList *l = TfrMain::PlayListObject();
    if (!g || !l) return;
    // Grid rows and list entries are counted apart, since a row can also stand for a bookmark.
    // RowToItem translates the row, and rows with a bookmark index of 0 or more are passed over.
    // Entries without a row in the grid are therefore not selected.
    for (int row = 0; row < g->RowCount(); ++row) {
      int entry = -1, bookmark = -1;
      g->RowToItem(row, entry, bookmark);
      if (entry >= 0 && entry < l->Count() && bookmark < 0) l->Entries.At(entry)->Selected = true;
    }
    // The flags were written straight into the entries, so the grid has to be told to repaint.
    g->viewport()->update();
  }

  // Both parts are needed: a file name alone is not enough while there is no video properties
  // model to act on.
  bool FileLoaded() override {
    return !static_cast<const TfrMain &>(form_).CurrentFileName().isEmpty() && model();
  }
  int PlayerState() override { return form_.PlayerState(); }
  std::int64_t Position() override {
    CQXPlayerVideo *e = engine();
    return e ? e->GetPosition() : 0;
  }
  std::int64_t Duration() override {
    TDirectShowHelper *f = TfrMain::Facade();
    return f ? f->Duration() : 0;
  }
  void SeekTo(std::int64_t target, bool forward) override {
    if (CQXPlayerVideo *e = engine()) forward ? e->SeekForward(target) : e->SeekBackward(target);
  }
  // Without an engine or a video format the answer is a default QSize, which Qt treats as invalid,
  // so a caller can tell it from a real picture size.
  QSize VideoSize() override {
    CQXPlayerVideo *e = engine();
    TVideoFormat vf{};
    if (!e || !e->GetVideoFormat(&vf)) return QSize();
    return QSize(int(vf.Width), int(vf.Height));
  }
  bool HasAudio() override {
    TDirectShowHelper *f = TfrMain::Facade();
    return f && f->HasAudio;
  }

  void Play() override { form_.Play(); }
  void Pause() override { form_.Pause(); }
  void SpeedPlay() override { form_.SpeedPlay(true); }
  // As Page Down and Page Up step: a step while a file opens gives that open up and moves on.
  void PlayNext() override {
    if (TCommandExecutor *x = RunningExecutor()) x->StepList(1);
    else if (TPlayList *l = TfrMain::PlayListObject()) l->PlayNext();
  }
  void PlayPrev() override {
    if (TCommandExecutor *x = RunningExecutor()) x->StepList(-1);
    else if (TPlayList *l = TfrMain::PlayListObject()) l->PlayPrev();
  }
  void Rewind() override {
    if (TPlayer *p = TfrMain::PlayerObject()) p->Rewind();
  }
  void ShowHelp() override {
    if (auto *logic = appLogic()) logic->ShowHelp();
  }
  void OpenFiles() override {
    if (auto *logic = appLogic()) logic->OpenFiles();
  }
  void AppExit() override {
    if (Core) Core->AppExit();
  }

  void LatchFrameButton() override { form_.SetButtonDown(slotFrameStep, true); }
  void FrameStep(int frames) override {
    if (TDirectShowHelper *f = TfrMain::Facade()) f->FrameStep(frames);
  }

  bool FullScreenButtonDown() override { return form_.ButtonDown(slotFullScreen); }
  QSize VideoPanelSize() override { return form_.MoviePanel() ? form_.MoviePanel()->size() : QSize(); }
  void ResizeScaled(int percent) override { form_.ResizeScaled(percent, false); }
  void CenterForm() override { form_.CenterForm(); }

  int ZoomX() override {
    TVideoPropsModel *m = model();
    return m ? m->ZoomX : 100;
  }
  // Both axes get the same value, so a difference between them is lost: ZoomX 120 and ZoomY 100
  // both become 110 for a zoom of 110. Shift and zoom are set before the one ApplyToVideo call, so
  // they reach the picture together.
  void SetZoom(int zoom, bool resetShift) override {
    TVideoPropsModel *m = model();
    if (!m) return;
    if (resetShift) m->ShiftX = m->ShiftY = 0;
    m->ZoomX = m->ZoomY = zoom;
    m->ApplyToVideo();
  }
  void MoveShift(int dx, int dy) override {
    TVideoPropsModel *m = model();
    if (!m) return;
    m->ShiftX += dx;
    m->ShiftY += dy;
    m->ApplyToVideo();
  }
  void ChangeZoom(int dx, int dy) override {
    if (TVideoPropsModel *m = model()) m->ChangeZoom(dx, dy);
  }
  void SetAspectStep(int direction) override {
    if (TExecutorState *ex = RunningExecutorState()) ex->AspectPresetStep = direction;
  }
  // Without a helper the base class is asked instead; otherwise the caller's three references
  // would be left as they came in.
  void GetBCS(int &b, int &c, int &s) override {
    if (TDirectShowHelper *f = TfrMain::Facade()) f->GetBCS(&b, &c, &s);
    else TInputHost::GetBCS(b, c, s);
  }
  void SetBCS(int b, int c, int s) override {
    if (TDirectShowHelper *f = TfrMain::Facade()) f->SetBCS(b, c, s);
  }

  int Volume() override { return form_.VolumeBarPosition(); }
  void SetVolume(int volume) override {
    form_.SetVolumeBarPosition(volume);
    if (form_.AdvancedPlayListExists()) form_.SetAdvancedPlayListVolume(volume);
  }
  int AudioShift() override {
    CQXPlayerVideo *e = engine();
    return e ? e->GetAudioShift() : 0;
  }
  // Starts from the engine's present parameters so that only the shift changes and the rest is
  // handed back as it was. The shift is held to 30 seconds either way: 45000 becomes 30000.
  void SetAudioShift(int ms) override {
    CQXPlayerVideo *e = engine();
    if (!e) return;
    TAudioParams params = e->AudioParams();
    params.ShiftMs = std::clamp(ms, -30000, 30000);
    e->SetAudioParams(params);
    // Read back from the engine, so that the setting and the message show the shift it reports and
    // not the one asked for.
    const int stored = e->GetAudioShift();
    if (CXMLPrefs *p = Prefs()) S::AudioSw_Shift.set(p, stored);
    ShowOSD(CQXPlayerVideo::FormatLangText(::Translate("OSD.AudioShift"), {QString::number(stored)}));
  }
  int SubsDelay() override {
    CQXPlayerVideo *e = engine();
    return e ? e->GetSubsDelay() : 0;
  }
  void SetSubsDelay(int ms) override {
    CQXPlayerVideo *e = engine();
    if (!e) return;
    // SetSubsPrefs takes no value, so the new delay has to be in the settings before it is called.
    if (CXMLPrefs *p = Prefs()) S::Subtitles_View_Timing_Delay.set(p, ms);
    e->SetSubsPrefs();
    // The delay is stored and handed over by now, so an exception while the text is made or shown
    // costs only the message. A delay of 0 takes the same wording as a positive one.
    try {
      const QString kind = ::Translate(ms < 0 ? "OSD.SubtitleShiftKind.F" : "OSD.SubtitleShiftKind.S");
      ShowOSD(CQXPlayerVideo::FormatLangText(::Translate("OSD.SubtitleShift"), {QString::number(ms), kind}));
    } catch (...) {
    }
  }

 private:
  // Fetched for the call at hand and not kept, so a replaced player leaves no stale pointer here.
  // Null means no player or no engine, and the callers test for it.
  static CQXPlayerVideo *engine() {
    TPlayer *p = TfrMain::PlayerObject();
    return p ? p->Video() : nullptr;
  }
  static TVideoPropsModel *model() {
    TPlayer *p = TfrMain::PlayerObject();
    return p ? p->Host().VideoModel() : nullptr;
  }
  static TAppLogic *appLogic() { return Core ? dynamic_cast<TAppLogic *>(Core->AppLogic.get()) : nullptr; }

  TfrMain &form_;
};

// Where the pointer is while it is over the main window, from the window's own enter and motion
// events: the hover panels' tick then needs no round trip to the X server for it. The window
// and its native children count as one (entering a child leaves the window first); elsewhere,
// or before the window has seen the pointer, the position is not known here.
class TPointerWatch : public QObject {
 public:
  explicit TPointerWatch(TfrMain &form) : QObject(&form), form_(form) { qApp->installEventFilter(this); }
  // When the answer is false, global is left untouched and the caller has to find the position
  // another way, as UpdateHoverPanels does with QCursor::pos.
  bool Known(QPoint &global) const {
    if (!inside_) return false;
    global = at_;
    return true;
  }
  bool eventFilter(QObject *watched, QEvent *e) override {
    // Qt hands a mouse event to the QWindow and then to the widget in it. Taking just the window's
    // share avoids handling it twice and makes the casts to QWindow below valid.
    if (!watched->isWindowType()) return false;
    switch (e->type()) {
      case QEvent::Enter:
        // An enter without the pointer's place (sent by hand, not by the window system) says
        // nothing of where it is.
        inside_ = ours(static_cast<QWindow *>(watched)) && e->isSinglePointEvent();
        if (inside_) at_ = static_cast<QSinglePointEvent *>(e)->globalPosition().toPoint();
        break;
      case QEvent::Leave:
        if (ours(static_cast<QWindow *>(watched))) inside_ = false;
        break;
      // These events refresh the place but leave inside_ alone. A move alone therefore does not
      // make the position known; an Enter of the main window or a child of it has to come first.
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        // Also from the player's other windows (a menu over the window holds the pointer).
        if (e->isSinglePointEvent()) at_ = static_cast<QSinglePointEvent *>(e)->globalPosition().toPoint();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Climbs from the given window through its parents, so a native child at whatever depth counts
  // as the main window. Before the main window has a native handle, main is null and nothing
  // matches, because w is not null inside the loop.
  bool ours(const QWindow *w) const {
    const QWindow *main = form_.windowHandle();
    for (; w; w = w->parent())
      if (w == main) return true;
    return false;
  }
  TfrMain &form_;
  bool inside_ = false;
  QPoint at_;
};

// Hands the wheel events of the window to the wheel handling, except those over the playlist
// grid, which scrolls; the extra mouse buttons (back, forward) anywhere over the window run
// their command.
class TWheelFilter : public QObject {
 public:
  TWheelFilter(TfrMain &form, TMouseWheel &wheel) : QObject(&form), form_(form), wheel_(wheel) {}
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      const Qt::MouseButton b = static_cast<QMouseEvent *>(e)->button();
      if (b != Qt::BackButton && b != Qt::ForwardButton) return false;
      // The press is offered first to the QWindow, which fails this cast and lets it through. The
      // delivery to the widget is the one acted on, and returning true there ends it, so the
      // command runs once for a press.
      auto *w = qobject_cast<QWidget *>(watched);
      if (!w || w->window() != &form_) return false;
      form_.ExtraMouseButton(b == Qt::BackButton);
      return true;
    }
    if (e->type() != QEvent::Wheel) return false;
    // The tray icon (an XEmbed widget of the toolkit's own) takes the wheel for the volume.
    if (qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") == 0) {
      const QPoint d = static_cast<QWheelEvent *>(e)->angleDelta();
      // The vertical turn counts first and the horizontal one only when there is none: (0, 120)
      // gives 120 and (-120, 0) gives -120. TrayWheel's answer decides whether the event stops
      // here or goes on to the icon.
      return form_.TrayWheel(d.y() != 0 ? d.y() : d.x());
    }
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != &form_) return false;
    QWidget *grid = form_.PlayListView();
    // The grid's viewport is a child widget and is where the wheel event arrives, so descendants
    // are let through as well as the grid itself.
    if (grid && (w == grid || grid->isAncestorOf(w))) return false;
    auto *we = static_cast<QWheelEvent *>(e);
    const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
    wheel_.Wheel(delta, we->globalPosition().toPoint());
    return true;
  }

 private:
  TfrMain &form_;
  TMouseWheel &wheel_;
};

}  // namespace

// The order of the steps matters. The host comes first because the three handlers take it by
// reference, and the wheel filter goes in after the handlers and their callbacks are ready. The
// callbacks read the form when they are called, not now, so later changes of mode, size or
// visibility are seen.
void TfrMain::createMouseInput() {
  inputHost_ = std::make_unique<TMainInputHost>(*this);
  wheel_ = new TMouseWheel(*inputHost_, input_, settings_, this);
  wheel_->modifiers = [this] {
    TMouseWheel::Modifiers m;
    // Without keys_ the modifiers stay at their defaults. The state comes from the key handling's
    // own flags, which ResetWheelModifiers is there to clear when the window loses activation.
    if (keys_) m.alt = keys_->WheelAlt, m.ctrl = keys_->WheelCtrl, m.shift = keys_->WheelShift;
    return m;
  };
  wheel_->barUnder = [this](const QPoint &global) {
    auto inside = [&global](QWidget *w) {
      if (!w || !w->isVisible()) return false;
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      // One pixel is cut off on each side, so the outermost edge does not count as the bar. A bar
      // of 200 by 20 at the origin answers for x from 1 to 198 and y from 1 to 18.
      return r.adjusted(1, 1, -1, -1).contains(global);
    };
    if (inside(timeBar_)) return int(TMouseWheel::barSeek);
    if (inside(volumeBar_)) return int(TMouseWheel::barVolume);
    return int(TMouseWheel::barNone);
  };
  TVideoMouse::Hooks vh;
  vh.panelRect = [this] { return QRect(videoPanel_->mapToGlobal(QPoint(0, 0)), videoPanel_->size()); };
  vh.framesOrigin = [this] { return client_->mapToGlobal(QPoint(0, 0)); };
  vh.fullScreen = [this] { return modes_.FullScreen(); };
  vh.maximized = [this] { return modes_.Maximized(); };
  vh.controlPanelVisible = [this] { return ControlPanelVisible(); };
  vh.windowRect = [this] { return geometry(); };
  vh.moveWindow = [this](const QPoint &topLeft) { move(topLeft); };
  vh.workArea = [this] {
    QScreen *s = screen();
    return s ? s->availableGeometry() : QRect();
  };
  vh.contextMenu = [this](const QPoint &global) {
    if (ContextMenuHook) ContextMenuHook(global);
    else LogMsg("waits for the context menu");
  };
  vh.playListVisible = [this] { return PlayListPanelVisible(); };
  vh.showPlayList = [this] { ShowPlayList(true, true); };
  vh.openAreaSettings = [this] { ShowAreaSettings(); };
  vh.resetMouseHide = [this] { ResetMouseHideCounter(); };
  videoMouse_ = std::make_unique<TVideoMouse>(*inputHost_, input_, settings_, frames_, vh);
  // Set here and not with the wheel's other callbacks because it needs videoMouse_, which has just
  // been made.
  wheel_->areaCode = [this](const QPoint &global) { return videoMouse_->TestArea(global); };

  TExpertKeys::Hooks eh;
  eh.windowRect = [this] { return geometry(); };
  eh.setWindowRect = [this](const QRect &r) { SetWindowRect(r); };
  eh.workArea = vh.workArea;
  eh.captionVisible = [this] { return CaptionVisible(); };
  // Adds up only the parts now shown: with a caption of 24 and a panel of 60 it gives 84, and 24
  // once the panel is hidden.
  eh.chromeHeight = [this] {
    return (CaptionVisible() ? CaptionHeight() : 0) + (ControlPanelVisible() ? PanelHeight() : 0);
  };
  eh.playListWidth = [this] { return playListWidth_; };
  eh.setPlayListWidth = [this](int width) { SetPlayListPanelWidth(width); };
  eh.fullScreen = [this] { return modes_.FullScreen(); };
  eh.hasVideo = [] {
    TDirectShowHelper *f = TfrMain::Facade();
    return f && f->HasVideo;
  };
  eh.audioSkin = [this] { return AudioSkinInUse(); };
  expert_ = std::make_unique<TExpertKeys>(*inputHost_, input_, settings_, eh);
  qApp->installEventFilter(new TWheelFilter(*this, *wheel_));
  // Qt's offscreen platform has no pointer (the hover panels' tick returns at once there).
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) pointerWatch_ = new TPointerWatch(*this);

}

// False means the turn was not used and the icon may have it. That covers a missing Core, settings
// or centre, a zero turn and the setting being off.
bool TfrMain::TrayWheel(int delta) {
  if (!Core || !Core->Prefs || !Core->Center || delta == 0 || !S::Mouse_TrayVolumeWheel.get(Core->Prefs))
    return false;
  // The comparison works as an exclusive or: a turn of 120 is up, and down with the inverted
  // setting; -120 with it is up. Only the sign counts, so a turn of 240 still runs one command.
  const bool up = (delta > 0) != S::Mouse_WheelInvert.get(Core->Prefs);
  Core->Center->Execute(up ? Cmd::VolumeUp : Cmd::VolumeDown);
  return true;
}

void TfrMain::ExtraMouseButton(bool first) {
  if (!Core || !Core->Prefs || !Core->Center) return;
  TPlayList *list = PlayListObject();
  const TPlayEntry *entry = list ? list->CurrentEntry() : nullptr;
  TPlayer *player = PlayerObject();
  const bool disc = entry && entry->IsDvd;
  // True when the entry is no disc and the engine reports no chapters, or there is no engine to
  // ask. A disc is not asked for its count. ExtraButtonCommand uses this to choose, and a result
  // of 0 runs nothing.
  const bool noChapters = !disc && !(player && player->Video() && player->Video()->GetChaptersCount(0) > 0);
  const int command = TMouseWheel::ExtraButtonCommand(S::Mouse_Additional.get(Core->Prefs), first, noChapters);
  if (command) Core->Center->Execute(command);
}

bool TfrMain::videoMouseEvent(QObject *watched, QEvent *e) {
  if (!videoMouse_) return false;
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick)
    return false;
  auto *m = static_cast<QMouseEvent *>(e);
  const QPoint global = m->globalPosition().toPoint();
  if (watched == pnControl_) {
    // Over the control panel the video mouse just follows the pointer, with false as the last
    // argument where the video panel passes true. The event is not taken, so the panel still gets
    // it.
    if (type == QEvent::MouseMove) videoMouse_->Move(int(m->buttons()), global, false);
    return false;
  }
  if (watched != videoPanel_) return false;
  switch (type) {
    case QEvent::MouseButtonDblClick:
      // Qt sends a double click in place of the second press, so the press has to be passed on
      // here as well, or the release that follows would have no partner.
      videoMouse_->DoubleClick();
      videoMouse_->Press(int(m->button()), int(m->modifiers()), global);
      return true;
    case QEvent::MouseButtonPress:
      videoMouse_->Press(int(m->button()), int(m->modifiers()), global);
      return true;
    case QEvent::MouseButtonRelease:
      videoMouse_->Release(int(m->button()), global);
      return true;
    default:
      // A move carries the held buttons in buttons(), while button() is empty for it. Moves are
      // passed on as well as handled, unlike the presses and releases above.
      videoMouse_->Move(int(m->buttons()), global, true);
      return false;
  }
}

void TfrMain::ShowAreaSettings() {
  if (!areaSettings_) {
    TAreaSettingsWindow::Hooks h;
    h.prefs = [this] { return Prefs(); };
    h.translate = [](const QString &key) { return ::Translate(key); };
    h.applied = [this] { ApplySettings(); };
    // While the window is open the cursor stays shown, as with the context menu.
    h.popupActive = [this](bool active) { PopupActive = active; };
    areaSettings_ = new TAreaSettingsWindow(h, this);
    // Runs only when the window is first made; later calls reuse the window and leave the step
    // choice alone.
    if (expert_) expert_->SetMoveStepChoice(1);
  }
  if (frames_ && frames_->FramesShown()) {
    frames_->HideFrames();
    LogMsg("OFF_OSD4");
  }
  areaSettings_->Open();
}

void TfrMain::UpdateHoverPanels() {
  // Qt's offscreen platform has no pointer: its cursor position says nothing about the mouse.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  THoverInput in;
  // Known writes the position into in.cursor itself, so the query to the window system is made
  // only when the watch has no answer.
  if (!pointerWatch_ || !static_cast<TPointerWatch *>(pointerWatch_)->Known(in.cursor)) in.cursor = QCursor::pos();
  QScreen *sc = screen();
  in.monitor = sc ? sc->geometry() : QRect();
  in.window = geometry();
  in.captionHeight = CaptionHeight();
  in.panelHeight = PanelHeight();
  in.fullScreen = ButtonDown(slotFullScreen);
  in.panelVisible = ControlPanelVisible();
  in.playlistVisible = PlayListPanelVisible();
  in.playlistWidth = playListWidth_;
  in.playlistBottomWidth = pnPlayListBottom_ ? pnPlayListBottom_->width() : playListWidth_;
  in.minWidthPL = settings_.Int(S::Zarar_Size_MinWidthPL);
  in.hoverCPanel = settings_.Bool(S::Mouse_HoverCPanel);
  in.hoverCCaption = settings_.Bool(S::Mouse_HoverCCaption);
  in.neverFullScrCaption = settings_.Bool(S::FrontEnd_NeverFullScrCaption);
  // Missing settings lead to different defaults: the two lines joined with && give false, while
  // doubleMonitor and panelsState, joined with ||, give true.
  in.showOnMouseEnter = Prefs() && S::Playlist_ShowOnMouseEnter.get(Prefs());
  in.saveWidthOnMouseEnter = Prefs() && S::Playlist_SaveWidthOnMouseEnter.get(Prefs());
  in.doubleMonitor = !Prefs() || S::Video_DoubleMonitor.get(Prefs());
  in.playlistPinned = PlayListDockedFirst;
  in.playlistPartner = PlayListDockedSecond;
  in.playlistBeforeFullScreen = modes_.PlaylistBeforeFullScreen();
  in.panelsState = !Prefs() || S::FrontEnd_PanelsState.get(Prefs());
  in.areasActive = AreasActive(settings_, modes_.FullScreen());
  in.framesShown = frames_ && frames_->FramesShown();
  // Without a screen there is no geometry to judge by, so this leaves before hover_ is updated and
  // nothing is shown or hidden.
  if (in.monitor.isEmpty()) return;
  const THoverResult r = hover_.Update(in);
  if (r.hideFrames) {
    frames_->HideFrames();
    LogMsg("OFF_OSD7");
  }
  // An empty optional means no change. The steps below keep their order: panels, then the
  // playlist's flags, then the playlist, then a second panel change.
  if (r.panels) ShowHoverPanels(r.panels->first, r.panels->second);
  if (r.logPlaylistBeforeFullScreen) LogMsg("Playlist_was_Visible_Before_FL");
  if (r.unpinPlaylist) {
    PlayListDockedFirst = false;
    PlayListDockedSecond = true;
  }
  if (r.clearPlaylistBeforeFullScreen) modes_.ClearPlaylistBeforeFullScreen();
  if (r.playlist) {
    // The outer test asks whether there is a decision at all, and the inner value says show or
    // hide. The width has to be set before ShowPlayList, so that the list opens at its minimum
    // width.
    if (*r.playlist && r.playlistAtMinWidth) playListWidth_ = in.minWidthPL;
    ShowPlayList(*r.playlist, true);
  }
  // Comes after the playlist so that this panel state is the one left standing when both changes
  // are asked for in one call.
  if (r.panelsAfterPlaylist) ShowHoverPanels(r.panelsAfterPlaylist->first, r.panelsAfterPlaylist->second);
}

void TfrMain::ShowHoverPanels(bool control, bool caption) {
  modes_.HoverPanel = control;
  modes_.HoverCaption = caption;
  panelVisible_ = control;
  SkinWindowState().ControlPanelVisible = control;
  // With the hover caption setting on, showing the control panel brings the caption along: control
  // true and caption false still shows it. With it off, caption alone decides. Under
  // FrontEnd_NeverFullScrCaption the visible state is left as it is, though HoverCaption was set
  // above.
  if (!settings_.Bool(S::FrontEnd_NeverFullScrCaption))
    captionVisible_ = settings_.Bool(S::Mouse_HoverCCaption) ? (control || caption) : caption;
  // The flags are in place before the layout, and the on-screen text is placed after it, when the
  // panels have their new sizes.
  LayoutPanels();
  RepositionOSD();
}

bool TfrMain::PictureMoveMode() const { return videoMouse_ && videoMouse_->DragMode() == 2; }
