#include "mainwindow/WindowCaption.h"

#include <QFileInfo>
#include <QStringList>

namespace {
QString bracket(const QString &text) { return QStringLiteral(" [") + text + QLatin1Char(']'); }
}  // namespace

QString CaptionEndMark(const TCaptionInputs &in, const std::function<QString(const QString &)> &tr) {
  QString prefix;
  int action = -1;
  if (in.onFileEnd) {
    prefix = QStringLiteral("Caption.OnFileEnd");
    action = in.powerOffAction;
  }
  if (in.onPlayListEnd >= 0 || in.hibernateAtEnd || in.sleepAtEnd) {
    prefix = QStringLiteral("Caption");
    action = in.onPlayListEnd;
  }
  if (in.powerOffEnabled && !in.onFileEnd && in.onPlayListEnd < 0) {
    prefix = QStringLiteral("Scheduler");
    action = in.powerOffAction;
  }
  // Each rule that applies replaces the mark of the one before.
  QString mark;
  if (action == 0 || in.sleepAtEnd) mark = bracket(tr(prefix + QStringLiteral(".Sleep")));
  if (action == 1 || in.hibernateAtEnd) mark = bracket(tr(prefix + QStringLiteral(".Hibernate")));
  if (action == 2) mark = bracket(tr(prefix + QStringLiteral(".TurnOff")));
  if (action == 3) mark = bracket(tr(prefix + QStringLiteral(".PausePlayback")));
  if (!in.showPLEnd) mark.clear();
  // The alarm's language key, made like the marks' keys above.
  if (in.alarmEnabled) mark += bracket(tr(QStringLiteral("Scheduler") + QStringLiteral(".Alarma")));
  return mark;
}

QString BuildCaption(const TCaptionInputs &in, const std::function<QString(const QString &)> &tr) {
  if (in.currentFile.isEmpty()) {
    if (!in.text.isEmpty()) return in.text;
    // The version, the log note and the processor load, one blank between those shown (the
    // version template's empty pre-release mark adds no blank of its own).
    QStringList parts{in.versionText.simplified()};
    if (in.loggingEnabled) parts << QStringLiteral("(Logging Enabled)");
    if (!in.cpuText.trimmed().isEmpty()) parts << in.cpuText.trimmed();
    return parts.join(QLatin1Char(' '));
  }
  QString name = QFileInfo(in.currentFile).fileName();
  if (in.captionFromTags && in.entryCount > 0 && in.playingIndex >= 0) name = in.playingTitle;
  const QString repeat = in.repeat ? bracket(tr(QStringLiteral("Caption.RepeatIsOn"))) : QString();
  const QString end = CaptionEndMark(in, tr);
  const QString tail = name + repeat + end + QLatin1Char(' ') + in.cpuText + QLatin1Char(' ') + in.dxvaMark;
  // A file that plays on after the list was cleared has no place in it: its name alone.
  if (!in.showNumbers || in.playingIndex < 0) return tail;
  return QStringLiteral("[%1/%2] ").arg(in.playingIndex + 1).arg(in.entryCount) + tail;
}
