#pragma once
// TDirectShowHelper: the playback facade. Everyone outside the playlist's player asks it for
// position and duration, seeks, transport, rate, volume and the picture controls. It holds no
// media itself: every operation walks to the playlist's player and its engine at call time and
// does nothing (or answers 0) when a link is missing.
//
// GUI thread only.
#include "core/Modules.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class CQXPlayerVideo;
class TPlayer;

class TDirectShowHelper : public PlaybackFacadeModule {
 public:
  // `chain` gives the player of the core's playlist at call time (nullptr when the core, the
  // playlist or the player is missing); `translate` and `showOSD` reach the language table and
  // the on-screen display (either may be empty).
  TDirectShowHelper(std::function<TPlayer *()> chain = {},
                    std::function<QString(const QString &)> translate = {},
                    std::function<void(const QString &)> showOSD = {});

  // --- Transport ---
  void Play();
  void Pause();
  void Stop() override;  // faults swallowed
  std::int64_t GetPosition();
  std::int64_t Position() const override;
  std::int64_t Duration() const override;
  // Negative positions become 0; the seek bar follows.
  void SetPosition(std::int64_t ms);
  void FrameStep(int frames);
  void SetRate(bool showOSD, float rate);
  void SetVolume(int volume);
  // The audio outputs of the renderer library as (shown name, device name), the automatic
  // choice first; what TSoundOut lists for the sound settings and the audio-device menu.
  QVector<QPair<QString, QString>> AudioDevices() const override;
  QVector<QPair<QString, QString>> Decoders() const override;
  void AbandonOpen() override;
  QStringList LanguageNames() const override;
  int VideoOutputAvailable(int row) const override;
  QString RendererChoice(int row) const override;
  // HasVideo/HasAudio from the playing entry, VideoWidth/Height from the engine; a picture size
  // turns HasVideo on.
  void CheckForAV();

  // --- Picture controls ---
  void GetBCS(int *b, int *c, int *s) const;
  int Brightness() const override;
  int Contrast() const override;
  int Saturation() const override;
  // Clamps (C 2..200, B -100..100, S 0..300), sends, and shows one OSD text per changed value.
  void SetBCS(int b, int c, int s) override;
  void ChangeBCS(int dB, int dC, int dS);
  static QString BrightnessPercent(int value);
  static QString ContrastPercent(int value);
  static QString SaturationPercent(int value);

  // "<DS.Error>: 0x%.8x ( text )"; six known codes take their language text "DS.Err%.8X".
  QString ErrorText(std::int32_t code) const;

  // The player that bound itself to the facade (informational).
  TPlayer *Player = nullptr;
  int VideoWidth = 0, VideoHeight = 0;
  bool HasVideo = false, HasAudio = false;

 private:
  TPlayer *chainPlayer() const;
  CQXPlayerVideo *engine() const;
  QString tr(const char *key) const;
  void osd(const QString &text) const;

  std::function<TPlayer *()> chain_;
  std::function<QString(const QString &)> translate_;
  std::function<void(const QString &)> showOSD_;
};

// The loaded media's duration in ms through the given facade (0 when any link is missing).
std::int64_t GetMediaDuration(const TDirectShowHelper *facade);
