/*
 * Turns the stored audio and video settings into mpv filter strings and properties. A setter
 * writes its record under m_, releases the lock and, unless it finds nothing changed, calls
 * applyAudio or applyVideo. These build their text through audioChain or videoChain, which take m_
 * again; the mutex is not recursive, so no caller may hold it then. Engine calls are made outside
 * the lock too. The video side remembers what it last sent and skips an unchanged chain, while the
 * audio filter list is sent on every applyAudio.
 */
#include "renderer/FilterChains.h"

#include "renderer/FormatChoices.h"
#include "renderer/MpvEngine.h"
#include "renderer/RendererLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace km {

namespace {
// Centre frequencies of the ten equaliser bands (the player's band labels).
const int kBandHz[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};

// Gives three fixed decimals, so 1.5 becomes "1.500". snprintf takes its decimal sign from
// LC_NUMERIC, and the graphs need a point there, since a comma separates filters.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// Puts a comma only between entries, so a chain without entries stays an empty string.
void append(std::string &chain, const std::string &entry) {
  if (!chain.empty()) chain += ',';
  chain += entry;
}
}  // namespace

void FilterChains::setAudioParams(const TAudioParams &p) {
  {
    std::lock_guard<std::mutex> lock(m_);
    audio_ = p;
    device_ = fromUtf8(toUtf8(p.OutDevice));
    // The caller's pointer is dropped from the kept record; the text lives in device_, and
    // audioParams points its answer there.
    audio_.OutDevice = nullptr;
  }
  applyAudio();
}

void FilterChains::audioParams(TAudioParams &p) const {
  std::lock_guard<std::mutex> lock(m_);
  p = audio_;
  p.OutDevice = device_.c_str();
}

void FilterChains::setEq(const TEqParams &eq) {
  {
    std::lock_guard<std::mutex> lock(m_);
    eq_ = eq;
  }
  applyAudio();
}

TEqParams FilterChains::eq() const {
  std::lock_guard<std::mutex> lock(m_);
  return eq_;
}

void FilterChains::setBalance(int balance) {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Held in this range so that audioChain's division by 10000 stays between -1 and 1.
    balance_ = balance < -10000 ? -10000 : balance > 10000 ? 10000 : balance;
  }
  applyAudio();
}

int FilterChains::balance() const {
  std::lock_guard<std::mutex> lock(m_);
  return balance_;
}

void FilterChains::setColour(int brightness, int contrast, int saturation) {
  {
    std::lock_guard<std::mutex> lock(m_);
    brightness_ = brightness;
    contrast_ = contrast;
    saturation_ = saturation;
  }
  applyVideo();
}

void FilterChains::setColourInOutput(bool inOutput) {
  {
    std::lock_guard<std::mutex> lock(m_);
    // An unchanged switch returns before applyVideo, so the engine is not touched.
    if (colourInOutput_ == inOutput) return;
    colourInOutput_ = inOutput;
  }
  applyVideo();
}

void FilterChains::setOutputEqualiser(bool available) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (outputEqualiser_ == available) return;
    outputEqualiser_ = available;
  }
  applyVideo();
}

void FilterChains::setFlip(bool vertical) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (flip_ == vertical) return;
    flip_ = vertical;
  }
  applyVideo();
}

// The order is resampling, normalising, boost, equaliser, balance, each working on the result of
// the one before. audio_.Enabled covers the first three; the equaliser has its own switch, and the
// balance enters whenever it is not 0.
std::string FilterChains::audioChain() const {
  std::lock_guard<std::mutex> lock(m_);
  std::string chain;
  if (audio_.Enabled) {
    if (audio_.DownSample) append(chain, "@qxres:lavfi=[aresample=44100]");
    if (audio_.Normalize) {
      if (audio_.NormalizeMode1)
        append(chain, audio_.Regain ? "@qxnorm:lavfi=[dynaudnorm=f=150:g=15]"
                                    : "@qxnorm:lavfi=[dynaudnorm]");
      else
        append(chain, "@qxnorm:lavfi=[loudnorm]");
    }
    if (audio_.Boost > 0) append(chain, "@qxboost:lavfi=[volume=" + num(BoostDecibels(audio_.Boost)) + "dB]");
  }
  if (eq_.Enabled) {
    // Gain and bands count downwards, hence the reversed signs: Gain 12 gives 0 dB and Gain 4
    // gives 8 dB, while a band of -50 becomes a boost of 5.000 dB.
    std::string graph = "volume=" + num(12 - eq_.Gain) + "dB";
    for (int i = 0; i < 10; ++i)
      graph += ",equalizer=f=" + std::to_string(kBandHz[i]) + ":t=o:w=1:g=" +
               num(-eq_.Bands[i] / 10.0);
    append(chain, "@qxeq:lavfi=[" + graph + "]");
  }
  if (balance_ != 0)
    append(chain, "@qxbal:lavfi=[stereotools=balance_out=" + num(balance_ / 10000.0) + "]");
  return chain;
}

std::string FilterChains::videoChain() const {
  std::lock_guard<std::mutex> lock(m_);
  std::string chain;
  const bool neutral = brightness_ == 0 && contrast_ == 100 && saturation_ == 150;
  // Brightness 20, contrast 150 and saturation 300 become 0.100, 1.500 and 2.000 here. With colour
  // in the output, the RGB graph stands in if that output has no equaliser; if it has one, no
  // filter is added and applyVideo sets the properties.
  if (!neutral && !colourInOutput_)
    append(chain, "@qxeq:lavfi=[eq=brightness=" + num(brightness_ / 200.0) +
                      ":contrast=" + num(contrast_ / 100.0) +
                      ":saturation=" + num(saturation_ / 150.0) + "]");
  else if (!neutral && !outputEqualiser_)
    append(chain, "@qxeq:lavfi=[" + OutputColourGraph(brightness_, contrast_, saturation_) + "]");
  if (flip_) append(chain, "@qxflip:lavfi=[vflip]");
  return chain;
}

void FilterChains::applyAudio() {
  int shift;
  std::string device;
  {
    std::lock_guard<std::mutex> lock(m_);
    shift = audio_.ShiftMs;
    device = toUtf8(device_.c_str());
  }
  double delay = 0;
  // Compared in whole milliseconds, so rounding noise in the value read back causes no new write;
  // a shift of 250 is sent as 0.25.
  if (!engine_.getDouble("audio-delay", delay) || std::lround(delay * 1000) != shift)
    engine_.setDouble("audio-delay", shift / 1000.0);
  // Devices are named by mpv's name or by the description the device list shows; anything
  // else (a Windows device name) is the default.
  const std::string target = engine_.resolveAudioDevice(device);
  // Setting the device reopens the audio output: only when it changes. A device of an output
  // the engine does not try by default ("jack/system") puts that output first.
  if (engine_.getString("audio-device") != target) {
    if (target != "auto") {
      const std::string output = target.substr(0, target.find('/'));
      const std::string outputs = engine_.getString("ao");
      // Commas around both texts make this match whole names only. With outputs "pulse,alsa" and
      // target "jack/system" the list becomes "jack,pulse,alsa".
      if (("," + outputs + ",").find("," + output + ",") == std::string::npos)
        engine_.setString("ao", outputs.empty() ? output : output + "," + outputs);
    }
    engine_.setString("audio-device", target);
  }
  if (engine_.setString("af", audioChain()) < 0) logLine("audio filter chain refused");
}

void FilterChains::applyVideo() {
  const std::string chain = videoChain();
  // libmpv's output equaliser holds the colour only while the output does the colour.
  int eq[3] = {0, 0, 0};
  bool eqChanged;
  {
    std::lock_guard<std::mutex> lock(m_);
    // Shifts the ranges to -100..100 around 0: contrast 200 gives 100, saturation 0 gives -100. In
    // the other modes all three stay 0, which clears earlier values so that colour is not applied
    // twice.
    if (colourInOutput_ && outputEqualiser_) {
      eq[0] = brightness_;
      eq[1] = contrast_ - 100;
      eq[2] = int(std::lround((saturation_ - 150) / 1.5));
    }
    eqChanged = !std::equal(eq, eq + 3, appliedEq_);
    std::copy(eq, eq + 3, appliedEq_);
  }
  if (eqChanged) {
    const char *names[3] = {"brightness", "contrast", "saturation"};
    for (int i = 0; i < 3; ++i) engine_.setString(names[i], std::to_string(eq[i]));
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    // Comparing and recording under one lock lets two threads with the same chain send it once.
    if (chain == appliedVideo_ && videoApplied_) return;
    appliedVideo_ = chain;
    videoApplied_ = true;
  }
  // The caller (the player's window) is not held until the new chain's first frame shows: a
  // capture waits for it instead.
  if (engine_.setString("vf", chain) < 0) {
    logLine("video filter chain refused");
    return;
  }
  engine_.pictureChanged();
}

std::vector<std::string> FilterChains::stageNames() const {
  std::vector<std::string> names;
  auto add = [&](const std::string &chain, const char *kind) {
    // Entries look like "@label:lavfi=[graph]"; each graph filter becomes one stage.
    size_t open = 0;
    while ((open = chain.find('[', open)) != std::string::npos) {
      const size_t close = chain.find(']', open);
      std::string graph = chain.substr(open + 1, close - open - 1);
      size_t start = 0;
      // Splitting at commas works because the chains built here have them only between filters,
      // not inside options. "volume=2.000dB" becomes "Audio filter: volume"; "vflip" has no '='
      // and is kept whole.
      while (start < graph.size()) {
        size_t comma = graph.find(',', start);
        if (comma == std::string::npos) comma = graph.size();
        const std::string filter = graph.substr(start, comma - start);
        names.push_back(std::string(kind) + ": " + filter.substr(0, filter.find('=')));
        start = comma + 1;
      }
      open = close == std::string::npos ? chain.size() : close;
    }
  };
  add(videoChain(), "Video filter");
  add(audioChain(), "Audio filter");
  return names;
}

void FilterChains::apply() {
  applyAudio();
  applyVideo();
}

}  // namespace km
