// Playlist reports from templates with placeholders between percent signs.
#include "playlist/PlayListReport.h"

#include "core/LanguageManager.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <vector>

namespace qx::playlist {

namespace {

// MakeReport copies the text before %EntryStart% as it stands, repeats the part up to %EntryEnd%
// for each entry and fills in the rest last. %ReportTotals% is replaced earlier, by
// BuiltInReportTemplate.
const char kBuiltIn[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>QX report</title>
<style type="text/css">
body { background: #FFFFFF; font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; }
td { font-size: 8pt; }
th { font-size: 9pt; }
</style>
</head>
<body>
<table align="center" width="95%" bgcolor="gray" cellspacing="1" cellpadding="3">
<tr bgcolor="#CCCCCC"><th>No</th><th>File</th><th>Info</th><th>Video</th><th>Audio</th><th>Subtitles</th><th>File Size</th></tr>
%EntryStart%<tr bgcolor="%CellColor%">
<td bgcolor="#CCCCCC"><b>%No%</b></td>
<td>%FileName%</td>
<td>%DataHeaderStart%<b>Format: </b>%FileFormat%, <b> Duration: </b>%VideoDurationText%%DataHeaderEnd%</td>
<td>%VideoStart%<b>%VideoFormat%</b> (%VideoFormatInfo%, %VideoFormatProfile%), %VideoWidth%x%VideoHeight% (%VideoAspectRatio%) %VideoFPS% <b>BitRate:</b> %VideoBitRate% (%VideoBitRateMode%)%VideoEnd%</td>
<td>%AudioStart%#%AudioID% <b>%AudioFormat%</b> (%AudioFormatInfo%, %AudioFormatProfile%), <b>BitRate:</b> %AudioBitRate%, <b>AC:</b> (%AudioChannels%), <b>ACP:</b> (%AudioChannelsPos%), <b> ALNG:</b> (%AudioLanguage%)%AudioEnd%</td>
<td>%SubsStart%<b>Lang:</b> %SubsLang%, <b>Title:</b> %SubsTitle%%SubsEnd%</td>
<td>%DataFooterStart%%Size%%DataFooterEnd%</td>
</tr>
%EntryEnd%</table>
<p>%ReportTotals%</p>
<p><font color="red" size="4">Generated with Velvane %QXVersion% using internal template</font></p>
</body>
</html>
)html";

using Values = QHash<QString, QString>;  // placeholder name in lower case (without %) -> value

// Replaces every "%name%" whose name is in `values` (letter case ignored) in one pass: text a
// value brings in is never expanded again, and unknown "%...%" stay as written.
QString expand(const QString &text, const Values &values, const Values *more = nullptr) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const qsizetype open = text.indexOf(u'%', i);
    if (open < 0) break;
    out += QStringView(text).mid(i, open - i);
    const qsizetype close = text.indexOf(u'%', open + 1);
    if (close < 0) {
      i = open;
      break;
    }
    // The keys of Values must be in lower case, since the name is looked up that way: %FILENAME%
    // and %FileName% both find filename.
    const QString key = text.mid(open + 1, close - open - 1).toLower();
    auto it = values.constFind(key);
    bool found = it != values.constEnd();
    if (!found && more) {
      it = more->constFind(key);
      found = it != more->constEnd();
    }
    if (found) {
      out += *it;
      i = close + 1;
    } else {
      // In "5% of %No%" with no = 3 the stretch " of " is unknown, so only its first sign is
      // written and the search goes on right behind it. The second sign then opens %No%, which
      // gives "5% of 3".
      out += u'%';  // the closing "%" may open the next placeholder
      i = open + 1;
    }
  }
  out += QStringView(text).mid(i);
  return out;
}

// Offsets count characters of the section's text, and both ends are exclusive. In
// "a%VideoStart%b%VideoEnd%c" begin is 1, innerBegin 13, innerEnd 14 and end 24, so the inner text
// is just b.
struct Block {
  const char *name;  // "DataHeader" for %DataHeaderStart% ... %DataHeaderEnd%
  qsizetype begin = -1, end = -1;  // the whole block in the section, markers included
  qsizetype innerBegin = -1, innerEnd = -1;
};

// Turns the section template into the text of one entry: section cuts it at the blocks, and block
// fills each of them, once per stream for audio and subtitles. It keeps a reference to the
// context, which must outlive it.
class EntryWriter {
 public:
  EntryWriter(const ReportContext &ctx) : ctx_(ctx), notKnown_(value(Translate("Report.NotKnown"))) {}

  QString value(const QString &text) const { return ctx_.html ? text.toHtmlEscaped() : text; }
  QString orNA(const QString &text) const { return value(text.isEmpty() ? QStringLiteral("N/A") : text); }
  QString size(std::int64_t bytes) const { return value(ctx_.formatSize ? ctx_.formatSize(bytes) : QString::number(bytes)); }
  // An entry's size; not known while it is unmeasured (0) on a file.
  QString size(const TPlayEntry &e) const { return e.Size == 0 && !e.IsAddress ? notKnown_ : size(e.Size); }

  QString section(const QString &templ, const TPlayEntry &e, int number) const {
    const Values common{{QStringLiteral("filename"), value(e.Name())},
                        {QStringLiteral("no"), QString::number(number)},
                        {QStringLiteral("cellcolor"), number % 2 ? QStringLiteral("#EEFFFF") : QStringLiteral("#FFFFEE")}};
    std::vector<Block> blocks;
    // Only the first block of each name is found; the markers of a second one stay in the text as
    // written.
    for (const char *name : {"DataHeader", "Video", "Audio", "Subs", "DataFooter"}) {
      const QString start = QLatin1Char('%') + QLatin1String(name) + QStringLiteral("Start%");
      const QString stop = QLatin1Char('%') + QLatin1String(name) + QStringLiteral("End%");
      Block b{name};
      b.begin = templ.indexOf(start, 0, Qt::CaseInsensitive);
      if (b.begin < 0) continue;
      b.innerBegin = b.begin + start.size();
      // The end marker is sought only behind the start marker. Without one the block runs to the
      // end of the section.
      const qsizetype close = templ.indexOf(stop, b.innerBegin, Qt::CaseInsensitive);
      b.innerEnd = close < 0 ? templ.size() : close;
      b.end = close < 0 ? templ.size() : close + stop.size();
      blocks.push_back(b);
    }
    // The blocks were found in the order of the names above, but the walk below copies the text
    // from left to right.
    std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.begin < b.begin; });
    QString out;
    qsizetype at = 0;
    for (const Block &b : blocks) {
      if (b.begin < at) continue;  // inside an earlier block: its text is that block's
      out += expand(templ.mid(at, b.begin - at), common);
      out += block(b.name, templ.mid(b.innerBegin, b.innerEnd - b.innerBegin), e, common);
      at = b.end;
    }
    out += expand(templ.mid(at), common);
    return out;
  }

 private:
  QString block(const QString &name, const QString &text, const TPlayEntry &e, const Values &common) const {
    // Path, title and size can be written before the media information is read, so the header and
    // the footer come before the InfoRetrieved check; the duration has a check of its own.
    if (name == QLatin1String("DataHeader")) {
      const Values v{{QStringLiteral("fullpath"), value(e.FullPath)},
                     {QStringLiteral("fileformat"), value(e.Extension())},
                     {QStringLiteral("videodurationtext"), e.InfoRetrieved ? value(e.DurationText) : notKnown_},
                     {QStringLiteral("artist"), orNA(e.Artist)},
                     {QStringLiteral("title"), orNA(e.Title)},
                     {QStringLiteral("size"), size(e)}};
      return expand(text, v, &common);
    }
    if (name == QLatin1String("DataFooter")) {
      const Values v{{QStringLiteral("size"), size(e)}};
      return expand(text, v, &common);
    }
    // The streams of a file not read yet are not known: "none" would say it has none.
    if (!e.InfoRetrieved) return notKnown_;
    if (name == QLatin1String("Video")) {
      if (!e.HasVideo) return QStringLiteral("none");
      const Values v{{QStringLiteral("videowidth"), QString::number(e.VideoWidth)},
                     {QStringLiteral("videoheight"), QString::number(e.VideoHeight)},
                     {QStringLiteral("videoaspectratio"), orNA(e.VideoAspectRatio)},
                     {QStringLiteral("videoformat"), orNA(e.VideoFormat)},
                     {QStringLiteral("videoformatinfo"), orNA(e.VideoFormatInfo)},
                     {QStringLiteral("videoformatprofile"), orNA(e.VideoFormatProfile)},
                     {QStringLiteral("videobitrate"), orNA(e.VideoBitRate)},
                     {QStringLiteral("videobitratemode"), orNA(e.VideoBitRateMode)},
                     {QStringLiteral("videofps"), orNA(e.VideoFrameRateText)}};
      return expand(text, v, &common);
    }
    if (name == QLatin1String("Audio")) {
      if (!e.HasAudio || e.AudioStreams.empty()) return QStringLiteral("none");
      QStringList copies;
      // The number is the stream's place in the list, counted from 1, not an identifier from the
      // file. Two streams give #1 and #2 in the built-in template.
      int id = 0;
      for (const RAudioStream &a : e.AudioStreams) {
        const Values v{{QStringLiteral("audioid"), QString::number(++id)},
                       {QStringLiteral("audioformat"), orNA(a.Format)},
                       {QStringLiteral("audioformatinfo"), orNA(a.FormatInfo)},
                       {QStringLiteral("audioformatprofile"), orNA(a.FormatProfile)},
                       {QStringLiteral("audiobitrate"), orNA(a.BitRate)},
                       {QStringLiteral("audiobitratemode"), orNA(a.BitRateMode)},
                       {QStringLiteral("audioplaytime"), orNA(a.DurationText)},
                       {QStringLiteral("audiochannels"), orNA(a.Channels)},
                       {QStringLiteral("audiochannelspos"), orNA(a.ChannelPositions)},
                       {QStringLiteral("audiosamplerate"), orNA(a.SamplingRate)},
                       {QStringLiteral("audiostreamsize"), orNA(a.StreamSizeText)},
                       {QStringLiteral("audiolanguage"), orNA(a.Language)},
                       {QStringLiteral("audioencodedby"), orNA(a.EncodedLibrary)}};
        copies << expand(text, v, &common);
      }
      return copies.join(QStringLiteral("<br>"));
    }
    if (name == QLatin1String("Subs")) {
      if (!e.HasText || e.TextStreams.empty()) return QStringLiteral("none");
      QStringList copies;
      int id = 0;
      for (const RLanguageStream &s : e.TextStreams) {
        const Values v{{QStringLiteral("subsid"), QString::number(++id)},
                       {QStringLiteral("subslang"), orNA(s.Language)},
                       {QStringLiteral("substitle"), orNA(s.Title)}};
        copies << expand(text, v, &common);
      }
      return copies.join(QStringLiteral("<br>"));
    }
    return expand(text, {}, &common);
  }

  // Must stay declared before notKnown_: members are initialised in this order, and the
  // initialiser of notKnown_ calls value(), which reads ctx_.
  const ReportContext &ctx_;
  const QString notKnown_;
};

}  // namespace

// The four labels go in with one arg call, so a percent sign and digit in a translation are not
// taken for a place to fill; %TotalDuration% and the like have no digit behind the sign and
// survive. The labels are escaped without asking, because this template is HTML.
QString BuiltInReportTemplate() {
  // The totals line in the interface's language; its values stay placeholders.
  const QString totals = QStringLiteral("%1: %TotalDuration%; %2: %TotalSize%; %3: %TotalFilesNumber%; %4: %LastUpdate%")
                             .arg(Translate("Report.TotalDuration").toHtmlEscaped(), Translate("Report.TotalSize").toHtmlEscaped(),
                                  Translate("Report.TotalFiles").toHtmlEscaped(), Translate("Report.LastUpdate").toHtmlEscaped());
  // Put in as template text and not as a value: expand does not look into values, so the
  // placeholders in the line would stay unfilled.
  return QString::fromUtf8(kBuiltIn).replace(QStringLiteral("%ReportTotals%"), totals);
}

// The first line of a template file is the mask, the rest the body. A file of a single line is all
// mask, and ReportTemplateBody gives an empty text for it. Trimming also takes off the carriage
// return of a Windows line end.
QString ReportTemplateMask(const QByteArray &fileBytes) {
  const qsizetype lf = fileBytes.indexOf('\n');
  QString mask = qx::platform::decodeText(lf < 0 ? fileBytes : fileBytes.left(lf));
  return mask.trimmed();
}

QString ReportTemplateBody(const QByteArray &fileBytes) {
  // The first line's byte-order mark decides the encoding of the whole file.
  const QString text = qx::platform::decodeText(fileBytes);
  const qsizetype lf = text.indexOf(u'\n');
  return lf < 0 ? QString() : text.mid(lf + 1);
}

// Either sign is enough: report.HTM is HTML with any template, and a template with an html tag
// makes report.txt HTML too. The tag is sought without its closing bracket, so one with attributes
// matches.
bool ReportIsHtml(const QString &templateText, const QString &outputPath) {
  const QString suffix = QFileInfo(outputPath).suffix().toLower();
  return suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
         templateText.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

// Writes the head, one section per entry and the tail, in UTF-8. Only the tail is given the
// totals, as they are complete after the loop; a totals placeholder in the head stays as written.
// The entries are not const because ctx.retrieveInfo may fill them in.
QByteArray MakeReport(const QString &templ, TPlayEntryList &entries, const ReportContext &ctx,
                      ReportTotals *totalsOut) {
  static const QString startMarker = QStringLiteral("%EntryStart%");
  static const QString endMarker = QStringLiteral("%EntryEnd%");
  QString head, section, tail;
  const qsizetype start = templ.indexOf(startMarker, 0, Qt::CaseInsensitive);
  const qsizetype end =
      templ.indexOf(endMarker, start < 0 ? 0 : start + startMarker.size(), Qt::CaseInsensitive);
  // Without markers the whole text is tail, filled in once with the totals, while the loop still
  // visits the entries to count them.
  if (start < 0 && end < 0) {
    tail = templ;
  } else if (start < 0) {
    head = templ.left(end);
    tail = templ.mid(end + endMarker.size());
  } else {
    head = templ.left(start);
    const qsizetype from = start + startMarker.size();
    // Without an end marker the section takes the rest of the template, and no tail is left to
    // show totals.
    section = end < 0 ? templ.mid(from) : templ.mid(from, end - from);
    if (end >= 0) tail = templ.mid(end + endMarker.size());
  }

  ReportTotals totals;
  QByteArray out = head.toUtf8();
  const EntryWriter writer(ctx);
  for (int i = 0; i < entries.Count(); ++i) {
    TPlayEntry &e = *entries.At(i);
    // Asked for before the counting, so that what the callback fills in goes into both the totals
    // and the section. A size of 0 alone is no reason to ask when the entry is an address.
    if ((!e.InfoRetrieved || (e.Size == 0 && !e.IsAddress)) && ctx.retrieveInfo) ctx.retrieveInfo(e);
    ++totals.files;
    if (e.Duration > 0) totals.duration += e.Duration;
    // Unmeasured and missing files are counted but add no bytes: sizes of 700, 0 and -1 give 3
    // files and 700 bytes.
    if (e.Size > 0) totals.size += e.Size;
    // Numbers in the report start at 1, while progress gets the index from 0.
    out += writer.section(section, e, i + 1).toUtf8();
    if (ctx.progress) ctx.progress(i);
  }
  const Values tailValues{
      {QStringLiteral("totalfilesnumber"), QString::number(totals.files)},
      {QStringLiteral("totalduration"),
       writer.value(ctx.formatTime ? ctx.formatTime(totals.duration) : QString::number(totals.duration))},
      {QStringLiteral("totalsize"), writer.size(totals.size)},
      {QStringLiteral("lastupdate"), writer.value(ctx.reportTime)},
      {QStringLiteral("qxversion"), writer.value(ctx.version)}};
  out += expand(tail, tailValues).toUtf8();
  if (totalsOut) *totalsOut = totals;
  return out;
}

}  // namespace qx::playlist
