// Commands sent as a key chord sends them (the command table's synchronous WM_PLAYERCOMMAND to
// the main window) against the real playlist, player and renderer library on ffmpeg-made media.
#include "CommandRig.h"

#include "core/LanguageManager.h"

#include <cstdlib>

using namespace rig;

namespace {

class PlayerCommands : public CommandRig {
 protected:
  // The skip returns before the base SetUp, so no core is created and the test body does not run.
  void SetUp() override {
    if (!RendererBuilt()) GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    CommandRig::SetUp();
    // Fixes the step sizes the tests calculate with, so their expected numbers do not depend on
    // the program's defaults.
    startUp(true, [](CXMLPrefs &p) {
      p.SetBool(QStringLiteral("Seek.AdvancedKey"), false);
      p.SetInteger(QStringLiteral("Seek.KeySeek"), 1);
      p.SetInteger(QStringLiteral("Seek.KeyJump"), 2);
      p.SetInteger(QStringLiteral("Mouse.WheelChange.DeltaZoom"), 10);
      p.SetString(QStringLiteral("Video.AspectRatioCustom"), QStringLiteral("47:20"));
      p.SetBool(QStringLiteral("OSD.Info.AlertMsg"), true);
    });
    // A fatal failure in SetUp keeps the test body from running, so the tests can use engine()
    // without checking it.
    ASSERT_NE(engine(), nullptr);
    ASSERT_TRUE(engine()->IsBound());
  }

  // Adds the files and plays the first one; returns when it plays.
  void playFiles(const QStringList &names) {
    // An ASSERT here leaves only this helper, not the test that called it.
    for (const QString &n : names) ASSERT_TRUE(pl()->AddEntry(qxtest::media(n), QString(), false, true));
    pl()->PlayIndex(0, -1, true);
    ASSERT_TRUE(SpinUntil([&] { return state() == 1; })) << "state " << state();
  }
  // Expects a playing file. Pausing comes first so that the position stands still and can be
  // compared with the target; 60 ms of difference is accepted.
  void pauseAt(std::int64_t ms) {
    send(104);
    ASSERT_TRUE(SpinUntil([&] { return state() == 3; }));
    engine()->SetPosition(ms);
    ASSERT_TRUE(SpinUntil([&] { return std::llabs(position() - ms) <= 60; })) << position();
    // An exact seek returns once begun, answering its target; its picture (and the frame's
    // own time) follows.
    Spin(300);
  }
};

TEST_F(PlayerCommands, TransportFollowsTheKeys) {
  playFiles({QStringLiteral("clip.mkv")});
  struct Step { int id; int state; };
  // 104 pauses and 101 plays, while 102 toggles: it pauses after 101 and resumes after 104. Each
  // step starts from the state the one before left.
  const Step steps[] = {{104, 3}, {101, 1}, {102, 3}, {102, 1}, {104, 3}, {102, 1}};
  for (const Step &s : steps) {
    send(s.id);
    EXPECT_TRUE(SpinUntil([&] { return state() == s.state; })) << "after " << s.id << ": " << state();
  }
  send(100);
  EXPECT_TRUE(SpinUntil([&] { return window->CurrentFileName().isEmpty(); }));
  // Needs no wait of its own, because PlayerState answers 0 as soon as the file name is empty.
  EXPECT_EQ(state(), 0);
}

TEST_F(PlayerCommands, SeekKeysMoveThePosition) {
  playFiles({QStringLiteral("clip.mkv")});
  pauseAt(2000);
  struct Step { int id; std::int64_t expected; };
  // Key seek 1 s, jump 2 s; 156 goes to the start.
  const Step steps[] = {{152, 3000}, {153, 2000}, {155, 0}, {154, 2000}, {156, 0}};
  // Each target builds on the one before: from 2000 ms, 152 adds 1000, 153 takes it off, 155 takes
  // off 2000 and 154 adds 2000 again. Waiting after each command keeps the next one from starting
  // at a half-finished seek.
  for (const Step &s : steps) {
    send(s.id);
    EXPECT_TRUE(SpinUntil([&] { return std::llabs(position() - s.expected) <= 120; }))
        << "after " << s.id << ": " << position();
  }
}

TEST_F(PlayerCommands, ABRepeatMarksInEitherOrder) {
  playFiles({QStringLiteral("clip.mkv")});
  // The first mark is set at the later position on purpose, so that the second one falls before it
  // and the two have to change places.
  pauseAt(3000);
  send(160);
  EXPECT_EQ(ex().ABRepeatState, 1);
  EXPECT_TRUE(lastOSD("OSD.Seek.A"));
  engine()->SetPosition(1000);
  // The mark is taken from the current position, so the seek has to arrive before the command is
  // sent again.
  ASSERT_TRUE(SpinUntil([&] { return std::llabs(position() - 1000) <= 60; }));
  send(160);
  EXPECT_EQ(ex().ABRepeatState, 2);
  EXPECT_TRUE(lastOSD("OSD.Seek.B"));
  EXPECT_NEAR(double(ex().ABRepeatStart), 1000.0, 60.0);  // swapped: start before end
  EXPECT_NEAR(double(ex().ABRepeatEnd), 3000.0, 60.0);
  // The third press clears the repeat, closing the round of states 0, 1, 2 and 0.
  send(160);
  EXPECT_EQ(ex().ABRepeatState, 0);
  EXPECT_TRUE(lastOSD("OSD.Seek.Off"));
}

TEST_F(PlayerCommands, OpeningAndEndingMarks) {
  playFiles({QStringLiteral("clip.mkv")});
  ASSERT_TRUE(SpinUntil([&] { return facade()->HasVideo; }));
  pauseAt(1000);
  // The same command is used for both marks: here at 1000 ms it sets the end of the opening, and
  // later at 3000 ms the start of the ending.
  send(158);
  EXPECT_NEAR(double(ex().OpeningEndPos), 1000.0, 60.0);
  // The file's duration is kept with the mark, and the mark itself is also handed to the player.
  EXPECT_EQ(ex().OpeningRefDuration, facade()->Duration());
  EXPECT_EQ(player()->OpeningEndPos, ex().OpeningEndPos);
  EXPECT_TRUE(lastOSD("OSD.Opening"));
  engine()->SetPosition(3000);
  ASSERT_TRUE(SpinUntil([&] { return std::llabs(position() - 3000) <= 60; }));
  send(158);
  EXPECT_NEAR(double(ex().EndingStartPos), 3000.0, 60.0);
  EXPECT_TRUE(lastOSD("OSD.Ending"));
}

TEST_F(PlayerCommands, ZoomAndAspectReachThePictureModel) {
  playFiles({QStringLiteral("clip.mkv")});
  TVideoPropsModel *m = player()->Host().VideoModel();
  ASSERT_NE(m, nullptr);
  // One step is the 10 set in SetUp, so 100 becomes 110 on both axes.
  send(316);
  EXPECT_EQ(m->ZoomX, 110);
  EXPECT_EQ(m->ZoomY, 110);
  // Two steps down from 110 pass 100 and end at 90, so the zoom is shown to go below its normal
  // size.
  send(317);
  send(317);
  EXPECT_EQ(m->ZoomX, 90);
  send(309);
  EXPECT_EQ(std::make_pair(m->AspectX, m->AspectY), std::make_pair(16, 9));
  send(325);  // zoom and shift back, aspect kept
  EXPECT_EQ(m->ZoomX, 100);
  EXPECT_EQ(std::make_pair(m->AspectX, m->AspectY), std::make_pair(16, 9));
  EXPECT_TRUE(lastOSD("OSD.VideoSetsRestored"));

  // The preset cycle: 308, 309, 310, 311, 312, 313 (custom), 315, then 308 again.
  const std::pair<int, int> cycle[] = {{0, 0}, {16, 9}, {4, 3}, {1, 0}, {0, 1}, {47, 20}, {-1, -1}, {0, 0}};
  // The first press gives 0:0 although 16:9 was set directly before, so the cycle does not go on
  // from that aspect. Seven presses go through the presets and the eighth shows the wrap to the
  // first. The 47:20 entry is the custom ratio from SetUp.
  for (const auto &expected : cycle) {
    send(326);
    EXPECT_EQ(std::make_pair(m->AspectX, m->AspectY), expected);
  }
}

TEST_F(PlayerCommands, AudioStreamsAndDelay) {
  playFiles({QStringLiteral("clip.mkv")});
  // The stream count has to be exactly two, or the second press would not lead back to the first
  // stream.
  ASSERT_TRUE(SpinUntil([&] { return facade()->HasAudio && engine()->GetAudioStreamsCount() == 2; }));
  // The starting stream is read rather than assumed; if it is 1, the next is (1 + 1) % 2 = 0.
  const int first = engine()->GetAudioStreamIndex();
  send(405);
  EXPECT_TRUE(SpinUntil([&] { return engine()->GetAudioStreamIndex() == (first + 1) % 2; }));
  EXPECT_EQ(SwitchedAudioStream, (first + 1) % 2);
  send(405);
  EXPECT_TRUE(SpinUntil([&] { return engine()->GetAudioStreamIndex() == first; }));

  // Each press adds 100, so three give 300, and one press of 407 brings it to 200.
  for (int i = 0; i < 3; ++i) send(406);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("AudioSw.Shift")), 300);
  send(407);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("AudioSw.Shift")), 200);
}

TEST_F(PlayerCommands, SubtitleDelayAndStream) {
  playFiles({QStringLiteral("clip.mkv")});
  send(353);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Subtitles.View.Timing.Delay")), 100);
  EXPECT_TRUE(osd.texts.last().contains(Translate("OSD.SubtitleShiftKind.S"))) << osd.texts.last().toStdString();
  // From 100 the two presses go through 0 to -100, so the text changes to the other kind of shift.
  send(354);
  send(354);
  EXPECT_EQ(Core->Prefs->GetInteger(QStringLiteral("Subtitles.View.Timing.Delay")), -100);
  EXPECT_TRUE(osd.texts.last().contains(Translate("OSD.SubtitleShiftKind.F"))) << osd.texts.last().toStdString();
  ASSERT_EQ(engine()->GetSubsStreamsCount(), 1);
  send(355);  // one stream: the next after it is the first again
  EXPECT_TRUE(SpinUntil([&] { return engine()->GetSubsStreamIndex() == 0; }));
}

TEST_F(PlayerCommands, PlaylistStepsAndShuffle) {
  playFiles({QStringLiteral("short1.mkv"), QStringLiteral("short2.mkv"), QStringLiteral("short3.mkv")});
  send(250);
  // Index and state are awaited together, so the next command is sent only once the new file is
  // really playing.
  EXPECT_TRUE(SpinUntil([&] { return pl()->PlayingIndex() == 1 && state() == 1; }));
  EXPECT_TRUE(window->CurrentFileName().endsWith(QStringLiteral("short2.mkv")));
  send(251);
  EXPECT_TRUE(SpinUntil([&] { return pl()->PlayingIndex() == 0 && state() == 1; }));
  send(260);
  EXPECT_TRUE(pl()->ShuffleOn());
  send(260);
  EXPECT_FALSE(pl()->ShuffleOn());
}

TEST_F(PlayerCommands, ChaptersAndDiscMenus) {
  playFiles({QStringLiteral("clip.mkv")});
  send(104);  // paused early in the first chapter; where exactly does not matter
  ASSERT_TRUE(SpinUntil([&] { return state() == 3; }));
  // The next chapter is the second one only if the pause came within the first, which ends at 1.5
  // s.
  ASSERT_LT(position(), 1500);
  // The lower limit of 1380 is the chapter's start at 1500 less 120 ms of tolerance; the upper
  // limit rules out a jump too far.
  send(507);
  // The second chapter runs from 1.5 s to 3 s.
  EXPECT_TRUE(SpinUntil([&] { return position() >= 1380 && position() < 3000; })) << position();
  send(500);
  EXPECT_TRUE(SpinUntil([&] { return lastOSD("OSD.DVDMenuNotSupported"); }));
}

TEST_F(PlayerCommands, PauseRightAfterOpenStays) {
  playFiles({QStringLiteral("clip.mkv")});
  send(104);
  ASSERT_TRUE(SpinUntil([&] { return state() == 3; }));
  const std::int64_t at = position();
  // The condition is never true, so this lets the full 800 ms pass, and its result is ignored on
  // purpose.
  SpinUntil([] { return false; }, 800);  // whatever the open left queued runs now
  EXPECT_EQ(state(), 3);
  EXPECT_LE(std::llabs(position() - at), 60) << at << " -> " << position();
}

TEST_F(PlayerCommands, ResumeSeeksToTheRememberedPosition) {
  playFiles({QStringLiteral("clip.mkv")});
  auto *store = dynamic_cast<TMediaSettings *>(Core->MediaSettings.get());
  ASSERT_NE(store, nullptr);
  // The file is closed first, so that 159 has to open it again as well as seek.
  send(100);
  ASSERT_TRUE(SpinUntil([&] { return window->CurrentFileName().isEmpty(); }));
  // Positions are stored under a hash of the playlist entry, so the test writes with the same key
  // the entry yields. An empty key would identify nothing.
  const QString key = store->GetFileHash(pl()->Entries.At(0));
  ASSERT_FALSE(key.isEmpty());
  store->SetPlayPos(key, 2500);
  send(159);
  // The file name is checked too, so that the position counts only once the file is loaded again.
  EXPECT_TRUE(SpinUntil([&] { return !window->CurrentFileName().isEmpty() && std::llabs(position() - 2500) <= 150; }))
      << position();
}

}  // namespace
