#pragma once
// The program's wiring of the playlist and its player over the core object and the main
// window: the PlaylistHost the playlist asks, the TPlayerHost the player asks (the main form's
// seek bar, media history and file manager steps come from TMainPlayerHost), the playlist
// template that owns both with the player, and the playback facade that reaches that player.
//
//   Modules().makePlaybackFacade = MakeCoreFacade;
//
// The main window hands WM_RENDERER_NOTIFY to HandleRendererNotify.
// GUI thread only.
#include "core/Modules.h"
#include "playback/Player.h"
#include "playback/PlayerHost.h"
#include "playlist/PlayList.h"
#include "playlist/PlaylistHost.h"

#include <functional>
#include <memory>

class TDirectShowHelper;

// PlaylistHost over Core and frMain; `player` answers the loaded file's name.
class TCorePlaylistHost : public PlaylistHost {
 public:
  TPlayer *player = nullptr;

  CXMLPrefs *Prefs() override;
  QString CurrentFileName() override;
  int PlayerState() override;
  void Alert(const QString &text) override;
  void ShowOSD(const QString &text) override;
  void ExecuteCommandNow(int id) override;
  void ExecuteCommand(int id) override;
  void SetModelInt(const QString &name, int value) override;
  bool ButtonEnabled(int slot) override;
  void SetButtonEnabled(int slot, bool enabled) override;
  bool ButtonDown(int slot) override;
  void SetButtonDown(int slot, bool down) override;
  void UpdatePrevNextButtons() override;
  void UpdateCaption(const QString &text) override;
  void AlertFileIsBroken(const QString &path) override;
  void RequestMissingCheck() override;
  void MainPlay() override;
  void MainPause() override;
  int GridCursor() override;
  void SetGridCursor(int row) override;
  void ScrollGridToCurrent() override;
  // The main form's advanced playlist window and grid; nothing while the window is another.
  void RefreshAdvancedPlayList() override;
  void SelectOnlyInGrid(int index) override;
  void SetOpenDialogCaption(const QString &text) override;
  void ProcessEvents() override;
  bool StartupPlaylistLoaded() override;
  void Log(const QString &text) override;
  QString Translate(const QString &key) override;
  bool RaiseSchedulerWindow() override;
};

// TPlayerHost over a playlist (the entry to open, stepping, file kinds); the other neighbours
// are the core and the main window. Tests derive from it to replace the core parts.
class TPlaylistPlayerHost : public TPlayerHost {
 public:
  explicit TPlaylistPlayerHost(TPlayList *playlist = nullptr) : playlist(playlist) {}
  TPlayList *playlist;
  // The grid's cursor row for the entry to open when none is playing (-1 none).
  int gridCursor = -1;

  TPlayEntry *EntryToOpen() override;
  bool PlaylistBusy() override;
  void SetPlaylistBusy(bool busy) override;
  bool OpenPaused() override;
  void PlayNext() override;
  void PlayCurrent() override;
  bool IsRepeatOneFile() override;
  bool IsSubtitleFile(const QString &path) override;
  bool IsAudioByMask(const QString &path) override;
  bool IsVideoFile(const QString &name) override;
  bool IsAudioFile(const QString &name) override;
  bool AddEntry(const QString &path) override;
  QString CurrentDisplayName() override;
  void RetrieveInfo(TPlayEntry *entry) override;
  // Screenshot texts: the playing entry's template without the times that move.
  QString FormatTitle(const QString &templ) override;
  double TextSimilarity(const QString &a, const QString &b) override;
  void ClearPlayingEntryBookmarks() override;
  bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) override;
  void PlayOrAddPath(const QString &path) override;
};

// The same over the core object and the main window.
class TCorePlayerHost : public TPlaylistPlayerHost {
 public:
  CXMLPrefs *Prefs() override;
  QString Translate(const QString &key) override;
  void Alert(const QString &text) override;
  void ShowOSD(const QString &text, int extraSeconds) override;
  bool ExecuteCommand(int id) override;
  void CenterExecute(int id) override;
  QString DataDir() override;
  TMediaSettings *MediaSettings() override;
  TDirectShowHelper *Facade() override;
  void SavePlayList() override;
  void ReloadMedia() override;
  QString VersionText() override;
  int BuildNumber() override;
  std::uint32_t MainWindowHandle() override;
  void CloseMainWindow() override;
  void SetPlayerBusy(bool busy) override;
  void SetPrevNextEnabled(bool enabled) override;
  void EnableControls(bool enable) override;
  void UpdateCaption(const QString &text) override;
  void StartPosDurInfoTimer() override;
  // The main form's steps; nothing while the window is another.
  void EnablePosTimer() override;
  void PrepareWindowForMedia(bool audio) override;
  void SetTrayTip(const QString &tip) override;
  void RaiseAdvancedPlayList() override;
  void RequestMissingCheck() override;
  void AfterOpenWindowSteps(bool hasVideo) override;
  void ShowVideoSizeOSD() override;
  void UpdatePrevNextButtons() override;
  void ApplyVolume(bool showOSD) override;
  TVideoPropsServices VideoPropsServices() override;
  int SessionZoom() override;
  bool PictureMoveMode() override;
  // The subtitle debug flag lives here, where the engine reads it when it builds its records.
  bool SubsDebug() override { return subsDebug_; }
  void SetSubsDebug(bool on) override { subsDebug_ = on; }
  // Every open ends A-B repeat and sets both panel marks of the full-screen command.
  void ResetOpenMarks() override;

 private:
  bool subsDebug_ = false;
};

// A playlist that owns its two hosts and its player (the program's kept playlist; the main
// form gives hosts of its own).
template <class PlaylistHostT, class PlayerHostT>
class TPlayListWithPlayer : public TPlayList {
 public:
  TPlayListWithPlayer() : TPlayListWithPlayer(std::make_unique<Parts>()) {}
  // The player closes its media while the playlist still exists.
  ~TPlayListWithPlayer() override { parts_->player.reset(); }
  TPlayer *player() const { return parts_->player.get(); }

 private:
  struct Parts {
    PlaylistHostT playlistHost;
    PlayerHostT playerHost;
    std::unique_ptr<TPlayer> player;  // last: goes before the hosts it uses
    Parts() {
      player = std::make_unique<TPlayer>(playerHost);
      playlistHost.player = player.get();
    }
  };
  explicit TPlayListWithPlayer(std::unique_ptr<Parts> parts)
      : TPlayList(parts->playlistHost, parts->player.get()), parts_(std::move(parts)) {
    parts_->playerHost.playlist = this;
  }
  std::unique_ptr<Parts> parts_;
};

// The facade walking Core → playlist → player at call time.
std::unique_ptr<PlaybackFacadeModule> MakeCoreFacade();
// The player of the core's playlist; nullptr when a link is missing.
TPlayer *CorePlayer();
// WM_RENDERER_NOTIFY: when the notice means the end of the loaded file, the playlist decides
// what plays next. True when it did.
bool HandleRendererNotify(std::intptr_t lParam);
