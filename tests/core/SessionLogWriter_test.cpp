// The session log's files on a share that stopped answering: with its writer held in a write, the
// callers go on, the lines beyond the queue's bound are dropped and the first line written after
// says how many, and the log's close does not wait for the held writer longer than its bound;
// with its start's file calls held, the start goes on without a log and the calls, answered
// late, change nothing. The holds are this test's stand-ins for the C library's write, stats and
// access check (below): a write to the file named, or a look at a path below the folder named,
// waits until the test lets it go on; every other call is the kernel's.
#include "core/SessionLog.h"
#include "platform/UserFiles.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct THeldCalls {
  std::atomic<bool> holding{false};
  std::atomic<int> held{0};  // calls that reached the hold
  std::mutex m;
  std::condition_variable released;
  char writesTo[4096] = {};  // the file whose writes are held
  char looksBelow[4096] = {};  // the folder below which stats are held
};

THeldCalls &heldCalls() {
  static auto *h = new THeldCalls;
  return *h;
}

// Waits while the hold lasts.
void hold() {
  THeldCalls &h = heldCalls();
  ++h.held;
  std::unique_lock<std::mutex> lock(h.m);
  h.released.wait(lock, [&] { return !h.holding.load(); });
}

// Whether `fd` is the file whose writes are held.
bool heldFile(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  return std::strcmp(path, heldCalls().writesTo) == 0;
}

// Whether a stat of `path` is held.
bool heldLook(const char *path) {
  const THeldCalls &h = heldCalls();
  if (!h.holding.load() || !path) return false;
  const size_t n = std::strlen(h.looksBelow);
  return n > 0 && std::strncmp(path, h.looksBelow, n) == 0 && path[n] == '/';
}

void holdWritesTo(const QString &path) {
  THeldCalls &h = heldCalls();
  std::snprintf(h.writesTo, sizeof h.writesTo, "%s", QFile::encodeName(QFileInfo(path).canonicalFilePath()).constData());
  h.held = 0;
  h.holding = true;
}

void holdLooksBelow(const QString &dir) {
  THeldCalls &h = heldCalls();
  std::snprintf(h.looksBelow, sizeof h.looksBelow, "%s", QFile::encodeName(dir).constData());
  h.held = 0;
  h.holding = true;
}

void releaseCalls() {
  THeldCalls &h = heldCalls();
  std::lock_guard<std::mutex> lock(h.m);
  h.holding = false;
  h.writesTo[0] = h.looksBelow[0] = 0;
  h.released.notify_all();
}

}  // namespace

extern "C" ssize_t write(int fd, const void *buf, size_t n) {
  if (heldCalls().holding.load() && heldFile(fd)) hold();
  return ::syscall(SYS_write, fd, buf, n);
}

extern "C" int stat(const char *path, struct stat *buf) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_newfstatat, AT_FDCWD, path, buf, 0));
}

extern "C" int stat64(const char *path, struct stat64 *buf) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_newfstatat, AT_FDCWD, path, buf, 0));
}

extern "C" int lstat(const char *path, struct stat *buf) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_newfstatat, AT_FDCWD, path, buf, AT_SYMLINK_NOFOLLOW));
}

extern "C" int lstat64(const char *path, struct stat64 *buf) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_newfstatat, AT_FDCWD, path, buf, AT_SYMLINK_NOFOLLOW));
}

extern "C" int access(const char *path, int mode) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

extern "C" int statx(int dir, const char *path, int flags, unsigned mask, struct statx *buf) noexcept {
  if (heldLook(path)) hold();
  return int(::syscall(SYS_statx, dir, path, flags, mask, buf));
}

namespace {

// The log's lines without their stamps and indents.
QStringList logLines(const QString &path) {
  const QByteArray raw = qxtest::readFile(path);
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
  QStringList lines;
  static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3,}:\\d{2},\\d{4}\\] *"));
  for (const QString &l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << QString(l).remove(stamp);
  return lines;
}

class SessionLogWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("log"));
    log = qxtest::writeFile(dir + QStringLiteral("/QX.log"), QByteArray());
    OpenSessionLog(dir, QString());
    ASSERT_TRUE(SessionLogOpen);
    ASSERT_TRUE(FlushSessionLog());
  }
  void TearDown() override {
    releaseCalls();
    CloseSessionLog();
  }
  // Holds the log's writer in a write of the line `text`.
  void holdTheWriter(const char *text) {
    holdWritesTo(log);
    LogMsg(text);
    ASSERT_TRUE(qxtest::spinUntil([] { return heldCalls().held.load() > 0; }, 10000)) << "the writer wrote nothing";
  }
  QString dir, log;
};

}  // namespace

// Lines logged while the writer is held queue up to the bound (4 MiB of text); the rest are
// dropped and counted, and once the writer goes on, the first line written after the queued ones
// says how many were dropped. Nothing queued is lost or reordered.
TEST_F(SessionLogWriter, LinesBeyondTheBoundAreDroppedAndCounted) {
  holdTheWriter("+held");
  const QString filler(1000, QLatin1Char('x'));
  constexpr int kLines = 3000;  // about 6 MiB of UTF-16 text
  for (int i = 0; i < kLines; ++i) LogMsgW(QStringLiteral(" %1 ").arg(i) + filler);
  releaseCalls();
  ASSERT_TRUE(FlushSessionLog());
  LogMsg(" after");
  LogMsg("-held");
  CloseSessionLog();

  const QStringList lines = logLines(log);
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("= Session Start ="));
  EXPECT_EQ(lines[1], QStringLiteral("+held"));
  int kept = 0;
  while (2 + kept < lines.size() && lines[2 + kept] == QString::number(kept) + u' ' + filler) ++kept;
  // Each line takes 2 bytes a character: stamp, indent, text and CR LF.
  const qsizetype lineBytes = 2 * (13 + 3 + 1 + QString::number(kept).size() + 1 + filler.size() + 2);
  EXPECT_GT(kept, 0);
  EXPECT_LE(kept * (lineBytes - 8), kSessionLogQueueBytes);
  EXPECT_GT((kept + 2) * lineBytes, kSessionLogQueueBytes) << "the queue took fewer lines than its bound";
  ASSERT_EQ(lines.size(), 2 + kept + 4);
  EXPECT_EQ(lines[2 + kept], QStringLiteral("!%1 lines of the session log were dropped: its file did not take them in time")
                                 .arg(kLines - kept));
  EXPECT_EQ(lines[3 + kept], QStringLiteral("after"));
  EXPECT_EQ(lines[4 + kept], QStringLiteral("-held"));
  EXPECT_EQ(lines[5 + kept], QStringLiteral("= Session End ="));
}

// The close of a log whose writer is held returns within its bound; the writer, let go, writes
// the session's last lines after the ones before, and a new session's log opens as usual.
TEST_F(SessionLogWriter, TheCloseDoesNotWaitForAHeldWriter) {
  holdTheWriter(" first");
  LogMsg(" second");
  QElapsedTimer t;
  t.start();
  CloseSessionLog();
  EXPECT_LT(t.elapsed(), 2000) << "the close waited for the held writer";
  EXPECT_FALSE(SessionLogOpen);
  LogMsg(" after the close");  // dropped: the log is closed
  releaseCalls();
  const QStringList expected = {QStringLiteral("= Session Start ="), QStringLiteral("first"), QStringLiteral("second"),
                                QStringLiteral("= Session End =")};
  EXPECT_TRUE(qxtest::spinUntil([&] { return logLines(log) == expected; }, 10000)) << logLines(log).join(u'\n').toStdString();

  OpenSessionLog(dir, QString());
  ASSERT_TRUE(SessionLogOpen);
  LogMsg(" next session");
  CloseSessionLog();
  EXPECT_EQ(logLines(log), (QStringList{QStringLiteral("= Session Start ="), QStringLiteral("next session"),
                                         QStringLiteral("= Session End =")}));
}

// The start's file calls do not answer (the data folder's first stat is held): the start goes on
// after its bound without a log, saying so on standard error; answered late, the calls change
// nothing: the old log is not emptied or written, and the settings marker is not consumed.
TEST(SessionLogStart, AStartThatDoesNotAnswerRunsWithoutALog) {
  const QString program = qxtest::freshDir(QStringLiteral("prog"));
  const QString data = qxtest::freshDir(QStringLiteral("data"));
  const QString log = qxtest::writeFile(data + QStringLiteral("/QX.log"), "an old session's log");
  qxtest::writeFile(data + QStringLiteral("/QX.xml"), "<APP/>");
  qxtest::writeFile(data + QStringLiteral("/QX_xml_to_del.txt"), "");
  SettingsMarkerConsumed = false;
  holdLooksBelow(data);
  ::testing::internal::CaptureStderr();
  QElapsedTimer t;
  t.start();
  OpenSessionLog(program, data);
  const qint64 took = t.elapsed();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const bool held = heldCalls().held.load() > 0;
  releaseCalls();
  ASSERT_TRUE(held) << "no file call of the start was held";
  EXPECT_LT(took, qx::platform::kDataFileWaitMs + 3000) << "the start waited for its file calls";
  EXPECT_FALSE(SessionLogOpen);
  EXPECT_FALSE(SettingsMarkerConsumed);
  EXPECT_NE(errors.find("does not answer: this session runs without its log"), std::string::npos) << errors;
  LogMsg(" not logged");

  // The writer serves one start after another: a later start's end is the held one's end too.
  const QString other = qxtest::freshDir(QStringLiteral("other"));
  qxtest::writeFile(other + QStringLiteral("/QX.log"), QByteArray());
  OpenSessionLog(other, QString());
  EXPECT_TRUE(SessionLogOpen);
  CloseSessionLog();
  EXPECT_EQ(qxtest::readFile(log), QByteArray("an old session's log"));
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/QX.xml")));
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("/QX_xml_to_del.txt")));
  EXPECT_FALSE(SettingsMarkerConsumed);
}
