/*
 * Holds the screen saver off during playback and, from a one-second timer, switches the monitor
 * off by comparing the host's idle count with a latched time-out. SetPlayingPowerState starts and
 * stops the timer, OnTimer decides at each tick, and MonitorOnAfterInput undoes a switch-off;
 * monitorOff_ ties the three together. RegisterPowerNotifications has to come first, because
 * SetPlayingPowerState does not start the timer without a positive time-out.
 */
#include "mainwindow/MonitorSaver.h"

TMonitorSaver::TMonitorSaver(TMonitorSaverHost &host) : host_(host) { timer_.setInterval(1000); }

void TMonitorSaver::RegisterPowerNotifications() {
  timeOut_ = -1;
  PowerSettingChanged(host_.MonitorTimeOut());
  host_.Log(QStringLiteral("TfrMain.RegisterPowerNotifications: MonitorTimeOut_Value=%1").arg(timeOut_));
}

void TMonitorSaver::PowerSettingChanged(int value) {
  if (timeOut_ == -1) timeOut_ = value;
}

void TMonitorSaver::SetPlayingPowerState(bool playing) {
  const bool saver = host_.SaverEnabled();
  if (playing != playingPower_ || (playing && !saver)) {
    if (!host_.InhibitScreenSaver(playing))
      host_.Log(QStringLiteral("TfrMain.SetPlayingPowerState: the screen saver could not be %1")
                    .arg(playing ? QStringLiteral("held off") : QStringLiteral("released")));
    if (playing) {
      timer_.stop();
      MonitorOnAfterInput();
    } else if (saver && timeOut_ > 0) {
      timer_.start();
    }
  }
  if (saver) {
    playingPower_ = playing;
  } else {
    // True here makes a later call with false count as a change, so the timer can start once the
    // setting is on again.
    playingPower_ = true;
    monitorOff_ = false;
    timer_.stop();
  }
}

void TMonitorSaver::OnTimer() {
  const long long idle = host_.IdleSeconds();
  if (monitorOff_) {
    // Input anywhere on the desktop restarts the idle count: the monitor comes on again.
    if (idle < idleAtOff_) MonitorOnAfterInput();
    else idleAtOff_ = idle;
    return;
  }
  // A tick after the setting was turned off switches nothing off.
  if (!host_.SaverEnabled()) return;
  const int state = host_.PlayerState();
  if (state != 0 && state != 3) return;
  // A time-out of 600 acts at 599 idle seconds, one second early.
  if (timeOut_ <= 0 || idle < timeOut_ - 1) return;
  monitorOff_ = true;
  idleAtOff_ = idle;
  host_.SetMonitorPower(false);
  host_.Log(QStringLiteral("TfrMain.TmrMonEner_OnTimer: MonitorTimeOut_Value=%1").arg(timeOut_));
}

bool TMonitorSaver::MonitorOnAfterInput() {
  if (!monitorOff_) return false;
  monitorOff_ = false;
  host_.SetMonitorPower(true);
  host_.Log(QStringLiteral("TfrMain.MonitorOnAfterInput: the monitor is switched on again"));
  return true;
}

void TMonitorSaver::Stop() {
  timer_.stop();
  MonitorOnAfterInput();
}
