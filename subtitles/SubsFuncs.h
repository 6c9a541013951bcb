#pragma once
// Time texts of subtitle files ("h:mm:ss.zz", "hh:mm:ss,zzz") and the small text routines the
// readers and writers share.
#include <QString>

// Milliseconds of a time text, or -1 when the text is not a time. Separators are "," "." ":"
// ";"; the parts are hours, minutes, seconds and a fraction read as thousandths.
int ParseSubtitleTime(const QString &text);
// True when `text` is a valid time written in the same shape as `mask` (same length, same
// positions of the first ":", "." and ",", same counts of each).
bool IsSameTimeShape(const QString &text, const QString &mask);
// The time written after `mask`: runs of h, m, s are padded numbers, a run of z is the
// truncated fraction. A negative time counts as 0.
QString FormatSubtitleTime(qint64 milliseconds, const QString &mask);

// Non-overlapping, case-sensitive occurrences of `sub` in `text`; 0 when either is empty.
int CountSubstr(const QString &sub, const QString &text);
// Not empty and only "0".."9".
bool IsDigits(const QString &text);
// `text` lengthened to `n` characters with `ch` before (left) or after (right); never cut.
QString PadLeft(const QString &text, QChar ch, int n);
QString PadRight(const QString &text, QChar ch, int n);
// Every CR LF pair replaced by `with`; lone CR or LF stay.
QString ReplaceLineBreaks(const QString &text, const QString &with);
// Every occurrence of `oldText` replaced by `newText`, letters compared without regard to case.
QString ReplaceText(const QString &text, const QString &oldText, const QString &newText);
// Leading and trailing characters with codes up to 32 removed.
QString TrimControls(const QString &text);
