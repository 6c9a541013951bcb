#pragma once
// DecodeGraph: the decode chain of the loaded file as the filter graph the player draws. The
// stages libmpv reports (source file, demuxer, the decoders of the selected tracks, the video
// and audio filter chains, the outputs) become filters with pin counts and connections, held
// in a TGraph record that stays valid until the next build. GUI thread (like every export).
#include "renderer/KMRendererApi.h"

#include <string>
#include <vector>

namespace km {

class MpvEngine;
class FilterChains;

// What the chain is built from; filled from libmpv's properties (see fromEngine).
struct DecodeGraphInputs {
  struct Stream {
    std::string type;         // "video", "audio" or "sub"
    std::string codec;        // libavcodec's codec name
    std::string decoder;      // the decoder's long description, "" when unknown
    std::string externalFile; // the file of an external track, "" for a track of the media
    bool selected = false;
  };
  std::string path;           // the media's path or address
  std::string demuxer;        // current-demuxer ("lavf", "mkv", ...)
  std::string format;         // file-format ("matroska,webm", ...)
  std::vector<Stream> streams;
  std::vector<std::string> videoFilters, audioFilters;  // stage names, in chain order
  std::string videoOutput, audioOutput;                  // "" when there is none
};

struct DecodeGraphStage {
  std::string name, kind, description, module;
  int inputs = 0, outputs = 0;
  std::vector<int> downstream;
};

// The chain as stages: pure, so its shape is checked without libmpv.
std::vector<DecodeGraphStage> BuildDecodeGraph(const DecodeGraphInputs &in);

class DecodeGraph {
 public:
  // Rebuilds the record from the engine; nullptr when no file is loaded.
  const TGraph *build(MpvEngine &engine, const FilterChains &filters);
  void clear();

 private:
  std::vector<std::u16string> texts_;
  std::vector<std::vector<int32_t>> links_;
  std::vector<TGraphFilter> filters_;
  TGraph graph_{0, nullptr};
};

}  // namespace km
