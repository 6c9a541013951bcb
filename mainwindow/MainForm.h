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
#include "mainwindow/HoverPanels.h"
#include "mainwindow/InputHost.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/WindowModes.h"
#include "skin/SkinHost.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class COSDManager;
class COSDPanel;
class TPanelMouse;
class TfrAdvPList;
class TPlayGrid;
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
class TVsHint;
class TMainPlayGrid;
class TMainVideoPanelAdapter;
class TFullPopupMenu;
class TMainPopupEnv;
struct TMenuNode;
class TMouseWheel;
class TVideoMouse;
class TExpertKeys;
class TAreaSettingsWindow;
class TMediaHistory;
class TOptiText;
struct TMainDesktop;
struct THistoryWrite;
namespace qx::net {
class Internet;
}

class TfrScheduler;
class MainFormWiring;
class TMainFormBindings;
class TfrMain : public QWidget,
                public MainWindowServices,
                public ISkinHost,
                public TWindowModeHost,
                public TDropEnvironment,
                public MainWindowExtras {
 public:
  // The form's creation steps (controls, OSD, frames, timers, message handle); `wiring` binds
  // its parts' hooks and outlives the form. With `withCoreTimer` the 100 ms core timer is
  // created and handed to TCore.
  explicit TfrMain(MainFormWiring &wiring, QWidget *parent = nullptr, bool withCoreTimer = true);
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
  // A duration (ms) the renderer reports at or above this is taken as unknown.
  static constexpr std::int64_t kUnknownDuration = 36000000000LL;

  // --- Playback state (transport) ---
  void Play() override;
  void Pause() override;
  void StopPlayback() override;
  void SpeedPlay(bool force) override;
  // The look of a player whose media ended and was torn down without a stop command: play
  // button up, state models off, the panel's logo, the seek bar at the start.
  void ShowHaltedTransport();
  // After the end of a file was handled: when nothing plays any more (the list ended, a single
  // file was rewound, an end action paused it) the screen saver is released, as a pause or a
  // stop releases it, and the next file that plays takes it again; with the media torn down,
  // the halted look too. The new state is published at once.
  void AfterPlayerDone() override;
  void FrameStepForward() override;
  void FrameStepBackward() override;
  void ApplyVolume(bool showOSD) override;
  void EnableControls(bool enable) override;
  void UpdatePrevNextButtons() override;
  void UpdateCaption(const QString &text) override;
  void StartPosDurInfoTimer() override;
  void StopPosDurInfoTimer() override;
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
  // Before a file opens: the audio skin and size for an audio file or the video skin for any
  // other ("Zarar.Skin.MinAudioList"), and the video panel's logo.
  void PrepareWindowForMedia(bool audio);
  void SaveNormalBounds() override { modes_.SaveNormalBounds(); }
  void ToggleMaximize() override;
  void ToggleMinimize() override;
  void ToggleMinimalMode() override;
  void TogglePanels() override;
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  void SetStayOnTop(bool onTop) override { modes_.SetStayOnTop(onTop); }
  void RestoreWindow() override;
  // With a tray mode above 0: the window is hidden; else it is minimised.
  bool IsMinimized() const override;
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
  // The tool windows and file choosers (MainFormTools.cpp); each modal window is opened from
  // the event loop after the key or click that asked for it. The information line does
  // nothing unless "OSD.InfoStrEnabled" is on. The advanced playlist window is shown and
  // hidden by ToggleAdvPlayList (MainFormAdvPlayList.cpp).
  void ToggleAdvPlayList() override;
  void ShowVideoProps() override;
  void ShowAudioProps() override;
  void OpenExternalAudio() override;
  bool OpenSubtitles() override;
  void ShowFileInfo(int entryIndex, int flag) override;
  QString ShowOSDInfo(const QString &fileName, const QString &extra) override;
  void ScreenShot(bool toClipboard) override;
  void SaveThumbnails() override;
  void Report() override;

  // --- Buttons and panels ---
  bool ButtonDown(int slot) const override;
  void SetButtonDown(int slot, bool down) override;
  void SetShowBookmarks(bool show) override;
  bool ButtonEnabled(int slot) const override;
  void SetButtonEnabled(int slot, bool enabled) override;
  int VolumeBarPosition() const override;
  void SetVolumeBarPosition(int value) override;
  bool IsFullScreen() const override { return modes_.FullScreen(); }
  bool MaximizedByToggle() const override { return modes_.Maximized(); }
  bool ControlPanelVisible() const override;
  bool PlayListPanelVisible() const override;
  bool PlayListHiddenWithPanels() const override { return modes_.PlaylistBeforeFullScreen(); }
  int PlayListPanelWidth() const override { return playListWidth_; }
  int WindowedPlayListPanelWidth() const override;
  // Never narrower than "Zarar.Size.MinWidthPL" (a width kept by an older run may be less).
  void SetPlayListPanelWidth(int width) override;
  // The form's copy of "FrontEnd.MinimizeToTray" (0..3), taken by Initialize.
  int TrayMode() const override;
  bool ShowPlExt() const override { return showPlExt_; }
  bool ReversePlayTime() const override { return settings_.Bool(qx::settings::FrontEnd_ReversePlayTime); }
  bool RemoveZerosOfTime() const override { return settings_.Bool(qx::settings::FrontEnd_RemoveZerosOfTime); }
  QString VideoSkinName() const override { return settings_.SkinV; }
  QImage PlayListColorArea() const override;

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
  void SkinNotLoaded(const QString &message) override;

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
  // Filling ends a full-screen picture left under the playlist panel (ShowPlayList); the
  // panel toggle's own hold needs nothing: LayoutPanels places the video panel at once and
  // the toggle's window resize keeps its size.
  void SetVideoFillsClient(bool fill) override;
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
  bool RaiseSchedulerIfShown() override;
  // Arms the scheduler's timers; stops the power-off timer.
  void StartPowerOffTimer();
  void StopPowerOffTimer() override;
  void ShowAbout() override;
  void ShowShutdownCountdown() override;
  void DoShutdown() override;
  bool AdvancedPlayListExists() const override;
  int AdvancedPlayListSelectedIndex() const override;
  void SetAdvancedPlayListVolume(int value) override;
  void FlipAdvancedPlayListMute() override;
  void FlipAdvancedPlayListShuffle() override;
  // The advanced playlist window while it is shown (MainFormAdvPlayList.cpp).
  TfrAdvPList *AdvancedPlayList() const;

  // --- Messages (MainFormMessages.cpp) ---
  // The message handler of the window's handle.
  std::intptr_t HandleMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
  // The exit request of the single-instance channel: command 453 once.
  void ExitRequested();
  // The renderer's notice that the stream of the file of `generation` waits for data (or plays
  // again): the OSD says so while it waits, and stops saying it once it plays.
  void ShowStreamWaiting(std::uint32_t generation, bool waiting);
  // The engine does not answer: its sound output (or the file `path`, when `file`) holds it.
  void ShowNotAnswering(bool file, const QString &path);
  // Whether the engine was said not to answer within the last moments (its notice repeats).
  bool EngineNotAnswering() const;
  // The engine answers again: its notice goes, and the state published follows at once.
  void ShowAnsweringAgain();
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
  // Once a second while "OSD.ShowChapterPos" is on: a chapter that has just begun is named on
  // the display.
  void tmrPosChapterTimer();
  QTimer &ChapterTimer() { return tmrPosChapter_; }
  // A file was opened: the position tick runs (again, when it slept).
  void EnablePosTimer() { WakeTimers(); }
  // The cursor hides in full screen after "Mouse.TimeOut" seconds without a mouse move over
  // the video (plus "Mouse.TimeOutPlus" while the panels show); the tick decides.
  void UpdateMouseCursor();
  void ShowMouseCursor(bool show);
  bool CursorShown() const { return cursorShown_; }

  // --- Desktop parts (MainFormDesktop.cpp) ---
  // Play history: the once-a-second counting, one write into "History.ini", and the pending
  // seconds written at a stop or exit.
  void Timer1000Timer();
  void UpdatePlayHistory(const THistoryWrite &w);
  // Hands the current file's pending seconds to the history's worker; `wait`: returns once
  // they are in the file (for a reader of the file that follows).
  void FlushPlayHistory(bool wait = false);
  void UpdatePlayHistoryOnExit() override;
  // The media history ("MH.txt"), once its first load has ended; nullptr before creation.
  TMediaHistory *MediaHistory();
  // Appends a started file and saves the list (when "MediaHistory.Enabled").
  void AddToMediaHistory(const QString &path);

  // --- Tray, minimise and restore (MainFormTray.cpp) ---
  void AddTrayIcon() override;
  void RemoveTrayIcon();
  bool TrayIconShown() const;
  // A QSystemTrayIcon::ActivationReason on the icon.
  void TrayActivated(int reason);
  void MinimizeWindow();
  // Hides every other visible top-level window and remembers it; shows them again.
  void HideToolWindows() override;
  void ShowToolWindows() override;

  // --- Taskbar state and system monitors (MainFormMonitors.cpp) ---
  // Publishes the transport state (over MPRIS) when it changed.
  void UpdateTaskbarState();
  // Holds the screen saver off while `playing` (released otherwise); inhibit cookies make a
  // crash release it too.
  void SetPlayingPowerState(bool playing);
  // Switches the monitors on again when the player switched them off (the monitor saver or
  // the monitor-off command).
  void MonitorOnAfterInput();
  // The monitor saver's time-out from the X server's DPMS or screen-saver time-out, as the
  // system reports it at registration.
  void RegisterPowerNotifications() override;
  // Starts or stops the CPU figure from "Core.CpuUsage".
  void RefreshCPUUsage() override;
  void StopCpuWatcher() override;
  void HideBattery() override;
  void ApplySubsPrefs() override;
  void TmrCPUTimer();
  void TmrBatteryTimer();

  // --- Background checks (MainFormDesktop.cpp) ---
  // Marks the playlist's entries whose files have gone (every ten minutes, and soon after a
  // file could not be opened); skipped while the playlist is busy.
  void CheckMissingFiles();
  void RequestMissingCheck();
  // With "Zarar.RamVirtual": copies the file that has just started into the RAM disk
  // ("Zarar.RamFolder", else $XDG_RUNTIME_DIR) and plays the copy once complete (MainFormRamCopy.cpp).
  void StartRamCopy();
  // Ends a running RAM copy and deletes the last copy with its playlist entry.
  void StopWorkerThreads() override;

  // --- Parts, for tests and the program ---
  TVideoPanel *MoviePanel() const { return videoPanel_; }
  COSDManager *OSD() const { return osd_; }
  COSDPanel *AreaFrames() const { return frames_; }
  TPlayGrid *PlayListView() const;
  TMainSettingsCache &Settings() { return settings_; }
  TWindowModes &Modes() { return modes_; }
  TKeyInput *Keys() const { return keys_; }
  QTimer &PositionTimer() { return timer_; }
  TVolumeTrackBar *VolumeBar() const { return volumeBar_; }
  QString Caption() const { return captionText_; }
  // The caption's CPU figure (" [CPU: 07%]"), empty while CPU sampling is off.
  QString CpuText() const { return cpuText_; }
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
  // `dragEdge`: the sizing edge the user drags (0: a resize of the program's own), which brings
  // in the aspect rule of "FrontEnd.AspectRatioVF".
  QSize AllowedSize(const QSize &proposed, int dragEdge = 0) const;
  // Publishes the window's least size to the window manager (WM_NORMAL_HINTS), which holds
  // the user's resizes to it (its frame, keyboard and Alt+drag resizes, tilers, other
  // programs): the sizing minimum of the panels shown now, lowered to the size the program
  // itself gave the window while that is smaller, never below the always-minimum of
  // AllowedSize. A window smaller than that comes up to it. Called whenever the panels are
  // laid out; call it after anything that changes which panels show.
  void UpdateSizeConstraints();
  // The least size a user's resize must meet with the panels shown now (control panel and
  // caption with "Zarar.Size.DeltaH170", the playlist and its bottom panel).
  QSize SizingMinimum() const;
  // The least size to publish now.
  QSize leastSize() const;
  TSizingState SizingState() const;
  // Lowers the published least size so that the program's own resize to `size` is taken.
  void allowProgramSize(const QSize &size);
  // A resize the window did not ask for (the window manager's frame or keys, another program):
  // the edge it moved, told from the change of geometry, gets the rules of a border drag.
  void outsideResize(const QSize &oldSize);
  // Sizes `proposed` by the rules of a drag of sizing edge `edge` (the edge-drag minimums, then
  // the aspect and minimum rules of AllowedSize) keeping the edges not dragged where they are.
  void applySizing(int edge, const QRect &proposed);
  // Hides the screen-area frames when they are shown and the areas act in this mode; logs
  // `logTag` then.
  void hideAreaFrames(const char *logTag);
  // A screen added, removed or resized is the system's display change: the open video hears of
  // it (logged "+TfrMain.OnDisplayChange" and "-TfrMain.OnDisplayChange").
  void watchDisplays();
  void displayChanged();
  // The audio skin's playlist fills the window but for this many pixels.
  static constexpr int kAudioSkinMargin = 15;
  // The audio skin is the one shown; the control panel's least width for the skin shown.
  bool AudioSkinInUse() const;
  int PanelMinWidth() const;
  // The playlist width rule of the audio list mode ("Zarar.Skin.MinAudioList" on): a shown
  // playlist fills the audio skin's window but for 15 pixels while no video plays (outside full
  // screen).
  void ApplyAudioListWidth();

  // The right button was released over the playlist grid (at this screen point): the
  // playlist's context menu opens here when set.
  std::function<void(const QPoint &global)> OnGridContextMenu;

  // --- Context menu (MainFormPopup.cpp) ---
  // Set while the context menu is open (the cursor stays visible); cleared however it closes.
  bool PopupActive = false;
  // Opens the menu for what lies under the global point: a skin button's own menu, the
  // playlist menu, the chapters of the seek bar or the full menu.
  void PopupContextMenu(const QPoint &global);
  // Opens the playlist menu (the playlist view's right click).
  void PopupPlaylistMenu(const QPoint &global);
  TFullPopupMenu *PopupMenu() const { return popup_; }
  void SetMenuPictures(const QImage &background, const QImage &icons) override;
  // The wheel-zoom state shared by the wheel, the video panel's mouse and the expert keys.
  TInputState &InputState() { return input_; }
  TInputHost &InputHost() { return *inputHost_; }
  TMouseWheel *Wheel() const { return wheel_; }
  TVideoMouse *VideoMouse() const { return videoMouse_.get(); }
  TExpertKeys *ExpertKeys() const { return expert_.get(); }
  // The right-click menu of the video panel at a screen point ("Mouse.Right" 1); the context
  // menu sets it.
  std::function<void(const QPoint &global)> ContextMenuHook;
  // One evaluation of the full-screen hover panels (the 200 ms tick) and its application: the
  // control panel and the caption shown over the picture, or hidden.
  void UpdateHoverPanels();
  void ShowHoverPanels(bool control, bool caption);
  THoverPanels &HoverPanels() { return hover_; }
  // Opens the mouse-area settings window (a double click in the right-top screen area).
  void ShowAreaSettings();
  // An extra mouse button over the window: its command by "Mouse.Additional" (`first`: the
  // back button, else forward).
  void ExtraMouseButton(bool first);
  // The wheel over the tray icon: the volume up or down with "Mouse.TrayVolumeWheel" (its
  // direction reversed by "Mouse.WheelInvert"); true when taken.
  bool TrayWheel(int delta);
  TAreaSettingsWindow *AreaSettingsWindow() const { return areaSettings_; }
  // The zoom the next file's picture gets while "Zarar.SessionZoom" is on (percent).
  int SessionZoom() const override { return input_.KeptZoom; }
  bool PictureMoveMode() const override;
  // The process's internet access (the about box's feedback form and its proxy probe).
  qx::net::Internet &Internet();

 protected:
  void closeEvent(QCloseEvent *e) override;
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dropEvent(QDropEvent *e) override;
  void changeEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;

 private:
  // The composition root's binding of the parts' hooks reads the form's parts.
  friend class TMainFormBindings;
  void createPopupMenu();
  void showPopup(const TMenuNode &root, const QPoint &global);
  void createControls();
  void createKeyInput();
  // The wheel, the media keys and the video panel's mouse (MainFormInput.cpp).
  void createMouseInput();
  // The mouse events of the video panel (and the moves over the control panel) for the video
  // mouse; true when taken.
  bool videoMouseEvent(QObject *watched, QEvent *e);
  void createDesktop();
  void createRamCopy();
  void ramCopyDone(const QString &target);
  void removeRamCopyEntry(const QString &path);
  void createScheduler();
  // The screen saver and monitor saver with their X server sources (MainFormMonitors.cpp).
  void createMonitorSaver();
  void setSchedulerModel();
  TfrScheduler *schedulerWindow();
  // The desktop minimised or restored the window (pause and resume as the settings ask).
  void windowStateChanged(Qt::WindowStates old);
  // The splitter's mouse: a left press grabs it, moves size the playlist panel live, the
  // release lets go. True when the event was taken.
  bool dragSplitter(QEvent *e);
  // The left button on the brand border's frame sizes the window: each move applies the
  // edge-drag minimums, then the aspect and minimum rules of AllowedSize, and the edges not
  // dragged stay. A resize from outside the program gets the same rules (outsideResize). True
  // when the event was taken.
  bool dragBorder(QEvent *e);
  void refreshPlayListView();
  // The playlist panel's colour: the skin's playlist colour with "PlayList.UseSkinColor" on,
  // else "PlayList.BackgroundColor" (a colour name or a number; a text that is neither leaves
  // the panel as it is).
  void applyPlayListPanelColor();
  // The playlist grid's hooks, its colours from the settings and the skin, and the mouse of
  // the control and playlist panels (MainFormGrid.cpp).
  void createGrid();
  void applyGridColors();
  bool panelMouseEvent(QObject *watched, QEvent *e);
  void setModel(const char *name, int value, bool guarded);
  void setTransportButtons(int play, int pause, int speed, int frame);
  // Restarts the screen saver's idle countdown at each change of the playback state.
  void nudgeIdleTimer();
  bool timeBarDragging() const;
  // The stay-on-top modes of "Video.OnTop.Index" (1 always, 2 while playing), at each tick while
  // media is loaded.
  void applyStayOnTopMode(int state, bool fileLoaded, bool hasVideo);
  // A window of the player besides the main one is shown, or the context menu.
  bool toolWindowOpen() const;
  QString formatTime(std::int64_t ms) const;
  // The skins of the skin menu: the built-in one first.
  QStringList SkinNames() const;
  // The hints of the built-in buttons and the volume bar, and the window's hint switches
  // (MainFormHints.cpp); `hints` draws them.
  void createHints(TVsHint *hints);
  // Moves a tool window that changes the picture beside the main window, where it hides as
  // little of the video panel as the monitor allows (before it is shown).
  void placeToolWindow(QWidget *tool);

  MainFormWiring &wiring_;
  qx::platform::WindowHandle handle_ = 0;
  qx::platform::WindowHandle videoHandle_ = 0;
  QWidget *client_ = nullptr;
  TBrandBorder *border_ = nullptr;
  TQXCaption *caption_ = nullptr;
  QWidget *pnControl_ = nullptr, *pnStandard_ = nullptr, *pnAdvanced_ = nullptr;
  QWidget *pnPlayList_ = nullptr, *pnPlayListBottom_ = nullptr, *spPlayList_ = nullptr;
  TVideoPanel *videoPanel_ = nullptr;
  COSDManager *osd_ = nullptr;
  std::uint32_t waitingGeneration_ = 0;  // the file whose stream waits for data (0: none)
  QString notAnsweringText_;          // the last message saying what does not answer
  QElapsedTimer notAnsweringSince_;   // since its last notice
  COSDPanel *frames_ = nullptr;
  TTimeTrackBar *timeBar_ = nullptr;
  TVolumeTrackBar *volumeBar_ = nullptr;
  TKeyInput *keys_ = nullptr;
  TInputState input_;
  std::unique_ptr<TInputHost> inputHost_;
  TMouseWheel *wheel_ = nullptr;
  std::unique_ptr<TVideoMouse> videoMouse_;
  std::unique_ptr<TExpertKeys> expert_;
  THoverPanels hover_;
  TAreaSettingsWindow *areaSettings_ = nullptr;
  std::unique_ptr<TMainPlayGrid> grid_;
  std::unique_ptr<TPanelMouse> panelMouse_;
  std::unique_ptr<TfrAdvPList> advPL_;
  std::unique_ptr<qx::net::Internet> internet_;
  std::unique_ptr<TMainVideoPanelAdapter> skinVideo_;
  std::unique_ptr<TPlayListDropAdapter> dropList_;
  TPlayList *dropListOwner_ = nullptr;
  std::unique_ptr<TDragToPLMenu> dropMenu_;
  TFullPopupMenu *popup_ = nullptr;      // child of the window
  TMainPopupEnv *popupEnv_ = nullptr;    // child of the window
  std::unique_ptr<TSubtitleWindowsHost> subtitleWindows_;  // the navigator and display settings

  std::unique_ptr<TMainDesktop> desktop_;
  TMainSettingsCache settings_;
  TWindowModes modes_{*this};
  QTimer timer_;          // the 200 ms position tick
  QTimer tmrPosDurInfo_;  // the quarter messages
  QTimer tmrPosChapter_;  // the chapter names
  int lastChapterShown_ = -1;

  QString captionText_;
  // The desktop's title: whether it names a file now, and the number of the last caption given
  // (a later one cancels an idle title still waiting).
  bool titleNamesFile_ = false;
  unsigned titleSerial_ = 0;
  QString cpuText_;
  QStringList cmdLineArgs_;
  int playListWidth_ = 160;
  bool playListVisible_ = false;
  bool panelVisible_ = true;
  bool captionVisible_ = true;
  // In full screen the playlist panel was shown over the picture, which keeps its size;
  // cleared when the video panel fills the client area again.
  bool videoUnderPlayList_ = false;
  bool showPlExt_ = false;
  bool cmdLineStart_ = false;
  bool exitRequested_ = false;
  bool finalized_ = false;
  bool stayOnTop_ = false;
  bool cursorShown_ = true;
  // Dragging the splitter: the distance of the press from the splitter's left edge (-1: no drag).
  int splitterGrab_ = -1;
  // Dragging the border: the sizing edge (0: no drag), the press and the window then.
  struct {
    int edge = 0;
    QPoint grab;
    QRect start;
  } borderDrag_;
  // The sizes the program gave the window lately: the window system's answers to them are no
  // resizes from outside.
  QList<QSize> programSizes_;
  // The program's own size below the sizing minimum (invalid: none), kept until the window is
  // given at least the sizing minimum again (by the program or from outside).
  QSize programLeast_;
  // The program is resizing the window in this turn of the event loop.
  bool programResizing_ = false;
  int activeTicks_ = 0;
  int mouseHideCountdown_ = 5;
  std::int64_t lastDuration_ = -1;
  QString dxvaNote_;

  // Dormant ticks: after 10 position ticks with nothing to do (no file, or paused with the same
  // position and duration; windowed) the position tick, the core tick and the second tick stop
  // (the skin's clock texts are refreshed once a second instead); an application-wide event
  // filter restarts them on input, messages and sockets.
  bool tickHadNothingToDo(bool noFile, int state, std::int64_t pos, std::int64_t dur);
  std::vector<QPointer<TOptiText>> clockTexts() const;
  void sleepTimers();
  std::unique_ptr<QObject> wakeFilter_;
  // Follows the pointer over the window from its own events: the hover panels' tick asks the
  // X server only while the pointer is elsewhere (MainFormInput.cpp).
  QObject *pointerWatch_ = nullptr;
  QElapsedTimer dormantFor_;
  bool dormant_ = false;
  bool stoppedPositionTick_ = false;
  bool stoppedCoreTick_ = false;
  bool stoppedSecondTick_ = false;
  bool stoppedBatteryTick_ = false;
  int quietTicks_ = 0;
  bool rendererLoading_ = false;  // the renderer library still loads ahead: the ticks stay awake
  std::int64_t lastTickPos_ = -1;
  std::int64_t lastTickDur_ = -1;
};
