// Audio and subtitle streams, outside audio and subtitle files, volume, balance, audio shift,
// equaliser and the subtitle debug display of the media engine.
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "playback/QXPlayerVideo.h"
#include "playback/RendererRecords.h"

namespace S = qx::settings;

// Chooses, loads and describes audio and subtitle streams and passes sound settings to the
// library. An outside file may load at once or stay pending; its path then waits in pendingAudio_
// or pendingSubs_ until StreamsChanged looks for the result and announces it. Subtitle files are
// checked off the calling thread first, and handOverSubs gets the verdict in time or late. The
// subtitle counter in changes_ shows a late verdict whether the subtitles have changed meanwhile.
int SwitchedAudioStream = -1;
// The media in which SwitchedAudioStream was chosen; SetAudioStream and SelectLastAudioStream set
// the two together.
QString SwitchedAudioFile;
// LoadExternalAudio sets this on immediate success; after a pending load StreamsChanged does, once
// it finds the stream.
QString ExternalAudioFile;

int CQXPlayerVideo::GetAudioStreamsCount() {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Sound_GetStreamsCount(&count);
  return count;
}

int CQXPlayerVideo::GetAudioStreamIndex() {
  if (!Bound()) return -1;
  std::int32_t index = -1;
  Bound()->Lib_Sound_GetStreamIndex(&index);
  return index;
}

QString CQXPlayerVideo::GetAudioStreamName(int index) {
  if (!Bound()) return QString();
  return ReadLibraryText([&](char16_t **t) { Bound()->Lib_Sound_GetStreamName(index, t); });
}

// With 3 streams, index 3 wraps to 0, so a caller can step on with current + 1. A single stream is
// still switched to, but without a message.
void CQXPlayerVideo::SetAudioStream(int index) {
  if (!FileLoaded()) {
    host_->ShowOSD(host_->Translate(QStringLiteral("OSD.NoAudioStream")));
    return;
  }
  if (!Lib()) return;
  ++changes_.sound;
  LogMsgW(QStringLiteral("+CQXPlayerVideo.SetAudioStream(%1)").arg(index));
  const int count = GetAudioStreamsCount();
  LogMsgW(QStringLiteral(" Total Audio Streams: %1").arg(count));
  if (count <= 0) return;
  if (index > count - 1) index = 0;  // past the last stream wraps to the first
  if (index < 0) {
    // No stream is named: the library must never get a negative index.
    LogMsgW(QStringLiteral("-CQXPlayerVideo.SetAudioStream(%1): no stream").arg(index));
    return;
  }
  SwitchedAudioFile = host_->CurrentFileName();
  if (count >= 2)
    host_->ShowOSD(host_->Translate(QStringLiteral("OSD.AudioStream")) + QLatin1Char(' ') +
                   GetAudioStreamName(index) + QStringLiteral(" (%1/%2)").arg(index + 1).arg(count));
  LogMsgW(QStringLiteral("-CQXPlayerVideo.SetAudioStream(%1)").arg(index));
  SwitchedAudioStream = index;
  Lib()->Lib_Sound_SwitchStream(index);
}

void CQXPlayerVideo::SelectLastAudioStream() {
  if (!Lib()) return;
  const int count = GetAudioStreamsCount();
  // With no streams this is -1 and the method ends; with 4 it is 3.
  const int index = count - 1;
  if (index < 0) return;
  SwitchedAudioFile = host_->CurrentFileName();
  if (count >= 2)
    host_->ShowOSD(host_->Translate(QStringLiteral("OSD.AudioStream")) + QLatin1Char(' ') +
                   GetAudioStreamName(index) + QStringLiteral(" (%1/%2)").arg(index + 1).arg(count));
  LogMsgW(QStringLiteral("-CQXPlayerVideo.SetAudioStream(%1)").arg(index));
  SwitchedAudioStream = index;
  Lib()->Lib_Sound_SwitchStream(index);
}

int CQXPlayerVideo::GetExternalAudioIndex() {
  if (!Bound()) return -1;
  std::int32_t index = -1;
  Bound()->Lib_Sound_GetExternalStreamIndex(&index);
  return index;
}

// True means loaded or accepted as pending, so it does not prove that the stream exists yet.
bool CQXPlayerVideo::LoadExternalAudio(const QString &path) {
  if (!Lib()) return false;
  ++changes_.sound;
  LogMsgW(QStringLiteral(" SoundLoadExternal: ") + path);
  const std::u16string wide = WideText(path);
  const HRESULT r = Lib()->Lib_Sound_LoadExternal(wide.c_str());
  // Must be told apart from plain success, or the file would be announced as loaded before
  // StreamsChanged has confirmed it.
  if (r == KM_S_PENDING) {
    LogMsgW(QStringLiteral(" SoundLoadExternal under way: ") + path);
    pendingAudio_ = path;
    return true;
  }
  if (FAILED(r)) {
    // The cast to quint32 keeps a negative HRESULT readable: E_FAIL is logged as 0x80004005.
    LogMsgW(QStringLiteral(" SoundLoadExternal failed: 0x%1").arg(quint32(r), 8, 16, QLatin1Char('0')));
    host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Sound.LoadFailedExternal")), {path}));
    return false;
  }
  ExternalAudioFile = path;
  host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Sound.LoadedExternal")), {path}));
  return true;
}

void CQXPlayerVideo::SetStreamVolume(int volume) {
  if (Lib()) Lib()->Lib_Sound_SetStreamVolume(GetAudioStreamIndex(), volume);
}

// Gives pairs of description and ID. The function pointer is tested too, and the list is empty
// without it.
QVector<QPair<QString, QString>> CQXPlayerVideo::GetAudioDevices() {
  QVector<QPair<QString, QString>> out;
  if (!Lib() || !Lib()->Lib_Sound_GetDevice) return out;
  // The list ends where the library refuses the index; 256 outputs are more than any desktop has.
  for (int i = 0; i < 256; ++i) {
    char16_t buffer[KM_TEXT_BUFFER_UNITS] = {};
    // The library gets the address of this pointer and may redirect it, hence the null tests and
    // the reset before the second call.
    char16_t *text = buffer;
    if (FAILED(Lib()->Lib_Sound_GetDevice(i, KM_DEVICE_DESCRIPTION, &text))) break;
    const QString shown = text ? QString::fromUtf16(text) : QString();
    text = buffer;
    if (FAILED(Lib()->Lib_Sound_GetDevice(i, KM_DEVICE_ID, &text))) break;
    out.append({shown, text ? QString::fromUtf16(text) : QString()});
  }
  return out;
}

// Walks by index like GetAudioDevices, giving pairs of name and description; the bound of 4096
// ends the loop if no index is refused.
QVector<QPair<QString, QString>> CQXPlayerVideo::GetDecoders() {
  QVector<QPair<QString, QString>> out;
  if (!Lib() || !Lib()->Lib_Codecs_GetDecoder) return out;
  // The list ends where the library refuses the index.
  for (int i = 0; i < 4096; ++i) {
    char16_t buffer[KM_TEXT_BUFFER_UNITS] = {};
    char16_t *text = buffer;
    if (FAILED(Lib()->Lib_Codecs_GetDecoder(i, KM_DECODER_NAME, &text))) break;
    const QString name = text ? QString::fromUtf16(text) : QString();
    text = buffer;
    if (FAILED(Lib()->Lib_Codecs_GetDecoder(i, KM_DECODER_DESCRIPTION, &text))) break;
    out.append({name, text ? QString::fromUtf16(text) : QString()});
  }
  return out;
}

// Gives 1 for available, 0 for not available and -1 for unknown, when the library or its function
// is absent or the call fails.
int CQXPlayerVideo::VideoOutputAvailable(int row) {
  if (!Lib() || !Lib()->Lib_Video_GetOutputAvailable) return -1;
  std::int32_t available = 0;
  if (FAILED(Lib()->Lib_Video_GetOutputAvailable(RendererCodeFor(row), &available))) return -1;
  return available ? 1 : 0;
}

QString CQXPlayerVideo::GetRendererChoice(int type) {
  if (!Lib() || !Lib()->Lib_Video_GetRendererChoice) return QString();
  char16_t buffer[KM_TEXT_BUFFER_UNITS] = {};
  char16_t *text = buffer;
  if (FAILED(Lib()->Lib_Video_GetRendererChoice(RendererCodeFor(type), &text)) || !text) return QString();
  return QString::fromUtf16(text);
}

void CQXPlayerVideo::SetBalance(int value) {
  if (Lib()) Lib()->Lib_Sound_SetStreamBallance(GetAudioStreamIndex(), value);
}

int CQXPlayerVideo::GetBalance() {
  if (!Bound()) return 0;
  std::int32_t value = 0;
  Bound()->Lib_Sound_GetStreamBallance(GetAudioStreamIndex(), &value);
  return value;
}

int CQXPlayerVideo::GetAudioShift() {
  if (!Bound()) return 0;
  TAudioParams params{};
  Bound()->Lib_Sound_GetParams(&params);
  return params.ShiftMs;
}

// The two switches differ: with AudioSw_Enabled off nothing is sent, so the library is left as it
// was; with AudioSw_Eq_Enabled off the record is still sent, marked as disabled.
void CQXPlayerVideo::ApplyEQ() {
  CXMLPrefs *prefs = Prefs();
  if (!Lib() || !prefs || !S::AudioSw_Enabled.get(prefs)) return;
  TEqParams eq{};
  eq.Enabled = Flag(S::AudioSw_Eq_Enabled.get(prefs));
  eq.Gain = S::AudioSw_Eq_Gain.get(prefs);
  // Settings number the bands from 1 and the record from 0: at(1) fills Bands[0] and at(10) fills
  // Bands[9].
  for (int i = 0; i < 10; ++i)
    eq.Bands[i] = S::AudioSw_Eq_Band.at(i + 1).get(prefs);
  Lib()->Lib_Sound_SetEqParams(&eq);
}

int CQXPlayerVideo::GetSubsStreamsCount() {
  if (!Bound()) return 0;
  std::int32_t count = 0;
  Bound()->Lib_Subs_GetStreamsCount(&count);
  return count;
}

// Gives 0, not -1 as GetAudioStreamIndex does, when nothing is bound, so 0 does not prove that a
// stream exists.
int CQXPlayerVideo::GetSubsStreamIndex() {
  if (!Bound()) return 0;
  std::int32_t index = 0;
  Bound()->Lib_Subs_GetStreamIndex(&index);
  return index;
}

QString CQXPlayerVideo::GetSubsStreamName(int index, bool filePath) {
  if (!Bound()) return QString();
  return ReadLibraryText(
      [&](char16_t **t) { Bound()->Lib_Subs_GetStreamName(index, Flag(filePath), t); });
}

// Raising the counter makes a subtitle check still under way drop its file. The message counts
// from 1: index 1 of 5 streams shows as 2.
void CQXPlayerVideo::SetSubsStream(int index) {
  if (!Lib() || index < 0) return;
  ++changes_.subtitles;
  Lib()->Lib_Subs_SwitchStream(index);
  LogMsgW(QStringLiteral("SetSubsStream: %1").arg(index));
  host_->ShowOSD(host_->Translate(QStringLiteral("OSD.SubsStream")) + QLatin1Char(' ') +
                 GetSubsStreamName(index, false) + QStringLiteral(" (%1 ").arg(index + 1) +
                 host_->Translate(QStringLiteral("OSD.SubsStream.Of")) +
                 QStringLiteral(" %1)").arg(GetSubsStreamsCount()));
}

// For a cut path subtitleByHand_ is tried before subtitleWithMedia_; if neither is longer and
// begins with it, the cut path is returned.
QString CQXPlayerVideo::GetExternalSubsFileName() {
  if (!Bound()) return QString();
  const QString name = ReadLibraryText([&](char16_t **t) { Bound()->Lib_Subs_GetExternalFileName(t); });
  // A path that filled the library's text buffer came back cut: the file handed over whose path
  // begins with it is the one.
  if (name.size() >= KM_TEXT_BUFFER_UNITS - 2)
    for (const QString &given : {subtitleByHand_, subtitleWithMedia_})
      if (given.size() > name.size() && given.startsWith(name)) return given;
  return name;
}

// False may only mean that the check outlasted the wait; the callback given to Read can still load
// the file afterwards.
bool CQXPlayerVideo::LoadExternalSubs(const QString &path) {
  if (!Lib()) return false;
  ++changes_.subtitles;
  LogMsgW(QStringLiteral(" SubsLoadExternal: ") + path);
  // The file is checked off this thread. A check that ends within a user's file's wait is taken
  // at once; one that ends later (a large file on a busy machine, a share that answers again)
  // still loads the file, unless another media was loaded or the subtitles were changed since.
  const qx::platform::TAwaited<TSubtitleCheck> check;
  // Shared by this call and the late callback: whichever sets it first deals with the verdict, so
  // the file is handed over once at most.
  const auto taken = std::make_shared<bool>(false);
  const QString media = host_->CurrentFileName();
  // Read after the increment above, so this request is not its own change. If a second load raises
  // the counter from 5 to 6, the first one's late verdict still holds 5 and is left.
  const unsigned mark = changes_.subtitles;
  const bool queued = subtitleChecks_.Read<TSubtitleCheck>(
      [check, path] {
        // The verdict goes two ways: Set serves the wait below, and the returned copy serves the
        // callback.
        TSubtitleCheck c;
        c.why = SubtitleRefusal(path, &c.answered);
        check.Set(c);
        return c;
      },
      [this, taken, path, media, mark](TSubtitleCheck late) {
        // exchange sets the flag and gives its old value; true means that the waiting call has
        // already dealt with the file.
        if (std::exchange(*taken, true)) return;
        if (host_->CurrentFileName() != media || changes_.subtitles != mark) {
          LogMsgW(QStringLiteral(" Subtitle file checked late, left (the media or its subtitles changed since): ") + path);
          return;
        }
        LogMsgW(QStringLiteral(" Subtitle file checked late: ") + path);
        handOverSubs(path, late.why, late.answered);
      });
  std::optional<TSubtitleCheck> now;
  if (queued) now = check.WaitFor(qx::platform::kUserFileWaitMs);
  if (!now) {
    // After a timeout the flag stays false, which leaves the callback free to act; with no check
    // queued it is closed.
    if (queued) LogMsgW(QStringLiteral(" SubsLoadExternal waits for the file's check: ") + path);
    else *taken = true;
    sayNotAnswering(path);
    return false;
  }
  *taken = true;
  return handOverSubs(path, now->why, now->answered);
}

void CQXPlayerVideo::sayNotAnswering(const QString &path) {
  LogMsgW(QStringLiteral("!The file does not answer: ") + path);
  const QString said = FormatLangText(host_->Translate(QStringLiteral("OSD.FileNotAnswering")), {TSystemHelper::MessageName(path)});
  LogMsgW(QStringLiteral(" OSD: ") + said);
  host_->ShowOSD(said);
}

// An empty why lets the file through. Otherwise answered separates a refusal with a reason from a
// file that did not reply. True is also returned while loading is pending or the media is being
// reopened.
bool CQXPlayerVideo::handOverSubs(const QString &path, const QString &why, bool answered) {
  if (!why.isEmpty()) {
    if (answered) refuseSubtitle(path, why);
    else sayNotAnswering(path);
    return false;
  }
  // Both are stored before the library is asked; GetExternalSubsFileName needs subtitleByHand_ to
  // complete a cut path.
  PreviousSubtitle = path;
  subtitleByHand_ = path;
  const std::u16string wide = WideText(path);
  const HRESULT r = Lib()->Lib_Subs_LoadExternal(wide.c_str());
  if (r == KM_S_PENDING) {
    // The list read now would not hold it yet: the engine says when it does.
    LogMsgW(QStringLiteral(" SubsLoadExternal under way: ") + path);
    pendingSubs_ = path;
    return true;
  }
  // Reopens only when there is no subtitle stream at all. The path is stored here and given to the
  // host before ReloadMedia, so that it is in place when the media opens again.
  if (r == E_NOINTERFACE && GetSubsStreamsCount() == 0) {
    // The graph cannot take subtitles: reopen the media together with the file.
    LogMsg(" set SubtitleToLoad");
    SubtitleToLoad = path;
    host_->SetPlayerSubtitle(path);
    host_->ReloadMedia();
    return true;
  }
  if (FAILED(r) && r != E_NOINTERFACE) {
    // Nothing was added: keep the current stream and say so.
    LogMsgW(QStringLiteral(" SubsLoadExternal failed: 0x%1").arg(quint32(r), 8, 16, QLatin1Char('0')));
    host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.LoadFailedExternal")), {path}));
    return false;
  }
  // The new file is taken to be the last stream: with 4 streams after loading, index 3 is
  // selected.
  if (r != E_NOINTERFACE) SetSubsStream(GetSubsStreamsCount() - 1);
  host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.LoadedExternal")), {path}));
  return true;
}

// Finishes loads that ended as KM_S_PENDING. exchange empties each path as it is read, so a later
// stream change does not announce the same file again.
void CQXPlayerVideo::StreamsChanged() {
  LogMsg(" Stream lists changed");
  if (const QString path = std::exchange(pendingSubs_, QString()); !path.isEmpty()) {
    // The file's stream, when the engine added it.
    int added = -1;
    // Searches from the end, so a path listed twice gives the higher index. No match counts as a
    // failed load.
    for (int i = GetSubsStreamsCount() - 1; i >= 0 && added < 0; --i)
      if (GetSubsStreamName(i, true) == path) added = i;
    if (added < 0) {
      host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.LoadFailedExternal")), {path}));
    } else {
      SetSubsStream(added);
      host_->ShowOSD(FormatLangText(host_->Translate(QStringLiteral("Subs.LoadedExternal")), {path}));
    }
  }
  if (const QString path = std::exchange(pendingAudio_, QString()); !path.isEmpty()) {
    const int index = GetExternalAudioIndex();
    // Audio is judged by indexes, not by path: an external and a current stream must both exist.
    // Otherwise ExternalAudioFile keeps its earlier value.
    const bool added = index >= 0 && GetAudioStreamIndex() >= 0;
    if (added) ExternalAudioFile = path;
    host_->ShowOSD(FormatLangText(host_->Translate(added ? QStringLiteral("Sound.LoadedExternal")
                                                         : QStringLiteral("Sound.LoadFailedExternal")), {path}));
  }
}

// The argument is passed on as it stands, so true asks for hiding, not showing.
void CQXPlayerVideo::ShowSubtitles(bool hide) {
  if (builder_ && FileLoaded()) Lib()->Lib_Subs_ShowHideStream(Flag(hide));
}

int CQXPlayerVideo::GetSubsDelay() {
  if (!Bound()) return 0;
  TSubsParams params{};
  params.FontName = nullptr;
  Bound()->Lib_Subs_GetParams(&params);
  return params.DelayMs;
}

// Does not flip the host's debug flag itself: it sends the subtitle settings again where the
// display is possible, and otherwise tells the user and turns the flag off.
void CQXPlayerVideo::ToggleSubsDebug() {
  if (!FileLoaded()) return;
  CXMLPrefs *prefs = Prefs();
  const int type = prefs ? S::Video_Renderer_Type.get(prefs) : 0;
  // Types 1 and 3 to 7 are ruled out, so 0 and 2 pass, and so does the 0 used when there are no
  // preferences.
  const bool windowless = type != 1 && type != 3 && type != 4 && type != 5 && type != 6 && type != 7;
  if (GetSubsStreamsCount() >= 1 && windowless) {
    SetSubsPrefs();
  } else {
    host_->ShowOSD(host_->Translate(QStringLiteral("NoSubsDebugOSD")));
    host_->SetSubsDebug(false);
  }
}
