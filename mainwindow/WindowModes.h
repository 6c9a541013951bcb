#pragma once
// TWindowModes: the presentation modes of the main window and the state that keeps them
// consistent: full screen (202), maximised to the work area (206), the panel toggle of
// minimal and compact mode (200), stay on top (204), the video rectangle, the normal bounds
// and the caption's visibility rule. The geometry comes from WindowPlacement.h; the window
// itself is reached through TWindowModeHost, which the main form implements over its widgets
// (tests give a fake).
//
// Wiring by the main form: a member `modes_` made with the form as host; EnterFullScreen,
// LeaveFullScreen, ToggleMaximize, TogglePanels, SetStayOnTop, SaveNormalBounds,
// RestoreNormalBounds, GetVideoRect/SetVideoRect and UpdateCaptionVisibility of the form
// forward to it; Settings() is refreshed from the settings cache in ApplySettings.
// Maximising from full screen leaves full screen first and then stores the restored window
// as the normal bounds, so the next 206 always restores real bounds.
// GUI thread only.
#include "mainwindow/WindowPlacement.h"

#include <QRect>
#include <QString>

class TWindowModeHost {
 public:
  virtual ~TWindowModeHost() = default;
  // The window's bounds on the screen (the form has no system frame).
  virtual QRect WindowRect() const = 0;
  virtual void SetWindowRect(const QRect &r) = 0;
  virtual TMonitorList Monitors() const { return SystemMonitors(); }
  virtual int CaptionHeight() const = 0;  // the skin caption's height
  virtual int PanelHeight() const = 0;    // the control panel's height
  virtual bool PanelVisible() const = 0;
  virtual void SetPanelVisible(bool visible) = 0;
  virtual bool CaptionVisible() const = 0;
  virtual void SetCaptionVisible(bool visible) = 0;
  virtual bool PlaylistVisible() const = 0;
  virtual void ShowPlayList(bool show) = 0;
  virtual int PlaylistWidth() const = 0;
  virtual void SetPlaylistWidth(int width) = 0;
  // The brand border's sizing frame (off in full screen and maximised).
  virtual void SetFrameSizable(bool sizable) = 0;
  // Topmost without moving or activating; full screen also raises and activates.
  virtual void SetTopMost(bool topMost) = 0;
  virtual void BringToFront() = 0;
  virtual void SetModelInt(const QString &name, int value) = 0;
  virtual void SetButtonDown(int slot, bool down) = 0;
  // The video panel fills the client area (off while panels come and go, so it keeps its size).
  virtual void SetVideoFillsClient(bool fill) = 0;
  virtual void RepositionOSD() = 0;
  virtual void Log(const QString &text) = 0;
};

class TWindowModes {
 public:
  struct Settings {
    int rememberPanelsState = 0;       // "FrontEnd.RememberPanelsState"
    bool alwaysWindowCaption = false;  // "FrontEnd.AlwaysWindowCaption"
    bool neverFullScrCaption = false;  // "FrontEnd.NeverFullScrCaption"
    int monitorForFullScr = 0;         // "Video.MonitorForFullScr"
    bool aspectVF = false;             // "FrontEnd.AspectRatioVF"
    bool audioSkinPlaylist = false;    // the audio skin is in use with the playlist shown
  };

  explicit TWindowModes(TWindowModeHost &host) : host_(host) {}
  Settings &GetSettings() { return settings_; }

  QRect GetVideoRect() const;
  void SetVideoRect(const QRect &video);
  void UpdateCaptionVisibility();

  void EnterFullScreen();
  void LeaveFullScreen();
  void ToggleMaximize();
  void TogglePanels();
  void SetStayOnTop(bool onTop);
  void SaveNormalBounds();
  void RestoreNormalBounds();

  bool FullScreen() const { return fullScreen_; }
  bool Maximized() const { return maximized_; }
  bool LeavingFullScreen() const { return leaving_; }
  bool GeometryChanging() const { return geometryChange_; }
  bool PanelToggleParity() const { return parity_; }
  bool PlaylistBeforeFullScreen() const { return playlistBeforeFullScreen_; }
  // The hover rule has taken over the playlist that showed when full screen began.
  void ClearPlaylistBeforeFullScreen() { playlistBeforeFullScreen_ = false; }
  // The snap request for the resize rule; TakeSnapRequest clears it.
  bool SnapRequest() const { return snapRequest_; }
  bool TakeSnapRequest() { const bool s = snapRequest_; snapRequest_ = false; return s; }
  QRect RememberedVideoRect() const { return videoRect_; }
  QRect NormalBounds() const { return normalBounds_; }
  // The windowed playlist width (stored by command 202 when full screen starts).
  int WindowedPlaylistWidth = 160;
  // The panels are shown over the full-screen picture by hovering.
  bool HoverPanel = false, HoverCaption = false;

 private:
  int windowMonitor() const;

  TWindowModeHost &host_;
  Settings settings_;
  bool fullScreen_ = false, maximized_ = false, leaving_ = false, geometryChange_ = false;
  bool parity_ = false, snapRequest_ = false, playlistBeforeFullScreen_ = false;
  bool playlistBeforeHiding_ = false;
  bool stayOnTop_ = false;
  TCompactShift shift_;
  QRect videoRect_;
  QRect normalBounds_;
};
