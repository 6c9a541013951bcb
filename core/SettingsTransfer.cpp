#include "core/SettingsTransfer.h"

#include "core/HiddenIni.h"
#include "core/HiddenSettings.h"
#include "core/Setting.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QUrl>

#include <pugixml.hpp>

#include <optional>
#include <utility>

namespace S = qx::settings;

namespace qx::transfer {

namespace {

const QString kBool = QStringLiteral("WRITEBOOL");
const QString kInteger = QStringLiteral("WRITEINTEGER");
const QString kInt64 = QStringLiteral("WRITEINT");

bool knownType(const QString &upper) { return upper == kBool || upper == kInteger || upper == kInt64; }

// The partial export also carries, beyond the hidden-settings table, the settings a user makes
// by hand and would lose in a fresh profile: key bindings, the remote control, the global keys
// (with their list) and the subtitles' look. Text settings go as WRITESTRING, the global-key
// list as one WRITELIST section.
const QString kString = QStringLiteral("WRITESTRING");
const QString kList = QStringLiteral("WRITELIST");
const QString kGlobalKeysSection = QStringLiteral("GlobalKeys");

QString typeWordOf(const S::Row &row) {
  switch (row.type) {
    case S::Type::Bool: return kBool;
    case S::Type::Int: return kInteger;
    case S::Type::Int64: return kInt64;
    case S::Type::Real:
    case S::Type::Text: return kString;
  }
  return kString;
}

// The groups by the keys of members: the key's first `parts` parts and a full stop.
bool carried(const QString &key) {
  static const QStringList groups = [] {
    const auto group = [](const QString &member, int parts) { return member.section(QLatin1Char('.'), 0, parts - 1) + QLatin1Char('.'); };
    return QStringList{group(S::Command_Binding.at(50).key(), 1), group(S::Modules_WinLIRC_Port.key(), 2),
                       group(S::Modules_GlobalKeys_enabled.key(), 2), group(S::Subtitles_View_Font_Size.key(), 2)};
  }();
  for (const QString &prefix : groups)
    if (key.startsWith(prefix, Qt::CaseInsensitive)) return true;
  return false;
}

// The global-key list as "Name=Key" pairs (each part percent-encoded) separated by blanks.
QString globalKeysText(const CXMLPrefs *prefs) {
  return prefs->WithDocument([](pugi::xml_node root) {
    QStringList pairs;
    for (pugi::xml_node row : S::FindList(root, S::GlobalKeys_List).children()) {
      if (!S::IsListItem(row, S::GlobalKeys_List)) continue;
      const QByteArray name = CXMLPrefs::FindAttribute(row, QStringLiteral("Name")).value();
      const QByteArray key = CXMLPrefs::FindAttribute(row, QStringLiteral("Key")).value();
      pairs << QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(name)) + '=' +
                                   QUrl::toPercentEncoding(QString::fromUtf8(key)));
    }
    return pairs.join(QLatin1Char(' '));
  });
}

// The pairs of such a text; false when it is malformed (a name that is no number, no '=').
bool parseGlobalKeys(const QString &text, QList<QPair<QString, QString>> *pairs) {
  for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    const QString name = QUrl::fromPercentEncoding(pair.left(eq).toLatin1());
    const QString key = QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1());
    bool number = false;
    name.toInt(&number);
    if (!number || key.size() > 100) return false;
    pairs->append({name, key});
  }
  return pairs->size() <= 1000;
}

// Replaces the rows of the global-key list; false when the settings have no such list.
bool storeGlobalKeys(CXMLPrefs *prefs, const QList<QPair<QString, QString>> &pairs) {
  return prefs->WithDocument([&](pugi::xml_node root) {
    pugi::xml_node list = S::FindList(root, S::GlobalKeys_List);
    if (!list) return false;
    for (pugi::xml_node row = list.first_child(); row;) {
      const pugi::xml_node next = row.next_sibling();
      if (S::IsListItem(row, S::GlobalKeys_List)) list.remove_child(row);
      row = next;
    }
    for (const auto &p : pairs) {
      pugi::xml_node row = list.append_child(S::GlobalKeys_List.item);
      row.append_attribute("Name").set_value(p.first.toUtf8().constData());
      row.append_attribute("Key").set_value(p.second.toUtf8().constData());
    }
    return true;
  });
}

// Larger files are not settings files; they are refused unread.
constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;
// The longest text an imported setting may hold: chords, font and host names are far shorter.
constexpr qsizetype kMaxImportText = 255;

// Settings an import never takes, though the export carries them: each makes the player start
// a program or write somewhere else, and an imported file may come from anyone.
struct Withheld {
  const S::Row *row;
  const char *why;
};
const Withheld kWithheld[] = {
    {S::Modules_WinLIRC_Server_Path.row(), "names a program to start"},
    {S::Modules_WinLIRC_AutoLoad.row(), "starts a program"},
    {S::Modules_WinLIRC_Agent.row(), "starts a program"},
    {S::App_Portable.row(), "moves the data folder"},
    {S::Scheduler_PowerOff_Enabled.row(), "turns the computer off"},
};

// The remote-control client runs the commands bound to whatever buttons its server reports, so
// an import points it only at this machine: a server elsewhere is withheld, and so is a port
// that goes with a server elsewhere (one the file names, or the stored one the import keeps).
struct RemoteServer {
  QString elsewhere;  // that server; empty when the port goes with this machine
};

// The type word the export writes for `row`; empty when the export does not carry the key.
QString exportedType(const S::Row &row) {
  static const HiddenIni table = HiddenSettings::BuiltinTable();
  const QString key = S::KeyOf(row);
  if (table.HasSection(key)) return table.Type(key);
  return carried(key) ? typeWordOf(row) : QString();
}

// Why an entry of an import may not be stored; empty when it may. The entry must name a setting
// the export carries, with a value of that setting's kind (a number for a switch or a number,
// text for a text) and of a sensible length; the remote control's server only when it is this
// machine, its port only as `remote` allows.
QString refusal(const S::Row &row, const QString &type, const QString &value, const RemoteServer &remote) {
  for (const Withheld &w : kWithheld)
    if (w.row == &row) return QString::fromLatin1(w.why);
  if (&row == S::Modules_WinLIRC_Server.row() && type == kString && !IsLoopbackHost(value))
    return QStringLiteral("names a host other than this machine");
  if (&row == S::Modules_WinLIRC_Port.row() && !remote.elsewhere.isEmpty())
    return QStringLiteral("goes with the server \"%1\", not this machine").arg(remote.elsewhere.left(80));
  const QString expected = exportedType(row);
  if (expected.isEmpty()) return QStringLiteral("is not a setting an export carries");
  const bool wantsText = expected == kString;
  if (wantsText != (type == kString))
    return wantsText ? QStringLiteral("takes text, not %1").arg(type)
                     : QStringLiteral("takes a number (%1), not text").arg(expected);
  if (value.size() > kMaxImportText) return QStringLiteral("value longer than %1 characters").arg(kMaxImportText);
  if (wantsText && row.type == S::Type::Real) {
    bool number = false;
    value.toDouble(&number);
    if (!number) return QStringLiteral("takes a number, not \"%1\"").arg(value.left(40));
  }
  return QString();
}

// Whether an entry refused for what it would do (it starts a program, points the remote control
// elsewhere, ...) holds the value the store has already: leaving it out then changes nothing, so
// it is not named (an import of one's own export names none of them).
bool holdsStoredValue(const CXMLPrefs *prefs, const S::Row &row, const QString &type, const QString &value) {
  if (type == kString) return value == S::ReadText(prefs, row);
  const QString width = row.type == S::Type::Int64 || exportedType(row) == kInt64 ? kInt64 : kInteger;
  qint64 v = 0;
  if (!HiddenSettings::ConvertValue(width, value, &v)) return false;
  if (row.type == S::Type::Bool) return (v == 1) == S::ReadBool(prefs, row) && (v == 0 || v == 1);
  return v == S::ReadInt64(prefs, row);
}

// Whether `why` (from refusal) withholds the entry for what it would do, not for its form.
bool withheldForEffect(const S::Row &row) {
  for (const Withheld &w : kWithheld)
    if (w.row == &row) return true;
  return &row == S::Modules_WinLIRC_Server.row() || &row == S::Modules_WinLIRC_Port.row();
}

struct Entry {
  const S::Row *row;
  QString type;
  qint64 value;
  QString text;  // WRITESTRING
};

struct Triple {
  QString type, key, value;
  QString where;  // "line 4" or the section's name, for messages
};

// Checks every (type, key, value); fills `entries` with the ones to store. Keys the defaults
// lack are skipped, entries an import may not take are refused and named in `out`; a value
// that does not convert stops the whole import.
bool checkAll(const CXMLPrefs *prefs, const QList<Triple> &triples, QList<Entry> *entries, Outcome *out) {
  const auto rowOf = [&](const Triple &t) -> const S::Row * {
    const S::Row *row = S::FindRow(t.key);
    return !row || row->absent || !S::Exists(prefs, *row) ? nullptr : row;
  };
  // The server a port in the file goes with: one the file names and is withheld, else the one
  // the client will use after the import (the stored one unless the file's is taken).
  RemoteServer remote;
  const QString stored = S::Modules_WinLIRC_Server.get(prefs);
  QString named;
  bool taken = false;
  for (const Triple &t : triples) {
    const S::Row *row = rowOf(t);
    if (row != S::Modules_WinLIRC_Server.row()) continue;
    if (refusal(*row, t.type, t.value, remote).isEmpty()) taken = true;
    else if (t.type == kString && !IsLoopbackHost(t.value)) named = t.value;
  }
  remote.elsewhere = !named.isEmpty() ? named : taken || IsLoopbackHost(stored) ? QString() : stored;
  for (const Triple &t : triples) {
    const S::Row *row = rowOf(t);
    if (!row) {
      out->skipped << t.key;
      continue;
    }
    const QString why = refusal(*row, t.type, t.value, remote);
    if (!why.isEmpty()) {
      if (!(withheldForEffect(*row) && holdsStoredValue(prefs, *row, t.type, t.value)))
        out->refused << QStringLiteral("%1: %2 %3").arg(t.where, t.key.left(80), why);
      continue;
    }
    if (t.type == kString) {
      entries->append(Entry{row, t.type, 0, t.value});
      continue;
    }
    // The width is the setting's own: a 64-bit value goes only where the export writes one.
    const QString width = row->type == S::Type::Int64 || exportedType(*row) == kInt64 ? kInt64 : kInteger;
    qint64 v = 0;
    if (!HiddenSettings::ConvertValue(width, t.value, &v)) {
      out->error = QStringLiteral("%1: \"%2\" is no value for %3").arg(t.where, t.value.left(40), t.key);
      return false;
    }
    entries->append(Entry{row, row->type == S::Type::Bool ? kBool : width, v, QString()});
  }
  return true;
}

bool storeAll(CXMLPrefs *prefs, const QList<Entry> &entries, const std::function<void(bool)> &onBookmarks,
              Outcome *out) {
  for (const Entry &e : entries) {
    if (e.type == kString)
      S::WriteText(prefs, *e.row, e.text);
    else if (e.type == kBool)
      S::WriteBool(prefs, *e.row, e.value == 1);
    else
      S::WriteInt64(prefs, *e.row, e.value);
    ++out->stored;
    if (onBookmarks && e.row == S::Playlist_ShowBookmarks.row()) onBookmarks(S::ReadBool(prefs, *e.row));
  }
  out->ok = true;
  return true;
}

// A FIFO, device or system file chosen as the file is refused before it is opened. Read on a
// media-read thread (platform/UserFiles.h) within the window's wait: a file on a share that does
// not answer is refused as such.
bool readSmall(const QString &path, QByteArray *bytes, Outcome *out) {
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, kMaxImportBytes);
  if (!read.ok()) {
    out->error = path + QStringLiteral(" ") + (read.why.isEmpty() ? QStringLiteral("cannot be read") : read.why);
    return false;
  }
  *bytes = read.bytes;
  return true;
}

// Writes `bytes` to the user's file `path` (atomically) on a media-read thread, waiting at most
// the window's wait: when it does not end in time (a share that does not answer), the error
// says that the file may not have been written.
bool writeUserFile(const QString &path, const QByteArray &bytes, QString *error) {
  const std::optional<std::pair<bool, QString>> written = qx::platform::AskUserFile<std::pair<bool, QString>>([path, bytes] {
    QString why;
    const bool ok = qx::platform::writeFileAtomically(path, bytes, &why);
    return std::make_pair(ok, why);
  });
  if (!written) {
    *error = path + QStringLiteral(" does not answer; it may not have been written");
    return false;
  }
  *error = written->second;
  return written->first;
}

// Settings files are text: a NUL byte outside a UTF-16 file marks a binary file.
bool isBinary(const QByteArray &bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return false;
  return bytes.contains('\0');
}

}  // namespace

bool IsLoopbackHost(const QString &host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // The client parses an address the same way before it would look a name up.
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

Outcome ExportPartial(CXMLPrefs *prefs, const QString &path, const std::function<void(int, int)> &progress) {
  Outcome out;
  if (HiddenSettings::IsForbiddenFile(path)) {
    out.error = QStringLiteral("forbidden file");
    return out;
  }
  HiddenSettings model(prefs);
  model.setAllCategories(true);
  model.fill();
  // The file's other sections are kept: one that does not answer is not written over.
  const qx::platform::TUserFileRead before = qx::platform::ReadUserFile(path, kMaxImportBytes);
  if (before.answer == qx::platform::FileAnswer::NotAnswering) {
    out.error = path + QStringLiteral(" ") + before.why;
    return out;
  }
  HiddenIni ini = before.ok() ? HiddenIni::FromBytes(before.bytes) : HiddenIni();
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
  QSet<QString> done;
  for (const auto &row : rows) done << row.key.toLower();
  for (const S::Row &row : S::kRows) {
    const QString key = S::KeyOf(row);
    if (row.absent || !carried(key) || done.contains(key.toLower()) || !S::Exists(prefs, row)) continue;
    ini.SetValue(key, QStringLiteral("Type"), typeWordOf(row));
    ini.SetValue(key, QStringLiteral("Value"), S::ReadText(prefs, row));
    ++out.stored;
  }
  ini.SetValue(kGlobalKeysSection, QStringLiteral("Type"), kList);
  ini.SetValue(kGlobalKeysSection, QStringLiteral("Value"), globalKeysText(prefs));
  out.ok = writeUserFile(path, ini.ToBytes(), &out.error);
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
  if (isBinary(bytes)) {
    out.error = QStringLiteral("not a settings file: ") + path;
    return out;
  }
  const HiddenIni ini = HiddenIni::FromBytes(bytes);
  QList<Triple> triples;
  QList<QPair<QString, QString>> globalKeys;
  bool hasGlobalKeys = false;
  for (const QString &key : ini.Sections()) {
    const QString type = ini.Type(key);
    if (type == kList && key.compare(kGlobalKeysSection, Qt::CaseInsensitive) == 0) {
      hasGlobalKeys = true;
      if (!parseGlobalKeys(ini.Value(key, QStringLiteral("Value")), &globalKeys)) {
        out.error = QStringLiteral("the global-key list is malformed");
        return out;
      }
      continue;
    }
    if (!knownType(type) && type != kString) continue;
    triples.append({type, key, ini.Value(key, QStringLiteral("Value")), QLatin1Char('[') + key.left(80) + QLatin1Char(']')});
  }
  if (triples.isEmpty() && !hasGlobalKeys) {
    out.error = QStringLiteral("no settings in ") + path;
    return out;
  }
  QList<Entry> entries;
  if (!checkAll(prefs, triples, &entries, &out)) return out;
  storeAll(prefs, entries, onBookmarks, &out);
  if (hasGlobalKeys) {
    if (storeGlobalKeys(prefs, globalKeys)) ++out.stored;
    else out.skipped << kGlobalKeysSection;
  }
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
  out.ok = writeUserFile(outPath, text.toUtf8(), &out.error);
  return out;
}

Outcome ImportDat(CXMLPrefs *prefs, const QString &path) {
  Outcome out;
  QByteArray bytes;
  if (!readSmall(path, &bytes, &out)) return out;
  if (isBinary(bytes)) {
    out.error = QStringLiteral("not a settings file: ") + path;
    return out;
  }
  QStringList lines = qx::platform::decodeText(bytes).split(u'\n');
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  // Text settings (WRITESTRING, as the partial export writes them) are taken too, for the
  // settings an export carries as text. Any other type, or a last entry cut short, refuses the
  // whole file and names the line, so no part of a file is dropped unannounced.
  QList<Triple> triples;
  for (qsizetype i = 0; i < lines.size(); i += 3) {
    const QString type = lines[i].trimmed().toUpper();
    if (!knownType(type) && type != kString) {
      out.error = QStringLiteral("line %1: unknown type \"%2\"").arg(i + 1).arg(type.left(40));
      return out;
    }
    if (i + 3 > lines.size()) {
      out.error = QStringLiteral("line %1: the entry is incomplete").arg(i + 1);
      return out;
    }
    triples.append({type, lines[i + 1].trimmed(), lines[i + 2].trimmed(), QStringLiteral("line %1").arg(i + 2)});
  }
  if (triples.isEmpty()) {
    out.error = QStringLiteral("no settings in ") + path;
    return out;
  }
  QList<Entry> entries;
  if (!checkAll(prefs, triples, &entries, &out)) return out;
  storeAll(prefs, entries, {}, &out);
  return out;
}

}  // namespace qx::transfer
