/*
 * Builds the text one start of the program passes to a running copy, takes it apart again, and
 * decides whether to pass it at all. BuildHandoffText joins the stamp, folder and quoted
 * arguments; ParseHandoffText reverses this through SplitCommandLine. Quoting and the kIgnore
 * marker are used in both directions, so both sides must change together.
 */
#include "core/CmdLineHandoff.h"

#include "core/CmdParams.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"

namespace S = qx::settings;

namespace {
const QString kIgnore = QStringLiteral("IgnorePlaylist|");
}  // namespace

qint64 HandoffStamp(const QDateTime &localTime) {
  // The wall-clock value counted as if it were UTC, so no zone shift enters.
  const QDateTime wall(localTime.date(), localTime.time(), Qt::UTC);
  // Midnight of 31 December 1899 therefore gives 86400000.
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return base.msecsTo(wall);
}

QString JoinCommandLine(const QStringList &args) {
  QStringList parts;
  for (const QString &a : args) {
    if (a.isEmpty() || a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('\t')) ||
        a.contains(QLatin1Char('"'))) {
      QString q = a;
      // The argument a"b becomes "a""b".
      q.replace(QLatin1String("\""), QLatin1String("\"\""));
      parts << QLatin1Char('"') + q + QLatin1Char('"');
    } else {
      parts << a;
    }
  }
  return parts.join(QLatin1Char(' '));
}

QStringList SplitCommandLine(const QString &commandLine) {
  QStringList args;
  QString current;
  bool inToken = false, quoted = false;
  for (qsizetype i = 0; i < commandLine.size(); ++i) {
    const QChar c = commandLine.at(i);
    if (quoted) {
      if (c == QLatin1Char('"')) {
        // A doubled quote inside quotes stands for one quote character, and the second is skipped.
        if (i + 1 < commandLine.size() && commandLine.at(i + 1) == QLatin1Char('"')) {
          current += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      // Several blanks in a row add no empty arguments.
      if (inToken) args << current;
      current.clear();
      inToken = false;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      // Set by the quote itself, so that "" yields an empty argument.
      inToken = true;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (inToken) args << current;
  return args;
}

QString BuildHandoffText(const QDateTime &now, const QString &folder, const QStringList &args) {
  return QString::number(HandoffStamp(now)) + QLatin1Char('|') + folder + QLatin1Char('|') + kIgnore +
         JoinCommandLine(args);
}

std::optional<THandoff> ParseHandoffText(const QString &text) {
  const qsizetype first = text.indexOf(QLatin1Char('|'));
  if (first < 0) return std::nullopt;
  THandoff h;
  bool ok = false;
  h.stamp = text.left(first).trimmed().toLongLong(&ok);
  if (!ok) h.stamp = 0;
  const QString rest = text.mid(first + 1);
  // Searching for the marker first keeps a folder like /a|b whole; the plain "|" serves texts
  // without it.
  qsizetype cut = rest.indexOf(QLatin1Char('|') + kIgnore);
  if (cut < 0) cut = rest.indexOf(QLatin1Char('|'));
  if (cut < 0) return std::nullopt;
  h.folder = rest.left(cut);
  h.commandLine = rest.mid(cut + 1);
  QString line = h.commandLine;
  // Only args loses the marker; commandLine keeps it.
  if (line.startsWith(kIgnore)) line = line.mid(kIgnore.size());
  h.args = SplitCommandLine(line);
  return h;
}

bool ShouldHandOff(const CXMLPrefs *prefs, const TCmdParams &params) {
  // Without preferences, several instances count as not allowed.
  if (prefs && S::FrontEnd_MultiInstance.get(prefs)) return false;
  return !params.HasSwitch(QStringLiteral("/NEW")) && !params.HasSwitch(QStringLiteral("/INFO"));
}
