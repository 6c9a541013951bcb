#pragma once
// TSoundGlobal: the player's volume with its on-screen text, the stream volume of the playing
// media, the system master volume and the click sound. TSoundOut: the audio outputs the
// renderer library offers, by the names the user sees.
//
// The core owns one TSoundGlobal (TCore::SndG) from its start to its end; the program gives
// it its neighbours as services and the sound server as a TSoundSystem (tests give fakes).
// GUI thread; the click plays on a worker thread of the sound system.
#include "core/Modules.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CXMLPrefs;

// The system's sound server as the sound global uses it.
class TSoundSystem {
 public:
  virtual ~TSoundSystem() = default;
  // 0..1, or -1 when there is no master volume.
  virtual double MasterVolume() = 0;
  virtual void SetMasterVolume(double level) = 0;
  // Plays 16-bit mono samples at `rate` Hz without waiting; false when it cannot be started.
  virtual bool PlayAsync(const QByteArray &samples, int rate) = 0;
};

// The desktop's sound server (PulseAudio or PipeWire).
std::unique_ptr<TSoundSystem> MakeDesktopSoundSystem();

struct TSoundServices {
  std::function<CXMLPrefs *()> prefs;
  std::function<QString(const QString &key)> translate;
  std::function<void(const QString &text)> showOSD;
  // The main window's volume bar position (0..100).
  std::function<int()> volumeBarPosition;
  // The playback facade's stream volume.
  std::function<void(int volume)> setStreamVolume;
};

class TSoundGlobal : public SoundModule {
 public:
  TSoundGlobal(TSoundServices services, std::unique_ptr<TSoundSystem> system);

  double GetMasterVolume() override;
  void SetMasterVolume(double level) override;
  void SetMuted(bool muted) override { Muted = muted; }
  void SetVolume(int volume, bool showOSD) override;
  void ApplyStreamVolume() override;
  void PlayClick() override;

  // The volume text: "<OSD.Volume>: 50%", with " (X)" when muted.
  static QString VolumeText(const QString &label, int volume, bool muted);
  // The samples of a 16-bit mono WAV file (its "data" chunk) and its rate; empty when the
  // file is not such a WAV.
  static QByteArray WavSamples(const QByteArray &file, int *rate);
  // Every sample scaled by percent / 100 (0..100, truncated towards zero).
  static QByteArray ScaleSamples(const QByteArray &samples, int percent);

  bool Muted = false;

 private:
  TSoundServices services_;
  std::unique_ptr<TSoundSystem> system_;
  QByteArray clickSound_;  // loaded on first use
  int clickRate_ = 44100;
};

// The audio outputs of the renderer library for the sound settings and the audio-device menu.
class TSoundOut {
 public:
  // `devices` lists (shown name, device name) pairs, the automatic choice first.
  explicit TSoundOut(std::function<QVector<QPair<QString, QString>>()> devices)
      : devices_(std::move(devices)) {}
  // The shown names ("Noname" for a nameless device); DeviceId becomes the device name of the
  // entry whose shown name equals `wanted` ("Sound.OutDevice", letter case ignored), empty when
  // none does. DeviceIds holds every entry's device name, in the order of the names.
  QStringList FillDevices(const QString &wanted);
  QString DeviceId;
  QStringList DeviceIds;

 private:
  std::function<QVector<QPair<QString, QString>>()> devices_;
};
