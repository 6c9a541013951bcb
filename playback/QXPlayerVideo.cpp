// The media engine's player: binding the renderer library, its set-up, audio and subtitle
// records, playing and stopping, position and seeking, rate, and the engine's notices. Opening a
// file is in QXPlayerVideoOpen.cpp.
#include "playback/QXPlayerVideo.h"

#include "core/HwDecoderValues.h"

#include "core/CommandCatalogue.h"
#include "core/Modules.h"
#include "playback/RendererPreload.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "playback/WindowPace.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <limits>

namespace S = qx::settings;

QString SubtitleToLoad;
QString PreviousSubtitle;
// The entry at whose end SeekForward last asked for the next one, so holding the key down there
// asks once. It starts as "0" and not empty, because an entry's name can be empty and would then
// seem already handled.
QString LastEndSeekName = QStringLiteral("0");

namespace {

const char *const kUnableFixedText =
    "Unable to initialize KMRenderer.dll! Seems like you processor DOES NOT support SSE2/SEE3!";
const char *const kUnableAlert = "Unable to initialize KMRenderer.dll!";

// Positions this close are the same spot: after a seek the library may report the place
// where sound restarts, up to an audio frame away from the picture's time.
constexpr std::int64_t kSameSpotMs = 50;

}  // namespace

// The host is not owned and must outlive the player, whose destructor still calls it through
// StopMedia.
CQXPlayerVideo::CQXPlayerVideo(TPlayerVideoHost *host) : host_(host) {
  Q_ASSERT(host_);
  if (Modules().whenRendererPreloadEnds) {
    // The library still loads ahead: the player takes it once it is loaded, or when it is
    // first needed, whichever comes first. Until then lists and windows go on without it.
    bindPending_ = true;
    // The callback may run after the player is gone; the weak pointer shows that before `this` is
    // touched.
    Modules().whenRendererPreloadEnds([this, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.expired()) Lib();
    });
    return;
  }
  Bind();
}

// The pending mark is dropped first, whatever comes of the binding. A failure ends in a request to
// close the main window.
void CQXPlayerVideo::Bind() {
  bindPending_ = false;
  if (!InitRenderer()) {
    host_->Alert(QString::fromLatin1(kUnableAlert));
    host_->CloseMainWindow();
    return;
  }
  // Colours set before the library was there were only noted; they are applied now, and the mark
  // is cleared in the same step so this happens once.
  if (std::exchange(colorsPending_, false)) ApplyVideoBCS();
}

// The order matters: a running open is given up, then the file is stopped and saved while the
// library can still be called. The table of entry points goes before the library its addresses lie
// in.
CQXPlayerVideo::~CQXPlayerVideo() {
  CancelOpen();
  StopMedia();
  builder_.reset();
  library_.reset();
}

bool CQXPlayerVideo::LoadRendererModule() {
  library_.reset();
  // A load begun ahead ends first; this load then finds the library mapped.
  const std::shared_ptr<void> loadedAhead =
      Modules().awaitRendererPreload ? Modules().awaitRendererPreload() : nullptr;
  // Kept in a local until a load succeeds, so library_ is either a loaded library or null.
  auto lib = std::make_unique<qx::platform::DynamicLibrary>();
  const QString beside = RendererLibraryBesideProgram();
  bool loaded = QFileInfo::exists(beside) && lib->load(beside);
  if (!loaded) {
    // The error is logged only for a file that exists but does not load. A missing one is no
    // failure, as the plain name is tried next.
    if (QFileInfo::exists(beside))
      LogMsgW(QStringLiteral("!") + beside + QStringLiteral(": ") + lib->errorString());
    loaded = lib->load(QString::fromLatin1(KM_RENDERER_LIBRARY_NAME));
  }
  if (!loaded) {
    LogMsgW(QStringLiteral("!KMRenderer.dll not loaded: ") + lib->errorString());
    return false;
  }
  library_ = std::move(lib);
  LogMsg(" ...KMRenderer.dll loaded SUCCESSFULLY");
  return true;
}

// A library already held is not loaded again. Both failures, no library and a missing export, end
// in the same message and a false result.
bool CQXPlayerVideo::InitRenderer() {
  if (!library_) LoadRendererModule();
  if (library_) {
    LogMsg("KMRenderer.dll proceed successfully");
    QStringList missing;
    const qx::platform::DynamicLibrary *lib = library_.get();
    builder_ = ResolveEntryPoints([lib](const char *name) { return lib->symbol(name); }, &missing);
    if (builder_) return true;
    for (const QString &name : missing)
      LogMsgW(QStringLiteral("!KMRenderer.dll lacks the export ") + name);
    library_.reset();  // a partial table is never used
  }
  // Before the core exists there are no language texts, so the built-in English one is shown.
  const QString text = host_->CoreExists()
                           ? host_->Translate(QStringLiteral("UnableToInitializeKMRend"))
                           : QString::fromLatin1(kUnableFixedText);
  qx::platform::dialogs().message(nullptr, text, QString(), qx::platform::DialogIcon::None,
                                  {qx::platform::DialogButton::Ok},
                                  qx::platform::DialogButton::Ok);
  host_->CloseMainWindow();
  return false;
}

// Reads up to the first zero unit; null gives an empty text. Pass bounded = false only for a text
// that is sure to be terminated, as nothing else then stops the loop.
QString CQXPlayerVideo::TextFromBuffer(const char16_t *text, bool bounded) {
  if (!text) return QString();
  qsizetype n = 0;
  const qsizetype limit = bounded ? KM_TEXT_BUFFER_UNITS : std::numeric_limits<qsizetype>::max();
  while (n < limit && text[n] != 0) ++n;
  if (bounded && n == limit) --n;  // unterminated: the last unit stands for the terminator
  return QString::fromUtf16(text, n);
}

// --- Records -------------------------------------------------------------------------

void CQXPlayerVideo::InitSetupParams() {
  // Without settings nothing changes: setup_ stays as it was and the generation does not advance.
  CXMLPrefs *prefs = Prefs();
  if (!prefs) return;
  // The panel's handle is asked for while it is 0 and kept after that.
  if (!videoWindow_) videoWindow_ = host_->VideoPanelHandle();
  // Runs from 1 to the mask's value and then back to 1: mask % mask + 1 is 1. It skips 0, which
  // NoticeCode reads as a notice that concerns no one file.
  generation_ = generation_ % KM_NOTIFY_GENERATION_MASK + 1;
  TSetupInputs in;
  in.mainWindow = host_->MainWindowHandle();
  in.videoWindow = videoWindow_;
  const QString data = host_->DataDir();
  // No log in a data folder the player does not write to (not the user's alone).
  if (qx::platform::writesRefusedFor(data).isEmpty()) in.logPath = QDir(data).filePath(QStringLiteral("QX_video.log"));
  in.logOpen = SessionLogOpen.load();
  in.codecFile = QDir(data).filePath(QStringLiteral("QX.xml"));
  in.mediaPath = fileName_;
  in.generation = generation_;
  const THwDecoderValues hw = HwDecoderValues::Read();
  in.hwCompatCheck = hw.compatCheck;
  in.hwOffForSD = hw.offForSD;
  FillRendererSetup(setup_, *prefs, in, setupTexts_, blockedFilters_, customFilters_);
}

TCodecChoice CQXPlayerVideo::ReadCodecChoice(const QString &group, const QString &item) {
  CXMLPrefs *prefs = Prefs();
  if (!prefs) return TCodecChoice{};
  TCodecChoiceReader reader;
  // Loaded anew at each call, so a choice written to the file since the last call is seen.
  reader.Load(QDir(host_->DataDir()).filePath(QStringLiteral("QX.xml")));
  return reader.Choice(*prefs, group, item, setupTexts_);
}

// Builds the record from the current settings and sends it at once; without settings the library
// keeps what it had.
void CQXPlayerVideo::SetSubsPrefs() {
  LogMsg("+CQXPlayerVideo.SetSubsPrefs");
  CXMLPrefs *prefs = Prefs();
  if (prefs) {
    LogMsg(" Set params");
    TRecordTexts texts;
    const TSubsParams params = BuildSubsParams(*prefs, host_->SubsDebug(), texts);
    LogMsg(" Call SubsSetPrms(subsParams)");
    SetSubsParams(params);
  }
  LogMsg("-CQXPlayerVideo.SetSubsPrefs");
}

void CQXPlayerVideo::SetSubsParams(const TSubsParams &params) {
  if (!Lib()) return;
  // The library takes a pointer it may write through; the copy keeps the caller's record
  // unchanged.
  TSubsParams copy = params;
  Lib()->Lib_Subs_SetParams(&copy);
}

void CQXPlayerVideo::SetAudioParams(const TAudioParams &params) {
  if (!Lib()) return;
  TAudioParams copy = params;
  Lib()->Lib_Sound_SetParams(&copy);
}

void CQXPlayerVideo::SetDVDLangs(const QString &audio, const QString &subtitles,
                                 const QString &menu) {
  if (!Lib()) return;
  // The three texts need names: c_str() points into them, and they have to last until the library
  // returns.
  const std::u16string a = WideText(audio), s = WideText(subtitles), m = WideText(menu);
  Lib()->Lib_DVD_SetDefaultLangs(a.c_str(), s.c_str(), m.c_str());
}

// No settings give an empty list, on which TPlayer's SetDefaultAudioLang leaves the stream alone.
QStringList CQXPlayerVideo::PreferredAudioLangs(CXMLPrefs *prefs) {
  QStringList langs;
  if (prefs)
    prefs->WithDocument([&](pugi::xml_node root) {
      pugi::xml_node node = S::FindList(root, S::Sound_DefaultAudioLang_List);
      for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        langs << QString::fromUtf8(CXMLPrefs::FindAttribute(c, QStringLiteral("langstr")).value());
      return 0;
    });
  return langs;
}

// --- Play, stop ----------------------------------------------------------------------

void CQXPlayerVideo::Play() {
  // Counted even when there is no library. TPlayer compares this count with the one at the open's
  // end, and any difference keeps a late position from being applied.
  ++changes_.moves;
  if (Lib()) Lib()->Lib_Playback_SetState(KM_STATE_PLAYING);
}

void CQXPlayerVideo::Pause() {
  ++changes_.moves;
  if (Lib()) Lib()->Lib_Playback_SetState(KM_STATE_PAUSED);
}

void CQXPlayerVideo::TearDownGraph() {
  if (!Lib()) return;
  // This pair of calls encloses the stop alone; a return added between them would leave the first
  // one in force.
  SetFPUControlWord(true);
  LogMsg(" Set psStopped state");
  Lib()->Lib_Playback_SetState(KM_STATE_STOPPED);
  SetFPUControlWord(false);
  LogMsg(" Trying CleanUp");
  Lib()->Lib_System_CleanUp();
}

void CQXPlayerVideo::StopMedia() {
  if (!FileLoaded()) {
    // Stopping while a file opens abandons the open.
    CancelOpen();
    return;
  }
  host_->BeforeStop();
  LogMsg("+CQXPlayerVideo.StopMedia");
  if (Lib()) {
    // Saving comes before the graph is torn down, since the position, streams and delay are read
    // from it. AfterStop comes last because it resets the window for a player without a file.
    host_->SaveBeforeStop();
    TearDownGraph();
    LogMsg(" RefreshPlaylistButtons");
    host_->AfterStop();
  }
  LogMsg("-CQXPlayerVideo.StopMedia");
}

int CQXPlayerVideo::GetState() {
  // The speed-play button goes before the library's answer, so while it is down a paused file is
  // not reported as paused either.
  if (host_->SpeedPlayDown()) return KM_STATE_SPEED_PLAY;
  if (!Bound()) return KM_STATE_STOPPED;
  std::int32_t state = 0;
  Bound()->Lib_Playback_GetState(&state);
  return state;
}

std::int64_t CQXPlayerVideo::GetPosition() {
  if (!Bound()) return 0;
  std::int64_t pos = 0;
  Bound()->Lib_Playback_GetPosition(&pos);
  return pos;
}

std::int64_t CQXPlayerVideo::GetDuration() {
  if (!Bound()) return 0;
  std::int64_t dur = 0;
  Bound()->Lib_Playback_GetDuration(&dur);
  return dur;
}

// --- Seeking -------------------------------------------------------------------------

std::int64_t CQXPlayerVideo::ClampTarget(std::int64_t target, bool *atEnd) {
  const std::int64_t duration = GetDuration();
  // A duration of 0 means the library cannot tell: no end to clamp to or to stop at.
  const bool known = duration > 0;
  // With a duration of 60000, -500 becomes 0 and 70000 becomes 60000, which counts as the end when
  // a file is loaded. With an unknown duration 70000 stays and is never the end.
  if (target < 0) target = 0;
  if (known && target > duration) target = duration;
  *atEnd = known && target >= duration && FileLoaded();
  return target;
}

void CQXPlayerVideo::ShowSeekText(std::int64_t position) {
  const std::int64_t duration = GetDuration();
  // Up to one second of duration or position counts as 0 per cent, which also keeps a duration of
  // 0 out of the division. The result is cut, not rounded: 60000 of 90000 gives 66.
  const int percent = (duration <= 1000 || position <= 1000)
                          ? 0
                          : static_cast<int>(100.0 / static_cast<double>(duration) *
                                             static_cast<double>(position));
  QString text = host_->Translate(QStringLiteral("OSD.Seek")) + QStringLiteral(": ") +
                 host_->FormatTime(position);
  if (host_->ShowTotalTime()) text += QStringLiteral(" / ") + host_->FormatTime(duration);
  text += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
  host_->ShowOSD(text);
}

// Used after a second jump: the text is shown again only if that jump ended somewhere other than
// the position already on display.
void CQXPlayerVideo::ShowSeekTextIfMoved(std::int64_t shown) {
  const std::int64_t now = GetPosition();
  if (now != shown) ShowSeekText(now);
}

void CQXPlayerVideo::SetPosition(std::int64_t target) {
  if (!Lib()) return;
  ++changes_.moves;
  bool atEnd = false;
  target = ClampTarget(target, &atEnd);
  // A seek to the end is dropped here, whereas SeekForward and SeekBackward go on to the next
  // entry.
  if (atEnd) return;
  // A seek the library refuses (nothing open) announces nothing.
  if (FAILED(Lib()->Lib_Playback_SetPosition(target, 0))) return;
  // The position is read back, because the library may land beside the target.
  ShowSeekText(GetPosition());
  if (host_->SeekKeyDouble()) Lib()->Lib_Playback_SetPosition(target, 0);
}

void CQXPlayerVideo::SeekForward(std::int64_t target) {
  if (!Lib()) return;
  ++changes_.moves;
  bool atEnd = false;
  target = ClampTarget(target, &atEnd);
  if (atEnd) {
    const QString name = host_->PlayingEntryName();
    // Repeated seeks at the end of one entry ask for the next one once; only another entry's name
    // opens the way again.
    if (name != LastEndSeekName) {
      LastEndSeekName = name;
      host_->PlayNextEntry();
    }
    return;
  }
  const std::int64_t old = GetPosition();
  // The position may already be past the target, and the jump would then go back; with
  // SeekKeyMaxTest on it is left out.
  if (old > target && host_->SeekKeyMaxTest()) return;
  // Key frames are used while paused, whatever the setting says.
  const bool key = GetState() == KM_STATE_PAUSED || host_->SeekKeyFrame();
  if (FAILED(Lib()->Lib_Playback_JumpForward(target, Flag(key)))) return;
  const std::int64_t now = GetPosition();
  ShowSeekText(now);
  // With old = 10000 and target = 15000, a landing at 10040 is within the 50 ms of the same spot,
  // so the exact jump follows. A landing at 12000 is accepted.
  if (now <= old + kSameSpotMs && old < target) {
    // The key frame before the target is not after the position (key frames far apart): the
    // jump stayed or went back. Exact instead.
    Lib()->Lib_Playback_JumpForward(target, KM_FALSE);
    ShowSeekTextIfMoved(now);
  } else if (host_->SeekKeyDouble()) {
    // The repeat follows the setting alone: for a paused file with the setting off, the first jump
    // goes to a key frame and this one is exact.
    Lib()->Lib_Playback_JumpForward(target, Flag(host_->SeekKeyFrame()));
    ShowSeekTextIfMoved(now);
  }
}

void CQXPlayerVideo::SeekBackward(std::int64_t target) {
  if (!Lib()) return;
  ++changes_.moves;
  bool atEnd = false;
  target = ClampTarget(target, &atEnd);
  if (atEnd) {
    // A target still at or past the end after going back also moves to the next entry, here
    // without the test of the name.
    host_->PlayNextEntry();
    return;
  }
  const std::int64_t old = GetPosition();
  const bool key = GetState() == KM_STATE_PAUSED || host_->SeekKeyFrame();
  if (FAILED(Lib()->Lib_Playback_JumpBackward(target, Flag(key)))) return;
  const std::int64_t now = GetPosition();
  ShowSeekText(now);
  // The mirror of SeekForward: with old = 10000 and target = 5000, a landing at 9960 is not below
  // 9950, so the exact jump follows.
  if (now >= old - kSameSpotMs && old > target) {
    // The jump did not go back: exact instead.
    Lib()->Lib_Playback_JumpBackward(target, KM_FALSE);
    ShowSeekTextIfMoved(now);
  } else if (host_->SeekKeyDouble()) {
    Lib()->Lib_Playback_JumpBackward(target, Flag(host_->SeekKeyFrame()));
    ShowSeekTextIfMoved(now);
  }
}

float CQXPlayerVideo::GetRate() {
  if (!Bound()) return 0.0f;
  float rate = 0.0f;
  Bound()->Lib_Playback_GetRate(&rate);
  return rate;
}

// Does not raise changes_.moves, so a change of speed alone does not hold back a late kept
// position. A rate of 1.5 is shown as "x1.5".
void CQXPlayerVideo::SetRate(bool showOsd, float rate) {
  if (!Lib()) return;
  Lib()->Lib_Playback_SetRate(rate);
  if (showOsd)
    host_->ShowOSD(host_->Translate(CommandLangKey(Cmd::SpeedPlay)) + QStringLiteral(": ") +
                   QString::asprintf("x%1.1f", static_cast<double>(rate)));
}

void CQXPlayerVideo::FrameStep(int count) {
  // A frame step moves the position too, so it counts like a seek.
  ++changes_.moves;
  if (Lib()) Lib()->Lib_Playback_FrameStep(count);
}

void CQXPlayerVideo::UpdateVideoPosition() {
  if (Lib()) Lib()->Lib_Video_UpdatePosition();
}

void CQXPlayerVideo::DisplayModeChanged() {
  if (Lib()) Lib()->Lib_Video_DisplayModeChanged();
}

// Hands back the same table in every case; its work is to tell the library whether calls may wait.
// A library without that entry, or a call from a thread other than the application's, leaves the
// setting alone.
TGraphBuilder *CQXPlayerVideo::paced(TGraphBuilder *table) {
  if (!table || !table->Lib_System_SetCallsWait) return table;
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return table;
  qx::windowpace::watch();
  qx::windowpace::waited();
  // Once the window has fallen behind, calls are told not to wait, so it can catch up.
  table->Lib_System_SetCallsWait(qx::windowpace::behind() ? 0 : 1);
  return table;
}

int CQXPlayerVideo::NoticeCode(std::intptr_t lParam) {
  if (!Bound()) return 0;
  // Notices that concern no one file (generation 0) are what they say.
  const int code = KMNotifyCode(std::int32_t(lParam));
  if (KMNotifyGeneration(std::int32_t(lParam)) == 0 &&
      (code == KM_NOTIFY_ENGINES_HELD || code == KM_NOTIFY_ENGINES_HELD_BY_SOUND || code == KM_NOTIFY_ENGINE_FREED ||
       code == KM_NOTIFY_ENGINE_ANSWERS))
    return code;
  // The library knows which file is current: it turns a notice of an earlier file into 0.
  std::int32_t notice = static_cast<std::int32_t>(lParam);
  // The library rewrites the notice in place, so the code is taken from the changed value and not
  // from lParam.
  Bound()->Lib_System_GetNotify(&notice);
  return KMNotifyCode(notice);
}

// Falls back to `media` when the library lacks this entry or names no file. A cut name is compared
// with the subtitle chosen by hand, then the one beside the media, then the media; if none fits,
// it is returned as it came.
QString CQXPlayerVideo::HeldFileName(const QString &media) {
  if (!Bound() || !Bound()->Lib_System_GetHeldFile) return media;
  const QString name = ReadLibraryText([&](char16_t **t) { Bound()->Lib_System_GetHeldFile(t); });
  if (name.isEmpty()) return media;
  // A path that filled the library's text buffer came back cut: the file given whose path
  // begins with it is the one.
  if (name.size() >= KM_TEXT_BUFFER_UNITS - 2)
    for (const QString &given : {subtitleByHand_, subtitleWithMedia_, media})
      if (given.size() > name.size() && given.startsWith(name)) return given;
  return name;
}

bool CQXPlayerVideo::HasVideo() {
  if (!Bound()) return false;
  // Starts at 0, so a call that fails without writing its answer reads as no video; HasAudio does
  // the same with its count.
  std::int32_t connected = 0;
  Bound()->Lib_Video_StreamConnected(&connected);
  return connected != 0;
}

bool CQXPlayerVideo::HasAudio() {
  if (!Bound()) return false;
  std::int32_t count = 0;
  Bound()->Lib_Sound_GetStreamsCount(&count);
  return count > 0;
}
