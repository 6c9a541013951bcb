// The set-up record's splitter switches, per-format decoder choices, custom and blocked filter
// lists, the sound file beside the video and the hardware colour switch: the rules, and their
// effect in the real library on ffmpeg-made media (the demuxer and decoders libmpv reports,
// the audio streams it loaded, the picture's pixels).
#include "RendererLib.h"

#include "renderer/DecoderLists.h"
#include "renderer/FormatChoices.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <functional>
#include <vector>

using namespace rtest;

namespace {

enum { kMatroska = 6, kAvi = 9, kMpegAudio = 12, kMp4 = 15 };

std::vector<int32_t> splittersOn() { return std::vector<int32_t>(KM_SPLITTER_FLAG_COUNT, -1); }

TEST(FormatChoices, SplitterSwitchesChooseOrRefuseTheDemuxer) {
  struct Case {
    const char *format;
    int off;  // switch turned off, -1 none
    km::DemuxerVerdict verdict;
  } cases[] = {
      {"matroska,webm", -1, km::DemuxerVerdict::Default},
      {"matroska,webm", kMatroska, km::DemuxerVerdict::Libavformat},
      {"matroska,webm", kAvi, km::DemuxerVerdict::Default},
      {"avi", kAvi, km::DemuxerVerdict::Refused},
      {"mov,mp4,m4a,3gp,3g2,mj2", kMp4, km::DemuxerVerdict::Refused},
      {"mp3", kMpegAudio, km::DemuxerVerdict::Refused},
      {"mpegts", 11, km::DemuxerVerdict::Refused},
      {"cdda://1", 0, km::DemuxerVerdict::Refused},
      {"wav", kAvi, km::DemuxerVerdict::Default},  // no switch covers it
      {"", kMp4, km::DemuxerVerdict::Default},     // not probed (an address)
  };
  for (const Case &c : cases) {
    std::vector<int32_t> flags = splittersOn();
    if (c.off >= 0) flags[size_t(c.off)] = 0;
    EXPECT_EQ(km::DemuxerFor(c.format, flags.data()), c.verdict) << c.format << " off " << c.off;
  }
  // A record without any switch on carries no splitter choices.
  const std::vector<int32_t> none(KM_SPLITTER_FLAG_COUNT, 0);
  EXPECT_EQ(km::DemuxerFor("avi", none.data()), km::DemuxerVerdict::Default);
}

TEST(FormatChoices, FilesAreProbedOnlyWhereASwitchCanChangeTheDemuxer) {
  const char *const formats[] = {"matroska,webm", "avi", "mov,mp4,m4a,3gp,3g2,mj2", "mp3", "mpegts", "flac", "wav"};
  struct Case {
    std::vector<int> off;  // switches turned off
    bool allOff;
    bool matters;
  } cases[] = {
      {{}, false, false},            // every splitter on: libmpv chooses
      {{}, true, false},             // a record without switches
      {{kAvi}, false, true},
      {{kMatroska, kMp4}, false, true},
      {{0}, false, false},           // the audio CD switch: addresses, never probed
      {{1, 2, 4, 7}, false, false},  // switches that cover no probed format
  };
  for (const Case &c : cases) {
    std::vector<int32_t> flags = c.allOff ? std::vector<int32_t>(KM_SPLITTER_FLAG_COUNT, 0) : splittersOn();
    for (int i : c.off) flags[size_t(i)] = 0;
    EXPECT_EQ(km::DemuxerChoiceMatters(flags.data()), c.matters) << c.off.size() << " off";
    bool anyChoice = false;
    for (const char *f : formats) anyChoice |= km::DemuxerFor(f, flags.data()) != km::DemuxerVerdict::Default;
    EXPECT_EQ(anyChoice, c.matters) << c.off.size() << " off";
  }
}

TEST(FormatChoices, TheDefaultDeviceNamesNeedNoDeviceList) {
  struct Case {
    const char *name;
    bool isDefault;
  } cases[] = {
      {"", true},          {"  ", true},         {"auto", true},
      {"AUTO", true},      {"Default DirectSound Device", true},
      {" default directsound device ", true},    {"Default DirectSound", false},
      {"pulse/qxsecond", false},                 {"qx SECOND", false},
      {"autox", false},    {"Default DirectSound Device 2", false},
  };
  for (const Case &c : cases) EXPECT_EQ(km::IsDefaultAudioDevice(c.name), c.isDefault) << '"' << c.name << '"';
}

TEST(FormatChoices, RegisteredCandidatesNameDecoders) {
  struct Case {
    int32_t internal, custom;
    const char16_t *clsid;
    const char *decoder;
  } cases[] = {
      {0, -1, u"{aac_fixed}", "aac_fixed"},
      {-1, 0, u"", ""},                                          // the library's own
      {0, 0, u"{aac_fixed}", ""},                                // not registered
      {0, -1, u"{2EEB4ADF-4578-4D10-BCA7-BB955F56320A}", ""},    // a Windows class identifier
      {0, -1, u"aac_fixed", ""},                                 // no braces
      {0, -1, u"{}", ""},
      {0, -1, nullptr, ""},
  };
  for (const Case &c : cases) {
    const TCodecChoice choice{c.internal, c.custom, c.clsid, u"x", u""};
    EXPECT_EQ(km::ChoiceDecoder(choice), c.decoder);
  }
  const TCodecChoice list[] = {{0, -1, u"{mp3}", nullptr, nullptr}, {}, {0, -1, u"{mp3}", nullptr, nullptr},
                               {0, -1, u"{aac_fixed}", nullptr, nullptr}};
  EXPECT_EQ(km::ChoiceDecoders(list, 4), (std::vector<std::string>{"mp3", "aac_fixed"}));
  EXPECT_TRUE(km::ChoiceDecoders(nullptr, 3).empty());
}

TEST(FormatChoices, PreferredDecodersComeFirstAndDeniedOnesNever) {
  const std::vector<std::string> known = {"h264", "aac", "aac_fixed", "mp3", "mp3float"};
  EXPECT_EQ(km::DecoderSelection(known, {}, {"aac_fixed"}), "aac_fixed");
  EXPECT_EQ(km::DecoderSelection(known, {"aac"}, {"aac_fixed"}), "aac_fixed,h264,mp3,mp3float,-");
  EXPECT_EQ(km::DecoderSelection(known, {"aac_fixed"}, {"aac_fixed"}), "h264,aac,mp3,mp3float,-");
  EXPECT_EQ(km::DecoderSelection(known, {}, {}), "");
}

TEST(FormatChoices, OutputColourFormula) {
  EXPECT_EQ(km::OutputColourGraph(0, 100, 150), "");
  EXPECT_EQ(km::OutputColourGraph(0, 150, 150), "lutrgb=r=val*1.500+0.000:g=val*1.500+0.000:b=val*1.500+0.000");
  EXPECT_EQ(km::OutputColourGraph(-20, 100, 150), "lutrgb=r=val*1.000-51.000:g=val*1.000-51.000:b=val*1.000-51.000");
  // No saturation: every channel becomes the luma.
  EXPECT_EQ(km::OutputColourGraph(0, 100, 0),
            "colorchannelmixer=rr=0.299:rg=0.587:rb=0.114:gr=0.299:gg=0.587:gb=0.114:br=0.299:bg=0.587:bb=0.114");
}

// A record as the player sends it: every switch on, the given changes made by `edit`.
TRendererSetup record() {
  TRendererSetup s{};
  s.SubtitleFolders = u"";
  for (int32_t &f : s.SplitterFlags) f = -1;
  for (int32_t &f : s.VideoFlags) f = -1;
  for (int32_t &f : s.AudioFlags) f = -1;
  s.DxvaOff = -1;
  return s;
}

// The stage of `kind` in the library's decode graph: its name and description; empty when none.
// A stage reads as unknown ("?", no description) until the engine has told it: the graph is asked
// again until the stage is known.
std::pair<QString, QString> stage(const QString &kind) {
  std::pair<QString, QString> found;
  const auto known = [&] {
    found = {};
    void *raw = nullptr;
    if (api().Lib_System_GetGraph(&raw) != S_OK || !raw) return false;
    const TGraph &g = *static_cast<const TGraph *>(raw);
    for (int i = 0; i < g.Count; ++i)
      if (QString::fromUtf16(g.Filters[i].Kind) == kind)
        found = {QString::fromUtf16(g.Filters[i].Name), QString::fromUtf16(g.Filters[i].Description)};
    return !found.first.endsWith(QLatin1Char('?')) && !found.second.isEmpty();
  };
  spinUntil(known, 5000);
  return found;
}

HRESULT open(const TRendererSetup &s, const QString &path) {
  api().Lib_System_CleanUp();
  EXPECT_EQ(api().Lib_System_Setup(&s), S_OK);
  return api().Lib_Playback_OpenFile(u16(path).c_str(), u"");
}

QString made(const QString &name, const QStringList &args) {
  static const QString dir = qxtest::freshDir(QStringLiteral("setupmedia"));
  const QString path = dir + QLatin1Char('/') + name;
  if (!QFileInfo::exists(path)) {
    QStringList all = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-y")};
    all << args << path;
    EXPECT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), all), 0) << name.toStdString();
  }
  return path;
}

double meanGrey(const QImage &img) {
  const QImage s = img.scaled(16, 12);
  double sum = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) sum += qGray(s.pixel(x, y));
  return sum / (16.0 * 12);
}

class SetupChoices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  void TearDown() override {
    api().Lib_Video_ColorControl(0, 100, 0, 150);
    api().Lib_System_CleanUp();
    const TRendererSetup s = record();
    api().Lib_System_Setup(&s);
  }
};

}  // namespace

TEST_F(SetupChoices, SplitterSwitchesChooseTheDemuxer) {
  struct Case {
    const char *file;
    int off;
    bool opens;
    const char *demuxer;
  } cases[] = {
      {"clip.mkv", -1, true, "Demuxer: mkv"},
      {"clip.mkv", kMatroska, true, "Demuxer: lavf"},  // libavformat's Matroska reader takes it
      {"clip.mkv", kMp4, true, "Demuxer: mkv"},
      {"longgop.mp4", -1, true, "Demuxer: lavf"},
      {"longgop.mp4", kMp4, false, ""},
      {"audio.mp3", kMpegAudio, false, ""},
      {"audio.mp3", kMatroska, true, "Demuxer: lavf"},
  };
  for (const Case &c : cases) {
    TRendererSetup s = record();
    if (c.off >= 0) s.SplitterFlags[c.off] = 0;
    const HRESULT hr = open(s, qxtest::media(QString::fromLatin1(c.file)));
    EXPECT_EQ(hr == S_OK, c.opens) << c.file << " off " << c.off;
    if (hr == S_OK) EXPECT_EQ(stage(QStringLiteral("Demuxer")).first, QString::fromLatin1(c.demuxer)) << c.file;
  }
}

TEST_F(SetupChoices, ChoicesAndFilterListsPickTheDecoders) {
  const TCodecChoice fixedAac{0, -1, u"{aac_fixed}", u"AAC (fixed point)", u""};
  const TCodecChoice floatAac{0, -1, u"{aac}", u"AAC", u""};
  const TCodecChoice h264{0, -1, u"{h264}", u"H.264", u""};
  const TCodecChoice builtIn{-1, 0, u"", u"N/A", u""};
  struct Case {
    const char *what;
    std::function<void(TRendererSetup &)> edit;
    const char *audio;  // the audio decoder's name as libmpv describes it
    bool picture;
  } cases[] = {
      {"defaults", [](TRendererSetup &) {}, "aac ", true},
      {"built-in choice", [&](TRendererSetup &s) { s.AudioDecoders[KM_ADEC_AAC] = builtIn; }, "aac ", true},
      {"AAC choice", [&](TRendererSetup &s) { s.AudioDecoders[KM_ADEC_AAC] = fixedAac; }, "aac_fixed ", true},
      {"custom filter", [&](TRendererSetup &s) {
         s.CustomFilters = &fixedAac;
         s.CustomFilterCount = 1;
       }, "aac_fixed ", true},
      {"blocked filter", [&](TRendererSetup &s) {
         s.BlockedFilters = &floatAac;
         s.BlockedFilterCount = 1;
       }, "aac_fixed ", true},
      {"blocked video decoder", [&](TRendererSetup &s) {
         s.BlockedFilters = &h264;
         s.BlockedFilterCount = 1;
       }, "aac ", false},
  };
  for (const Case &c : cases) {
    TRendererSetup s = record();
    c.edit(s);
    const HRESULT hr = open(s, qxtest::media(QStringLiteral("clip.mkv")));
    int32_t connected = 0;
    api().Lib_Video_StreamConnected(&connected);
    // Without its video decoder the clip has no picture (or does not open at all).
    if (!c.picture) {
      EXPECT_TRUE(hr != S_OK || connected == 0) << c.what;
      continue;
    }
    ASSERT_EQ(hr, S_OK) << c.what;
    EXPECT_NE(connected, 0) << c.what;
    EXPECT_TRUE(stage(QStringLiteral("Audio decoder")).second.startsWith(QLatin1String(c.audio)))
        << c.what << ": " << stage(QStringLiteral("Audio decoder")).second.toStdString();
  }
}

TEST_F(SetupChoices, SoundFileBesideTheVideoFollowsTheSwitch) {
  const QString video = made(QStringLiteral("beside.mkv"),
                             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=160x120:rate=25:duration=1"), QStringLiteral("-c:v"),
                              QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
  made(QStringLiteral("beside.mka"), {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                                      QStringLiteral("flac")});
  for (const int32_t addSound : {-1, 0}) {
    TRendererSetup s = record();
    s.AddSound = addSound;
    ASSERT_EQ(open(s, video), S_OK);
    int32_t streams = -1;
    api().Lib_Sound_GetStreamsCount(&streams);
    EXPECT_EQ(streams, addSound ? 1 : 0) << "AddSound " << addSound;
  }
}

// Contrast in the output scales the picture's RGB (a dark grey gets lighter); in the software
// filter it scales the luma around its middle (a dark grey gets darker).
TEST_F(SetupChoices, HardwareColourSwitchChoosesWhereColourIsApplied) {
  const QString grey = made(QStringLiteral("grey.mkv"),
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("color=c=0x606060:size=160x120:rate=25:duration=2"),
                             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                             QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
  const QString dir = qxtest::freshDir(QStringLiteral("hwcolour"));
  // The mean grey of a screenshot; -1 when none was taken.
  auto take = [&](const QString &name) {
    const QString path = dir + QLatin1Char('/') + name;
    if (api().Lib_Video_SaveScreenshot(u16(path).c_str(), KM_PICTURE_PNG, 0, u"") != S_OK) return -1.0;
    return meanGrey(QImage(path));
  };
  double mean[2] = {0, 0}, neutral[2] = {0, 0};
  for (const int32_t dxvaOff : {0, -1}) {
    TRendererSetup s = record();
    s.DxvaOff = dxvaOff;
    ASSERT_EQ(open(s, grey), S_OK);
    api().Lib_Playback_SetPosition(500, 0);
    // A capture the engine does not answer in time is none: asked again.
    int shots = 0;
    spinUntil([&] { return (neutral[dxvaOff ? 1 : 0] = take(QStringLiteral("n%1-%2.png").arg(-dxvaOff).arg(++shots))) >= 0; },
              5000);
    EXPECT_GE(neutral[dxvaOff ? 1 : 0], 0) << "no screenshot";
    api().Lib_Video_ColorControl(0, 150, 0, 150);
    // The window does not wait long for the changed picture: shots until it is there.
    double &m = mean[dxvaOff ? 1 : 0];
    const double before = neutral[dxvaOff ? 1 : 0];
    QElapsedTimer t;
    t.start();
    int n = 0;
    do m = take(QStringLiteral("c%1-%2.png").arg(-dxvaOff).arg(++n));
    while ((m < 0 || std::abs(m - before) <= 5) && t.elapsed() < 5000);
    api().Lib_Video_ColorControl(0, 100, 0, 150);
  }
  EXPECT_NEAR(neutral[0], neutral[1], 2.0);
  EXPECT_GT(mean[0], neutral[0] + 30) << "in the output";
  EXPECT_LT(mean[1], neutral[1] - 5) << "in the software filter";
}
