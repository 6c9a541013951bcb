/*
 * Carries a volume change to the settings, the on-screen text, the playing stream and, when the
 * settings ask for it, the system's master volume, and plays a short click sound. The settings,
 * the volume bar and the stream are reached through service functions; a missing one skips its
 * step or gives way to a default. The click is read from a WAV resource, kept, scaled to its
 * loudness and handed to the sound system. The device listing at the end works apart from all
 * this.
 */
#include "playback/SoundGlobal.h"

#include "core/SessionLog.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "platform/SoundServer.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace S = qx::settings;

namespace {

class DesktopSoundSystem : public TSoundSystem {
 public:
  double MasterVolume() override { return qx::platform::SoundServer::masterVolume(); }
  void SetMasterVolume(double level) override {
    if (!qx::platform::SoundServer::setMasterVolume(level))
      LogMsg(QStringLiteral("!SoundGlobal: the sound server did not take the master volume"));
  }
  bool PlayAsync(const QByteArray &samples, int rate) override {
    return qx::platform::SoundServer::playAsync(samples, rate, QStringLiteral("QX click"));
  }
};

quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }

}  // namespace

std::unique_ptr<TSoundSystem> MakeDesktopSoundSystem() {
  return std::make_unique<DesktopSoundSystem>();
}

TSoundGlobal::TSoundGlobal(TSoundServices services, std::unique_ptr<TSoundSystem> system)
    : services_(std::move(services)), system_(std::move(system)) {}

double TSoundGlobal::GetMasterVolume() { return system_ ? system_->MasterVolume() : -1; }

void TSoundGlobal::SetMasterVolume(double level) {
  if (system_) system_->SetMasterVolume(std::clamp(level, 0.0, 1.0));
}

QString TSoundGlobal::VolumeText(const QString &label, int volume, bool muted) {
  QString text = label + QStringLiteral(": %1%").arg(volume);
  if (muted) text += QStringLiteral(" (X)");
  return text;
}

void TSoundGlobal::SetVolume(int volume, bool showOSD) {
  volume = std::clamp(volume, 0, 100);
  CXMLPrefs *prefs = services_.prefs ? services_.prefs() : nullptr;
  if (prefs) S::Sound_Volume.set(prefs, volume);
  if (showOSD && services_.showOSD) {
    const QString label = services_.translate ? services_.translate(QStringLiteral("OSD.Volume"))
                                              : QStringLiteral("Volume");
    services_.showOSD(VolumeText(label, volume, Muted));
  }
  // The stream level comes from the volume bar and the mute setting, not from `volume`, so the
  // stream follows a new value only once the bar shows it.
  ApplyStreamVolume();
  if (prefs && S::Sound_VolumeMaster.get(prefs)) SetMasterVolume(volume / 100.0);
}

void TSoundGlobal::ApplyStreamVolume() {
  if (!services_.setStreamVolume) return;
  CXMLPrefs *prefs = services_.prefs ? services_.prefs() : nullptr;
  const bool muted = prefs && S::FrontEnd_Mute.get(prefs);
  const int bar = services_.volumeBarPosition ? services_.volumeBarPosition() : 0;
  services_.setStreamVolume(muted ? 0 : std::clamp(bar, 0, 100));
}

QByteArray TSoundGlobal::WavSamples(const QByteArray &file, int *rate) {
  const char *d = file.constData();
  const qsizetype n = file.size();
  // The first twelve bytes hold the RIFF tag, a size that is not looked at, and the WAVE tag; the
  // chunks start right after them.
  if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return {};
  bool pcm16mono = false;
  int sampleRate = 0;
  for (qsizetype at = 12; at + 8 <= n;) {
    const quint32 size = le32(d + at + 4);
    const qsizetype body = at + 8;
    // The loop condition keeps n - body from going negative. A chunk claiming more bytes than are
    // left ends the search, so `at` never passes the end because of it.
    if (size > quint32(n - body)) return {};
    if (std::memcmp(d + at, "fmt ", 4) == 0 && size >= 16) {
      pcm16mono = le16(d + body) == 1 && le16(d + body + 2) == 1 && le16(d + body + 14) == 16;
      sampleRate = int(le32(d + body + 4));
    } else if (std::memcmp(d + at, "data", 4) == 0) {
      // The format chunk has to come before the data chunk, since the samples are accepted only by
      // what it said.
      if (!pcm16mono || sampleRate <= 0) return {};
      if (rate) *rate = sampleRate;
      return file.mid(body, qsizetype(size) & ~qsizetype(1));
    }
    // Chunks are padded to an even length: a chunk of 5 bytes moves `at` on by 8 + 5 + 1 = 14.
    at = body + qsizetype(size) + (size & 1);
  }
  return {};
}

QByteArray TSoundGlobal::ScaleSamples(const QByteArray &samples, int percent) {
  percent = std::clamp(percent, 0, 100);
  QByteArray out = samples.left(samples.size() & ~qsizetype(1));
  char *d = out.data();
  for (qsizetype i = 0; i + 1 < out.size(); i += 2) {
    const qint16 s = qFromLittleEndian<qint16>(d + i);
    // The product is formed as int because it outgrows 16 bits: 30000 * 70 is 2100000, and / 100
    // brings it back to 21000.
    qToLittleEndian<qint16>(qint16(int(s) * percent / 100), d + i);
  }
  return out;
}

void TSoundGlobal::PlayClick() {
  if (!system_) return;
  // Only a successful load is kept; after a failure the next click reads the resource again.
  if (clickSound_.isEmpty()) {
    QFile file(QStringLiteral(":/sounds/click.wav"));
    if (file.open(QIODevice::ReadOnly)) clickSound_ = WavSamples(file.readAll(), &clickRate_);
    if (clickSound_.isEmpty()) {
      LogMsg(QStringLiteral("!SoundGlobal.PlayClick: no click sound"));
      return;
    }
  }
  CXMLPrefs *prefs = services_.prefs ? services_.prefs() : nullptr;
  const int loudness = prefs ? S::Modules_WinLIRC_Sound_Volume.get(prefs) : 70;
  if (!system_->PlayAsync(ScaleSamples(clickSound_, loudness), clickRate_))
    LogMsg(QStringLiteral("!SoundGlobal.PlayClick: the click could not be played"));
}

QStringList TSoundOut::FillDevices(const QString &wanted) {
  QStringList names;
  DeviceId.clear();
  DeviceIds.clear();
  if (!devices_) return names;
  for (const auto &device : devices_()) {
    const QString name = device.first.isEmpty() ? QStringLiteral("Noname") : device.first;
    names << name;
    DeviceIds << device.second;
    // The first match with a non-empty device name wins; later entries with the same shown name
    // are listed but do not replace it.
    if (DeviceId.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0) DeviceId = device.second;
  }
  return names;
}
