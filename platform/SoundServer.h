#pragma once
// The desktop's sound server (PulseAudio, or PipeWire through its PulseAudio service) as the
// player uses it: the master volume of the default output and short sounds played beside the
// media. Each call opens its own connection and closes it before returning (a sound played
// asynchronously keeps its connection until the sound ends), so no state outlives a call and
// any thread may call. The server is never started on demand: without one running, reads
// answer -1 and the rest does nothing.
#include <QByteArray>
#include <QString>

namespace qx::platform {

class SoundServer {
 public:
  // The default output's volume as a scalar 0..1 (the mean over its channels; 1 is the
  // server's normal volume, above it amplified), -1 when no server answers.
  static double masterVolume();
  // Sets every channel of the default output to `level` (clamped to 0..1). False when no
  // server took it.
  static bool setMasterVolume(double level);
  // Plays signed 16-bit little-endian mono samples at `rate` Hz on the default output and
  // returns at once; the sound plays on a worker thread. `name` names the stream in the
  // server's lists. False when there is nothing to play.
  static bool playAsync(const QByteArray &samples, int rate, const QString &name);
  // The same, waiting until the sound has been played (or failed). False on failure.
  static bool play(const QByteArray &samples, int rate, const QString &name);
};

}  // namespace qx::platform
