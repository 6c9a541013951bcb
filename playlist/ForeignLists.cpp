// Readers and writers of the foreign playlist formats (M3U, PLS, ASX, LST, CUE).
#include "playlist/ForeignLists.h"

#include "playlist/FolderListings.h"

#include "platform/ForeignText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx::playlist {

namespace {

// The lines of a list's text, split at CR LF, LF or CR; the last one whether or not a line
// break ends it. Lists come from other programs: 8-bit text is in the user's code page.
QStringList splitLines(const QByteArray &bytes) {
  const QString text = qx::platform::decodeForeignText(bytes);
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n') ++end;
    lines << text.mid(start, end - start);
    if (end + 1 < n && text.at(end) == u'\r' && text.at(end + 1) == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

bool isAddress(const QString &s) {
  const qsizetype at = s.indexOf(QLatin1String("://"));
  if (at < 2) return false;
  for (qsizetype i = 0; i < at; ++i) {
    const QChar c = s.at(i);
    if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || c.unicode() > 127) return false;
  }
  return true;
}

bool isWindowsDrivePath(const QString &s) {
  return s.size() >= 3 && s.at(0).unicode() < 128 && s.at(0).isLetter() && s.at(1) == u':' && s.at(2) == u'/';
}

// Why a line cannot be a path; empty when it can.
QString unusable(const QString &line) {
  if (line.size() > kMaxListLine) return QStringLiteral("line of %1 characters").arg(line.size());
  for (QChar c : line)
    if (c.unicode() < 32 && c != u'\t') return QStringLiteral("control characters");
  // Half a surrogate pair (UTF-16 junk) names no file.
  if (!line.isValidUtf16()) return QStringLiteral("invalid characters");
  return QString();
}

// Adds a path line's item, or notes why it is skipped.
QString resolveListPath(const QString &nameIn, const QString &listDir, FolderListings &fs, bool *found);

bool takePath(ListRead &out, FolderListings &fs, const QString &raw, const QString &listDir, int lineNo,
              const QString &title) {
  const QString line = raw.trimmed();
  if (line.isEmpty()) return false;
  const QString why = unusable(line);
  if (!why.isEmpty()) {
    out.problems << QStringLiteral("line %1 skipped: %2").arg(lineNo).arg(why);
    return false;
  }
  bool found = false;
  const QString path = resolveListPath(line, listDir, fs, &found);
  if (!ListPathAllowed(path)) {
    out.problems << QStringLiteral("line %1 skipped: address not allowed in a list: %2").arg(lineNo).arg(path.left(200));
    return false;
  }
  ListItem item{path, title, 0, found};
  item.unanswered = !found && fs.Silent(path);
  item.missing = !found && !item.unanswered && !isAddress(path) && !path.startsWith(u':');
  out.items.push_back(std::move(item));
  return true;
}

bool startsWithNoCase(const QString &s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

// A title as one line: line breaks and other control characters become blanks.
QString oneLine(QString text) {
  for (QChar &c : text)
    if (c.unicode() < 32) c = u' ';
  return text;
}

QString lengthText(std::int64_t ms, const char *none) {
  if (ms <= 0) return QLatin1String(none);
  return QString::number(std::llround(double(ms) / 1000.0));
}

// A list's length in seconds as milliseconds; 0 for none, -1 or anything that is no number.
std::int64_t lengthMs(const QString &seconds) {
  bool ok = false;
  const double s = seconds.trimmed().toDouble(&ok);
  return ok && s > 0 && s < 1e9 ? std::int64_t(std::llround(s * 1000.0)) : 0;
}

bool nameCase(const char *a, const char *b) { return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0; }

// The first element named `name` below `top` (letter case ignored), each child before its own
// children. Walked without recursion: a list may nest elements as deep as its size allows.
pugi::xml_node findDepthFirst(pugi::xml_node top, const char *name) {
  pugi::xml_node node = top.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      if (nameCase(node.name(), name)) return node;
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
    }
    // On to the next sibling, or to that of the nearest ancestor below `top` that has one.
    while (node != top && !node.next_sibling()) node = node.parent();
    if (node == top) break;
    node = node.next_sibling();
  }
  return {};
}

pugi::xml_attribute attributeNoCase(pugi::xml_node node, const char *name) {
  for (pugi::xml_attribute a : node.attributes())
    if (nameCase(a.name(), name)) return a;
  return {};
}

// The tokens of a CUE line: blank-separated words, a double-quoted value as one token (its
// quotes removed; an unclosed quote runs to the end of the line).
QStringList cueTokens(const QString &line) {
  QStringList tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n) {
    while (i < n && (line.at(i) == u' ' || line.at(i) == u'\t')) ++i;
    if (i >= n) break;
    if (line.at(i) == u'"') {
      const qsizetype close = line.indexOf(u'"', i + 1);
      const qsizetype end = close < 0 ? n : close;
      tokens << line.mid(i + 1, end - i - 1);
      i = end + 1;
    } else {
      qsizetype end = i;
      while (end < n && line.at(end) != u' ' && line.at(end) != u'\t') ++end;
      tokens << line.mid(i, end - i);
      i = end;
    }
  }
  return tokens;
}

// The value of PERFORMER / TITLE: the quoted text, or the rest of the line unquoted.
QString cueValue(const QString &line, const QString &keyword) {
  const QString rest = line.trimmed().mid(keyword.size()).trimmed();
  if (rest.startsWith(u'"')) {
    const qsizetype close = rest.lastIndexOf(u'"');
    return close > 0 ? rest.mid(1, close - 1) : rest.mid(1);
  }
  return rest;
}

// FILE "name" TYPE, or FILE name TYPE with blanks in the bare name.
QString cueFileName(const QString &line) {
  const QString rest = line.trimmed().mid(4).trimmed();
  if (rest.startsWith(u'"')) {
    const qsizetype close = rest.lastIndexOf(u'"');
    return close > 0 ? rest.mid(1, close - 1) : rest.mid(1);
  }
  const qsizetype blank = rest.lastIndexOf(QRegularExpression(QStringLiteral("[ \\t]")));
  return blank > 0 ? rest.left(blank).trimmed() : rest;
}

}  // namespace

bool ListPathAllowed(const QString &path) {
  // Network schemes only; everything else with "://" in it is a protocol of the engine.
  static const QStringList network = {
      QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("ftp"),   QStringLiteral("ftps"),
      QStringLiteral("rtsp"),  QStringLiteral("rtsps"), QStringLiteral("rtmp"),  QStringLiteral("rtmps"),
      QStringLiteral("rtmpt"), QStringLiteral("rtmpe"), QStringLiteral("rtp"),   QStringLiteral("mms"),
      QStringLiteral("mmsh"),  QStringLiteral("mmst"),  QStringLiteral("udp"),   QStringLiteral("srt"),
  };
  const qsizetype at = path.indexOf(QLatin1String("://"));
  if (at < 0) return true;
  // A path of the file system: "/..." with "://" further on names a file, as the engine reads it.
  if (path.startsWith(u'/')) return true;
  return network.contains(path.left(at), Qt::CaseInsensitive);
}

namespace {
// Whether `path` is absolute and already as QDir::cleanPath leaves it: no empty, "." or ".."
// part and no "/" at the end (most lines of a large list, which so keep their own text).
bool isCleanAbsolute(QStringView path) {
  if (path.size() < 2 || path.front() != u'/' || path.back() == u'/') return false;
  qsizetype partStart = 1;
  for (qsizetype i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != u'/') continue;
    const qsizetype len = i - partStart;
    if (len == 0 || (len == 1 && path[partStart] == u'.') ||
        (len == 2 && path[partStart] == u'.' && path[partStart + 1] == u'.'))
      return false;
    partStart = i + 1;
  }
  return true;
}

QString resolveListPath(const QString &nameIn, const QString &listDir, FolderListings &fs, bool *found) {
  QString name = nameIn.trimmed();
  if (name.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
    const QString local = QUrl(name).toLocalFile();
    if (!local.isEmpty()) name = local;
  } else if (isAddress(name)) {
    return name;
  }
  name.replace(u'\\', u'/');
  // Joined as text: Qt takes a name starting with ':' as one of the program's own resources,
  // which a list must never reach.
  const auto inListDir = [&](const QString &n) { return listDir.isEmpty() ? n : listDir + u'/' + n; };
  QString path;
  if (isWindowsDrivePath(name)) path = name;  // no such path here: only the name beside the list can help
  else if (name.startsWith(u'/')) path = isCleanAbsolute(name) ? name : QDir::cleanPath(name);
  else path = QDir::cleanPath(inListDir(name));
  if (!path.startsWith(u':') && fs.Exists(path)) {
    *found = true;
    return path;
  }
  const qsizetype slash = name.lastIndexOf(u'/');
  if (slash < 0 || listDir.isEmpty()) return path;
  const QString beside = QDir::cleanPath(inListDir(name.mid(slash + 1)));
  if (!beside.startsWith(u':') && fs.IsFile(beside)) {
    *found = true;
    return beside;
  }
  return path;
}
}  // namespace

QString ResolveListPath(const QString &name, const QString &listDir) {
  FolderListings fs;
  bool found = false;
  return resolveListPath(name, listDir, fs, &found);
}

ListRead ReadM3U(const QByteArray &bytes, const QString &listDir) {
  ListRead out;
  FolderListings fs;
  const QStringList lines = splitLines(bytes);
  out.items.reserve(std::size_t(std::count_if(lines.begin(), lines.end(), [](const QString &l) {
    const QStringView t = QStringView(l).trimmed();
    return !t.isEmpty() && t.front() != u'#';
  })));
  QString title;
  std::int64_t length = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines.at(i).trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(u'#')) {
      if (startsWithNoCase(line, QLatin1String("#EXTINF"))) {
        const qsizetype comma = line.indexOf(u',');
        title = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
        if (title.size() > kMaxListLine) title.clear();
        const qsizetype colon = line.indexOf(u':');
        length = colon < 0 ? 0 : lengthMs(line.mid(colon + 1, comma < 0 ? -1 : comma - colon - 1));
      }
      continue;
    }
    if (takePath(out, fs, line, listDir, i + 1, title)) out.items.back().duration = length;
    title.clear();
    length = 0;
  }
  return out;
}

ListRead ReadPLS(const QByteArray &bytes, const QString &listDir) {
  ListRead out;
  FolderListings fs;
  const QStringList lines = splitLines(bytes);
  std::map<QString, qsizetype> itemOfKey;  // "File<n>" number -> item
  std::map<QString, QString> titles;       // number -> title, for Title lines before their File
  std::map<QString, std::int64_t> lengths;  // number -> ms, for Length lines before their File
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines.at(i).trimmed();
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (startsWithNoCase(key, QLatin1String("File"))) {
      const QString number = key.mid(4);
      const QString title = titles.count(number) ? titles[number] : QString();
      if (takePath(out, fs, value, listDir, i + 1, title)) {
        itemOfKey[number] = qsizetype(out.items.size()) - 1;
        if (lengths.count(number)) out.items.back().duration = lengths[number];
      }
    } else if (startsWithNoCase(key, QLatin1String("Title"))) {
      const QString number = key.mid(5);
      const QString title = value.size() > kMaxListLine ? QString() : oneLine(value);
      const auto it = itemOfKey.find(number);
      if (it != itemOfKey.end()) out.items[size_t(it->second)].title = title;
      else titles[number] = title;
    } else if (startsWithNoCase(key, QLatin1String("Length"))) {
      const QString number = key.mid(6);
      const auto it = itemOfKey.find(number);
      if (it != itemOfKey.end()) out.items[size_t(it->second)].duration = lengthMs(value);
      else lengths[number] = lengthMs(value);
    }
  }
  return out;
}

ListRead ReadLST(const QByteArray &bytes, const QString &listDir) {
  ListRead out;
  FolderListings fs;
  const QStringList lines = splitLines(bytes);
  for (int i = 0; i < lines.size(); ++i) takePath(out, fs, lines.at(i), listDir, i + 1, QString());
  return out;
}

ListRead ReadASX(const QByteArray &bytes, const QString &listDir) {
  ListRead out;
  FolderListings fs;
  const QByteArray utf8 = qx::platform::decodeForeignText(bytes).toUtf8();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) out.problems << QStringLiteral("XML error at byte %1: %2").arg(parsed.offset).arg(QString::fromUtf8(parsed.description()));
  pugi::xml_node root;
  for (pugi::xml_node child : doc.children())
    if (child.type() == pugi::node_element) {
      root = child;
      break;
    }
  int n = 0;
  for (pugi::xml_node entry : root.children()) {
    if (entry.type() != pugi::node_element || !nameCase(entry.name(), "ENTRY")) continue;
    ++n;
    const pugi::xml_node ref = findDepthFirst(entry, "REF");
    const QString href = QString::fromUtf8(attributeNoCase(ref, "HREF").value());
    if (href.trimmed().isEmpty()) {
      out.problems << QStringLiteral("entry %1 skipped: no REF HREF").arg(n);
      continue;
    }
    takePath(out, fs, href, listDir, n, QString());
  }
  return out;
}

std::int64_t CueTime(const QString &text) {
  const QStringList parts = text.split(u':');
  if (parts.size() != 3) return -1;
  std::int64_t values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const QString &p = parts.at(i);
    if (p.isEmpty() || p.size() > (i == 0 ? 9 : 2)) return -1;
    for (QChar c : p) {
      if (c < u'0' || c > u'9') return -1;
      values[i] = values[i] * 10 + (c.unicode() - u'0');
    }
  }
  if (values[1] > 59 || values[2] > 74) return -1;
  return (values[0] * 60 + values[1]) * 1000;
}

QString CueBookmarkName(std::int64_t time, const QString &title) {
  const std::int64_t seconds = time > 0 ? std::int64_t(std::nearbyint(double(time) / 1000.0)) : 0;
  return QStringLiteral("[ %1:%2:%3 ] ")
             .arg(seconds / 3600)
             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
             .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
         title;
}

namespace {

// The sheet, its FILE lines' folders looked at through `fs` (once each, also for the caller's
// later questions about them).
CueSheet readCue(const QByteArray &bytes, const QString &listDir, FolderListings &fs) {
  CueSheet sheet;
  const QStringList lines = splitLines(bytes);
  CueTrack *track = nullptr;
  QString albumPerformer;  // the one in force at the line read
  bool inTrack = false;  // after a TRACK line, even one that is dropped
  bool hasIndex01 = false;
  int orphans = 0, dropped = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines.at(i);
    if (line.size() > kMaxListLine) {
      sheet.problems << QStringLiteral("line %1 skipped: line of %2 characters").arg(i + 1).arg(line.size());
      continue;
    }
    const QStringList tokens = cueTokens(line);
    if (tokens.isEmpty()) continue;
    const QString keyword = tokens.first().toUpper();
    if (keyword == QLatin1String("FILE")) {
      const QString name = cueFileName(line);
      track = nullptr;
      inTrack = false;
      if (name.isEmpty() || !unusable(name).isEmpty()) {
        sheet.problems << QStringLiteral("line %1 skipped: unusable FILE").arg(i + 1);
        continue;
      }
      bool found = false;
      sheet.files.push_back(CueFile{name, resolveListPath(name, listDir, fs, &found), {}});
    } else if (keyword == QLatin1String("TRACK")) {
      inTrack = true;
      track = nullptr;
      hasIndex01 = false;
      if (sheet.files.empty()) {
        ++orphans;
        continue;
      }
      std::vector<CueTrack> &tracks = sheet.files.back().tracks;
      if (int(tracks.size()) >= kMaxCueTracks) {
        ++dropped;
        continue;
      }
      tracks.push_back({});
      track = &tracks.back();
      track->albumPerformer = albumPerformer;
    } else if (keyword == QLatin1String("PERFORMER")) {
      const QString value = oneLine(cueValue(line, keyword));
      if (track) track->performer = value;
      else if (!inTrack) albumPerformer = value;
    } else if (keyword == QLatin1String("TITLE")) {
      if (track) track->title = oneLine(cueValue(line, keyword));
    } else if (keyword == QLatin1String("INDEX") && track && tokens.size() >= 3) {
      const std::int64_t time = CueTime(tokens.at(2));
      if (time < 0) {
        sheet.problems << QStringLiteral("line %1: unreadable time \"%2\"").arg(i + 1).arg(tokens.at(2).left(40));
        continue;
      }
      bool ok = false;
      const int number = tokens.at(1).toInt(&ok);
      // The track starts at INDEX 01; an earlier index (the pregap's 00) stands in until then.
      if (ok && number == 1 && !hasIndex01) {
        track->time = time;
        hasIndex01 = true;
      } else if (!hasIndex01 && track->time < 0) {
        track->time = time;
      }
    }
  }
  if (dropped > 0) sheet.problems << QStringLiteral("%1 track(s) beyond %2 per file dropped").arg(dropped).arg(kMaxCueTracks);
  if (orphans > 0) sheet.problems << QStringLiteral("%1 track(s) before any FILE line skipped").arg(orphans);
  if (sheet.files.empty()) sheet.problems << QStringLiteral("no FILE line");
  return sheet;
}

}  // namespace

CueSheet ReadCUE(const QByteArray &bytes, const QString &listDir) {
  FolderListings fs;
  return readCue(bytes, listDir, fs);
}

ListRead ReadCUEItems(const QByteArray &bytes, const QString &listDir, const QString &separator) {
  // One for the sheet and the check of its files: each folder is looked at once.
  FolderListings fs;
  CueSheet sheet = readCue(bytes, listDir, fs);
  ListRead read;
  read.problems = std::move(sheet.problems);
  for (const CueFile &file : sheet.files) {
    if (!fs.IsFile(file.path)) {
      read.problems << QStringLiteral("Unable to found music file: \"%1\"").arg(file.name);
      continue;
    }
    auto more = std::make_shared<ListItemMore>();
    for (const CueTrack &track : file.tracks) {
      QString title = track.title;
      const QString &performer = track.performer.isEmpty() ? track.albumPerformer : track.performer;
      if (!performer.isEmpty()) title = performer + separator + title;
      more->bookmarks.emplace_back(CueBookmarkName(track.time, title), track.time);
    }
    ListItem item;
    item.path = file.path;
    item.found = true;
    if (!more->bookmarks.empty()) item.more = std::move(more);
    read.items.push_back(std::move(item));
  }
  return read;
}

QString PathForList(const QString &path, const QString &listDir) {
  if (isAddress(path) || listDir.isEmpty()) return path;
  const QString dir = QDir::cleanPath(QDir(listDir).absolutePath());
  const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const QString prefix = dir.endsWith(u'/') ? dir : dir + u'/';
  if (full.startsWith(prefix)) return full.mid(prefix.size());
  return full;
}

namespace {

// Characters that cannot stand inside a list's line (a tab can).
bool hasControl(const QString &text) {
  for (QChar c : text)
    if (c.unicode() < 32 && c != u'\t') return true;
  return false;
}

// Whether a reader takes the text back as this very path: not a comment, no blanks at its
// ends, nothing that reads as an address, a URL or a Windows drive.
bool readsBackAsPath(const QString &text) {
  return !text.isEmpty() && text == text.trimmed() && !text.startsWith(u'#') && !hasControl(text) &&
         !isAddress(text) && !isWindowsDrivePath(text) && !text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// The line naming `path` in a list in `listDir`: relative below it, else absolute, else (a
// name a reader would take otherwise) a "file://" URL. Empty for an address that cannot stand
// on one line.
QString listLine(const QString &path, const QString &listDir) {
  // Addresses, and Windows paths of lists made elsewhere (no such file here), stay as listed.
  if (isAddress(path) || isWindowsDrivePath(path)) return hasControl(path) || path != path.trimmed() ? QString() : path;
  const QString relative = PathForList(path, listDir);
  if (readsBackAsPath(relative)) return relative;
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (readsBackAsPath(absolute)) return absolute;
  return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
}

// The entries that can be written, with their lines.
std::vector<std::pair<const ListWriteEntry *, QString>> writable(const std::vector<ListWriteEntry> &entries,
                                                                  const QString &listDir, QStringList *skipped) {
  std::vector<std::pair<const ListWriteEntry *, QString>> out;
  out.reserve(entries.size());
  for (const ListWriteEntry &e : entries) {
    const QString line = listLine(e.path, listDir);
    if (line.isEmpty()) {
      if (skipped) *skipped << e.path;
      continue;
    }
    out.emplace_back(&e, line);
  }
  return out;
}

}  // namespace

QByteArray WriteM3U(const std::vector<ListWriteEntry> &entries, const QString &listDir, QStringList *skipped) {
  QString text = QStringLiteral("#EXTM3U\r\n");
  for (const auto &[e, path] : writable(entries, listDir, skipped)) {
    text += QStringLiteral("#EXTINF:") + lengthText(e->duration, "-1") + u',' + oneLine(e->title) + QLatin1String("\r\n");
    text += path + QLatin1String("\r\n");
  }
  return text.toUtf8();
}

QByteArray WritePLS(const std::vector<ListWriteEntry> &entries, const QString &listDir, QStringList *skipped) {
  QString text = QStringLiteral("[playlist]\r\n");
  int i = 0;
  for (const auto &[e, path] : writable(entries, listDir, skipped)) {
    ++i;
    // A title that is only the file name loses its extension; a tag title is kept whole.
    QString title = e->title;
    if (title == e->name) {
      const qsizetype dot = title.lastIndexOf(u'.');
      if (dot > 0) title.truncate(dot);
    }
    text += QStringLiteral("File%1=").arg(i) + path + QLatin1String("\r\n");
    text += QStringLiteral("Title%1=").arg(i) + oneLine(title) + QLatin1String("\r\n");
    text += QStringLiteral("Length%1=").arg(i) + lengthText(e->duration, "0") + QLatin1String("\r\n");
  }
  text += QStringLiteral("NumberOfEntries=%1\r\nVersion=2\r\n").arg(i);
  return text.toUtf8();
}

}  // namespace qx::playlist
