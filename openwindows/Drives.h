#pragma once
// The drive box of the own open window: the mounted volumes of the system, sorted into the
// kinds a user thinks of as drives (fixed, removable, optical, remote), read from the kernel's
// mount table and its block-device information. Pseudo file systems, RAM disks, floppies and
// package images are left out. Widget-free; reads files only, never stats a mount, so a dead
// network share or a vanished disc cannot block the window.
#include <QByteArray>
#include <QList>
#include <QString>

namespace qx::openwindows {

enum class DriveKind { Fixed, Removable, Optical, Remote, Floppy, Ram, Other };

// One line of the mount table: the source device, the folder it is mounted on, its file system.
struct MountLine {
  QString device;
  QString root;
  QString fsType;
};

// The lines of a mount table in the format of /proc/self/mounts ("\040"-style escapes undone).
// Lines with fewer than three fields are skipped; the reader never fails.
QList<MountLine> ParseMounts(const QByteArray &text);

// Where the system's device information lives; tests point these at folders of their own.
struct DeviceInfoPlaces {
  QString mounts = QStringLiteral("/proc/self/mounts");
  QString sysBlock = QStringLiteral("/sys/class/block");
  QString byLabel = QStringLiteral("/dev/disk/by-label");
};

// The kind of a mounted volume: remote by its file system; for a block device the disk's
// "removable" flag and its SCSI type (5 is a CD/DVD drive) decide, "sr*" is optical, "fd*" a
// floppy, "ram*"/"zram*" RAM; tmpfs and ramfs are RAM; "/" is always fixed (the system's own
// drive, even on an overlay); anything else is Other.
DriveKind ClassifyDrive(const MountLine &m, const DeviceInfoPlaces &places);

// One item of the drive box.
struct DriveItem {
  QString root;   // the folder the item goes to
  QString text;   // "[root]  label", or "[root]  CD-ROM" for an optical drive
  DriveKind kind;
};

// The drive box's items in mount-table order, one per folder: fixed, removable and remote
// volumes with their labels (empty when none is known), optical drives as "CD-ROM"; every
// other kind, and mounts below /proc, /sys, /dev and /run, are left out.
QList<DriveItem> ListDrives(const DeviceInfoPlaces &places = DeviceInfoPlaces());

// The index of the item holding `folder` (the longest root that contains it), -1 when none.
int DriveIndexOf(const QList<DriveItem> &items, const QString &folder);

}  // namespace qx::openwindows
