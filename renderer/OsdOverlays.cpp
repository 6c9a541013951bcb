/*
 * Turns player state into ASS event text and hands it to mpv's osd-overlay command, one overlay id
 * per display. The message is stored as finished ASS text with a deadline under m_, and the lock
 * is released before the engine is called. The diagnostic displays are atomic flags: switching one
 * on zeroes the shared refresh time and runs tick(), which rebuilds the texts from mpv properties.
 * Later calls of tick() expire the message and repeat the rebuild, and its result tells the caller
 * whether more calls are needed.
 */
#include "renderer/OsdOverlays.h"

#include "renderer/MpvEngine.h"
#include "renderer/RegularFileStream.h"

#include <chrono>
#include <cstdio>

namespace km {

namespace {
// send() passes the id as the z order too, so a higher number is drawn over a lower one.
enum OverlayId { kMessage = 1, kBattery = 2, kDebug = 3, kStats = 4, kSubsDebug = 5 };

// The steady clock keeps message deadlines unaffected by changes to the system time.
int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ASS orders colours blue, green, red as well, so only the top byte is masked off: 0x000000FF
// becomes "&H0000FF&", red.
std::string assColor(int32_t bgr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&H%06X&", unsigned(bgr) & 0xFFFFFFu);
  return buf;
}

std::string fmt(double v, const char *f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
}  // namespace

// Newlines become "\N" because mpv splits ass-events data at line feeds into separate events;
// carriage returns are dropped.
std::string OsdOverlays::escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\xE2\x81\xA0";  // a word joiner keeps "\x" from being a tag
    else if (c == '{') out += "\\{";
    else if (c == '\n') out += "\\N";
    else if (c != '\r') out += c;
  }
  return out;
}

// ASS numbers alignments like a numeric keypad, so the top row is 7 to 9; any other code gets top
// centre.
int OsdOverlays::alignment(int position) {
  switch (position) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 7;
    case 5: return 8;
    case 6: return 9;
    default: return 8;
  }
}

void OsdOverlays::send(int id, const std::string &ass) {
  int64_t w = 0, h = 0;
  engine_.getInt("osd-width", w);
  engine_.getInt("osd-height", h);
  // Without a usable OSD size, width 0 with height 720 lets mpv derive the width from the aspect
  // ratio.
  if (w <= 0 || h <= 0) {
    w = 0;
    h = 720;
  }
  engine_.command({"osd-overlay", std::to_string(id), "ass-events", ass, std::to_string(w),
                   std::to_string(h), std::to_string(id)});
}

void OsdOverlays::remove(int id) {
  engine_.command({"osd-overlay", std::to_string(id), "none", ""});
}

void OsdOverlays::showMessage(int position, const std::string &text, int durationMs,
                              int fontSize, const std::string &font, int32_t color,
                              int32_t outline) {
  std::string ass = "{\\an" + std::to_string(alignment(position));
  if (!font.empty()) ass += "\\fn" + escape(font);
  if (fontSize > 0) ass += "\\fs" + std::to_string(fontSize);
  ass += "\\1c" + assColor(color) + "\\3c" + assColor(outline) + "\\bord2\\shad0}";
  ass += escape(text);
  {
    std::lock_guard<std::mutex> lock(m_);
    messageAss_ = ass;
    // A duration of 0 or less stores 0, which also cancels the deadline of the message being
    // replaced.
    messageExpiry_ = durationMs > 0 ? nowMs() + durationMs : 0;
    messageShown_ = true;
  }
  send(kMessage, ass);
  if (durationMs > 0) engine_.wakeTicker();  // the event thread expires it
}

void OsdOverlays::redrawMessage() {
  std::string ass;
  {
    std::lock_guard<std::mutex> lock(m_);
    // An expired or cleared message is not brought back by a redraw.
    if (!messageShown_) return;
    ass = messageAss_;
  }
  send(kMessage, ass);
}

void OsdOverlays::showBattery(bool show, int percent, int transparency, int position,
                              const int32_t colors[5]) {
  if (!show) {
    remove(kBattery);
    return;
  }
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // colors: border, back, low, middle, high
  const int32_t fill = percent < 20 ? colors[2] : percent < 50 ? colors[3] : colors[4];
  // ASS alpha runs from 0, opaque, to 255, invisible.
  const int alpha = transparency < 0 ? 0 : transparency > 255 ? 255 : transparency;
  char a[8];
  std::snprintf(a, sizeof a, "&H%02X&", alpha);
  const int an = alignment(position);
  // The bar keeps a margin of 2 inside the 60 wide frame, so 56 stands for 100%: 50% gives 50 * 56
  // / 100 = 28, drawn from x = 2 to 30. At 1% the division gives 0 and no bar is drawn.
  const int barW = 60, barH = 20, inner = percent * (barW - 4) / 100;
  std::string ass;
  // Frame with the back colour, then the level bar, then the percent text beside it.
  ass += "{\\an" + std::to_string(an) + "\\alpha" + a + "\\bord1\\shad0\\1c" +
         assColor(colors[1]) + "\\3c" + assColor(colors[0]) + "\\p1}m 0 0 l " +
         std::to_string(barW) + " 0 " + std::to_string(barW) + " " + std::to_string(barH) +
         " 0 " + std::to_string(barH) + "{\\p0}\n";
  if (inner > 0)
    ass += "{\\an" + std::to_string(an) + "\\alpha" + a + "\\bord0\\shad0\\1c" +
           assColor(fill) + "\\p1}m 2 2 l " + std::to_string(2 + inner) + " 2 " +
           std::to_string(2 + inner) + " " + std::to_string(barH - 2) + " 2 " +
           std::to_string(barH - 2) + "{\\p0}\n";
  // The percent text sets no alpha, so the transparency applies just to the two drawings.
  ass += "{\\an" + std::to_string(an) + "\\fs16\\bord1\\1c&HFFFFFF&\\3c&H000000&}" +
         std::to_string(percent) + "%";
  send(kBattery, ass);
}

void OsdOverlays::showDebug(bool show) {
  debug_ = show;
  if (!show) remove(kDebug);
  // Zero makes the 500 ms check in tick() pass, so a display switched on appears without waiting
  // for the next refresh.
  lastRefresh_ = 0;
  tick();
  engine_.wakeTicker();
}

void OsdOverlays::showStats(bool show) {
  stats_ = show;
  if (!show) remove(kStats);
  lastRefresh_ = 0;
  tick();
  engine_.wakeTicker();
}

void OsdOverlays::showSubsDebug(bool show) {
  // exchange() returns the previous value, so a repeated call sends nothing.
  if (subsDebug_.exchange(show) == show) return;
  if (!show) remove(kSubsDebug);
  lastRefresh_ = 0;
  tick();
  engine_.wakeTicker();
}

void OsdOverlays::clear() {
  {
    std::lock_guard<std::mutex> lock(m_);
    // messageAss_ keeps its old text, but redrawMessage() ignores it while this flag is false.
    messageShown_ = false;
    messageExpiry_ = 0;
  }
  remove(kMessage);
}

std::string OsdOverlays::debugText() const {
  double pos = 0, dur = 0;
  engine_.getDouble("time-pos", pos);
  engine_.getDouble("duration", dur);
  // Top left here, top right for the statistics and top centre for the subtitle display, so each
  // has its own place.
  std::string t = "{\\an7\\fs14\\bord1\\1c&HFFFFFF&\\3c&H000000&}";
  // The "\N" is added after escape(), which would otherwise part the backslash from the N and show
  // both as text.
  t += escape("File: " + engine_.getString("filename")) + "\\N";
  t += escape("Format: " + engine_.getString("file-format")) + "\\N";
  t += escape("Video: " + engine_.getString("video-codec") + "  " +
              engine_.getString("width") + "x" + engine_.getString("height") + "  hwdec: " +
              engine_.getString("hwdec-current")) + "\\N";
  t += escape("Audio: " + engine_.getString("audio-codec-name") + "  " +
              engine_.getString("audio-params/samplerate") + " Hz  ao: " +
              engine_.getString("current-ao")) + "\\N";
  t += escape("vo: " + engine_.getString("current-vo") + "  vf: " + engine_.getString("vf") +
              "  af: " + engine_.getString("af")) + "\\N";
  t += escape("Position: " + fmt(pos, "%.3f") + " / " + fmt(dur, "%.3f") + " s");
  return t;
}

std::string OsdOverlays::statsText() const {
  double fps = 0, vfps = 0, avsync = 0;
  int64_t drops = 0, decDrops = 0;
  engine_.getDouble("container-fps", fps);
  engine_.getDouble("estimated-vf-fps", vfps);
  engine_.getDouble("avsync", avsync);
  engine_.getInt("frame-drop-count", drops);
  engine_.getInt("decoder-frame-drop-count", decDrops);
  std::string t = "{\\an9\\fs14\\bord1\\1c&HFFFFFF&\\3c&H000000&}";
  t += escape("FPS: " + fmt(fps, "%.3f") + " (shown " + fmt(vfps, "%.2f") + ")") + "\\N";
  // avsync is in seconds: 0.0123 is shown as "+12.3 ms".
  t += escape("A-V: " + fmt(avsync * 1000.0, "%+.1f") + " ms") + "\\N";
  t += escape("Dropped: " + std::to_string(drops) + " (decoder " + std::to_string(decDrops) +
              ")") + "\\N";
  double videoRate = 0, audioRate = 0;
  engine_.getDouble("video-bitrate", videoRate);
  engine_.getDouble("audio-bitrate", audioRate);
  t += escape("Bitrate: video " + bitrateText(videoRate) + ", audio " + bitrateText(audioRate));
  return t;
}

std::string OsdOverlays::subsDebugText() const {
  double delay = 0, speed = 1, fps = 0;
  engine_.getDouble("sub-delay", delay);
  engine_.getDouble("sub-speed", speed);
  engine_.getDouble("container-fps", fps);
  const std::string sid = engine_.getString("sid");
  std::string t = "{\\an8\\fs14\\bord1\\1c&HFFFFFF&\\3c&H000000&}";
  // An external file opened through the library's protocol is shown by its plain path, without the
  // URL prefix.
  t += escape("Subtitle stream: " + (sid.empty() ? std::string("no") : sid) + "  " +
              engine_.getString("current-tracks/sub/codec") + "  " +
              pathOfRegularFileUrl(engine_.getString("current-tracks/sub/external-filename"))) + "\\N";
  t += escape("Delay: " + fmt(delay * 1000.0, "%.0f") + " ms  Speed: " + fmt(speed, "%.3f") +
              "  Video FPS: " + fmt(fps, "%.3f")) + "\\N";
  t += escape("Shown: " + engine_.getString("sub-text"));
  return t;
}

bool OsdOverlays::tick() {
  const int64_t now = nowMs();
  bool expire = false, pending = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    // A message shown at 10000 for 2000 ms goes at the first call from 12000 on. A deadline of 0
    // fails this test, so that message stays until it is replaced or cleared.
    if (messageShown_ && messageExpiry_ && now >= messageExpiry_) {
      messageShown_ = false;
      messageExpiry_ = 0;
      expire = true;
    }
    pending = messageShown_ && messageExpiry_;
  }
  if (expire) remove(kMessage);
  // One time stamp serves the three displays, so they refresh together.
  if ((debug_ || stats_ || subsDebug_) && now - lastRefresh_ >= 500) {
    lastRefresh_ = now;
    if (debug_) send(kDebug, debugText());
    if (stats_) send(kStats, statsText());
    if (subsDebug_) send(kSubsDebug, subsDebugText());
  }
  // A message without a deadline does not ask for further calls.
  return pending || debug_ || stats_ || subsDebug_;
}

}  // namespace km
