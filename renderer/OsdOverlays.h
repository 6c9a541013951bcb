#pragma once
// Texts drawn into the video by mpv's OSD overlays (ASS events): the player's message, the
// battery indicator, and the debug, statistics and subtitle debug overlays. Overlays are laid
// out in the pixels of the current OSD size, so font sizes are screen pixels.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

namespace km {

class MpvEngine;

class OsdOverlays {
 public:
  explicit OsdOverlays(MpvEngine &engine) : engine_(engine) {}

  // Shows `text` at a screen-position code (1-3 bottom left/centre/right, 4-6 top) for
  // `durationMs` (<= 0: until replaced). Colours are BGR integers.
  void showMessage(int position, const std::string &text, int durationMs, int fontSize,
                   const std::string &font, int32_t color, int32_t outline);
  // Sends the message again for the current OSD size.
  void redrawMessage();
  void showBattery(bool show, int percent, int transparency, int position,
                   const int32_t colors[5]);
  void showDebug(bool show);
  void showStats(bool show);
  // The subtitle debug display: the current subtitle stream, its timing and the text shown.
  void showSubsDebug(bool show);
  bool debugShown() const { return debug_; }
  bool statsShown() const { return stats_; }
  // Removes the message (a file was closed); the indicator and the diagnostics stay on.
  void clear();
  // Called periodically: expires the message and refreshes the debug and statistics texts.
  // True while something is left to expire or refresh.
  bool tick();

  // ASS text escaping of plain text (exposed for tests).
  static std::string escape(const std::string &text);
  // A bitrate of the statistics overlay: "69 kbit/s", or "n/a" while the engine has none.
  static std::string bitrateText(double bitsPerSecond) {
    if (!(bitsPerSecond > 0)) return "n/a";
    return std::to_string(std::llround(bitsPerSecond / 1000)) + " kbit/s";
  }
  // "\anN" alignment for a screen-position code.
  static int alignment(int position);

 private:
  void send(int id, const std::string &ass);
  void remove(int id);
  std::string debugText() const;
  std::string statsText() const;
  std::string subsDebugText() const;

  MpvEngine &engine_;
  std::mutex m_;
  std::string messageAss_;  // events without the OSD size
  int64_t messageExpiry_ = 0;  // steady-clock ms, 0 = none
  bool messageShown_ = false;
  std::atomic<bool> debug_{false};
  std::atomic<bool> stats_{false};
  std::atomic<bool> subsDebug_{false};
  std::atomic<int64_t> lastRefresh_{0};
};

}  // namespace km
