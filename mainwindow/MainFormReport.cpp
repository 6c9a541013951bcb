// The main window's playlist report: the save dialog offers the built-in HTML template and
// every template file of "Report/" beside the program; the report is written and opened in
// the desktop's browser.
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "mainwindow/MainForm.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/TerminationRequests.h"
#include "playback/Player.h"
#include "playlist/PlayList.h"
#include "playlist/PlayListReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace S = qx::settings;
namespace pl = qx::playlist;

namespace {

// Opens the written report with the desktop's default program. xdg-open tells of a missing or
// failing program only by its exit code, after the fact; the user is then told where the file
// is. The process has no parent: a browser that xdg-open runs in the foreground must outlive
// the player.
void OpenReport(const QString &output) {
  auto *opener = new QProcess;
  const auto failed = [output] {
    LogMsgW(QStringLiteral(" No program opened the report"));
    Core->Alert(Translate("Report.NotOpened") + QStringLiteral(": ") + output);
  };
  QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) failed();
    opener->deleteLater();
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failed();
    opener->deleteLater();
  });
  qx::platform::StartWithTerminationSignalsOpen(*opener);
  opener->start(QStringLiteral("xdg-open"), {output});
}

struct ReportTemplate {
  QString path;    // empty for the built-in one
  QString filter;  // as the save dialog shows it
};

// The dialog's filter for a template file: its name without ".txt" and its first line's mask
// ("*.htm;*.html"), whose parts the dialog wants separated by blanks.
QString templateFilter(const QString &path) {
  QFile file(path);
  QByteArray first;
  if (file.open(QIODevice::ReadOnly)) first = file.read(4096);
  QString mask = pl::ReportTemplateMask(first);
  mask.replace(u';', u' ');
  mask = mask.simplified();
  QString name = QFileInfo(path).fileName();
  name.chop(4);
  return QStringLiteral("%1 (%2)").arg(name, mask.isEmpty() ? QStringLiteral("*") : mask);
}

QList<ReportTemplate> reportTemplates(const QString &exeDir) {
  QList<ReportTemplate> out{{QString(), QStringLiteral("Brief HTML (*.htm *.html)")}};
  const QString folder = exeDir + QStringLiteral("Report");
  for (const QString &name : qx::platform::listFolder(folder, true, false))
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
      out << ReportTemplate{folder + u'/' + name, templateFilter(folder + u'/' + name)};
  return out;
}

}  // namespace

void TfrMain::Report() {
  LogMsgW(QStringLiteral("+TfrMain.Report"));
  TPlayList *list = PlayListObject();
  if (!Core || !list) {
    LogMsgW(QStringLiteral("-TfrMain.Report"));
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QString reportTime = QString::asprintf("%.2d-%.2d-%.4d (%.2d:%.2d)", now.date().day(), now.date().month(),
                                               now.date().year(), now.time().hour(), now.time().minute());
  const QList<ReportTemplate> templates = reportTemplates(Core->GetExeDir());
  QStringList filters;
  for (const ReportTemplate &t : templates) filters << t.filter;
  QString selected = filters.value(2, filters.first());
  const QString dir = S::Playlist_ReportDir.get(Core->Prefs);
  QString output = qx::platform::dialogs().saveFileWithFilter(
      this, Translate("Core.Title.Dialog.Report"), QDir(dir).filePath(QStringLiteral("Report")),
      filters.join(QStringLiteral(";;")), &selected);
  if (output.isEmpty()) {
    LogMsgW(QStringLiteral("-TfrMain.Report"));
    return;
  }
  S::Playlist_ReportDir.set(Core->Prefs, QFileInfo(output).absolutePath());
  const qsizetype chosen = std::max<qsizetype>(0, filters.indexOf(selected));
  const ReportTemplate &templ = templates.at(chosen);
  if (templ.path.isEmpty() && QFileInfo(output).suffix().isEmpty()) output += QStringLiteral(".html");

  QString text = pl::BuiltInReportTemplate();
  if (!templ.path.isEmpty()) {
    QFile file(templ.path);
    if (file.open(QIODevice::ReadOnly)) text = pl::ReportTemplateBody(file.readAll());
    else LogMsgW(QStringLiteral(" Report template not readable, the built-in one is used: ") + templ.path);
  }
  pl::ReportContext ctx;
  ctx.reportTime = reportTime;
  ctx.version = Core->VerInfo ? Core->VerInfo->Expand(QStringLiteral("v{MAJ}.{MIN}")) + u'.' +
                                    Core->VerInfo->Expand(QStringLiteral("{B}"))
                              : QString();
  ctx.formatSize = [](std::int64_t bytes) { return TSystemHelper::FormatSize(bytes); };
  ctx.formatTime = [](std::int64_t ms) { return TSystemHelper::FormatTime(QStringLiteral("{H}:{M}:{S}"), true, ms); };
  ctx.retrieveInfo = [list](TPlayEntry &entry) { list->RetrieveInfoNow(&entry); };
  ctx.progress = [this](int row) {
    if (PlayGridServices *g = Grid()) g->SetCursor(row);
    ProcessEvents();
  };
  ctx.html = pl::ReportIsHtml(text, output);
  pl::ReportTotals totals;
  const QByteArray report = pl::MakeReport(text, list->Entries, ctx, &totals);
  QString error;
  if (!qx::platform::writeFileAtomically(output, report, &error)) {
    LogMsgW(QStringLiteral(" Report not written: ") + error);
    Core->Alert(CantSaveText(output) + u'\n' + error, true);
    LogMsgW(QStringLiteral("-TfrMain.Report"));
    return;
  }
  LogMsgW(QStringLiteral(" Report written: %1 (%2 entries)").arg(output).arg(totals.files));
  OpenReport(output);
  LogMsgW(QStringLiteral("-TfrMain.Report"));
}
