// Audio and picture processing, subtitle and audio records, preferred languages and overlays
// through the real library.
#include "RendererLib.h"
#include "renderer/FilterChains.h"
#include "renderer/OsdOverlays.h"
#include "renderer/SubsPlacement.h"

#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace rtest;

namespace {

double brightness(const QImage &img) {
  const QImage s = img.scaled(32, 24);
  double sum = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) sum += qGray(s.pixel(x, y));
  return sum / (32.0 * 24);
}

double saturation(const QImage &img) {
  const QImage s = img.scaled(32, 24);
  double sum = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const QRgb p = s.pixel(x, y);
      sum += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
    }
  return sum / (32.0 * 24);
}

QImage shot(const QString &dir, const QString &name) {
  const QString path = dir + QLatin1Char('/') + name;
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u16(path).c_str(), KM_PICTURE_PNG, 0, u""), S_OK);
  return QImage(path);
}

// Shots (each a file of its own, `name` numbered) until one shows what `shows` looks for, at most
// 5 s: the window does not wait long for a changed picture, the engine shows it a little later.
QImage shotUntil(const QString &dir, const QString &name, const std::function<bool(const QImage &)> &shows) {
  QElapsedTimer t;
  t.start();
  QImage img;
  for (int n = 1; t.elapsed() < 5000; ++n) {
    const QString path = dir + QLatin1Char('/') + QString::number(n) + name;
    if (api().Lib_Video_SaveScreenshot(u16(path).c_str(), KM_PICTURE_PNG, 0, u"") == S_OK && shows(img = QImage(path)))
      break;
  }
  return img;
}

QString stages() {
  int32_t count = 0;
  api().Lib_Filters_GetFiltersCount(&count);
  QString all;
  for (int i = 0; i < count; ++i)
    all += text([&](char16_t **t) { api().Lib_Filters_GetFilterName(i, t); }) + QLatin1Char('\n');
  return all;
}

class Processing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  void TearDown() override {
    api().Lib_Video_ColorControl(0, 100, 0, 150);
    api().Lib_System_CleanUp();
  }
};

}  // namespace

TEST_F(Processing, ColourControlsChangeThePicture) {
  openMedia(QStringLiteral("clip.mkv"));
  api().Lib_Playback_SetPosition(1020, 0);
  const QString dir = qxtest::freshDir(QStringLiteral("bcs"));
  const QImage neutral = shotUntil(dir, QStringLiteral("n.png"), [](const QImage &) { return true; });
  api().Lib_Video_ColorControl(60, 100, 0, 150);
  const QImage bright = shotUntil(dir, QStringLiteral("b.png"), [&](const QImage &i) { return brightness(i) > brightness(neutral) + 15; });
  EXPECT_GT(brightness(bright), brightness(neutral) + 15);
  api().Lib_Video_ColorControl(0, 100, 0, 0);
  const QImage grey = shotUntil(dir, QStringLiteral("g.png"), [](const QImage &i) { return saturation(i) < 10; });
  EXPECT_LT(saturation(grey), 10);
  EXPECT_GT(saturation(neutral), 100);
  api().Lib_Video_ColorControl(0, 100, 0, 150);
  const auto neutralAgain = [&](const QImage &i) { return std::abs(brightness(i) - brightness(neutral)) <= 1.0; };
  EXPECT_NEAR(brightness(shotUntil(dir, QStringLiteral("r.png"), neutralAgain)), brightness(neutral), 1.0);
  EXPECT_FALSE(stages().contains(QStringLiteral("Video filter"))) << "neutral values need no filter";
}

// The boost slider's 0 to 30 are tenths of a decibel: its label's 0.0 to 3.0 dB is what is
// applied (it was half a decibel per step, up to 15 dB).
TEST(AudioBoost, SliderStepsAreTenthsOfADecibel) {
  EXPECT_DOUBLE_EQ(km::BoostDecibels(0), 0.0);
  EXPECT_DOUBLE_EQ(km::BoostDecibels(10), 1.0);
  EXPECT_DOUBLE_EQ(km::BoostDecibels(30), 3.0);
}

// The statistics overlay's bitrates: in kbit/s, and "n/a" while the engine has none (a missing
// reading left an empty gap: "Bitrate: video   audio 69501").
TEST(StatsOverlay, BitratesReadInKilobitsOrNotAvailable) {
  EXPECT_EQ(km::OsdOverlays::bitrateText(0), "n/a");
  EXPECT_EQ(km::OsdOverlays::bitrateText(-1), "n/a");
  EXPECT_EQ(km::OsdOverlays::bitrateText(std::nan("")), "n/a");
  EXPECT_EQ(km::OsdOverlays::bitrateText(69501), "70 kbit/s");
  EXPECT_EQ(km::OsdOverlays::bitrateText(1234567), "1235 kbit/s");
}

// The record's position is a keypad alignment code (2, the default, is bottom centre); the
// margin of the edge the text is aligned to goes to mpv on its 720-line scale.
TEST(SubtitlePlacement, KeypadCodesAndMargins) {
  struct Case {
    int32_t code, left, top, right, bottom;
    const char *x, *y;
    int marginX, marginY;
    int forced;  // the forced style's alignment for ASS and SSA files (SSA numbering)
  } cases[] = {
      {2, 20, 20, 20, 20, "center", "bottom", 50, 50, 0},  // the defaults
      {1, 10, 30, 40, 8, "left", "bottom", 25, 20, 1},
      {3, 10, 30, 40, 8, "right", "bottom", 100, 20, 3},
      {4, 10, 30, 40, 8, "left", "center", 25, 47, 9},
      {5, 10, 30, 40, 8, "center", "center", 62, 47, 10},
      {6, 10, 30, 40, 8, "right", "center", 100, 47, 11},
      {7, 10, 30, 40, 8, "left", "top", 25, 75, 5},
      {8, 10, 30, 40, 8, "center", "top", 62, 75, 6},
      {9, 10, 30, 40, 8, "right", "top", 100, 75, 7},
      {0, 20, 20, 20, 20, "center", "bottom", 50, 50, 0},   // unset: bottom centre
      {10, 20, 20, 20, 20, "center", "bottom", 50, 50, 0},  // out of range
      {-1, 20, 20, 20, 20, "center", "bottom", 50, 50, 0},
      {2, -5, 0, -5, -1, "center", "bottom", 0, 0, 0},      // negative margins count as none
  };
  for (const Case &c : cases) {
    const km::SubsPlacement p = km::PlaceSubtitles(c.code, c.left, c.top, c.right, c.bottom);
    EXPECT_STREQ(p.alignX, c.x) << c.code;
    EXPECT_STREQ(p.alignY, c.y) << c.code;
    EXPECT_EQ(p.marginX, c.marginX) << c.code;
    EXPECT_EQ(p.marginY, c.marginY) << c.code;
    EXPECT_EQ(p.forcedAlignment, c.forced) << c.code;
  }
}

// The resolution choice sizes text on a 288-line picture (desktop, video) or on the record's
// width x height fitted into the video; the padding choice keeps a band below the picture.
TEST(SubtitlePlacement, ResolutionChoicesAndPadding) {
  struct Case {
    int32_t choice, width, height;
    bool mod32;
    double aspect;
    bool byWindow, images;
    double factor;
  } cases[] = {
      {0, 384, 288, false, 4.0 / 3, false, false, 2.5},  // desktop: fixed screen size
      {1, 384, 288, false, 4.0 / 3, true, true, 2.5},    // video
      {2, 384, 288, false, 4.0 / 3, true, true, 2.5},    // the defaults
      {2, 384, 144, false, 16.0 / 9, true, true, 720.0 * 16 / 9 / 384},  // width limits
      {2, 100, 144, false, 4.0 / 3, true, true, 5.0},    // height limits
      {2, 200, 144, false, 4.0 / 3, true, true, 4.8},
      {2, 200, 144, true, 4.0 / 3, true, true, 960.0 / 224},  // MOD32: 224 wide
      {2, 0, 288, false, 4.0 / 3, true, true, 2.5},      // an empty size: the video's
      {2, 384, -1, false, 4.0 / 3, true, true, 2.5},
      {7, 384, 288, false, 4.0 / 3, true, true, 2.5},    // out of range: the video's
  };
  for (const Case &c : cases) {
    const km::SubsResolution r = km::SubsResolutionFor(c.choice, c.width, c.height, c.mod32, c.aspect);
    EXPECT_EQ(r.scaleByWindow, c.byWindow) << c.choice << " " << c.width << "x" << c.height;
    EXPECT_EQ(r.imagesAtVideoSize, c.images) << c.choice;
    EXPECT_NEAR(r.fontFactor, c.factor, 1e-9) << c.choice << " " << c.width << "x" << c.height << " " << c.mod32;
  }
  const double padding[][2] = {{-1, 0}, {0, 0}, {1, 0.05}, {4, 0.2}, {9, 0.2}};
  for (const auto &p : padding) EXPECT_DOUBLE_EQ(km::SubsPaddingRatio(int32_t(p[0])), p[1]) << p[0];
}

TEST_F(Processing, AudioChainFollowsTheRecords) {
  openMedia(QStringLiteral("clip.mkv"));
  TAudioParams a{};
  a.Enabled = -1;
  a.Normalize = -1;
  a.NormalizeMode1 = -1;
  a.Boost = 10;
  a.ShiftMs = -250;
  a.OutDevice = u"Default DirectSound Device";
  ASSERT_EQ(api().Lib_Sound_SetParams(&a), S_OK);
  TEqParams eq{};
  eq.Enabled = -1;
  eq.Gain = 12;
  for (int i = 0; i < 10; ++i) eq.Bands[i] = (i - 5) * 10;
  ASSERT_EQ(api().Lib_Sound_SetEqParams(&eq), S_OK);
  ASSERT_EQ(api().Lib_Sound_SetStreamBallance(0, -5000), S_OK);
  const QString s = stages();
  EXPECT_TRUE(s.contains(QStringLiteral("dynaudnorm"))) << s.toStdString();
  EXPECT_TRUE(s.contains(QStringLiteral("equalizer"))) << s.toStdString();
  EXPECT_TRUE(s.contains(QStringLiteral("stereotools"))) << s.toStdString();
  // Playback goes on through the chain.
  api().Lib_Playback_SetState(KM_STATE_PLAYING);
  EXPECT_TRUE(spinUntil([] { return position() > 400; }, 5000));
  api().Lib_Playback_SetState(KM_STATE_PAUSED);

  // Records read back as they were sent; the device text is the library's own copy.
  TAudioParams back{};
  api().Lib_Sound_GetParams(&back);
  EXPECT_EQ(back.ShiftMs, -250);
  EXPECT_EQ(back.Boost, 10);
  ASSERT_NE(back.OutDevice, nullptr);
  EXPECT_EQ(QString::fromUtf16(back.OutDevice), QStringLiteral("Default DirectSound Device"));
  TEqParams eqBack{};
  api().Lib_Sound_GetEqParams(&eqBack);
  EXPECT_EQ(eqBack.Bands[9], 40);
  int32_t balance = 0;
  api().Lib_Sound_GetStreamBallance(0, &balance);
  EXPECT_EQ(balance, -5000);

  // Switching the processing off removes the whole chain.
  a.Enabled = 0;
  eq.Enabled = 0;
  api().Lib_Sound_SetParams(&a);
  api().Lib_Sound_SetEqParams(&eq);
  api().Lib_Sound_SetStreamBallance(0, 0);
  EXPECT_FALSE(stages().contains(QStringLiteral("Audio filter")));
}

TEST_F(Processing, SubtitleRecordRoundTrip) {
  TSubsParams s{};
  s.FontName = u"DejaVu Sans";
  s.FontSize = 20;
  s.FontScaleX = s.FontScaleY = 100;
  s.FontWeight = 400;
  s.PrimaryColor = 0x00FFFF;
  s.DelayMs = 1500;
  s.LoadingEmbedded = -1;
  ASSERT_EQ(api().Lib_Subs_SetParams(&s), S_OK);
  TSubsParams back{};
  ASSERT_EQ(api().Lib_Subs_GetParams(&back), S_OK);
  EXPECT_EQ(back.DelayMs, 1500);
  EXPECT_EQ(back.FontSize, 20);
  ASSERT_NE(back.FontName, nullptr);
  EXPECT_EQ(QString::fromUtf16(back.FontName), QStringLiteral("DejaVu Sans"));
  // A record with no font name is taken as it is.
  s.FontName = nullptr;
  EXPECT_EQ(api().Lib_Subs_SetParams(&s), S_OK);
  EXPECT_EQ(api().Lib_Subs_SetParams(nullptr), E_POINTER);
  // With embedded subtitles off, an open selects none.
  s.LoadingEmbedded = 0;
  api().Lib_Subs_SetParams(&s);
  openMedia(QStringLiteral("clip.mkv"));
  int32_t index = -7;
  api().Lib_Subs_GetStreamIndex(&index);
  EXPECT_EQ(index, -7) << "no subtitle stream is selected";
  // The stream chosen by an open shows once the engine has reported it (the caller's wait is short).
  const auto indexBecomes = [&](int32_t wanted) {
    spinUntil([&] { return index = -7, api().Lib_Subs_GetStreamIndex(&index), index == wanted; }, 5000);
  };
  // A subtitle file given with the media is still selected.
  const QString srt = qxtest::media(QStringLiteral("subs.srt"));
  openMedia(QStringLiteral("clip.mkv"), srt);
  indexBecomes(1);
  EXPECT_EQ(index, 1);
  // Switched back on, an open makes the first embedded stream current (it carries no default
  // flag, so mpv alone would choose none), and it is selectable again.
  s.LoadingEmbedded = -1;
  api().Lib_Subs_SetParams(&s);
  openMedia(QStringLiteral("clip.mkv"));
  indexBecomes(0);
  EXPECT_EQ(index, 0) << "the first embedded stream is current after the open";
  EXPECT_EQ(api().Lib_Subs_SwitchStream(0), S_OK);
  indexBecomes(0);
  EXPECT_EQ(index, 0);
}

TEST_F(Processing, PreferredLanguagesChooseTheAudioStream) {
  ASSERT_EQ(api().Lib_DVD_SetDefaultLangs(u"Russian", u"English", u"English"), S_OK);
  openMedia(QStringLiteral("clip.mkv"));
  int32_t index = -1;
  api().Lib_Sound_GetStreamIndex(&index);
  EXPECT_EQ(index, 1);
  api().Lib_DVD_SetDefaultLangs(u"eng", u"", u"");
  openMedia(QStringLiteral("clip.mkv"));
  api().Lib_Sound_GetStreamIndex(&index);
  EXPECT_EQ(index, 0);
}

TEST_F(Processing, OverlaysAndVolumeOnAndOff) {
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(api().Lib_Video_DisplayMessage(KM_POS_BOTTOM_RIGHT, u"{\\b1}brace \\N text", 100, 20, u"", 0xFFFFFF, 0), S_OK);
  EXPECT_EQ(api().Lib_Video_UpdateMessage(), S_OK);
  EXPECT_EQ(api().Lib_System_ShowBattery(-1, 57, 128, KM_POS_TOP_RIGHT), S_OK);
  EXPECT_EQ(api().Lib_System_ShowDebugInfo(-1), S_OK);
  EXPECT_EQ(api().Lib_System_ShowStats(-1), S_OK);
  spinUntil([] { return false; }, 700);  // the overlays refresh and the message expires
  EXPECT_EQ(api().Lib_System_ShowDebugInfo(0), S_OK);
  EXPECT_EQ(api().Lib_System_ShowStats(0), S_OK);
  EXPECT_EQ(api().Lib_System_ShowBattery(0, 57, 128, KM_POS_TOP_RIGHT), S_OK);
  EXPECT_EQ(api().Lib_Sound_SetStreamVolume(0, 35), S_OK);
  int32_t volume = 0;
  api().Lib_Sound_GetStreamVolume(0, &volume);
  EXPECT_EQ(volume, 35);
  api().Lib_Sound_SetStreamVolume(0, 250);
  api().Lib_Sound_GetStreamVolume(0, &volume);
  EXPECT_EQ(volume, 100);
  EXPECT_EQ(api().Lib_Subs_ShowHideStream(-1), S_OK);
  EXPECT_EQ(api().Lib_Subs_ShowHideStream(0), S_OK);
  EXPECT_EQ(state(), KM_STATE_PAUSED);
}

TEST_F(Processing, PictureGeometryAndDrawingRectangle) {
  openMedia(QStringLiteral("clip.mkv"));
  TVideoParams v{};
  ASSERT_EQ(api().Lib_Video_GetParams(&v), S_OK);
  EXPECT_FLOAT_EQ(v.ZoomX, 1.0f);
  TKMRect r{};
  // A 4:3 picture in an 800x300 window: pillar-boxed in the middle.
  ASSERT_EQ(api().Lib_Video_CulcDrawRect(0, 0, 800, 300, &r), S_OK);
  EXPECT_EQ(r.Left, 200);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 600);
  EXPECT_EQ(r.Bottom, 300);
  // Forced 16:9, zoomed to 50 % and shifted right by 10 pixels.
  v.AspectMode = 4;
  v.AspectRatio = 16.0f / 9.0f;
  v.ZoomX = v.ZoomY = 0.5f;
  v.ShiftX = 10;
  ASSERT_EQ(api().Lib_Video_SetParams(&v), S_OK);
  ASSERT_EQ(api().Lib_Video_CulcDrawRect(100, 0, 900, 450, &r), S_OK);
  EXPECT_EQ(r.Right - r.Left, 400);
  EXPECT_EQ(r.Bottom - r.Top, 225);
  EXPECT_EQ(r.Left, 100 + 200 + 10);
  EXPECT_EQ(r.Top, 112);
  // Fit width, fit height and stretch in the same 800x450 window (4:3 video).
  const struct {
    int mode;
    int width, height;
  } modes[] = {{1, 800, 600}, {2, 600, 450}, {3, 800, 450}, {0, 600, 450}};
  for (const auto &m : modes) {
    TVideoParams g{m.mode, 0.0f, 1.0f, 1.0f, 0, 0};
    api().Lib_Video_SetParams(&g);
    api().Lib_Video_CulcDrawRect(0, 0, 800, 450, &r);
    EXPECT_EQ(r.Right - r.Left, m.width) << "mode " << m.mode;
    EXPECT_EQ(r.Bottom - r.Top, m.height) << "mode " << m.mode;
    EXPECT_EQ(r.Left + r.Right, 800) << "centred, mode " << m.mode;
  }
  api().Lib_Video_SetParams(&v);
  TVideoParams back{};
  api().Lib_Video_GetParams(&back);
  EXPECT_EQ(back.AspectMode, 4);
  EXPECT_EQ(back.ShiftX, 10);
  // Without video the window rectangle is the answer; null is refused.
  api().Lib_System_CleanUp();
  ASSERT_EQ(api().Lib_Video_CulcDrawRect(5, 6, 70, 80, &r), S_OK);
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Bottom, 80);
  EXPECT_EQ(api().Lib_Video_CulcDrawRect(0, 0, 1, 1, nullptr), E_POINTER);
  v = TVideoParams{0, 0.0f, 1.0f, 1.0f, 0, 0};
  api().Lib_Video_SetParams(&v);
}
