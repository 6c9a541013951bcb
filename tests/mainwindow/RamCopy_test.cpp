// The RAM copy on a real worker thread and real files: a whole copy arrives byte for byte with
// its progress, a second file started mid-copy ends the first and deletes its partial file, and
// the cases that make no copy (same file, file already on the RAM disk, empty source, a RAM
// folder that cannot be made) say so without leaving anything behind.
#include "mainwindow/RamCopy.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RamCopy, ThresholdsRoundHalvesToEven) {
  struct Case {
    std::int64_t size;
    std::array<std::int64_t, 3> blocks;
  } cases[] = {
      {1000000, {2, 5, 8}},     // 2.5 -> 2, 7.5 -> 8
      {3000000, {8, 15, 22}},   // 7.5 -> 8, 22.5 -> 22
      {0, {0, 0, 0}},
      {100000, {0, 0, 1}},      // 0.25, 0.5 -> 0, 0.75 -> 1
      {4000000000LL, {10000, 20000, 30000}},  // beyond 32 bits
  };
  for (const Case &c : cases) EXPECT_EQ(TRamCopy::Thresholds(c.size), c.blocks) << c.size;
}

TEST(RamCopy, OnRamDiskAndRootAndProgressText) {
  struct Case {
    const char *path, *root;
    bool on;
  } cases[] = {
      {"/run/user/1000/TMP.QX/a.mkv", "/run/user/1000", true},
      {"/run/user/1000", "/run/user/1000", true},
      {"/run/user/10000/a.mkv", "/run/user/1000", false},  // a prefix of a name is not the folder
      {"/home/u/a.mkv", "/run/user/1000", false},
      {"/run/user/1000/../../home/a.mkv", "/run/user/1000", false},
      {"/dev/shm/x.mp4", "/dev/shm/", true},
      {"/run/user/1000/a.mkv", "", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TRamCopy::IsOnRamDisk(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.on) << c.path;

  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/77/");
  EXPECT_EQ(TRamCopy::RamDiskRoot(QString()), QStringLiteral("/run/user/77"));
  EXPECT_EQ(TRamCopy::RamDiskRoot(QStringLiteral(" /mnt/ram/ ")), QStringLiteral("/mnt/ram"));
  qputenv("XDG_RUNTIME_DIR", saved);

  TRamCopy::Progress p;
  p.elapsed = 3, p.percent = 25, p.left = 9;
  EXPECT_EQ(TRamCopy::ProgressText(p), QStringLiteral("Copy to RAM: 25 %  3:9 (12)"));
}

struct Recorded {
  QList<TRamCopy::Progress> progress;
  QStringList done, failed;
  TRamCopy::Hooks hooks() {
    TRamCopy::Hooks h;
    h.progress = [this](const TRamCopy::Progress &p) { progress << p; };
    h.done = [this](const QString &t) { done << t; };
    h.failed = [this](const QString &w) { failed << w; };
    return h;
  }
};

QByteArray pattern(int size) {
  QByteArray data(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) data[i] = char((i * 131 + i / 7) & 0xff);
  return data;
}

TEST(RamCopy, WholeCopyArrivesWithItsProgressAndIsDeletedOnRequest) {
  const QString src = qxtest::freshDir(QStringLiteral("src")), ram = qxtest::freshDir(QStringLiteral("ram"));
  const QByteArray data = pattern(1000000);
  const QString file = qxtest::writeFile(src + QStringLiteral("/clip one.mkv"), data);
  Recorded r;
  TRamCopy copy(r.hooks());
  ASSERT_TRUE(copy.Start(file, ram));
  const QString target = ram + QStringLiteral("/TMP.QX/clip one.mkv");
  EXPECT_EQ(copy.LastCopy(), target);
  ASSERT_TRUE(qxtest::spinUntil([&] { return !r.done.isEmpty() || !r.failed.isEmpty(); }, 10000));
  EXPECT_EQ(r.done, QStringList{target});
  EXPECT_TRUE(r.failed.isEmpty()) << r.failed.join(' ').toStdString();
  EXPECT_EQ(qxtest::readFile(target), data);
  // Shown at the start and after blocks 2, 5 and 8.
  QList<int> percents;
  for (const auto &p : r.progress) percents << p.percent;
  EXPECT_EQ(percents, (QList<int>{0, 25, 50, 75}));
  EXPECT_FALSE(copy.Running());

  // The same file again (a resume) copies nothing; so does the copy itself.
  EXPECT_FALSE(copy.Start(file, ram));
  EXPECT_FALSE(copy.Start(target, ram));
  EXPECT_EQ(copy.DeleteLastCopy(), target);
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(QFileInfo::exists(file)) << "the source is never touched";
}

TEST(RamCopy, SecondFileMidCopyEndsTheFirstAndDeletesItsPartialFile) {
  const QString src = qxtest::freshDir(QStringLiteral("src")), ram = qxtest::freshDir(QStringLiteral("ram"));
  // Big enough that the first copy is still running when the second starts.
  const QString big = qxtest::writeFile(src + QStringLiteral("/big.mkv"), pattern(200 * 1000 * 1000));
  const QString small = qxtest::writeFile(src + QStringLiteral("/small.mkv"), pattern(300000));
  Recorded r;
  TRamCopy copy(r.hooks());
  ASSERT_TRUE(copy.Start(big, ram));
  const QString bigCopy = ram + QStringLiteral("/TMP.QX/big.mkv");
  ASSERT_TRUE(qxtest::spinUntil([&] { return QFileInfo(bigCopy).size() > 0; }, 10000));
  ASSERT_TRUE(copy.Running());
  QString previous;
  ASSERT_TRUE(copy.Start(small, ram, &previous));
  EXPECT_EQ(previous, bigCopy);
  EXPECT_FALSE(QFileInfo::exists(bigCopy)) << "the partial copy stayed";
  ASSERT_TRUE(qxtest::spinUntil([&] { return !r.done.isEmpty(); }, 10000));
  qxtest::spinUntil([] { return false; }, 300);  // late posts of the first copy, if any
  EXPECT_EQ(r.done, QStringList{ram + QStringLiteral("/TMP.QX/small.mkv")}) << "the stopped copy reported done";
  EXPECT_TRUE(r.failed.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(bigCopy));
  QFile::remove(big);
}

// Nothing is copied from an empty file or a FIFO, into a RAM disk that cannot hold the folder, or
// from an address.
TEST(RamCopy, NoCopyIsMadeFromNothingOrIntoNowhere) {
  const QString src = qxtest::freshDir(QStringLiteral("src")), ram = qxtest::freshDir(QStringLiteral("ram"));
  const QString empty = qxtest::writeFile(src + QStringLiteral("/empty.mkv"), QByteArray());
  const QString file = qxtest::writeFile(src + QStringLiteral("/a.mkv"), pattern(1000));
  Recorded r;
  {
    TRamCopy copy(r.hooks());
    // An empty source: the worker says so and no partial file stays.
    ASSERT_TRUE(copy.Start(empty, ram));
    ASSERT_TRUE(qxtest::spinUntil([&] { return !r.failed.isEmpty(); }, 10000));
    EXPECT_TRUE(r.done.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ram + QStringLiteral("/TMP.QX/empty.mkv")));
    EXPECT_TRUE(copy.LastCopy().isEmpty());
  }
  r.failed.clear();
  {
    // A RAM disk whose folder cannot be made (a file stands in its place).
    const QString blocked = qxtest::writeFile(ram + QStringLiteral("/blocked"), "x");
    TRamCopy copy(r.hooks());
    EXPECT_FALSE(copy.Start(file, blocked));
    EXPECT_EQ(r.failed.size(), 1);
    // No RAM disk at all.
    copy.Forget();
    EXPECT_FALSE(copy.Start(file, QString()));
    // An address is never copied.
    EXPECT_FALSE(copy.Start(QStringLiteral("http://example.invalid/a.mkv"), ram));
    EXPECT_TRUE(copy.LastCopy().isEmpty());
  }
  r.failed.clear();
  {
    // A FIFO in the film's place (whose open would wait for a writer for good): refused at the
    // start, nothing made on the RAM disk.
    const QString fifo = src + QStringLiteral("/fifo.mkv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TRamCopy copy(r.hooks());
    EXPECT_FALSE(copy.Start(fifo, ram));
    EXPECT_FALSE(copy.Running());
    EXPECT_EQ(r.failed, QStringList{QStringLiteral("is not a regular file")});
    EXPECT_FALSE(QFileInfo::exists(ram + QStringLiteral("/TMP.QX/fifo.mkv")));
  }
  EXPECT_TRUE(r.done.isEmpty());
}

// A RAM disk is often a shared folder (/dev/shm, a configured 1777 folder): another user may
// have made the copy folder first and planted a link there under the film's name. The copy then
// never starts, and the file the link names keeps its text.
TEST(RamCopy, HostileCopyFolderIsRefusedAndNothingIsWrittenThroughALink) {
  const QString src = qxtest::freshDir(QStringLiteral("src"));
  const QString file = qxtest::writeFile(src + QStringLiteral("/film.mp4"), pattern(300000));
  const QString victim = qxtest::writeFile(qxtest::freshDir(QStringLiteral("victim")) + QStringLiteral("/notes.txt"), "mine");
  const QString elsewhere = qxtest::freshDir(QStringLiteral("elsewhere"));
  struct Case {
    const char *name;
    // Makes <root>/TMP.QX the hostile way; false when this user cannot (giving a folder away
    // needs root).
    std::function<bool(const QString &folder)> plant;
  } cases[] = {
      {"another user's folder", [](const QString &f) {
         const QByteArray path = QFile::encodeName(f);
         return ::geteuid() == 0 && QDir().mkdir(f) && ::chmod(path.constData(), 0700) == 0 &&
                ::chown(path.constData(), 4243, 4243) == 0;
       }},
      {"a folder anyone may write", [](const QString &f) {
         return QDir().mkdir(f) && ::chmod(QFile::encodeName(f).constData(), 0777) == 0;
       }},
      {"a link to another folder", [&](const QString &f) { return QFile::link(elsewhere, f); }},
      {"a file", [](const QString &f) { return !qxtest::writeFile(f, "x").isEmpty(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString root = qxtest::freshDir(QStringLiteral("shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 01777), 0);
    const QString folder = TRamCopy::CopyFolder(root);
    if (!c.plant(folder)) {
      EXPECT_NE(::geteuid(), 0u) << "could not plant the folder";
      continue;
    }
    QFile::link(victim, folder + QStringLiteral("/film.mp4"));  // where the folder lets anyone
    Recorded r;
    TRamCopy copy(r.hooks());
    EXPECT_FALSE(copy.Start(file, root));
    EXPECT_EQ(r.failed, QStringList{folder});
    EXPECT_TRUE(copy.LastCopy().isEmpty());
    EXPECT_EQ(qxtest::readFile(victim), QByteArray("mine"));
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files | QDir::NoSymLinks).isEmpty());
  }
}

// In the user's own folder a stale name (a copy left by a crash, a link) is replaced, not
// written through; the folder and the copy are the user's alone.
TEST(RamCopy, CopyReplacesAStaleLinkAndIsPrivate) {
  const QString src = qxtest::freshDir(QStringLiteral("src")), ram = qxtest::freshDir(QStringLiteral("ram"));
  const QByteArray data = pattern(300000);
  const QString file = qxtest::writeFile(src + QStringLiteral("/film.mp4"), data);
  const QString victim = qxtest::writeFile(qxtest::freshDir(QStringLiteral("victim")) + QStringLiteral("/notes.txt"), "mine");
  const QString folder = TRamCopy::CopyFolder(ram);
  // Left by an earlier run with the usual mode: made private.
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/film.mp4")));
  Recorded r;
  TRamCopy copy(r.hooks());
  ASSERT_TRUE(copy.Start(file, ram));
  ASSERT_TRUE(qxtest::spinUntil([&] { return !r.done.isEmpty() || !r.failed.isEmpty(); }, 10000));
  EXPECT_TRUE(r.failed.isEmpty()) << r.failed.join(' ').toStdString();
  const QString target = folder + QStringLiteral("/film.mp4");
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_EQ(qxtest::readFile(target), data);
  EXPECT_EQ(qxtest::readFile(victim), QByteArray("mine"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
