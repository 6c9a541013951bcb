#pragma once
// What the application core, the skin engine, playback and the playlist rely on of the main
// window. The main window implements this interface; every operation has a harmless default,
// so a plain window (or a test double) overrides only what it really does.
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
  virtual qx::platform::WindowHandle Handle() const { return 0; }

  // --- Life steps called by the core ---
  // Reads the window's states from the settings (latched buttons, volume, stay on top, tray).
  virtual void Initialize() {}
  // Disables the controls, stores panel state and window position, leaves full screen,
  // removes the tray icon.
  virtual void Finalize() {}
  // Re-reads the cached settings after every settings store.
  virtual void ApplySettings() {}

  // --- Questions about the loaded media ---
  // Full path of the loaded media file; empty when nothing is loaded.
  virtual QString CurrentFileName() const { return QString(); }
  // Engine state: 0 stopped or unknown, 1 playing, 3 paused, 4 speed play, 5 error.
  virtual int PlayerState() const { return 0; }

  // --- Transport ---
  virtual void Play() {}
  virtual void Pause() {}
  virtual void StopPlayback() {}
  virtual void SpeedPlay(bool force) {}
  virtual void FrameStepForward() {}
  virtual void FrameStepBackward() {}
  virtual void ApplyVolume(bool showOSD) {}
  virtual void EnableControls(bool enable) {}
  virtual void UpdatePrevNextButtons() {}
  // Sets the caption; an empty text shows the loaded file's name or the version caption.
  virtual void UpdateCaption(const QString &text) {}
  virtual void StartPosDurInfoTimer() {}
  // Asks the window to start playback of the playlist at its next timer tick.
  virtual void PlayAtNextTick() {}

  // --- Window placement and modes ---
  virtual void CenterForm() {}
  virtual void PoseWindow(bool afterStop) {}
  virtual void ResizeScaled(int percent, bool showOSD) {}
  // Back to the default size (command 203); only while the open media has no video.
  virtual void SetDefaultWindowSize() {}
  virtual void SaveNormalBounds() {}
  virtual void ToggleMaximize() {}
  virtual void ToggleMinimize() {}
  virtual void ToggleMinimalMode() {}
  virtual void TogglePanels() {}
  virtual void EnterFullScreen() {}
  virtual void LeaveFullScreen() {}
  virtual void SetStayOnTop(bool onTop) {}
  virtual void RestoreWindow() {}
  virtual bool IsMinimized() const { return false; }
  virtual QRect NearestMonitorRect() const { return QRect(); }
  virtual void ShowPlayList(bool show, bool keepVideoAlign) {}
  virtual void RepaintAll() {}
  // What the video panel shows for a file without video: the cover found for `mediaPath` or
  // a logo, as the cover rules choose.
  virtual void ShowNoVideoPicture(const QString &mediaPath) {}
  virtual void ToggleAdvPlayList() {}
  virtual void HideToolWindows() {}
  virtual void ShowToolWindows() {}
  virtual void AddTrayIcon() {}
  virtual void RegisterPowerNotifications() {}
  virtual QString GetSkinTitle() const { return QString(); }
  virtual bool IsAltDown() const { return false; }
  virtual void ResetWheelModifiers() {}
  // The zoom (percent) the next file's picture gets while "Zarar.SessionZoom" is on.
  virtual int SessionZoom() const { return 100; }
  // The picture is being moved with the mouse (its shift is shown while it moves).
  virtual bool PictureMoveMode() const { return false; }
  virtual void ResetMouseHideCounter() {}

  // --- Windows and dialogs opened by the main window ---
  virtual void ShowVideoProps() {}
  virtual void ShowAudioProps() {}
  virtual void OpenExternalAudio() {}
  // True when a subtitle file was chosen and loaded.
  virtual bool OpenSubtitles() { return false; }
  virtual void ShowFileInfo(int entryIndex, int flag) {}
  virtual QString ShowOSDInfo(const QString &fileName, const QString &extra) { return QString(); }
  virtual void ShowVideoSizeOSD() {}
  virtual void ScreenShot(bool toClipboard) {}
  virtual void SaveThumbnails() {}
  virtual void Report() {}
  // The modal alert window with the text (caption: the product name and " message").
  virtual void ShowAlert(const QString &text) {}

  // --- State the core reads and writes ---
  virtual bool ButtonDown(int slot) const { return false; }
  virtual void SetButtonDown(int slot, bool down) {}
  virtual bool ButtonEnabled(int slot) const { return false; }
  virtual void SetButtonEnabled(int slot, bool enabled) {}
  // Volume bar position 0..100.
  virtual int VolumeBarPosition() const { return 0; }
  virtual void SetVolumeBarPosition(int value) {}
  virtual bool IsFullScreen() const { return false; }
  // True while the window is maximised by the maximise command (not by the window manager).
  virtual bool MaximizedByToggle() const { return false; }
  virtual bool ControlPanelVisible() const { return true; }
  virtual bool PlayListPanelVisible() const { return false; }
  // True when the playlist panel was visible when the window last hid its panels.
  virtual bool PlayListHiddenWithPanels() const { return false; }
  virtual int PlayListPanelWidth() const { return 0; }
  // The playlist panel's width in a window: in full screen, the width that leaving full
  // screen gives back (what is kept at exit).
  virtual int WindowedPlayListPanelWidth() const { return PlayListPanelWidth(); }
  virtual void SetPlayListPanelWidth(int width) {}
  // Tray mode as cached from "FrontEnd.MinimizeToTray" (0..3).
  virtual int TrayMode() const { return 0; }
  // The window's current "Zarar.Pl.ShowPlExt" (a right click on the panels toggles it).
  virtual bool ShowPlExt() const { return false; }
  // "FrontEnd.ReversePlayTime" / "FrontEnd.RemoveZerosOfTime" as the window cached them.
  virtual bool ReversePlayTime() const { return false; }
  virtual bool RemoveZerosOfTime() const { return false; }
  // The video skin's name ("Zarar.Skin.SkinV" as cached).
  virtual QString VideoSkinName() const { return QString(); }
  // Adds the seconds counted for the current file to the play history when the window keeps
  // one and the threshold is reached (the first step of the exit command).
  virtual void UpdatePlayHistoryOnExit() {}
  // Stops the power-off countdown timer when it runs (hibernation does it first).
  virtual void StopPowerOffTimer() {}
  // Asks the missing-file worker and the RAM-disk copy to end; deletes the RAM copy.
  virtual void StopWorkerThreads() {}
  // Stops the processor-load timer and frees its lists.
  virtual void StopCpuWatcher() {}
  // Gives the window the keyboard focus.
  virtual void FocusWindow() {}
  // The playlist colour area ("Color.PL") of the skin in use when it is a skin package; a null
  // picture otherwise.
  virtual QImage PlayListColorArea() const { return QImage(); }
  // Starts or stops the processor-load figure of the caption as "Core.CpuUsage" now says.
  virtual void RefreshCPUUsage() {}
  // Hides the battery indicator over the playing file.
  virtual void HideBattery() {}
  // Hands the subtitle settings to the playing file's renderer now.
  virtual void ApplySubsPrefs() {}
};

// The main window; nullptr while it does not exist.
extern MainWindowServices *frMain;
