/*
 * Passes playback commands and queries on to the video engine of the current player and keeps the
 * picture and stream facts the rest of the program reads. Player and engine are looked up again
 * through the chain callback on each call and not stored, so a replaced player is picked up by the
 * next call. Without them a command does nothing and a query returns a neutral value. Picture
 * settings are limited to their ranges before they reach the engine, and on-screen messages follow
 * from comparing the stored values before and after.
 */
#include "playback/DirectShowHelper.h"

#include "core/SessionLog.h"
#include "playback/Player.h"
#include "playlist/PlayEntry.h"

#include <algorithm>

// Each callback may be empty: then there is no player, keys stay untranslated, or no message is
// shown.
TDirectShowHelper::TDirectShowHelper(std::function<TPlayer *()> chain,
                                     std::function<QString(const QString &)> translate,
                                     std::function<void(const QString &)> showOSD)
    : chain_(std::move(chain)), translate_(std::move(translate)), showOSD_(std::move(showOSD)) {}

TPlayer *TDirectShowHelper::chainPlayer() const { return chain_ ? chain_() : nullptr; }

// Null in two cases: no player, or a player without an engine. Callers must test the result.
CQXPlayerVideo *TDirectShowHelper::engine() const {
  TPlayer *player = chainPlayer();
  return player ? player->Video() : nullptr;
}

QString TDirectShowHelper::tr(const char *key) const {
  return translate_ ? translate_(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

void TDirectShowHelper::osd(const QString &text) const {
  if (showOSD_) showOSD_(text);
}

void TDirectShowHelper::Play() {
  if (CQXPlayerVideo *e = engine()) e->Play();
}

void TDirectShowHelper::Pause() {
  if (CQXPlayerVideo *e = engine()) e->Pause();
}

void TDirectShowHelper::AbandonOpen() {
  if (CQXPlayerVideo *e = engine()) e->CancelOpen();
}

// EndRefusal needs only the player, so it runs even when there is no engine to stop. An exception
// from either call is logged and goes no further.
void TDirectShowHelper::Stop() {
  try {
    if (TPlayer *player = chainPlayer()) player->EndRefusal();
    if (CQXPlayerVideo *e = engine()) e->StopMedia();
  } catch (...) {
    LogMsg("!TDirectShowHelper.Stop failed");
  }
}

// A failure also gives 0, so callers cannot tell it from the start of the media.
std::int64_t TDirectShowHelper::GetPosition() {
  try {
    if (CQXPlayerVideo *e = engine()) return e->GetPosition();
  } catch (...) {
  }
  return 0;
}

std::int64_t TDirectShowHelper::Position() const {
  return const_cast<TDirectShowHelper *>(this)->GetPosition();
}

std::int64_t TDirectShowHelper::Duration() const {
  try {
    if (CQXPlayerVideo *e = engine()) return e->GetDuration();
  } catch (...) {
  }
  return 0;
}

std::int64_t GetMediaDuration(const TDirectShowHelper *facade) {
  return facade ? facade->Duration() : 0;
}

// Negative positions become 0; there is no upper limit here. The seek bar is moved even when the
// player has no engine.
void TDirectShowHelper::SetPosition(std::int64_t ms) {
  if (ms < 0) ms = 0;
  TPlayer *player = chainPlayer();
  if (!player) return;
  if (player->Video()) player->Video()->SetPosition(ms);
  player->Host().SetSeekBarPosition(ms);
}

// The engine gets a 16-bit count, so frames must lie within -32768 to 32767.
void TDirectShowHelper::FrameStep(int frames) {
  if (CQXPlayerVideo *e = engine()) e->FrameStep(std::int16_t(frames));
}

void TDirectShowHelper::SetRate(bool showOSD, float rate) {
  if (CQXPlayerVideo *e = engine()) e->SetRate(showOSD, rate);
}

void TDirectShowHelper::SetVolume(int volume) {
  if (CQXPlayerVideo *e = engine()) e->SetStreamVolume(volume);
}

QVector<QPair<QString, QString>> TDirectShowHelper::AudioDevices() const {
  CQXPlayerVideo *e = engine();
  return e ? e->GetAudioDevices() : QVector<QPair<QString, QString>>();
}

QVector<QPair<QString, QString>> TDirectShowHelper::Decoders() const {
  CQXPlayerVideo *e = engine();
  return e ? e->GetDecoders() : QVector<QPair<QString, QString>>();
}

// -1 means that there is no engine to ask.
int TDirectShowHelper::VideoOutputAvailable(int row) const {
  CQXPlayerVideo *e = engine();
  return e ? e->VideoOutputAvailable(row) : -1;
}

QString TDirectShowHelper::RendererChoice(int row) const {
  CQXPlayerVideo *e = engine();
  return e ? e->GetRendererChoice(row) : QString();
}

QStringList TDirectShowHelper::LanguageNames() const {
  QStringList names;
  if (CQXPlayerVideo *e = engine())
    for (int i = 0, n = e->GetLangsCount(); i < n; ++i) names << e->GetLangName(i);
  return names;
}

// Refreshes the stream flags from the entry being opened and the picture size from the engine.
// Without a player or a current entry both flags are cleared and the size keeps its former values.
void TDirectShowHelper::CheckForAV() {
  TPlayer *player = chainPlayer();
  TPlayEntry *entry = player ? player->Host().EntryToOpen() : nullptr;
  if (!player || !entry || !entry->Current) {
    LogMsg(" CheckForAV: False (Playpos < 0 or Player not assigned)");
    HasVideo = HasAudio = false;
    return;
  }
  HasVideo = entry->HasVideo;
  HasAudio = entry->HasAudio;
  LogMsgW(QStringLiteral(" CheckForAV: V: %1, A: %2")
              .arg(HasVideo ? QStringLiteral("True") : QStringLiteral("False"),
                   HasAudio ? QStringLiteral("True") : QStringLiteral("False")));
  TVideoFormat format{};
  // No engine or no format gives a size of 0 by 0, so the size of an earlier file does not linger.
  if (player->Video() && player->Video()->GetVideoFormat(&format)) {
    VideoWidth = format.Width;
    VideoHeight = format.Height;
  } else {
    VideoWidth = VideoHeight = 0;
  }
  // A real picture size outweighs an entry that reports no video. This comes after the log line,
  // which therefore shows the entry's own flags, and the entry is not changed.
  if (!HasVideo && VideoWidth > 0 && VideoHeight > 0) HasVideo = true;
}

void TDirectShowHelper::GetBCS(int *b, int *c, int *s) const {
  if (b) *b = VideoBrightness;
  if (c) *c = VideoContrast;
  if (s) *s = VideoSaturation;
}

int TDirectShowHelper::Brightness() const { return VideoBrightness; }
int TDirectShowHelper::Contrast() const { return VideoContrast; }
int TDirectShowHelper::Saturation() const { return VideoSaturation; }

// These three map the ranges of SetBCS to percent by integer division: brightness 0 gives 50,
// contrast 200 gives 100, saturation 100 gives 33.
QString TDirectShowHelper::BrightnessPercent(int value) { return QString::number((value + 100) / 2); }
QString TDirectShowHelper::ContrastPercent(int value) { return QString::number(value / 2); }
QString TDirectShowHelper::SaturationPercent(int value) { return QString::number(value / 3); }

// The log shows the values as asked for, before they are limited: 150, 0 and 400 reach the engine
// as 100, 2 and 300.
void TDirectShowHelper::SetBCS(int b, int c, int s) {
  int oldB = 0, oldC = 0, oldS = 0;
  GetBCS(&oldB, &oldC, &oldS);
  LogMsgW(QStringLiteral("SetBCS(NewB: %1, NewC: %2, NewS: %3)").arg(b).arg(c).arg(s));
  c = std::max(c, 2);
  b = std::clamp(b, -100, 100);
  c = std::min(c, 200);
  s = std::clamp(s, 0, 300);
  if (CQXPlayerVideo *e = engine()) e->SetVideoBCS(b, c, s);
  int newB = 0, newC = 0, newS = 0;
  GetBCS(&newB, &newC, &newS);
  // Messages compare the stored values read before and after the engine call, not the arguments,
  // so a setting that stayed the same shows nothing.
  if (newB != oldB) osd(tr("OSD.Brightness") + QLatin1Char(' ') + BrightnessPercent(newB) + QLatin1Char('%'));
  if (newC != oldC) osd(tr("OSD.Contrast") + QLatin1Char(' ') + ContrastPercent(newC) + QLatin1Char('%'));
  if (newS != oldS) osd(tr("OSD.Saturation") + QLatin1Char(' ') + SaturationPercent(newS) + QLatin1Char('%'));
}

// Steps start from the stored values and are limited in SetBCS: brightness 95 with a step of 10
// ends at 100.
void TDirectShowHelper::ChangeBCS(int dB, int dC, int dS) {
  SetBCS(VideoBrightness + dB, VideoContrast + dC, VideoSaturation + dS);
}

QString TDirectShowHelper::ErrorText(std::int32_t code) const {
  // Unsigned, so that the code prints as eight hex digits and compares with the tables:
  // -2147467259 becomes 80004005.
  const quint32 u = quint32(code);
  static const quint32 known[] = {0x80040200u, 0x80040201u, 0x80040216u,
                                  0x80040256u, 0x80040265u, 0x8004027Bu};
  QString text;
  if (std::find(std::begin(known), std::end(known), u) != std::end(known)) {
    // Upper case is meant for the hex digits but also changes the prefix, which is then put back:
    // 0x8004027b gives "DS.Err8004027B".
    const QString key = QStringLiteral("DS.Err%1").arg(u, 8, 16, QLatin1Char('0')).toUpper().replace(
        QStringLiteral("DS.ERR"), QStringLiteral("DS.Err"));
    text = (translate_ ? translate_(key) : key).left(255);
  } else {
    // The system texts of the codes the renderer library returns; any other code stands for
    // itself.
    static const struct {
      quint32 code;
      const char *text;
    } system[] = {{0x80004001u, "Not implemented."},  {0x80004002u, "No such interface supported."},
                  {0x80004003u, "Invalid pointer."},  {0x80004005u, "Unspecified error."},
                  {0x8007000Eu, "Not enough storage is available to complete this operation."},
                  {0x80070057u, "The parameter is incorrect."}};
    // The hex form stands unless the table has a text, so an unlisted code appears twice in the
    // result, before and inside the parentheses.
    text = QStringLiteral("0x%1").arg(u, 8, 16, QLatin1Char('0'));
    for (const auto &e : system)
      if (e.code == u) text = QString::fromLatin1(e.text);
  }
  // The text goes in last, so a percent sign followed by a digit in it is not taken for a
  // placeholder of the code.
  return tr("DS.Error") + QStringLiteral(": 0x%1 ( %2 )").arg(u, 8, 16, QLatin1Char('0')).arg(text);
}
