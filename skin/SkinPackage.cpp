/*
 * Reads the members of a skin package from a folder or a ZIP archive behind one interface. Both
 * kinds test the name first; a folder then walks the disk part by part and returns an open file,
 * while an archive extracts the entry and returns it in a memory buffer. The answers on damage and
 * size explain an earlier open, so they are asked after it. ReadBounded turns either kind of
 * stream into bytes under a cap.
 */
#include "skin/SkinPackage.h"

#include "platform/Files.h"
#include "skin/SkinLog.h"
#include "skin/SkinXml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// The entry of `dir` named `name` (exact match first, then without regard to ASCII case).
QString FindEntryNoCase(const QString &dir, const QString &name) {
  // The exact name wins where a folder holds two entries differing only in case, and it saves
  // listing the folder.
  if (QFileInfo::exists(dir + u'/' + name)) return name;
  const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
  for (const QString &e : entries)
    if (SameSkinName(e, name)) return e;
  return {};
}

}  // namespace

bool IsSafeMemberName(const QString &name) {
  if (name.isEmpty() || IsSeparator(name[0])) return false;
  // Refuses drive forms such as "C:x" even without a separator; only ASCII letters count as
  // drives.
  if (name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128) return false;
  qsizetype start = 0;
  // The bound includes name.size() so that an empty last part is visited too: "a/" passes, while
  // "a//b" is refused for its empty middle part.
  while (start <= name.size()) {
    qsizetype end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const QStringView part = QStringView(name).mid(start, end - start);
    if (part == u".." || part == u"." || (part.isEmpty() && end < name.size())) return false;
    start = end + 1;
  }
  return true;
}

QByteArray ReadBounded(QIODevice &stream, qint64 maxBytes) {
  QByteArray out;
  if (!stream.isSequential()) {
    const qint64 left = stream.size() - stream.pos();
    // The reported size is only a hint for the allocation, clamped so that neither a negative nor
    // a huge value reaches reserve.
    out.reserve(qsizetype(std::clamp<qint64>(left, 0, maxBytes)));
  }
  char chunk[65536];
  while (out.size() < maxBytes) {
    const qint64 n = stream.read(chunk, std::min<qint64>(qint64(sizeof chunk), maxBytes - out.size()));
    // End of data and a read error both stop here; the bytes read so far are returned.
    if (n <= 0) break;
    out.append(chunk, qsizetype(n));
  }
  return out;
}

std::unique_ptr<QIODevice> TStreamPack::OpenMember(const QString &) { return nullptr; }

QByteArray TStreamPack::ReadMember(const QString &name) {
  std::unique_ptr<QIODevice> s = OpenMember(name);
  return s ? ReadBounded(*s, 1ll << 30) : QByteArray();
}

bool TStreamPack::MemberDamaged(const QString &) { return false; }

qint64 TStreamPack::MemberTooLarge(const QString &) { return 0; }

TDirStrPack::TDirStrPack(const QString &folder) : FFolder(folder) {}

std::unique_ptr<QIODevice> TDirStrPack::OpenMember(const QString &name) {
  if (!IsSafeMemberName(name)) {
    SkinLog(QStringLiteral("!skin folder: member name \"%1\" refused").arg(name));
    return nullptr;
  }
  // Walk the parts so that every level is matched without regard to case.
  QString path = FFolder;
  while (path.size() > 1 && IsSeparator(path.back())) path.chop(1);
  const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
  for (const QString &part : parts) {
    const QString found = FindEntryNoCase(path, part);
    // Also ends the walk for a name with a trailing separator, whose last part is empty.
    if (found.isEmpty()) return nullptr;
    path += u'/' + found;
  }
  // Only a regular file: a FIFO, a device or a file of /proc would block the read for good.
  auto file = std::make_unique<QFile>();
  QString why;
  if (!qx::platform::openRegularFile(*file, path, &why)) {
    // Naming a folder gives no stream and no log line; other failures are logged with their
    // reason.
    if (!QFileInfo(path).isDir()) SkinLog(QStringLiteral("!skin folder: \"%1\" %2").arg(name, why));
    return nullptr;
  }
  // Judged by its size before anything is read: a huge (even sparse) file costs seconds to read.
  if (file->size() > MaxMemberBytes) {
    SkinLog(QStringLiteral("!skin folder: \"%1\" is %2 bytes, over the limit of %3 bytes")
                .arg(name)
                .arg(file->size())
                .arg(MaxMemberBytes));
    // Kept as the caller spelled it, and MemberTooLarge compares exactly, so ask with the same
    // string that was opened.
    FTooLarge << name;
    return nullptr;
  }
  return file;
}

qint64 TDirStrPack::MemberTooLarge(const QString &name) { return FTooLarge.contains(name) ? MaxMemberBytes : 0; }

TZIPStrPack::TZIPStrPack(QIODevice *stream) { FZip.Scan(stream); }

TZIPStrPack::TZIPStrPack(std::unique_ptr<QIODevice> ownedStream) : FOwned(std::move(ownedStream)) {
  if (FOwned && !FOwned->isOpen()) FOwned->open(QIODevice::ReadOnly);
  FZip.Scan(FOwned.get());
}

// Clears the archive while an owned stream still exists; members are destroyed only after this
// body.
TZIPStrPack::~TZIPStrPack() { FZip.Clear(); }

std::unique_ptr<QIODevice> TZIPStrPack::OpenMember(const QString &name) {
  auto buffer = std::make_unique<QBuffer>();
  if (IsSafeMemberName(name)) {
    const int index = FZip.IndexOf(name.toUtf8());
    // A missing entry or a failed extraction leaves the buffer empty; MemberDamaged tells the two
    // apart.
    if (index >= 0 && FZip.Extract(index)) buffer->setData(FZip.Entries()[std::size_t(index)].Data);
  } else {
    SkinLog(QStringLiteral("!skin archive: member name \"%1\" refused").arg(name));
  }
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

bool TZIPStrPack::MemberDamaged(const QString &name) {
  if (!IsSafeMemberName(name)) return false;
  const int index = FZip.IndexOf(name.toUtf8());
  if (index < 0) return false;
  const TZIPEntry &e = FZip.Entries()[std::size_t(index)];
  // False until an extraction was tried, which is why OpenMember has to come first.
  return e.Extracted && e.Failed;
}

qint64 TZIPStrPack::MemberTooLarge(const QString &name) {
  if (!IsSafeMemberName(name)) return 0;
  const int index = FZip.IndexOf(name.toUtf8());
  if (index < 0) return 0;
  const qint64 limit = FZip.Limits().MaxMemberSize;
  // Judged by the size recorded for the entry, so it needs no extracted data.
  return FZip.Entries()[std::size_t(index)].UncompressedSize > std::uint64_t(limit) ? limit : 0;
}
