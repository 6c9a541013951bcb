#pragma once
// TPlayer: plays the media file of the playlist's current entry. It owns the media engine
// (CQXPlayerVideo) and keeps no playback state of its own: a file is loaded exactly while
// FileName is not empty, and the state is the engine's.
//
// PlayFile opens a file with its remembered per-file settings (resume position, audio stream,
// picture), chooses audio and subtitle streams by the preferred languages and runs a short
// step on the GUI thread once the open is done. The end of the media is not reported here:
// the main window hands the renderer's notice to IsPlaybackComplete and then to the playlist.
//
// GUI thread only.
#include "playback/PlayerHost.h"
#include "playback/PlayerVideoHost.h"
#include "playback/QXPlayerVideo.h"
#include "platform/LateResult.h"
#include "playlist/PlaylistHost.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <array>
#include <memory>
#include <optional>

class CXMLPrefs;
class TDirectShowHelper;
class TMediaSettings;

// The subtitle stream chosen by the per-file settings of the file being opened (-1 none).
extern int SwitchedSubsStream;
// 1 while TPlayer::PlayFile runs.
extern int PlayFileBusy;

// Whether the audio stream name `streamName` is in the language `preferred` (a language name
// such as "Russian", or an ISO 639 code such as "RU" or "rus"). Whole words of the name are
// compared, so "RU" never matches inside "TrueHD" or "structure".
bool StreamNameHasLanguage(const QString &streamName, const QString &preferred);

class TPlayer : public PlaylistPlayer {
 public:
  // Creates the engine (binding the renderer library). `host` is not owned and must outlive
  // the player. Binds itself to the host's facade.
  explicit TPlayer(TPlayerHost &host);
  ~TPlayer() override;
  TPlayer(const TPlayer &) = delete;
  TPlayer &operator=(const TPlayer &) = delete;

  // --- PlaylistPlayer ---
  bool PlayFile(const QString &path) override;
  // What changed with the start's own play stays the open's: the open's end is taken anew.
  void PlayedAfterOpen() override;
  // Asked in the open, off the window's thread.
  bool FileGone(const QString &) override { return false; }
  void CloseMedia() override;
  void StopMedia() override;
  void SaveMediaSettings() override;
  std::int64_t GetMediaDuration() override;
  std::int64_t GetPosition() override;
  void SetPosition(std::int64_t ms) override;
  bool HasVideo() override;
  QVector<Chapter> Chapters() override;
  void LoadExternalSubs(const QString &path) override;
  std::shared_ptr<TMediaInfoSource> MediaInfoSource() override;
  int AudioStreamIndex() override;
  QString BluRayPlaylistName() override;
  bool SwitchToNextDiscPlaylist() override;

  // --- Services ---
  void SetDefaultAudioLang();
  void ApplyMediaSettings();
  std::int64_t GetDuration() { return GetMediaDuration(); }
  void Rewind();
  // 0 forward / 1 backward by the seek step, 2 forward / 3 backward by the jump step.
  void SelectSeekStep(int kind);
  void UpdateVideoPosition() override;
  void DisplayModeChanged();
  // A file chosen from the media-history menu: its entry plays (added first when missing).
  void PlayFromMediaHistory(const QString &path);
  // The renderer's notice `lParam` means the end of the loaded file.
  bool IsPlaybackComplete(std::intptr_t lParam) { return RendererNotice(lParam) == KM_NOTIFY_END_OF_MEDIA; }
  // The code (KM_NOTIFY_*) of the renderer's notice `lParam`; 0 for one of an earlier file.
  int RendererNotice(std::intptr_t lParam);
  // The renderer's notice that it refuses opens while its engines are held by files that stopped
  // answering. An open under way is then refused, not failed: the list stays at its entry, which
  // is not marked, and the display keeps saying why.
  // `bySound`: the engines are held by their sound output, not by files.
  void EnginesHeld(bool bySound);
  // The renderer's notice that an engine held by such a file was let go: the entry refused last
  // opens again, unless something else was chosen or stopped since; one that comes while an
  // open is under way lets that open be tried again should it be refused.
  void EngineFreed();
  // Playback was stopped: a refused open is given up (it does not open once an engine is let
  // go) and its text leaves the display.
  void EndRefusal();

  CQXPlayerVideo *Video() const { return video_.get(); }
  TPlayerHost &Host() const { return host_; }
  QString FileName() const { return fileName_; }
  QString MediaKey() const { return mediaKey_; }
  bool Opening() const { return opening_; }
  // The subtitle file handed to the engine with the media (empty: none).
  QString CurrentSubtitle;
  // Hardware-decoding note of the last open ("[DXVA]" or empty).
  QString DXVANote;
  // The position marked as the end of an opening (command 158) and the duration it was
  // marked on.
  std::int64_t OpeningEndPos = 0;
  std::int64_t OpeningRefDuration = 0;

 private:
  class EngineHost;
  class InfoSource;
  // The steps after a failed open of `path`: mark, release the busy flags, move on to the next
  // entry — at once, or from the event loop when this failure came from moving on after
  // another, so a run of unplayable files neither deepens the stack nor keeps the window from
  // answering. With `osd` the display names the file that could not be opened.
  // `why`, when given, is what the display says instead.
  void GiveUp(TPlayEntry *entry, const QString &path, const char *logLine, bool osd, const QString &why = QString());
  // PlayFile's steps when the renderer refused the open `serial` of `path`.
  void Refuse(unsigned serial, const QString &path);
  // The last refused open is the player's last word: nothing opened, opens or was chosen since.
  bool RefusalStands() const;
  // Opens the refused entry again while the refusal stands.
  void OpenRefused();
  // PlayFile's steps once the open `serial` of `entry` (as `path`) has ended with `outcome`.
  bool finishPlayFile(unsigned serial, TPlayEntry *entry, const QString &path, int outcome);
  void ChooseAudioStreamOnOpen(TPlayEntry *entry);
  // What the open's end left (counts of the engine's changes, colour, sound delay, zoom and
  // aspect), to tell later what the user changed since.
  struct TOpenEnd {
    bool known = false;
    CQXPlayerVideo::TChanges changes;
    std::array<int, 3> bcs{};
    int shift = 0;
    std::array<int, 4> picture{};
  };
  TOpenEnd stateNow() const;
  // What the user changed since the open's end, which a late result leaves as it is.
  struct TStands {
    bool position = false, sound = false, delay = false, subtitles = false, colour = false, picture = false;
  };
  TStands whatStands() const;
  // Applies the file's kept settings but those that `stands`.
  void applyKept(const TStands &stands);
  void applyKeptPosition(TMediaSettings &ms);
  void applyKeptPicture(TMediaSettings &ms);
  void applyKeptSound(TMediaSettings &ms, const TStands &stands);
  void applyKeptSubtitles(TMediaSettings &ms, CXMLPrefs &prefs);
  // Starts finding the key of the current open of `entry` (as `path`): the entry's own, else
  // read from the media file off the GUI thread.
  void StartKey(TPlayEntry *entry, const QString &path);
  // The key of the current open of `path` was read: taken by the open's end, or the file's own
  // settings applied late over what the user did not change since.
  void KeyKnown(const QString &path, const QString &key);
  // The entry of `path` keeps its key (`left`: it came after the file was left).
  void KeepKey(const QString &path, const QString &key, bool left);
  // The subtitle stream that the file's own settings chose, when it is not the current one.
  void UseSwitchedSubsStream();
  // Starts looking for a sound track of `entry`'s name in the folders of external sound tracks
  // ("Sound.ExternalFolders") for the current open of `path`, off the GUI thread (a share's
  // folders may take seconds to list).
  void StartAudioLookup(TPlayEntry *entry, const QString &path);
  // The open has come to loading such a track: the one found, or once it is found.
  void LoadFoundAudio();
  // The look-up of the current open of `path` ended with `found` (empty: none).
  void AudioFound(const QString &path, const QString &found);
  void PostponedPlay();
  void ScanFolderForSimilarFiles(const QString &entryPath, const QString &entryName);
  TDirectShowHelper *Facade() const;

  TPlayerHost &host_;
  std::unique_ptr<EngineHost> engineHost_;
  std::unique_ptr<CQXPlayerVideo> video_;
  std::shared_ptr<InfoSource> infoSource_;
  QString fileName_;
  QString mediaKey_;
  // Of the current open: its file's key and the sound track found for it (nullopt while still
  // read; empty: none), `audioWanted_` once the open came to loading that track, and what its end
  // left (known once it ended).
  std::optional<QString> key_;
  std::optional<QString> foundAudio_;
  bool audioWanted_ = false;
  TOpenEnd openEnd_;
  bool opening_ = false;
  // Nesting of GiveUp's move to the next entry, and the mark of the last open or stop: a
  // queued move on is dropped when another open or a stop came first.
  int giveUpDepth_ = 0;
  unsigned moveOnToken_ = 0;
  // Counts PlayFile calls: an open whose wait outlived a later PlayFile leaves everything to it.
  unsigned openSerial_ = 0;
  // The file of the last open the renderer refused, and that open's serial; empty once it opened
  // again, or was stopped.
  QString refusedPath_;
  unsigned refusedSerial_ = 0;
  // The language key of the refusal's text: what holds the engines.
  QString refusalKey_ = QStringLiteral("OSD.EnginesHeld");
  // The open under way when an engine was last let go (0: none).
  unsigned freedDuringOpen_ = 0;
  // How long the refusal's text stays on the display beyond the display's own time (the most
  // it takes), and how often it is said again while the refusal stands.
  static constexpr int kRefusalShownSeconds = 255;
  static constexpr int kRefusalRepeatMs = 5000;
  QTimer refusalShown_;
  // Owner of the queued steps: destroyed with the player, so no step outlives it.
  QObject context_;
  // Reads of the media file and its folder off the GUI thread, whose results may come late:
  // each belongs to the open that asked, its steps run in context_.
  qx::platform::TLateResults late_{&context_};
};
