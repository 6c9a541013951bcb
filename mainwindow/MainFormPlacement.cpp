// The main form's placement and window modes: it gathers the inputs for the geometry rules
// of WindowPlacement.h and applies their results, and forwards the mode operations to
// TWindowModes over itself as the host.
#include "mainwindow/MainForm.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "mainwindow/OSDManager.h"
#include "mainwindow/VideoPanel.h"
#include "playback/DirectShowHelper.h"
#include "skin/BrandBorder.h"
#include "skin/BuiltinLayout.h"
#include "skin/QXCaption.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QScreen>
#include <QWindow>

namespace S = qx::settings;

TMonitorList TfrMain::Monitors() const { return SystemMonitors(); }

bool TfrMain::AudioSkinInUse() const {
  return settings_.Bool(S::Zarar_Skin_MinAudioList) && !settings_.SkinA.isEmpty() &&
         settings_.SkinA.trimmed().compare(CurrentSkinName.trimmed(), Qt::CaseInsensitive) == 0;
}

// The control panel's buttons need 430 pixels unless the audio skin is in use.
int TfrMain::PanelMinWidth() const {
  return AudioSkinInUse() ? settings_.MinWidth : std::max(settings_.MinWidth, 430);
}

QSize TfrMain::AllowedSize(const QSize &proposed, int dragEdge) const {
  TCanResizeInputs in;
  in.proposed = proposed;
  in.fullScreen = modes_.FullScreen();
  in.leavingFullScreen = modes_.LeavingFullScreen();
  in.hasPrefs = Core && Core->Prefs;
  in.playlistVisible = playListVisible_;
  in.playlistWidth = playListWidth_;
  in.playlistBottomHeight = pnPlayListBottom_ ? pnPlayListBottom_->height() : 48;
  in.captionVisible = captionVisible_;
  in.captionHeight = CaptionHeight();
  in.panelVisible = panelVisible_;
  in.panelHeight = PanelHeight();
  in.panelMinWidth = PanelMinWidth();
  TDirectShowHelper *f = Facade();
  in.hasDShow = f != nullptr;
  in.minAudioList = settings_.Bool(S::Zarar_Skin_MinAudioList);
  in.hasVideo = f && f->HasVideo;
  in.videoSize = f ? QSize(f->VideoWidth, f->VideoHeight) : QSize();
  // The aspect rule follows the user's border drag; programmatic sizes are computed for the
  // video already.
  if (dragEdge) {
    in.aspectVF = settings_.Bool(S::FrontEnd_AspectRatioVF);
    in.aspectVFPList = Core && Core->Prefs && S::FrontEnd_AspectRatioVF_PList.get(Core->Prefs);
    const int state = PlayerState();
    in.playerActive = PlayerObject() && (state == 1 || state == 3 || (state == 4 && in.hasVideo));
    in.heightDrives = HeightDrives(dragEdge);
  }
  const TMonitorList ms = Monitors();
  in.monitorCount = int(ms.size());
  const int i = NearestMonitor(geometry(), ms);
  if (i >= 0) in.monitor = ms[i].bounds;
  in.monitorForFullScr = settings_.Int(S::Video_MonitorForFullScr);
  in.disableCheckSize = settings_.Bool(S::Zarar_Size_DisableCheckSize);
  return AdjustCanResize(in).size;
}

bool TfrMain::dragBorder(QEvent *e) {
  const QEvent::Type type = e->type();
  if (type == QEvent::Resize) {
    const QSize now = static_cast<QResizeEvent *>(e)->size();
    // The window system's echo of a size the program gave is no resize from outside, and a late
    // one says nothing of the size the program gave last.
    const bool echo = e->spontaneous() && programSizes_.removeOne(now);
    if (echo) return false;
    const QSize sizing = SizingMinimum();
    if (now.width() >= sizing.width() && now.height() >= sizing.height()) programLeast_ = QSize();
    if (!e->spontaneous()) {
      programSizes_.append(now);
      if (programSizes_.size() > 8) programSizes_.removeFirst();
    } else {
      outsideResize(static_cast<QResizeEvent *>(e)->oldSize());
    }
    return false;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto *m = static_cast<QMouseEvent *>(e);
  if (type == QEvent::MouseButtonPress) {
    if (m->button() != Qt::LeftButton || !border_ || !border_->Framed() || modes_.FullScreen() ||
        modes_.Maximized())
      return false;
    const QPoint at = m->position().toPoint();
    const int hit = TBrandBorder::HitTest(at.x(), at.y(), width(), height());
    if (hit < TBrandBorder::HTLEFT || hit > TBrandBorder::HTBOTTOMRIGHT) return false;
    // The hit codes run in the order of the sizing edges, left (1) to bottom-right (8).
    borderDrag_.edge = hit - TBrandBorder::HTLEFT + edgeLeft;
    borderDrag_.grab = m->globalPosition().toPoint();
    borderDrag_.start = geometry();
    return true;
  }
  if (!borderDrag_.edge) return false;
  if (type == QEvent::MouseButtonRelease) {
    if (m->button() == Qt::LeftButton) borderDrag_.edge = 0;
    return true;
  }
  const int edge = borderDrag_.edge;
  const QPoint d = m->globalPosition().toPoint() - borderDrag_.grab;
  const bool left = edge == edgeLeft || edge == edgeTopLeft || edge == edgeBottomLeft;
  const bool right = edge == edgeRight || edge == edgeTopRight || edge == edgeBottomRight;
  const bool top = edge == edgeTop || edge == edgeTopLeft || edge == edgeTopRight;
  const bool bottom = edge == edgeBottom || edge == edgeBottomLeft || edge == edgeBottomRight;
  const QRect s = borderDrag_.start;
  applySizing(edge, QRect(QPoint(s.left() + (left ? d.x() : 0), s.top() + (top ? d.y() : 0)),
                          QPoint(s.right() + (right ? d.x() : 0), s.bottom() + (bottom ? d.y() : 0))));
  return true;
}

TSizingState TfrMain::SizingState() const {
  TSizingState st;
  st.playlistVisible = playListVisible_;
  st.playlistWidth = playListWidth_;
  st.playlistBottomHeight = pnPlayListBottom_ ? pnPlayListBottom_->height() : 48;
  st.captionVisible = captionVisible_;
  st.captionHeight = CaptionHeight();
  st.panelVisible = panelVisible_;
  st.panelHeight = PanelHeight();
  st.audioSkin = AudioSkinInUse();
  st.panelMinWidth = PanelMinWidth();
  st.deltaH170 = settings_.Int(S::Zarar_Size_DeltaH170);
  st.deltaH220 = settings_.Int(S::Zarar_Size_DeltaH220);
  return st;
}

QSize TfrMain::SizingMinimum() const { return AdjustSizing(edgeBottomRight, QRect(), SizingState()).rect.size(); }

void TfrMain::applySizing(int edge, const QRect &proposed) {
  const TSizingResult sized = AdjustSizing(edge, proposed, SizingState());
  if (sized.playlistWidth >= 0) playListWidth_ = sized.playlistWidth;
  const QSize size = AllowedSize(sized.rect.size(), edge);
  // The edges not dragged stay where they are.
  const bool left = edge == edgeLeft || edge == edgeTopLeft || edge == edgeBottomLeft;
  const bool top = edge == edgeTop || edge == edgeTopLeft || edge == edgeTopRight;
  const int x = left ? sized.rect.x() + sized.rect.width() - size.width() : sized.rect.x();
  const int y = top ? sized.rect.y() + sized.rect.height() - size.height() : sized.rect.y();
  const QRect target(x, y, size.width(), size.height());
  if (target != geometry()) setGeometry(target);
}

void TfrMain::outsideResize(const QSize &oldSize) {
  QWindow *w = windowHandle();
  if (!w || !isVisible() || isMinimized() || isMaximized() || isFullScreen() || modes_.FullScreen() ||
      modes_.Maximized() || modes_.GeometryChanging() || borderDrag_.edge)
    return;
  // The window system reports the new size before the new place: the place is still the old.
  const QRect before(geometry().topLeft(), oldSize), after = w->geometry();
  // 1: the left (top) edge moved and the right (bottom) one stayed; 2: the right (bottom) edge.
  int horizontal = 0, vertical = 0;
  if (after.width() != before.width())
    horizontal = after.left() != before.left() && after.right() == before.right() ? 1 : 2;
  if (after.height() != before.height())
    vertical = after.top() != before.top() && after.bottom() == before.bottom() ? 1 : 2;
  static const int kEdges[3][3] = {{0, edgeTop, edgeBottom},
                                   {edgeLeft, edgeTopLeft, edgeBottomLeft},
                                   {edgeRight, edgeTopRight, edgeBottomRight}};
  const int edge = kEdges[horizontal][vertical];
  if (!edge) return;
  // A size the rules keep as it is needs no step of its own (the idle window's ticks sleep on).
  const TSizingResult sized = AdjustSizing(edge, after, SizingState());
  if (AllowedSize(sized.rect.size(), edge) == after.size() &&
      (sized.playlistWidth < 0 || sized.playlistWidth == playListWidth_))
    return;
  // Sized once the window system's geometry change has been taken whole (its place comes next).
  QTimer::singleShot(0, this, [this, edge] {
    if (!isVisible() || isMaximized() || isFullScreen() || modes_.FullScreen() || modes_.Maximized() ||
        modes_.GeometryChanging() || borderDrag_.edge)
      return;
    applySizing(edge, geometry());
  });
}

QSize TfrMain::leastSize() const {
  QSize least = AllowedSize(QSize(0, 0));
  if (modes_.FullScreen() || modes_.Maximized()) return least;
  const QSize sizing = SizingMinimum();
  return least.expandedTo(programLeast_.isValid() ? sizing.boundedTo(programLeast_) : sizing);
}

void TfrMain::UpdateSizeConstraints() {
  // The panels are being rearranged: the mode operation sizes the window by the rules itself.
  if (modes_.GeometryChanging()) return;
  const QSize least = leastSize();
  // A least size that goes down is published at once, so that the program's own resize that
  // follows is taken. One that goes up while the program is resizing the window waits until
  // those resizes are over: published between two of them, it could make the window manager
  // hold the later, smaller one to it.
  if (programResizing_) {
    const QSize lower = least.boundedTo(minimumSize());
    if (lower != minimumSize()) setMinimumSize(lower);
    return;
  }
  // A window below it comes up to it (the toolkit's minimum).
  if (least != minimumSize()) setMinimumSize(least);
}

void TfrMain::allowProgramSize(const QSize &size) {
  programLeast_ = size;
  if (!programResizing_) {
    programResizing_ = true;
    QTimer::singleShot(0, this, [this] {
      programResizing_ = false;
      UpdateSizeConstraints();
    });
  }
  const QSize least = minimumSize().boundedTo(size);
  if (least != minimumSize()) setMinimumSize(least);
}

void TfrMain::SetWindowRect(const QRect &r) {
  if (!r.isValid()) return;
  if (modes_.FullScreen() || modes_.Maximized()) {
    setGeometry(r);
    return;
  }
  const QSize size = AllowedSize(r.size());
  allowProgramSize(size);
  setGeometry(QRect(r.topLeft(), size));
}

QRect TfrMain::NearestMonitorRect() const {
  const TMonitorList ms = Monitors();
  const int i = NearestMonitor(geometry(), ms);
  return i >= 0 ? ms[i].bounds : QRect();
}

QSize TfrMain::DefaultWindowSize() const {
  // The audio pair belongs to the small audio list's own skin: a skin that is only named like
  // it (set in the settings file, imported) gets the video pair, which holds its control panel.
  const bool audio = settings_.Bool(S::Zarar_Skin_MinAudioList) &&
                     settings_.SkinV.compare(CurrentSkinName, Qt::CaseInsensitive) != 0 &&
                     !settings_.SkinA.isEmpty() && settings_.SkinA.compare(CurrentSkinName, Qt::CaseInsensitive) == 0;
  const QSize size = audio ? QSize(settings_.Int(S::Zarar_Size_InitWidthA),
                                   settings_.Int(S::Zarar_Size_InitHeightA))
                           : QSize(settings_.Int(S::Zarar_Size_InitWidth),
                                   settings_.Int(S::Zarar_Size_InitHeight));
  return size.isEmpty() ? QSize(615, 467) : size;
}

// Before a file opens. With the small audio list ("Zarar.Skin.MinAudioList") an audio file
// brings the audio skin and the audio pair's smaller minimum size, any other file the video
// skin; a skin that changes is stored and loaded. A visible playlist then fills the audio
// skin's window but for a margin, or leaves the video at least 200 pixels.
void TfrMain::PrepareWindowForMedia(bool audio) {
  CXMLPrefs *prefs = CorePrefs();
  if (prefs && Core && settings_.Bool(S::Zarar_Skin_MinAudioList)) {
    const QString name = (audio ? settings_.SkinA : settings_.SkinV).trimmed();
    const auto &initWidth = audio ? S::Zarar_Size_InitWidthA : S::Zarar_Size_InitWidth;
    const auto &initHeight = audio ? S::Zarar_Size_InitHeightA : S::Zarar_Size_InitHeight;
    settings_.MinWidth = std::min(settings_.MinWidth, settings_.Int(initWidth));
    settings_.MinHeight = std::min(settings_.MinHeight, settings_.Int(initHeight));
    if (!name.isEmpty() && name.toUpper() != S::FrontEnd_Skin.get(prefs).trimmed().toUpper()) {
      LogMsgW(QStringLiteral(" TfrMain.PrepareWindowForMedia: skin ") + name);
      S::FrontEnd_Skin.set(prefs, name);
      CurrentSkinName = name;
      Core->ReloadSkin();
    }
    if (playListVisible_ && !modes_.FullScreen()) {
      if (audio) {
        if (playListWidth_ != width() - kAudioSkinMargin) SetPlayListPanelWidth(width() - kAudioSkinMargin);
      } else {
        // The cached width is raised for this run only; the stored setting stays.
        const int videoWidth = std::max(220, settings_.Int(S::Zarar_Size_InitWidth));
        settings_.SetInt(S::Zarar_Size_InitWidth, videoWidth);
        if (width() < videoWidth) resize(videoWidth, height());
        if (width() - playListWidth_ < 200) SetPlayListPanelWidth(settings_.Int(S::Zarar_Size_MinWidthPL));
        if (width() - playListWidth_ < 100) SetPlayListPanelWidth(width() - 100);
      }
    }
  }
  // An audio file keeps the logo (its cover may replace it); a file with video clears it when
  // it plays.
  if (audio && videoPanel_) videoPanel_->SetLogoMark(true);
}

void TfrMain::ApplyAudioListWidth() {
  if (playListVisible_ && !HasVideo() && playListWidth_ != width() - kAudioSkinMargin && !modes_.FullScreen() &&
      AudioSkinInUse())
    SetPlayListPanelWidth(width() - kAudioSkinMargin);
}

void TfrMain::PoseWindow(bool afterStop) {
  // A stop leaves a maximised window as it is: resized, it would still count as maximised.
  if (afterStop && modes_.Maximized()) return;
  TPoseInputs in;
  in.defaultSize = DefaultWindowSize();
  CXMLPrefs *prefs = CorePrefs();
  const int l = S::FrontEnd_Pos_Left.orDefault(prefs), t = S::FrontEnd_Pos_Top.orDefault(prefs);
  const int r = S::FrontEnd_Pos_Right.orDefault(prefs), b = S::FrontEnd_Pos_Bottom.orDefault(prefs);
  in.saved = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
  in.onStartMonitor = S::OnStart_Monitor.orDefault(prefs);
  in.alwaysPrimary = S::OnStart_AlwaysPrMonitor.orDefault(prefs);
  in.onStartResize = S::OnStart_Resize.orDefault(prefs);
  in.onStartCenter = S::OnStart_Center.orDefault(prefs);
  in.afterStop = afterStop;
  in.captionHeight = CaptionHeight();
  in.panelHeight = PanelHeight();
  if (QScreen *s = QGuiApplication::primaryScreen()) in.screen = s->size();
  const TPoseResult res = ::PoseWindow(in, Monitors());
  for (const QString &line : res.log) LogMsgW(line);
  if (res.showPanels) {
    panelVisible_ = true;
    captionVisible_ = true;
  }
  if (!modes_.FullScreen() && res.videoRect.isValid()) modes_.SetVideoRect(res.videoRect);
}

void TfrMain::CenterForm() {
  static TCenterFormState state;
  TCenterFormInputs in;
  in.mode = S::OnOpen_Center.orDefault(CorePrefs());
  in.opening = true;
  in.centerExpert = S::OnOpen_CenterExpert.orDefault(CorePrefs());
  in.onlyOneOpenFile = S::OnOpen_OnlyOneOpenFile.orDefault(CorePrefs());
  in.posOpenFileOnly = S::OnOpen_PosOpenFileOnly.orDefault(CorePrefs());
  // The audio skin's own place for the window.
  in.audioSkinInUse = AudioSkinInUse();
  in.audioPosEnable = S::OnOpen_AudioPosEnable.orDefault(CorePrefs());
  in.audioPos = QPoint(S::OnOpen_AudioPosLeft.orDefault(CorePrefs()), S::OnOpen_AudioPosTop.orDefault(CorePrefs()));
  const auto work = MaximizeTarget(geometry(), Monitors());
  if (const auto at = CenterFormTarget(in, state, geometry(), work)) move(*at);
}

void TfrMain::ResizeScaled(int percent, bool showOSD) {
  TDirectShowHelper *f = Facade();
  TScaledInputs in;
  in.percent = percent;
  in.video = f ? QSize(f->VideoWidth, f->VideoHeight) : QSize();
  if (in.video.isEmpty()) return;
  // A window size asked for in full screen ends full screen first.
  if (modes_.FullScreen()) LeaveFullScreen();
  in.margins = size() - videoPanel_->size();
  in.maxWidth = S::OnOpen_MaxWidthResize.orDefault(CorePrefs());
  in.maxHeight = S::OnOpen_MaxHeightResize.orDefault(CorePrefs());
  in.limitToWork = S::OnOpen_ResizeMaxInDesktop.orDefault(CorePrefs()) ||
                   S::FrontEnd_DoNotAcrossWorkArea.orDefault(CorePrefs());
  in.work = MaximizeTarget(geometry(), Monitors());
  const QRect mon = NearestMonitorRect();
  if (mon.isValid()) in.monitor = mon;
  const QSize s = ResizeScaledSize(in);
  const QSize allowed = AllowedSize(s);
  LogMsgW(QStringLiteral(" TfrMain.ResizeScaled(%1): %2x%3 -> %4x%5")
              .arg(percent).arg(s.width()).arg(s.height()).arg(allowed.width()).arg(allowed.height()));
  if (s.isValid()) {
    allowProgramSize(allowed);
    resize(allowed);
  }
  if (showOSD && Core && percent > 0)
    Core->ShowOSD(Translate("Video.Zoom") + QStringLiteral(" %1%").arg(percent));
}

void TfrMain::SetDefaultWindowSize() {
  TDirectShowHelper *f = Facade();
  if (!f || f->HasVideo || modes_.FullScreen() || Maximized) return;
  // The default height holds the caption and the control panel; those hidden now do not count.
  const QSize size = DefaultWindowSize();
  int height = size.height();
  if (!panelVisible_) height -= PanelHeight();
  if (!captionVisible_) height -= CaptionHeight();
  // "Home button only": an audio file's window shrinks to the panels.
  if (f->HasAudio && S::FrontEnd_Home_btnOnly.orDefault(CorePrefs())) {
    if (!panelVisible_) TogglePanels();
    const bool builtinLayout = CurrentSkinName.trimmed().isEmpty() ||
                               CurrentSkinName.trimmed().compare(QLatin1String(kBuiltinSkinName), Qt::CaseInsensitive) == 0;
    height = PanelHeight() + CaptionHeight() + (builtinLayout ? 10 : 8);
  }
  SetWindowRect(QRect(geometry().topLeft(), QSize(size.width(), height)));
  SetStayOnTop(ButtonDown(slotStayOnTop));
}

void TfrMain::ToggleMaximize() {
  modes_.ToggleMaximize();
  Maximized = modes_.Maximized();
}

void TfrMain::ToggleMinimalMode() {
  MinimalMode = !MinimalMode;
  TogglePanels();
}

void TfrMain::TogglePanels() {
  modes_.TogglePanels();
  RepositionOSD();
}

void TfrMain::EnterFullScreen() {
  WakeTimers();  // the cursor hides after its ticks
  modes_.EnterFullScreen();
  SetButtonDown(slotFullScreen, modes_.FullScreen());
  RepositionOSD();
}

void TfrMain::LeaveFullScreen() {
  // The panel gets back the width it had in the window (command 202 remembered it).
  modes_.WindowedPlaylistWidth = WindowedPlayListWidth;
  modes_.LeaveFullScreen();
  SetButtonDown(slotFullScreen, modes_.FullScreen());
  // What the pointer had shown belongs to this full screen: the next begins with nothing shown
  // by it, even when no hover tick saw the window in between (full screen left and entered
  // again at once, the pointer resting at the bottom).
  hover_.Reset();
  setAcceptDrops(true);
  RepositionOSD();
}

void TfrMain::SetFrameSizable(bool sizable) {
  SetMainWindowFrame(this, border_, settings_.Bool(S::FrontEnd_BrandBorder), sizable);
}

void TfrMain::SetTopMost(bool topMost) {
  if (stayOnTop_ == topMost) return;
  stayOnTop_ = topMost;
  StayOnTop = topMost;
  LogMsgW(QStringLiteral("TfrMain.SetTopMost: %1").arg(topMost ? 1 : 0));
  if (QWindow *w = windowHandle()) {
    // The widget's own flags follow without making the window anew, so that a later change of
    // its flags (the frame) keeps the state.
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, topMost));
    w->setFlag(Qt::WindowStaysOnTopHint, topMost);
  } else {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    if (visible) show();
  }
}

void TfrMain::BringToFront() {
  raise();
  activateWindow();
}
