#pragma once
// TScheduler: the timed half of the scheduler. Two five-second timers compare the clock with
// the due times the scheduler window stored ("Scheduler.PowerOff.Due", "Scheduler.Alarma.Due",
// ISO 8601 local time) and fire the power-off action or start the alarm. A due time is a full
// date and time, so a target "after N minutes" survives a restart, and a due time crossed while
// the machine slept fires once, at the first tick after it woke. GUI thread; the hooks are the
// main window's and outlive the object.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CXMLPrefs;

namespace qx::scheduler {

// The clock number of a time: hour * 100 + minute (14:05 is 1405).
int ClockHHMM(const QTime &t);
// `now` (to the minute) plus the interval of the clock number `hhmm` (hours and minutes).
QDateTime ElapsedDue(const QDateTime &now, int hhmm);
// The time of day `hhmm` in the present minute or, when that has passed, its next coming.
QDateTime TimeOfDayDue(const QDateTime &now, int hhmm);
// The alarm file's stored form: letters, digits and "*@._-$!'()" stay, a blank is "+", every
// other byte of the UTF-8 text is "%XX" (upper-case hexadecimal). Decoding takes "+", "%%" and
// "%XX"; a malformed escape stays as written.
QString EncodeForm(const QString &text);
QString DecodeForm(const QString &text);
// The command a fired power-off performs for its action (0 countdown 454, 1 hibernate 455,
// 2 exit 453, 3 pause 104 while playing or speed-playing); 0 for none.
int PowerOffCommand(int action, int playerState);

}  // namespace qx::scheduler

class TScheduler : public QObject {
 public:
  struct Hooks {
    std::function<QDateTime()> now;               // the clock (tests give their own)
    std::function<void(int)> execute;             // runs a player command
    std::function<int()> playerState;             // 1 playing, 4 speed play, ...
    std::function<void(const QString &)> playFile;   // adds the file at the end and plays it
    std::function<void(const QString &)> playEntry;  // plays the playlist entry of that path
    std::function<void(int)> setVolume;
    std::function<void()> changed;                // the schedule changed (caption, state model)
  };
  TScheduler(CXMLPrefs *prefs, Hooks hooks);

  // Arms both timers (the scheduler window's apply and close, the start with a kept schedule).
  void Start();
  void StopPowerOff() { powerOff_.stop(); }
  bool PowerOffTimerActive() const { return powerOff_.isActive(); }
  bool AlarmTimerActive() const { return alarm_.isActive(); }

  // Stores the due times of a schedule just applied.
  void ArmPowerOff(bool afterElapsed, int hhmm);
  void ArmAlarm(int hhmm);

  // One tick of each timer.
  void PowerOffTick();
  void AlarmTick();

 private:
  QDateTime now() const { return hooks_.now ? hooks_.now() : QDateTime::currentDateTime(); }

  CXMLPrefs *prefs_;
  Hooks hooks_;
  QTimer powerOff_, alarm_;
};
