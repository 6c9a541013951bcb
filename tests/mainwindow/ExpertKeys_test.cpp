#include "mainwindow/ExpertKeys.h"

#include "core/CommandCatalogue.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "platform/VirtualKeys.h"
#include "FakeInputHost.h"

#include <gtest/gtest.h>

namespace {

using qx::platform::ssAlt;
using qx::platform::ssCtrl;

constexpr int kp(int digit) { return 96 + digit; }  // keypad digits (default value keys)
constexpr int kPlus = 107, kMinus = 109;

class ExpertKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    host.prefs = &prefs;
    settings.Apply(&prefs);
    TExpertKeys::Hooks h;
    h.windowRect = [this] { return window; };
    h.setWindowRect = [this](const QRect &r) { window = r; };
    h.workArea = [] { return QRect(0, 0, 1000, 800); };
    keys = std::make_unique<TExpertKeys>(host, state, settings, h);
  }
  void mode(int m) { prefs.SetInteger(QStringLiteral("ExtHotKey.RejimNumKey"), m); }

  CXMLPrefs prefs;
  TMainSettingsCache settings;
  FakeHost host;
  TInputState state;
  QRect window{100, 100, 400, 300};
  std::unique_ptr<TExpertKeys> keys;
};

TEST_F(ExpertKeysTest, VolumeNineTwiceGivesNinetyThenHundredAndStepsAreBounded) {
  mode(1);
  EXPECT_TRUE(keys->Key(kp(9), 0));
  EXPECT_EQ(host.volume, 90);
  EXPECT_TRUE(keys->Key(kp(9), 0));
  EXPECT_EQ(host.volume, 100);
  EXPECT_TRUE(keys->Key(kPlus, 0));
  EXPECT_EQ(host.volume, 100);
  EXPECT_TRUE(keys->Key(kMinus, ssCtrl));  // the small step (1)
  EXPECT_EQ(host.volume, 99);
  // Two digits with Ctrl: the first press alone is consumed and changes nothing.
  EXPECT_TRUE(keys->Key(kp(4), ssCtrl));
  EXPECT_EQ(host.volume, 99);
  EXPECT_TRUE(keys->Key(kp(2), ssCtrl));
  EXPECT_EQ(host.volume, 42);
  // Ctrl pressed again and Num Lock toggled (as a key sender reaches the keypad digits) between
  // the two digits keep the first one; any other key forgets it.
  constexpr int kCtrl = 0x11, kNumLock = 0x90, kLeft = 0x25;
  keys->Key(kCtrl, ssCtrl);
  keys->Key(kNumLock, ssCtrl);
  EXPECT_TRUE(keys->Key(kp(3), ssCtrl));
  keys->Key(kCtrl, ssCtrl);
  keys->Key(kNumLock, ssCtrl);
  EXPECT_TRUE(keys->Key(kp(7), ssCtrl));
  EXPECT_EQ(host.volume, 37);
  EXPECT_TRUE(keys->Key(kp(5), ssCtrl));
  keys->Key(kLeft, ssCtrl);
  EXPECT_TRUE(keys->Key(kp(6), ssCtrl));  // now a first digit again
  EXPECT_EQ(host.volume, 37);
  EXPECT_TRUE(keys->Key(kp(1), ssCtrl));
  EXPECT_EQ(host.volume, 61);
}

TEST_F(ExpertKeysTest, JumpSpeedAndColourValues) {
  mode(2);
  EXPECT_TRUE(keys->Key(kp(3), ssAlt));  // 30 s back
  EXPECT_TRUE(keys->Key(kp(0), 0));      // 5 minutes forward
  EXPECT_EQ(host.seeks, (QList<std::int64_t>{-70000, 400000}));
  mode(3);
  EXPECT_TRUE(keys->Key(kp(5), 0));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.SpeedPlayRate")), 15);
  EXPECT_TRUE(host.calls.contains(QStringLiteral("speed")));
  // A rate beyond the bound is clamped.
  prefs.SetInteger(QStringLiteral("Video.SpeedPlayRate"), 318);
  EXPECT_TRUE(keys->Key(kPlus, 0));
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("Video.SpeedPlayRate")), 320);
  mode(7);
  EXPECT_TRUE(keys->Key(kp(1), ssCtrl));
  EXPECT_EQ(host.bcs[0], 0);
  EXPECT_TRUE(keys->Key(kp(5), ssCtrl));
  EXPECT_EQ(host.bcs[0], -70);
  mode(8);
  host.bcs[1] = 180;
  EXPECT_TRUE(keys->Key(kp(9), 0));
  EXPECT_EQ(host.bcs[1], 200);
  // Without a file the value keys of these modes reach the command table.
  host.loaded = false;
  EXPECT_FALSE(keys->Key(kp(2), 0));
  EXPECT_TRUE(keys->Key(kPlus, 0));  // plus and minus are taken in every mode
}

TEST_F(ExpertKeysTest, ZoomAndAudioShiftValues) {
  mode(6);
  EXPECT_TRUE(keys->Key(kp(5), 0));  // 100 + 200 * 5 / 10
  EXPECT_EQ(host.zoom, 200);
  EXPECT_EQ(state.KeptZoom, 200);
  EXPECT_TRUE(keys->Key(kp(9), 0));
  EXPECT_EQ(host.zoom, 280);
  EXPECT_TRUE(keys->Key(kp(9), 0));
  EXPECT_EQ(host.zoom, 300);
  EXPECT_TRUE(keys->Key(kp(0), 0));
  EXPECT_EQ(host.zoom, 100);
  mode(10);
  EXPECT_TRUE(keys->Key(kp(9), ssAlt));
  EXPECT_EQ(host.shift, -9000);
  EXPECT_TRUE(keys->Key(kp(9), ssAlt));
  EXPECT_EQ(host.shift, -10000);
  EXPECT_TRUE(keys->Key(kPlus, ssCtrl));
  EXPECT_EQ(host.shift, -9900);
}

TEST_F(ExpertKeysTest, SlotsChooseTheModeAndAnEmptySlotPassesTheKeyOn) {
  EXPECT_TRUE(keys->Key('7', 0));  // slot 7: mode 7
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("ExtHotKey.RejimNumKey")), 7);
  EXPECT_EQ(keys->Mode(), 7);
  prefs.SetInteger(QStringLiteral("ExtHotKey.User3"), 0);
  EXPECT_FALSE(keys->Key('3', 0));
  EXPECT_EQ(keys->Mode(), 0);
  EXPECT_EQ(prefs.GetInteger(QStringLiteral("ExtHotKey.RejimNumKey")), 7) << "the stored mode changed";
  EXPECT_FALSE(keys->Key(kp(5), 0));  // mode 0: the value keys pass
  // A slot key with a modifier is no slot key.
  EXPECT_FALSE(keys->Key('1', ssAlt));
  EXPECT_EQ(keys->Mode(), 0);
}

TEST_F(ExpertKeysTest, WindowPositionAndSizeStayInTheWorkArea) {
  mode(4);
  EXPECT_TRUE(keys->Key(kp(9), 0));  // top right
  EXPECT_EQ(window, QRect(600, 0, 400, 300));
  EXPECT_TRUE(keys->Key(kp(8), ssCtrl));  // one large step up: already at the top
  EXPECT_EQ(window.top(), 0);
  EXPECT_TRUE(keys->Key(kp(2), ssCtrl));
  EXPECT_EQ(window.top(), 10);
  mode(5);
  EXPECT_TRUE(keys->Key(kp(5), 0));  // half the work area
  EXPECT_EQ(window.size(), QSize(500, 400));
  EXPECT_TRUE(window.right() <= 999 && window.bottom() <= 799);
  for (int i = 0; i < 100; ++i) keys->Key(kMinus, 0);
  EXPECT_EQ(window.size(), QSize(50, 50));
}

TEST_F(ExpertKeysTest, ExtraKeysAndF6) {
  EXPECT_FALSE(keys->Key('B', 0));
  prefs.SetBool(QStringLiteral("Zarar.MyExpert"), true);
  EXPECT_TRUE(keys->Key('B', 0));
  EXPECT_EQ(host.commands, QList<int>{Cmd::NextFile});
  host.state = 0;
  EXPECT_TRUE(keys->Key(0x75, 0));  // F6 while stopped is only consumed
  EXPECT_EQ(window, QRect(100, 100, 400, 300));
  host.state = 1;
  EXPECT_TRUE(keys->Key(0x75, 0));
  EXPECT_EQ(window, QRect(0, 0, 220, 132));  // 220 x (220 * 360 / 640 + 8), top left
}

// The bracket key (with "Zarar.MyExpert"): the wide playlist and back, and in the audio-list
// mode the audio skin's playlist across the window.
TEST_F(ExpertKeysTest, BracketKeyWidensThePlaylist) {
  constexpr int kBracket = 0xDB;
  int playList = 160;
  bool fullScreen = false, video = false;
  TExpertKeys::Hooks h;
  h.windowRect = [this] { return window; };
  h.playListWidth = [&] { return playList; };
  h.setPlayListWidth = [&](int w) { playList = w; };
  h.fullScreen = [&] { return fullScreen; };
  h.hasVideo = [&] { return video; };
  h.audioSkin = [] { return true; };
  EXPECT_FALSE(keys->Key(kBracket, 0)) << "without the extra keys the bracket goes to the command table";
  prefs.SetBool(QStringLiteral("Zarar.MyExpert"), true);

  struct Case {
    const char *name;
    bool audioList, shown, fullScreen, video;
    int before;
    std::vector<int> after;  // the width after each press
  };
  // Window 400 wide; least playlist width 160.
  const Case cases[] = {
      {"toggle and back", false, true, false, true, 170, {200, 170, 200}},
      {"back to the least width when the kept one is smaller", false, true, false, true, 100, {200, 160}},
      {"back to the least width when the kept one leaves the window too little", false, true, false, true, 250, {200, 160}},
      {"audio list: across the window but for 15, and stays", true, true, false, false, 170, {385, 385}},
      {"audio list with video: the toggle", true, true, false, true, 170, {200, 170}},
      {"audio list in full screen: the toggle", true, true, true, false, 170, {200, 170}},
      {"audio list, playlist hidden: the toggle", true, false, false, false, 170, {200, 170}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    settings.SetInt(qx::settings::Zarar_Skin_MinAudioList, c.audioList);
    host.playListShown = c.shown;
    fullScreen = c.fullScreen, video = c.video, playList = c.before;
    TExpertKeys k(host, state, settings, h);
    for (int w : c.after) {
      EXPECT_TRUE(k.Key(kBracket, 0));
      EXPECT_EQ(playList, w);
    }
  }
}

}  // namespace
