// End-of-media notices travel through the player's message layer to the window of the set-up
// record, once per end, and a notice of an earlier file never counts for the current one.
#include "RendererLib.h"

#include "platform/MessageBus.h"

#include <QObject>
#include <QThread>

#include <vector>

using namespace rtest;

namespace {

class Notify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api(/*untimed=*/true).error.empty()) << api().error;
    window_ = qx::platform::registerWindow(
        &owner_, [this](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
          // Only the ends count here: a busy machine brings notices of other kinds as well (a
          // sound server slow to answer, the engine answering again).
          if (msg == WM_RENDERER_NOTIFY && KMNotifyCode(int32_t(lParam)) == KM_NOTIFY_END_OF_MEDIA)
            notices_.push_back(int32_t(lParam));
          return std::intptr_t(0);
        });
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override { api().Lib_System_CleanUp(); }

  void setup(uint32_t generation) {
    TRendererSetup s{};
    s.MainWindow = window_;
    s.SubtitleFolders = u"";
    s.LogPath = u"";
    s.Generation = generation;
    api().Lib_System_CleanUp();
    ASSERT_EQ(api().Lib_System_Setup(&s), S_OK);
  }

  // The player's IsPlaybackComplete: preset with the notice, ask, compare with 1.
  static bool isPlaybackComplete(int32_t notice) {
    int32_t code = notice;
    api().Lib_System_GetNotify(&code);
    return code == KM_NOTIFY_END_OF_MEDIA;
  }

  void playToEnd() {
    ASSERT_EQ(api().Lib_Playback_SetState(KM_STATE_PLAYING), S_OK);
    const size_t before = notices_.size();
    ASSERT_TRUE(spinUntil([&] { return notices_.size() > before; }, 10000)) << "no end notice";
    // Give a second notice time to show up if the library sent one.
    spinUntil([] { return false; }, 400);
  }

  QObject owner_;
  qx::platform::WindowHandle window_ = 0;
  std::vector<int32_t> notices_;
};

}  // namespace

TEST_F(Notify, EndOfMediaPostsExactlyOneNoticeThatCounts) {
  setup(7);
  openMedia(QStringLiteral("short1.mkv"));
  playToEnd();
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(KMNotifyCode(notices_[0]), KM_NOTIFY_END_OF_MEDIA);
  EXPECT_EQ(KMNotifyGeneration(notices_[0]), 7u);
  EXPECT_TRUE(isPlaybackComplete(notices_[0]));
  // The file stays open, paused at its end.
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  int64_t dur = 0;
  api().Lib_Playback_GetDuration(&dur);
  EXPECT_GT(position(), dur - 100);

  // Playing again from the start reaches the end once more: one more notice.
  api().Lib_Playback_SetPosition(0, 0);
  playToEnd();
  EXPECT_EQ(notices_.size(), 2u);
}

TEST_F(Notify, LateNoticeOfPreviousFileIsIgnored) {
  setup(20);
  openMedia(QStringLiteral("short1.mkv"));
  playToEnd();
  ASSERT_EQ(notices_.size(), 1u);
  const int32_t stale = notices_[0];

  // Next file after a new set-up: the old notice arrives late and must not end it.
  setup(21);
  openMedia(QStringLiteral("short2.mkv"));
  EXPECT_FALSE(isPlaybackComplete(stale));
  int32_t code = stale;
  api().Lib_System_GetNotify(&code);
  EXPECT_EQ(code, 0);

  // The same set-up reused for another open still tells the files apart.
  openMedia(QStringLiteral("short3.mkv"));
  api().Lib_Playback_SetPosition(1000, 0);
  playToEnd();
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_TRUE(isPlaybackComplete(notices_[1]));
  openMedia(QStringLiteral("short1.mkv"));
  EXPECT_FALSE(isPlaybackComplete(notices_[1]));

  // Nothing loaded: no notice counts.
  api().Lib_System_CleanUp();
  EXPECT_FALSE(isPlaybackComplete(notices_[1]));
  EXPECT_EQ(api().Lib_System_GetNotify(nullptr), E_POINTER);
}

TEST_F(Notify, StopBeforeTheEndPostsNothing) {
  setup(30);
  openMedia(QStringLiteral("clip.mkv"));
  api().Lib_Playback_SetState(KM_STATE_PLAYING);
  api().Lib_Playback_SetState(KM_STATE_STOPPED);
  api().Lib_System_CleanUp();
  spinUntil([] { return false; }, 300);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(Notify, AudioOnlyFileEndsToo) {
  setup(40);
  openMedia(QStringLiteral("audio.mp3"));
  playToEnd();
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_TRUE(isPlaybackComplete(notices_[0]));
}
