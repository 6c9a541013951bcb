#pragma once
// The player's per-format choices as libmpv decisions: which demuxer reads a file (the
// splitter switches), which decoders are tried first (the per-format choices and the custom
// filter list) and which are never used (the blocked filter list).
//
// Splitters: libmpv reads Matroska with its own demuxer and every other container with
// libavformat's. A Matroska splitter switched off hands the file to libavformat's Matroska
// demuxer; any other splitter switched off refuses its format, as no second demuxer exists.
//
// Choices and filter lists: a candidate the user registered (IsCustom) names a libavcodec
// decoder in braces in its Clsid ("{aac_fixed}"), as the custom codec window offers them. The
// library's own candidate (IsInternal) and an empty choice leave libmpv's order.
//
// Colour: with the hardware colour switch on, colour belongs to the video output. Where the
// output has no equaliser (the software picture), the output's formula runs as a filter.
// Pure functions; any thread.
#include "renderer/KMRendererApi.h"

#include <string>
#include <vector>

namespace km {

// The splitter switch (index into TRendererSetup.SplitterFlags) of a libavformat format name
// ("matroska,webm", "avi", ...) or of a "cdda://" address; -1 when no switch covers it.
int SplitterFlagOf(const std::string &format);

enum class DemuxerVerdict { Default, Libavformat, Refused };
// What the switches say for a file of `format`. Switches that are all off carry no splitter
// choices (the player's record always has one on): everything stays as libmpv chooses.
DemuxerVerdict DemuxerFor(const std::string &format, const int32_t flags[KM_SPLITTER_FLAG_COUNT]);
// Whether DemuxerFor can say anything but Default under these switches for some probed format:
// some switch is on and some switch that covers a probed format is off. When not, a file need
// not be probed (the probe reads up to a megabyte and runs every demuxer's check).
bool DemuxerChoiceMatters(const int32_t flags[KM_SPLITTER_FLAG_COUNT]);

// Whether the set-up's output device text means the system's default device: empty, "auto",
// or the player's default setting "Default DirectSound Device" (any letter case, blanks around).
// Such a text needs no look at the device list, whose first read asks every audio output.
bool IsDefaultAudioDevice(const std::string &name);
// Whether `a` and `b` are the same text but for the case of ASCII letters.
bool SameIgnoringCase(const std::string &a, const std::string &b);

// The decoder a candidate names: its Clsid without the braces when it is a registered
// component; empty otherwise.
std::string ChoiceDecoder(const TCodecChoice &choice);
// The decoders `count` candidates name, in order, without repeats.
std::vector<std::string> ChoiceDecoders(const TCodecChoice *choices, int count);

// The output's colour formula as a filter graph on RGB: each channel becomes
// contrast/100 * (luma + saturation/150 * (channel - luma)) + brightness/100 of full scale
// (brightness -100..100, contrast 0..200, saturation 0..300). Empty for neutral values.
std::string OutputColourGraph(int brightness, int contrast, int saturation);

}  // namespace km
