#pragma once
// TfrMain: the player's one main window. A frameless top-level window (object name "frMain")
// with the skinned caption at the top, the control panel (pnControl with its rows pnStandard
// and pnAdvanced) at the bottom, the playlist panel (pnPlayList, hidden at start) at the
// right and the video panel (pnMovie) filling the rest; the on-screen display and the area
// frames are shaped children above the video panel, the brand border paints the frame round
// everything.
//
// It is the hub of the running player: every player command arrives as WM_PLAYERCOMMAND on
// its message handle and goes to TCore::ExecuteCommand; the renderer's end-of-media notice
// arrives as WM_RENDERER_NOTIFY and ends in TPlayList::OnPlayerDone; keys, drops and the
// 200 ms tick drive the rest. The skin engine builds onto it through ISkinHost, the window
// modes through TWindowModeHost, drops through TDropEnvironment, and the command executor
// reaches its mode flags and tool windows through MainWindowExtras.
//
// The program body creates it hidden after TCore::PostCreate; it lives until the process
// ends. GUI thread only.
#include "core/MainWindowServices.h"
#include "commands/ExecutorServices.h"
#include "mainwindow/DropHandler.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/WindowModes.h"
#include "skin/SkinHost.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>

class COSDManager;
class COSDPanel;
class QListWidget;
class TBrandBorder;
class TDirectShowHelper;
class TKeyInput;
class TSubtitleWindowsHost;
class TPlayList;
class TPlayer;
class TQXCaption;
class TTimeTrackBar;
class TVideoPanel;
class TVolumeTrackBar;
class TMainPlayGrid;
class TMainVideoPanelAdapter;

class TfrMain : public QWidget,
                public MainWindowServices,
                public ISkinHost,
                public TWindowModeHost,
                public TDropEnvironment,
                public MainWindowExtras {
 public:
  // The form's creation steps (controls, OSD, frames, timers, message handle). With
  // `withCoreTimer` the 100 ms core timer is created and handed to TCore.
  explicit TfrMain(QWidget *parent = nullptr, bool withCoreTimer = true);
  ~TfrMain() override;

  // --- MainWindowServices: the window, life steps, queries ---
  QWidget *Widget() override { return this; }
  qx::platform::WindowHandle Handle() const override { return handle_; }
  // The video panel's message handle (its "qxWindowHandle" property; the renderer's
  // VideoWindow).
  qx::platform::WindowHandle VideoPanelHandle() const { return videoHandle_; }
  void Initialize() override;
  void Finalize() override;
  void ApplySettings() override;
  QString CurrentFileName() const override;
  int PlayerState() const override;

  // --- Playback state (transport) ---
  void Play() override;
  void Pause() override;
  void StopPlayback() override;
  void SpeedPlay(bool force) override;
  // The look of a player whose media ended and was torn down without a stop command: play
  // button up, state models off, the panel's logo, the seek bar at the start.
  void ShowHaltedTransport();
  // After the end of a file was handled: when nothing plays any more (the media was torn
  // down, or the list ended), the halted look.
  void ShowHaltedTransportIfIdle() {
    if (PlayerState() == 0) ShowHaltedTransport();
  }
  void FrameStepForward() override;
  void FrameStepBackward() override;
  void ApplyVolume(bool showOSD) override;
  void EnableControls(bool enable) override;
  void UpdatePrevNextButtons() override;
  void UpdateCaption(const QString &text) override;
  void StartPosDurInfoTimer() override;
  void StopPosDurInfoTimer();
  void PlayAtNextTick() override {
    cmdLineStart_ = true;
    WakeTimers();
  }
  // Tells the user that `path` cannot be opened and resets the state models.
  void AlertFileIsBroken(const QString &path);

  // --- Placement and modes ---
  void CenterForm() override;
  void PoseWindow(bool afterStop) override;
  void ResizeScaled(int percent, bool showOSD) override;
  void SetDefaultWindowSize() override;
  // The skin's default window size: the audio pair while the audio skin is loaded, else the
  // video pair (615 x 467 when unset).
  QSize DefaultWindowSize() const;
  void SaveNormalBounds() override { modes_.SaveNormalBounds(); }
  void ToggleMaximize() override;
  void ToggleMinimize() override;
  void ToggleMinimalMode() override;
  void TogglePanels() override;
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  void SetStayOnTop(bool onTop) override { modes_.SetStayOnTop(onTop); }
  void RestoreWindow() override;
  bool IsMinimized() const override { return isMinimized(); }
  QRect NearestMonitorRect() const override;
  void ShowPlayList(bool show, bool keepVideoAlign) override;
  void RepaintAll() override;
  void ShowNoVideoPicture(const QString &mediaPath) override;
  bool IsAltDown() const override;
  void ResetWheelModifiers() override;
  void ResetMouseHideCounter() override;
  QString GetSkinTitle() const override;
  void ShowVideoSizeOSD() override;
  void ShowAlert(const QString &text) override;
  void FocusWindow() override;
  // Windows and dialogs of other parts that are not built yet: each says so on the display
  // and in the log (SayNotAvailableYet). The information line does nothing unless
  // "OSD.InfoStrEnabled" is on, as the finished one will.
  void ToggleAdvPlayList() override;
  void ShowVideoProps() override;
  void ShowAudioProps() override;
  void OpenExternalAudio() override;
  void OpenSubtitles() override;
  void ShowFileInfo(int entryIndex, int flag) override;
  QString ShowOSDInfo(const QString &fileName, const QString &extra) override;
  void ScreenShot(bool toClipboard) override;
  void SaveThumbnails() override;
  void Report() override;

  // --- Buttons and panels ---
  bool ButtonDown(int slot) const override;
  void SetButtonDown(int slot, bool down) override;
  bool ButtonEnabled(int slot) const override;
  void SetButtonEnabled(int slot, bool enabled) override;
  int VolumeBarPosition() const override;
  void SetVolumeBarPosition(int value) override;
  bool IsFullScreen() const override { return modes_.FullScreen(); }
  bool ControlPanelVisible() const override;
  bool PlayListPanelVisible() const override;
  bool PlayListHiddenWithPanels() const override { return modes_.PlaylistBeforeFullScreen(); }
  int PlayListPanelWidth() const override { return playListWidth_; }
  int WindowedPlayListPanelWidth() const override;
  // Never narrower than "Zarar.Size.MinWidthPL" (a width kept by an older run may be less).
  void SetPlayListPanelWidth(int width) override;
  int TrayMode() const override { return settings_.Int(qx::settings::FrontEnd_MinimizeToTray); }
  bool ShowPlExt() const override { return showPlExt_; }
  bool ReversePlayTime() const override { return settings_.Bool(qx::settings::FrontEnd_ReversePlayTime); }
  bool RemoveZerosOfTime() const override { return settings_.Bool(qx::settings::FrontEnd_RemoveZerosOfTime); }
  QString VideoSkinName() const override { return settings_.SkinV; }

  // --- ISkinHost ---
  QWidget *Window() override { return this; }
  TQXCaption *CaptionBar() override { return caption_; }
  QWidget *ControlPanel() override { return pnControl_; }
  QWidget *StandardRow() override { return pnStandard_; }
  QWidget *AdvancedRow() override { return pnAdvanced_; }
  QWidget *PlayListBottom() override { return pnPlayListBottom_; }
  TTimeTrackBar *TimeBar() override { return timeBar_; }
  TBrandBorder *BrandBorder() override { return border_; }
  ISkinVideoPanel *VideoPanel() override;
  bool IsFullScreen() override { return modes_.FullScreen(); }
  int PlayListWidth() override { return playListWidth_; }
  void SetPlayListWidth(int width) override { SetPlayListPanelWidth(width); }
  void SkinColorsChanged() override;
  void SkinNotLoaded(const QString &path) override;

  // --- TWindowModeHost ---
  QRect WindowRect() const override { return geometry(); }
  void SetWindowRect(const QRect &r) override;
  TMonitorList Monitors() const override;
  int CaptionHeight() const override;
  int PanelHeight() const override;
  bool PanelVisible() const override { return ControlPanelVisible(); }
  void SetPanelVisible(bool visible) override;
  bool CaptionVisible() const override;
  void SetCaptionVisible(bool visible) override;
  bool PlaylistVisible() const override { return PlayListPanelVisible(); }
  void ShowPlayList(bool show) override { ShowPlayList(show, false); }
  int PlaylistWidth() const override { return playListWidth_; }
  void SetPlaylistWidth(int width) override { SetPlayListPanelWidth(width); }
  void SetFrameSizable(bool sizable) override;
  void SetTopMost(bool topMost) override;
  void BringToFront() override;
  void SetModelInt(const QString &name, int value) override;
  void SetVideoFillsClient(bool) override {}
  void RepositionOSD() override;
  void Log(const QString &text) override;

  // --- TDropEnvironment ---
  CXMLPrefs *Prefs() override;
  QString CurrentFileName() override { return static_cast<const TfrMain *>(this)->CurrentFileName(); }
  bool HasVideo() override;
  void LoadExternalAudio(const QString &path) override;
  void LoadExternalSubs(const QString &path) override;
  int AudioStreamCount() override;
  void SetAudioStream(int index) override;
  bool PlaylistButtonDown() override { return ButtonDown(slotPlayList); }
  void ProcessEvents() override;

  // --- MainWindowExtras ---
  PlayGridServices *Grid() override;
  void RestoreSizableFrame() override { SetFrameSizable(!modes_.FullScreen()); }
  int FormWidth() const override { return width(); }
  QRect Bounds() const override { return geometry(); }
  void SetBounds(const QRect &r) override { SetWindowRect(r); }
  void RaiseWindow() override { BringToFront(); }
  void ClearMediaHistory() override;
  void ShowDrivesWindow() override;
  void ShowFilterGraph() override;
  void ShowJumpToFile(const QString &caption) override;
  void ShowCustomAspectWindow() override;
  void ShowScheduler() override;
  void ShowAbout() override;
  void ShowShutdownCountdown() override;
  void DoShutdown() override;
  bool AdvancedPlayListExists() const override { return false; }
  int AdvancedPlayListSelectedIndex() const override { return -1; }
  void SetAdvancedPlayListVolume(int) override {}
  void FlipAdvancedPlayListMute() override {}
  void FlipAdvancedPlayListShuffle() override {}

  // --- Messages (MainFormMessages.cpp) ---
  // The message handler of the window's handle.
  std::intptr_t HandleMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
  // The exit request of the single-instance channel: command 453 once.
  void ExitRequested();
  // "/FULLSCREEN", "/ZOOM=N|X:Y", "/RATIO=X:Y" of the command line that started the file.
  void ApplyCommandLineSwitches();
  void SetCommandLineSwitches(const QStringList &args) { cmdLineArgs_ = args; }
  // The switch parsers (nothing for an invalid value).
  static std::optional<QPoint> ParseZoomSwitch(const QString &value);
  static std::optional<QPoint> ParseRatioSwitch(const QString &value);
  // Handles a list of dropped paths landing at a point of the window.
  TDropOutcome DropPaths(const QStringList &paths, const QPoint &windowPos);

  // --- Timers (MainFormTimers.cpp) ---
  void TimerTimer();
  void tmrPosDurInfoTimer();
  // The cursor hides in full screen after "Mouse.TimeOut" seconds without a mouse move over
  // the video (plus "Mouse.TimeOutPlus" while the panels show); the tick decides.
  void UpdateMouseCursor();
  void ShowMouseCursor(bool show);
  bool CursorShown() const { return cursorShown_; }

  // --- Parts, for tests and the program ---
  TVideoPanel *MoviePanel() const { return videoPanel_; }
  COSDManager *OSD() const { return osd_; }
  COSDPanel *AreaFrames() const { return frames_; }
  QListWidget *PlayListView() const;
  TMainSettingsCache &Settings() { return settings_; }
  TWindowModes &Modes() { return modes_; }
  TKeyInput *Keys() const { return keys_; }
  QTimer &PositionTimer() { return timer_; }
  TVolumeTrackBar *VolumeBar() const { return volumeBar_; }
  QString Caption() const { return captionText_; }
  bool CmdLineStartPending() const { return cmdLineStart_; }
  // True while the position tick and the core tick are stopped because they had nothing to do.
  bool TimersDormant() const { return dormant_; }
  // Restarts the ticks stopped for lack of work (input, a command, a message, a hand-off).
  void WakeTimers();
  // The playlist, its player and the playback facade at call time (nullptr when missing).
  static TPlayList *PlayListObject();
  static TPlayer *PlayerObject();
  static TDirectShowHelper *Facade();
  // Lays the panels out in the client area (caption top, control bottom, playlist right,
  // video the rest).
  void LayoutPanels();
  // The size a programmatic resize to `proposed` ends at (minimum sizes, monitor limit).
  QSize AllowedSize(const QSize &proposed) const;

  // Session zoom kept for the wheel and expert keys (percent).
  int KeptZoom = 100;

 protected:
  void closeEvent(QCloseEvent *e) override;
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dropEvent(QDropEvent *e) override;
  void changeEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void createControls();
  void createKeyInput();
  // The splitter's mouse: a left press grabs it, moves size the playlist panel live, the
  // release lets go. True when the event was taken.
  bool dragSplitter(QEvent *e);
  void refreshPlayListView();
  void setModel(const char *name, int value, bool guarded);
  void setTransportButtons(int play, int pause, int speed, int frame);
  // Restarts the screen saver's idle countdown at each change of the playback state.
  void nudgeIdleTimer();
  bool timeBarDragging() const;
  QString formatTime(std::int64_t ms) const;

  qx::platform::WindowHandle handle_ = 0;
  qx::platform::WindowHandle videoHandle_ = 0;
  QWidget *client_ = nullptr;
  TBrandBorder *border_ = nullptr;
  TQXCaption *caption_ = nullptr;
  QWidget *pnControl_ = nullptr, *pnStandard_ = nullptr, *pnAdvanced_ = nullptr;
  QWidget *pnPlayList_ = nullptr, *pnPlayListBottom_ = nullptr, *spPlayList_ = nullptr;
  TVideoPanel *videoPanel_ = nullptr;
  COSDManager *osd_ = nullptr;
  COSDPanel *frames_ = nullptr;
  TTimeTrackBar *timeBar_ = nullptr;
  TVolumeTrackBar *volumeBar_ = nullptr;
  TKeyInput *keys_ = nullptr;
  std::unique_ptr<TMainPlayGrid> grid_;
  std::unique_ptr<TMainVideoPanelAdapter> skinVideo_;
  std::unique_ptr<TPlayListDropAdapter> dropList_;
  TPlayList *dropListOwner_ = nullptr;
  std::unique_ptr<TDragToPLMenu> dropMenu_;
  std::unique_ptr<TSubtitleWindowsHost> subtitleWindows_;  // the navigator and display settings

  TMainSettingsCache settings_;
  TWindowModes modes_{*this};
  QTimer timer_;          // the 200 ms position tick
  QTimer tmrPosDurInfo_;  // the quarter messages

  QString captionText_;
  QStringList cmdLineArgs_;
  int playListWidth_ = 160;
  bool playListVisible_ = false;
  bool panelVisible_ = true;
  bool captionVisible_ = true;
  bool showPlExt_ = false;
  bool cmdLineStart_ = false;
  bool exitRequested_ = false;
  bool finalized_ = false;
  bool stayOnTop_ = false;
  bool cursorShown_ = true;
  // Dragging the splitter: the distance of the press from the splitter's left edge (-1: no drag).
  int splitterGrab_ = -1;
  int activeTicks_ = 0;
  int mouseHideCountdown_ = 5;
  std::int64_t lastDuration_ = -1;
  QString dxvaNote_;

  // Dormant ticks: after 10 position ticks with nothing to do (no file, or paused with the same
  // position and duration; windowed) the position tick and the core tick stop (the core tick
  // runs once a second while a skin text shows the time of day); an application-wide event
  // filter restarts them on input, messages and sockets.
  bool tickHadNothingToDo(bool noFile, int state, std::int64_t pos, std::int64_t dur);
  bool skinShowsClock() const;
  void sleepTimers();
  std::unique_ptr<QObject> wakeFilter_;
  QElapsedTimer dormantFor_;
  bool dormant_ = false;
  bool stoppedPositionTick_ = false;
  bool stoppedCoreTick_ = false;
  int quietTicks_ = 0;
  std::int64_t lastTickPos_ = -1;
  std::int64_t lastTickDur_ = -1;
};
