// The decoder switches as libmpv decoder lists: which libavcodec decoders a switch that is off
// denies, the list text libmpv is given, and through the real library: a clip whose only
// decoder is switched off opens without a picture, and with the switch on again it has one;
// the threads of the decoder and of the picture scaler.
#include "RendererLib.h"

#include "platform/MessageBus.h"
#include "renderer/DecoderLists.h"

#include <QStringList>
#include <QThread>
#include <QWidget>

#include <dlfcn.h>

#include <clocale>

#include <algorithm>

using namespace rtest;

namespace {

std::vector<int32_t> allOn(int n) { return std::vector<int32_t>(size_t(n), 1); }
bool has(const std::vector<std::string> &v, const char *name) { return std::find(v.begin(), v.end(), name) != v.end(); }

TEST(DecoderLists, SwitchesThatAreOffDenyTheirFamilies) {
  std::vector<int32_t> v = allOn(KM_VIDEO_FLAG_COUNT);
  EXPECT_TRUE(km::DeniedVideoDecoders(v.data()).empty());
  v[7] = 0;   // H264
  v[12] = 0;  // Xvid alone: DivX still needs the MPEG-4 decoder
  v[3] = 0;   // an accelerated switch has no decoder of its own
  const std::vector<std::string> denied = km::DeniedVideoDecoders(v.data());
  EXPECT_TRUE(has(denied, "h264"));
  EXPECT_FALSE(has(denied, "mpeg4"));
  EXPECT_EQ(denied.size(), 1u);
  v[13] = 0;  // DivX too
  EXPECT_TRUE(has(km::DeniedVideoDecoders(v.data()), "mpeg4"));

  std::vector<int32_t> a = allOn(KM_AUDIO_FLAG_COUNT);
  EXPECT_TRUE(km::DeniedAudioDecoders(a.data()).empty());
  a[5] = 0;  // AAC
  const std::vector<std::string> audio = km::DeniedAudioDecoders(a.data());
  EXPECT_TRUE(has(audio, "aac"));
  EXPECT_TRUE(has(audio, "aac_fixed"));
  EXPECT_FALSE(has(audio, "mp3"));
}

TEST(DecoderLists, SelectionNamesEveryOtherDecoderAndStops) {
  const std::vector<std::string> known = {"h264", "h264_cuvid", "h264_v4l2m2m", "mpeg4", "aac", "aac_fixed"};
  EXPECT_EQ(km::DecoderSelection(known, {}), "");
  EXPECT_EQ(km::DecoderSelection(known, {"h264"}), "mpeg4,aac,aac_fixed,-");
  EXPECT_EQ(km::DecoderSelection({"h264"}, {"h264"}), "-");
}

TEST(DecoderLists, SoftwareForStandardDefinitionOnlyWhenAskedAndTheProfileCheck) {
  struct Case {
    bool offForSD;
    int64_t height;
    bool software;
  } cases[] = {{true, 576, true}, {true, 719, true}, {true, 720, false}, {true, 1080, false},
               {true, 0, false} /* height unknown */, {false, 240, false}};
  for (const Case &c : cases) EXPECT_EQ(km::HwdecOffForPicture(c.offForSD, c.height), c.software) << c.height;
  EXPECT_STREQ(km::HwProfileCheck(0), "yes");
  EXPECT_STREQ(km::HwProfileCheck(2), "yes");
  EXPECT_STREQ(km::HwProfileCheck(3), "no");
}

TEST(DecoderLists, FrameThreadsFollowThePictureSizeUpToTheAutomaticCount) {
  struct Case {
    int64_t width, height;
    int autoThreads, threads;
  } cases[] = {{1280, 720, 9, 2},  {1920, 1080, 9, 5}, {1920, 1080, 5, 0} /* the automatic count */,
               {3840, 2160, 17, 0}, {640, 480, 9, 2},   {320, 240, 9, 2} /* never fewer than two */,
               {720, 576, 9, 2},    {1280, 720, 4, 2},  {1280, 720, 2, 0},
               {1281, 720, 9, 3},   {2560, 1440, 9, 8}, {2560, 1440, 8, 0},
               {0, 720, 9, 0},      {1280, 0, 9, 0} /* size unknown */,   {640, 480, 1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(km::DecoderThreadsForPicture(c.width, c.height, c.autoThreads), c.threads)
        << c.width << "x" << c.height << " auto " << c.autoThreads;
  const int autoThreads = km::AutoDecoderThreads();
  EXPECT_GE(autoThreads, 1);
  EXPECT_LE(autoThreads, 16);
  EXPECT_NE(autoThreads, 2);  // one processor decodes on one thread, several get one more
}

TEST(DecoderLists, ScalerThreadsFollowTheLargerOfPictureAndOutputUpToTheProcessors) {
  constexpr int64_t k720p = 1280 * 720, k1080p = 1920 * 1080, k4K = 3840 * 2160;
  struct Case {
    int64_t picture, output;
    int processors, threads;
  } cases[] = {{k720p, 910 * 512, 8, 2},     {k720p, k720p, 8, 2},    {320 * 240, 400 * 300, 8, 2} /* at least two */,
               {k720p, k1080p, 8, 3},        {k1080p, 910 * 512, 8, 3} /* the larger counts */,
               {k4K, k720p, 8, 0},           {k1080p, k1080p, 3, 0} /* reaches the processors */,
               {k720p, 0, 8, 2},             {0, k1080p, 8, 3} /* one side unknown */,
               {0, 0, 8, 0} /* nothing known */, {k720p, k720p, 2, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(km::ScalerThreadsFor(c.picture, c.output, c.processors), c.threads)
        << c.picture << " " << c.output << " on " << c.processors;
  EXPECT_EQ(km::AutoDecoderThreads(), km::ProcessorCount() > 1 ? std::min(km::ProcessorCount() + 1, 16) : 1);
}

// In the real library the count follows the picture and the panel the picture is drawn into.
TEST(Scaler, ThreadsFollowThePictureAndThePanelItIsDrawnInto) {
  ASSERT_TRUE(api().error.empty()) << api().error;
  QWidget panel;
  const auto handle = showAsPanel(panel, 400, 300);
  const QString log = qxtest::freshDir(QStringLiteral("scaler")) + QStringLiteral("/QX_video.log");
  ASSERT_EQ(setupWithLog(handle, log), S_OK);
  openMedia(QStringLiteral("clip.mkv"));  // 320x240 in 400x300
  const auto logged = [&](const char *line, int times) {
    return spinUntil([&] { return QString::fromUtf8(qxtest::readFile(log)).count(QLatin1String(line)) == times; }, 3000);
  };
  const int processors = km::ProcessorCount();
  if (processors > 2) EXPECT_TRUE(logged("2 scaler threads", 1)) << qxtest::readFile(log).toStdString();
  panel.resize(1920, 1080);
  if (processors > 3) EXPECT_TRUE(logged("3 scaler threads", 1)) << qxtest::readFile(log).toStdString();
  panel.resize(640, 480);
  if (processors > 3) EXPECT_TRUE(logged("2 scaler threads", 2)) << qxtest::readFile(log).toStdString();
  api().Lib_System_CleanUp();
}

class Decoders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  void TearDown() override { api().Lib_System_CleanUp(); }
  void setup(bool h264) {
    TRendererSetup s{};
    s.SubtitleFolders = u"";
    for (int32_t &f : s.VideoFlags) f = 1;
    for (int32_t &f : s.AudioFlags) f = 1;
    s.VideoFlags[7] = h264 ? 1 : 0;
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  }
  static int32_t connected() {
    int32_t c = 0;
    api().Lib_Video_StreamConnected(&c);
    return c;
  }
};

TEST_F(Decoders, AClipWhoseDecoderIsOffHasNoPictureUntilItIsOnAgain) {
  setup(false);
  // H.264 video: the file may still open for its sound, but shows no picture.
  api().Lib_Playback_OpenFile(u16(qxtest::media(QStringLiteral("clip.mkv"))).c_str(), u"");
  QThread::msleep(1000);
  EXPECT_EQ(connected(), 0) << "libmpv refused the switched-off decoder";
  api().Lib_System_CleanUp();
  setup(true);
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_TRUE(spinUntil([] { return connected() != 0; }, 5000));
}

// The set-up's standard-definition value decides, per file and before its decoders start,
// that a 240-line clip is decoded in software while hardware decoding is on; either way its
// decoder gets the threads its picture size needs, not one per processor.
TEST_F(Decoders, AStandardDefinitionClipIsDecodedInSoftwareOnlyWhenAsked) {
  for (bool offForSD : {true, false}) {
    const QString log = qxtest::freshDir(QStringLiteral("sd")) + QStringLiteral("/QX_video.log");
    const std::u16string logPath = u16(log);
    TRendererSetup s{};
    s.SubtitleFolders = u"";
    s.LogPath = logPath.c_str();
    s.LogOpen = -1;
    for (int32_t &f : s.VideoFlags) f = 1;
    for (int32_t &f : s.AudioFlags) f = 1;
    s.HwCompatCheck = 3;
    s.HwOffForSD = offForSD ? -1 : 0;
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
    openMedia(QStringLiteral("clip.mkv"));
    EXPECT_TRUE(spinUntil([] { return connected() != 0; }, 5000)) << "the clip plays either way";
    const QString written = QString::fromUtf8(qxtest::readFile(log));
    EXPECT_EQ(written.contains(QStringLiteral("standard-definition picture (240 lines)")), offForSD);
    EXPECT_EQ(written.contains(QStringLiteral("2 decoder threads for a 320x240 picture")), km::AutoDecoderThreads() > 2)
        << written.toStdString();
    api().Lib_System_CleanUp();
  }
}

TEST(DecoderOffer, TheLibraryOffersItsVideoAndAudioDecodersButNoSubtitleDecoders) {
  ASSERT_TRUE(api().error.empty()) << api().error;
  auto get = reinterpret_cast<PFN_Lib_Codecs_GetDecoder>(dlsym(api().handle, KM_RENDERER_DECODER_ENTRY_NAME));
  ASSERT_NE(get, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  QStringList names, descriptions;
  for (int32_t i = 0;; ++i) {
    const QString name = text([&](char16_t **t) { return get(i, KM_DECODER_NAME, t); });
    if (name.isEmpty()) break;
    names << name;
    descriptions << text([&](char16_t **t) { return get(i, KM_DECODER_DESCRIPTION, t); });
  }
  for (const char *wanted : {"h264", "vp9", "aac", "flac", "pcm_s16le"}) EXPECT_TRUE(names.contains(QLatin1String(wanted))) << wanted;
  for (const char *subtitle : {"ass", "subrip", "dvdsub"}) EXPECT_FALSE(names.contains(QLatin1String(subtitle))) << subtitle;
  EXPECT_EQ(names.removeDuplicates(), 0);
  EXPECT_FALSE(descriptions.contains(QString())) << "every decoder has a text to show";
  char16_t buffer[KM_TEXT_BUFFER_UNITS] = {};
  char16_t *t = buffer;
  EXPECT_EQ(get(int32_t(names.size()), KM_DECODER_NAME, &t), E_INVALIDARG);
  EXPECT_EQ(t, nullptr) << "the list ends there";
  t = buffer;
  EXPECT_EQ(get(0, 7, &t), E_INVALIDARG);
  EXPECT_EQ(get(0, KM_DECODER_NAME, nullptr), E_POINTER);
}

}  // namespace
