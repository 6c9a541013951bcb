/*
 * Translates decoder switches, picture sizes and processor counts into option values for libmpv.
 * The tables tie each switch index to decoder names; `denied` collects the names whose switch is
 * zero, and DecoderSelection leaves these and their wrappers out of the list it writes. The thread
 * functions share one calculation, which gives 0 whenever libmpv's automatic count is to stand.
 * Nothing is stored between calls, so the caller passes the results on.
 */
#include "renderer/DecoderLists.h"

#include <sched.h>

#include <algorithm>

namespace km {

namespace {

// `flag` is the index into the caller's flag array. It is written out because the tables skip some
// indexes, such as 3 to 6 for video and 11 for audio, so a row's place in the table says nothing.
struct Family {
  int flag;
  std::vector<const char *> decoders;
};

// Flag order of "Codecs.Video.*" in the set-up record.
const Family kVideo[] = {
    {0, {"mpeg1video"}},
    {1, {"mpeg2video"}},
    {2, {"rv10", "rv20", "rv30", "rv40"}},
    {7, {"h264"}},
    {8, {"vc1", "vc1image"}},
    {9, {"flv"}},
    {10, {"vp5", "vp6", "vp6a", "vp6f"}},
    {11, {"vp8"}},
    {14, {"msmpeg4v1", "msmpeg4v2", "msmpeg4"}},
    {15, {"wmv1", "wmv2", "wmv3", "wmv3image"}},
    {16, {"svq1", "svq3"}},
    {17, {"h263", "h263i", "h263p"}},
    {18, {"theora"}},
    {19, {"amv"}},
    {20, {"indeo2", "indeo3", "indeo4", "indeo5"}},
    {21, {"mjpeg", "mjpegb"}},
    {22, {"cscd"}},
    {23, {"tscc", "tscc2"}},
    {24, {"qtrle"}},
    {25, {"dvvideo"}},
    {26, {"utvideo"}},
    {27, {"dirac"}},
    {28, {"lagarith"}},
    {29, {"prores"}},
    {30, {"cinepak"}},
};
// These two have no row in kVideo: a row would deny "mpeg4" as soon as one of them is off.
constexpr int kXvid = 12, kDivx = 13;

// Flag order of "Codecs.Audio.*".
const Family kAudio[] = {
    {0, {"cook", "ra_144", "ra_288", "sipr", "atrac3"}},
    {1, {"mp1", "mp1float", "mp2", "mp2float", "mp3", "mp3float"}},
    {2, {"dca"}},
    {3, {"pcm_dvd", "pcm_bluray"}},
    {4, {"ac3", "ac3_fixed", "eac3"}},
    {5, {"aac", "aac_fixed", "aac_latm"}},
    {6, {"adpcm_psx"}},
    {7, {"vorbis", "libvorbis"}},
    {8, {"flac"}},
    {9, {"nellymoser"}},
    {10, {"amrnb", "amrwb"}},
    {12, {"alac"}},
    {13, {"qdm2"}},
    {14, {"mp4als"}},
    {15, {"wavpack"}},
    {16, {"mpc7", "mpc8"}},
    {17, {"ape"}},
    {18, {"truespeech"}},
    {19, {"wmapro"}},
    {20, {"wmalossless"}},
    {21, {"wmav1", "wmav2"}},
};

// `flags` must reach the highest index named in the table, as no length is passed.
template <size_t N>
std::vector<std::string> denied(const Family (&table)[N], const int32_t *flags) {
  std::vector<std::string> out;
  for (const Family &f : table)
    if (!flags[f.flag])
      for (const char *d : f.decoders) out.emplace_back(d);
  return out;
}

}  // namespace

std::vector<std::string> DeniedVideoDecoders(const int32_t flags[KM_VIDEO_FLAG_COUNT]) {
  std::vector<std::string> out = denied(kVideo, flags);
  // Xvid and DivX share libavcodec's MPEG-4 decoder: it goes only when both are off.
  if (!flags[kXvid] && !flags[kDivx]) out.emplace_back("mpeg4");
  return out;
}

std::vector<std::string> DeniedAudioDecoders(const int32_t flags[KM_AUDIO_FLAG_COUNT]) { return denied(kAudio, flags); }

std::string DecoderSelection(const std::vector<std::string> &known, const std::vector<std::string> &deniedList,
                             const std::vector<std::string> &preferred) {
  // A wrapper of a denied decoder ("h264_v4l2m2m", "h264_cuvid") is denied with it.
  auto isDenied = [&deniedList](const std::string &d) {
    // The underscore has to follow the denied name directly, so "vp6" does not match "vp6a". Names
    // with "_fixed" or "float" are not taken for wrappers and are denied only when listed
    // themselves.
    return std::any_of(deniedList.begin(), deniedList.end(), [&d](const std::string &x) {
      return d == x || (d.size() > x.size() && d.compare(0, x.size(), x) == 0 && d[x.size()] == '_' &&
                        d.find("_fixed") == std::string::npos && d.find("float") == std::string::npos);
    });
  };
  std::string out;
  std::vector<std::string> listed;
  auto add = [&](const std::string &d) {
    if (isDenied(d) || std::find(listed.begin(), listed.end(), d) != listed.end()) return;
    // The first mention wins, so a preferred decoder keeps its place in front when `known` names
    // it again.
    listed.push_back(d);
    if (!out.empty()) out += ',';
    out += d;
  };
  for (const std::string &d : preferred) add(d);
  // Nothing denied: the preferred ones first, then libmpv's own order.
  if (deniedList.empty()) return out;
  for (const std::string &d : known) add(d);
  // With "h264" and "hevc" known and "h264" denied the result is "hevc,-". When no decoder is
  // left, "-" alone still rules out a fallback.
  return out.empty() ? std::string("-") : out + ",-";
}

bool HwdecOffForPicture(bool offForSD, int64_t height) { return offForSD && height > 0 && height < 720; }

const char *HwProfileCheck(int32_t compatCheck) { return compatCheck == 3 ? "no" : "yes"; }

namespace {
// One thread per `pixelsPerThread` of `pixels`, at least two; 0 (libmpv's automatic count)
// when nothing is known or the count would reach `automatic`.
int threadsForPixels(int64_t pixels, int64_t pixelsPerThread, int automatic) {
  if (pixels <= 0) return 0;
  // The division rounds up: 1920 x 1080 is 2073600 pixels, which at 460800 per thread makes 4.5,
  // so 5 threads. That stands if `automatic` is 8, but becomes 0 if it is 5 or less.
  const int64_t threads = std::max<int64_t>(2, (pixels + pixelsPerThread - 1) / pixelsPerThread);
  return threads < automatic ? int(threads) : 0;
}
}  // namespace

int DecoderThreadsForPicture(int64_t width, int64_t height, int autoThreads) {
  // Each side is checked by itself, since two negative sizes would multiply to a positive count.
  if (width <= 0 || height <= 0) return 0;
  return threadsForPixels(width * height, 1280 * 720 / 2, autoThreads);
}

int ScalerThreadsFor(int64_t picturePixels, int64_t outputPixels, int processors) {
  // Taking the larger area means one unknown size of 0 does no harm. A small picture drawn at 1920
  // x 1080 counts as 2073600 pixels, 2.25 shares, so 3 threads.
  return threadsForPixels(std::max(picturePixels, outputPixels), 1280 * 720, processors);
}

int ProcessorCount() {
  cpu_set_t cpus;
  // The affinity mask leaves out processors the process is barred from; if it cannot be read, the
  // count is 1.
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

int AutoDecoderThreads() {
  const int count = ProcessorCount();
  // 4 processors give 5 threads, 16 stay at 16, and a single one gets no extra thread.
  return count > 1 ? std::min(count + 1, 16) : 1;
}

}  // namespace km
