#pragma once
// The player's decoder switches as libmpv decoder lists. A switch that is off denies the
// libavcodec decoders of its family; the accelerated switches ("...DXVA") have no decoder of
// their own (they decide hardware decoding). libmpv has no deny entries, so a list with a
// denied decoder names every other known decoder and ends with "-" (no fallback); nothing
// denied gives "" (libmpv's default order).
#include "renderer/KMRendererApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace km {

// The libavcodec decoders that the switches which are off deny.
std::vector<std::string> DeniedVideoDecoders(const int32_t flags[KM_VIDEO_FLAG_COUNT]);
std::vector<std::string> DeniedAudioDecoders(const int32_t flags[KM_AUDIO_FLAG_COUNT]);
// The --vd / --ad text: the `preferred` decoders first, then, when some are denied, `known`
// (every decoder libmpv lists), all without `denied`, and "-". Nothing denied leaves the rest
// to libmpv's order (no "-").
std::string DecoderSelection(const std::vector<std::string> &known, const std::vector<std::string> &denied,
                             const std::vector<std::string> &preferred = {});

// Whether a file whose picture has `height` lines is decoded in software although hardware
// decoding is on: only when `offForSD` asks so and the picture is standard definition (known
// and below 720 lines).
bool HwdecOffForPicture(bool offForSD, int64_t height);
// libmpv's "vd-lavc-check-hw-profile" for the decoder's compatibility check (0..3): the
// profile is checked unless the check is switched off (3).
const char *HwProfileCheck(int32_t compatCheck);

// libavcodec's frame threads for a picture of `width` x `height` decoded in software: one per
// half of a 1280 x 720 picture and at least two (two for 720p, five for 1080p), so that every
// size decodes about as fast as such a half on one thread, several times the frame rate.
// Each frame thread holds pictures of its own (a 720p picture is 1.4 MB), so a small picture
// needs far less memory than with a thread per processor. 0 (libmpv's automatic count,
// `autoThreads`) when the size is unknown or the count would reach the automatic one.
int DecoderThreadsForPicture(int64_t width, int64_t height, int autoThreads);
// libmpv's software scaler threads ("zimg-threads") for a picture of `picturePixels` drawn into
// an area of `outputPixels`: one per 1280 x 720 of the larger and at least two. The automatic
// count (one per processor) spends more on handing out slices of such small pictures than the
// slices save. 0 (automatic) when nothing is known or the count would reach `processors`.
int ScalerThreadsFor(int64_t picturePixels, int64_t outputPixels, int processors);
// The processors this process may run on.
int ProcessorCount();
// libmpv's automatic decoder thread count here: the processors this process may run on, plus
// one when there are several, at most 16.
int AutoDecoderThreads();

}  // namespace km
