// The video picture as a real X server shows it. With shared memory the frames go straight into
// the window: they must land where the widget is, follow it when it moves, leave widgets above
// the picture on top, and need no Qt paint per frame.
#include "RendererLib.h"

#include "platform/MessageBus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <thread>

using namespace rtest;

namespace {

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Shared memory segments of `bytes` (page-rounded) mapped into this process.
int sharedSegmentsOf(qsizetype bytes) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  const qsizetype rounded = (bytes + 4095) / 4096 * 4096;
  int n = 0;
  for (const QByteArray &line : maps.readAll().split('\n')) {
    if (!line.contains("SYSV")) continue;
    const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
    if (range.size() == 2 && range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16) == quint64(rounded))
      ++n;
  }
  return n;
}

class VideoWidgetScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api().error.empty()) << api().error;
    if (!run(QStringLiteral("xdpyinfo"), {QStringLiteral("-queryExtensions")}).contains(QStringLiteral("MIT-SHM")))
      GTEST_SKIP() << "the X server shares no memory: frames always go through Qt";
    window_.resize(440, 360);
    panel_ = new QWidget(&window_);
    panel_->setGeometry(20, 40, 400, 300);
    handle_ = qx::platform::registerWindow(panel_, [](std::uint32_t, std::uintptr_t, std::intptr_t) {
      return std::intptr_t(0);
    });
    panel_->setProperty("qxWindowHandle", handle_);
    window_.show();
    ASSERT_TRUE(spinUntil([&] { return window_.windowHandle() && window_.windowHandle()->isExposed(); }));
    TRendererSetup s{};
    s.VideoWindow = handle_;
    s.SubtitleFolders = u"";
    s.Generation = 1;
    api().Lib_System_CleanUp();
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  }
  void TearDown() override { api().Lib_System_CleanUp(); }

  QWidget *video() { return panel_->findChild<QWidget *>(QStringLiteral("KMVideo")); }
  // What the X server shows of `w`'s area of the window.
  QImage onScreen(const QWidget *w) {
    const QPoint at = w->mapTo(&window_, QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(window_.winId(), at.x(), at.y(), w->width(), w->height()).toImage();
  }
  // The paused picture reached the screen as the widget itself paints it.
  bool screenShowsPicture() {
    const QImage painted = video()->grab().toImage();
    return nonBlack(painted) && difference(onScreen(panel_), painted, painted.rect()) < 6.0;
  }
  // Plays until `ms` of the clip have passed (true), then pauses; false when it did not play on.
  bool play(int ms) {
    const int64_t from = position();
    api().Lib_Playback_SetState(KM_STATE_PLAYING);
    const bool played = spinUntil([&] { return position() >= from + ms; }, 10000);
    api().Lib_Playback_SetState(KM_STATE_PAUSED);
    return played;
  }

  QWidget window_;
  QWidget *panel_ = nullptr;
  qx::platform::WindowHandle handle_ = 0;
};

}  // namespace

TEST_F(VideoWidgetScreen, FramesLandInTheWindowUnderTheWidgetsAboveThem) {
  ASSERT_NE(video(), nullptr);
  openMedia(QStringLiteral("clip.mkv"));
  ASSERT_EQ(api().Lib_Playback_SetPosition(500, 0), S_OK);
  EXPECT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the paused picture is not on the screen";

  // Playing, the frames reach the screen without a Qt paint each.
  PaintCounter counter;
  video()->installEventFilter(&counter);
  EXPECT_TRUE(play(1200)) << "the clip did not play";
  EXPECT_LT(counter.paints, 8) << "frames were painted through Qt";
  EXPECT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the screen did not follow the frames";
  // Each frame was drawn over the last one in its own segment: one picture buffer, not two.
  EXPECT_EQ(sharedSegmentsOf(qsizetype(video()->width()) * video()->height() * 4), 1);

  // A widget over the picture stays on top while frames keep coming.
  QWidget overlay(&window_);
  overlay.setGeometry(120, 140, 100, 60);
  QPalette red;
  red.setColor(QPalette::Window, Qt::red);
  overlay.setPalette(red);
  overlay.setAutoFillBackground(true);
  overlay.show();
  QImage redImage(100, 60, QImage::Format_RGB32);
  redImage.fill(Qt::red);
  const auto overlayOnTop = [&] { return difference(onScreen(&overlay), redImage, redImage.rect()) < 1.0; };
  ASSERT_TRUE(spinUntil(overlayOnTop)) << "the widget above did not show";
  // Looked at after each new frame position, over most of a second of the clip.
  api().Lib_Playback_SetState(KM_STATE_PLAYING);
  const int64_t start = position();
  for (int64_t seen = start; seen < start + 800;) {
    ASSERT_TRUE(spinUntil([&] { return position() != seen; }, 10000)) << "the clip did not play";
    seen = position();
    EXPECT_TRUE(overlayOnTop()) << "a frame covered the widget above";
  }
  // Painted through Qt meanwhile, each frame was drawn over the last one once its paint was
  // done: still one picture buffer.
  EXPECT_TRUE(spinUntil([&] { return sharedSegmentsOf(qsizetype(video()->width()) * video()->height() * 4) == 1; }))
      << "frames painted through Qt keep a second picture buffer";
  api().Lib_Playback_SetState(KM_STATE_PAUSED);

  // Hidden again, the picture shows there too; and a new frame while paused reaches the screen.
  overlay.hide();
  ASSERT_EQ(api().Lib_Playback_SetPosition(1000, 0), S_OK);
  EXPECT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the picture did not come back under the widget";

  // The panel moves inside the window: the picture goes with it, and frames flow again.
  panel_->move(0, 20);
  EXPECT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the picture did not follow the panel";
  counter.paints = 0;
  EXPECT_TRUE(play(800)) << "the clip did not play";
  EXPECT_LT(counter.paints, 8);
  EXPECT_TRUE(spinUntil([&] { return screenShowsPicture(); }));
  video()->removeEventFilter(&counter);
}

// Picture lines are padded to a 64-byte multiple (libmpv converts into them without an extra
// copy); the server must read them with that padding, whatever the panel's width.
TEST_F(VideoWidgetScreen, PicturesOfEveryWidthLandUnsheared) {
  ASSERT_NE(video(), nullptr);
  openMedia(QStringLiteral("clip.mkv"));
  ASSERT_EQ(api().Lib_Playback_SetPosition(500, 0), S_OK);
  ASSERT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the paused picture is not on the screen";
  for (const int width : {401, 410, 398, 384}) {
    SCOPED_TRACE(width);
    panel_->resize(width, 300);
    EXPECT_TRUE(spinUntil([&] { return video()->width() == width && screenShowsPicture(); }))
        << "the screen does not show the picture as painted";
    const qsizetype stride = (qsizetype(width) * 4 + 63) / 64 * 64;
    EXPECT_TRUE(spinUntil([&] { return sharedSegmentsOf(stride * 300) == 1; })) << "no picture segment of padded lines";
  }
}

// The first picture of a file reaches the window as the open ends, while the thread that opened
// it is still busy (the player goes on with its own steps then): it does not wait for that
// thread's event loop to get round to it.
TEST_F(VideoWidgetScreen, FirstPictureOfAnOpenReachesTheWindowBeforeTheEventLoopRuns) {
  ASSERT_NE(video(), nullptr);
  openMedia(QStringLiteral("clip.mkv"));
  ASSERT_TRUE(spinUntil([&] { return screenShowsPicture(); })) << "the paused picture is not on the screen";
  const QImage picture = onScreen(panel_);
  // No file: the panel shows through again.
  api().Lib_System_CleanUp();
  ASSERT_TRUE(spinUntil([&] { return difference(onScreen(panel_), picture) > 20.0; }))
      << "the picture stayed after the file was closed";

  openMedia(QStringLiteral("clip.mkv"));
  // From here on no event is processed on this thread.
  QElapsedTimer waited;
  waited.start();
  bool shown = false;
  while (!shown && waited.elapsed() < 10000) {
    shown = difference(onScreen(panel_), picture) < 6.0;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(shown) << "the first picture waited for the event loop";
}
