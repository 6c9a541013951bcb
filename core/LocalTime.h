#pragma once
// TLocalTime: the local time of day for a clock that is read once a second. Qt's own reading
// (QTime::currentTime) checks the time zone file at every call, a file-system lookup that cost
// the idle player's clock most of its turn. Here the zone's offset from UTC is looked up when a
// new minute begins and added to the system clock within that minute: zones and their changes
// (summer time, a new zone file) fall on whole minutes, so the time shown is the same; a zone
// file replaced mid-minute shows from the next minute on. Not thread-safe: one per thread.
#include <QDateTime>
#include <QTime>

#include <limits>

class TLocalTime {
 public:
  // The local time of day now.
  QTime Now() { return At(QDateTime::currentMSecsSinceEpoch()); }
  // The local time of day at `utcMs` (milliseconds since 1970 UTC).
  QTime At(qint64 utcMs);

 private:
  qint64 minute_ = std::numeric_limits<qint64>::min();
  qint64 offsetMs_ = 0;
};
