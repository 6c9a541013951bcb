#include "playback/Player.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "playback/CompanionFiles.h"
#include "playback/DirectShowHelper.h"
#include "playlist/MediaInfo.h"
#include "playback/MediaSettings.h"
#include "playback/VideoPropsModel.h"
#include "platform/Files.h"
#include "platform/SpareThreads.h"
#include "playlist/PlayEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace S = qx::settings;

int SwitchedSubsStream = -1;
int PlayFileBusy = 0;

namespace {

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The language of a word: an ISO 639 code (two or three letters) or an English language name.
QLocale::Language LanguageOfWord(const QString &word) {
  if (word.size() == 2 || word.size() == 3) {
    const QLocale::Language byCode = QLocale::codeToLanguage(
        word.toLower(), QLocale::ISO639Part1 | QLocale::ISO639Part2B | QLocale::ISO639Part2T);
    if (byCode != QLocale::AnyLanguage && byCode != QLocale::C) return byCode;
  }
  static QHash<QString, QLocale::Language> byName = [] {
    QHash<QString, QLocale::Language> names;
    for (int l = QLocale::Abkhazian; l <= QLocale::LastLanguage; ++l) {
      const QString name = QLocale::languageToString(QLocale::Language(l)).toLower();
      if (!name.isEmpty() && !names.contains(name)) names.insert(name, QLocale::Language(l));
    }
    return names;
  }();
  return byName.value(word.toLower(), QLocale::AnyLanguage);
}

// The words of a stream name before its "(codec, channels)" detail.
QStringList NameWords(const QString &name) {
  QString head = name;
  const qsizetype detail = head.lastIndexOf(u'(');
  if (detail > 0 && head.trimmed().endsWith(u')')) head.truncate(detail);
  static const QRegularExpression split(QStringLiteral("[^\\p{L}\\p{N}]+"));
  return head.split(split, Qt::SkipEmptyParts);
}

}  // namespace

bool StreamNameHasLanguage(const QString &streamName, const QString &preferred) {
  const QString want = preferred.trimmed();
  if (want.isEmpty()) return false;
  const QStringList words = NameWords(streamName);
  const QLocale::Language language = LanguageOfWord(want);
  for (const QString &word : words) {
    if (word.compare(want, Qt::CaseInsensitive) == 0) return true;
    if (language != QLocale::AnyLanguage && LanguageOfWord(word) == language) return true;
  }
  // A preferred text of several words ("Brazilian Portuguese") matches as a whole phrase.
  if (want.contains(u' ')) {
    const QString phrase = words.join(u' ');
    const QString wanted = NameWords(want).join(u' ');
    return (QLatin1Char(' ') + phrase + QLatin1Char(' '))
        .contains(QLatin1Char(' ') + wanted + QLatin1Char(' '), Qt::CaseInsensitive);
  }
  return false;
}

// The engine's neighbours, answered by the player's host and the player itself.
class TPlayer::EngineHost : public TPlayerVideoHost {
 public:
  explicit EngineHost(TPlayer &p) : p_(p) {}
  CXMLPrefs *Prefs() override { return p_.host_.Prefs(); }
  bool CoreExists() override { return p_.host_.Prefs() != nullptr; }
  QString Translate(const QString &key) override { return p_.host_.Translate(key); }
  void Alert(const QString &text) override { p_.host_.Alert(text); }
  void ShowOSD(const QString &text) override { p_.host_.ShowOSD(text); }
  void ShowOSDFor(const QString &text, int extra) override { p_.host_.ShowOSD(text, extra); }
  QString DataDir() override { return p_.host_.DataDir(); }
  QString FormatTime(std::int64_t ms) override {
    return TSystemHelper::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, ms);
  }
  void SaveBeforeStop() override {
    p_.host_.SavePlayList();
    p_.SaveMediaSettings();
    p_.fileName_.clear();
  }
  void CloseMainWindow() override { p_.host_.CloseMainWindow(); }
  std::uint32_t MainWindowHandle() override { return p_.host_.MainWindowHandle(); }
  std::uint32_t VideoPanelHandle() override { return p_.host_.VideoPanelHandle(); }
  QString CurrentFileName() override { return p_.fileName_; }
  bool SeekKeyFrame() override { return p_.host_.SeekKeyFrame(); }
  bool SeekKeyDouble() override { return p_.host_.SeekKeyDouble(); }
  bool SeekKeyMaxTest() override { return p_.host_.SeekKeyMaxTest(); }
  bool ShowTotalTime() override { return p_.host_.ShowTotalTime(); }
  bool SpeedPlayDown() override { return p_.host_.SpeedPlayDown(); }
  void SetSeekBarDuration(std::int64_t ms) override { p_.host_.SetSeekBarDuration(ms); }
  void SetSeekBarPosition(std::int64_t ms) override { p_.host_.SetSeekBarPosition(ms); }
  void BeforeStop() override {
    if (TDirectShowHelper *f = p_.Facade()) f->HasVideo = f->HasAudio = false;
  }
  void AfterStop() override {
    p_.host_.UpdatePrevNextButtons();
    p_.host_.SetSeekBarPosition(0);
    // No file is loaded now: the caption says so at once (a list's end stops here too, and a
    // caption left naming the file would keep its old count through later adds).
    p_.host_.UpdateCaption(QString());
  }
  void MarkPlayingEntryMissing() override {
    if (TPlayEntry *e = p_.host_.EntryToOpen()) e->Missing = true;
  }
  void SetPlayingEntryStreams(bool hasVideo, bool hasAudio) override {
    if (TPlayEntry *e = p_.host_.EntryToOpen()) {
      e->HasVideo = hasVideo;
      e->HasAudio = hasAudio;
    }
  }
  QString PlayingEntryName() override {
    TPlayEntry *e = p_.host_.EntryToOpen();
    return e ? e->Name() : QString();
  }
  void PlayNextEntry() override { p_.host_.PlayNext(); }
  void SetPlayerSubtitle(const QString &path) override { p_.CurrentSubtitle = path; }
  void ReapplyVideoBCS() override {
    if (CQXPlayerVideo *v = p_.video_.get())
      v->SetVideoBCS(VideoBrightness, VideoContrast, VideoSaturation);
  }
  bool SubsDebug() override { return p_.host_.SubsDebug(); }
  void SetSubsDebug(bool on) override { p_.host_.SetSubsDebug(on); }
  bool ExecuteCommand(int id) override { return p_.host_.ExecuteCommand(id); }
  void ReloadMedia() override { p_.host_.ReloadMedia(); }
  bool FacadeHasVideo() override {
    TDirectShowHelper *f = p_.Facade();
    return f && f->HasVideo;
  }
  bool PictureMoveMode() override { return p_.host_.PictureMoveMode(); }
  std::int32_t OSDTextColor() override { return p_.host_.OSDTextColor(); }
  std::int32_t OSDOutlineColor() override { return p_.host_.OSDOutlineColor(); }
  QString FormatTitle(const QString &templ) override { return p_.host_.FormatTitle(templ); }
  void ShowInFileManager(const QString &path) override { p_.host_.ShowInFileManager(path); }
  void PlayerUpdateVideoPosition() override { p_.UpdateVideoPosition(); }
  void ClearPlayingEntryBookmarks() override { p_.host_.ClearPlayingEntryBookmarks(); }
  bool AddPlayingEntryBookmark(const QString &name, std::int64_t ms) override {
    return p_.host_.AddPlayingEntryBookmark(name, ms);
  }
  void AfterDiscPlaylistSwitch() override {
    if (TDirectShowHelper *f = p_.Facade()) f->CheckForAV();
    TDirectShowHelper *f = p_.Facade();
    p_.host_.AfterOpenWindowSteps(f && f->HasVideo);
  }
  void ReapplyVolume() override { p_.host_.ApplyVolume(false); }
  QString VersionText() override { return p_.host_.VersionText(); }
  int BuildNumber() override { return p_.host_.BuildNumber(); }

 private:
  TPlayer &p_;
};

// The renderer library's media information as the playlist reads it, for any thread and
// independent of the player: the library keeps one reader, so one reading (Open to Close) at a
// time goes through it in the whole process; another thread's Open waits for the Close.
class TPlayer::InfoSource : public TMediaInfoSource {
 public:
  explicit InfoSource(const TGraphBuilder &lib)
      : open_(lib.Lib_System_ExtMediaInfoOpen), get_(lib.Lib_System_GetExtMediaInfo), close_(lib.Lib_System_ExtMediaInfoClose) {}
  bool Open(const QString &path) override {
    reading().lock();
    return SUCCEEDED(open_(WideText(path).c_str()));
  }
  QString Get(int kind, int index, const QString &key) override {
    const std::u16string wide = WideText(key);
    return CQXPlayerVideo::ReadLibraryText([&](char16_t **t) { get_(kind, index, wide.c_str(), t); });
  }
  void Close() override {
    close_();
    reading().unlock();
  }

 private:
  static std::mutex &reading() {
    static std::mutex m;
    return m;
  }
  PFN_Lib_System_ExtMediaInfoOpen open_;
  PFN_Lib_System_GetExtMediaInfo get_;
  PFN_Lib_System_ExtMediaInfoClose close_;
};

TPlayer::TPlayer(TPlayerHost &host) : host_(host), engineHost_(std::make_unique<EngineHost>(*this)) {
  video_ = std::make_unique<CQXPlayerVideo>(engineHost_.get());
  // The refusal is said again now and then while it stands, so a text shown meanwhile (the
  // volume, a seek) does not take it off the display for good.
  refusalShown_.setInterval(kRefusalRepeatMs);
  QObject::connect(&refusalShown_, &QTimer::timeout, &context_, [this] {
    if (!RefusalStands()) {
      refusalShown_.stop();
      return;
    }
    const QString said = host_.Translate(refusalKey_);
    LogMsgW(QStringLiteral(" OSD again: ") + said);
    host_.ShowOSD(said, kRefusalShownSeconds);
  });
  if (TDirectShowHelper *f = Facade()) f->Player = this;
}

TPlayer::~TPlayer() {
  CloseMedia();
  if (TDirectShowHelper *f = Facade(); f && f->Player == this) f->Player = nullptr;
  video_.reset();
}

TDirectShowHelper *TPlayer::Facade() const { return host_.Facade(); }

std::int64_t TPlayer::GetMediaDuration() {
  // The facade's answer when it exists; the own engine otherwise (same object in the program).
  if (TDirectShowHelper *f = Facade()) return f->Duration();
  return video_ ? video_->GetDuration() : 0;
}

std::int64_t TPlayer::GetPosition() {
  if (TDirectShowHelper *f = Facade()) return f->GetPosition();
  return video_ ? video_->GetPosition() : 0;
}

void TPlayer::SetPosition(std::int64_t ms) {
  if (TDirectShowHelper *f = Facade()) {
    f->SetPosition(ms);
  } else if (video_) {
    video_->SetPosition(std::max<std::int64_t>(ms, 0));
    host_.SetSeekBarPosition(std::max<std::int64_t>(ms, 0));
  }
  host_.StartPosDurInfoTimer();
}

bool TPlayer::HasVideo() {
  if (TDirectShowHelper *f = Facade()) return f->HasVideo;
  return video_ && video_->HasVideo();
}

void TPlayer::Rewind() {
  if (!fileName_.isEmpty()) SetPosition(0);
}

void TPlayer::UpdateVideoPosition() {
  if (!fileName_.isEmpty() && video_) video_->UpdateVideoPosition();
}

void TPlayer::DisplayModeChanged() {
  if (!fileName_.isEmpty() && video_) video_->DisplayModeChanged();
}

void TPlayer::PlayFromMediaHistory(const QString &path) {
  host_.PlayOrAddPath(path);
  host_.UpdateCaption(QString());
}

int TPlayer::RendererNotice(std::intptr_t lParam) { return video_ ? video_->NoticeCode(lParam) : 0; }

QVector<PlaylistPlayer::Chapter> TPlayer::Chapters() {
  QVector<Chapter> out;
  if (!video_) return out;
  const int count = video_->GetChaptersCount(0);
  for (int i = 0; i < count; ++i) {
    Chapter c;
    c.name = video_->GetChapterName(i, 0);
    std::int64_t ms = 0;
    if (CQXPlayerVideo::ChapterBookmarkTime(c.name, &ms)) c.time = ms;
    out.push_back(c);
  }
  return out;
}

std::shared_ptr<TMediaInfoSource> TPlayer::MediaInfoSource() {
  if (!video_ || !video_->IsBound()) return nullptr;
  if (!infoSource_) infoSource_ = std::make_shared<InfoSource>(*video_->Library());
  return infoSource_;
}

int TPlayer::AudioStreamIndex() { return video_ ? video_->GetAudioStreamIndex() : -1; }

QString TPlayer::BluRayPlaylistName() {
  if (!video_ || !video_->IsBluRay() || fileName_.isEmpty()) return QString();
  return video_->GetPlaylistName(video_->GetCurrentPart(2));
}

bool TPlayer::SwitchToNextDiscPlaylist() {
  if (!video_ || !video_->IsBluRay() || fileName_.isEmpty()) return false;
  const int current = video_->GetCurrentPart(KM_PART_PLAYLIST);
  const int titles = video_->GetTitlesCount();
  if (!(titles - 1 > 1 && titles - 1 > current)) return false;
  video_->GoToChapter(0, current + 1);
  return true;
}

void TPlayer::LoadExternalSubs(const QString &path) {
  if (video_) video_->LoadExternalSubs(path);
}

void TPlayer::StopMedia() {
  ++moveOnToken_;
  refusedPath_.clear();
  if (video_) video_->StopMedia();
}

void TPlayer::CloseMedia() {
  ++moveOnToken_;
  if (!fileName_.isEmpty()) {
    // The facade's Stop is the engine's StopMedia; the own engine is stopped directly so that
    // a player whose playlist is going away still saves and stops.
    try {
      if (video_) video_->StopMedia();
    } catch (...) {
    }
  }
  try {
    host_.SetVideoModel(nullptr);
    fileName_.clear();
    host_.EnableControls(false);
    host_.UpdateCaption(QString());
  } catch (...) {
  }
}

void TPlayer::SelectSeekStep(int kind) {
  if (fileName_.isEmpty() || !video_) return;
  const std::int64_t pos = video_->GetPosition();
  std::int64_t step = 0;
  if (kind == 0 || kind == 1) {
    if (S::Seek_AdvancedKey.get(host_.Prefs())) {
      switch (S::Seek_KeySeekItemIndex.get(host_.Prefs())) {
        case 2: step = 60000; break;
        case 3: step = 30000; break;
        case 4: step = 10000; break;
        case 5: step = 5000; break;
        case 6: step = 1000; break;
        case 10: step = 15000; break;
        default: step = std::int64_t(S::Seek_KeySeek.get(host_.Prefs())) * 1000; break;
      }
    } else {
      step = std::int64_t(S::Seek_KeySeek.get(host_.Prefs())) * 1000;
    }
  } else {
    step = std::int64_t(S::Seek_KeyJump.get(host_.Prefs())) * 1000;
  }
  if (kind == 0 || kind == 2)
    video_->SeekForward(pos + step);
  else
    video_->SeekBackward(pos - step);
  host_.StartPosDurInfoTimer();
}

void TPlayer::GiveUp(TPlayEntry *entry, const QString &path, const char *logLine, bool osd) {
  LogMsg(logLine);
  if (entry) entry->Missing = true;
  host_.SetPlayerBusy(false);
  host_.SetPlaylistBusy(false);
  // After the busy marks are off: the display says nothing while the playlist is switching,
  // and the user must hear that the file could not be opened.
  if (osd) {
    const QString said = host_.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") + TSystemHelper::MessageName(path);
    LogMsgW(QStringLiteral(" OSD: ") + said);
    host_.ShowOSD(said);
  }
  opening_ = false;
  host_.SetPrevNextEnabled(true);
  PlayFileBusy = 0;
  if (giveUpDepth_ > 0) {
    // A short pause, so that the display (which redraws on a 10 ms timer) shows what the
    // failure said before the next try.
    const unsigned token = moveOnToken_;
    QTimer::singleShot(25, &context_, [this, token] {
      if (token != moveOnToken_ || opening_ || !fileName_.isEmpty()) return;
      host_.PlayNext();
    });
    return;
  }
  ++giveUpDepth_;
  host_.PlayNext();
  --giveUpDepth_;
}

void TPlayer::Refuse(unsigned serial, const QString &path) {
  LogMsg("-TPlayer.PlayFile(refused: engines held)");
  refusedSerial_ = serial;
  refusedPath_ = path;
  host_.SetPlayerBusy(false);
  host_.SetPlaylistBusy(false);
  opening_ = false;
  PlayFileBusy = 0;
  host_.SetPrevNextEnabled(true);
  if (freedDuringOpen_ == serial) {
    // An engine was let go while this open was under way: it is tried again at once.
    LogMsg("TPlayer: an engine was let go meanwhile; the refused open is tried again");
    const unsigned token = moveOnToken_;
    QTimer::singleShot(0, &context_, [this, token] {
      if (token == moveOnToken_) OpenRefused();
    });
    return;
  }
  // After the busy marks are off, so the display takes it.
  const QString said = host_.Translate(refusalKey_);
  LogMsgW(QStringLiteral(" OSD: ") + said);
  host_.ShowOSD(said, kRefusalShownSeconds);
  refusalShown_.start();
}

bool TPlayer::RefusalStands() const {
  return !refusedPath_.isEmpty() && refusedSerial_ == openSerial_ && !opening_ && fileName_.isEmpty();
}

void TPlayer::EnginesHeld(bool bySound) {
  refusalKey_ = bySound ? QStringLiteral("OSD.EnginesHeldBySound") : QStringLiteral("OSD.EnginesHeld");
  if (video_) video_->NoteOpenRefused();
}

void TPlayer::EngineFreed() {
  // An open under way may yet be refused (the renderer's answer and this notice cross): it is
  // tried again once its refusal is recorded.
  if (opening_) freedDuringOpen_ = openSerial_;
  OpenRefused();
}

void TPlayer::OpenRefused() {
  // Only while nothing else was chosen since the refusal: no open, no file, the same entry.
  const bool stands = RefusalStands();
  const QString path = std::exchange(refusedPath_, QString());
  TPlayEntry *entry = host_.EntryToOpen();
  if (!stands || !entry || entry->FullPath != path) return;
  refusalShown_.stop();
  LogMsgW(QStringLiteral("TPlayer: an engine is free again; the refused file opens: ") + path);
  host_.PlayCurrent();
}

void TPlayer::EndRefusal() {
  const bool stands = RefusalStands();
  refusedPath_.clear();
  refusalShown_.stop();
  if (!stands) return;
  LogMsg("TPlayer: stopped; the refused file is not opened");
  // The refusal's text leaves the display with it.
  host_.ShowOSD(QString());
}

bool TPlayer::PlayFile(const QString &requested) {
  // The window answers while a file opens: an open asked for meanwhile replaces the one under
  // way, which then returns false and leaves every mark to this one.
  if (opening_ && video_ && video_->OpenPending()) {
    LogMsg("TPlayer.PlayFile: replaces the open under way");
    video_->CancelOpen();
  } else if (opening_) {
    return false;
  }
  const unsigned serial = ++openSerial_;
  SwitchedSubsStream = -1;
  ++moveOnToken_;
  PlayFileBusy = 1;
  opening_ = true;
  DXVANote.clear();
  host_.SetPrevNextEnabled(false);

  if (!fileName_.isEmpty() && video_) video_->StopMedia();

  QString path = requested;
  if (host_.IsSubtitleFile(path)) path = FindVideoForSubtitle(path, false);

  LogMsgW(QStringLiteral("+TPlayer.PlayFile(") + path + QLatin1Char(')'));
  host_.SetPlayerBusy(true);

  TPlayEntry *entry = host_.EntryToOpen();
  if (!entry) {
    LogMsg("-TPlayer.PlayFile(Entry is null)");
    opening_ = false;
    PlayFileBusy = 0;
    host_.SetPlayerBusy(false);
    host_.SetPrevNextEnabled(true);
    return false;
  }

  if (!entry->IsAddress && !QFileInfo(path).isFile()) {
    host_.RequestMissingCheck();
    host_.Alert(TSystemHelper::UnplayableFileText(path, [this](const QString &key) { return host_.Translate(key); }));
    GiveUp(entry, path, "-TPlayer.PlayFile(not found)", false);
    return false;
  }
  LogMsg("TPlayer.PlayFile: File is Exists or URL, continue...");

  if (!video_ || !video_->IsBound()) {
    host_.SetPrevNextEnabled(true);
    opening_ = false;
    host_.SetPlaylistBusy(false);
    host_.SetPlayerBusy(false);
    PlayFileBusy = 0;
    return false;
  }

  host_.PrepareWindowForMedia(host_.IsAudioByMask(path));
  mediaKey_.clear();
  StartKey(serial, entry, path);
  StartAudioLookup(serial, entry, path);

  // When a dialog opened meanwhile still waits for its answer, the steps after the open run
  // from the open's end, not once the dialog has closed.
  std::optional<bool> finishedEarly;
  const CQXPlayerVideo::TLoadOutcome outcome = video_->Load(path, [&](CQXPlayerVideo::TLoadOutcome o) {
    finishedEarly = finishPlayFile(serial, entry, path, int(o));
  });
  if (finishedEarly) return *finishedEarly;
  return finishPlayFile(serial, entry, path, int(outcome));
}

bool TPlayer::finishPlayFile(unsigned serial, TPlayEntry *entry, const QString &path, int loadOutcome) {
  const auto outcome = CQXPlayerVideo::TLoadOutcome(loadOutcome);
  if (serial != openSerial_) {
    // Another open began while this one waited; it owns the player and the marks now.
    LogMsg("-TPlayer.PlayFile(replaced)");
    return false;
  }
  // The list may have changed meanwhile: the entry that was to play is gone or moved.
  const bool sameEntry = host_.EntryToOpen() == entry;
  if (outcome == CQXPlayerVideo::TLoadOutcome::Cancelled || !sameEntry) {
    if (outcome == CQXPlayerVideo::TLoadOutcome::Loaded) video_->TearDownGraph();
    LogMsg(sameEntry ? "-TPlayer.PlayFile(cancelled)" : "-TPlayer.PlayFile(entry gone)");
    opening_ = false;
    PlayFileBusy = 0;
    host_.SetPlayerBusy(false);
    host_.SetPlaylistBusy(false);
    host_.SetPrevNextEnabled(true);
    return false;
  }
  if (outcome == CQXPlayerVideo::TLoadOutcome::Refused) {
    Refuse(serial, path);
    return false;
  }
  if (outcome != CQXPlayerVideo::TLoadOutcome::Loaded) {
    try {
      video_->StopMedia();
    } catch (...) {
    }
    GiveUp(entry, path, "-TPlayer.PlayFile(loadmedia fail)", true);
    return false;
  }

  if ((S::FrontEnd_CaptionFromTags.get(host_.Prefs()) || S::Playlist_Tags.get(host_.Prefs())) &&
      !entry->InfoRetrieved) {
    try {
      host_.RetrieveInfo(entry);
    } catch (...) {
    }
  }
  if (entry->Missing) {
    if (TMediaSettings *ms = host_.MediaSettings()) ms->SetBroken(ms->GetFileHash(entry), true);
    GiveUp(entry, path, "-TPlayer.PlayFile(isbroken)", true);
    return false;
  }

  LogMsg("TPlayer.PlayFile: CheckForAV");
  fileName_ = path;
  if (TDirectShowHelper *f = Facade()) f->CheckForAV();
  const bool hasVideo = HasVideo();

  LogMsg("TPlayer.PlayFile: CreateVideoModel");
  TVideoPropsServices services = host_.VideoPropsServices();
  services.engine = [this] { return video_.get(); };
  host_.SetVideoModel(std::make_unique<TVideoPropsModel>(std::move(services)));

  // The key is read from the file off this thread; a file that answers slowly gets its own
  // settings once it is known.
  mediaKey_ = openKey_.serial == serial && openKey_.known ? openKey_.key : QString();
  if (openKey_.serial == serial && !openKey_.known)
    LogMsg("TPlayer.PlayFile: the file's key is not known yet: its own settings apply once it is");

  LogMsg("TPlayer.PlayFile: EnableControls");
  host_.EnableControls(true);
  host_.SetSeekBarDuration(GetMediaDuration());
  LogMsg("TPlayer.PlayFile: EnableTimer");
  host_.EnablePosTimer();

  if (TVideoPropsModel *model = host_.VideoModel()) {
    if (S::Zarar_SessionZoom.get(host_.Prefs())) model->ZoomX = model->ZoomY = host_.SessionZoom();
    model->ApplyToVideo();
  }

  LogMsg("TPlayer.PlayFile: Set playing title");
  host_.SetApplicationTitle(host_.CurrentDisplayName() + QStringLiteral(" - Velvane"));
  host_.SetTrayTip(host_.CurrentDisplayName().left(63));

  const std::int64_t duration = GetMediaDuration();
  if (S::OnOpen_AutoSeek.get(host_.Prefs()) && std::llabs(duration - OpeningRefDuration) < 5000 &&
      OpeningEndPos > 0) {
    LogMsg("TPlayer.PlayFile: OnOpen.AutoSeek");
    SetPosition(OpeningEndPos);
  }

  LogMsg("TPlayer.PlayFile: ApplyEQ");
  video_->ApplyEQ();
  LogMsg("TPlayer.PlayFile: OnOpen.Play");
  host_.ResetOpenMarks();

  // The short step after the open runs on the GUI thread once this open has returned.
  QTimer::singleShot(0, &context_, [this] { PostponedPlay(); });

  host_.AfterOpenWindowSteps(hasVideo);
  LogMsg("TPlayer.PlayFile: MapVideoWindow");
  host_.ShowVideoSizeOSD();

  if (hasVideo) LoadFoundAudio(serial);

  video_->Play();

  if (entry->IsDvd) {
    LogMsg("TPlayer.PlayFile: IsDVD");
    const int doDvd = S::OnOpen_DoDVD.get(host_.Prefs());
    if (doDvd == 1) {
      host_.ExecuteCommand(Cmd::DVDRootMenu);
    } else if (doDvd == 2) {
      const int titles = video_->GetTitlesCount();
      for (int t = 0; t < titles; ++t)
        if (video_->GetChaptersCount(t) >= 2) {
          video_->GoToChapter(0, t);
          break;
        }
    }
  }

  SetDefaultAudioLang();
  ApplyMediaSettings();
  UseSwitchedSubsStream();

  ChooseAudioStreamOnOpen(entry);

  if (S::OnOpen_SearchForSimilarFiles.get(host_.Prefs()) == 2)
    ScanFolderForSimilarFiles(entry->FullPath, entry->Name());

  host_.SetPlayerBusy(false);
  host_.SetPlaylistBusy(false);
  opening_ = false;
  PlayFileBusy = 0;
  host_.SetPrevNextEnabled(true);
  host_.RaiseAdvancedPlayList();
  DXVANote = video_->GetDXVADescription();

  if (host_.OpenPaused()) host_.CenterExecute(Cmd::Pause);
  LogMsg("-TPlayer.PlayFile");
  return true;
}

void TPlayer::UseSwitchedSubsStream() {
  if (SwitchedSubsStream >= 0 && SwitchedSubsStream != video_->GetSubsStreamIndex()) {
    LogMsgW(QStringLiteral("TPlayer.PlayFile: use SwitchedSubsStream - %1").arg(SwitchedSubsStream));
    video_->SetSubsStream(SwitchedSubsStream);
  } else {
    LogMsgW(QStringLiteral("TPlayer.PlayFile: DO NOT use SwitchedSubsStream - %1").arg(SwitchedSubsStream));
  }
}

void TPlayer::StartKey(unsigned serial, TPlayEntry *entry, const QString &path) {
  openKey_ = {serial, true, entry->MediaKey};
  TMediaSettings *ms = host_.MediaSettings();
  if (!openKey_.key.isEmpty() || !ms || !ms->KeyingEnabled() || entry->IsAddress) return;
  openKey_.known = false;
  jobs_.Run([this, serial, path] {
    const QString key = TMediaSettings::HashFile(path);
    return std::function<void()>([this, serial, path, key] { KeyKnown(serial, path, key); });
  });
}

void TPlayer::KeyKnown(unsigned serial, const QString &path, const QString &key) {
  // A later open has a key of its own. What the file left meanwhile played with were the general
  // settings, never its own: nothing of it is stored, so what was kept for it stays.
  if (serial != openKey_.serial) {
    LogMsgW(QStringLiteral("TPlayer: the key of \"%1\" came after the file was left").arg(path));
    return;
  }
  openKey_.known = true;
  openKey_.key = key;
  if (key.isEmpty()) return;
  // The entry keeps its key (the kept list stores it) while it is still the one of this path.
  if (TPlayEntry *e = host_.EntryToOpen(); e && e->FullPath == path && e->MediaKey.isEmpty()) e->MediaKey = key;
  if (serial != openSerial_ || opening_ || fileName_ != path || !mediaKey_.isEmpty()) {
    LogMsgW(QStringLiteral("TPlayer: the key of \"%1\" came after the file was left").arg(path));
    return;
  }
  LogMsgW(QStringLiteral("TPlayer: the key of \"%1\" is known now: its own settings apply").arg(path));
  mediaKey_ = key;
  ApplyMediaSettings();
  UseSwitchedSubsStream();
}

void TPlayer::StartAudioLookup(unsigned serial, TPlayEntry *entry, const QString &path) {
  openAudio_ = {serial, true, false, QString()};
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs || !S::Sound_ExternalFolders_Use.get(prefs)) return;
  LogMsg("TPlayer.PlayFile: Get into folders with external sounds");
  QStringList dirs;
  try {
    prefs->WithDocument([&](pugi::xml_node root) {
      pugi::xml_node folders = S::FindList(root, S::Sound_ExternalFolders_List);
      for (pugi::xml_node n = folders.first_child(); n; n = n.next_sibling()) {
        if (!S::IsListItem(n, S::Sound_ExternalFolders_List)) continue;
        pugi::xml_attribute dir = CXMLPrefs::FindAttribute(n, QStringLiteral("dir"));
        dirs << QString::fromUtf8(dir.value());
      }
      return 0;
    });
  } catch (...) {
    return;
  }
  openAudio_.known = false;
  jobs_.Run([this, serial, path, dirs, name = entry->Name()] {
    const QString mediaFolder = QFileInfo(path).absolutePath();
    QString found;
    for (QString dir : dirs) {
      dir.replace(u'\\', u'/');
      QString folder;
      if (dir.startsWith(u'.'))
        folder = mediaFolder + dir.mid(1);
      else if (QDir::isAbsolutePath(dir))
        folder = dir;
      if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
      found = TSystemHelper::FindSameNameFile(folder, name);
      if (!found.isEmpty()) break;
    }
    return std::function<void()>([this, serial, path, found] { AudioFound(serial, path, found); });
  });
}

void TPlayer::LoadFoundAudio(unsigned serial) {
  if (serial != openAudio_.serial) return;
  openAudio_.wanted = true;
  if (!openAudio_.known) {
    LogMsg("TPlayer.PlayFile: the folders of external sounds are still looked through");
    return;
  }
  if (!openAudio_.found.isEmpty()) video_->LoadExternalAudio(openAudio_.found);
}

void TPlayer::AudioFound(unsigned serial, const QString &path, const QString &found) {
  if (serial != openAudio_.serial) return;
  openAudio_.known = true;
  openAudio_.found = found;
  // Loaded late only into the file it was looked for, once that file came to loading it.
  if (!openAudio_.wanted || found.isEmpty() || serial != openSerial_ || opening_ || fileName_ != path) return;
  video_->LoadExternalAudio(found);
}

void TPlayer::SetDefaultAudioLang() {
  LogMsg("+TPlayer.SetDefaultAudioLang");
  const QStringList langs = CQXPlayerVideo::PreferredAudioLangs(host_.Prefs());
  if (langs.isEmpty()) {
    LogMsg(" NodeCount < 1");
  } else {
    const int count = video_->GetAudioStreamsCount();
    for (int i = 0; i < count; ++i) {
      const QString name = video_->GetAudioStreamName(i);
      const bool match = std::any_of(langs.begin(), langs.end(), [&](const QString &l) {
        return StreamNameHasLanguage(name, l);
      });
      if (match) {
        LogMsgW(QStringLiteral(" SetAudioStream: %1 (%2)").arg(i).arg(name));
        video_->SetAudioStream(i);
        break;
      }
    }
  }
  LogMsg("-TPlayer.SetDefaultAudiolang");
}

void TPlayer::ApplyMediaSettings() {
  LogMsg("+TPlayer.ApplyMediaSettings");
  TMediaSettings *ms = host_.MediaSettings();
  CXMLPrefs *prefs = host_.Prefs();
  auto finish = [&] {
    if (host_.PlaylistBusy()) host_.ExecuteCommand(Cmd::OSDInfo);
    LogMsg("-TPlayer.ApplyMediaSettings");
  };
  if (mediaKey_.isEmpty() || !ms || !prefs) {
    LogMsg(" FileHash64K is NULL");
    finish();
    return;
  }
  if (!ms->FindOrAddNode(mediaKey_)) {
    LogMsgW(QStringLiteral(" GetInfo failed for FileHash64k: \"%1\"").arg(mediaKey_));
    finish();
    return;
  }
  const std::int64_t minDur = std::int64_t(S::Media_MinMediaDur.get(host_.Prefs())) * 1000;
  const std::int64_t dur = GetMediaDuration();
  ms->SetDuration(mediaKey_, dur);

  const bool seekLast = S::OnOpen_SeekLastPos.get(host_.Prefs());
  const bool repeatOne = host_.IsRepeatOneFile();
  if (seekLast && dur > 0 && (dur > minDur || S::Zarar_RamVirtual.get(host_.Prefs())) && !repeatOne) {
    try {
      const QString stored = ms->Value(mediaKey_, "PlayPos");
      LogMsgW(QStringLiteral(" PlayPos is \"%1\"").arg(stored));
      if (!stored.isEmpty()) {
        LogMsg(" Seeking to last position");
        std::int64_t pos = std::max<std::int64_t>(0, stored.toLongLong());
        if (pos + 7000 >= dur && S::OnDone_Rewind.get(host_.Prefs())) pos = 0;
        SetPosition(pos);
      }
    } catch (...) {
    }
  } else {
    LogMsgW(QStringLiteral(" Unable to seek to last position(curdur: %1, MinDur: %2, IsRepeatOneFile: %3, "
                           "SeekLastPos: %4)")
                .arg(dur)
                .arg(minDur)
                .arg(BoolText(repeatOne), BoolText(seekLast)));
  }

  TDirectShowHelper *facade = Facade();
  auto resetBCS = [&] {
    if (facade && !S::Video_BCS_SaveBCS.get(host_.Prefs())) facade->SetBCS(0, 100, 150);
  };
  if (!S::OnOpen_ApplySettings.get(host_.Prefs())) {
    finish();
    resetBCS();
    return;
  }

  if (!fileName_.isEmpty() && facade) {
    const QString bcs = ms->Value(mediaKey_, "BCS");
    if (!bcs.isEmpty()) {
      const int b = int(TSystemHelper::GetCommaField(bcs, 0));
      const int c = int(TSystemHelper::GetCommaField(bcs, 1));
      const int s = int(TSystemHelper::GetCommaField(bcs, 2));
      if (!(b == 0 && c == 100 && s == 150)) facade->SetBCS(b, c, s);
    } else {
      resetBCS();
    }
  }

  if (TVideoPropsModel *model = host_.VideoModel()) {
    const QString zoom = ms->Value(mediaKey_, "Zoom");
    if (!zoom.isEmpty()) {
      LogMsg(" Applying Zoom");
      const QPoint p = TSystemHelper::StrToPoint(zoom);
      model->SetZoom(p.x(), p.y());
    }
    const QString ar = ms->Value(mediaKey_, "AR");
    const qsizetype colon = ar.indexOf(u':');
    if (colon > 0) {
      bool okX = false, okY = false;
      const int x = ar.left(colon).trimmed().toInt(&okX);
      const int y = ar.mid(colon + 1).trimmed().toInt(&okY);
      if (okX && okY) {
        LogMsg(" Applying Aspect Ratio");
        SetAspectRatioMode(model, host_.VideoPropsServices(), x, y);
      }
    }
  }

  const QString soundEx = ms->Value(mediaKey_, "SoundStreamEx");
  if (!soundEx.isEmpty()) {
    LogMsgW(QStringLiteral(" Set SoundStreamEx - \"%1\"").arg(soundEx));
    try {
      video_->LoadExternalAudio(soundEx);
    } catch (...) {
    }
  }

  bool okStream = false;
  const int stream = ms->Value(mediaKey_, "SoundStream").toInt(&okStream);
  if (okStream && stream >= 0) {
    LogMsgW(QStringLiteral(" Set SoundStream - %1").arg(stream));
    video_->SetAudioStream(stream);
  }

  // The kept subtitle comes back only as far as the loading switches allow: a kept file with the
  // files beside the media, a kept stream with the streams inside it, neither with "load no
  // subtitles".
  const QString subs = ms->Value(mediaKey_, "SubsStream");
  const bool subsLoaded = S::Subtitles_Loading_Idx.get(prefs) != 1;
  const bool keptFile = !subs.isEmpty() && QFileInfo(subs).isFile();
  if (!subs.isEmpty() && subsLoaded &&
      (keptFile ? S::Subtitles_Loading_External.get(prefs) : S::Subtitles_Loading_Embedded.get(prefs))) {
    try {
      if (keptFile) {
        const QString wanted = QFileInfo(subs).fileName().toLower();
        const int count = video_->GetSubsStreamsCount();
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
          if (QFileInfo(video_->GetSubsStreamName(i, true)).fileName().toLower() == wanted) found = i;
        if (found >= 0) {
          SwitchedSubsStream = found;
        } else {
          LogMsgW(QStringLiteral(" Use External Sub - ") + subs);
          if (video_->LoadExternalSubs(subs)) SwitchedSubsStream = video_->GetSubsStreamsCount() - 1;
        }
      } else {
        bool ok = false;
        const int index = subs.toInt(&ok);
        if (ok && index >= 0 && index < video_->GetSubsStreamsCount()) {
          LogMsgW(QStringLiteral(" Use Embedded Sub - %1").arg(index));
          video_->SetSubsStream(index);
        }
      }
    } catch (...) {
    }
  }

  const QString delay = NormalizeValueText(ms->Value(mediaKey_, "SoundDelay"));
  TAudioParams params = video_->AudioParams();
  params.ShiftMs = delay.toInt();
  video_->AudioParams().ShiftMs = params.ShiftMs;
  video_->SetAudioParams(params);

  host_.ExecuteCommand(Cmd::OSDInfo);
  LogMsg("-TPlayer.ApplyMediaSettings");
}

void TPlayer::SaveMediaSettings() {
  LogMsg("+TPlayer.SaveMediaSettings");
  TMediaSettings *ms = host_.MediaSettings();
  if (mediaKey_.isEmpty() || !ms) {
    LogMsg(" FileHask64K is null");
    return;
  }
  // Resumed 5 s before where it stopped, never before the start.
  const std::int64_t playPos = std::max<std::int64_t>(0, GetPosition() - 5000);
  LogMsgW(QStringLiteral(" PlayPos = %1").arg(playPos));
  ms->SetPlayPos(mediaKey_, playPos);

  if (!fileName_.isEmpty()) {
    LogMsg(" GetBCS");
    const bool neutral = VideoBrightness == 0 && VideoContrast == 100 && VideoSaturation == 150;
    ms->SetBCS(mediaKey_, neutral ? QString()
                                  : TSystemHelper::JoinInts(u',', {VideoBrightness, VideoContrast,
                                                                   VideoSaturation}));
  }
  if (TVideoPropsModel *model = host_.VideoModel()) {
    LogMsg(" Zoom & AR");
    ms->SetZoom(mediaKey_, model->ZoomX == 100 && model->ZoomY == 100
                               ? QString()
                               : TSystemHelper::PointToStr(QPoint(model->ZoomX, model->ZoomY)));
    ms->SetAR(mediaKey_, model->AspectX == 0 && model->AspectY == 0
                             ? QString()
                             : QStringLiteral("%1:%2").arg(model->AspectX).arg(model->AspectY));
  }
  if (video_) {
    LogMsg(" SoundStream & SubsStream");
    try {
      if (video_->GetAudioStreamsCount() >= 2) {
        const int index = video_->GetAudioStreamIndex();
        LogMsgW(QStringLiteral("  ->Audio Stream Index: %1").arg(index));
        ms->SetSoundStream(mediaKey_, QString::number(index < 0 ? -1 : index));
      }
      if (!ExternalAudioFile.isEmpty() && QFileInfo(ExternalAudioFile).isFile()) {
        LogMsgW(QStringLiteral("  ->External Audio Stream: ") + ExternalAudioFile);
        ms->SetSoundStreamEx(mediaKey_, ExternalAudioFile);
        ExternalAudioFile.clear();
      }
      // The delay is kept for every file, whatever its number of audio streams.
      const int shift = video_->GetAudioShift();
      ms->SetSoundDelay(mediaKey_, shift != 0 ? QString::number(shift) : QString());

      const QString subsFile = video_->GetExternalSubsFileName();
      const int subsCount = video_->GetSubsStreamsCount();
      if (!subsFile.isEmpty() && QFileInfo(subsFile).isFile() && subsCount > 0) {
        LogMsgW(QStringLiteral("  ->subs_t: ") + subsFile);
        ms->SetSubsStream(mediaKey_, subsFile);
      } else if (subsCount == 0) {
        LogMsg(" Nothing to save to SubsStream");
        ms->SetSubsStream(mediaKey_, QString());
      } else {
        const int current = video_->GetSubsStreamIndex();
        ms->SetSubsStream(mediaKey_, current > 0 ? QString::number(current) : QString());
      }
    } catch (...) {
      LogMsg(" SoundStream & SubsStream -- FAIL");
    }
  }
  LogMsg("-TPlayer.SaveMediaSettings");
}

void TPlayer::ChooseAudioStreamOnOpen(TPlayEntry *entry) {
  const int sas = SwitchedAudioStream;
  const bool rss = S::Sound_RememberStreamSwitch.get(host_.Prefs());
  CXMLPrefs *prefs = host_.Prefs();
  const int ds = prefs && S::Sound_DefaultStream.exists(prefs)
                     ? S::Sound_DefaultStream.get(host_.Prefs())
                     : -1;
  if ((sas >= 0 && rss) || ds >= 0) {
    LogMsg("TPlayer.PlayFile: RememberStreamSwitch SET");
    const int count = video_->GetAudioStreamsCount();
    int index = 0;
    if (ds >= 0) {
      index = ds - 1;
      // A negative index (DS 0) names no stream; the engine ignores it.
      video_->SetAudioStream(index > 5 ? video_->GetExternalAudioIndex() : index);
      LogMsgW(QStringLiteral("   use DefaultStream: %1").arg(index));
    }
    if (sas >= 0 && rss) {
      try {
        if (host_.TextSimilarity(SwitchedAudioFile, entry->FullPath) > 35) {
          index = sas;
          LogMsgW(QStringLiteral("   use RememberStreamSwitch: %1").arg(sas));
        }
      } catch (...) {
        index = 0;
      }
    }
    // The engine wraps an index past the last stream to the first.
    if (index <= count) video_->SetAudioStream(index);
  } else {
    LogMsgW(QStringLiteral("TPlayer.PlayFile: RememberStreamSwitch NOT SET (SAS: %1, RSS: %2, DS: %3)")
                .arg(sas)
                .arg(BoolText(rss))
                .arg(ds));
  }
}

void TPlayer::PostponedPlay() {
  if (fileName_.isEmpty()) return;
  LogMsg("+TPlayer.PlayFile: PostponedPlay");
  host_.AddToMediaHistory(fileName_);
  LogMsg(" TPlayer.PlayFile: PostponedPlay - Misc");
  const bool hidden = !S::Subtitles_Show.get(host_.Prefs());
  host_.UpdatePrevNextButtons();
  LogMsg(" TPlayer.PlayFile: PostponedPlay - Subtitles");
  try {
    if (video_) video_->ShowSubtitles(hidden);
    if (video_) video_->ShowRefusedSubtitle();
  } catch (...) {
  }
  LogMsg(" TPlayer.PlayFile: PostponedPlay - SetVolume");
  host_.ApplyVolume(false);
  LogMsg("-TPlayer.PlayFile: PostponedPlay");
}

void TPlayer::ScanFolderForSimilarFiles(const QString &entryPath, const QString &entryName) {
  const QString folder = QFileInfo(entryPath).absolutePath();
  // The listing runs on a worker; the names are judged and added on the GUI thread.
  auto *watcher = new QFutureWatcher<QStringList>(&context_);
  QObject::connect(watcher, &QFutureWatcher<QStringList>::finished, &context_,
                   [this, watcher, folder, entryName] {
                     const QStringList names = watcher->result();
                     watcher->deleteLater();
                     const bool audioToo = S::OnOpen_ProcessAudioFiles.get(host_.Prefs());
                     for (const QString &name : names) {
                       if (name == entryName) continue;
                       if (host_.IsVideoFile(name) || (audioToo && host_.IsAudioFile(name)))
                         host_.AddEntry(QDir(folder).filePath(name));
                     }
                   });
  watcher->setFuture(QtConcurrent::run(qx::platform::LongJobPool(), [folder] { return qx::platform::listFolder(folder, true, false); }));
}
