#pragma once
// The preview's imitation of a playing film: length, position, five bookmarks and a title,
// with the time formatter and the text-tag expansion that the preview's texts and seek bar
// call at every paint. Owned by the main window; GUI thread only.
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>

#include "skineditor/SkinModel.h"

namespace qx::skineditor {

class PreviewClock {
 public:
  int64_t Duration = 0;  // microseconds
  int64_t Position = 0;  // microseconds
  std::array<int64_t, 5> Bookmarks{};  // hundredths of a second
  QString FilmTitle;

  // Recomputes everything from the settings: length from hours, minutes, seconds, position at
  // half of it, bookmarks fixed fractions of it or random ones, the title from SkinCaption.
  void Reset(const st_Settings &s);

  // Formats `value` (milliseconds when `inMs`, else microseconds) into `tmpl`, replacing the
  // first "{H}", "{M}", "{m}", "{S}" and "{MS}" each. A value of 0 or less gives "0:00:00".
  static QString FormatTime(QString tmpl, bool inMs, int64_t value);
  // Replaces the first "{TIME}", "{POS}", "{DUR}" and "{TITLE}", in that order, case-sensitive.
  QString ExpandTags(QString text) const;

  // The clock read by "{TIME}"; tests set a fixed one.
  std::function<QTime()> now = [] { return QTime::currentTime(); };
};

}  // namespace qx::skineditor
