#pragma once
// CQXPlayerVideo: the media engine, the only caller of the renderer library
// (libKMRenderer.so). It binds the library at construction (while the library still loads
// ahead: once that load ends, or when a call first needs it), opens one media file at a time,
// starts, pauses and stops it, seeks, changes the rate and answers state, position and
// duration. Every operation first tests that the library is bound; unbound, it does nothing
// and answers 0, false or an empty text.
#include "playback/GraphBuilder.h"
#include "playback/PlayerVideoHost.h"
#include "playback/RendererRecords.h"
#include "platform/DynamicLibrary.h"
#include "platform/LateResult.h"
#include "platform/UserFiles.h"
#include "renderer/KMRendererApi.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// A subtitle file to open together with the next media (consumed and cleared by LoadMedia).
extern QString SubtitleToLoad;
// The last subtitle file the user loaded by hand.
extern QString PreviousSubtitle;
// Display name of the entry for which a forward seek past the end already moved on ("0" at start).
extern QString LastEndSeekName;
// The audio stream the user last switched to (-1 none) and the media file it was switched in.
extern int SwitchedAudioStream;
extern QString SwitchedAudioFile;
// The last audio file loaded from outside the media (stored with the per-file settings).
extern QString ExternalAudioFile;
// The current picture controls: brightness -100..100, contrast 2..200, saturation 0..300.
extern int VideoBrightness;
extern int VideoContrast;
extern int VideoSaturation;

class CQXPlayerVideo {
 public:
  // Binds the library (InitRenderer). On failure also alerts "Unable to initialize
  // KMRenderer.dll!" and asks the main window to close. While the program body still loads the
  // library ahead (Modules().whenRendererPreloadEnds), the binding waits for that load's end
  // (from the event loop) or for the first call that needs the library, which then waits for
  // the load. `host` (required) is not owned and must outlive the engine.
  explicit CQXPlayerVideo(TPlayerVideoHost *host);
  // Stops playback, drops the table and unloads the library.
  ~CQXPlayerVideo();
  CQXPlayerVideo(const CQXPlayerVideo &) = delete;
  CQXPlayerVideo &operator=(const CQXPlayerVideo &) = delete;

  // --- Binding -----------------------------------------------------------------------
  // Loads the library when none is held and makes the entry-point table. False (after one
  // message box and a request to close the main window) when the library is missing or
  // lacks an export; the missing names are logged.
  bool InitRenderer();
  // Frees a library already held, then loads libKMRenderer.so from the program's folder, or
  // else by its bare name. True when a library is held afterwards.
  bool LoadRendererModule();
  bool IsBound() { return Lib() != nullptr; }
  // The library's entry points (null when unbound); they stay valid while the program runs.
  const TGraphBuilder *Library() { return Lib(); }
  const TGraphBuilder *Builder() const { return builder_.get(); }

  // --- Open, play, stop ------------------------------------------------------------------
  // Opens `path` and leaves it paused at the start. False (entry marked Missing, no graph
  // left) when the library cannot open it.
  bool LoadMedia(const QString &path) { return Load(path) == TLoadOutcome::Loaded; }
  enum class TLoadOutcome { Loaded, Failed, Cancelled, Refused, Missing, NotAnswering };
  // LoadMedia that tells a failed open from one cancelled by CancelOpen: a cancelled open
  // leaves the entry, the host and the library as they are (whoever cancelled owns them now).
  // Refused: the library refused the open because too many of its engines are held by files
  // that stopped answering (NoteOpenRefused); the file is not at fault and is not marked.
  // The library's open runs on a worker thread while the GUI thread goes on serving events
  // (a stream that does not answer takes up to 15 s), so the window answers meanwhile.
  // When the open ends while a dialog opened during the wait still waits for its answer (its
  // event loop runs above the wait's), the steps after the open need not wait for it: Load
  // then finishes there and hands the outcome to `whileHeld` at once; its own return, once the
  // dialog has closed, carries the same outcome and is for the caller to pass over.
  // Before the library's open, the media file (with `mustExist`: Missing when it is not there)
  // and the subtitle file beside it are read on the lane of the reads before an open
  // (MediaReadPool.h), never behind other files' reads. One wait covers the reads and the
  // library's open: the reads' result comes back to the open as a late result, and the library's
  // open starts from it at once (also while a dialog waits above the wait). One that does not
  // answer within a held read's time of its beginning is not waited for: NotAnswering when it is
  // the media file, else the media opens without that subtitle file. Unanswered() names that
  // file until the next Load. When every thread of the lane is held by files that do not answer,
  // the media opens unchecked and without a subtitle file beside it. `answered` runs once the
  // media file has answered those reads (before the library's open).
  TLoadOutcome Load(const QString &path, const std::function<void(TLoadOutcome)> &whileHeld = {}, bool mustExist = false,
                    const std::function<void()> &answered = {});
  QString Unanswered() const { return unanswered_; }
  // Whether an open is under way (its Load has not returned yet).
  bool OpenPending() const { return pendingOpen_ != nullptr; }
  // The library said that it refuses opens while its engines are held (KM_NOTIFY_ENGINES_HELD):
  // the open under way, if any, is that refused one. The library posts the notice from within
  // the open's call, so it is handled before the open's end.
  void NoteOpenRefused();
  // Cancels an open under way; nothing when none is. Reads of its files are never waited for
  // (they end on their own, their results dropped); an open in the library's call is waited for
  // until the library has let go of it (events are served meanwhile). The Load under way answers Cancelled. When the
  // program quits and the open does not end within kStuckOpenWaitMs, its worker is left
  // behind with the library, which is not called again, so that the exit saves and ends.
  void CancelOpen();
  // Stops the library's media and cleans its graph up, loaded file or not.
  void TearDownGraph();
  void Play();
  void Pause();
  // Counts of what was done to the loaded media through this engine (plays, pauses, seeks, frame
  // steps and chapter moves; choices of a sound or subtitle track): a result that comes late
  // compares them with those at the open's end, and leaves alone what was changed since.
  struct TChanges {
    unsigned moves = 0, sound = 0, subtitles = 0;
  };
  TChanges Changes() const { return changes_; }
  // Only while a file is loaded: saves, stops and tears the graph down. While one opens, the
  // open is cancelled instead.
  void StopMedia();
  // 0 stopped (also unbound), 1 playing, 3 paused, 4 speed play, 5 error.
  int GetState();
  std::int64_t GetPosition();
  std::int64_t GetDuration();

  // --- Seeking and rate ------------------------------------------------------------------
  // Exact seek, clamped to 0..duration; nothing at or past the end of a loaded file.
  void SetPosition(std::int64_t target);
  // Seek towards a later target; at the end of a loaded file moves to the next entry, once
  // per entry. It never leaves the position at or behind where it was: when the key-frame
  // jump does, an exact jump to the target follows.
  void SeekForward(std::int64_t target);
  // Seek towards an earlier target; never leaves the position at or ahead of where it was.
  void SeekBackward(std::int64_t target);
  float GetRate();
  // With `showOsd` the text "<Command.103>: x<rate>" goes to the on-screen display.
  void SetRate(bool showOsd, float rate);
  void FrameStep(int count);
  void UpdateVideoPosition();
  void DisplayModeChanged();
  // True when the notification `lParam` of WM_RENDERER_NOTIFY means the end of the current
  // file (a notice of an earlier file never does).
  bool IsPlaybackComplete(std::intptr_t lParam) { return NoticeCode(lParam) == KM_NOTIFY_END_OF_MEDIA; }
  // The code (KM_NOTIFY_*) of the notification `lParam` of WM_RENDERER_NOTIFY; 0 for a notice
  // of an earlier file.
  int NoticeCode(std::intptr_t lParam);
  // The file a KM_NOTIFY_FILE_NOT_ANSWERING notice is about: the one the library names (a
  // subtitle or sound file given to it, or the media), else `media`.
  QString HeldFileName(const QString &media);
  bool HasVideo();
  bool HasAudio();
  // The x87 control word does not exist on this platform: nothing to do.
  void SetFPUControlWord(bool on) { (void)on; }

  // --- Records -------------------------------------------------------------------------
  // Fills the set-up record for the next open (between CleanUp and Setup).
  void InitSetupParams();
  // The choice for one codec item, read from the settings file as last saved.
  TCodecChoice ReadCodecChoice(const QString &group, const QString &item);
  // Builds the subtitle record from the settings and sends it.
  void SetSubsPrefs();
  // Copy the record and pass the copy to the library; nothing when unbound.
  void SetSubsParams(const TSubsParams &params);
  void SetAudioParams(const TAudioParams &params);
  void SetDVDLangs(const QString &audio, const QString &subtitles, const QString &menu);
  // The preferred audio languages ("Sound.DefaultAudioLang", in document order).
  static QStringList PreferredAudioLangs(CXMLPrefs *prefs);

  // --- Chapters, titles, disc playlists, angles -------------------------------------------
  int GetTitlesCount();
  // Chapters of `title` (0 when the media has no titles).
  int GetChaptersCount(int title);
  // Current part of `kind` (KM_PART_*); -1 when none.
  int GetCurrentPart(int kind);
  // The chapter's name with a leading "[<ms>]" rewritten as "[H:MM:SS]".
  QString GetChapterName(int index, int title);
  QString GetPlaylistName(int index);
  // Jumps to the chapter (0-based) of the title, with its OSD text; on a disc playlist switch
  // the entry's bookmarks are rebuilt from the chapter names.
  void GoToChapter(int chapter, int title);
  void PrevChapter();
  void NextChapter();
  // Asks the library for a DVD menu (2..7). False when the library has none (a notice goes to
  // the OSD).
  bool ShowDVDMenu(int menuId);
  int GetAnglesCount();
  QString GetAngleName(int index);
  void SetAngle(int index);
  // A language text with "%s"/"%d" placeholders filled in order ("%%" is a percent sign);
  // placeholders without an argument stay empty.
  static QString FormatLangText(const QString &templ, const QStringList &args);
  // "[83000] x" → "[0:01:23] x" with `format`; other names unchanged.
  static QString RewriteChapterTime(const QString &name,
                                    const std::function<QString(std::int64_t)> &format);
  // The bookmark time of a rewritten chapter name ("[H:MM:SS]..." with "]" as 9th character);
  // false when the name does not qualify. Unconvertible fields give 0.
  static bool ChapterBookmarkTime(const QString &name, std::int64_t *ms);

  // --- Audio and subtitle streams --------------------------------------------------------
  int GetAudioStreamsCount();
  int GetAudioStreamIndex();  // -1 when none or unbound
  QString GetAudioStreamName(int index);
  // Switches with OSD; an index past the last stream wraps to 0; negative indexes do nothing.
  void SetAudioStream(int index);
  void SelectLastAudioStream();
  int GetExternalAudioIndex();
  bool LoadExternalAudio(const QString &path);
  void SetStreamVolume(int volume);
  // The audio outputs the library offers as (shown name, device name), the automatic choice
  // first; empty when unbound or the library lists none.
  QVector<QPair<QString, QString>> GetAudioDevices();
  // The renderer's video and audio decoders as (name, description); empty when it offers none.
  QVector<QPair<QString, QString>> GetDecoders();
  // Whether the library can draw through renderer row `row` of "Video.Renderer.Type": 1 yes,
  // 0 no, -1 when the library does not say (not loaded, or without that entry point).
  int VideoOutputAvailable(int row);
  void SetBalance(int value);
  int GetBalance();
  int GetAudioShift();
  // Sends the equaliser record when "AudioSw.Enabled" is on.
  void ApplyEQ();
  int GetSubsStreamsCount();
  int GetSubsStreamIndex();
  // `filePath`: the stream's file, empty for an embedded stream.
  QString GetSubsStreamName(int index, bool filePath);
  void SetSubsStream(int index);
  QString GetExternalSubsFileName();
  // Loads a subtitle file into the playing media and selects it. False (with an OSD text)
  // when the library refuses the file. An addition the engine has not answered yet is done in
  // StreamsChanged, when it has.
  bool LoadExternalSubs(const QString &path);
  // The library added a stream file late (KM_NOTIFY_STREAMS_CHANGED): the stream lists are read
  // again, and a subtitle file added so is selected and said, as a sound file is.
  void StreamsChanged();
  // Subtitle files handed to the engine are bounded: libmpv reads a whole file into memory
  // (several times over) on its core thread, and a file with one line of 100 MB took gigabytes
  // and minutes. Empty when `path` is a regular file of at most kMaxSubtitleBytes whose lines
  // are at most kMaxSubtitleLine bytes long, or does not exist (the engine reports that); else
  // why it is not taken. Read through UserFiles (any thread, the window's included): a file that
  // does not answer within its wait is refused as such ("does not answer", `answered` false).
  static QString SubtitleRefusal(const QString &path, bool *answered = nullptr);
  static constexpr qint64 kMaxSubtitleBytes = 64 * 1024 * 1024;
  static constexpr qint64 kMaxSubtitleLine = 64 * 1024;
  // Shows on the display that the subtitle file of the last open was refused, once.
  void ShowRefusedSubtitle();
  void ShowSubtitles(bool hide);
  int GetSubsDelay();
  void ToggleSubsDebug();

  // --- Picture, colour, in-video texts, screenshots --------------------------------------
  TVideoParams GetVideoParams();
  void SetZoom(float xPercent, float yPercent);
  // The ratio changes only when `den` is not 0.
  void SetAspect(int mode, int num, int den);
  void SetShift(int x, int y);
  TKMRect GetDrawRect(const TKMRect &window);
  bool GetVideoFormat(TVideoFormat *format);
  void SetVideoBCS(int brightness, int contrast, int saturation);
  // With "OSD.WithVideo" on, draws `text` into the picture (DrawMessage); else hands it to the
  // player's own display.
  void DisplayMessage(const QString &text);
  // Draws `text` into the picture in the display's font, place, duration and colours; nothing
  // without a library.
  void DrawMessage(const QString &text);
  void UpdateMessage();
  void ShowBattery(int percent);
  // True when the library wrote the picture.
  bool SaveScreenshot(const QString &path, bool toClipboard);
  bool SaveScreenshotsPack(const QString &mediaFileName);
  bool SaveThumbnails(const QString &path);
  // "App.ScreenShotFormat" → picture format code (0 BMP, 1 JPEG, else PNG).
  static int PictureFormatCode(int setting);
  // "OSD.Info.Pos" and "Core.Battery.Pos" → library position codes.
  static int OSDPositionCode(int setting);
  static int BatteryPositionCode(int setting);

  // --- Filters, media information, diagnostics ------------------------------------------
  bool ExtMediaInfoOpen(const QString &path);
  QString GetExtMediaInfo(int kind, int index, const QString &key);
  void ExtMediaInfoClose();
  // The library's graph object, or nullptr (always nullptr on this platform).
  void *GetGraph();
  int GetFilterNames();
  QString GetFilterCaption(int index);
  // What renderer type `type` ("Video.Renderer.Type") makes the library do, in the library's
  // words; empty when unbound or the library does not say.
  QString GetRendererChoice(int type);
  bool FilterHasPropertyPage(int index);
  // False when the library cannot show a page (a "not supported" notice goes to the OSD).
  bool ShowFilterProperty(const QString &name, std::uint32_t parent, int index);
  int GetMultiPropsCount(int filterIndex);
  QString GetMultiPropsName(int filterIndex, int streamIndex, int *group, int *state);
  bool SetMultiPropsStream(int streamIndex, int filterIndex);
  int GetLangsCount();
  QString GetLangName(int index);
  void ShowDebugInfo(bool show);
  void ShowStats(bool show);
  QString GetFFMpegCompiler();
  QString GetLibAVCVersion();
  QString GetDXVADescription();

  const TRendererSetup &Setup() const { return setup_; }
  TAudioParams &AudioParams() { return audioParams_; }
  QString FileName() const { return fileName_; }
  bool IsBluRay() const { return isBluRay_; }
  TPlayerVideoHost *Host() const { return host_; }

  // Text answer of an entry point: `call` gets the address of a variable holding a 512-byte
  // buffer; a null variable afterwards is an empty text.
  template <class F>
  static QString ReadLibraryText(F &&call) {
    char16_t buffer[KM_TEXT_BUFFER_UNITS] = {};
    char16_t *text = buffer;
    call(&text);
    return TextFromBuffer(text, text == buffer);
  }

 private:
  // Shows "chapter k of n: name" of the current chapter on the on-screen display.
  void ShowCurrentChapter();
  static QString TextFromBuffer(const char16_t *text, bool bounded);
  CXMLPrefs *Prefs() const { return host_->Prefs(); }
  bool FileLoaded() { return !host_->CurrentFileName().isEmpty(); }
  // Clamps a seek target to 0..duration (no upper bound while the duration is unknown) and
  // tells whether it lies at the end of a loaded file.
  std::int64_t ClampTarget(std::int64_t target, bool *atEnd);
  void ShowSeekText(std::int64_t position);
  // The seek text again when a later jump moved the position away from the one `shown`.
  void ShowSeekTextIfMoved(std::int64_t shown);

  QString WriteAviSynth(const QString &mediaPath);
  static QString FindSubtitleBeside(const QString &folder, const QString &mediaPath);
  // Logs and shows that the subtitle file `path` is not loaded, and `why`.
  void refuseSubtitle(const QString &path, const QString &why);
  // Logs and shows that the file `path` does not answer.
  void sayNotAnswering(const QString &path);
  // LoadExternalSubs once the file's check ended: refused for `why` (a file that did not answer
  // when `answered` is false), else handed to the library and selected.
  bool handOverSubs(const QString &path, const QString &why, bool answered);
  // What the check of a subtitle file given by hand found (SubtitleRefusal).
  struct TSubtitleCheck {
    QString why;
    bool answered = true;
  };
  // Those checks, whose results may come late: they come back here, in this context, and are
  // dropped with this object. No open begins or leaves one: the step itself compares the media
  // and the subtitle choices with those when the check was asked for.
  std::unique_ptr<QObject> checksContext_ = std::make_unique<QObject>();
  qx::platform::TLateResults subtitleChecks_{checksContext_.get(), &qx::platform::QueueUserFileJob};
  // The subtitle file the last open refused, until the display has shown it.
  QString refusedSubtitle_;
  // The subtitle files last handed to the library (with the media, and by hand): the library's
  // text buffer cuts a longer path than 255 units, and these give it back whole.
  QString subtitleWithMedia_, subtitleByHand_;
  // Stream files whose addition the engine has not answered yet.
  QString pendingSubs_, pendingAudio_;

  // The entry-point table, after a binding still pending is done; null when unbound.
  TGraphBuilder *Lib() {
    if (bindPending_) Bind();
    return paced(builder_.get());
  }
  // The table without binding: for questions about the open file, which there is none of
  // before the binding.
  TGraphBuilder *Bound() const { return paced(builder_.get()); }
  // `table`, once the library is told whether the window's calls that follow may wait for the
  // engine: not while the window is behind its input (WindowPace). Other threads' calls wait as
  // the library decides.
  static TGraphBuilder *paced(TGraphBuilder *table);
  // InitRenderer, with the alert and the request to close on failure; then hands over the
  // picture colours set while the binding was pending.
  void Bind();
  // Sends the current picture colours (VideoBrightness, ...) to the library.
  void ApplyVideoBCS();

  TPlayerVideoHost *host_;
  QString fileName_;
  std::unique_ptr<TGraphBuilder> builder_;
  bool bindPending_ = false;
  bool colorsPending_ = false;  // SetVideoBCS came while the binding was pending
  // Expires with the engine: a binding posted for later finds the engine gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  bool isBluRay_ = false;
  TChanges changes_;
  std::unique_ptr<qx::platform::DynamicLibrary> library_;
  TRendererSetup setup_{};
  TAudioParams audioParams_{};
  TRecordTexts setupTexts_;
  TRecordTexts audioTexts_;
  std::vector<TCodecChoice> blockedFilters_;
  std::vector<TCodecChoice> customFilters_;
  std::uint32_t videoWindow_ = 0;  // taken once, kept for the rest of the run
  std::uint32_t generation_ = 0;
  bool errorMark_ = false;
  struct TPendingOpen;
  struct TOpenReads;
  struct TOpenWork;
  // How the reads before an open ended: `complete` (with what they found), else what did not
  // answer (empty: every reader was held).
  struct TReadsEnd {
    bool complete = true;
    QString unanswered;
    bool missing = false;     // the media file is not there
    QString subtitle;         // the subtitle file to hand over with the media (empty: none)
    QString subtitleRefused;  // why that one is not fit to hand over (SubtitleRefusal)
  };
  // The reads before an open come back to the open as late results of openReads_: one open of it
  // per Load, left once the open no longer waits for them (cancelled, or they did not answer in
  // time), and what comes after that is dropped.
  qx::platform::TLateResults openReads_{checksContext_.get(), &qx::platform::QueueUserFileJob};
  // Begins the reads of Load's files on the look lane; their end (readsEnded) may come at once.
  void beginReads(TPendingOpen &open, const std::shared_ptr<TOpenReads> &reads);
  // The reads themselves, on the look lane.
  static TReadsEnd readFilesOfOpen(TOpenReads &reads);
  // The held read's time passed (`held` fired): the open goes on without what was not read yet,
  // unless the read has not run that long.
  void readsHeld(TPendingOpen &open, QTimer &held);
  // The open's reads are over, as `end` says: it ends now (not answering, missing) or the
  // library opens the media.
  void readsEnded(TPendingOpen &open, const TReadsEnd &end);
  // What the reads of `open` find from now on is dropped.
  void leaveReads(TPendingOpen &open);
  // Starts the library's open, on a worker of its own, of the media with `subtitle`; false when
  // no thread could be started.
  bool startLibraryOpen(TPendingOpen &open, const QString &subtitle);
  // Load's end once the open's wait is over.
  TLoadOutcome endOpen(TPendingOpen &open);
  // Load's end with `outcome`: the open is no longer pending; `line` logged.
  TLoadOutcome leaveOpen(TPendingOpen &open, TLoadOutcome outcome, const char *line);
  // The file the last open found not answering (empty: none, or said already).
  QString unanswered_;
  // The open under way (owned by the Load that started it), null when none.
  TPendingOpen *pendingOpen_ = nullptr;
  // Once the program quits, how long CancelOpen waits for the open's worker before the exit
  // goes on without it; and how long the exit may then take, apart from its saves, before the
  // process ends anyway.
  static constexpr int kStuckOpenWaitMs = 2000;
  static constexpr int kStuckExitMs = 10000;
  // The entry-point table a worker left behind still uses; never called from here again.
  std::unique_ptr<TGraphBuilder> abandonedBuilder_;
  // The steps of Load once the library's open has returned `result`; `refused` when the library
  // said it refused the open.
  TLoadOutcome finishLoad(HRESULT result, bool refused);
};
