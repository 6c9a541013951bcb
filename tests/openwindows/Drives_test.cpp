// The drive box of the own open window, read from a mount table and a device tree laid out
// as the kernel lays out /sys/class/block (partitions are links into their disk's folder).
#include "openwindows/Drives.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qx::openwindows;

namespace {

class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString root = qxtest::freshDir(QStringLiteral("drives"));
    places.mounts = root + QStringLiteral("/mounts");
    places.sysBlock = root + QStringLiteral("/class/block");
    places.byLabel = root + QStringLiteral("/by-label");
    devices = root + QStringLiteral("/devices");
    QDir().mkpath(places.sysBlock);
    QDir().mkpath(places.byLabel);
    // sda: a fixed disk; sdb: a USB stick; sdc: a DVD drive known only by its SCSI type.
    disk(QStringLiteral("sda"), "0", "0", {QStringLiteral("sda1"), QStringLiteral("sda2")});
    disk(QStringLiteral("sdb"), "1", "0", {QStringLiteral("sdb1")});
    disk(QStringLiteral("sdc"), "1", "5", {});
    disk(QStringLiteral("vda"), "0", "0", {});
    label(QStringLiteral("MY\\x20STICK"), QStringLiteral("sdb1"));
    label(QStringLiteral("DATA"), QStringLiteral("sda2"));
  }

  // A disk folder with its flags and partitions, linked from the class folder as the kernel does.
  void disk(const QString &name, const char *removable, const char *type, const QStringList &parts) {
    const QString dir = devices + QLatin1Char('/') + name;
    QDir().mkpath(dir + QStringLiteral("/device"));
    qxtest::writeFile(dir + QStringLiteral("/removable"), removable);
    qxtest::writeFile(dir + QStringLiteral("/device/type"), type);
    ASSERT_TRUE(QFile::link(dir, places.sysBlock + QLatin1Char('/') + name));
    for (const QString &p : parts) {
      QDir().mkpath(dir + QLatin1Char('/') + p);
      qxtest::writeFile(dir + QLatin1Char('/') + p + QStringLiteral("/partition"), "1");
      ASSERT_TRUE(QFile::link(dir + QLatin1Char('/') + p, places.sysBlock + QLatin1Char('/') + p));
    }
  }
  void label(const QString &name, const QString &device) {
    ASSERT_TRUE(QFile::link(QStringLiteral("../../") + device, places.byLabel + QLatin1Char('/') + name));
  }

  DeviceInfoPlaces places;
  QString devices;
};

TEST_F(DrivesTest, KindsComeFromTheDeviceInformation) {
  struct Case {
    const char *device, *root, *fs;
    DriveKind kind;
  };
  const Case cases[] = {
      {"/dev/sda1", "/data", "ext4", DriveKind::Fixed},
      {"/dev/sdb1", "/media/stick", "vfat", DriveKind::Removable},
      {"/dev/sdc", "/media/disc", "vfat", DriveKind::Optical},  // SCSI type 5
      {"/dev/sr0", "/media/cdrom", "iso9660", DriveKind::Optical},
      {"/dev/loop2", "/mnt/image", "udf", DriveKind::Optical},
      {"server:/export", "/net/share", "nfs4", DriveKind::Remote},
      {"//host/films", "/mnt/films", "cifs", DriveKind::Remote},
      {"/dev/fd0", "/media/floppy", "vfat", DriveKind::Floppy},
      {"tmpfs", "/tmp", "tmpfs", DriveKind::Ram},
      {"/dev/zram0", "/var/cache", "ext4", DriveKind::Ram},
      {"/dev/loop3", "/snap/core/1", "squashfs", DriveKind::Other},
      {"proc", "/proc", "proc", DriveKind::Other},
      {"/dev/nvme9n9p9", "/gone", "ext4", DriveKind::Other},  // no such device any more
      {"overlay", "/", "overlay", DriveKind::Fixed},          // the system's own drive
      {"/dev/vda", "/", "ext4", DriveKind::Fixed},
  };
  for (const Case &c : cases) {
    const MountLine m{QLatin1String(c.device), QLatin1String(c.root), QLatin1String(c.fs)};
    EXPECT_EQ(ClassifyDrive(m, places), c.kind) << c.device << " on " << c.root;
  }
}

TEST_F(DrivesTest, TheBoxListsDrivesWithLabelsAndLeavesTheRestOut) {
  qxtest::writeFile(places.mounts,
                    "overlay / overlay rw 0 0\n"
                    "proc /proc proc rw 0 0\n"
                    "sysfs /sys sysfs rw 0 0\n"
                    "tmpfs /dev/shm tmpfs rw 0 0\n"
                    "tmpfs /tmp tmpfs rw 0 0\n"
                    "/dev/sda2 /home/data ext4 rw 0 0\n"
                    "/dev/sdb1 /media/user/MY\\040STICK vfat rw 0 0\n"
                    "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                    "/dev/fd0 /media/floppy vfat rw 0 0\n"
                    "server:/export /net/share nfs4 rw 0 0\n"
                    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                    "broken line\n"
                    "/dev/sda1 /home/data ext4 rw 0 0\n");  // mounted over: the last one shows
  const QList<DriveItem> drives = ListDrives(places);
  QStringList texts;
  for (const DriveItem &d : drives) texts << d.text;
  EXPECT_EQ(texts, (QStringList{QStringLiteral("[/]  "), QStringLiteral("[/home/data]  "),
                                QStringLiteral("[/media/user/MY STICK]  MY STICK"),
                                QStringLiteral("[/media/cdrom]  CD-ROM"), QStringLiteral("[/net/share]  ")}));
  ASSERT_EQ(drives.size(), 5);
  EXPECT_EQ(drives[2].kind, DriveKind::Removable);
  EXPECT_EQ(drives[2].root, QStringLiteral("/media/user/MY STICK"));

  // The start folder picks the innermost drive that holds it.
  EXPECT_EQ(DriveIndexOf(drives, QStringLiteral("/media/user/MY STICK/films")), 2);
  EXPECT_EQ(DriveIndexOf(drives, QStringLiteral("/media/user/MY STICKER")), 0);
  EXPECT_EQ(DriveIndexOf(drives, QStringLiteral("/home/data")), 1);
  EXPECT_EQ(DriveIndexOf({}, QStringLiteral("/home")), -1);
}

// A missing, binary or endless mount table gives a short list and never fails.
TEST_F(DrivesTest, StrangeMountTablesAreReadSafely) {
  EXPECT_TRUE(ListDrives(places).isEmpty());  // no table at all
  QByteArray noise(300000, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) % 251);
  qxtest::writeFile(places.mounts, noise);
  EXPECT_NO_FATAL_FAILURE(ListDrives(places));
  const QList<MountLine> lines = ParseMounts("/dev/sdb1 /a\\04 vfat\n/dev/sdb1 /b\\777\\1 vfat\n\\\\ \\ \\\n");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].root, QStringLiteral("/a\\04"));  // a cut escape stays as it is
}

// The machine's own table: the root folder is always there.
TEST(DrivesOnThisMachine, TheRootFolderIsADrive) {
  const QList<DriveItem> drives = ListDrives();
  EXPECT_GE(DriveIndexOf(drives, QStringLiteral("/")), 0);
}

}  // namespace
