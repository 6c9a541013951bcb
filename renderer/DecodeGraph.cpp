/*
 * Turns what the engine reports about the loaded file into a list of linked stages, and that list
 * into a record of plain pointers. BuildDecodeGraph works on values alone: it appends stages from
 * the source towards the outputs, links them by index and reverses the list at the end.
 * DecodeGraph::build gathers its inputs and copies the result into texts_ and links_, which the
 * entries of filters_ point into, as graph_ points into filters_. These members therefore have to
 * be filled in that order.
 */
#include "renderer/DecodeGraph.h"

#include "renderer/FilterChains.h"
#include "renderer/MpvEngine.h"

namespace km {

namespace {

std::string baseName(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Video filter: eq" -> "eq"
std::string afterColon(const std::string &stage) {
  // Only the first ": " splits, so a stage name that contains another one keeps it.
  const size_t colon = stage.find(": ");
  return colon == std::string::npos ? stage : stage.substr(colon + 2);
}

}  // namespace

std::vector<DecodeGraphStage> BuildDecodeGraph(const DecodeGraphInputs &in) {
  std::vector<DecodeGraphStage> g;
  // The returned index is the stage's handle. It stays good while g grows, which a reference into
  // the vector would not.
  auto add = [&g](std::string name, std::string kind, std::string description, std::string module, int inputs,
                  int outputs) {
    g.push_back({std::move(name), std::move(kind), std::move(description), std::move(module), inputs, outputs, {}});
    return int(g.size()) - 1;
  };
  auto link = [&g](int from, int to) {
    // An index of -1 stands for a stage that was not added, and such a link is dropped.
    if (from >= 0 && to >= 0) g[size_t(from)].downstream.push_back(to);
  };

  int internalStreams = 0;
  // Unselected tracks count too, so the demuxer can have more outputs than links: one video and
  // two audio tracks in the media give 3 outputs, of which at most 2 are linked.
  for (const auto &s : in.streams) internalStreams += s.externalFile.empty();
  const int source = add(baseName(in.path), "Source", in.path, "libavformat", 0, 1);
  const int demuxer = add("Demuxer: " + (in.demuxer.empty() ? std::string("?") : in.demuxer), "Demuxer", in.format,
                          in.demuxer == "lavf" || in.demuxer.empty() ? "libavformat" : "libmpv", 1, internalStreams);
  link(source, demuxer);

  // One decoder per selected track type; filters and output follow it.
  int videoEnd = -1, audioEnd = -1, subDecoder = -1;
  for (const auto &s : in.streams) {
    if (!s.selected) continue;
    const char *kind = s.type == "video" ? "Video decoder" : s.type == "audio" ? "Audio decoder" : "Subtitle decoder";
    // A type other than "video" or "audio" lands in the subtitle slot. The slot is a reference, so
    // setting it below also marks the type as taken, and later selected tracks of that type are
    // skipped.
    int &slot = s.type == "video" ? videoEnd : s.type == "audio" ? audioEnd : subDecoder;
    if (slot >= 0) continue;
    const int decoder = add(std::string(kind) + ": " + (s.codec.empty() ? std::string("?") : s.codec), kind, s.decoder,
                            "libavcodec", 1, 1);
    if (s.externalFile.empty()) {
      link(demuxer, decoder);
    } else {
      // An external file is a source of its own, not reached from the media's source.
      const int other = add(baseName(s.externalFile), "Source", s.externalFile, "libavformat", 0, 1);
      link(other, decoder);
    }
    slot = decoder;
  }
  // Moves `end` along as it appends, so the output is linked to the last filter: with the decoder
  // at 2 and two filters added as 3 and 4, `end` finishes at 4. Without a decoder no filters are
  // added.
  auto chain = [&](int &end, const std::vector<std::string> &stages, const char *kind) {
    for (const std::string &stage : stages) {
      if (end < 0) return;
      const int f = add(std::string(kind) + ": " + afterColon(stage), kind, afterColon(stage), "libavfilter", 1, 1);
      link(end, f);
      end = f;
    }
  };
  chain(videoEnd, in.videoFilters, "Video filter");
  chain(audioEnd, in.audioFilters, "Audio filter");
  int videoOut = -1;
  if (videoEnd >= 0 && !in.videoOutput.empty()) {
    // The second input pin exists only when a subtitle decoder will be linked to it.
    videoOut = add("Video output: " + in.videoOutput, "Video output", in.videoOutput, "libmpv",
                   1 + (subDecoder >= 0), 0);
    link(videoEnd, videoOut);
  }
  // Subtitles are drawn into the picture: their decoder feeds the video output.
  if (subDecoder >= 0) {
    if (videoOut >= 0) link(subDecoder, videoOut);
    else g[size_t(subDecoder)].outputs = 1;
  }
  if (audioEnd >= 0 && !in.audioOutput.empty()) {
    const int audioOut = add("Audio output: " + in.audioOutput, "Audio output", in.audioOutput, "libmpv", 1, 0);
    link(audioEnd, audioOut);
  }
  // Listed outputs first and the media's source last, as a graph enumerates its filters: the
  // last filter without inputs is the root the window lays out from.
  const int n = int(g.size());
  std::vector<DecodeGraphStage> listed(g.rbegin(), g.rend());
  // Reversing moves stage i to n - 1 - i, so the links are renumbered the same way: of 5 stages,
  // the link from 0 to 1 becomes one from 4 to 3.
  for (DecodeGraphStage &stage : listed)
    for (int &to : stage.downstream) to = n - 1 - to;
  return listed;
}

const TGraph *DecodeGraph::build(MpvEngine &engine, const FilterChains &filters) {
  // The old record is emptied before the check, so it is gone even when nullptr is returned.
  clear();
  if (!engine.loaded()) return nullptr;
  DecodeGraphInputs in;
  in.path = engine.getString("path");
  in.demuxer = engine.getString("current-demuxer");
  in.format = engine.getString("file-format");
  const std::vector<Track> tracks = engine.tracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Track &t = tracks[i];
    // The skip must not renumber the tracks: i is the position in the full list, and the property
    // path below is made from it.
    if (t.albumart && !t.selected) continue;
    const std::string prefix = "track-list/" + std::to_string(i) + "/";
    in.streams.push_back({t.type, t.codec, t.selected ? engine.getString((prefix + "decoder-desc").c_str()) : "",
                          t.external ? t.externalFilename : std::string(), t.selected});
  }
  for (const std::string &stage : filters.stageNames()) {
    // rfind with position 0 is a prefix test. Stages with neither prefix are left out.
    if (stage.rfind("Video filter: ", 0) == 0) in.videoFilters.push_back(stage);
    else if (stage.rfind("Audio filter: ", 0) == 0) in.audioFilters.push_back(stage);
  }
  in.videoOutput = engine.getString("current-vo");
  in.audioOutput = engine.getString("current-ao");
  const std::vector<DecodeGraphStage> stages = BuildDecodeGraph(in);

  // Texts and link lists first, so the record's pointers never move afterwards.
  texts_.reserve(stages.size() * 4);
  for (const DecodeGraphStage &s : stages) {
    for (const std::string *t : {&s.name, &s.kind, &s.description, &s.module}) texts_.push_back(fromUtf8(*t));
    links_.emplace_back(s.downstream.begin(), s.downstream.end());
  }
  // Stage i owns texts_[i * 4] to texts_[i * 4 + 3], in the order they were pushed above; for
  // stage 2 these are 8 to 11. A stage without links has a count of 0, and its link pointer is not
  // to be read.
  for (size_t i = 0; i < stages.size(); ++i) {
    filters_.push_back({texts_[i * 4].c_str(), texts_[i * 4 + 1].c_str(), texts_[i * 4 + 2].c_str(),
                        texts_[i * 4 + 3].c_str(), stages[i].inputs, stages[i].outputs, int32_t(links_[i].size()),
                        links_[i].data()});
  }
  graph_ = {int32_t(filters_.size()), filters_.data()};
  return &graph_;
}

// graph_ is reset along with the storage, so a pointer from an earlier build sees an empty graph
// rather than a count over dropped filters.
void DecodeGraph::clear() {
  filters_.clear();
  links_.clear();
  texts_.clear();
  graph_ = {0, nullptr};
}

}  // namespace km
