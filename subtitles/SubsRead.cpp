#include "subtitles/SubsRead.h"

#include "subtitles/SubsFuncs.h"

#include <algorithm>
#include <limits>

namespace {

const QString kAssMask = QStringLiteral("h:mm:ss.zz");
const QString kSrtMask = QStringLiteral("hh:mm:ss,zzz");
const QString kArrow = QStringLiteral(" --> ");
const QString kSync = QStringLiteral("<sync start=");

bool containsNoCase(const QString &line, QLatin1String what) {
  return line.contains(what, Qt::CaseInsensitive);
}

// Field n (1-based) of a comma-separated line, trimmed; empty when the line has too few commas.
QString field(const QString &line, int n) {
  int from = 0;
  for (int i = 1; i < n; ++i) {
    from = line.indexOf(u',', from);
    if (from < 0) return QString();
    ++from;
  }
  const int to = line.indexOf(u',', from);
  if (to < 0) return QString();
  return TrimControls(line.mid(from, to - from));
}

bool assTimes(const QString &line) {
  return IsSameTimeShape(field(line, 2), kAssMask) && IsSameTimeShape(field(line, 3), kAssMask);
}

bool isSubRipTimeShape(const QString &line) {
  return IsSameTimeShape(line.mid(0, 12), kSrtMask) && IsSameTimeShape(line.mid(17, 12), kSrtMask);
}

int lineFormat(const QString &line) {
  if (containsNoCase(line, QLatin1String("Dialogue:")) &&
      !containsNoCase(line, QLatin1String("Marked=")) &&
      !containsNoCase(line, QLatin1String("!effect")) && assTimes(line))
    return sfASS;
  if (isSubRipTimeShape(line) && line.contains(kArrow)) return sfSubRip;
  if ((containsNoCase(line, QLatin1String("Dialogue:")) ||
       containsNoCase(line, QLatin1String("Marked")) ||
       containsNoCase(line, QLatin1String("!effect")) ||
       containsNoCase(line, QLatin1String("Comment:")) ||
       containsNoCase(line, QLatin1String("Command:"))) &&
      assTimes(line))
    return sfSSA;
  if (containsNoCase(line, QLatin1String("<SAMI>")) ||
      containsNoCase(line, QLatin1String("</SAMI>")) ||
      containsNoCase(line, QLatin1String("<SYNC START=")))
    return sfSAMI;
  return sfNone;
}

std::int32_t withOffset(int time, int offset) {
  const qint64 t = qint64(time) + offset;
  const qint64 lo = std::numeric_limits<std::int32_t>::min();
  const qint64 hi = std::numeric_limits<std::int32_t>::max();
  return std::int32_t(std::clamp(t, lo, hi));
}

// ASS and SSA events share one layout of ten comma-separated fields.
bool readEvents(TSubtitles &list, const TSubtitleFile &lines, int offset) {
  for (int i = 0; i < lines.Count(); ++i) {
    const QString line = lines.Line(i);
    const int start = ParseSubtitleTime(field(line, 2));
    const int stop = ParseSubtitleTime(field(line, 3));
    if (start == -1 || stop == -1) continue;
    int at = 0, commas = 0, textFrom = 0;
    while (commas < 9 && (at = line.indexOf(u',', at)) >= 0) {
      ++commas;
      textFrom = ++at;
    }
    QString text = TrimControls(line.mid(textFrom));
    text.replace(QLatin1String("\\N"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    list.Add(withOffset(start, offset), withOffset(stop, offset), text, true);
  }
  return list.Count() > 0;
}

bool isSubRipTimeLine(const QString &line, int &start, int &stop) {
  start = ParseSubtitleTime(line.mid(0, 12));
  stop = ParseSubtitleTime(line.mid(17, 12));
  return start >= 0 && stop >= 0;
}

// The value of a SYNC tag line: after the first "=", blanks and one optional quote are
// skipped and the leading run of digits is taken, so further attributes do not matter.
// -1 when there are no digits or they do not fit 32 bits.
qint64 syncValue(const QString &line) {
  const int eq = line.indexOf(u'=');
  if (eq < 0) return -1;
  const int n = int(line.size());
  int at = eq + 1;
  while (at < n && (line.at(at) == u' ' || line.at(at) == u'\t')) ++at;
  if (at < n && (line.at(at) == u'"' || line.at(at) == u'\'')) ++at;
  int end = at;
  while (end < n && line.at(end) >= u'0' && line.at(end) <= u'9') ++end;
  if (end == at || end - at > 10) return -1;
  const qint64 v = line.mid(at, end - at).toLongLong();
  return v > std::numeric_limits<std::int32_t>::max() ? -1 : v;
}

bool startsWithSync(const QString &line) { return line.startsWith(kSync, Qt::CaseInsensitive); }

// Joins the file, drops comments and paragraph tags, and puts every SYNC tag on a line of its
// own. One forward pass produces what the backward tag walk would.
QString rebuildSami(const TSubtitleFile &lines) {
  QString text = lines.GetText();
  text.remove(u'\t');
  text.remove(u'\r');
  text.remove(u'\n');
  // Comments: each "<!--" with a "-->" after it is cut through that "-->".
  QString noComments;
  noComments.reserve(text.size());
  int pos = 0;
  while (true) {
    const int open = text.indexOf(QLatin1String("<!--"), pos);
    const int close = open < 0 ? -1 : text.indexOf(QLatin1String("-->"), open + 4);
    if (open < 0 || close < 0) {
      noComments += QStringView(text).mid(pos);
      break;
    }
    noComments += QStringView(text).mid(pos, open - pos);
    pos = close + 3;
  }
  text = std::move(noComments);
  // Tags: a tag is the nearest "<" before a ">". Tags starting "<p" are dropped, SYNC tags
  // are put on their own line. Only ">" from the second to the fourth-last character count.
  QString out;
  out.reserve(text.size() + text.size() / 8);
  const int n = text.size();
  int copied = 0;
  int lastLt = -1;
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == u'<') {
      lastLt = i;
      continue;
    }
    if (c != u'>' || i < 1 || i > n - 4 || lastLt < copied) continue;
    const QStringView tag = QStringView(text).mid(lastLt, i - lastLt + 1);
    if (tag.startsWith(QLatin1String("<p"), Qt::CaseInsensitive)) {
      out += QStringView(text).mid(copied, lastLt - copied);
      copied = i + 1;
    } else if (tag.startsWith(kSync, Qt::CaseInsensitive)) {
      out += QStringView(text).mid(copied, lastLt - copied);
      out += QLatin1String("\r\n");
      out += tag;
      out += QLatin1String("\r\n");
      copied = i + 1;
    }
  }
  out += QStringView(text).mid(copied);
  return out;
}

QString samiText(QString text) {
  // "<br" up to the next ">" (or the end of the line) becomes a line break.
  for (int at = text.indexOf(QLatin1String("<br"), 0, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(QLatin1String("<br"), at + 2, Qt::CaseInsensitive)) {
    const int gt = text.indexOf(u'>', at);
    text.replace(at, (gt < 0 ? text.size() : gt + 1) - at, QLatin1String("\r\n"));
  }
  text.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
  text.replace(QLatin1String("&quote;"), QLatin1String("\""), Qt::CaseInsensitive);
  text.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
  text.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
  text.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
  // Last, so an escaped entity ("&amp;nbsp;") stays literal text.
  text.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
  return TrimControls(text);
}

}  // namespace

int CheckFormat(const TSubtitleFile &lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    const int f = lineFormat(lines.Line(i));
    if (f != sfNone) return f;
  }
  return sfNone;
}

bool ReadASS(TSubtitles &list, const TSubtitleFile &lines, int offset) {
  return readEvents(list, lines, offset);
}

bool ReadSSA(TSubtitles &list, const TSubtitleFile &lines, int offset) {
  return readEvents(list, lines, offset);
}

bool ReadSubRip(TSubtitles &list, const TSubtitleFile &lines, int offset) {
  const int n = lines.Count();
  int start = 0, stop = 0;
  for (int i = 0; i < n; ++i) {
    if (!isSubRipTimeLine(lines.Line(i), start, stop)) continue;
    QString text;
    for (int j = i + 1; j < n; ++j) {
      const QString line = lines.Line(j);
      if (line.contains(kArrow)) break;
      // A line of digits ends the text only when it is the next block's counter, i.e. a time
      // line follows it; inside a cue ("2012") it is text.
      int s, e;
      if (IsDigits(line) && j + 1 < n && isSubRipTimeLine(lines.Line(j + 1), s, e)) break;
      if (!text.isEmpty()) text += QLatin1String("\r\n");
      text += line;
    }
    list.Add(withOffset(start, offset), withOffset(stop, offset), text, true);
  }
  return list.Count() > 0;
}

bool ReadSAMI(TSubtitles &list, const TSubtitleFile &lines, int offset) {
  TSubtitleFile rebuilt;
  rebuilt.SetText(rebuildSami(lines));
  for (int j = 0; j <= rebuilt.Count() - 3; ++j) {
    const QString line = rebuilt.Line(j);
    if (!startsWithSync(line) || line.indexOf(u'>') < 13) continue;
    const qint64 startValue = syncValue(line);
    const qint64 start = startValue < 0 ? 0 : startValue;
    qint64 stop = start + 2000;
    const QString after = rebuilt.Line(j + 2);
    if (after.contains(kSync, Qt::CaseInsensitive)) {
      const int at = after.indexOf(kSync, 0, Qt::CaseInsensitive);
      const qint64 v = syncValue(after.mid(at));
      if (v >= 0) stop = v;
    }
    stop = qMin<qint64>(stop, std::numeric_limits<std::int32_t>::max());
    list.Add(withOffset(int(start), offset), withOffset(int(stop), offset),
             samiText(rebuilt.Line(j + 1)), true);
  }
  return list.Count() > 0;
}

bool ReadSubtitles(std::unique_ptr<TSubtitles> &list, const QString &fileName, int format,
                   bool offsetByLast, bool clearFirst) {
  if (clearFirst) list.reset();
  // Items are read into a fresh list first, so a failed append loses nothing of what was there.
  auto fresh = std::make_unique<TSubtitles>();
  fresh->Format = std::uint8_t(format);
  const TSubtitleFile lines(fileName, true);
  fresh->Encoding = lines.Encoding();
  if (SubtitleFormatNeedsDetection(format)) fresh->Format = std::uint8_t(CheckFormat(lines));
  int offset = 0;
  if (offsetByLast && list && list->Count() > 0) offset = list->At(list->Count() - 1).Stop;

  bool ok = false;
  switch (fresh->Format) {
    case sfASS: ok = ReadASS(*fresh, lines, offset); break;
    case sfSubRip: ok = ReadSubRip(*fresh, lines, offset); break;
    case sfSSA: ok = ReadSSA(*fresh, lines, offset); break;
    case sfSAMI: ok = ReadSAMI(*fresh, lines, offset); break;
    default: break;
  }
  if (!ok) {
    if (!list || list->Count() == 0) list.reset();
    return false;
  }
  if (!list) {
    list = std::move(fresh);
  } else {
    // An append keeps the encoding of the file first read.
    list->Format = fresh->Format;
    for (int i = 0; i < fresh->Count(); ++i) {
      const TSubtitleItem &item = fresh->At(i);
      list->Add(item.Start, item.Stop, item.Text, false);
    }
  }
  list->SetCapacity(list->Count());
  return true;
}
