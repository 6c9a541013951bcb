/*
 * Parses an INI text into sections and lines held in order, changes values in place and writes the
 * whole back, with the ten favourite folders as its use. To keep foreign keys, a caller parses the
 * existing file, passes that document to WriteFavoriteFolders and stores what Format returns.
 */
#include "openwindows/FavoriteFolders.h"

#include <QDir>
#include <cmath>

namespace qx::openwindows {

IniDocument IniDocument::Parse(const QByteArray &bytes) {
  IniDocument doc;
  QString text = QString::fromUtf8(bytes.left(1 << 20));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      doc.sections_.append({t.mid(1, t.size() - 2), {}});
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    // Drops lines without "=" or with it in front. The first "=" splits, so "a=b=c" is key "a"
    // with value "b=c"; the value keeps its blanks.
    if (eq <= 0) continue;
    if (doc.sections_.isEmpty()) doc.sections_.append({QString(), {}});
    doc.sections_.last().entries.append({line.left(eq).trimmed(), line.mid(eq + 1)});
  }
  return doc;
}

QByteArray IniDocument::Format() const {
  QByteArray out;
  for (const Section &s : sections_) {
    // A nameless section at the start gets no header, so Parse puts its lines in front of the
    // first section again.
    if (!s.name.isEmpty() || &s != &sections_.first()) out += '[' + s.name.toUtf8() + "]\r\n";
    for (const auto &e : s.entries) out += e.first.toUtf8() + '=' + e.second.toUtf8() + "\r\n";
    out += "\r\n";
  }
  return out;
}

QString IniDocument::Value(const QString &section, const QString &key, const QString &fallback) const {
  for (const Section &s : sections_)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0)
      for (const auto &e : s.entries)
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) return e.second;
  return fallback;
}

void IniDocument::SetValue(const QString &section, const QString &key, const QString &value) {
  for (Section &s : sections_) {
    if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
    for (auto &e : s.entries)
      if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
        e.second = value;
        return;
      }
    // Value searches from the top, so a key added here is found before the same key in a later
    // section of that name.
    s.entries.append({key, value});
    return;
  }
  sections_.append({section, {{key, value}}});
}

QStringList ReadFavoriteFolders(const IniDocument &ini) {
  QStringList out;
  for (int i = 0; i < 10; ++i)
    out << ini.Value(QStringLiteral("Favorites"), QStringLiteral("Path%1").arg(i), QDir::homePath());
  return out;
}

void WriteFavoriteFolders(IniDocument &ini, const QStringList &folders) {
  // All ten keys are written: a list that is too short gives empty values, and those read back as
  // empty, not as the home folder.
  for (int i = 0; i < 10; ++i) {
    // A line break cannot stand in a value line.
    QString f = folders.value(i);
    f.remove(QLatin1Char('\r'));
    f.remove(QLatin1Char('\n'));
    ini.SetValue(QStringLiteral("Favorites"), QStringLiteral("Path%1").arg(i), f);
  }
}

// In the default rounding mode 15 gives 22.5 and so 22, while 17 gives 25.5 and so 26.
int FavoriteRowHeight(int fontSize) { return static_cast<int>(std::nearbyint(fontSize * 1.5)); }

}  // namespace qx::openwindows
