/*
 * Sends wheel notches and media commands to a TMouseWheel and checks what reaches a fake host:
 * commands, seeks, zoom values and direct calls. The fixture loads the default preferences for
 * each test, so an expected result follows from those defaults plus what the test changes. Tests
 * alter the shared state, modifiers and preferences between notches, and the wheel sees the change
 * at the next one. Frame steps finish on timers and need the event loop, while the other results
 * are read right after the call. The last test needs no fixture, as it checks a static lookup.
 */
#include "mainwindow/MouseWheel.h"

#include "core/CommandCatalogue.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "FakeInputHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

class MouseWheelTest : public ::testing::Test {
 protected:
  // The preferences must be loaded before settings.Apply copies from them, and both must be ready
  // before the wheel is built. The modifiers hook reads mods when it is called, so a test presses
  // or releases a key just by assigning to mods.
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    host.prefs = &prefs;
    settings.Apply(&prefs);
    wheel = std::make_unique<TMouseWheel>(host, state, settings);
    wheel->modifiers = [this] { return mods; };
  }
  // Needed after a change to the area switches, which the test below refreshes this way. Changes
  // to Mouse.Wheel take effect at the next notch without it.
  void apply() { settings.Apply(&prefs); }
  void notch(int delta) { wheel->Wheel(delta, QPoint(10, 10)); }

  CXMLPrefs prefs;
  TMainSettingsCache settings;
  FakeHost host;
  TInputState state;
  TMouseWheel::Modifiers mods;
  // Declared last so that it is destroyed first, before the host, state and settings it was built
  // with.
  std::unique_ptr<TMouseWheel> wheel;
};

TEST_F(MouseWheelTest, EachModifierCombinationRunsItsDefaultAction) {
  struct Case {
    bool alt, ctrl, shift;
    QList<int> upDown;  // commands of one notch up and one down
  } cases[] = {
      {false, false, false, {Cmd::VolumeUp, Cmd::VolumeDown}},
      {true, false, false, {Cmd::SeekForward, Cmd::SeekBackward}},
      {false, true, false, {Cmd::SpeedUp, Cmd::SpeedDown}},
      {false, false, true, {Cmd::BrightnessUp, Cmd::BrightnessDown}},
      {true, true, false, {}},
      {false, true, true, {}},
      {true, false, true, {}},
      {true, true, true, {}},
  };
  // The up notch comes first, so upDown lists its command first. An empty list means that the
  // combination runs nothing: two or more modifiers together do not fall back to the action of one
  // of them.
  for (const Case &c : cases) {
    host.commands.clear();
    mods = {c.alt, c.ctrl, c.shift};
    notch(120);
    notch(-120);
    EXPECT_EQ(host.commands, c.upDown) << c.alt << c.ctrl << c.shift;
  }
}

TEST_F(MouseWheelTest, DirectionIsTheSignOfTheDeltaAndInversionReversesIt) {
  // High-resolution wheels send steps other than 120.
  notch(15);
  // The size of the delta does not multiply the action: 240, worth two ordinary notches, still
  // gives one VolumeUp, just as 15 does.
  notch(240);
  notch(-7);
  EXPECT_EQ(host.commands, (QList<int>{Cmd::VolumeUp, Cmd::VolumeUp, Cmd::VolumeDown}));
  host.commands.clear();
  // Inversion also holds with a modifier: Alt with -120 gives SeekForward, where the default is
  // SeekBackward. A delta of 0 has no direction and stays without effect, inverted or not.
  prefs.SetBool(QStringLiteral("Mouse.WheelInvert"), true);
  notch(120);
  mods.alt = true;
  notch(-120);
  EXPECT_EQ(host.commands, (QList<int>{Cmd::VolumeDown, Cmd::SeekForward}));
  notch(0);
  EXPECT_EQ(host.commands.size(), 2);
}

TEST_F(MouseWheelTest, ActionCodesNeedingAFileDoNothingWithoutOne) {
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 11);
  notch(120);
  EXPECT_EQ(host.shift, 1000);
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 14);
  // Each downward notch of code 14 takes 100 off the delay, so two give -200. The notch after the
  // file is unloaded must leave that total alone.
  notch(-120);
  notch(-120);
  EXPECT_EQ(host.delay, -200);
  host.loaded = false;
  notch(120);
  EXPECT_EQ(host.delay, -200);
  // Codes of 15 and more, and only the low byte counts.
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 15);
  notch(120);
  // 256 + 10 has the low byte 10, which runs SpeedUp. The list holds that one command, so the
  // notch with code 15 added nothing. The file is still unloaded here, which shows that codes 10
  // and 7 do not need one.
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 256 + 10);
  notch(120);
  EXPECT_EQ(host.commands, (QList<int>{Cmd::SpeedUp}));
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 7);
  notch(-120);
  // Both directions of this action share the NextAspectPreset command. The direction travels
  // separately in aspectStep, so -1 is what makes it step back.
  EXPECT_EQ(host.aspectStep, -1);
  EXPECT_EQ(host.commands.last(), Cmd::NextAspectPreset);
}

// With the defaults the zoom moves in steps of 5 between 100 and 300 and wraps at either end. A
// result off the step is cut down: 103 + 5 = 108 becomes 105. Going down from 103 gives 98, which
// is below 100 and so wraps to 300.
TEST_F(MouseWheelTest, WheelZoomStepsWrapsAndCutsToTheStep) {
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 8);
  struct Case {
    int from, dir, to;
  } cases[] = {{100, 1, 105}, {100, -1, 300}, {300, 1, 100}, {103, 1, 105}, {103, -1, 300}, {150, -1, 145}};
  for (const Case &c : cases) {
    host.zoom = c.from;
    notch(c.dir * 120);
    EXPECT_EQ(host.zoom, c.to) << c.from << " " << c.dir;
    EXPECT_EQ(state.WheelZoom, c.to);
    EXPECT_EQ(state.KeptZoom, c.to);
    EXPECT_EQ(state.Zoomed, c.to != 100);
  }
  EXPECT_TRUE(host.osd.last().endsWith(QStringLiteral(": 145%"))) << host.osd.last().toStdString();
  // Stopped, or without a picture size: nothing.
  host.state = 0;
  notch(120);
  EXPECT_EQ(host.zoom, 145);
  // Bounds outside their ranges count as the defaults.
  host.state = 1;
  prefs.SetInteger(QStringLiteral("Mouse.WheelChange.DeltaZoom"), 0);
  prefs.SetInteger(QStringLiteral("Mouse.WheelChange.MaxZoom"), 9000);
  host.zoom = 300;
  notch(120);
  // Shows that both bad values were replaced: a step of 0 would have left 300, and a limit of 9000
  // would have allowed 305. With 5 and 300 the sum 305 passes the limit and wraps to 100.
  EXPECT_EQ(host.zoom, 100);
}

TEST_F(MouseWheelTest, RightButtonHeldZoomsAndMarksTheWheelUsed) {
  state.ZoomByWheel = true;
  notch(120);
  EXPECT_EQ(host.zoom, 105);
  EXPECT_TRUE(state.WheelUsed);
  // The default action of a plain notch is VolumeUp, so the empty list shows that ZoomByWheel
  // replaces that action instead of adding to it.
  EXPECT_TRUE(host.commands.isEmpty());
}

TEST_F(MouseWheelTest, WindowScaleStopsBelowFifteenPercent) {
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 9);
  // The + 1 makes up for integer division. 640 * 16 / 100 is 102, and 102 * 100 / 640 gives only
  // 15, while 103 gives 16. One notch changes the scale by 3, so 16 becomes 13 and 100 becomes
  // 103; the notch at 14 is dropped and leaves no entry.
  host.panelWidth = 640 * 16 / 100 + 1;  // 16 %
  notch(-120);
  host.panelWidth = 640 * 14 / 100 + 1;  // 14 %
  notch(-120);
  host.panelWidth = 640;
  notch(120);
  EXPECT_EQ(host.scales, (QList<int>{13, 103}));
}

TEST_F(MouseWheelTest, SeekBarAndScreenAreasTakeTheWheelFirst) {
  prefs.SetBool(QStringLiteral("Mouse.Area.RejimWheelSlider"), true);
  prefs.SetBool(QStringLiteral("Mouse.Area.Global"), true);
  apply();
  int bar = TMouseWheel::barSeek, area = 0;
  // Both hooks capture their variable by reference, so assigning to bar or area moves the pointer
  // to another place for the next notch.
  wheel->barUnder = [&bar](const QPoint &) { return bar; };
  wheel->areaCode = [&area](const QPoint &) { return area; };
  notch(120);
  mods.ctrl = true;
  notch(-120);
  EXPECT_EQ(host.seeks, (QList<std::int64_t>{105000, -70000}));
  // Seeking never goes before the start.
  host.position = 2000;
  notch(-120);
  EXPECT_EQ(host.seeks.last(), 0);
  bar = TMouseWheel::barVolume;
  notch(120);
  // Ctrl is still held, yet the volume bar gives VolumeUp and not SpeedUp, so a bar overrides the
  // modifiers. As commands has not been cleared yet, the single entry also shows that the notches
  // over the seek bar sent no command.
  EXPECT_EQ(host.commands, (QList<int>{Cmd::VolumeUp}));
  bar = TMouseWheel::barNone;
  mods = {};
  host.commands.clear();
  struct Case {
    int area;
    int up;
  } cases[] = {{1, Cmd::VolumeUp}, {2, Cmd::BrightnessUp}, {3, Cmd::ContrastUp}, {4, Cmd::SaturationUp},
               {5, Cmd::AudioDelayUp}, {6, Cmd::SpeedUp}, {13, Cmd::VolumeUp}, {0, Cmd::VolumeUp}};
  for (const Case &c : cases) {
    area = c.area;
    notch(120);
    EXPECT_EQ(host.commands.last(), c.up) << c.area;
  }
  // The speed area without a file falls back to the plain wheel action.
  host.loaded = false;
  // A downward notch tells the paths apart, as the plain action is VolumeDown. That works only
  // because mods was reset above: with Ctrl held the fallback would be SpeedDown.
  area = 6;
  notch(-120);
  EXPECT_EQ(host.commands.last(), Cmd::VolumeDown);
}

TEST_F(MouseWheelTest, FrameStepRunsOnTimersAndDropsNotchesMeanwhile) {
  prefs.SetInteger(QStringLiteral("Mouse.Wheel"), 3);
  QElapsedTimer t;
  t.start();
  // No event loop runs during the flood, so no timer can fire. The first notch makes the wheel
  // busy and the other 999 are dropped, not queued, which is why a single step1 follows.
  for (int i = 0; i < 1000; ++i) notch(120);  // a flood of notches
  // A few milliseconds normally; a hang guard, not a speed check: that the steps wait for their
  // timers is shown by the calls below.
  EXPECT_LT(t.elapsed(), 500) << "the wheel blocked the GUI thread";
  EXPECT_TRUE(wheel->Busy());
  EXPECT_EQ(host.calls, QStringList{"latch"});
  while (wheel->Busy() && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(wheel->Busy());
  EXPECT_EQ(host.calls, (QStringList{"latch", "step1"}));
  notch(-120);
  while (wheel->Busy() && t.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The wheel takes notches again once it is no longer busy. The clock has run since the start of
  // the test, so the limit of 4000 ms covers both waits together.
  EXPECT_EQ(host.calls.last(), QStringLiteral("step-1"));
}

TEST_F(MouseWheelTest, MediaKeysActOnlyWhenEnabled) {
  // The result tells whether the key was taken. With the switch off it is false and the key stays
  // free for others; with it on, even a code without an action returns true.
  EXPECT_FALSE(wheel->MediaKey(TMouseWheel::acPlayPause));
  EXPECT_TRUE(host.calls.isEmpty());
  prefs.SetBool(QStringLiteral("Modules.GlobalKeys.MMKeys"), true);
  struct Case {
    int qtKey;
    int state;
    // A key leads either to a direct host call or to a command, so each row fills one of the two;
    // an empty string or 0 means that none is expected. The pairs are not symmetric: rewind is a
    // call, while forward is the SeekForward command.
    QString call;
    int command;
  } cases[] = {
      // Play/pause goes the Play/Pause command's way (it does nothing while a file opens).
      {Qt::Key_MediaStop, 1, "pause", 0},     {Qt::Key_MediaPlay, 0, "", Cmd::PlayPause},
      {Qt::Key_MediaPlay, 3, "", Cmd::PlayPause}, {Qt::Key_MediaTogglePlayPause, 1, "", Cmd::PlayPause},
      {Qt::Key_MediaNext, 1, "next", 0},      {Qt::Key_MediaPrevious, 1, "prev", 0},
      {Qt::Key_ChannelDown, 1, "next", 0},    {Qt::Key_AudioRewind, 1, "rewind", 0},
      {Qt::Key_VolumeMute, 1, "", Cmd::Mute}, {Qt::Key_AudioForward, 1, "", Cmd::SeekForward},
  };
  for (const Case &c : cases) {
    host.calls.clear();
    host.commands.clear();
    host.state = c.state;
    const int command = TMouseWheel::QtMediaKeyCommand(c.qtKey);
    // 0 is the lookup's answer for a key that is no media key, so it must be ruled out before the
    // value is passed on.
    ASSERT_NE(command, 0) << c.qtKey;
    EXPECT_TRUE(wheel->MediaKey(command));
    EXPECT_EQ(host.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call}) << c.qtKey;
    EXPECT_EQ(host.commands, c.command ? QList<int>{c.command} : QList<int>()) << c.qtKey;
  }
  EXPECT_EQ(TMouseWheel::QtMediaKeyCommand(Qt::Key_A), 0);
  // Another application command is taken and does nothing.
  host.calls.clear();
  EXPECT_TRUE(wheel->MediaKey(99));
  EXPECT_TRUE(host.calls.isEmpty());
}

}  // namespace

// The desktop's player controls act whatever the keyboard's media-key switch says.
TEST_F(MouseWheelTest, MediaCommandsActWithTheMediaKeysOff) {
  // Guards the premise: if the defaults had the switch on, the test could not show that
  // MediaCommand ignores it.
  ASSERT_FALSE(prefs.GetBool(QStringLiteral("Modules.GlobalKeys.MMKeys")));
  host.state = 1;
  wheel->MediaCommand(TMouseWheel::acPlayPause);
  EXPECT_EQ(host.commands, QList<int>{Cmd::PlayPause});
  // Play goes the Play/Pause command's way too, except while playing, where it does nothing.
  for (const int state : {1, 0, 3}) {
    host.commands.clear();
    host.state = state;
    wheel->MediaCommand(TMouseWheel::acPlay);
    EXPECT_EQ(host.commands, state == 1 ? QList<int>() : QList<int>{Cmd::PlayPause}) << state;
  }
  EXPECT_TRUE(host.calls.isEmpty());
  host.state = 1;
  host.calls.clear();
  wheel->MediaCommand(TMouseWheel::acNext);
  EXPECT_EQ(host.calls, QStringList{QStringLiteral("next")});
}

// Setting 4 runs opposite to settings 0 to 3: the back button moves to the next chapter and the
// forward button to the previous one. Without chapters it keeps that order but moves by file. A
// setting outside 0 to 4 yields 0, no command.
TEST(MouseWheelExtraButtons, CommandBySettingAndButton) {
  const struct {
    int setting;
    bool noChapters;
    int back, forward;
  } cases[] = {
      {0, false, Cmd::VolumeDown, Cmd::VolumeUp},
      {1, false, Cmd::PrevFile, Cmd::NextFile},
      {2, false, Cmd::SeekBackward, Cmd::SeekForward},
      {3, false, Cmd::SeekBackwardLarge, Cmd::SeekForwardLarge},
      {4, false, Cmd::NextChapter, Cmd::PrevChapter},
      {4, true, Cmd::NextFile, Cmd::PrevFile},
      {5, false, 0, 0},
      {-1, true, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TMouseWheel::ExtraButtonCommand(c.setting, true, c.noChapters), c.back) << c.setting;
    EXPECT_EQ(TMouseWheel::ExtraButtonCommand(c.setting, false, c.noChapters), c.forward) << c.setting;
  }
}
