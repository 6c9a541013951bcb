// The video picture drawn into the player's video panel through the software render path
// (Qt's offscreen platform), with the in-video OSD text on top of it.
#include "RendererLib.h"

#include "platform/MessageBus.h"

#include <QFileInfo>
#include <QImage>
#include <QWidget>

using namespace rtest;

namespace {

class VideoWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api().error.empty()) << api().error;
    handle_ = showAsPanel(panel_, 400, 300);
  }
  void TearDown() override { api().Lib_System_CleanUp(); }

  // `resizer`: the "Scaling" row (1, bilinear, is the player's default).
  void setup(uint32_t videoWindow, int32_t resizer = 1) {
    TRendererSetup s{};
    s.VideoWindow = videoWindow;
    s.Resizer = resizer;
    s.SubtitleFolders = u"";
    s.Generation = ++generation_;
    api().Lib_System_CleanUp();
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  }
  QWidget *video() { return panel_.findChild<QWidget *>(QStringLiteral("KMVideo")); }

  QWidget panel_;
  qx::platform::WindowHandle handle_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace

TEST_F(VideoWidget, PictureAndOsdTextAreDrawnIntoThePanel) {
  setup(handle_);
  ASSERT_NE(video(), nullptr) << "no video widget inside the panel";
  EXPECT_EQ(video()->geometry(), panel_.rect());

  const QString media = openMedia(QStringLiteral("clip.mkv"));
  ASSERT_EQ(api().Lib_Playback_SetPosition(2020, 0), S_OK);
  QImage shown;
  ASSERT_TRUE(spinUntil([&] {
    shown = video()->grab().toImage();
    return nonBlack(shown);
  })) << "no picture was painted";

  // Same picture as ffmpeg's frame, scaled to the panel (4:3 fills 400x300 exactly).
  const QString ref = qxtest::freshDir(QStringLiteral("ref")) + QStringLiteral("/ref.png");
  run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-ss"), QStringLiteral("2.02"), QStringLiteral("-i"), media,
                                 QStringLiteral("-frames:v"), QStringLiteral("1"), ref});
  const QImage frame = QImage(ref).scaled(shown.size());
  ASSERT_FALSE(frame.isNull());
  spinUntil([] { return false; }, 300);
  shown = video()->grab().toImage();
  EXPECT_LT(difference(shown, frame, shown.rect()), 10.0);
  // Screenshots come from the video itself, at its own size, without the panel's scaling.
  const QString shotPath = qxtest::freshDir(QStringLiteral("shot")) + QStringLiteral("/s.png");
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(shotPath).c_str(), KM_PICTURE_PNG, 0, u""), S_OK);
  EXPECT_EQ(QImage(shotPath).size(), QSize(320, 240));

  // An OSD text at the top centre changes the top of the picture only.
  ASSERT_EQ(api().Lib_Video_DisplayMessage(KM_POS_TOP_CENTER, u"OSD TEXT 12345", 5000, 40, u"DejaVu Sans",
                                           0x00FFFF, 0x000000), S_OK);
  const QRect top(80, 0, 240, 60), bottom(0, 200, 400, 100);
  QImage withText;
  EXPECT_TRUE(spinUntil([&] {
    withText = video()->grab().toImage();
    return difference(withText, shown, top) > 3.0;
  })) << "the OSD text did not show";
  EXPECT_LT(difference(withText, shown, bottom), 1.0);

  // Zoomed to half size the picture sits in the middle of a black panel, where the drawing
  // rectangle says.
  TVideoParams half{0, 0.0f, 0.5f, 0.5f, 0, 0};
  ASSERT_EQ(api().Lib_Video_SetParams(&half), S_OK);
  TKMRect r{};
  api().Lib_Video_CulcDrawRect(0, 0, 400, 300, &r);
  EXPECT_EQ(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), QRect(100, 75, 200, 150));
  EXPECT_TRUE(spinUntil([&] {
    const QImage img = video()->grab().toImage();
    // (below the OSD text still shown at the top)
    return !nonBlack(img.copy(0, 80, 90, 220)) && !nonBlack(img.copy(310, 80, 90, 220)) &&
           nonBlack(img.copy(110, 85, 180, 130));
  })) << "the zoom did not reach the picture";
  TVideoParams normal{0, 0.0f, 1.0f, 1.0f, 0, 0};
  api().Lib_Video_SetParams(&normal);

  // The picture follows the panel's size.
  panel_.resize(320, 240);
  EXPECT_TRUE(spinUntil([&] { return video()->geometry() == panel_.rect(); }));
}

// The "Scaling" choice decides how the picture is scaled into the panel: one-pixel black and
// white stripes scaled by 2.5 stay black and white with nearest neighbour, and blend into greys
// with the bilinear and bicubic choices.
TEST_F(VideoWidget, ScalingChoiceScalesThePicture) {
  const QString stripes = qxtest::freshDir(QStringLiteral("stripes")) + QStringLiteral("/stripes.mkv");
  run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("nullsrc=size=160x120:rate=25:duration=2,geq=lum=255*mod(X\\,2):cb=128:cr=128"),
       QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), stripes});
  ASSERT_TRUE(QFileInfo::exists(stripes));
  // Share of the middle of the panel in neither black nor white, and its mean grey.
  auto greys = [](const QImage &img, double *mean = nullptr) {
    int n = 0, total = 0, sum = 0;
    for (int y = 100; y < 200; ++y)
      for (int x = 100; x < 300; ++x, ++total) {
        const int g = qGray(img.pixel(x, y));
        sum += g;
        if (g > 60 && g < 195) ++n;
      }
    if (mean) *mean = double(sum) / total;
    return double(n) / total;
  };
  const struct {
    int32_t resizer;
    bool blended;
  } cases[] = {{1, true}, {0, false}, {3, true}};
  for (const auto &c : cases) {
    setup(handle_, c.resizer);
    ASSERT_NE(video(), nullptr);
    const std::u16string path = u16(stripes);
    ASSERT_EQ(api().Lib_Playback_OpenFile(path.c_str(), u""), S_OK);
    ASSERT_EQ(api().Lib_Playback_SetPosition(500, 0), S_OK);
    // The previous case's picture may still be up for a moment: wait for the one this
    // choice draws (the bound guards against a hang; the choice ignored never draws it).
    double share = 0;
    EXPECT_TRUE(spinUntil([&] {
      const QImage shown = video()->grab().toImage();
      double mean = 0;
      share = greys(shown, &mean);
      return mean > 80 && (c.blended ? share > 0.1 : share < 0.02);
    })) << "scaling " << c.resizer << ": grey share " << share;
  }
}

// The picture covers the panel only while a file with video is open: after a clean-up (a stop)
// and for audio-only media the panel's own logo or cover shows; the next video file shows its
// own frames, never the previous file's last one.
TEST_F(VideoWidget, PictureCoversThePanelOnlyWhileVideoIsOpen) {
  setup(handle_);
  ASSERT_NE(video(), nullptr);
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_TRUE(video()->isVisible());
  ASSERT_TRUE(spinUntil([&] { return nonBlack(video()->grab().toImage()); }));
  api().Lib_System_CleanUp();
  EXPECT_FALSE(video()->isVisible());
  openMedia(QStringLiteral("audio.mp3"));
  EXPECT_FALSE(video()->isVisible());
  api().Lib_System_CleanUp();
  openMedia(QStringLiteral("short1.mkv"));
  EXPECT_TRUE(video()->isVisible());
}

TEST_F(VideoWidget, SetupWithoutPanelRemovesTheWidget) {
  setup(handle_);
  ASSERT_NE(video(), nullptr);
  setup(0);
  EXPECT_EQ(video(), nullptr);
  // Playback goes on without a picture.
  openMedia(QStringLiteral("short1.mkv"));
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  // A handle nobody carries gives no widget either.
  setup(handle_ + 1000);
  EXPECT_EQ(video(), nullptr);
}

// The panel may be destroyed with the video widget inside; the next set-up without a panel
// still plays video (without a picture).
TEST_F(VideoWidget, PanelDestroyedWithTheWidget) {
  auto *panel = new QWidget;
  const auto handle = showAsPanel(*panel, 200, 150);
  setup(handle);
  ASSERT_NE(panel->findChild<QWidget *>(QStringLiteral("KMVideo")), nullptr);
  openMedia(QStringLiteral("short1.mkv"));
  delete panel;
  setup(0);
  openMedia(QStringLiteral("clip.mkv"));
  int32_t connected = 0;
  api().Lib_Video_StreamConnected(&connected);
  EXPECT_NE(connected, 0);
  const QString shot = qxtest::freshDir(QStringLiteral("after")) + QStringLiteral("/s.png");
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u16(shot).c_str(), KM_PICTURE_PNG, 0, u""), S_OK);
}
