// Playlist reports: the built-in HTML page read back by Python's HTML parser, templates of
// their own, blocks per stream, totals, and values that must stay text.
#include "core/LanguageManager.h"
#include "playlist/PlayListReport.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pl = qx::playlist;

namespace {

std::unique_ptr<TPlayEntry> entry(const QString &path, std::int64_t size, std::int64_t duration) {
  auto e = std::make_unique<TPlayEntry>();
  e->FullPath = path;
  e->Title = e->Name();
  e->Size = size;
  e->Duration = duration;
  e->InfoRetrieved = true;
  return e;
}

// Three entries: a film with video, two audio streams and a subtitle; a tagged song without
// video; a file whose name holds markup.
void fillThree(TPlayEntryList &list) {
  auto film = entry("/media/film.mkv", 3 * 1024 * 1024, 61000);
  film->HasVideo = film->HasAudio = film->HasText = true;
  film->VideoFormat = "AVC";
  film->VideoWidth = 320;
  film->VideoHeight = 240;
  film->VideoFrameRateText = "25.000";
  RAudioStream a1, a2;
  a1.Format = "AAC";
  a1.Language = "English";
  a2.Format = "Opus";
  a2.Language = "Russian";
  film->AudioStreams = {a1, a2};
  RLanguageStream s;
  s.Language = "German";
  s.Title = "Full";
  film->TextStreams = {s};
  film->DurationText = "1 min 1 s";
  list.Append(std::move(film));
  auto song = entry("/media/song.mp3", 2048, 4000);
  song->HasAudio = true;
  song->Artist = "Singer";
  song->Title = "Song";
  RAudioStream a;
  a.Format = "MPEG Audio";
  song->AudioStreams = {a};
  list.Append(std::move(song));
  list.Append(entry("/media/<b>&amp; \"x\".avi", 10, 0));
}

pl::ReportContext context() {
  pl::ReportContext ctx;
  ctx.reportTime = "12-12-2026 (17:00)";
  ctx.version = "v4.6.37";
  ctx.formatSize = [](std::int64_t b) { return QString::number(b) + " B"; };
  ctx.formatTime = [](std::int64_t ms) { return QString::number(ms) + " ms"; };
  return ctx;
}

// Rows of the first table as Python's html.parser sees them: the text of every cell.
QJsonArray parsedRows(const QByteArray &html, QString *error) {
  static const char script[] = R"py(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.row, self.paras, self.meta = [], None, None, [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.row = []
        elif tag in ('td', 'th'): self.cell = ''
        elif tag == 'p': self.paras.append('')
        elif tag == 'meta': self.meta = dict(attrs).get('charset')
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.row is not None: self.row.append(self.cell.strip()); self.cell = None
        elif tag == 'tr': self.rows.append(self.row); self.row = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        elif self.paras: self.paras[-1] += data
p = P()
p.feed(sys.stdin.buffer.read().decode('utf-8'))
p.close()
print(json.dumps({'rows': p.rows, 'paras': [x.strip() for x in p.paras], 'charset': p.meta}))
)py";
  QProcess py;
  py.start("python3", {"-c", script});
  py.write(html);
  py.closeWriteChannel();
  if (!py.waitForFinished(20000) || py.exitCode() != 0) {
    *error = QString::fromUtf8(py.readAllStandardError());
    return {};
  }
  const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
  QJsonArray out = o["rows"].toArray();
  out.append(o["paras"].toArray());
  out.append(o["charset"].toString());
  return out;
}

QStringList strings(const QJsonArray &a) {
  QStringList out;
  for (const auto &v : a) out << v.toString();
  return out;
}

TEST(PlayListReport, BuiltInTemplateParsesAsHtmlWithTheExpectedCells) {
  TPlayEntryList list;
  fillThree(list);
  const QString templ = pl::BuiltInReportTemplate();
  pl::ReportContext ctx = context();
  ctx.html = pl::ReportIsHtml(templ, "/tmp/out.html");
  ASSERT_TRUE(ctx.html);
  pl::ReportTotals totals;
  const QByteArray html = pl::MakeReport(templ, list, ctx, &totals);
  EXPECT_EQ(totals.files, 3);
  EXPECT_EQ(totals.duration, 65000);
  EXPECT_EQ(totals.size, 3 * 1024 * 1024 + 2048 + 10);

  QString error;
  const QJsonArray parsed = parsedRows(html, &error);
  ASSERT_EQ(parsed.size(), 6) << error.toStdString();  // header, three rows, paragraphs, charset
  EXPECT_EQ(strings(parsed[0].toArray()), (QStringList{"No", "File", "Info", "Video", "Audio", "Subtitles", "File Size"}));
  EXPECT_EQ(strings(parsed[1].toArray()),
            (QStringList{"1", "film.mkv", "Format: .mkv,  Duration: 1 min 1 s", "AVC (N/A, N/A), 320x240 (N/A) 25.000 BitRate: N/A (N/A)",
                         "#1 AAC (N/A, N/A), BitRate: N/A, AC: (N/A), ACP: (N/A),  ALNG: (English)#2 Opus (N/A, N/A), BitRate: N/A, AC: (N/A), "
                         "ACP: (N/A),  ALNG: (Russian)",
                         "Lang: German, Title: Full", "3145728 B"}));
  const QStringList song = strings(parsed[2].toArray());
  ASSERT_EQ(song.size(), 7);
  EXPECT_EQ(song[3], "none");
  EXPECT_EQ(song[5], "none");
  // The name with markup shows literally.
  EXPECT_EQ(strings(parsed[3].toArray()).value(1), "<b>&amp; \"x\".avi");
  const QStringList paras = strings(parsed[4].toArray());
  ASSERT_EQ(paras.size(), 2);
  EXPECT_TRUE(paras[0].contains("65000 ms")) << paras[0].toStdString();
  // The totals line is in the interface's language, not a fixed one.
  EXPECT_TRUE(paras[0].contains(Translate("Report.TotalFiles") + QStringLiteral(": 3"))) << paras[0].toStdString();
  EXPECT_TRUE(paras[0].contains("12-12-2026 (17:00)"));
  EXPECT_EQ(paras[1], "Generated with Velvane v4.6.37 using internal template");
  EXPECT_EQ(parsed[5].toString().toLower(), "utf-8");
  // Two audio streams are two copies of the block joined by "<br>"; colours alternate.
  EXPECT_TRUE(html.contains("(English)<br>#2"));
  EXPECT_TRUE(html.contains("<tr bgcolor=\"#EEFFFF\">\n<td bgcolor=\"#CCCCCC\"><b>1</b>"));
  EXPECT_TRUE(html.contains("<tr bgcolor=\"#FFFFEE\">\n<td bgcolor=\"#CCCCCC\"><b>2</b>"));
}

// Templates of their own: the first line is the dialog's mask; blocks and placeholders in any
// case; a section without blocks still numbers its entries; placeholders outside their block
// and text a value brings in stay as written; a template that is not HTML gets its values raw.
TEST(PlayListReport, TemplatesOfTheirOwn) {
  const QByteArray file = "*.csv;*.txt\r\nNo;Name;Artist;Title\r\n%EntryStart%%no%;%FileName%;"
                          "%DataHeaderStart%%Artist%;%Title%;%fullpath%%DataHeaderEnd%;%FullPath%;%CellColor%\r\n"
                          "%EntryEnd%total %TotalFilesNumber% %TotalSize% 100% done";
  EXPECT_EQ(pl::ReportTemplateMask(file), "*.csv;*.txt");
  const QString body = pl::ReportTemplateBody(file);
  EXPECT_TRUE(body.startsWith("No;Name"));
  EXPECT_FALSE(pl::ReportIsHtml(body, "/tmp/out.csv"));

  TPlayEntryList list;
  list.Append(entry("/m/%No% & <x>.mkv", 5, 0));
  auto tagged = entry("/m/b.mp3", 7, 0);
  tagged->Artist = "A&B";
  tagged->Title = "T";
  tagged->InfoRetrieved = false;
  list.Append(std::move(tagged));
  pl::ReportContext ctx = context();
  ctx.html = false;
  int retrieved = 0;
  ctx.retrieveInfo = [&](TPlayEntry &e) {
    ++retrieved;
    e.InfoRetrieved = true;
  };
  std::vector<int> progress;
  ctx.progress = [&](int i) { progress.push_back(i); };
  const QString out = QString::fromUtf8(pl::MakeReport(body, list, ctx));
  EXPECT_EQ(out, "No;Name;Artist;Title\r\n"
                 "1;%No% & <x>.mkv;N/A;%No% & <x>.mkv;/m/%No% & <x>.mkv;%FullPath%;#EEFFFF\r\n"
                 "2;b.mp3;A&B;T;/m/b.mp3;%FullPath%;#FFFFEE\r\n"
                 "total 2 12 B 100% done");
  EXPECT_EQ(retrieved, 1);
  EXPECT_EQ(progress, (std::vector<int>{0, 1}));

  // Without any marker the whole text is the tail; an empty playlist writes head and tail.
  TPlayEntryList empty;
  EXPECT_EQ(pl::MakeReport("files: %TotalFilesNumber%", list, ctx), "files: 2");
  EXPECT_EQ(pl::MakeReport("<h>%EntryStart%%No%%EntryEnd%<t>%TotalFilesNumber%", empty, ctx), "<h><t>0");
  // A section with no end runs to the end of the template.
  EXPECT_EQ(pl::MakeReport("[%EntryStart%%No%,", list, ctx), "[1,2,");
}

// Entries whose files are not read yet (the report goes on without waiting for a file that does
// not answer): their streams, duration and size are written as not known, never as "none" or
// 0, and the report itself touches no file, not even to measure one.
TEST(PlayListReport, WhatIsNotReadYetIsWrittenAsNotKnown) {
  QTemporaryDir dir;
  const QString path = dir.filePath("unread.mkv");
  qxtest::writeFile(path, QByteArray(4096, 'x'));
  TPlayEntryList list;
  auto unread = entry(path, 0, 0);
  unread->InfoRetrieved = false;
  list.Append(std::move(unread));
  auto measured = entry("/media/measured.mkv", 2048, 0);
  measured->InfoRetrieved = false;
  list.Append(std::move(measured));
  fillThree(list);
  pl::ReportContext ctx = context();
  int asked = 0;
  ctx.retrieveInfo = [&](TPlayEntry &) { ++asked; };  // nothing comes in time
  pl::ReportTotals totals;
  QString error;
  const QJsonArray parsed = parsedRows(pl::MakeReport(pl::BuiltInReportTemplate(), list, ctx, &totals), &error);
  ASSERT_EQ(parsed.size(), 8) << error.toStdString();
  EXPECT_EQ(asked, 2);
  const QString notKnown = Translate("Report.NotKnown");
  ASSERT_FALSE(notKnown.isEmpty());
  const QStringList first = strings(parsed[1].toArray()), second = strings(parsed[2].toArray());
  EXPECT_EQ(first.mid(3), (QStringList{notKnown, notKnown, notKnown, notKnown})) << first.join('|').toStdString();
  EXPECT_EQ(first[2], "Format: .mkv,  Duration: " + notKnown);
  EXPECT_EQ(second.mid(3), (QStringList{notKnown, notKnown, notKnown, "2048 B"})) << second.join('|').toStdString();
  EXPECT_EQ(totals.size, 2048 + 3 * 1024 * 1024 + 2048 + 10) << "the unread file was measured by the report";
  // The entries that were read keep "none" where they have no such stream.
  EXPECT_EQ(strings(parsed[4].toArray()).value(3), "none");
}

}  // namespace
