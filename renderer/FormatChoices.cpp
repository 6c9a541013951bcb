/*
 * Answers questions about formats, devices, decoders and colour from its arguments and constant
 * tables alone, keeping no state. The demuxer functions share kFormats, which ties a demuxer name
 * to its switch: DemuxerFor judges one format, and DemuxerChoiceMatters tells beforehand whether
 * any table entry could be affected. The decoder functions turn candidates into names, and
 * OutputColourGraph writes the filter text that FilterChains puts into its video chain.
 */
#include "renderer/FormatChoices.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace km {

namespace {

// Switch indexes in the record's order (see KM_SPLITTER_FLAG_COUNT).
enum {
  kCdda = 0, kFlic = 3, kDtsAc3 = 5, kMatroska = 6, kRealMedia = 8, kAvi = 9, kOgg = 10, kMpeg = 11,
  kMpegAudio = 12, kMp4 = 15, kFlv = 16, kFlac = 17, kWavPack = 18, kMusePack = 19
};

struct FormatSwitch {
  const char *format;  // libavformat's name of the demuxer
  int flag;
};

// Names are compared whole, so "matroska,webm" must stand here with its comma; "matroska" alone
// would not match. Several demuxers may share one switch.
const FormatSwitch kFormats[] = {
    {"flic", kFlic},         {"dts", kDtsAc3},     {"dtshd", kDtsAc3},   {"ac3", kDtsAc3},
    {"eac3", kDtsAc3},       {"matroska,webm", kMatroska},               {"rm", kRealMedia},
    {"avi", kAvi},           {"ogg", kOgg},        {"mpeg", kMpeg},      {"mpegts", kMpeg},
    {"pva", kMpeg},          {"mp3", kMpegAudio},  {"mov,mp4,m4a,3gp,3g2,mj2", kMp4},
    {"flv", kFlv},           {"flac", kFlac},      {"wv", kWavPack},     {"mpc", kMusePack},
    {"mpc8", kMusePack},
};

std::string fixed3(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

void appendFilter(std::string &graph, const std::string &filter) {
  if (!graph.empty()) graph += ',';
  graph += filter;
}

}  // namespace

int SplitterFlagOf(const std::string &format) {
  // rfind with position 0 tests only the start of the text, so this is a prefix check.
  if (format.rfind("cdda://", 0) == 0) return kCdda;
  for (const FormatSwitch &f : kFormats)
    if (format == f.format) return f.flag;
  return -1;
}

DemuxerVerdict DemuxerFor(const std::string &format, const int32_t flags[KM_SPLITTER_FLAG_COUNT]) {
  if (std::none_of(flags, flags + KM_SPLITTER_FLAG_COUNT, [](int32_t f) { return f != 0; }))
    return DemuxerVerdict::Default;
  const int flag = SplitterFlagOf(format);
  // With only kAvi on, "ogg" is refused, "matroska,webm" goes to libavformat, and a format without
  // a switch stays Default. The test for -1 must come first, as flag is then used as an index.
  if (flag < 0 || flags[flag]) return DemuxerVerdict::Default;
  return flag == kMatroska ? DemuxerVerdict::Libavformat : DemuxerVerdict::Refused;
}

bool DemuxerChoiceMatters(const int32_t flags[KM_SPLITTER_FLAG_COUNT]) {
  if (std::none_of(flags, flags + KM_SPLITTER_FLAG_COUNT, [](int32_t f) { return f != 0; })) return false;
  return std::any_of(std::begin(kFormats), std::end(kFormats), [&](const FormatSwitch &f) { return !flags[f.flag]; });
}

bool IsDefaultAudioDevice(const std::string &name) {
  const auto begin = name.find_first_not_of(" \t");
  if (begin == std::string::npos) return true;
  // Cuts the blanks at both ends: " auto " has begin 1 and last letter 4, so four characters are
  // kept.
  const std::string n = name.substr(begin, name.find_last_not_of(" \t") - begin + 1);
  return SameIgnoringCase(n, "auto") || SameIgnoringCase(n, "Default DirectSound Device");
}

bool SameIgnoringCase(const std::string &a, const std::string &b) {
  // The four-iterator form of std::equal is false for different lengths. The casts are needed
  // because tolower is undefined for negative char values other than EOF.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string ChoiceDecoder(const TCodecChoice &choice) {
  if (!choice.IsCustom || !choice.Clsid) return std::string();
  std::u16string id(choice.Clsid);
  // The shortest accepted text is one character in braces; "{}" names nothing.
  if (id.size() < 3 || id.front() != u'{' || id.back() != u'}') return std::string();
  // A decoder name: letters, digits and underscores (a Windows class identifier is not one).
  std::string name;
  for (size_t i = 1; i + 1 < id.size(); ++i) {
    const char16_t c = id[i];
    // One character outside the set rejects the whole text, so the hyphens of a class identifier
    // give an empty result. What passes is ASCII, so narrowing to char loses nothing.
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
      return std::string();
    name += char(c);
  }
  return name;
}

std::vector<std::string> ChoiceDecoders(const TCodecChoice *choices, int count) {
  std::vector<std::string> out;
  if (!choices) return out;
  for (int i = 0; i < count; ++i) {
    std::string d = ChoiceDecoder(choices[i]);
    // The first mention keeps its place, which preserves the order of preference.
    if (!d.empty() && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(std::move(d));
  }
  return out;
}

std::string OutputColourGraph(int brightness, int contrast, int saturation) {
  std::string graph;
  if (saturation != 150) {
    // Saturation mixes each channel with the luma (BT.601 weights).
    const double s = saturation / 150.0;
    const double w[3] = {0.299, 0.587, 0.114};
    const char names[3] = {'r', 'g', 'b'};
    graph = "colorchannelmixer=";
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i || j) graph += ':';
        // Each row sums to 1, so greys keep their value. Saturation 300 gives s = 2 and a red row
        // of rr=1.701, rg=-0.587, rb=-0.114.
        graph += std::string(1, names[i]) + names[j] + '=' + fixed3((i == j ? s : 0.0) + (1 - s) * w[j]);
      }
  }
  if (contrast != 100 || brightness != 0) {
    const double offset = brightness / 100.0 * 255;
    // The sign is written apart from the size, so a negative offset gives "-51.000" and not
    // "+-51.000". Contrast 150 with brightness 20 gives "val*1.500+51.000".
    const std::string value = "val*" + fixed3(contrast / 100.0) + (offset < 0 ? "-" : "+") + fixed3(std::fabs(offset));
    appendFilter(graph, "lutrgb=r=" + value + ":g=" + value + ":b=" + value);
  }
  return graph;
}

}  // namespace km
