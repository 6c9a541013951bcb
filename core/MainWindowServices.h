#pragma once
// What the application core, the skin engine, playback and the playlist rely on of the main
// window. The main window implements this interface: every operation is required; questions
// keep a neutral answer for a window that has nothing to report.
//
// The window is created by the program body after TCore::PostCreate and reached through the
// global `frMain` (nullptr before it exists and after it is gone).
#include "platform/MessageBus.h"

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// The on-screen display of the main window (set into TCore::OSDManager by the window).
class OSDServices {
 public:
  virtual ~OSDServices() = default;
  // Shows a text when the player is ready, the playlist is not switching entries, the display
  // is enabled and the video panel is wider than 100 pixels; otherwise nothing.
  virtual void ShowOSDText(const QString &text, int extraSeconds, int sizeDelta) = 0;
};

// Slots of the main window's built-in button table that other subsystems read or latch.
enum BuiltinSlot : int {
  slotPlay = 1,
  slotFrameStep = 2,
  slotPause = 3,
  slotSpeedPlay = 4,
  slotFullScreen = 5,
  slotPrev = 7,
  slotPlayList = 8,
  slotNext = 9,
  slotMute = 10,
  slotAudioSettings = 11,
  slotPictureSettings = 12,
  slotScreenShot = 13,
  slotSubtitleSettings = 14,
  slotFilterGraph = 15,
  slotFileInfo = 17,
  slotRepeat = 19,
  slotShuffle = 26,
  slotBookmarks = 28,
  slotStayOnTop = 31,
};

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  // --- The window itself ---
  virtual QWidget *Widget() = 0;
  // The handle that receives posted and sent player commands and renderer notices.
  virtual qx::platform::WindowHandle Handle() const = 0;

  // --- Life steps called by the core ---
  // Reads the window's states from the settings (latched buttons, volume, stay on top, tray).
  virtual void Initialize() = 0;
  // Disables the controls, stores panel state and window position, leaves full screen,
  // removes the tray icon.
  virtual void Finalize() = 0;
  // Re-reads the cached settings after every settings store.
  virtual void ApplySettings() = 0;

  // --- Questions about the loaded media ---
  // Full path of the loaded media file; empty when nothing is loaded.
  virtual QString CurrentFileName() const = 0;
  // Engine state: 0 stopped or unknown, 1 playing, 3 paused, 4 speed play, 5 error.
  virtual int PlayerState() const = 0;

  // --- Transport ---
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void StopPlayback() = 0;
  // After a file ended or a step left the list: when nothing plays any more, the screen saver is
  // released as a stop releases it.
  virtual void AfterPlayerDone() = 0;
  virtual void SpeedPlay(bool force) = 0;
  virtual void FrameStepForward() = 0;
  virtual void FrameStepBackward() = 0;
  virtual void ApplyVolume(bool showOSD) = 0;
  virtual void EnableControls(bool enable) = 0;
  virtual void UpdatePrevNextButtons() = 0;
  // Sets the caption; an empty text shows the loaded file's name or the version caption.
  virtual void UpdateCaption(const QString &text) = 0;
  virtual void StartPosDurInfoTimer() = 0;
  virtual void StopPosDurInfoTimer() = 0;
  // Asks the window to start playback of the playlist at its next timer tick.
  virtual void PlayAtNextTick() = 0;

  // --- Window placement and modes ---
  virtual void CenterForm() = 0;
  virtual void PoseWindow(bool afterStop) = 0;
  virtual void ResizeScaled(int percent, bool showOSD) = 0;
  // Back to the default size (command 203); only while the open media has no video.
  virtual void SetDefaultWindowSize() = 0;
  virtual void SaveNormalBounds() = 0;
  virtual void ToggleMaximize() = 0;
  virtual void ToggleMinimize() = 0;
  virtual void ToggleMinimalMode() = 0;
  virtual void TogglePanels() = 0;
  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual void SetStayOnTop(bool onTop) = 0;
  virtual void RestoreWindow() = 0;
  virtual bool IsMinimized() const = 0;
  virtual QRect NearestMonitorRect() const = 0;
  virtual void ShowPlayList(bool show, bool keepVideoAlign) = 0;
  virtual void RepaintAll() = 0;
  // What the video panel shows for a file without video: the cover found for `mediaPath` or
  // a logo, as the cover rules choose.
  virtual void ShowNoVideoPicture(const QString &mediaPath) = 0;
  virtual void ToggleAdvPlayList() = 0;
  virtual void HideToolWindows() = 0;
  virtual void ShowToolWindows() = 0;
  virtual void AddTrayIcon() = 0;
  virtual void RegisterPowerNotifications() = 0;
  virtual QString GetSkinTitle() const = 0;
  virtual bool IsAltDown() const = 0;
  virtual void ResetWheelModifiers() = 0;
  // The zoom (percent) the next file's picture gets while "Zarar.SessionZoom" is on.
  virtual int SessionZoom() const = 0;
  // The picture is being moved with the mouse (its shift is shown while it moves).
  virtual bool PictureMoveMode() const = 0;
  virtual void ResetMouseHideCounter() = 0;

  // --- Windows and dialogs opened by the main window ---
  virtual void ShowVideoProps() = 0;
  virtual void ShowAudioProps() = 0;
  virtual void OpenExternalAudio() = 0;
  // True when a subtitle file was chosen and loaded.
  virtual bool OpenSubtitles() = 0;
  virtual void ShowFileInfo(int entryIndex, int flag) = 0;
  virtual QString ShowOSDInfo(const QString &fileName, const QString &extra) = 0;
  virtual void ShowVideoSizeOSD() = 0;
  virtual void ScreenShot(bool toClipboard) = 0;
  virtual void SaveThumbnails() = 0;
  virtual void Report() = 0;
  // The modal alert window with the text (caption: the product name and " message").
  virtual void ShowAlert(const QString &text) = 0;

  // --- State the core reads and writes ---
  virtual bool ButtonDown(int slot) const = 0;
  virtual void SetButtonDown(int slot, bool down) = 0;
  // Shows or hides the playlist's bookmarks now, as a changed "Playlist.ShowBookmarks" asks:
  // the bookmarks button, the skin's button state and the playlist grid follow.
  virtual void SetShowBookmarks(bool show) = 0;
  virtual bool ButtonEnabled(int slot) const = 0;
  virtual void SetButtonEnabled(int slot, bool enabled) = 0;
  // Volume bar position 0..100.
  virtual int VolumeBarPosition() const = 0;
  virtual void SetVolumeBarPosition(int value) = 0;
  virtual bool IsFullScreen() const = 0;
  // True while the window is maximised by the maximise command (not by the window manager).
  virtual bool MaximizedByToggle() const = 0;
  virtual bool ControlPanelVisible() const = 0;
  virtual bool PlayListPanelVisible() const = 0;
  // True when the playlist panel was visible when the window last hid its panels.
  virtual bool PlayListHiddenWithPanels() const = 0;
  virtual int PlayListPanelWidth() const = 0;
  // The playlist panel's width in a window: in full screen, the width that leaving full
  // screen gives back (what is kept at exit).
  virtual int WindowedPlayListPanelWidth() const = 0;
  virtual void SetPlayListPanelWidth(int width) = 0;
  // Tray mode as cached from "FrontEnd.MinimizeToTray" (0..3).
  virtual int TrayMode() const = 0;
  // The window's current "Zarar.Pl.ShowPlExt" (a right click on the panels toggles it).
  virtual bool ShowPlExt() const = 0;
  // "FrontEnd.ReversePlayTime" / "FrontEnd.RemoveZerosOfTime" as the window cached them.
  virtual bool ReversePlayTime() const = 0;
  virtual bool RemoveZerosOfTime() const = 0;
  // The video skin's name ("Zarar.Skin.SkinV" as cached).
  virtual QString VideoSkinName() const = 0;
  // Adds the seconds counted for the current file to the play history when the window keeps
  // one and the threshold is reached (the first step of the exit command).
  virtual void UpdatePlayHistoryOnExit() = 0;
  // Stops the power-off countdown timer when it runs (hibernation does it first).
  virtual void StopPowerOffTimer() = 0;
  // Asks the missing-file worker and the RAM-disk copy to end; deletes the RAM copy.
  virtual void StopWorkerThreads() = 0;
  // Stops the processor-load timer and frees its lists.
  virtual void StopCpuWatcher() = 0;
  // Gives the window the keyboard focus.
  virtual void FocusWindow() = 0;
  // The playlist colour area ("Color.PL") of the skin in use when it is a skin package; a null
  // picture otherwise.
  virtual QImage PlayListColorArea() const = 0;
  // Starts or stops the processor-load figure of the caption as "Core.CpuUsage" now says.
  virtual void RefreshCPUUsage() = 0;
  // Hides the battery indicator over the playing file.
  virtual void HideBattery() = 0;
  // Hands the subtitle settings to the playing file's renderer now.
  virtual void ApplySubsPrefs() = 0;
};

// The main window; nullptr while it does not exist.
extern MainWindowServices *frMain;
