/*
 * Turns clock numbers such as 730 into full dates, keeps those dates in the settings as text, and
 * acts once the clock has reached them. The Arm methods write a due time and Start sets the timers
 * going; each tick reads its settings afresh, so a schedule changed between two ticks is seen at
 * the next one. A tick stops its own timer when its half is off or has fired, and Start must be
 * called before it runs again.
 */
#include "mainwindow/Scheduler.h"

#include "core/CommandCatalogue.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "platform/UserFiles.h"

#include <QFileInfo>

#include <cctype>

namespace S = qx::settings;

namespace qx::scheduler {

int ClockHHMM(const QTime &t) { return t.hour() * 100 + t.minute(); }

namespace {
QDateTime toMinute(const QDateTime &t) { return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())); }
}  // namespace

QDateTime ElapsedDue(const QDateTime &now, int hhmm) {
  // At 14:05:40 with 130 this takes 14:05:00 plus 3600 and 1800 seconds, so the due time is
  // 15:35:00.
  return toMinute(now).addSecs(qint64(hhmm / 100) * 3600 + qint64(hhmm % 100) * 60);
}

QDateTime TimeOfDayDue(const QDateTime &now, int hhmm) {
  // For a number of zero or more, the remainders hold the hour within 0..23 and the minute within
  // 0..59, since QTime is invalid beyond them: 2400 becomes 00:00.
  QDateTime due(now.date(), QTime((hhmm / 100) % 24, hhmm % 100 % 60));
  // Compared with the present minute cut to its start: at 14:05:40, 1405 stays today, since
  // 14:05:00 is not before 14:05:00, while 1404 moves to tomorrow.
  if (due < toMinute(now)) due = due.addDays(1);
  return due;
}

QString EncodeForm(const QString &text) {
  static const QByteArray keep("*@._-$!'()");
  QString out;
  // Works on UTF-8 bytes, so a letter outside ASCII gives several escapes: "é" is the bytes C3 A9
  // and becomes "%C3%A9". A percent sign is itself escaped as "%25", which keeps the text
  // reversible by DecodeForm.
  for (const char c : text.toUtf8()) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || keep.contains(c))
      out += QLatin1Char(c);
    else if (c == ' ')
      out += QLatin1Char('+');
    else
      out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

QString DecodeForm(const QString &text) {
  const QByteArray in = text.toUtf8();
  // The decoded bytes are gathered first and read as UTF-8 at the end, because one character may
  // be spread over several escapes.
  QByteArray out;
  for (int i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 1 < in.size() && in[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return QString::fromUtf8(out);
}

int PowerOffCommand(int action, int playerState) {
  switch (action) {
    case 0: return Cmd::PowerOff;
    case 1: return Cmd::Hibernate;
    case 2: return Cmd::Exit;
    case 3: return playerState == 1 || playerState == 4 ? Cmd::Pause : 0;
    default: return 0;
  }
}

}  // namespace qx::scheduler

using namespace qx::scheduler;

namespace {
// An invalid time becomes empty text, which fromIso reads back as invalid; the ticks take that as
// no stored target.
QString iso(const QDateTime &t) { return t.isValid() ? t.toString(Qt::ISODate) : QString(); }
QDateTime fromIso(const QString &s) { return QDateTime::fromString(s.trimmed(), Qt::ISODate); }
// The minute list steps by five, so hour item 7 and minute item 6 give 730.
int itemsClock(int hourItem, int minuteItem) { return hourItem * 100 + minuteItem * 5; }
}  // namespace

TScheduler::TScheduler(CXMLPrefs *prefs, Hooks hooks) : prefs_(prefs), hooks_(std::move(hooks)) {
  powerOff_.setInterval(5000);
  alarm_.setInterval(5000);
  connect(&powerOff_, &QTimer::timeout, this, &TScheduler::PowerOffTick);
  connect(&alarm_, &QTimer::timeout, this, &TScheduler::AlarmTick);
}

void TScheduler::Start() {
  powerOff_.start();
  alarm_.start();
}

void TScheduler::ArmPowerOff(bool afterElapsed, int hhmm) {
  const QDateTime due = afterElapsed ? ElapsedDue(now(), hhmm) : TimeOfDayDue(now(), hhmm);
  S::Scheduler_PowerOff_Due.set(prefs_, iso(due));
  LogMsgW(QStringLiteral("Scheduler: power-off due ") + iso(due));
}

void TScheduler::ArmAlarm(int hhmm) {
  const QDateTime due = TimeOfDayDue(now(), hhmm);
  S::Scheduler_Alarma_Due.set(prefs_, iso(due));
  LogMsgW(QStringLiteral("Scheduler: alarm due ") + iso(due));
}

void TScheduler::PowerOffTick() {
  if (!prefs_) return;
  // The end-of-file and end-of-playlist conditions are the playlist's.
  if (!S::Scheduler_PowerOff_Enabled.get(prefs_) || S::Scheduler_PowerOff_OnFileEnd.get(prefs_) ||
      S::Playlist_OnPlayListEnd.get(prefs_) >= 0) {
    powerOff_.stop();
    return;
  }
  const bool elapsedKind = S::Scheduler_PowerOff_TimeKind.get(prefs_) != 0;
  QDateTime due = fromIso(S::Scheduler_PowerOff_Due.get(prefs_));
  if (!due.isValid()) {
    if (elapsedKind) {
      // An interval with no target kept: nothing is due (never midnight by accident).
      powerOff_.stop();
      return;
    }
    // A time of day can be worked out again from the stored list positions. It is stored at once,
    // so that later ticks compare with the same date.
    due = TimeOfDayDue(now(), itemsClock(S::Scheduler_PowerOff_Hour.get(prefs_), S::Scheduler_PowerOff_Min.get(prefs_)));
    S::Scheduler_PowerOff_Due.set(prefs_, iso(due));
  }
  const QDateTime at = now();
  if (at < due) return;
  // The timer is stopped and the settings are brought up to date before the hooks run, so a
  // command that ends the program leaves no spent target behind.
  powerOff_.stop();
  // Fired once: an interval is spent; a time of day comes again tomorrow when the schedule is
  // kept, counted from now, so days slept through are not made up for.
  if (!S::Scheduler_SaveState.get(prefs_) || elapsedKind) {
    S::Scheduler_PowerOff_Enabled.set(prefs_, false);
    S::Scheduler_PowerOff_Due.set(prefs_, QString());
  } else {
    // The added minute steps past the one that has just fired: due 07:00 and fired at 07:00:03, it
    // counts from 07:01 and gives 07:00 tomorrow, where counting from 07:00 would give today's
    // again.
    S::Scheduler_PowerOff_Due.set(prefs_, iso(TimeOfDayDue(at.addSecs(60), ClockHHMM(due.time()))));
  }
  const int action = S::Scheduler_PowerOff_Action.get(prefs_);
  LogMsgW(QStringLiteral("Scheduler: power-off action %1 (due %2)").arg(action).arg(iso(due)));
  if (hooks_.changed) hooks_.changed();
  if (const int command = PowerOffCommand(action, hooks_.playerState ? hooks_.playerState() : 0))
    if (hooks_.execute) hooks_.execute(command);
}

void TScheduler::AlarmTick() {
  if (!prefs_) return;
  if (!S::Scheduler_Alarma_Enabled.get(prefs_)) {
    alarm_.stop();
    return;
  }
  QDateTime due = fromIso(S::Scheduler_Alarma_Due.get(prefs_));
  if (!due.isValid()) {
    due = TimeOfDayDue(now(), itemsClock(S::Scheduler_Alarma_Hour.get(prefs_), S::Scheduler_Alarma_Min.get(prefs_)));
    S::Scheduler_Alarma_Due.set(prefs_, iso(due));
  }
  const QDateTime at = now();
  if (at < due) return;
  alarm_.stop();
  if (!S::Scheduler_SaveState.get(prefs_)) {
    S::Scheduler_Alarma_Enabled.set(prefs_, false);
    S::Scheduler_Alarma_Due.set(prefs_, QString());
  } else {
    S::Scheduler_Alarma_Due.set(prefs_, iso(TimeOfDayDue(at.addSecs(60), ClockHHMM(due.time()))));
  }
  LogMsgW(QStringLiteral("Scheduler: alarm (due %1)").arg(iso(due)));
  bool started = false;
  const QString file = DecodeForm(S::Scheduler_Alarma_PlayFile.get(prefs_));
  // The playlist entry serves when the file setting is empty or the file is known to be missing.
  const QString entry = S::Scheduler_Alarma_FromPlaylistFile.get(prefs_);
  // A file that does not answer is played all the same: its open tells how it stands.
  if (!file.isEmpty() && qx::platform::UserFileExists(file).value_or(true)) {
    if (hooks_.playFile) hooks_.playFile(file);
    started = true;
  } else if (!entry.isEmpty()) {
    if (hooks_.playEntry) hooks_.playEntry(entry);
    started = true;
  }
  // The volume is touched only when there was something to play. A text of "150" is limited to
  // 100, and one that is no number leaves the volume alone.
  if (started && S::Scheduler_Alarma_DoVolume.get(prefs_) && hooks_.setVolume) {
    bool ok = false;
    const int volume = S::Scheduler_Alarma_Volume.text(prefs_).trimmed().toInt(&ok);
    if (ok) hooks_.setVolume(std::clamp(volume, 0, 100));
    else LogMsgW(QStringLiteral("!Scheduler: the alarm volume is not a number"));
  }
  if (hooks_.changed) hooks_.changed();
}
