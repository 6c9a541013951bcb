/*
 * Derives a made-up film state from the settings and turns it into text. Reset must run before the
 * position, length and title tags show anything useful; after that ExpandTags reads the current
 * members at each call, so a changed Position shows at the next paint.
 */
#include "skineditor/PreviewClock.h"

#include <QDateTime>
#include <random>

namespace qx::skineditor {

namespace {
void replaceFirst(QString &s, const QString &tag, const QString &by) {
  const int i = s.indexOf(tag);
  if (i >= 0) s.replace(i, tag.size(), by);
}
}  // namespace

void PreviewClock::Reset(const st_Settings &s) {
  Duration = (int64_t(s.FilmHour) * 3600 + int64_t(s.FilmMin) * 60 + int64_t(s.FilmSec)) * 1000000;
  Position = Duration / 2;
  std::minstd_rand gen(uint32_t(QDateTime::currentSecsSinceEpoch()));
  // One hundredth of a second is 10000 microseconds: a film of 1:30:00 gives u = 540000 and a
  // middle bookmark of 270000.
  const int64_t u = Duration / 10000;
  if (s.RandBookmark) {
    // The remainder runs from 0 to 32767, so a bookmark can fall on either end of the film; the
    // five are not sorted.
    for (auto &b : Bookmarks) b = (int64_t(gen() % 32768) * u) / 32767;
  } else {
    Bookmarks = {u / 10, u / 5, u / 4, u / 2, (u / 3) * 2};
  }
  FilmTitle = s.SkinCaption;
}

// With "{H}:{M}:{S}", 3725 seconds give "1:02:05". "{m}" has no leading zero and vanishes when the
// minutes are 0.
QString PreviewClock::FormatTime(QString t, bool inMs, int64_t value) {
  if (value <= 0) return QStringLiteral("0:00:00");
  const int64_t sec = inMs ? value / 1000 : value / 1000000;
  const int minutes = int((sec / 60) % 60);
  replaceFirst(t, QStringLiteral("{H}"), QString::number(int(sec / 3600)));
  replaceFirst(t, QStringLiteral("{M}"), QString::asprintf("%.2d", minutes));
  replaceFirst(t, QStringLiteral("{m}"), minutes ? QString::number(minutes) : QString());
  replaceFirst(t, QStringLiteral("{S}"), QString::asprintf("%.2d", int(sec % 60)));
  const int ms = int(inMs ? value % 1000 : (value / 1000) % 1000);
  replaceFirst(t, QStringLiteral("{MS}"), QString::asprintf("%.3d", ms));
  return t;
}

QString PreviewClock::ExpandTags(QString text) const {
  if (text.contains(QStringLiteral("{TIME}"))) {
    const QTime t = now();
    const QString sep = (t.second() % 2) ? QStringLiteral(":") : QStringLiteral(" ");
    replaceFirst(text, QStringLiteral("{TIME}"),
                 QString::asprintf("%.2d", t.hour()) + sep + QString::asprintf("%.2d", t.minute()));
  }
  const QString tmpl = QStringLiteral("{H}:{M}:{S}");
  if (text.contains(QStringLiteral("{POS}")))
    replaceFirst(text, QStringLiteral("{POS}"), FormatTime(tmpl, false, Position));
  if (text.contains(QStringLiteral("{DUR}")))
    replaceFirst(text, QStringLiteral("{DUR}"), FormatTime(tmpl, false, Duration));
  // The title goes in last, so tags inside it stay as plain text.
  if (text.contains(QStringLiteral("{TITLE}"))) replaceFirst(text, QStringLiteral("{TITLE}"), FilmTitle);
  return text;
}

}  // namespace qx::skineditor
