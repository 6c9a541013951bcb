/*
 * Turns a range of timed items into the full text of an ASS, SSA, SubRip or SAMI file and saves
 * it. WriteSubtitles settles the range, checks that the target may be written, then picks a
 * builder by format. The builder returns the lines, which go into a TSubtitleFile that takes the
 * list's encoding and does the saving. The builders index the list without checking, so the range
 * has to lie within it before they run.
 */
#include "subtitles/SubsSave.h"

#include "platform/UserFiles.h"
#include "subtitles/SubsFuncs.h"

#include <QFile>

namespace {

// Has room for hundredths only, so 1239 ms is written as "0:00:01.23" and the last digit is lost.
const QString kTime = QStringLiteral("h:mm:ss.zz");
// Gives 12 characters below 100 hours; with the five of " --> " the second time starts at column
// 17, which is where ReadSubRip cuts it out.
const QString kSrtTime = QStringLiteral("hh:mm:ss,zzz");

// Zero-padded to eight hex digits, so 0x00C0C0C0 becomes "&H00C0C0C0".
QString assColour(quint32 c) { return QStringLiteral("&H%1").arg(c, 8, 16, QLatin1Char('0')).toUpper(); }
QString flag(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }

// The style line built from a Format line: "Format: Name" becomes "Style: Default" and each
// further field name becomes its value.
QString styleLine(const QString &formatLine, const QStringList &values) {
  // The names only set how many values are taken. Name 0 is already covered by "Default", so name
  // i pairs with value i - 1, and the shorter list ends the line.
  const QStringList names = formatLine.mid(QStringLiteral("Format: ").size()).split(QStringLiteral(", "));
  QString line = QStringLiteral("Style: Default");
  for (int i = 1; i < names.size() && i - 1 < values.size(); ++i) line += u',' + values[i - 1];
  return line;
}

}  // namespace

QStringList BuildASS(const TSubtitles &list, int first, int last) {
  const QString format = QStringLiteral(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding");
  // Order must follow the Format line from Fontname on: 22 values for the 23 names. A value added
  // or dropped in the middle shifts every later one into the wrong field.
  const QStringList values = {
      QStringLiteral("Tahoma"), QStringLiteral("24"), assColour(0x00FFFFFF), assColour(0x00FFFFFF),
      assColour(0x00FFFFFF), assColour(0x00C0C0C0), flag(true), flag(false), flag(false),
      flag(false), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("0"),
      QString::asprintf("%.2f", 0.0), QStringLiteral("1"), QStringLiteral("2"),
      QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("20"), QStringLiteral("20"),
      QStringLiteral("20"), QStringLiteral("1")};
  QStringList out = {QStringLiteral("[Script Info]"), QStringLiteral("ScriptType: v4.00+"),
                     QStringLiteral("Collisions: Normal"), QStringLiteral("PlayResX: 384"),
                     QStringLiteral("PlayResY: 288"), QStringLiteral("Timer: 100.0000"),
                     QString(), QStringLiteral("[V4+ Styles]"), format,
                     styleLine(format, values), QString(), QStringLiteral("[Events]"),
                     QStringLiteral("Format: Layer, Start, End, Style, Actor, MarginL, MarginR, "
                                    "MarginV, Effect, Text")};
  for (int i = first; i <= last; ++i) {
    const TSubtitleItem &it = list.At(i);
    // Nine commas stand before the text, the number readEvents skips, so commas inside the text
    // survive. The three-argument arg() fills all places in one pass, so a "%1" in the text stays
    // as it is.
    out << QStringLiteral("Dialogue: 0,%1,%2,Default,,0000,0000,0000,,%3")
               .arg(FormatSubtitleTime(it.Start, kTime), FormatSubtitleTime(it.Stop, kTime),
                    ReplaceLineBreaks(it.Text, QStringLiteral("\\N")));
  }
  return out;
}

QStringList BuildSSA(const TSubtitles &list, int first, int last) {
  const QString format = QStringLiteral(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
      "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
      "MarginV, AlphaLevel, Encoding");
  // Here 17 values for 18 names. Colours are plain decimal numbers, unlike the hex of BuildASS:
  // 0x00FFFFFF is written as 16777215.
  const QStringList values = {
      QStringLiteral("Tahoma"), QStringLiteral("24"), QString::number(0x00FFFFFF),
      QString::number(0x00FFFFFF), QString::number(0x00FFFFFF), QString::number(0x00C0C0C0),
      flag(true), flag(false), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
      QStringLiteral("6"), QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("30"),
      QStringLiteral("0"), QStringLiteral("0")};
  QStringList out = {QStringLiteral("[Script Info]"), QStringLiteral("Title: <untitled>"),
                     QStringLiteral("Original Script: <unknown>"),
                     QStringLiteral("ScriptType: v4.00"), QString(), QStringLiteral("[V4 Styles]"),
                     format, styleLine(format, values), QString(), QStringLiteral("[Events]"),
                     QStringLiteral("Format: Marked, Start, End, Style, Name, MarginL, MarginR, "
                                    "MarginV, Effect, Text")};
  for (int i = first; i <= last; ++i) {
    const TSubtitleItem &it = list.At(i);
    // "Marked=" and "!Effect" are what keeps CheckFormat from taking this line for ASS, since the
    // rest has the same layout.
    out << QStringLiteral("Dialogue: Marked=0,%1,%2,Default,NTP,0000,0000,0000,!Effect,%3")
               .arg(FormatSubtitleTime(it.Start, kTime), FormatSubtitleTime(it.Stop, kTime),
                    ReplaceLineBreaks(it.Text, QStringLiteral("\\N")));
  }
  return out;
}

QStringList BuildSubRip(const TSubtitles &list, int first, int last) {
  QStringList out;
  // Counters start at 1 whatever `first` is, so a part of a list is numbered as a file of its own.
  int n = 1;
  for (int i = first; i <= last; ++i, ++n) {
    const TSubtitleItem &it = list.At(i);
    out << QString::number(n)
        << FormatSubtitleTime(it.Start, kSrtTime) + QStringLiteral(" --> ") +
               FormatSubtitleTime(it.Stop, kSrtTime)
        << it.Text << QString();
  }
  return out;
}

// Cue text as SAMI markup: "&" and "<" are escaped so the text cannot open a tag or an
// entity; line breaks become the writer's own "<br>" tags.
QString samiCueText(const QString &text) {
  QString escaped = text;
  // "&" has to go first, or the "&" of a fresh "&lt;" would be escaped again. "a<b & c" becomes
  // "a&lt;b &amp; c".
  escaped.replace(u'&', QLatin1String("&amp;"));
  escaped.replace(u'<', QLatin1String("&lt;"));
  // Done after the escaping, so that the "<br>" tags keep their "<".
  return ReplaceLineBreaks(escaped, QStringLiteral("<br>"));
}

QStringList BuildSAMI(const TSubtitles &list, int first, int last) {
  QStringList out = {
      QStringLiteral("<SAMI>"), QStringLiteral("<HEAD>"),
      QStringLiteral("   <STYLE TYPE=\"Text/css\">"), QStringLiteral("   <!--"),
      QStringLiteral("      P {margin-left: 29pt; margin-right: 29pt; font-size: 24pt; "
                     "text-align: center; font-family: Tahoma; font-weight: bold; "
                     "color: #FFFFFF; background-color: #000000;}"),
      QStringLiteral("      .SUBTTL {Name: 'Subtitles'; Lang: en-US; SAMIType: CC;}"),
      QStringLiteral("   -->"), QStringLiteral("   </STYLE>"), QStringLiteral("</HEAD>"),
      QStringLiteral("<BODY>")};
  // Each item gives two SYNC points in plain milliseconds: one shows the text at Start, the other
  // replaces it with a blank paragraph at Stop. ReadSAMI takes an item's end from the SYNC that
  // follows its text.
  for (int i = first; i <= last; ++i) {
    const TSubtitleItem &it = list.At(i);
    out << QStringLiteral("   <SYNC START=%1>").arg(it.Start)
        << QStringLiteral("      <P CLASS=SUBTTL>") + samiCueText(it.Text)
        << QStringLiteral("   <SYNC START=%1>").arg(it.Stop)
        << QStringLiteral("      <P CLASS=SUBTTL>&nbsp;");
  }
  out << QStringLiteral("</BODY>") << QStringLiteral("</SAMI>");
  return out;
}

bool WriteSubtitles(const TSubtitles *list, const QString &fileName, int format, int first,
                    int last) {
  if (!list || list->Count() == 0) return false;
  if (first == -1) first = 0;
  // Resolved before the clamping below; a `last` left at -1 would give an empty range.
  if (last == -1) last = list->Count() - 1;
  first = qMax(first, 0);
  // With 5 items, 3..9 becomes 3..4. A `first` beyond the end leaves first > last, and the
  // builders' loops then add no items.
  last = qMin(last, list->Count() - 1);
  // Permission bits, not access(): as root access() grants writing, and the atomic replace
  // would then overwrite a file the user made read-only. Looked at through UserFiles (at once
  // inside one of its jobs, where the navigator's save runs).
  const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  // Existence is asked first because a missing file has no write bits either and would be refused
  // as read-only. One write bit of owner, group or other is enough.
  if (qx::platform::LookAtUserFile(fileName).exists && !(QFile::permissions(fileName) & writeBits)) return false;
  QStringList lines;
  // An unknown format returns from here, before anything is opened for writing.
  switch (format) {
    case sfASS: lines = BuildASS(*list, first, last); break;
    case sfSubRip: lines = BuildSubRip(*list, first, last); break;
    case sfSSA: lines = BuildSSA(*list, first, last); break;
    case sfSAMI: lines = BuildSAMI(*list, first, last); break;
    default: return false;
  }
  TSubtitleFile file;
  file.SetEncoding(list->Encoding);
  file.SetCapacity(int(lines.size()));
  for (const QString &line : lines) file.Add(line, false);
  return file.SaveToFile(fileName);
}
