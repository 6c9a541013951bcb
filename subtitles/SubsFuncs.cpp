/*
 * Converts subtitle times between text and milliseconds and offers small string helpers. Parsing
 * cuts the text at its first three separators and adds up the parts; formatting fills the letter
 * runs of a mask from hours down to milliseconds. The functions keep no state.
 */
#include "subtitles/SubsFuncs.h"

#include <limits>

namespace {

bool isSeparator(QChar c) {
  return c == u',' || c == u'.' || c == u':' || c == u';';
}

// A decimal part; a part that is not a number counts as 0. False on overflow.
bool partValue(QStringView part, qint64 &value) {
  value = 0;
  if (part.isEmpty()) return true;
  for (QChar c : part) {
    if (c < u'0' || c > u'9') {
      value = 0;  // not a number
      return true;
    }
  }
  // Twelve digits at most keep the sum in ParseSubtitleTime inside 64 bits: 999999999999 hours are
  // about 3.6e18 ms, below the limit of about 9.2e18.
  if (part.size() > 12) return false;
  for (QChar c : part) value = value * 10 + (c.unicode() - u'0');
  return true;
}

int firstIndex(const QString &s, QChar c) { return s.indexOf(c); }

QString replaceRun(const QString &mask, QChar letter, qint64 value, bool &present) {
  // The run of `letter` (any case) becomes the value padded to the run's length.
  const int start = mask.indexOf(letter, 0, Qt::CaseInsensitive);
  present = start >= 0;
  if (!present) return mask;
  int end = start;
  while (end < mask.size() && mask.at(end).toLower() == letter.toLower()) ++end;
  // A value longer than the run is not cut: 12 in a run of one letter makes the text grow.
  const QString digits = PadLeft(QString::number(value), u'0', end - start);
  return mask.left(start) + digits + mask.mid(end);
}

}  // namespace

int ParseSubtitleTime(const QString &text) {
  if (text.isEmpty()) return -1;
  int p[3] = {-1, -1, -1};
  int found = 0;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c >= u'0' && c <= u'9') continue;
    if (!isSeparator(c)) return -1;
    if (i == 0 || i == n - 1) return -1;
    if (found < 3) p[found] = i;
    ++found;
  }
  if (found == 0) return -1;
  const QStringView v(text);
  QStringView hours = v.left(p[0]), minutes, seconds, fraction;
  if (p[1] >= 0) {
    minutes = v.mid(p[0] + 1, p[1] - p[0] - 1);
    if (p[2] >= 0) {
      seconds = v.mid(p[1] + 1, p[2] - p[1] - 1);
      fraction = v.mid(p[2] + 1);
    } else {
      seconds = v.mid(p[1] + 1);
    }
  }
  QString frac = fraction.toString();
  // Short digits after the third separator are a decimal fraction: in 00:01:02,5 the 5 becomes 500
  // ms and the total 62500.
  if (!frac.isEmpty() && frac.size() < 3) frac = PadRight(frac, u'0', 3);
  qint64 h, m, s, f;
  if (!partValue(hours, h) || !partValue(minutes, m) || !partValue(seconds, s) ||
      !partValue(frac, f))
    return -1;
  const qint64 total = h * 3600000 + m * 60000 + s * 1000 + f;
  // The result is an int, so times above 2147483647 ms (about 596 hours) are refused.
  if (total < 0 || total > std::numeric_limits<int>::max()) return -1;
  return int(total);
}

bool IsSameTimeShape(const QString &text, const QString &mask) {
  if (text.size() != mask.size()) return false;
  if (ParseSubtitleTime(text) < 0) return false;
  // Both the first position and the number of each mark must agree: 00:01:02,500 fits
  // hh:mm:ss,zzz, but 00:01:02.500 does not.
  for (QChar c : {QChar(u':'), QChar(u'.'), QChar(u',')}) {
    if (firstIndex(text, c) != firstIndex(mask, c)) return false;
    if (CountSubstr(QString(c), text) != CountSubstr(QString(c), mask)) return false;
  }
  return true;
}

QString FormatSubtitleTime(qint64 milliseconds, const QString &mask) {
  if (milliseconds < 0) milliseconds = 0;
  qint64 hours = milliseconds / 3600000;
  qint64 minutes = milliseconds / 60000 % 60;
  qint64 seconds = milliseconds / 1000 % 60;
  const qint64 ms = milliseconds % 1000;
  bool present = false;
  QString out = replaceRun(mask, u'h', hours, present);
  // A unit missing from the mask passes into the next smaller one, so larger units go first:
  // 3723450 ms gives 01:02:03.45 with hh:mm:ss.zz and 62:03 with mm:ss.
  if (!present) minutes += hours * 60;
  out = replaceRun(out, u'm', minutes, present);
  if (!present) seconds += minutes * 60;
  out = replaceRun(out, u's', seconds, present);
  const int z = out.indexOf(u'z', 0, Qt::CaseInsensitive);
  if (z >= 0) {
    int end = z;
    while (end < out.size() && out.at(end).toLower() == u'z') ++end;
    const QString digits = PadLeft(QString::number(ms), u'0', 3);
    // A short run cuts digits without rounding (459 in zz gives 45); a run longer than three gets
    // zeros at its end.
    out = out.left(z) + digits.left(end - z) + PadLeft(QString(), u'0', (end - z) - 3);
  }
  return out;
}

int CountSubstr(const QString &sub, const QString &text) {
  if (sub.isEmpty() || text.isEmpty()) return 0;
  int count = 0;
  // Resumes after the whole match, so matches do not overlap: aa counts once in aaa.
  for (int at = text.indexOf(sub); at >= 0; at = text.indexOf(sub, at + sub.size())) ++count;
  return count;
}

bool IsDigits(const QString &text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString PadLeft(const QString &text, QChar ch, int n) {
  return text.size() >= n ? text : QString(n - text.size(), ch) + text;
}

QString PadRight(const QString &text, QChar ch, int n) {
  return text.size() >= n ? text : text + QString(n - text.size(), ch);
}

QString ReplaceLineBreaks(const QString &text, const QString &with) {
  QString copy = text;
  return copy.replace(QStringLiteral("\r\n"), with);
}

QString ReplaceText(const QString &text, const QString &oldText, const QString &newText) {
  // An empty search text would match at every position, so the text is returned unchanged.
  if (oldText.isEmpty()) return text;
  QString copy = text;
  return copy.replace(oldText, newText, Qt::CaseInsensitive);
}

// Cuts characters up to code 32 at both ends, so spaces, tabs and line breaks go while a no-break
// space stays; a text of such characters alone becomes empty.
QString TrimControls(const QString &text) {
  int b = 0, e = text.size();
  while (b < e && text.at(b).unicode() <= 32) ++b;
  while (e > b && text.at(e - 1).unicode() <= 32) --e;
  return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}
