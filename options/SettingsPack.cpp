/*
 * Walks the decoded text three lines at a time, looks up each key's row in the settings schema and
 * writes the value with the writer its type word selects.
 */
#include "options/SettingsPack.h"

#include "core/SessionLog.h"
#include "core/Setting.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"

#include <QStringList>

#include <limits>

namespace S = qx::settings;

namespace qx::options {

namespace {

// A whole number as the pack writes it ("$" for hexadecimal); 0 when it is none or does not fit.
qint64 packNumber(const QString &text, qint64 lo, qint64 hi) {
  // With the 32-bit bounds "$FF" gives 255, while "3000000000" is out of range and gives 0.
  bool ok = false;
  const qint64 v = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  return ok && v >= lo && v <= hi ? v : 0;
}

}  // namespace

int ApplySettingsPack(const QByteArray &bytes, CXMLPrefs *prefs) {
  if (!prefs) return 0;
  QStringList lines = qx::platform::decodeText(bytes).split(QLatin1Char('\n'));
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // A file ending in a line break has no further line after it.
  if (!lines.isEmpty() && lines.last().isEmpty() && bytes.endsWith('\n')) lines.removeLast();
  int written = 0;
  for (int at = 0; at + 2 < lines.size(); at += 3) {
    const QString type = lines[at].trimmed().toUpper();
    const QString key = lines[at + 1].trimmed();
    const QString value = lines[at + 2].trimmed();
    const bool known = type == QLatin1String("WRITEINTEGER") || type == QLatin1String("WRITEINT") ||
                       type == QLatin1String("WRITESTRING") || type == QLatin1String("WRITEBOOL");
    // Entries applied before the unknown word stay written and counted.
    if (!known) {
      LogMsgW(QStringLiteral(" Settings pack: unknown entry \"%1\", the rest is not applied").arg(lines[at]));
      break;
    }
    const S::Row *row = S::FindRow(key);
    // Skipping moves on to the next group and leaves the count alone.
    if (!row || !S::Exists(prefs, *row)) continue;
    using Int = std::numeric_limits<int>;
    using Int64 = std::numeric_limits<qint64>;
    // A malformed number is still written, as 0, and counted.
    if (type == QLatin1String("WRITEINTEGER")) S::WriteInt64(prefs, *row, packNumber(value, Int::min(), Int::max()));
    else if (type == QLatin1String("WRITEINT")) S::WriteInt64(prefs, *row, packNumber(value, Int64::min(), Int64::max()));
    else if (type == QLatin1String("WRITESTRING")) S::WriteText(prefs, *row, value);
    else S::WriteBool(prefs, *row, value == QLatin1String("1"));
    ++written;
  }
  return written;
}

}  // namespace qx::options
