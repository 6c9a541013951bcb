#include "mainwindow/MonitorSaver.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Fake system: a settable time-out, idle count and player state; records what was asked of it.
struct FakeSystem : TMonitorSaverHost {
  bool enabled = true;
  int timeOut = 600;
  long long idle = 0;
  int state = 0;
  QStringList calls;

  bool SaverEnabled() override { return enabled; }
  bool InhibitScreenSaver(bool inhibit) override {
    calls << (inhibit ? QStringLiteral("inhibit") : QStringLiteral("release"));
    return true;
  }
  int MonitorTimeOut() override { return timeOut; }
  long long IdleSeconds() override { return idle; }
  int PlayerState() override { return state; }
  void SetMonitorPower(bool on) override { calls << (on ? QStringLiteral("on") : QStringLiteral("off")); }
  void Log(const QString &line) override {
    if (line.contains(QLatin1String("TmrMonEner"))) calls << line;
  }
};

struct MonitorSaverTest : ::testing::Test {
  FakeSystem sys;
  TMonitorSaver saver{sys};
  // One tick of the once-a-second timer at `idle` seconds without input.
  void tickAt(long long idle) {
    sys.idle = idle;
    saver.OnTimer();
  }
};

TEST_F(MonitorSaverTest, StoppedPlayerSwitchesTheMonitorOffAtTheTimeOutAndOnAtInput) {
  saver.RegisterPowerNotifications();
  saver.SetPlayingPowerState(true);
  sys.state = 0;
  saver.SetPlayingPowerState(false);
  ASSERT_TRUE(saver.Timer().isActive());
  EXPECT_EQ(saver.TimeOut(), 600);
  sys.calls.clear();

  tickAt(598);
  EXPECT_FALSE(saver.MonitorOff());
  EXPECT_TRUE(sys.calls.isEmpty());
  tickAt(599);
  EXPECT_TRUE(saver.MonitorOff());
  EXPECT_EQ(sys.calls, (QStringList{"off", "TfrMain.TmrMonEner_OnTimer: MonitorTimeOut_Value=600"}));
  // Further ticks without input leave it off and ask nothing more.
  tickAt(600);
  tickAt(601);
  EXPECT_EQ(sys.calls.size(), 2);

  // A key press in the program turns it on once.
  sys.calls.clear();
  EXPECT_TRUE(saver.MonitorOnAfterInput());
  EXPECT_FALSE(saver.MonitorOnAfterInput());
  EXPECT_EQ(sys.calls, QStringList{"on"});
  // The timer goes on watching: the next stretch without input switches it off again.
  tickAt(2);
  EXPECT_FALSE(saver.MonitorOff());
  tickAt(599);
  EXPECT_TRUE(saver.MonitorOff());
}

TEST_F(MonitorSaverTest, InputElsewhereOnTheDesktopTurnsTheMonitorOn) {
  saver.RegisterPowerNotifications();
  sys.state = 3;  // paused
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  tickAt(650);
  ASSERT_TRUE(saver.MonitorOff());
  sys.calls.clear();
  tickAt(651);  // still no input
  EXPECT_TRUE(saver.MonitorOff());
  tickAt(0);  // the idle count restarted: someone typed in another window
  EXPECT_FALSE(saver.MonitorOff());
  EXPECT_EQ(sys.calls, QStringList{"on"});
}

TEST_F(MonitorSaverTest, NeverWhilePlayingAndPlayTurnsTheMonitorOn) {
  saver.RegisterPowerNotifications();
  saver.SetPlayingPowerState(true);
  EXPECT_EQ(sys.calls, QStringList{"inhibit"});
  EXPECT_FALSE(saver.Timer().isActive());
  // A tick that slipped through while another state holds changes nothing.
  for (int state : {1, 2, 4}) {
    sys.state = state;
    tickAt(10000);
    EXPECT_FALSE(saver.MonitorOff()) << state;
  }

  sys.state = 3;
  saver.SetPlayingPowerState(false);
  tickAt(700);
  ASSERT_TRUE(saver.MonitorOff());
  sys.calls.clear();
  sys.state = 1;
  saver.SetPlayingPowerState(true);
  EXPECT_FALSE(saver.MonitorOff());
  EXPECT_FALSE(saver.Timer().isActive());
  EXPECT_EQ(sys.calls, (QStringList{"inhibit", "on"}));
}

TEST_F(MonitorSaverTest, NoTimeOutNoTimer) {
  sys.timeOut = 0;
  saver.RegisterPowerNotifications();
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  EXPECT_FALSE(saver.Timer().isActive());
  tickAt(100000);
  EXPECT_FALSE(saver.MonitorOff());
}

// The time-out is the system's answer to the registration for power notifications: unknown
// (no watch) before it, and neither later notifications nor later changes of the system's
// setting move it.
TEST_F(MonitorSaverTest, TheTimeOutIsTheOneReportedAtRegistration) {
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  EXPECT_EQ(saver.TimeOut(), -1);
  EXPECT_FALSE(saver.Timer().isActive());
  tickAt(100000);
  EXPECT_FALSE(saver.MonitorOff());

  sys.timeOut = 3;
  saver.RegisterPowerNotifications();
  EXPECT_EQ(saver.TimeOut(), 3);
  saver.PowerSettingChanged(600);
  sys.timeOut = 600;
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  ASSERT_TRUE(saver.Timer().isActive());
  EXPECT_EQ(saver.TimeOut(), 3);
  tickAt(2);
  EXPECT_TRUE(saver.MonitorOff());
  EXPECT_TRUE(sys.calls.contains("TfrMain.TmrMonEner_OnTimer: MonitorTimeOut_Value=3"));
}

TEST_F(MonitorSaverTest, SettingOffHoldsTheScreenSaverWhilePlayingAndNeverSwitchesTheMonitor) {
  saver.RegisterPowerNotifications();
  sys.enabled = false;
  saver.SetPlayingPowerState(true);
  EXPECT_TRUE(saver.PlayingPower());
  saver.SetPlayingPowerState(true);  // each play asks again
  saver.SetPlayingPowerState(false);
  saver.SetPlayingPowerState(false);
  EXPECT_EQ(sys.calls, (QStringList{"inhibit", "inhibit", "release", "release"}));
  EXPECT_FALSE(saver.Timer().isActive());
  EXPECT_TRUE(saver.PlayingPower());
  tickAt(100000);
  EXPECT_FALSE(saver.MonitorOff());
  EXPECT_FALSE(sys.calls.contains("off"));
}

TEST_F(MonitorSaverTest, TurningTheSettingOffStopsAWatchInProgress) {
  saver.RegisterPowerNotifications();
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  ASSERT_TRUE(saver.Timer().isActive());
  sys.enabled = false;
  saver.SetPlayingPowerState(false);
  EXPECT_FALSE(saver.Timer().isActive());
  saver.Stop();
  EXPECT_FALSE(sys.calls.contains("on"));
}

TEST_F(MonitorSaverTest, StopAtShutdownTurnsASwitchedOffMonitorOn) {
  saver.RegisterPowerNotifications();
  saver.SetPlayingPowerState(true);
  saver.SetPlayingPowerState(false);
  tickAt(599);
  ASSERT_TRUE(saver.MonitorOff());
  saver.Stop();
  EXPECT_FALSE(saver.Timer().isActive());
  EXPECT_FALSE(saver.MonitorOff());
  EXPECT_EQ(sys.calls.last(), "on");
}

}  // namespace
