// The module for the user's files: each look or read answers within its wait with one of four
// answers; a FIFO, a device or a folder is never opened (a FIFO would hold the open, /dev/zero
// would read without end); a file over the stated bound is not read; a job that does not end in
// time is answered "does not answer" at the wait's end while it runs on.
#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"
#include "support/TestEnv.h"
#include "ReadGate.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using qx::platform::FileAnswer;

TEST(UserFiles, EachKindOfFileGetsItsAnswer) {
  const QString dir = qxtest::freshDir(QStringLiteral("userfiles"));
  const QString small = qxtest::writeFile(dir + QStringLiteral("/small.srt"), "12345");
  const QString fifo = dir + QStringLiteral("/fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString toFifo = dir + QStringLiteral("/to-fifo");
  ASSERT_TRUE(QFile::link(fifo, toFifo));
  const QString toZero = dir + QStringLiteral("/to-zero");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toZero));
  const struct {
    QString path;
    qint64 cap;
    FileAnswer answer;
    bool exists;
    QByteArray bytes;
  } cases[] = {
      {small, 5, FileAnswer::Answered, true, "12345"},
      {small, 4, FileAnswer::TooLarge, true, {}},
      {dir + QStringLiteral("/missing"), 5, FileAnswer::Answered, false, {}},
      {fifo, 5, FileAnswer::NotRegular, true, {}},
      {toFifo, 5, FileAnswer::NotRegular, true, {}},
      {toZero, 5, FileAnswer::NotRegular, true, {}},
      {dir, 5, FileAnswer::NotRegular, true, {}},
      {QStringLiteral("/proc/self/status"), 1 << 20, FileAnswer::NotRegular, true, {}},
  };
  for (const auto &c : cases) {
    const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(c.path, c.cap, 5000);
    EXPECT_EQ(read.answer, c.answer) << c.path.toStdString() << ": " << read.why.toStdString();
    EXPECT_EQ(read.exists, c.exists) << c.path.toStdString();
    EXPECT_EQ(read.bytes, c.bytes) << c.path.toStdString();
    EXPECT_EQ(read.ok(), c.answer == FileAnswer::Answered && c.exists) << c.path.toStdString();
  }
  const qx::platform::TUserFileLook file = qx::platform::LookAtUserFile(small, 5000);
  EXPECT_TRUE(file.isFile);
  EXPECT_EQ(file.size, 5);
  EXPECT_EQ(qx::platform::LookAtUserFile(toFifo, 5000).answer, FileAnswer::NotRegular);
  EXPECT_TRUE(qx::platform::LookAtUserFile(dir, 5000).isDir);
  EXPECT_EQ(qx::platform::UserFileExists(dir + QStringLiteral("/missing"), 5000), std::optional<bool>(false));
}

// A job held beyond the wait is answered "does not answer" when the wait ends; its late result
// goes nowhere, and a job asked from inside a job runs at once on that thread.
TEST(UserFiles, AJobHeldBeyondTheWaitIsNotWaitedFor) {
  static qxtest::ReadGate gate;  // alive to the end: the job may still be on its way out
  QElapsedTimer t;
  t.start();
  const std::optional<int> late = qx::platform::AskUserFile<int>(
      [] {
        gate.hold();
        return 1;
      },
      200);
  EXPECT_FALSE(late.has_value());
  EXPECT_GE(t.elapsed(), 190);
  gate.release();
  const std::optional<int> nested = qx::platform::AskUserFile<int>(
      [] { return qx::platform::AskUserFile<int>([] { return 7; }, 0).value_or(-1); }, 5000);
  EXPECT_EQ(nested, std::optional<int>(7));
}

// Every media-read thread is held by reads of other files (a slow share) and more wait behind
// them: a look and a read the window makes of a healthy file still answer, on their own lane.
TEST(UserFiles, TheWindowsLooksNeverWaitBehindOtherFilesReads) {
  static qxtest::ReadGate gate;  // alive to the end: the reads are on their way out of it
  const auto released = qScopeGuard([] { gate.release(); });
  for (int i = 0; i < qx::platform::kMediaReadThreads + 4; ++i) qx::platform::RunMediaRead([] { gate.hold(); });
  ASSERT_TRUE(qxtest::serveUntil([] { return gate.entered.load() >= qx::platform::kMediaReadThreads; }));
  const QString small = qxtest::writeFile(qxtest::freshDir(QStringLiteral("behind")) + QStringLiteral("/small.srt"), "12345");
  EXPECT_TRUE(qx::platform::LookAtUserFile(small).isFile);
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(small, 100);
  EXPECT_EQ(read.answer, FileAnswer::Answered);
  EXPECT_EQ(read.bytes, QByteArray("12345"));
}

// A file opened for reading in blocks (a copy of a media file): a regular file gives a
// descriptor that reads it; a FIFO (also behind a link), a device, a folder, a file of /proc or
// a missing file gives none, at once, with the reason.
TEST(UserFiles, OnlyARegularFileIsOpenedForBlocks) {
  const QString dir = qxtest::freshDir(QStringLiteral("userblocks"));
  const QString small = qxtest::writeFile(dir + QStringLiteral("/clip.mkv"), "abcdef");
  const QString fifo = dir + QStringLiteral("/fifo.mkv");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString toFifo = dir + QStringLiteral("/to-fifo.mkv");
  ASSERT_TRUE(QFile::link(fifo, toFifo));
  const struct {
    QString path;
    bool opened;
    const char *why;  // part of the reason
  } cases[] = {
      {small, true, ""},
      {fifo, false, "not a regular file"},
      {toFifo, false, "not a regular file"},
      {QStringLiteral("/dev/zero"), false, "not a regular file"},
      {dir, false, "not a regular file"},
      {QStringLiteral("/proc/self/status"), false, "file of the system"},
      {dir + QStringLiteral("/missing.mkv"), false, "cannot be read"},
  };
  for (const auto &c : cases) {
    QString why;
    const int fd = qx::platform::OpenUserFileForBlocks(c.path, &why, 5000);
    EXPECT_EQ(fd >= 0, c.opened) << c.path.toStdString() << ": " << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.path.toStdString() << ": " << why.toStdString();
    if (fd < 0) continue;
    char bytes[16] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 6);
    EXPECT_EQ(QByteArray(bytes), QByteArray("abcdef"));
    ::close(fd);
  }
}

}  // namespace

namespace {

// A folder marked as not answering: its files, and those of folders below it, answer "does not
// answer" at once though they are there; a folder beside it whose name begins alike is not in it.
TEST(UserFiles, AFolderMarkedNotAnsweringIsNotAskedAgain) {
  const QString dir = qxtest::freshDir(QStringLiteral("marked"));
  const QString inside = qxtest::writeFile(dir + QStringLiteral("/data/QX.xml"), "<APP/>");
  const QString below = qxtest::writeFile(dir + QStringLiteral("/data/sub/list.m3u"), "a.mkv");
  const QString beside = qxtest::writeFile(dir + QStringLiteral("/data2/QX.xml"), "<APP/>");
  qx::platform::MarkFolderNotAnswering(dir + QStringLiteral("/data/"));
  for (const QString &path : {inside, below, dir + QStringLiteral("/data")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(qx::platform::InFolderNotAnswering(path));
    EXPECT_EQ(qx::platform::LookAtUserFile(path, qx::platform::kDataFileWaitMs).answer, FileAnswer::NotAnswering);
    EXPECT_EQ(qx::platform::ReadUserFile(path, 1024, qx::platform::kDataFileWaitMs).answer, FileAnswer::NotAnswering);
    QString why;
    EXPECT_EQ(qx::platform::OpenUserFileForBlocks(path, &why), -1);
    EXPECT_EQ(why, QStringLiteral("does not answer"));
    EXPECT_EQ(qx::platform::AskUserFileAbout<int>(path, [] { return 1; }), std::nullopt);
  }
  EXPECT_FALSE(qx::platform::InFolderNotAnswering(beside));
  EXPECT_TRUE(qx::platform::ReadUserFile(beside, 1024).ok());
  EXPECT_EQ(qx::platform::AskUserFileAbout<int>(beside, [] { return 1; }), std::optional<int>(1));
}

}  // namespace
