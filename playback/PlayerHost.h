#pragma once
// TPlayerHost: what the player of the playlist's entry needs of its neighbours — core,
// per-file settings, the playlist and the main window. The program gives one over the real
// objects (app/wiring/CorePlaylistHost.h); tests give their own. Steps are required; a question's
// default answers as if the neighbour did not exist.
#include "playback/VideoPropsModel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CXMLPrefs;
class TDirectShowHelper;
class TMediaSettings;
class TPlayEntry;

class TPlayerHost {
 public:
  virtual ~TPlayerHost() = default;

  // --- Core ---
  virtual CXMLPrefs *Prefs() = 0;
  virtual QString Translate(const QString &key) = 0;
  virtual void Alert(const QString &text) = 0;
  virtual void ShowOSD(const QString &text, int extraSeconds = 0) = 0;
  // TCore.ExecuteCommand (at once).
  virtual bool ExecuteCommand(int id) = 0;
  // Through the command table (TCommandCenter.Execute).
  virtual void CenterExecute(int id) = 0;
  virtual QString DataDir() = 0;
  virtual TMediaSettings *MediaSettings() = 0;
  virtual TDirectShowHelper *Facade() = 0;
  // TCore.SavePlayList.
  virtual void SavePlayList() = 0;
  // TAppLogic.ReloadMedia.
  virtual void ReloadMedia() = 0;
  virtual bool SubsDebug() = 0;
  virtual void SetSubsDebug(bool on) = 0;
  virtual QString VersionText() = 0;
  virtual int BuildNumber() = 0;

  // --- Playlist ---
  // The entry to open: the playing one, else the grid's cursor row, else entry 0; nullptr for
  // an empty list.
  virtual TPlayEntry *EntryToOpen() = 0;
  virtual bool PlaylistBusy() = 0;
  virtual void SetPlaylistBusy(bool busy) = 0;
  virtual bool OpenPaused() = 0;
  virtual void PlayNext() = 0;
  // The list plays its current entry, as a start of play does.
  virtual void PlayCurrent() = 0;
  virtual bool IsRepeatOneFile() = 0;
  virtual bool IsSubtitleFile(const QString &path) = 0;
  // The extension is one of the audio rows of the file-type table.
  virtual bool IsAudioByMask(const QString &path) = 0;
  virtual bool IsVideoFile(const QString &name) = 0;
  virtual bool IsAudioFile(const QString &name) = 0;
  virtual bool AddEntry(const QString &path) = 0;
  // TPlayList.RetrieveInfo of the entry when its information is wanted and not read yet.
  virtual void RetrieveInfo(TPlayEntry *entry) = 0;
  virtual QString CurrentDisplayName() = 0;
  // Similarity of two names in per cent.
  virtual double TextSimilarity(const QString &a, const QString &b) = 0;
  // Disc chapter marks of the playing entry.
  virtual void ClearPlayingEntryBookmarks() = 0;
  virtual bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) = 0;
  // Plays the entry with exactly this path, or adds the path and plays the new last entry.
  virtual void PlayOrAddPath(const QString &path) = 0;
  // TPlayList.FormatTitle of the playing entry.
  virtual QString FormatTitle(const QString &templ) = 0;

  // --- Main window ---
  virtual std::uint32_t MainWindowHandle() = 0;
  virtual std::uint32_t VideoPanelHandle() = 0;
  // Asks the main window to close, and the program to end with a failure code (the renderer
  // library could not be bound).
  virtual void CloseMainWindow() = 0;
  // Busy flag with the caption " " (on) or the file's caption (off).
  virtual void SetPlayerBusy(bool busy) = 0;
  virtual void SetPrevNextEnabled(bool enabled) = 0;
  virtual void EnableControls(bool enable) = 0;
  virtual void UpdateCaption(const QString &text) = 0;
  virtual void SetSeekBarDuration(std::int64_t ms) = 0;
  virtual void SetSeekBarPosition(std::int64_t ms) = 0;
  virtual void StartPosDurInfoTimer() = 0;
  virtual void EnablePosTimer() = 0;
  virtual void RequestMissingCheck() = 0;
  // The main window's picture model (one per opened file).
  virtual TVideoPropsModel *VideoModel() { return model_.get(); }
  virtual void SetVideoModel(std::unique_ptr<TVideoPropsModel> model);
  // What a new picture model is given.
  virtual TVideoPropsServices VideoPropsServices();
  // Window steps after an open (cached "OnOpen.*" settings, full screen, panels, resizing).
  virtual void AfterOpenWindowSteps(bool hasVideo) = 0;
  virtual void ShowVideoSizeOSD() = 0;
  virtual void AddToMediaHistory(const QString &path) = 0;
  virtual void UpdatePrevNextButtons() = 0;
  virtual void ApplyVolume(bool showOSD) = 0;
  // The task bar's text for the playing file. Linux task bars show the window's own title,
  // which the caption already gives, so the program sets nothing here: Qt would append the
  // application's display name, and with it the file's name a second time, to every title.
  virtual void SetApplicationTitle(const QString &title) { (void)title; }
  // The tray icon's tip for the playing file, when the tray icon is shown.
  virtual void SetTrayTip(const QString &tip) = 0;
  // At the end of an open outside full screen: the advanced playlist window, when it exists,
  // comes to the front.
  virtual void RaiseAdvancedPlayList() = 0;
  virtual bool SpeedPlayDown() = 0;
  virtual bool ShowTotalTime() = 0;
  virtual bool SeekKeyFrame() = 0;
  virtual bool SeekKeyDouble() = 0;
  virtual bool SeekKeyMaxTest() = 0;
  virtual bool PictureMoveMode() = 0;
  virtual std::int32_t OSDTextColor() = 0;
  virtual std::int32_t OSDOutlineColor() = 0;
  virtual void ShowInFileManager(const QString &path) = 0;
  // Before an open: the audio or video skin and the window size for the kind of file
  // ("Zarar.Skin.MinAudioList"), and the video panel's logo.
  virtual void PrepareWindowForMedia(bool audio) = 0;
  // The session zoom percentage the main window keeps (applied with "Zarar.SessionZoom").
  virtual int SessionZoom() = 0;
  // A-B repeat reset and the full-screen command's marks (an open resets them).
  virtual void ResetOpenMarks() = 0;

 protected:
  std::unique_ptr<TVideoPropsModel> model_;
};
