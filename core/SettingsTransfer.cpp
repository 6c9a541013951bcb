#include "core/SettingsTransfer.h"

#include "core/HiddenIni.h"
#include "core/HiddenSettings.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

namespace S = qx::settings;

namespace qx::transfer {

namespace {

const QString kBool = QStringLiteral("WRITEBOOL");
const QString kInteger = QStringLiteral("WRITEINTEGER");
const QString kInt64 = QStringLiteral("WRITEINT");

bool knownType(const QString &upper) { return upper == kBool || upper == kInteger || upper == kInt64; }

// Larger files are not settings files; they are refused unread.
constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;

struct Entry {
  const S::Row *row;
  QString type;
  qint64 value;
};

// Checks every (type, key, value); fills `entries` with the ones to store.
bool checkAll(const CXMLPrefs *prefs, const QList<std::array<QString, 3>> &triples, QList<Entry> *entries,
              Outcome *out) {
  for (const auto &t : triples) {
    const QString &type = t[0];
    const QString &key = t[1];
    const S::Row *row = S::FindRow(key);
    if (!row || row->absent || !S::Exists(prefs, *row)) {
      out->skipped << key;
      continue;
    }
    qint64 v = 0;
    if (!HiddenSettings::ConvertValue(type, t[2], &v)) {
      out->error = QStringLiteral("\"%1\" is no value for %2").arg(t[2].left(40), key);
      return false;
    }
    entries->append(Entry{row, type, v});
  }
  return true;
}

bool storeAll(CXMLPrefs *prefs, const QList<Entry> &entries, const std::function<void(bool)> &onBookmarks,
              Outcome *out) {
  for (const Entry &e : entries) {
    if (e.type == kBool)
      S::WriteBool(prefs, *e.row, e.value == 1);
    else
      S::WriteInt64(prefs, *e.row, e.value);
    ++out->stored;
    if (onBookmarks && e.row == S::Playlist_ShowBookmarks.row()) onBookmarks(S::ReadBool(prefs, *e.row));
  }
  out->ok = true;
  return true;
}

bool readSmall(const QString &path, QByteArray *bytes, Outcome *out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out->error = QStringLiteral("cannot read ") + path;
    return false;
  }
  if (f.size() > kMaxImportBytes) {
    out->error = QStringLiteral("too large: ") + path;
    return false;
  }
  *bytes = f.readAll();
  return true;
}

}  // namespace

Outcome ExportPartial(CXMLPrefs *prefs, const QString &path, const std::function<void(int, int)> &progress) {
  Outcome out;
  if (HiddenSettings::IsForbiddenFile(path)) {
    out.error = QStringLiteral("forbidden file");
    return out;
  }
  HiddenSettings model(prefs);
  model.setAllCategories(true);
  model.fill();
  HiddenIni ini;
  ini.Load(path);
  const auto &rows = model.rows();
  for (int i = 0; i < rows.size(); ++i) {
    const auto &row = rows[i];
    if (!row.missing) {
      ini.SetValue(row.key, QStringLiteral("Type"), row.type);
      ini.SetValue(row.key, QStringLiteral("Value"), row.player);
      ini.SetValue(row.key, QStringLiteral("Comment"), row.comment);
      ini.SetValue(row.key, QStringLiteral("UserFilter"), QString::number(row.category));
      ++out.stored;
    }
    if (progress) progress(i + 1, int(rows.size()));
  }
  out.ok = ini.Save(path, &out.error);
  return out;
}

Outcome ImportPartial(CXMLPrefs *prefs, const QString &path, const std::function<void(bool)> &onBookmarks) {
  Outcome out;
  if (HiddenSettings::IsForbiddenFile(path)) {
    out.error = QStringLiteral("forbidden file");
    return out;
  }
  QByteArray bytes;
  if (!readSmall(path, &bytes, &out)) return out;
  const HiddenIni ini = HiddenIni::FromBytes(bytes);
  QList<std::array<QString, 3>> triples;
  for (const QString &key : ini.Sections()) {
    const QString type = ini.Type(key);
    if (!knownType(type)) continue;
    triples.append({type, key, ini.Value(key, QStringLiteral("Value"))});
  }
  if (triples.isEmpty() && ini.Sections().isEmpty()) {
    out.error = QStringLiteral("no settings in ") + path;
    return out;
  }
  QList<Entry> entries;
  if (!checkAll(prefs, triples, &entries, &out)) return out;
  storeAll(prefs, entries, onBookmarks, &out);
  return out;
}

Outcome ExportByTemplate(const CXMLPrefs *prefs, const QString &templatePath, const QString &outPath) {
  Outcome out;
  QByteArray bytes;
  if (!readSmall(templatePath, &bytes, &out)) return out;
  QString text;
  const QString decoded = qx::platform::decodeText(bytes);
  for (QString line : decoded.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const qsizetype dash = line.indexOf(u'-');
    if (dash < 0) continue;
    const QString key = line.left(dash);
    const QString type = line.mid(dash + 1).toUpper();
    if (!knownType(type)) continue;
    const S::Row *row = S::FindRow(key);
    const QString value = row ? S::ReadText(prefs, *row) : QString();
    text += type + QStringLiteral("\r\n") + key + QStringLiteral("\r\n") + value + QStringLiteral("\r\n");
    ++out.stored;
  }
  out.ok = qx::platform::writeFileAtomically(outPath, text.toUtf8(), &out.error);
  return out;
}

Outcome ImportDat(CXMLPrefs *prefs, const QString &path) {
  Outcome out;
  QByteArray bytes;
  if (!readSmall(path, &bytes, &out)) return out;
  QStringList lines = qx::platform::decodeText(bytes).split(u'\n');
  if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  QList<std::array<QString, 3>> triples;
  for (qsizetype i = 0; i + 3 <= lines.size(); i += 3) {
    const QString type = lines[i].trimmed().toUpper();
    if (!knownType(type)) break;
    triples.append({type, lines[i + 1].trimmed(), lines[i + 2].trimmed()});
  }
  QList<Entry> entries;
  if (!checkAll(prefs, triples, &entries, &out)) return out;
  storeAll(prefs, entries, {}, &out);
  return out;
}

}  // namespace qx::transfer
