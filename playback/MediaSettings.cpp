/*
 * Keeps settings for media files in an XML document held in memory and finds them by a hash of
 * each file's first bytes. Load replaces the document from disk, the setters edit it through
 * setValue and FindOrAddNode, and those edits reach the disk only at Save. Keys come from
 * GetFileHash, which prefers one already known and otherwise has HashFiles read the file on a pool
 * thread within a time limit. An empty key means unknown: GetMediaNode then returns no element and
 * the setters store nothing.
 */
#include "playback/MediaSettings.h"

#include "core/SessionLog.h"
#include "platform/Files.h"
#include "platform/LateResult.h"
#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"
#include "playlist/PlayEntry.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>

namespace {
const char kRoot[] = "MEDIASETTINGS";
const char kMedia[] = "MEDIA";
}  // namespace

TMediaSettings::TMediaSettings(QString fileName, std::function<int()> cap,
                               std::function<bool()> keyingEnabled)
    : TMediaSettings([fileName = std::move(fileName)] { return fileName; }, std::move(cap), std::move(keyingEnabled)) {}

TMediaSettings::TMediaSettings(std::function<QString()> fileName, std::function<int()> cap,
                               std::function<bool()> keyingEnabled)
    : fileName_(std::move(fileName)), cap_(std::move(cap)), keyingEnabled_(std::move(keyingEnabled)) {
  resetDocument();
}

// Leaves an empty root rather than an empty document, since FindOrAddNode adds nothing and Save
// writes nothing when the root is missing.
void TMediaSettings::resetDocument() {
  doc_.reset();
  doc_.append_child(kRoot).append_attribute("app") = "Velvane";
}

void TMediaSettings::Load() {
  LogMsg("TMediaSettings.Load");
  const QString path = FileName();
  // A regular file only, within a bounded wait: a FIFO or /proc file in its place, or a link to a
  // share that stopped answering, would hold the read.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, qint64(1) << 30, qx::platform::kDataFileWaitMs);
  QByteArray bytes = read.bytes;
  // Only a definite answer that no file exists creates one; a read that timed out or failed writes
  // nothing here, because settings may still be there.
  if (read.answer == qx::platform::FileAnswer::Answered && !read.exists) {
    LogMsgW(QStringLiteral(" TMediaSettings.Load: GetStoreFileName = \"%1\"").arg(path));
    bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MEDIASETTINGS app=\"Velvane\"></MEDIASETTINGS>";
    qx::platform::writeFileAtomically(path, bytes);
  } else if (!read.ok()) {
    LogMsgW(QStringLiteral(" TMediaSettings.Load: \"%1\" %2").arg(path, read.why));
  }
  // Loading discards the old document. Empty bytes fail to parse too, so a read that gave none
  // also ends with a fresh root.
  const pugi::xml_parse_result result = doc_.load_buffer(bytes.constData(), size_t(bytes.size()));
  if (!result || !doc_.child(kRoot)) {
    // The file stays on disk as it is until the next save; a copy beside it (replacing an
    // older copy) keeps the user's settings past that save.
    LogMsgW(QStringLiteral(" Unable to read \"%1\": %2; per-file settings start empty")
                .arg(path, QString::fromUtf8(result.description())));
    // With no bytes there is nothing to keep, and writing them would replace an earlier copy with
    // an empty file.
    if (!bytes.isEmpty()) {
      const QString copy = path + QStringLiteral(".bad");
      QString error;
      if (qx::platform::writeFileAtomically(copy, bytes, &error))
        LogMsgW(QStringLiteral(" The unreadable file is kept as \"%1\"").arg(copy));
      else
        LogMsgW(QStringLiteral(" Unable to keep a copy as \"%1\": %2").arg(copy, error));
    }
    resetDocument();
  }
}

bool TMediaSettings::Save(QString *error) {
  LogMsg("TMediaSettings.Save");
  pugi::xml_node root = doc_.child(kRoot);
  if (!root) return true;
  const int cap = cap_ ? cap_() : 128;
  int count = Count();
  // Elements leave from the front, the oldest end: 130 held under a cap of 128 lose the first two.
  // A cap of 0 or less empties the store.
  while (count > qMax(cap, 0)) {
    root.remove_child(root.first_child());
    --count;
  }
  std::ostringstream out;
  doc_.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  const QString path = FileName();
  QString why;
  if (qx::platform::writeFileAtomically(path, QByteArray::fromStdString(out.str()), &why)) return true;
  LogMsgW(QStringLiteral(" Unable to save \"%1\": %2").arg(path, why));
  if (error) *error = why;
  return false;
}

void TMediaSettings::Clear() { resetDocument(); }

int TMediaSettings::Count() const {
  int n = 0;
  for (pugi::xml_node c = doc_.child(kRoot).first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

QString TMediaSettings::HashFile(const QString &path) {
  // A name that leads to a FIFO, device or file of /proc has no key: its read could block.
  QFile file;
  if (!qx::platform::openRegularFile(file, path)) return QString();
  // A shorter file is hashed whole, so empty files all share one key. A failed read can also
  // return no bytes, which is why the error is checked before hashing.
  const QByteArray head = file.read(32000);
  if (file.error() != QFileDevice::NoError) return QString();
  return QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Md5).toHex().toUpper());
}

QStringList TMediaSettings::HashFiles(const QStringList &paths, int waitMs) {
  if (paths.isEmpty()) return {};
  // On the media-read pool: a file that never answers holds one of its threads, never this one.
  bool refused = false;
  // The list is captured by value because the job may still be running after the wait has ended
  // and this function has returned.
  const std::optional<QStringList> keys = qx::platform::ReadWithin<QStringList>(
      [paths] {
        QStringList keys;
        for (const QString &path : paths) keys << HashFile(path);
        return keys;
      },
      waitMs, &refused);
  if (keys) return *keys;
  if (refused)
    LogMsgW(QStringLiteral(" TMediaSettings.HashFiles: %1; %2 keys not known: %3")
                .arg(QLatin1String(qx::platform::MediaReadRefusal()))
                .arg(paths.size())
                .arg(paths.join(QStringLiteral(", "))));
  else
    LogMsgW(QStringLiteral(" TMediaSettings.HashFiles: %1 keys not known within %2 ms (a file answers slowly): %3")
                .arg(paths.size())
                .arg(waitMs)
                .arg(paths.join(QStringLiteral(", "))));
  // One empty string per path keeps the result's positions matching `paths`.
  QStringList none;
  none.resize(paths.size());
  return none;
}

QString TMediaSettings::GetFileHash(TPlayEntry *entry, const QString &fallbackKey) {
  if (!entry) return QString();
  QString result = entry->MediaKey;
  // A fallback key is returned but not stored in the entry.
  if (result.isEmpty() && !fallbackKey.isEmpty()) result = fallbackKey;
  // A file that is not there (or is no regular file) has no key: HashFile tells, off this thread.
  if (!result.isEmpty() || !KeyingEnabled() || entry->IsAddress) return result;
  LogMsgW(QStringLiteral("+TMediaSettings.GetFileHash(%1)").arg(entry->FullPath));
  if (entry->FullPath.contains(QLatin1String("\\\\")) || entry->FullPath.contains(QLatin1String("//")))
    LogMsgW(QStringLiteral(" TMediaSettings.GetFileHash: Network path detected - \"%1\"").arg(entry->FullPath));
  result = HashFiles({entry->FullPath}).value(0);
  // Only a known key is stored, so after a timeout the next call tries again.
  if (!result.isEmpty()) entry->MediaKey = result;
  LogMsgW(QStringLiteral("-TMediaSettings.GetFileHash(%1)").arg(result));
  return result;
}

// Stores whole seconds since local midnight of 1 January 2000; midnight a day later gives 86400.
// The stamp plays no part in trimming, which goes by element order alone.
void TMediaSettings::stampUsed(pugi::xml_node node) {
  const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0));
  const double seconds = double(epoch.msecsTo(QDateTime::currentDateTime())) / 1000.0;
  const long long stamp = std::llrint(seconds);  // halves to even
  node.attribute("used") ? node.attribute("used").set_value(stamp)
                         : node.append_attribute("used").set_value(stamp);
}

// Never adds an element, but a hit changes its stamp, and the key lookup may wait for the file and
// fill the entry's MediaKey.
pugi::xml_node TMediaSettings::GetMediaNode(TPlayEntry *entry) {
  const QString key = GetFileHash(entry);
  if (key.isEmpty()) return {};
  const QByteArray k = key.toUtf8();
  for (pugi::xml_node c = doc_.child(kRoot).child(kMedia); c; c = c.next_sibling(kMedia)) {
    if (k == c.attribute("id").value()) {
      stampUsed(c);
      return c;
    }
  }
  return {};
}

// The returned node is a handle into doc_: use it at once, as a later trim, Load or Clear can
// destroy the element behind it.
pugi::xml_node TMediaSettings::FindOrAddNode(const QString &key) {
  pugi::xml_node root = doc_.child(kRoot);
  if (key.isEmpty() || !root) return {};
  const QByteArray k = key.toUtf8();
  pugi::xml_node node;
  for (pugi::xml_node c = root.child(kMedia); c; c = c.next_sibling(kMedia))
    if (k == c.attribute("id").value()) {
      node = c;
      break;
    }
  if (!node) {
    node = root.append_child(kMedia);
    node.append_attribute("id") = k.constData();
    // With a cap of 128 up to 1000 elements stay between saves; with 5000, 5000 do. The new
    // element sits last, and the loop stops before it could remove it.
    const int held = qMax(cap_ ? cap_() : 128, kMaxHeld);
    int count = Count();
    for (; count > held && root.first_child() != node; --count) root.remove_child(root.first_child());
  }
  stampUsed(node);
  return node;
}

// Reads without stamping or adding. An unknown key, a missing attribute and an empty one all give
// an empty string.
QString TMediaSettings::Value(const QString &key, const char *attribute) const {
  const QByteArray k = key.toUtf8();
  for (pugi::xml_node c = doc_.child(kRoot).child(kMedia); c; c = c.next_sibling(kMedia))
    if (k == c.attribute("id").value()) return QString::fromUtf8(c.attribute(attribute).value());
  return QString();
}

void TMediaSettings::setValue(const QString &key, const char *attribute, const QString &value) {
  pugi::xml_node node = FindOrAddNode(key);
  if (!node) return;
  pugi::xml_attribute a = node.attribute(attribute);
  // An empty value means remove, which leaves the element itself in place.
  if (value.isEmpty()) {
    if (a) node.remove_attribute(a);
    return;
  }
  if (!a) a = node.append_attribute(attribute);
  a.set_value(value.toUtf8().constData());
}

void TMediaSettings::SetPlayPos(const QString &key, std::int64_t ms) { setValue(key, "PlayPos", QString::number(ms)); }
void TMediaSettings::SetBCS(const QString &key, const QString &v) { setValue(key, "BCS", v); }
void TMediaSettings::SetZoom(const QString &key, const QString &v) { setValue(key, "Zoom", v); }
void TMediaSettings::SetAR(const QString &key, const QString &v) { setValue(key, "AR", v); }
void TMediaSettings::SetSoundDelay(const QString &key, const QString &v) { setValue(key, "SoundDelay", v); }
void TMediaSettings::SetSoundStream(const QString &key, const QString &v) { setValue(key, "SoundStream", v); }
void TMediaSettings::SetSoundStreamEx(const QString &key, const QString &v) { setValue(key, "SoundStreamEx", v); }
void TMediaSettings::SetSubsStream(const QString &key, const QString &v) { setValue(key, "SubsStream", v); }
void TMediaSettings::SetDuration(const QString &key, std::int64_t ms) { setValue(key, "dur", QString::number(ms)); }
// False is written as "0" rather than removed, so Value can tell a file marked intact from one not
// marked.
void TMediaSettings::SetBroken(const QString &key, bool broken) { setValue(key, "IsBroken", broken ? "1" : "0"); }
