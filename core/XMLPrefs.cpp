/*
 * Keeps the settings as a pugixml tree and maps dotted keys to attributes in it. The typed getters
 * fetch text through ReadRaw and convert it with the Parse functions, and the typed setters turn a
 * value into text and pass it to WriteRaw, which mends missing elements. Loading tries the bytes
 * as they are and then once more with bare attribute values quoted; saving stamps the root,
 * serialises the tree and replaces the file. One recursive mutex guards the tree, the file name,
 * the root name and the flags, and reads and writes do nothing until the store is bound or loaded
 * from data.
 */
#include "core/XMLPrefs.h"

#include "core/SessionLog.h"
#include "core/VersionInfo.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <sstream>

namespace {

bool sameName(const char *a, const QByteArray &b) {
  return qstricmp(a, b.constData()) == 0;
}

// First element below `node` (depth first, document order) whose path below `node` matches
// parts[i..] without regard to case.
pugi::xml_node findPath(pugi::xml_node node, const QList<QByteArray> &parts, int i) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !sameName(child.name(), parts[i])) continue;
    if (i + 1 == parts.size()) return child;
    // A match whose subtree lacks the rest of the path does not end the search. With two Codecs
    // elements of which only the second has a Video child, "Codecs.Video" is still found.
    if (pugi::xml_node found = findPath(child, parts, i + 1)) return found;
  }
  return pugi::xml_node();
}

QList<QByteArray> splitPath(const QString &dottedPath) {
  QList<QByteArray> parts;
  // Empty parts are kept, so a path such as "A..B" contains a part that matches no element name
  // and finds nothing.
  for (const QString &p : dottedPath.split(QLatin1Char('.'))) parts.append(p.toUtf8());
  return parts;
}

// Integer text: optional sign and decimal digits, or "$hex" / "0xhex".
qint64 parseInteger(const QString &raw, bool *ok, bool narrow) {
  const QString text = raw.trimmed();
  bool good = false, hex = false;
  qint64 value = 0;
  if (text.startsWith(QLatin1Char('$'))) {
    // The digits are read as a signed 64-bit number, so a hexadecimal value above the largest
    // qint64 fails instead of turning negative.
    value = text.mid(1).toLongLong(&good, 16);
    hex = true;
  } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    value = text.mid(2).toLongLong(&good, 16);
    hex = true;
  } else if (!text.isEmpty() && (text.front().isDigit() || text.front() == QLatin1Char('-') ||
                               text.front() == QLatin1Char('+')))
    value = text.toLongLong(&good, 10);
  // Hexadecimal up to 32 bits is a bit pattern: "$FFFFFFFF" is -1.
  if (good && narrow && hex && value > INT32_MAX && value <= qint64(UINT32_MAX))
    value = qint32(quint32(value));
  // What is still out of range is rejected, not cut to 32 bits: "2147483648" and "$100000000" both
  // fail and read as 0.
  if (good && narrow && (value < INT32_MIN || value > INT32_MAX)) good = false;
  if (ok) *ok = good;
  return good ? value : 0;
}

// Quotes attribute values written without quotes (name=value) so the parser accepts them.
QByteArray quoteBareAttributes(const QByteArray &in) {
  // Rebuilds the text in one pass, so that <Skin Name=Blue/> becomes <Skin Name="Blue"/>. Text
  // outside tags and values already in quotes come out unchanged, which lets parseInto compare
  // input and output to see whether anything was mended.
  QByteArray out;
  out.reserve(in.size() + 64);
  const qsizetype n = in.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = in[i];
    if (c != '<') {
      out.append(c);
      ++i;
      continue;
    }
    // Comments, declarations, CDATA and processing instructions are copied as they stand.
    if (in.mid(i, 4) == "<!--") {
      // A comment ends at "-->" and may contain '>' before that, so it has to be handled ahead of
      // the general case below, which stops at the first '>'. An unterminated comment is copied to
      // the end of the input.
      const qsizetype end = in.indexOf("-->", i + 4);
      const qsizetype stop = end < 0 ? n : end + 3;
      out.append(in.mid(i, stop - i));
      i = stop;
      continue;
    }
    if (i + 1 < n && (in[i + 1] == '?' || in[i + 1] == '!' || in[i + 1] == '/')) {
      const qsizetype end = in.indexOf('>', i);
      const qsizetype stop = end < 0 ? n : end + 1;
      out.append(in.mid(i, stop - i));
      i = stop;
      continue;
    }
    // A start tag: copy it, quoting bare values.
    while (i < n && in[i] != '>') {
      // The closing '>' is not consumed in this loop; the outer loop copies it as an ordinary
      // character.
      const char t = in[i];
      if (t == '"' || t == '\'') {
        // A quoted value is copied whole, so a '>' or '=' inside it neither ends the tag nor
        // starts a bare value.
        const qsizetype end = in.indexOf(t, i + 1);
        const qsizetype stop = end < 0 ? n : end + 1;
        out.append(in.mid(i, stop - i));
        i = stop;
        continue;
      }
      out.append(t);
      ++i;
      if (t != '=') continue;
      while (i < n && (in[i] == ' ' || in[i] == '\t' || in[i] == '\r' || in[i] == '\n'))
        out.append(in[i++]);
      // A value that has its quotes goes back to the top of the tag loop, where the quoted case
      // copies it.
      if (i >= n || in[i] == '"' || in[i] == '\'') continue;
      out.append('"');
      // A slash ends the value only when '>' follows: Path=/a/b/> gives "/a/b" and leaves the "/>"
      // to close the element.
      while (i < n && in[i] != ' ' && in[i] != '\t' && in[i] != '\r' && in[i] != '\n' &&
             in[i] != '>' && !(in[i] == '/' && i + 1 < n && in[i + 1] == '>')) {
        // A quote or '<' inside the value would break the quoted form, so both are escaped. An '&'
        // stays as it is, which keeps character references already in the text working.
        if (in[i] == '"')
          out.append("&quot;");
        else if (in[i] == '<')
          out.append("&lt;");
        else
          out.append(in[i]);
        ++i;
      }
      out.append('"');
    }
  }
  return out;
}

constexpr unsigned kParseOptions = pugi::parse_default;  // comments and declarations dropped

bool parseInto(pugi::xml_document &doc, const QByteArray &xml, QString *error) {
  doc.reset();
  pugi::xml_parse_result r = doc.load_buffer(xml.constData(), size_t(xml.size()), kParseOptions);
  if (r) return true;
  // Taken from the first attempt, because its offset counts in the caller's bytes; the mended copy
  // has extra quotes and other offsets.
  const QString firstError = QString::fromUtf8(r.description()) +
                             QStringLiteral(" at offset %1").arg(qint64(r.offset));
  doc.reset();
  const QByteArray fixed = quoteBareAttributes(xml);
  if (fixed != xml && doc.load_buffer(fixed.constData(), size_t(fixed.size()), kParseOptions))
    return true;
  // A failed parse can leave part of a tree behind, so the document is emptied before failure is
  // reported.
  doc.reset();
  if (error) *error = firstError;
  return false;
}

void setAttr(pugi::xml_node element, const QString &name, const QString &text) {
  // An attribute found in another letter case is reused and keeps its spelling: storing "skin"
  // updates an existing "Skin" and adds no second one.
  pugi::xml_attribute a = CXMLPrefs::FindAttribute(element, name);
  if (!a) a = element.append_attribute(name.toUtf8().constData());
  a.set_value(text.toUtf8().constData());
}

}  // namespace

CXMLPrefs::CXMLPrefs() = default;
CXMLPrefs::~CXMLPrefs() = default;

// --- Document helpers ---------------------------------------------------------------------

pugi::xml_node CXMLPrefs::FindElement(pugi::xml_node root, const QString &dottedPath) {
  if (!root || dottedPath.isEmpty()) return root;
  return findPath(root, splitPath(dottedPath), 0);
}

pugi::xml_attribute CXMLPrefs::FindAttribute(pugi::xml_node element, const QString &name) {
  const QByteArray n = name.toUtf8();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
    if (sameName(a.name(), n)) return a;
  return pugi::xml_attribute();
}

pugi::xml_node CXMLPrefs::RootElement() const {
  const QByteArray name = m_rootName.toUtf8();
  // A top element with another name counts as no root at all, so reads then come back empty.
  for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && sameName(n.name(), name)) return n;
  return pugi::xml_node();
}

bool CXMLPrefs::SplitKey(const QString &key, QString *elementPath, QString *attribute) {
  const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
  // The first test refuses "Skin" (no dot, -1) and ".Skin" (dot at 0), the second refuses
  // "FrontEnd." with no attribute after the dot.
  if (dot <= 0 || dot == key.size() - 1) return false;
  *elementPath = key.left(dot);
  *attribute = key.mid(dot + 1);
  return true;
}

// --- Loading and saving ------------------------------------------------------------------

void CXMLPrefs::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Unsaved changes are dropped here; unlike LoadPrefsFromFile, this does not write the old file
  // first.
  m_doc.reset();
  m_fileName.clear();
  m_rootName = QStringLiteral("APP");
  m_fromResource = false;
  m_noStamp = false;
}

namespace {
// Far above any settings document the player writes; a larger file is not one of them.
constexpr qint64 kMaxSettingsFileBytes = qint64(512) << 20;
}  // namespace

bool CXMLPrefs::LoadPrefsFromFile(const QString &fileName, const QString &rootName,
                                  QString *error) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Has to come before the root name changes, because the version stamp looks up the root by the
  // old name. A failed save is logged but does not stop the load.
  if (!m_fileName.isEmpty()) SaveLocked(QString(), nullptr);
  m_rootName = rootName;
  m_doc.reset();
  // What an earlier run could not save, while it waits to be written back, is what it holds.
  const QString source = qx::platform::keptCopyToRead(fileName);
  // Read through the module for the user's files: only a regular file is read (a FIFO, device or
  // /proc file in its place, also behind a link, would block), within a bounded wait.
  const qx::platform::TUserFileRead read =
      qx::platform::ReadUserFile(source, kMaxSettingsFileBytes, qx::platform::kDataFileWaitMs);
  // Only a definite answer that there is no file skips this block and leaves an empty, bound
  // document. Anything else must be read and parsed, or the store is unbound, so that a later save
  // without a name cannot overwrite a file whose content was never taken in.
  if (read.answer != qx::platform::FileAnswer::Answered || read.exists) {
    if (!read.ok()) {
      if (error) *error = fileName + QLatin1Char(' ') + read.why;
      m_fileName.clear();
      return false;
    }
    if (!parseInto(m_doc, read.bytes, error)) {
      m_fileName.clear();
      return false;
    }
  }
  // Bound to the name asked for even when the text came from the kept copy, so the next save goes
  // to the real place.
  m_fileName = fileName;
  return true;
}

bool CXMLPrefs::LoadFromData(const QByteArray &xml, const QString &rootName, QString *error) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_rootName = rootName;
  if (!parseInto(m_doc, xml, error)) return false;
  // Makes the store usable without a file. Binding to a file later does not reset the flag;
  // Clear() does.
  m_fromResource = true;
  return true;
}

bool CXMLPrefs::LoadFromResource(const QString &resourcePath, const QString &rootName,
                                 QString *error) {
  QFile f(resourcePath);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1").arg(resourcePath);
    return false;
  }
  return LoadFromData(f.readAll(), rootName, error);
}

QByteArray CXMLPrefs::ToXml() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::ostringstream os;
  // pugixml's own declaration is switched off because a fixed one with a CR LF line end is put in
  // front below.
  m_doc.save(os, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  QByteArray body = QByteArray::fromStdString(os.str());
  // Attribute texts hold line breaks only as character references, so every raw line feed
  // here is a layout line end.
  body.replace("\n", "\r\n");
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body;
}

bool CXMLPrefs::Save(const QString &fileName, QString *error) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return SaveLocked(fileName, error);
}

bool CXMLPrefs::SaveLocked(const QString &fileName, QString *error) {
  // An unbound store takes the given name as its own, and keeps it even if the write below fails.
  // A store that is already bound writes a copy to the given name and stays with its old file.
  if (m_fileName.isEmpty()) {
    if (fileName.isEmpty()) return true;
    m_fileName = fileName;
  }
  const QString target = fileName.isEmpty() ? m_fileName : fileName;
  if (!m_noStamp) {
    // The stamp is put into the document in memory, so GetRootAttribute returns the new values
    // afterwards, whether or not the write succeeds.
    if (pugi::xml_node root = RootElement()) {
      const CVersionInfo &v = ProgramVersion();
      setAttr(root, QStringLiteral("version"), v.Expand(QStringLiteral("{maj}.{min}{ri}")));
      setAttr(root, QStringLiteral("build"), v.Expand(QStringLiteral("{b}")));
    }
  }
  QString why;
  if (qx::platform::writePrivateFileAtomically(target, ToXml(), &why)) return true;
  LogMsgW(QStringLiteral("!CXMLPrefs.Save: cannot write %1: %2").arg(target, why));
  if (error) *error = why;
  return false;
}

QString CXMLPrefs::FileName() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_fileName;
}
bool CXMLPrefs::FromResource() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_fromResource;
}
QString CXMLPrefs::RootName() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_rootName;
}
void CXMLPrefs::SetRootName(const QString &name) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_rootName = name;
}
bool CXMLPrefs::NoStamp() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_noStamp;
}
void CXMLPrefs::SetNoStamp(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_noStamp = on;
}
bool CXMLPrefs::IsUsable() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_fromResource || !m_fileName.isEmpty();
}

// --- Reading --------------------------------------------------------------------------------

QString CXMLPrefs::ReadRaw(const QString &key, bool *found) const {
  *found = false;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!m_fromResource && m_fileName.isEmpty()) return QString();
  QString path, attr;
  if (!SplitKey(key, &path, &attr)) return QString();
  const pugi::xml_node element = FindElement(RootElement(), path);
  if (!element || element == RootElement()) return QString();
  const pugi::xml_attribute a = FindAttribute(element, attr);
  // An attribute that is present but empty still counts as found, which is how KeyExists tells it
  // from a missing one when both read as "".
  if (!a) return QString();
  *found = true;
  return QString::fromUtf8(a.value());
}

QString CXMLPrefs::GetString(const QString &key) const {
  bool found;
  return ReadRaw(key, &found);
}

int CXMLPrefs::GetInteger(const QString &key) const {
  bool found;
  return ParseInteger(ReadRaw(key, &found), nullptr);
}

// The cast loses nothing, since the narrow reading has already refused values outside 32 bits.
int CXMLPrefs::ParseInteger(const QString &text, bool *ok) { return int(parseInteger(text, ok, true)); }

qint64 CXMLPrefs::ParseInt64(const QString &text, bool *ok) { return parseInteger(text, ok, false); }

qint64 CXMLPrefs::GetInt64(const QString &key) const {
  bool found;
  return ParseInt64(ReadRaw(key, &found), nullptr);
}

// Only the first character counts and blanks are not trimmed: "0" and "01" are false, "1" and " 0"
// are true.
bool CXMLPrefs::ParseBool(const QString &text) { return !text.isEmpty() && text.front() != QLatin1Char('0'); }

bool CXMLPrefs::GetBool(const QString &key) const {
  bool found;
  return ParseBool(ReadRaw(key, &found));
}

double CXMLPrefs::ParseFloat(const QString &text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

double CXMLPrefs::GetFloat(const QString &key) const {
  bool found;
  return ParseFloat(ReadRaw(key, &found));
}

bool CXMLPrefs::KeyExists(const QString &key) const {
  bool found;
  ReadRaw(key, &found);
  return found;
}

QString CXMLPrefs::GetRootAttribute(const QString &name) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!m_fromResource && m_fileName.isEmpty()) return QString();
  const pugi::xml_node root = RootElement();
  if (!root) return QString();
  return QString::fromUtf8(FindAttribute(root, name).value());
}

// --- Writing --------------------------------------------------------------------------------

void CXMLPrefs::WriteRaw(const QString &key, const QString &text, bool saveNow) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // A write to an unusable store is dropped without a log entry, in the same state in which
  // ReadRaw finds nothing.
  if (!m_fromResource && m_fileName.isEmpty()) return;
  QString path, attr;
  if (!SplitKey(key, &path, &attr)) {
    LogMsgW(QStringLiteral("!CXMLPrefs: the settings key \"%1\" names no attribute").arg(key));
    return;
  }
  pugi::xml_node root = RootElement();
  // This is the normal case after binding to a file that did not exist: the first write creates
  // the root.
  if (!root) {
    root = m_doc.append_child(m_rootName.toUtf8().constData());
    LogMsgW(QStringLiteral("!CXMLPrefs: settings had no root element, created \"%1\"").arg(m_rootName));
  }
  pugi::xml_node element = FindElement(root, path);
  if (!element) {
    // Mend the document: create the missing part of the element path.
    const QStringList parts = path.split(QLatin1Char('.'));
    // `have` is the number of leading parts that exist, tried from the longest down; the full path
    // has just failed. For "Codecs.Video.XVID" with only Codecs present, 2 fails, 1 finds Codecs,
    // and the loop below appends Video and XVID to it.
    qsizetype have = parts.size() - 1;
    pugi::xml_node parent;
    for (; have > 0; --have) {
      parent = FindElement(root, parts.mid(0, have).join(QLatin1Char('.')));
      if (parent) break;
    }
    // Not even the first part exists; `have` is 0 here, so the whole path is created below the
    // root.
    if (!parent) parent = root;
    for (qsizetype i = have; i < parts.size(); ++i)
      parent = parent.append_child(parts[i].toUtf8().constData());
    element = parent;
    LogMsgW(QStringLiteral("!CXMLPrefs: settings element \"%1\" was missing and has been created").arg(path));
  }
  setAttr(element, attr, text);
  // The lock is already held, and SaveLocked takes it again through ToXml, so the mutex must be
  // recursive. A failed save shows only in the log.
  if (saveNow) SaveLocked(QString(), nullptr);
}

void CXMLPrefs::StoreString(const QString &key, const QString &value, bool saveNow) {
  WriteRaw(key, value, saveNow);
}

void CXMLPrefs::StoreBool(const QString &key, bool value, bool saveNow) {
  WriteRaw(key, value ? QStringLiteral("1") : QStringLiteral("0"), saveNow);
}

void CXMLPrefs::StoreInt64(const QString &key, qint64 value, bool saveNow) {
  WriteRaw(key, QString::number(value), saveNow);
}
