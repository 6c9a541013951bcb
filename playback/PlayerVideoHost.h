#pragma once
// TPlayerVideoHost: what the media engine needs of its neighbours (core, main window,
// playlist, player, facade). The engine only calls these; the program installs a host that
// forwards to the real objects, tests install a fake. The defaults answer as if no neighbour
// existed yet (no core, no main window, no playlist).
#include <QString>
#include <cstdint>

class CXMLPrefs;

class TPlayerVideoHost {
 public:
  virtual ~TPlayerVideoHost() = default;

  // --- Core ---------------------------------------------------------------------------
  // The settings store, or nullptr when it does not exist yet.
  virtual CXMLPrefs *Prefs() { return nullptr; }
  // True once the core object exists (language texts are then available).
  virtual bool CoreExists() { return false; }
  // Language text of `key`.
  virtual QString Translate(const QString &key) { return key; }
  // TCore.Alert: a short message to the user (not forced, no extra seconds).
  virtual void Alert(const QString &text) { (void)text; }
  // TCore.ShowOSD: a text on the on-screen display (no extra time, no size change).
  virtual void ShowOSD(const QString &text) { (void)text; }
  // The data folder (where "QX.xml" and "QX_video.log" live).
  virtual QString DataDir() { return QString(); }
  // The user's private temporary folder; empty when there is none.
  virtual QString TempDir();
  // Time text for milliseconds with the template "{H}:{M}:{S}".
  virtual QString FormatTime(std::int64_t ms);
  // TCore.SavePlayList, then the player's SaveMediaSettings, then clears the player's file
  // name: the saving steps when a loaded file stops.
  virtual void SaveBeforeStop() {}

  // --- Main window -------------------------------------------------------------------
  // Asks the main window to close (the program then ends).
  virtual void CloseMainWindow() = 0;
  // Receiver of the renderer's notifications, and the video panel (0 when none).
  virtual std::uint32_t MainWindowHandle() { return 0; }
  virtual std::uint32_t VideoPanelHandle() { return 0; }
  // TfrMain.CurrentFileName: the loaded file's path, empty when no file is loaded.
  virtual QString CurrentFileName() { return QString(); }
  // Cached settings of the main window.
  virtual bool SeekKeyFrame() { return false; }     // "Seek.KeyFrame"
  virtual bool SeekKeyDouble() { return false; }    // "Seek.KeyDouble"
  virtual bool SeekKeyMaxTest() { return false; }   // "Seek.KeyMaxTest"
  virtual bool ShowTotalTime() { return false; }    // "OSD.ShowTotalTime"
  // The built-in speed-play button (slot 4) is down.
  virtual bool SpeedPlayDown() { return false; }
  // Seek bar of the main window.
  virtual void SetSeekBarDuration(std::int64_t ms) { (void)ms; }
  virtual void SetSeekBarPosition(std::int64_t ms) { (void)ms; }
  // When a loaded file stops: clears the facade's HasVideo/HasAudio and updates the play
  // history when due (before the library is told to stop).
  virtual void BeforeStop() {}
  // After the graph is gone: previous/next buttons, seek bar to 0, taskbar buttons.
  virtual void AfterStop() {}

  // --- Playlist and player -----------------------------------------------------------
  // Marks the playing playlist entry Missing.
  virtual void MarkPlayingEntryMissing() {}
  // Stores whether the playing entry has video and sound.
  virtual void SetPlayingEntryStreams(bool hasVideo, bool hasAudio) { (void)hasVideo, (void)hasAudio; }
  // Display name of the playing entry (empty when none).
  virtual QString PlayingEntryName() { return QString(); }
  // Makes the playlist play its next entry.
  virtual void PlayNextEntry() {}
  // The player's current subtitle file (empty clears it).
  virtual void SetPlayerSubtitle(const QString &path) { (void)path; }
  // Re-applies the facade's brightness, contrast and saturation after an open.
  virtual void ReapplyVideoBCS() {}
  // The executor's subtitle debug flag (SubsDebug).
  virtual bool SubsDebug() { return false; }
  virtual void SetSubsDebug(bool on) { (void)on; }

  // --- Streams, chapters, picture and information operations ---------------------------
  // TCore.ShowOSD with extra seconds of display.
  virtual void ShowOSDFor(const QString &text, int extraSeconds) {
    (void)extraSeconds;
    ShowOSD(text);
  }
  // TCore.ExecuteCommand; true when handled.
  virtual bool ExecuteCommand(int id) {
    (void)id;
    return false;
  }
  // TAppLogic.ReloadMedia: reopens the playing entry.
  virtual void ReloadMedia() {}
  // The facade's HasVideo.
  virtual bool FacadeHasVideo() { return false; }
  // The main window's mouse is in the picture-moving mode.
  virtual bool PictureMoveMode() { return false; }
  // OSD text and outline colours the main window keeps (TColor, BGR).
  virtual std::int32_t OSDTextColor() { return 0xFFFFFF; }
  virtual std::int32_t OSDOutlineColor() { return 0; }
  // TPlayList.FormatTitle of the playing entry.
  virtual QString FormatTitle(const QString &templ) { return templ; }
  // Shows the file or folder in the desktop's file manager.
  virtual void ShowInFileManager(const QString &path) { (void)path; }
  // The player's UpdateVideoPosition (after the picture area changed).
  virtual void PlayerUpdateVideoPosition() {}
  // Bookmarks of the playing entry (disc chapter marks). AddPlayingEntryBookmark adds one
  // unless the entry already has one with that time or name; true when added.
  virtual void ClearPlayingEntryBookmarks() {}
  virtual bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) {
    (void)name, (void)ms;
    return false;
  }
  // After a disc playlist switch: the facade's CheckForAV and the window steps of an open.
  virtual void AfterDiscPlaylistSwitch() {}
  // Re-applies the current volume.
  virtual void ReapplyVolume() {}
  // Program version text and build number (thumbnail sheets).
  virtual QString VersionText() { return QString(); }
  virtual int BuildNumber() { return 0; }
  // The playing entry's display name (thumbnail and screenshot file names).
  virtual QString PlayingEntryPath() { return CurrentFileName(); }
};
