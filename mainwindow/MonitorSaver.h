#pragma once
// The screen saver held off while a file plays, and the monitor saver: with
// "MonitorSaver.Enabled" on, the player switches the monitor off itself once the system's
// monitor time-out has passed without input while playback is stopped or paused, and on again
// at the next input. The time-out is the one the system reports when the player registers for
// its power notifications; until then the monitor saver never fires. GUI thread only.
#include <QString>
#include <QTimer>

class TMonitorSaverHost {
 public:
  virtual ~TMonitorSaverHost() = default;
  virtual bool SaverEnabled() = 0;                     // "MonitorSaver.Enabled"
  virtual bool InhibitScreenSaver(bool inhibit) = 0;   // false when refused
  virtual int MonitorTimeOut() = 0;                    // seconds now; 0 when the system has none
  virtual long long IdleSeconds() = 0;                 // since the last user input
  virtual int PlayerState() = 0;                       // 0 stopped, 1 playing, 3 paused
  virtual void SetMonitorPower(bool on) = 0;
  virtual void Log(const QString &line) = 0;
};

class TMonitorSaver {
 public:
  explicit TMonitorSaver(TMonitorSaverHost &host);

  // Registers for the system's power notifications; the system answers at once with its
  // monitor time-out (PowerSettingChanged).
  void RegisterPowerNotifications();
  // A power notification: the first after registration gives the monitor time-out in
  // seconds, later ones change nothing.
  void PowerSettingChanged(int value);
  // Playback started (true) or paused / stopped (false).
  void SetPlayingPowerState(bool playing);
  // Once a second while Timer() runs.
  void OnTimer();
  // Switches the monitor on again when the monitor saver switched it off; true when it did.
  bool MonitorOnAfterInput();
  // Stops watching (at shutdown).
  void Stop();

  QTimer &Timer() { return timer_; }
  bool MonitorOff() const { return monitorOff_; }
  bool PlayingPower() const { return playingPower_; }
  int TimeOut() const { return timeOut_; }

 private:
  TMonitorSaverHost &host_;
  QTimer timer_;
  bool playingPower_ = false;  // the screen saver is held off (always, with the saver off)
  bool monitorOff_ = false;    // the monitor saver switched the monitor off
  int timeOut_ = -1;           // seconds; -1 until the first power notification
  long long idleAtOff_ = 0;    // idle seconds when the monitor went off
};
