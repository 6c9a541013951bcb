/*
 * Turns the mount table into the list of drives and finds the drive that holds a folder.
 * ListDrives reads the table, gathers the volume labels, has ParseMounts cut the lines and
 * ClassifyDrive sort each mount that is not below a system folder, then keeps the kinds that count
 * as drives. Labels and mounts meet through the kernel's device name, so kernelName has to resolve
 * a mount's device to the same name that the label links point to. Nothing is kept between calls.
 */
#include "openwindows/Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace qx::openwindows {

namespace {

// Undoes the octal escapes of the mount table ("\040" is a blank, "\134" a backslash).
QString unescape(const QByteArray &field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // An escape needs three characters after the backslash; a shorter or non-octal tail is kept as
    // it stands.
    if (c == '\\' && i + 3 < field.size()) {
      const QByteArray oct = field.mid(i + 1, 3);
      bool ok = oct.size() == 3;
      for (char d : oct) ok = ok && d >= '0' && d <= '7';
      if (ok) {
        // "040" is 4 * 8 = 32, a blank. The mask keeps values above 255 to one byte.
        out.append(static_cast<char>(oct.toInt(nullptr, 8) & 0xFF));
        i += 3;
        continue;
      }
    }
    out.append(c);
  }
  // Decoded only once all bytes are together, since a character of several bytes may come as
  // several escapes.
  return QString::fromUtf8(out);
}

// A file that cannot be opened gives an empty array, which equals neither "5" nor "1" in
// ClassifyDrive, so a missing attribute decides nothing. Trimming takes off the line end that
// would spoil those comparisons.
QByteArray readSmall(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.read(64).trimmed();
}

bool isRemoteFs(const QString &t) {
  static const QSet<QString> remote = {
      QStringLiteral("nfs"),        QStringLiteral("nfs4"),       QStringLiteral("cifs"),
      QStringLiteral("smb3"),       QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
      QStringLiteral("afs"),        QStringLiteral("ceph"),       QStringLiteral("glusterfs"),
      QStringLiteral("9p"),         QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.davfs2"),
      QStringLiteral("davfs"),      QStringLiteral("fuse.rclone"), QStringLiteral("fuse.gvfsd-fuse")};
  return remote.contains(t);
}

// The kernel's name of a device path: /dev/mapper/x and /dev/disk/by-*/x are links to it.
QString kernelName(const QString &device) {
  // The canonical path is empty when the device does not exist; the name is then taken from the
  // path as given.
  const QString canonical = QFileInfo(device).canonicalFilePath();
  return QFileInfo(canonical.isEmpty() ? device : canonical).fileName();
}

bool below(const QString &root, const char *top) {
  const QString t = QLatin1String(top);
  // The slash keeps "/devices" from counting as below "/dev".
  return root == t || root.startsWith(t + QLatin1Char('/'));
}

}  // namespace

QList<MountLine> ParseMounts(const QByteArray &text) {
  QList<MountLine> out;
  for (const QByteArray &line : text.split('\n')) {
    // The line is split before the escapes are undone: a blank inside a folder name is still
    // "\040" here and cannot cut the field in two.
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() < 3 || f[0].isEmpty()) continue;
    out.append({unescape(f[0]), unescape(f[1]), QString::fromUtf8(f[2])});
  }
  return out;
}

DriveKind ClassifyDrive(const MountLine &m, const DeviceInfoPlaces &places) {
  // The file system is tested first because a network share has no block device to look up below.
  if (isRemoteFs(m.fsType)) return DriveKind::Remote;
  if (m.fsType == QLatin1String("iso9660") || m.fsType == QLatin1String("udf")) return DriveKind::Optical;
  if (m.fsType == QLatin1String("tmpfs") || m.fsType == QLatin1String("ramfs"))
    return m.root == QLatin1String("/") ? DriveKind::Fixed : DriveKind::Ram;
  // Package images (snaps and the like) are mounted read-only from loop devices: not drives.
  if (m.fsType == QLatin1String("squashfs")) return DriveKind::Other;
  if (!m.device.startsWith(QLatin1String("/dev/")))
    return m.root == QLatin1String("/") ? DriveKind::Fixed : DriveKind::Other;
  const QString name = kernelName(m.device);
  if (name.startsWith(QLatin1String("fd"))) return DriveKind::Floppy;
  if (name.startsWith(QLatin1String("ram")) || name.startsWith(QLatin1String("zram"))) return DriveKind::Ram;
  if (name.startsWith(QLatin1String("sr"))) return DriveKind::Optical;
  const QString entry = places.sysBlock + QLatin1Char('/') + name;
  if (!QFileInfo::exists(entry)) return m.root == QLatin1String("/") ? DriveKind::Fixed : DriveKind::Other;
  // A partition's disk is the folder above it in the device tree.
  QString disk = entry;
  if (QFileInfo::exists(entry + QStringLiteral("/partition"))) {
    // The entry in sysBlock may be a link, so it is resolved before going up: sda1 leads to
    // .../sda/sda1 and its parent .../sda. The parent is taken only if it has a "removable" file;
    // otherwise the entry itself is asked.
    const QString real = QFileInfo(entry).canonicalFilePath();
    const QString parent = QFileInfo(real.isEmpty() ? entry : real).absolutePath();
    if (QFileInfo::exists(parent + QStringLiteral("/removable"))) disk = parent;
  }
  // Tested before the removable flag, since a CD drive usually reports that as 1 too and would end
  // as Removable.
  if (readSmall(disk + QStringLiteral("/device/type")) == "5") return DriveKind::Optical;
  if (readSmall(disk + QStringLiteral("/removable")) == "1") return DriveKind::Removable;
  return DriveKind::Fixed;
}

QList<DriveItem> ListDrives(const DeviceInfoPlaces &places) {
  QByteArray table;
  {
    QFile f(places.mounts);
    // The mount table is a few kilobytes; a bound keeps a strange one from taking the memory.
    if (f.open(QIODevice::ReadOnly)) table = f.read(4 << 20);
  }
  // Labels by the kernel name of the device their link points to ("\x20" escapes undone).
  QHash<QString, QString> labels;
  const QDir byLabel(places.byLabel);
  // QDir::System is needed because the links lead to device files, which QDir::Files alone leaves
  // out.
  for (const QFileInfo &link : byLabel.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    QString label = link.fileName();
    QByteArray raw = label.toUtf8(), decoded;
    for (qsizetype i = 0; i < raw.size(); ++i) {
      // Four characters make one byte: "My\x20Disk" becomes "My Disk". A tail that is not
      // hexadecimal is copied unchanged.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
        bool ok = false;
        const int v = raw.mid(i + 2, 2).toInt(&ok, 16);
        if (ok) {
          decoded.append(static_cast<char>(v));
          i += 3;
          continue;
        }
      }
      decoded.append(raw[i]);
    }
    labels.insert(QFileInfo(link.symLinkTarget()).fileName(), QString::fromUtf8(decoded));
  }

  QList<DriveItem> out;
  QSet<QString> roots;
  for (const MountLine &m : ParseMounts(table)) {
    if (below(m.root, "/proc") || below(m.root, "/sys") || below(m.root, "/dev") || below(m.root, "/run/user")) continue;
    const DriveKind kind = ClassifyDrive(m, places);
    QString label;
    switch (kind) {
      case DriveKind::Optical:
        label = QStringLiteral("CD-ROM");
        break;
      case DriveKind::Fixed:
      case DriveKind::Removable:
      case DriveKind::Remote:
        label = m.device.startsWith(QLatin1String("/dev/")) ? labels.value(kernelName(m.device)) : QString();
        break;
      default:
        // Goes on with the next mount, not just out of the switch: this kind gets no item.
        continue;
    }
    const DriveItem item{m.root, QStringLiteral("[") + m.root + QStringLiteral("]  ") + label, kind};
    // A folder mounted over again shows what was mounted last.
    if (roots.contains(m.root)) {
      // The item is replaced where it stands, so the folder keeps the place of its first mount in
      // the list.
      for (DriveItem &d : out)
        if (d.root == m.root) d = item;
      continue;
    }
    roots.insert(m.root);
    out.append(item);
  }
  return out;
}

int DriveIndexOf(const QList<DriveItem> &items, const QString &folder) {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < items.size(); ++i) {
    const QString &root = items[i].root;
    // The closing slash keeps "/media/ab" out of a drive at "/media/a"; "/" already ends in one
    // and must not become "//".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // For "/media/usb/films" both "/" (length 1) and "/media/usb" (length 10) fit, and the longer
    // one wins.
    if ((folder == root || folder.startsWith(prefix)) && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace qx::openwindows
