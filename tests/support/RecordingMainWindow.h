/*
 * Stands in for the main window without opening one: the void operations append their own name to
 * one shared list and do nothing else, while the queries return fixed values and leave no trace
 * there. After driving code with a derived object, a test can read from the list what was called
 * and in which order. Nothing links the two groups, so a recorded operation does not change what a
 * later query returns; a test that needs such state keeps it in its own overrides.
 */
#pragma once
// A main window for tests that derive from it: every operation the window must provide is
// answered by recording its name in `calls`, so a test overrides only what it checks.
#include "core/MainWindowServices.h"

#include <QStringList>

// An override in a derived class replaces the recording as well. It has to append the name itself,
// or call the version here, if the test still looks for that name in `calls`.
class RecordingMainWindow : public MainWindowServices {
 public:
  // One entry per call, in call order: Play, Pause, Play leaves three entries, so counts and
  // sequence can both be checked. Nothing here empties the list, so a test of a later phase clears
  // it first. There is no lock: calls must not come from two threads at once.
  QStringList calls;
  void Initialize() override { calls << QStringLiteral("Initialize"); }
  void Finalize() override { calls << QStringLiteral("Finalize"); }
  void ApplySettings() override { calls << QStringLiteral("ApplySettings"); }
  void Play() override { calls << QStringLiteral("Play"); }
  void Pause() override { calls << QStringLiteral("Pause"); }
  void StopPlayback() override { calls << QStringLiteral("StopPlayback"); }
  void AfterPlayerDone() override { calls << QStringLiteral("AfterPlayerDone"); }
  // Arguments are dropped, here and in the other recording methods: SpeedPlay(true) and
  // SpeedPlay(false) leave the same entry. Override the method to check a value.
  void SpeedPlay(bool) override { calls << QStringLiteral("SpeedPlay"); }
  void FrameStepForward() override { calls << QStringLiteral("FrameStepForward"); }
  void FrameStepBackward() override { calls << QStringLiteral("FrameStepBackward"); }
  void ApplyVolume(bool) override { calls << QStringLiteral("ApplyVolume"); }
  void EnableControls(bool) override { calls << QStringLiteral("EnableControls"); }
  void UpdatePrevNextButtons() override { calls << QStringLiteral("UpdatePrevNextButtons"); }
  void UpdateCaption(const QString &) override { calls << QStringLiteral("UpdateCaption"); }
  // No timer runs after this, so nothing is updated periodically; a test calls whatever a tick
  // would have done.
  void StartPosDurInfoTimer() override { calls << QStringLiteral("StartPosDurInfoTimer"); }
  void StopPosDurInfoTimer() override { calls << QStringLiteral("StopPosDurInfoTimer"); }
  // Recorded at once, and no later tick follows: "Play" appears in the list only if something
  // calls Play() itself.
  void PlayAtNextTick() override { calls << QStringLiteral("PlayAtNextTick"); }
  void CenterForm() override { calls << QStringLiteral("CenterForm"); }
  void PoseWindow(bool) override { calls << QStringLiteral("PoseWindow"); }
  void ResizeScaled(int, bool) override { calls << QStringLiteral("ResizeScaled"); }
  void SetDefaultWindowSize() override { calls << QStringLiteral("SetDefaultWindowSize"); }
  void SaveNormalBounds() override { calls << QStringLiteral("SaveNormalBounds"); }
  void ToggleMaximize() override { calls << QStringLiteral("ToggleMaximize"); }
  void ToggleMinimize() override { calls << QStringLiteral("ToggleMinimize"); }
  void ToggleMinimalMode() override { calls << QStringLiteral("ToggleMinimalMode"); }
  void TogglePanels() override { calls << QStringLiteral("TogglePanels"); }
  // IsFullScreen() still returns false afterwards, so code that asks it takes the windowed branch
  // unless the test overrides both.
  void EnterFullScreen() override { calls << QStringLiteral("EnterFullScreen"); }
  void LeaveFullScreen() override { calls << QStringLiteral("LeaveFullScreen"); }
  void SetStayOnTop(bool) override { calls << QStringLiteral("SetStayOnTop"); }
  void RestoreWindow() override { calls << QStringLiteral("RestoreWindow"); }
  void ShowPlayList(bool, bool) override { calls << QStringLiteral("ShowPlayList"); }
  void RepaintAll() override { calls << QStringLiteral("RepaintAll"); }
  void ShowNoVideoPicture(const QString &) override { calls << QStringLiteral("ShowNoVideoPicture"); }
  void ToggleAdvPlayList() override { calls << QStringLiteral("ToggleAdvPlayList"); }
  void HideToolWindows() override { calls << QStringLiteral("HideToolWindows"); }
  void ShowToolWindows() override { calls << QStringLiteral("ShowToolWindows"); }
  void AddTrayIcon() override { calls << QStringLiteral("AddTrayIcon"); }
  void RegisterPowerNotifications() override { calls << QStringLiteral("RegisterPowerNotifications"); }
  void ResetWheelModifiers() override { calls << QStringLiteral("ResetWheelModifiers"); }
  void ResetMouseHideCounter() override { calls << QStringLiteral("ResetMouseHideCounter"); }
  void ShowVideoProps() override { calls << QStringLiteral("ShowVideoProps"); }
  void ShowAudioProps() override { calls << QStringLiteral("ShowAudioProps"); }
  void OpenExternalAudio() override { calls << QStringLiteral("OpenExternalAudio"); }
  void ShowFileInfo(int, int) override { calls << QStringLiteral("ShowFileInfo"); }
  void ShowVideoSizeOSD() override { calls << QStringLiteral("ShowVideoSizeOSD"); }
  void ScreenShot(bool) override { calls << QStringLiteral("ScreenShot"); }
  void SaveThumbnails() override { calls << QStringLiteral("SaveThumbnails"); }
  void Report() override { calls << QStringLiteral("Report"); }
  void ShowAlert(const QString &) override { calls << QStringLiteral("ShowAlert"); }
  // The state is not kept: after SetButtonDown(3, true), ButtonDown(3) still returns false.
  // SetButtonEnabled and ButtonEnabled are just as independent.
  void SetButtonDown(int, bool) override { calls << QStringLiteral("SetButtonDown"); }
  void SetShowBookmarks(bool) override { calls << QStringLiteral("SetShowBookmarks"); }
  void SetButtonEnabled(int, bool) override { calls << QStringLiteral("SetButtonEnabled"); }
  void SetVolumeBarPosition(int) override { calls << QStringLiteral("SetVolumeBarPosition"); }
  void SetPlayListPanelWidth(int) override { calls << QStringLiteral("SetPlayListPanelWidth"); }
  void UpdatePlayHistoryOnExit() override { calls << QStringLiteral("UpdatePlayHistoryOnExit"); }
  void StopPowerOffTimer() override { calls << QStringLiteral("StopPowerOffTimer"); }
  // Stops and joins nothing; a test that started threads has to end them itself.
  void StopWorkerThreads() override { calls << QStringLiteral("StopWorkerThreads"); }
  void StopCpuWatcher() override { calls << QStringLiteral("StopCpuWatcher"); }
  void FocusWindow() override { calls << QStringLiteral("FocusWindow"); }
  void RefreshCPUUsage() override { calls << QStringLiteral("RefreshCPUUsage"); }
  void HideBattery() override { calls << QStringLiteral("HideBattery"); }
  void ApplySubsPrefs() override { calls << QStringLiteral("ApplySubsPrefs"); }
  // No native window stands behind the object, so the handle is 0.
  qx::platform::WindowHandle Handle() const override { return 0; }
  QString CurrentFileName() const override { return QString(); }
  int PlayerState() const override { return 0; }
  bool IsMinimized() const override { return false; }
  // A null rectangle with width and height 0; a test of code that fits a window to the monitor
  // overrides this with a real size.
  QRect NearestMonitorRect() const override { return QRect(); }
  QString GetSkinTitle() const override { return QString(); }
  bool IsAltDown() const override { return false; }
  // Unlike the other fixed numbers here this is not 0, so code that divides by it works without an
  // override.
  int SessionZoom() const override { return 100; }
  bool PictureMoveMode() const override { return false; }
  // Answers false without an entry in `calls`, unlike OpenExternalAudio; a test that must see the
  // call overrides it.
  bool OpenSubtitles() override { return false; }
  // Also leaves no entry, and neither text is kept; the caller gets a null string.
  QString ShowOSDInfo(const QString &fileName, const QString &extra) override { return QString(); }
  bool ButtonDown(int slot) const override { return false; }
  bool ButtonEnabled(int slot) const override { return false; }
  int VolumeBarPosition() const override { return 0; }
  bool IsFullScreen() const override { return false; }
  bool MaximizedByToggle() const override { return false; }
  // The one yes-or-no query answered with true.
  bool ControlPanelVisible() const override { return true; }
  bool PlayListPanelVisible() const override { return false; }
  bool PlayListHiddenWithPanels() const override { return false; }
  int PlayListPanelWidth() const override { return 0; }
  // Goes through the virtual call, so a test that overrides PlayListPanelWidth() to return 240
  // gets 240 here too. Override both when the two widths must differ.
  int WindowedPlayListPanelWidth() const override { return PlayListPanelWidth(); }
  int TrayMode() const override { return 0; }
  bool ShowPlExt() const override { return false; }
  bool ReversePlayTime() const override { return false; }
  bool RemoveZerosOfTime() const override { return false; }
  QString VideoSkinName() const override { return QString(); }
  QImage PlayListColorArea() const override { return QImage(); }
};
