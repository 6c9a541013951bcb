#include "core/SessionLog.h"

#include "platform/AddressPasswords.h"
#include "platform/Files.h"
#include "platform/PlatformLog.h"
#include "platform/Paths.h"
#include "platform/RegularFd.h"
#include "platform/UserFiles.h"
#include "platform/WriteLane.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<bool> SessionLogOpen{false};
std::atomic<bool> SettingsMarkerConsumed{false};

namespace {

using Clock = std::chrono::steady_clock;

const char kLogName[] = "QX.log";
const char kLogMarker[] = "QX_log_del.txt";
const char kPrefsName[] = "QX.xml";
const char kPrefsMarker[] = "QX_xml_to_del.txt";

// The start's file calls that have not begun (the processor is busy, not the file) are waited
// for this long at most.
constexpr int kStartBeginWaitMs = 2000;
// The shortest wait for the writer at the end, also once the exit's budget is spent: a file that
// answers takes the last lines in well under that.
constexpr int kDrainFloorMs = 50;
// A wait whose time is over while the writer waits for the processor (it runs or is ready to:
// not held in a file's call) goes on for that long at most, counted from the wait's beginning.
constexpr int kBusyProcessorMs = 2000;

// One session's file and the lines queued for it.
struct TSession {
  int fd = -1;
  QString path;
  QString indent;
  QElapsedTimer clock;
  std::deque<QByteArray> lines;  // made, not yet taken by the writer
  qsizetype pending = 0;         // bytes queued or being written
  quint64 dropped = 0;           // lines dropped since the last one queued
  quint64 queued = 0;            // lines queued in all
  quint64 written = 0;           // of those, the ones written (or failed)
  bool closing = false;          // no more lines: the writer closes the file after the last
  bool closed = false;
  bool busy() const { return !lines.empty() || (closing && !closed); }
};

// The start's file calls, run on the writer thread: the markers, then the log's open. What they
// found is set under the state's lock.
struct TStartJob {
  QString programFolder, dataFolder;
  bool takeOver = false;
  bool begun = false, done = false;
  bool abandoned = false;  // its caller stopped waiting: the session runs without a log
  Clock::time_point begunAt;
  QString touching;  // the path of the call under way
  bool settingsConsumed = false;
  QStringList refused;  // logs that are no regular file
  int fd = -1;
  QString path;
  bool fresh = false;  // emptied: the byte-order mark comes first
};

struct TLogState {
  std::mutex m;
  std::condition_variable work;      // the writer waits on it
  std::condition_variable progress;  // the callers wait on it
  bool started = false;
  std::deque<std::shared_ptr<TStartJob>> starts;
  std::vector<std::shared_ptr<TSession>> served;  // sessions whose file the writer still has
  std::shared_ptr<TSession> open;                 // the session lines go to
  std::atomic<pid_t> writer{0};                   // the writer thread's id
};

TLogState &state() {
  // Never destroyed: the writer may be held in a call on its file while the process ends.
  static auto *s = new TLogState;
  return *s;
}

// Whether the writer thread waits for the processor (it runs or is ready to run) rather than in
// a call that a file holds: its state in the kernel's table of this process's threads.
bool writerWantsProcessor() {
  const pid_t tid = state().writer.load();
  if (tid <= 0) return true;  // not begun yet
  char path[64], text[512];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  // "<tid> (<name>) <state> ...": the name may hold anything, the last ')' ends it.
  const char *end = std::strrchr(text, ')');
  return end && end[1] == ' ' && end[2] == 'R';
}

// Waits on `progress` until `done()` holds, `ms` at most; where that time is over while the
// writer waits for the processor, on until it holds or kBusyProcessorMs have passed since
// `from`, but not once the exit has begun (its time is bounded whatever the processor does).
// Lock held.
bool waitProgress(std::unique_lock<std::mutex> &lock, Clock::time_point from, int ms, const std::function<bool()> &done) {
  TLogState &s = state();
  if (s.progress.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), done)) return true;
  if (qx::platform::WriteWaitsLimited()) return done();
  const Clock::time_point cap = from + std::chrono::milliseconds(kBusyProcessorMs);
  while (Clock::now() < cap && writerWantsProcessor())
    if (s.progress.wait_for(lock, std::chrono::milliseconds(10), done)) return true;
  return done();
}

// Writes all of `data`; a failed write is dropped (a log never stops the program).
void writeAll(int fd, const QByteArray &data) {
  const char *p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= n;
  }
}

QByteArray utf16le(const QString &text) {
  QByteArray out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  }
  return out;
}

void pushLocked(TLogState &s, TSession &session, QByteArray bytes) {
  session.pending += bytes.size();
  session.lines.push_back(std::move(bytes));
  ++session.queued;
  s.work.notify_one();
}

// Makes the line for `text` (stamp now, indent kept) and queues it; beyond the queue's bound it is
// dropped and counted, unless `always` (the session's first and last lines). Lock held.
void queueLineLocked(TLogState &s, TSession &session, const QString &text, bool always = false) {
  const QString stamp = FormatLogStamp(double(session.clock.nsecsElapsed()) / 1e9);
  if (text.startsWith(QLatin1Char('-'))) session.indent.remove(0, 3);
  const QString indent = session.indent;
  if (text.startsWith(QLatin1Char('+'))) session.indent += QLatin1String("   ");
  const auto line = [&](const QString &body) { return utf16le(stamp + indent + body + QLatin1String("\r\n")); };
  QByteArray notice;
  if (session.dropped > 0)
    notice = line(QStringLiteral("!%1 lines of the session log were dropped: its file did not take them in time")
                      .arg(session.dropped));
  const qsizetype size = 2 * (stamp.size() + indent.size() + text.size() + 2);
  if (!always && session.pending + notice.size() + size > kSessionLogQueueBytes) {
    ++session.dropped;
    return;
  }
  if (!notice.isEmpty()) {
    pushLocked(s, session, std::move(notice));
    session.dropped = 0;
  }
  pushLocked(s, session, line(text));
}

// Deletes `target` of `folder` and then the marker when the marker exists there. True when
// the marker was present. A file that cannot be deleted keeps the marker for the next start.
// `at(path)` comes before each call on `path`: false stops there (the start gave up).
bool consumeMarker(const QString &folder, const char *marker, const char *target,
                   const std::function<bool(const QString &)> &at) {
  if (folder.isEmpty()) return false;
  const QDir dir(folder);
  const QString markerPath = dir.filePath(QLatin1String(marker));
  if (!at(markerPath) || !QFile::exists(markerPath)) return false;
  const QString targetPath = dir.filePath(QLatin1String(target));
  if (!at(targetPath)) return true;
  if (!QFile::exists(targetPath) || QFile::remove(targetPath)) QFile::remove(markerPath);
  return true;
}

// Opens the log `path` for appending when it is a regular file (through links) outside the
// kernel's pseudo file systems; -1 otherwise. A FIFO, socket or device is never opened (it is
// added to `refused`): its open could wait for good, and what is written could go anywhere.
int openLog(const QString &path, QStringList *refused) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st;
  if (::stat(native.constData(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    *refused << path;
    return -1;
  }
  // Without waiting, in case the name was swapped for a FIFO since: what was opened is checked.
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qx::platform::onPseudoFileSystem(fd)) {
    ::close(fd);
    *refused << path;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The start's file calls, on the writer thread.
void runStart(TStartJob &job) {
  TLogState &s = state();
  const auto at = [&](const QString &path) {
    std::lock_guard<std::mutex> lock(s.m);
    job.touching = path;
    return !job.abandoned;
  };
  consumeMarker(job.dataFolder, kLogMarker, kLogName, at);
  consumeMarker(job.programFolder, kLogMarker, kLogName, at);
  bool consumed = consumeMarker(job.dataFolder, kPrefsMarker, kPrefsName, at);
  if (!consumed) consumeMarker(job.programFolder, kPrefsMarker, kPrefsName, at);

  QStringList refused;
  QString path = job.programFolder.isEmpty() ? QString() : QDir(job.programFolder).filePath(QLatin1String(kLogName));
  int fd = !path.isEmpty() && at(path) ? openLog(path, &refused) : -1;
  // Not in a data folder that is not the user's alone (others could have linked the log
  // anywhere).
  if (fd < 0 && !job.dataFolder.isEmpty() && at(job.dataFolder) &&
      qx::platform::foreignFolderReason(job.dataFolder).isEmpty()) {
    path = QDir(job.dataFolder).filePath(QLatin1String(kLogName));
    if (at(path)) fd = openLog(path, &refused);
  }
  bool fresh = false;
  if (fd >= 0) {
    // Each session holds a shared lock on its log while it runs. Only a start that finds no
    // other session on the log empties it; one that starts beside a running copy (a copy that
    // hands its files over, or one allowed to run beside it) adds its lines after that copy's.
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    fresh = alone || job.takeOver;
    if (fresh && at(path) && ::ftruncate(fd, 0) != 0) { /* an unemptied log is still usable */ }
    if (::flock(fd, LOCK_SH | (alone ? 0 : LOCK_NB)) != 0) { /* logs without the lock */ }
    // The log names the files played: for the user's eyes alone.
    if (::fchmod(fd, 0600) != 0) { /* another user's log: left as it is */ }
  }
  int unwanted = -1;
  {
    std::lock_guard<std::mutex> lock(s.m);
    job.done = true;
    job.settingsConsumed = consumed;
    job.refused = refused;
    job.path = path;
    job.fresh = fresh;
    // A start that was given up runs without a log: the file found late is not written.
    (job.abandoned ? unwanted : job.fd) = fd;
    s.progress.notify_all();
  }
  if (unwanted >= 0) ::close(unwanted);
}

// The writer thread: each session's lines in order, each batch with one write as soon as it
// comes, the session's file closed after its last line; and the start's file calls.
[[noreturn]] void serve() {
  TLogState &s = state();
  s.writer = pid_t(::syscall(SYS_gettid));
  std::unique_lock<std::mutex> lock(s.m);
  for (;;) {
    s.work.wait(lock, [&] {
      return !s.starts.empty() || std::any_of(s.served.begin(), s.served.end(), [](const auto &e) { return e->busy(); });
    });
    // A closed session's last lines and its file's close come before a new session's start (its
    // lock on the file is let go first).
    const auto next = std::find_if(s.served.begin(), s.served.end(), [](const auto &e) { return e->busy(); });
    if (next == s.served.end()) {
      const std::shared_ptr<TStartJob> job = std::move(s.starts.front());
      s.starts.pop_front();
      job->begun = true;
      job->begunAt = Clock::now();
      s.progress.notify_all();
      lock.unlock();
      runStart(*job);
      lock.lock();
      continue;
    }
    const std::shared_ptr<TSession> session = *next;
    if (session->lines.empty()) {
      s.served.erase(next);
      lock.unlock();
      ::close(session->fd);
      lock.lock();
      session->closed = true;
      s.progress.notify_all();
      continue;
    }
    QByteArray batch;
    const quint64 count = session->lines.size();
    for (const QByteArray &line : session->lines) batch += line;
    session->lines.clear();
    lock.unlock();
    writeAll(session->fd, batch);
    lock.lock();
    session->written += count;
    session->pending -= batch.size();
    s.progress.notify_all();
  }
}

// Starts the writer thread unless it runs; lock held.
void startLocked(TLogState &s) {
  if (std::exchange(s.started, true)) return;
  std::thread(serve).detach();
}

// Waits until `done()` holds, by the rules of the waits for writes (WriteLane.h: on the window's
// thread at the exit, at most what its budget leaves), at most `ms`, at least kDrainFloorMs.
bool waitForWriter(std::unique_lock<std::mutex> &lock, int ms, const std::function<bool()> &done) {
  if (done()) return true;
  const Clock::time_point from = Clock::now();
  return qx::platform::WaitForWrite(
      [&](int allowed) {
        return waitProgress(lock, from, allowed < 0 ? ms : std::max(allowed, std::min(ms, kDrainFloorMs)), done);
      },
      ms);
}

}  // namespace

QString FormatLogStamp(double seconds) {
  if (seconds < 0) seconds = 0;
  const double whole = std::floor(seconds);
  const qint64 secs = qint64(whole);
  const int frac = int((seconds - whole) * 10000.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%.3d:%.2d,%.4d]", int(secs / 60), int(secs % 60),
                frac > 9999 ? 9999 : frac);
  return QString::fromLatin1(buf);
}

void StartSessionLogAhead() {
  TLogState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  startLocked(s);
}

void OpenSessionLog(bool takeOver) {
  OpenSessionLog(qx::platform::programDir(), qx::platform::userDataRoot(), takeOver);
}

void OpenSessionLog(const QString &programFolder, const QString &dataFolder, bool takeOver) {
  TLogState &s = state();
  auto job = std::make_shared<TStartJob>();
  job->programFolder = programFolder;
  job->dataFolder = dataFolder;
  job->takeOver = takeOver;
  std::unique_lock<std::mutex> lock(s.m);
  if (s.open) return;
  startLocked(s);
  const Clock::time_point asked = Clock::now();
  s.starts.push_back(job);
  s.work.notify_one();
  // The file calls get kDataFileWaitMs of their own time, counted from their beginning, as the
  // start's reads of the player's other files do (a busy disk takes seconds to empty and lock the
  // log); a busy processor (the job not begun, or the writer waiting to run) is no fault of the
  // files.
  const bool begun = s.progress.wait_until(lock, asked + std::chrono::milliseconds(kStartBeginWaitMs),
                                           [&] { return job->done || job->begun; });
  if (begun && !job->done) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(job->begunAt + milliseconds(qx::platform::kDataFileWaitMs) - Clock::now());
    waitProgress(lock, job->begunAt, int(std::max<qint64>(0, left.count())), [&] { return job->done; });
  }
  if (!job->done) {
    job->abandoned = true;
    const QString held = job->touching;
    lock.unlock();
    std::fprintf(stderr, "QX: %s does not answer: this session runs without its log\n",
                 held.isEmpty() ? "the session log's folder" : QFile::encodeName(held).constData());
    return;
  }
  const QStringList refused = job->refused;
  if (job->settingsConsumed) SettingsMarkerConsumed = true;
  const bool opened = job->fd >= 0;
  if (opened) {
    auto session = std::make_shared<TSession>();
    session->fd = std::exchange(job->fd, -1);
    session->path = job->path;
    session->clock.start();
    if (job->fresh) pushLocked(s, *session, QByteArray("\xFF\xFE", 2));
    queueLineLocked(s, *session, QStringLiteral("= Session Start ="), true);
    s.open = session;
    s.served.push_back(session);
    SessionLogOpen = true;
  }
  lock.unlock();
  for (const QString &path : refused)
    std::fprintf(stderr, "QX: %s is not a regular file: not used as the session log\n", QFile::encodeName(path).constData());
  if (opened) qx::platform::setPlatformLogSink([](const QString &line) { LogMsgW(line); });
}

void CloseSessionLog() {
  TLogState &s = state();
  {
    std::unique_lock<std::mutex> lock(s.m);
    if (!s.open) return;
    const std::shared_ptr<TSession> session = std::exchange(s.open, nullptr);
    SessionLogOpen = false;
    queueLineLocked(s, *session, QStringLiteral("= Session End ="), true);
    session->closing = true;
    s.work.notify_one();
    // A writer held by its file keeps the session's lines and file: it closes the file once
    // the file lets it.
    waitForWriter(lock, kSessionLogDrainMs, [&] { return session->closed; });
  }
  qx::platform::setPlatformLogSink({});
}

bool FlushSessionLog(int waitMs) {
  TLogState &s = state();
  std::unique_lock<std::mutex> lock(s.m);
  if (!s.open) return true;
  const std::shared_ptr<TSession> session = s.open;
  const quint64 target = session->queued;
  return waitForWriter(lock, waitMs, [&] { return session->written >= target; });
}

QString SessionLogPath() {
  TLogState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  return s.open ? s.open->path : QString();
}

void LogMsgW(const QString &text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || text.isEmpty()) return;
  const QString clean = qx::platform::withoutPasswords(text);
  TLogState &s = state();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.open) queueLineLocked(s, *s.open, clean);
}

void LogMsg(const char *text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || !text || !*text) return;
  LogMsgW(QString::fromUtf8(text));
}

void LogMsg(const QByteArray &text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || text.isEmpty()) return;
  LogMsgW(QString::fromUtf8(text));
}
