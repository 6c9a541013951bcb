#include "core/LocalTime.h"

namespace {
constexpr qint64 kMinuteMs = 60000;
constexpr qint64 kDayMs = 86400000;

// Floor division: instants before 1970 fall into the minute that holds them.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
}  // namespace

QTime TLocalTime::At(qint64 utcMs) {
  const qint64 minute = floorDiv(utcMs, kMinuteMs);
  if (minute != minute_) {
    // The local wall clock read as if it were UTC, less the instant: the offset the full
    // reading applied.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
    offsetMs_ = QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch() - utcMs;
    minute_ = minute;
  }
  const qint64 ms = (utcMs + offsetMs_) % kDayMs;
  return QTime::fromMSecsSinceStartOfDay(int(ms < 0 ? ms + kDayMs : ms));
}
