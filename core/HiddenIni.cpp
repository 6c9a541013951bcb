/*
 * Parses the text of a hidden-settings file into an ordered list of sections, lets callers read
 * and change it, and writes it back. Readers and setters find a section through IndexOf() and then
 * scan its lines in order, so a lookup costs a linear search. Nothing reaches the disk until
 * Save(), which writes what ToBytes() builds.
 */
#include "core/HiddenIni.h"

#include "platform/Files.h"


HiddenIni HiddenIni::FromBytes(const QByteArray &bytes) {
  HiddenIni ini;
  const QString text = qx::platform::decodeText(bytes);
  int current = -1;
  // Splitting at LF alone is enough for CR LF files, because trimmed() takes off the CR that is
  // left.
  for (QStringView raw : QStringView(text).split(u'\n')) {
    const QStringView line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const QString name = line.mid(1, line.size() - 2).trimmed().toString();
      // A repeated header such as "[a]" after "[A]" selects the first section again, which keeps
      // its spelling and place.
      current = ini.IndexOf(name);
      if (current < 0) {
        ini.sections_.append(Section{name, {}});
        current = int(ini.sections_.size()) - 1;
      }
      continue;
    }
    if (current < 0) continue;
    const qsizetype eq = line.indexOf(u'=');
    // Skips lines with no "=" (-1) and lines with nothing before it (0). Only the first "="
    // separates: "Value=a=b" gives the name "Value" and the value "a=b".
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed().toString();
    const QString value = line.mid(eq + 1).trimmed().toString();
    Section &s = ini.sections_[current];
    bool replaced = false;
    // A repeated name overwrites the earlier value, so the last line wins and names stay unique
    // within a section.
    for (auto &l : s.lines)
      if (l.first.compare(name, Qt::CaseInsensitive) == 0) {
        l.second = value;
        replaced = true;
        break;
      }
    if (!replaced) s.lines.append({name, value});
  }
  return ini;
}

bool HiddenIni::Load(const QString &path) {
  // Hidden-settings files are small regular files; a huge file, a FIFO or a device is not one.
  QByteArray bytes;
  if (!qx::platform::readRegularFile(path, 16 << 20, &bytes)) {
    *this = HiddenIni();
    return false;
  }
  *this = FromBytes(bytes);
  return true;
}

// Lines that FromBytes() skips are not held in memory, so ";" lines of a loaded file do not appear
// in this output.
QByteArray HiddenIni::ToBytes() const {
  QString out;
  for (const Section &s : sections_) {
    out += u'[' + s.name + QStringLiteral("]\r\n");
    for (const auto &l : s.lines) out += l.first + u'=' + l.second + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
  }
  return out.toUtf8();
}

bool HiddenIni::Save(const QString &path, QString *error) const {
  return qx::platform::writeFileAtomically(path, ToBytes(), error);
}

QStringList HiddenIni::Sections() const {
  QStringList names;
  names.reserve(sections_.size());
  for (const Section &s : sections_) names << s.name;
  return names;
}

int HiddenIni::IndexOf(const QString &name) const {
  for (int i = 0; i < sections_.size(); ++i)
    if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool HiddenIni::HasSection(const QString &name) const { return IndexOf(name) >= 0; }

// Tells an empty line from an absent one: "Value=" counts as present, though Value() returns an
// empty string for it.
bool HiddenIni::HasValue(const QString &section, const QString &name) const {
  const int i = IndexOf(section);
  if (i < 0) return false;
  for (const auto &l : sections_[i].lines)
    if (l.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString HiddenIni::Value(const QString &section, const QString &name, const QString &def) const {
  const int i = IndexOf(section);
  if (i < 0) return def;
  for (const auto &l : sections_[i].lines)
    if (l.first.compare(name, Qt::CaseInsensitive) == 0) return l.second;
  return def;
}

void HiddenIni::SetValue(const QString &section, const QString &name, const QString &value) {
  int i = IndexOf(section);
  if (i < 0) {
    sections_.append(Section{section, {}});
    i = int(sections_.size()) - 1;
  }
  for (auto &l : sections_[i].lines)
    if (l.first.compare(name, Qt::CaseInsensitive) == 0) {
      l.second = value;
      return;
    }
  sections_[i].lines.append({name, value});
}

void HiddenIni::EraseSection(const QString &name) {
  const int i = IndexOf(name);
  if (i >= 0) sections_.removeAt(i);
}

// The default stands in for a missing line only; "Type=" with nothing after it gives an empty
// type.
QString HiddenIni::Type(const QString &section) const {
  return Value(section, QStringLiteral("Type"), QStringLiteral("WRITEINTEGER")).toUpper();
}

// A number outside 1 to 4 is returned as it stands.
int HiddenIni::Category(const QString &section) const {
  bool ok = false;
  const int n = Value(section, QStringLiteral("UserFilter")).toInt(&ok);
  return ok ? n : 1;
}
