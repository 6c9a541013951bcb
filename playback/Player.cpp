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
#include "playlist/PlayEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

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

void TPlayer::GiveUp(TPlayEntry *entry, const QString &path, const char *logLine, bool osd, const QString &why) {
  LogMsg(logLine);
  if (entry) entry->Missing = true;
  host_.SetPlayerBusy(false);
  host_.SetPlaylistBusy(false);
  // After the busy marks are off: the display says nothing while the playlist is switching,
  // and the user must hear that the file could not be opened.
  if (osd) {
    const QString said = !why.isEmpty() ? why : host_.Translate(QStringLiteral("Error.CantOpen")) + QStringLiteral(": ") + TSystemHelper::MessageName(path);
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
  late_.Begin();
  openEnd_ = TOpenEnd{};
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
  // The file's key and the look for its sound track are read once the file has answered the
  // open's first reads: a file that does not answer holds no more readers than that one.
  key_ = entry->MediaKey;
  foundAudio_ = QString();
  audioWanted_ = false;
  const auto answered = [this, entry, path] {
    if (host_.EntryToOpen() != entry) return;  // the list changed meanwhile
    StartKey(entry, path);
    StartAudioLookup(entry, path);
  };

  // When a dialog opened meanwhile still waits for its answer, the steps after the open run
  // from the open's end, not once the dialog has closed.
  std::optional<bool> finishedEarly;
  // Whether the file is there is asked on the open's worker: a share that stopped answering
  // holds that question too.
  const CQXPlayerVideo::TLoadOutcome outcome = video_->Load(path, [&](CQXPlayerVideo::TLoadOutcome o) {
    finishedEarly = finishPlayFile(serial, entry, path, int(o));
  }, !entry->IsAddress, answered);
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
  if (outcome == CQXPlayerVideo::TLoadOutcome::Missing) {
    host_.RequestMissingCheck();
    host_.Alert(TSystemHelper::UnplayableFileText(path, [this](const QString &key) { return host_.Translate(key); }));
    GiveUp(entry, path, "-TPlayer.PlayFile(not found)", false);
    return false;
  }
  if (outcome == CQXPlayerVideo::TLoadOutcome::NotAnswering) {
    const QString said = CQXPlayerVideo::FormatLangText(host_.Translate(QStringLiteral("OSD.FileNotAnswering")),
                                                        {TSystemHelper::MessageName(video_->Unanswered())});
    // Not marked missing: the file may answer again, and asking whether it is there would hold
    // the window as long as the share does not answer.
    GiveUp(nullptr, path, "-TPlayer.PlayFile(not answering)", true, said);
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
  mediaKey_ = key_.value_or(QString());
  if (!key_) LogMsg("TPlayer.PlayFile: the file's key is not known yet: its own settings apply once it is");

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

  if (hasVideo) LoadFoundAudio();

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
  // What a result that comes late leaves alone is what changed after this.
  openEnd_ = stateNow();
  LogMsg("-TPlayer.PlayFile");
  return true;
}

void TPlayer::PlayedAfterOpen() {
  if (openEnd_.known && !opening_) openEnd_ = stateNow();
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
  // The listing is a read of the media's folder; the names are judged and added on the GUI
  // thread, while the file it was listed for is still the current one.
  const bool queued = late_.Read<QStringList>([folder] { return qx::platform::listFolder(folder, true, false); },
                                              [this, folder, entryName](QStringList names) {
                                                const bool audioToo = S::OnOpen_ProcessAudioFiles.get(host_.Prefs());
                                                for (const QString &name : names) {
                                                  if (name == entryName) continue;
                                                  if (host_.IsVideoFile(name) || (audioToo && host_.IsAudioFile(name)))
                                                    host_.AddEntry(QDir(folder).filePath(name));
                                                }
                                              });
  if (!queued) LogMsgW(QStringLiteral("!TPlayer: %1: not looked through: %2").arg(QLatin1String(qx::platform::MediaReadRefusal()), folder));
}
