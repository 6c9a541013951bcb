#pragma once
// TPlayerVideoHost: what the media engine needs of its neighbours (core, main window,
// playlist, player, facade). The engine only calls these; the program installs a host that
// forwards to the real objects, tests install a fake. Every step is required: a host that
// forgets one does not build, so no step silently does nothing.
#include <QString>
#include <cstdint>

class CXMLPrefs;

class TPlayerVideoHost {
 public:
  virtual ~TPlayerVideoHost() = default;

  // --- Core ---------------------------------------------------------------------------
  // The settings store, or nullptr when it does not exist yet.
  virtual CXMLPrefs *Prefs() = 0;
  // True once the core object exists (language texts are then available).
  virtual bool CoreExists() = 0;
  // Language text of `key`.
  virtual QString Translate(const QString &key) = 0;
  // TCore.Alert: a short message to the user (not forced, no extra seconds).
  virtual void Alert(const QString &text) = 0;
  // TCore.ShowOSD: a text on the on-screen display (no extra time, no size change).
  virtual void ShowOSD(const QString &text) = 0;
  // The data folder (where "QX.xml" and "QX_video.log" live).
  virtual QString DataDir() = 0;
  // The user's private temporary folder; empty when there is none.
  virtual QString TempDir();
  // Time text for milliseconds with the template "{H}:{M}:{S}".
  virtual QString FormatTime(std::int64_t ms);
  // TCore.SavePlayList, then the player's SaveMediaSettings, then clears the player's file
  // name: the saving steps when a loaded file stops.
  virtual void SaveBeforeStop() = 0;

  // --- Main window -------------------------------------------------------------------
  // Asks the main window to close (the program then ends).
  virtual void CloseMainWindow() = 0;
  // Receiver of the renderer's notifications, and the video panel (0 when none).
  virtual std::uint32_t MainWindowHandle() = 0;
  virtual std::uint32_t VideoPanelHandle() = 0;
  // TfrMain.CurrentFileName: the loaded file's path, empty when no file is loaded.
  virtual QString CurrentFileName() = 0;
  // Cached settings of the main window.
  virtual bool SeekKeyFrame() = 0;     // "Seek.KeyFrame"
  virtual bool SeekKeyDouble() = 0;    // "Seek.KeyDouble"
  virtual bool SeekKeyMaxTest() = 0;   // "Seek.KeyMaxTest"
  virtual bool ShowTotalTime() = 0;    // "OSD.ShowTotalTime"
  // The built-in speed-play button (slot 4) is down.
  virtual bool SpeedPlayDown() = 0;
  // Seek bar of the main window.
  virtual void SetSeekBarDuration(std::int64_t ms) = 0;
  virtual void SetSeekBarPosition(std::int64_t ms) = 0;
  // When a loaded file stops: clears the facade's HasVideo/HasAudio and updates the play
  // history when due (before the library is told to stop).
  virtual void BeforeStop() = 0;
  // After the graph is gone: previous/next buttons, seek bar to 0, taskbar buttons.
  virtual void AfterStop() = 0;

  // --- Playlist and player -----------------------------------------------------------
  // Marks the playing playlist entry Missing.
  virtual void MarkPlayingEntryMissing() = 0;
  // Stores whether the playing entry has video and sound.
  virtual void SetPlayingEntryStreams(bool hasVideo, bool hasAudio) = 0;
  // Display name of the playing entry (empty when none).
  virtual QString PlayingEntryName() = 0;
  // Makes the playlist play its next entry.
  virtual void PlayNextEntry() = 0;
  // The player's current subtitle file (empty clears it).
  virtual void SetPlayerSubtitle(const QString &path) = 0;
  // Re-applies the facade's brightness, contrast and saturation after an open.
  virtual void ReapplyVideoBCS() = 0;
  // The executor's subtitle debug flag (SubsDebug).
  virtual bool SubsDebug() = 0;
  virtual void SetSubsDebug(bool on) = 0;

  // --- Streams, chapters, picture and information operations ---------------------------
  // TCore.ShowOSD with extra seconds of display.
  virtual void ShowOSDFor(const QString &text, int extraSeconds) {
    (void)extraSeconds;
    ShowOSD(text);
  }
  // TCore.ExecuteCommand; true when handled.
  virtual bool ExecuteCommand(int id) = 0;
  // TAppLogic.ReloadMedia: reopens the playing entry.
  virtual void ReloadMedia() = 0;
  // The facade's HasVideo.
  virtual bool FacadeHasVideo() = 0;
  // The main window's mouse is in the picture-moving mode.
  virtual bool PictureMoveMode() = 0;
  // OSD text and outline colours the main window keeps (TColor, BGR).
  virtual std::int32_t OSDTextColor() = 0;
  virtual std::int32_t OSDOutlineColor() = 0;
  // TPlayList.FormatTitle of the playing entry.
  virtual QString FormatTitle(const QString &templ) = 0;
  // Shows the file or folder in the desktop's file manager.
  virtual void ShowInFileManager(const QString &path) = 0;
  // The player's UpdateVideoPosition (after the picture area changed).
  virtual void PlayerUpdateVideoPosition() = 0;
  // Bookmarks of the playing entry (disc chapter marks). AddPlayingEntryBookmark adds one
  // unless the entry already has one with that time or name; true when added.
  virtual void ClearPlayingEntryBookmarks() = 0;
  virtual bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) = 0;
  // After a disc playlist switch: the facade's CheckForAV and the window steps of an open.
  virtual void AfterDiscPlaylistSwitch() = 0;
  // Re-applies the current volume.
  virtual void ReapplyVolume() = 0;
  // Program version text and build number (thumbnail sheets).
  virtual QString VersionText() = 0;
  virtual int BuildNumber() = 0;
  // The playing entry's display name (thumbnail and screenshot file names).
  virtual QString PlayingEntryPath() { return CurrentFileName(); }
};
