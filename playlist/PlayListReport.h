#pragma once
// Playlist reports: a text file (as a rule an HTML page) made from a template with a head, an
// entry section written once per playlist entry and a tail with totals; placeholders between
// percent signs take the entries' file, media-information, video, audio and subtitle data.
// Template files live in "Report/" beside the program: their first line is the save dialog's
// file mask, the rest is the template. A built-in HTML template is used when none is chosen.
//
// Pure: no window, no file written. The caller reads the template, writes the result.
#include "playlist/PlayEntry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace qx::playlist {

struct ReportContext {
  QString reportTime;  // "%LastUpdate%"
  QString version;     // "%QXVersion%"
  std::function<QString(std::int64_t bytes)> formatSize;
  std::function<QString(std::int64_t ms)> formatTime;  // "{H}:{M}:{S}"
  // Reads an entry's media information when it has not been read yet, and its file's size while
  // that is unmeasured; off the window's thread, so it may leave either not known. May be empty.
  std::function<void(TPlayEntry &)> retrieveInfo;
  // Told after each entry is written (its index), to show the progress; may be empty.
  std::function<void(int)> progress;
  // Values taken from the entries are HTML-escaped (see ReportIsHtml).
  bool html = true;
};

struct ReportTotals {
  int files = 0;
  std::int64_t duration = 0;  // ms, known durations only
  std::int64_t size = 0;      // bytes, known sizes only
};

// The built-in template: an HTML page declaring UTF-8.
QString BuiltInReportTemplate();
// A template file's parts: its first line (the file mask) and what follows that line's break.
QString ReportTemplateMask(const QByteArray &fileBytes);
QString ReportTemplateBody(const QByteArray &fileBytes);
// Whether values are to be HTML-escaped: the output is an ".htm"/".html" file or the template
// is an HTML page.
bool ReportIsHtml(const QString &templateText, const QString &outputPath);
// The report of `entries` (as UTF-8 text). Entries without media information or size get them
// through ctx.retrieveInfo first; what is still not read then is written as not known (the
// language's "Report.NotKnown"), never as none or 0. No file is touched here.
QByteArray MakeReport(const QString &templateText, TPlayEntryList &entries, const ReportContext &ctx,
                      ReportTotals *totals = nullptr);

}  // namespace qx::playlist
