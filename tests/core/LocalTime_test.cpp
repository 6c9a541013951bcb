// The clock's local time of day, with the zone looked up once a minute: the same time as a full
// reading in zones with odd offsets and across summer-time changes, and a new zone shown from
// the next minute on.
#include "core/LocalTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Sets the process's zone for the length of a test; the one before comes back afterwards.
class Zone {
 public:
  explicit Zone(const char *tz) : had_(qEnvironmentVariableIsSet("TZ")), before_(qgetenv("TZ")) { Set(tz); }
  ~Zone() {
    if (had_)
      qputenv("TZ", before_);
    else
      qunsetenv("TZ");
    tzset();
  }
  static void Set(const char *tz) {
    qputenv("TZ", tz);
    tzset();
  }

 private:
  bool had_;
  QByteArray before_;
};

QTime fullReading(qint64 utcMs) { return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).time(); }

qint64 utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc()).toMSecsSinceEpoch();
}

TEST(LocalTime, AgreesWithAFullReadingSecondBySecondAcrossZoneChanges) {
  struct Case {
    const char *zone;
    qint64 from;  // a walk of 3 minutes, a reading every 997 ms, over the change where there is one
  } cases[] = {
      {"UTC", utc(2026, 12, 14, 23, 58, 30)},                // the day's end
      {"Asia/Kathmandu", utc(2026, 6, 1, 18, 13, 0)},        // +05:45: midnight there at 18:15 UTC
      {"America/New_York", utc(2026, 3, 8, 6, 58, 40)},      // summer time begins at 07:00 UTC
      {"Europe/Berlin", utc(2026, 10, 25, 0, 59, 10)},       // summer time ends at 01:00 UTC
      {"America/St_Johns", utc(1969, 12, 31, 23, 59, 0)},    // -03:30, before 1970
  };
  for (const Case &c : cases) {
    Zone zone(c.zone);
    TLocalTime clock;
    for (qint64 t = c.from; t < c.from + 180000; t += 997)
      ASSERT_EQ(clock.At(t), fullReading(t)) << c.zone << " at " << t;
  }
}

TEST(LocalTime, ANewZoneShowsFromTheNextMinute) {
  Zone zone("UTC");
  TLocalTime clock;
  const qint64 t = utc(2026, 12, 14, 8, 30, 10);
  EXPECT_EQ(clock.At(t), QTime(8, 30, 10));
  Zone::Set("Asia/Kolkata");
  EXPECT_EQ(clock.At(t + 20000), QTime(8, 30, 30)) << "the zone is looked up once a minute";
  EXPECT_EQ(clock.At(t + 50000), QTime(14, 1, 0)) << "the next minute shows the new zone";
}

}  // namespace
