#include "platform/UserFiles.h"

#include "platform/MediaReadPool.h"
#include "platform/RegularFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

namespace qx::platform {
namespace {

// Set on a media-read thread while it runs a job of this module: a look asked from inside one
// runs there at once (that thread is the one a dead file may hold already). A thread-specific key,
// not thread_local: the player library is loaded with dlopen, and its first touch of thread-local
// storage would take the loader's lock.
pthread_key_t inJobKey() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    ::pthread_key_create(&k, nullptr);
    return k;
  }();
  return key;
}
bool inUserFileJob() { return ::pthread_getspecific(inJobKey()) != nullptr; }
void setInUserFileJob(bool on) { ::pthread_setspecific(inJobKey(), on ? reinterpret_cast<void *>(1) : nullptr); }

struct TWait {
  TJobStart start;
  std::mutex m;
  std::condition_variable ended;
  bool done = false;
  std::atomic<bool> abandoned{false};  // the caller stopped waiting: a job still queued is dropped
};

struct TDeadFolders {
  std::mutex m;
  std::vector<QString> dirs;  // each ending in '/'
};
TDeadFolders &deadFolders() {
  static auto *d = new TDeadFolders;  // never destroyed: a look may run while the process ends
  return *d;
}

// Whether `path` lies in a folder marked as not answering (a plain comparison of the names: the
// folder itself is not asked).
bool inDeadFolder(const QString &path) {
  TDeadFolders &d = deadFolders();
  std::lock_guard<std::mutex> lock(d.m);
  for (const QString &dir : d.dirs)
    if (path.startsWith(dir) || path + QLatin1Char('/') == dir) return true;
  return false;
}

}  // namespace

bool InFolderNotAnswering(const QString &path) { return inDeadFolder(QDir::cleanPath(QDir(path).absolutePath())); }

void MarkFolderNotAnswering(const QString &dir) {
  QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  if (!clean.endsWith(QLatin1Char('/'))) clean += QLatin1Char('/');
  TDeadFolders &d = deadFolders();
  std::lock_guard<std::mutex> lock(d.m);
  if (std::find(d.dirs.begin(), d.dirs.end(), clean) == d.dirs.end()) d.dirs.push_back(clean);
}

bool RunUserFileJob(std::function<void()> job, int waitMs) {
  if (inUserFileJob()) {
    job();
    return true;
  }
  auto wait = std::make_shared<TWait>();
  const auto asked = std::chrono::steady_clock::now();
  // A short wait is one the window makes for a file the user named: on the look lane, never
  // behind the pool's reads of other files (four slow ones there had a healthy file said not to
  // answer). A longer one (a data file, a list) reads on the pool.
  const bool onLookLane = waitMs <= kUserFileWaitMs;
  const TJobRunner run = onLookLane ? TJobRunner(&RunLookRead) : TJobRunner(&RunMediaRead);
  const bool queued = run(
      [wait, job = std::move(job)] {
        wait->start.Mark();
        setInUserFileJob(true);
        job();
        setInUserFileJob(false);
        std::lock_guard<std::mutex> lock(wait->m);
        wait->done = true;
        wait->ended.notify_all();
      },
      [wait] { return !wait->abandoned.load(std::memory_order_relaxed); });
  if (!queued) return false;
  std::unique_lock<std::mutex> lock(wait->m);
  if (WaitForLaneJob(onLookLane ? TReadLane::Look : TReadLane::Pool, asked, waitMs, wait->start,
                     [&](std::chrono::steady_clock::time_point until) {
                       return wait->ended.wait_until(lock, until, [&] { return wait->done; });
                     }))
    return true;
  wait->abandoned = true;
  return false;
}

void RunUserFileJobHere(const std::function<void()> &job) {
  const bool was = inUserFileJob();
  setInUserFileJob(true);
  job();
  setInUserFileJob(was);
}

bool QueueUserFileJob(std::function<void()> job, std::function<bool()> wanted) {
  return RunOpenRead(
      [job = std::move(job)] {
        setInUserFileJob(true);
        job();
        setInUserFileJob(false);
      },
      std::move(wanted));
}

TUserFileLook LookAtUserFile(const QString &path, int waitMs) {
  const QByteArray name = QFile::encodeName(path);
  const std::optional<TUserFileLook> look = AskUserFileAbout<TUserFileLook>(path,
      [name] {
        TUserFileLook l;
        l.answer = FileAnswer::Answered;
        struct stat st;
        if (name.isEmpty() || ::stat(name.constData(), &st) != 0) return l;
        l.exists = true;
        l.device = quint64(st.st_dev);
        l.inode = quint64(st.st_ino);
        l.modified = qint64(st.st_mtim.tv_sec);
        l.isDir = S_ISDIR(st.st_mode);
        l.isFile = S_ISREG(st.st_mode);
        if (l.isFile) l.size = qint64(st.st_size);
        else if (!l.isDir) l.answer = FileAnswer::NotRegular;
        return l;
      },
      waitMs);
  return look ? *look : TUserFileLook{};
}

std::optional<bool> UserFileExists(const QString &path, int waitMs) {
  const TUserFileLook look = LookAtUserFile(path, waitMs);
  if (look.answer == FileAnswer::NotAnswering) return std::nullopt;
  return look.exists;
}

TUserFileRead ReadUserFile(const QString &path, qint64 cap, int waitMs) {
  const QByteArray name = QFile::encodeName(path);
  const std::optional<TUserFileRead> read = AskUserFileAbout<TUserFileRead>(path,
      [name, cap] {
        TUserFileRead r;
        r.answer = FileAnswer::Answered;
        struct stat st;
        if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
          r.why = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
          return r;
        }
        r.exists = true;
        RegularFdRefusal refusal = RegularFdRefusal::None;
        const int fd = openRegularFd(name.constData(), &refusal);
        if (fd < 0) {
          if (refusal == RegularFdRefusal::CannotOpen) {
            r.why = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
          } else {
            r.answer = FileAnswer::NotRegular;
            r.why = refusal == RegularFdRefusal::PseudoFile
                        ? QStringLiteral("is a file of the system (/proc, /sys), not a regular file")
                        : UserFileAnswerText(r.answer);
          }
          return r;
        }
        if (::fstat(fd, &st) == 0) r.size = qint64(st.st_size);
        if (r.size > cap) {
          ::close(fd);
          r.answer = FileAnswer::TooLarge;
          r.why = QStringLiteral("is larger than %1 bytes").arg(cap);
          return r;
        }
        // Read to its end, never past the bound (the file may grow while it is read).
        r.bytes.reserve(qsizetype(std::min(r.size, cap)) + 1);
        char chunk[65536];
        ssize_t n = 0;
        while (r.bytes.size() <= cap && (n = ::read(fd, chunk, sizeof chunk)) != 0) {
          if (n < 0) {
            if (errno == EINTR) continue;
            r.why = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
            r.bytes.clear();
            break;
          }
          r.bytes.append(chunk, qsizetype(n));
        }
        ::close(fd);
        if (r.bytes.size() > cap) {
          r.bytes.clear();
          r.answer = FileAnswer::TooLarge;
          r.why = QStringLiteral("is larger than %1 bytes").arg(cap);
        }
        return r;
      },
      waitMs);
  if (read) return *read;
  TUserFileRead none;
  none.why = UserFileAnswerText(FileAnswer::NotAnswering);
  return none;
}

QString UserFileAnswerText(FileAnswer answer) {
  switch (answer) {
    case FileAnswer::Answered: return QString();
    case FileAnswer::NotAnswering: return QStringLiteral("does not answer");
    case FileAnswer::NotRegular: return QStringLiteral("is not a regular file");
    case FileAnswer::TooLarge: return QStringLiteral("is too large");
  }
  return QString();
}

int OpenUserFileForBlocks(const QString &path, QString *why, int waitMs) {
  // The descriptor belongs to whoever is last: an open that ends after the wait closes it itself.
  struct Open {
    std::mutex m;
    bool abandoned = false;
    int fd = -1;
    QString why;
  };
  auto open = std::make_shared<Open>();
  const QByteArray name = QFile::encodeName(path);
  const bool ended = !InFolderNotAnswering(path) && RunUserFileJob(
      [open, name] {
        RegularFdRefusal refusal = RegularFdRefusal::None;
        const int fd = name.isEmpty() ? -1 : openRegularFd(name.constData(), &refusal);
        QString why;
        if (fd < 0)
          why = refusal == RegularFdRefusal::PseudoFile ? QStringLiteral("is a file of the system (/proc, /sys), not a regular file")
                : refusal == RegularFdRefusal::NotRegular ? UserFileAnswerText(FileAnswer::NotRegular)
                                                           : QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
        std::lock_guard<std::mutex> lock(open->m);
        if (open->abandoned) {
          if (fd >= 0) ::close(fd);
          return;
        }
        open->fd = fd;
        open->why = why;
      },
      waitMs);
  std::lock_guard<std::mutex> lock(open->m);
  if (!ended) {
    open->abandoned = true;
    if (open->fd >= 0) ::close(open->fd);  // ended just after the wait
    if (why) *why = UserFileAnswerText(FileAnswer::NotAnswering);
    return -1;
  }
  if (why) *why = open->why;
  return open->fd;
}

}  // namespace qx::platform
