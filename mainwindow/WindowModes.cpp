/*
 * Switches the window between windowed, full screen and maximized states and shows or hides its
 * panels, acting on the real window only through host_. The video rectangle is the fixed point: it
 * is read before caption or panels change, and the window is rebuilt around it afterwards.
 * videoRect_ carries it across full screen, while normalBounds_ carries the whole window across
 * maximizing. The state flags are set before the helpers run, because caption visibility and panel
 * toggling depend on them.
 */
#include "mainwindow/WindowModes.h"

#include "core/MainWindowServices.h"
#include "core/ModelNames.h"

QRect TWindowModes::GetVideoRect() const {
  return WindowToVideoRect(host_.WindowRect(), host_.CaptionVisible() ? host_.CaptionHeight() : 0,
                           host_.PanelVisible() ? host_.PanelHeight() : 0);
}

// The inverse of GetVideoRect: it uses the caption and panel visibility of this moment, so both
// must have their final state before the call.
void TWindowModes::SetVideoRect(const QRect &video) {
  videoRect_ = video;
  host_.SetWindowRect(VideoRectToWindow(video, host_.CaptionVisible() ? host_.CaptionHeight() : 0,
                                        host_.PanelVisible() ? host_.PanelHeight() : 0));
}

void TWindowModes::UpdateCaptionVisibility() {
  host_.SetCaptionVisible(::CaptionVisible(host_.PanelVisible(), fullScreen_,
                                           settings_.alwaysWindowCaption, settings_.neverFullScrCaption));
}

int TWindowModes::windowMonitor() const {
  const TMonitorList m = host_.Monitors();
  return NearestMonitor(host_.WindowRect(), m);
}

void TWindowModes::EnterFullScreen() {
  if (fullScreen_) return;
  // Raised while frame, caption and panels pass through intermediate states, and lowered before
  // the final rectangle is set.
  geometryChange_ = true;
  host_.SetButtonDown(slotFullScreen, true);
  fullScreen_ = true;
  playlistBeforeFullScreen_ = host_.PlaylistVisible();
  // Must come before the caption and panels are hidden, since their heights enter the result.
  // TogglePanels leaves videoRect_ alone in full screen, so it lasts until LeaveFullScreen.
  videoRect_ = GetVideoRect();
  host_.SetFrameSizable(false);
  const TMonitorList monitors = host_.Monitors();
  const int own = windowMonitor();
  UpdateCaptionVisibility();
  if (settings_.rememberPanelsState == 0 && host_.PanelVisible()) TogglePanels();
  geometryChange_ = false;
  QStringList log;
  const QRect target = FullScreenTarget(monitors, own, settings_.monitorForFullScr, &log);
  for (const QString &line : log) host_.Log(line);
  if (!target.isEmpty()) host_.SetWindowRect(target);
  host_.SetTopMost(true);
  host_.BringToFront();
  host_.SetModelInt(QString::fromLatin1(Model::FullScreen), 1);
}

void TWindowModes::LeaveFullScreen() {
  if (fullScreen_) leaving_ = true;
  if (!fullScreen_) return;
  geometryChange_ = true;
  host_.SetButtonDown(slotFullScreen, false);
  fullScreen_ = false;
  // A control panel shown over the picture by hovering is no shown panel: it goes with full
  // screen, so the panels (and the playlist hidden with them) come back below.
  if (HoverPanel && host_.PanelVisible()) host_.SetPanelVisible(false);
  HoverPanel = HoverCaption = false;
  host_.SetVideoFillsClient(true);
  host_.SetFrameSizable(!maximized_);
  // Full screen forced the window topmost; this returns to the user's own choice kept by
  // SetStayOnTop.
  host_.SetTopMost(stayOnTop_);
  UpdateCaptionVisibility();
  geometryChange_ = false;
  SetVideoRect(videoRect_);
  // Read after SetVideoRect, so the playlist width is worked out from the restored window and not
  // from the full screen one.
  const int width = host_.WindowRect().width();
  host_.SetPlaylistWidth(PlaylistWidthAfterFullScreen(
      width, WindowedPlaylistWidth, settings_.audioSkinPlaylist && host_.PlaylistVisible()));
  // fullScreen_ is already false here, so this toggle also fits the window around the video again.
  if (settings_.rememberPanelsState == 0 && !host_.PanelVisible()) TogglePanels();
  host_.SetModelInt(QString::fromLatin1(Model::FullScreen), 0);
  leaving_ = false;
}

void TWindowModes::SaveNormalBounds() { normalBounds_ = host_.WindowRect(); }

void TWindowModes::RestoreNormalBounds() { host_.SetWindowRect(normalBounds_); }

void TWindowModes::ToggleMaximize() {
  if (maximized_) {
    host_.SetFrameSizable(true);
    RestoreNormalBounds();
    maximized_ = false;
    host_.SetModelInt(QString::fromLatin1(Model::Maximize), 0);
    return;
  }
  if (fullScreen_) LeaveFullScreen();
  // Also after full screen: the window is back at its windowed bounds now.
  SaveNormalBounds();
  host_.SetFrameSizable(false);
  const std::optional<QRect> work = MaximizeTarget(host_.WindowRect(), host_.Monitors());
  if (work) {
    host_.Log(QStringLiteral("Max R.Left=%1 R.Top=%2 R.W=%3 R.H=%4")
                  .arg(work->x()).arg(work->y()).arg(work->width()).arg(work->height()));
    host_.SetWindowRect(*work);
  }
  maximized_ = true;
}

void TWindowModes::TogglePanels() {
  // With a caption height of 24, a window at y 24 sets the request, while one at y 23 leaves it as
  // it was.
  if (host_.WindowRect().y() >= host_.CaptionHeight()) snapRequest_ = true;
  parity_ = !parity_;
  host_.SetVideoFillsClient(false);
  // Taken while the old panel and caption are still in place; the new window is computed from it
  // below.
  const QRect before = GetVideoRect();
  const bool show = !host_.PanelVisible();
  host_.SetPanelVisible(show);
  UpdateCaptionVisibility();
  // Noted only when hiding, so the next showing brings the playlist back only if it was open then.
  if (!show) playlistBeforeHiding_ = host_.PlaylistVisible();
  host_.ShowPlayList(show && playlistBeforeHiding_);
  // In full screen the window keeps its size, and videoRect_ must go on holding the windowed
  // rectangle.
  if (!fullScreen_) {
    TPanelToggleInputs in;
    in.showing = show;
    in.video = before;
    in.panelHeight = host_.PanelHeight();
    in.captionHeight = host_.CaptionHeight();
    const TMonitorList monitors = host_.Monitors();
    const int mon = NearestMonitor(host_.WindowRect(), monitors);
    // Without a monitor the index is negative and the work area keeps its default.
    if (mon >= 0) in.work = monitors.at(mon).work;
    in.aspectVF = settings_.aspectVF;
    in.alwaysWindowCaption = settings_.alwaysWindowCaption;
    in.maximized = maximized_;
    in.captionVisibleAfter = host_.CaptionVisible();
    in.panelVisibleAfter = host_.PanelVisible();
    SetVideoRect(AdjustVideoRectForPanels(in, shift_, snapRequest_));
  }
  host_.SetVideoFillsClient(true);
  host_.RepositionOSD();
}

void TWindowModes::SetStayOnTop(bool onTop) {
  // Kept apart from the window's actual state so that LeaveFullScreen can apply it again.
  stayOnTop_ = onTop;
  host_.SetButtonDown(slotStayOnTop, onTop);
  host_.SetModelInt(QString::fromLatin1(Model::StayOnTop), onTop ? 1 : 0);
  host_.SetTopMost(onTop);
}
