#pragma once
// The audio and video processing the player asks for, kept as records and applied to mpv as
// labelled lavfi filters ("@qx...") plus the matching properties. The whole af/vf lists are
// rebuilt from the records on every change, so the chains never drift from the records.
// Colour is applied where the set-up record's hardware colour switch says: a software filter
// on the decoded frames (lavfi eq, on the picture's luma and chroma), or the video output's
// equaliser (libmpv's brightness/contrast/saturation in its OpenGL output). The software
// picture output has no equaliser: there the output's own formula (RGB gain, offset and
// saturation) runs as the last filter instead.
#include "renderer/KMRendererApi.h"

#include <mutex>
#include <string>
#include <vector>

namespace km {

class MpvEngine;

// The gain of the audio record's boost: the slider's 0 to 30 are tenths of a decibel, as its
// label shows (0.0 to 3.0 dB).
inline double BoostDecibels(int32_t boost) { return boost / 10.0; }

class FilterChains {
 public:
  explicit FilterChains(MpvEngine &engine) : engine_(engine) {}

  // Audio processing record; texts are copied (the caller's pointers are not kept).
  void setAudioParams(const TAudioParams &p);
  // Fills the record; OutDevice points at a text owned by this object (valid until the next
  // setAudioParams).
  void audioParams(TAudioParams &p) const;
  void setEq(const TEqParams &eq);
  TEqParams eq() const;
  void setBalance(int balance);  // -10000 (left) .. 10000 (right)
  int balance() const;
  // Brightness -100..100 (0 neutral), contrast 0..200 (100), saturation 0..300 (150).
  void setColour(int brightness, int contrast, int saturation);
  void setFlip(bool vertical);
  // Where colour goes: the video output (true) or a software filter (false).
  void setColourInOutput(bool inOutput);
  // Whether the video output has an equaliser of its own (the OpenGL picture).
  void setOutputEqualiser(bool available);

  // The filter lists as mpv strings (exposed for tests of the chain text).
  std::string audioChain() const;
  std::string videoChain() const;
  // One name per filter of both chains ("Audio filter: equalizer").
  std::vector<std::string> stageNames() const;

  // Sends both chains and the delay / device properties to mpv.
  void apply();
  void applyAudio();
  void applyVideo();

 private:
  MpvEngine &engine_;
  mutable std::mutex m_;
  TAudioParams audio_{};
  std::u16string device_;
  TEqParams eq_{};
  int balance_ = 0;
  int brightness_ = 0, contrast_ = 100, saturation_ = 150;
  bool flip_ = false;
  bool colourInOutput_ = false;
  bool outputEqualiser_ = false;
  int appliedEq_[3] = {0, 0, 0};  // libmpv's equaliser as last set
  std::string appliedVideo_;
  bool videoApplied_ = true;  // mpv starts with an empty chain
};

}  // namespace km
