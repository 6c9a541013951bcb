#include "playlist/QxpWriter.h"

#include "platform/Files.h"
#include "platform/UserFiles.h"
#include "platform/WriteLane.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QWaitCondition>
#include <QDeadlineTimer>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes are hashed a slice at a time, each slice's hash the seed of the next.
constexpr qsizetype kHashSlice = qsizetype(1) << 20;
constexpr size_t kHashStart = size_t(0x9e3779b97f4a7c15ULL);

// The BytesHash of the file at `path`, read a slice at a time; nothing when it cannot be read
// or does not hold `size` bytes.
std::optional<size_t> fileHash(const QString &path, qint64 size) {
  QFile file(path);
  if (!qx::platform::openRegularFile(file, path) || file.size() != size) return std::nullopt;
  QByteArray slice(kHashSlice, Qt::Uninitialized);
  size_t hash = kHashStart;
  qint64 total = 0;
  for (;;) {
    qsizetype filled = 0;
    while (filled < kHashSlice) {
      const qint64 n = file.read(slice.data() + filled, kHashSlice - filled);
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      filled += qsizetype(n);
    }
    if (filled == 0) break;
    hash = qHash(QByteArrayView(slice.constData(), filled), hash);
    total += filled;
    if (filled < kHashSlice) break;
  }
  if (total != size) return std::nullopt;
  return hash;
}

// Leaves the file at `path` as a save would leave its mode: a file of its own (not reached
// through a link) in a folder private to its user is made private by a save, so one still open
// to others there is made private here, without writing it again.
void keepModeAsSaved(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat file {}, folder {};
  if (::lstat(name.constData(), &file) != 0 || !S_ISREG(file.st_mode) || (file.st_mode & 077) == 0) return;
  if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0) return;
  if ((folder.st_mode & 077) == 0) ::chmod(name.constData(), file.st_mode & 0700);
}

// The file's device, inode, size and modification time (whole seconds): a file put in its place
// (a save is a rename) or written to has another. Empty when it cannot be looked at (also when it
// does not answer: looked at through the module for the user's files, as the list may be a link;
// on the window's thread within a data file's wait, on the writer's own threads there at once).
QByteArray fileStamp(const QString &path) {
  qx::platform::TUserFileLook look;
  const auto lookNow = [&] { look = qx::platform::LookAtUserFile(path, qx::platform::kDataFileWaitMs); };
  const QCoreApplication *app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) lookNow();
  else qx::platform::RunUserFileJobHere(lookNow);
  if (look.answer == qx::platform::FileAnswer::NotAnswering || !look.exists) return QByteArray();
  return QByteArray::number(look.device) + ' ' + QByteArray::number(look.inode) + ' ' +
         QByteArray::number(look.isFile ? look.size : 0) + ' ' + QByteArray::number(look.modified);
}

// Holds the lock that the list writers of all copies share: an exclusive flock on the list's
// folder (no file of its own is made; a read-only folder can still be locked). Waited for at
// most kWaitMs.
class FolderLock {
 public:
  explicit FolderLock(const QString &path) {
    constexpr int kWaitMs = 2000;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    QElapsedTimer clock;
    clock.start();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || clock.elapsed() >= kWaitMs) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      QThread::msleep(5);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock &) = delete;
  FolderLock &operator=(const FolderLock &) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

size_t TQxpWriter::BytesHash(QByteArrayView bytes) {
  size_t hash = kHashStart;
  for (qsizetype at = 0; at < bytes.size(); at += kHashSlice)
    hash = qHash(bytes.sliced(at, std::min(kHashSlice, bytes.size() - at)), hash);
  return hash;
}

TQxpWriter::TQxpWriter() : receiver_(std::make_unique<QObject>()) { pool_.setMaxThreadCount(1); }

TQxpWriter::~TQxpWriter() { pool_.waitForDone(); }

TQxpWriter::Result TQxpWriter::Write(const QString &path, const QByteArray &bytes, QString *error, quint64 print) {
  pool_.waitForDone();
  return write(path, bytes, error, print);
}

bool TQxpWriter::Holds(const QString &path, quint64 print) {
  pool_.waitForDone();
  QMutexLocker lock(&mutex_);
  return holds(path, print);
}

void TQxpWriter::Adopt(const QString &path, quint64 print, QByteArrayView bytes) {
  const size_t hash = BytesHash(bytes);
  QMutexLocker lock(&mutex_);
  last_ = Last{path, hash, bytes.size(), print, fileStamp(path)};
}

void TQxpWriter::Seen(const QString &path) {
  QMutexLocker lock(&mutex_);
  seen_[path] = fileStamp(path);
}

bool TQxpWriter::ChangedElsewhere(const QString &path) {
  pool_.waitForDone();
  QMutexLocker lock(&mutex_);
  return changedElsewhere(path);
}

bool TQxpWriter::changedElsewhere(const QString &path) const {
  const auto it = seen_.find(path);
  return it != seen_.end() && fileStamp(path) != it->second;
}

bool TQxpWriter::fileUnchanged() const {
  if (last_.path.isEmpty() || last_.size < 0) return false;
  const std::optional<size_t> now = fileHash(last_.path, last_.size);
  return now && *now == last_.hash;
}

bool TQxpWriter::holds(const QString &path, quint64 print) const {
  if (print == 0 || last_.print != print || last_.path != path) return false;
  return fileUnchanged();
}

void TQxpWriter::report(const Done &done, Result r, const QString &error) {
  if (done) QMetaObject::invokeMethod(receiver_.get(), [done, r, error] { done(r, error); }, Qt::QueuedConnection);
}

void TQxpWriter::WriteLater(const QString &path, std::function<QByteArray()> make, Done done,
                            std::function<quint64()> print) {
  queue(Job{path, std::move(make), std::move(done), std::move(print), {}});
}

void TQxpWriter::queue(Job job) {
  QMutexLocker lock(&queueMutex_);
  if (waiting_ && waiting_->here) waiting_->here(Result::Superseded, QString());
  else if (waiting_) report(waiting_->done, Result::Superseded, QString());
  const bool waited = bool(job.here);
  waiting_ = std::move(job);
  if (draining_) return;
  draining_ = true;
  // A write waited for (the exit's) runs on the write lane, whose thread runs already: a new
  // thread's start waits while a library loads (the renderer's, early in the start), and the exit
  // must not wait for that.
  if (waited) qx::platform::RunOnWriteLane([this] { drain(); }, 0);
  else pool_.start([this] { drain(); });
}

namespace {
// The longest the making of a list's text is waited for by WriteWithin.
constexpr int kMakeWaitMs = 30000;
}  // namespace

TQxpWriter::Result TQxpWriter::WriteWithin(const QString &path, std::function<QByteArray()> make, quint64 print,
                                           QString *error, std::function<void(const QString &)> late) {
  struct Outcome {
    QMutex mutex;
    QWaitCondition ended;  // also woken as the text begins and ends being made
    std::optional<Result> result;
    QString error;
    bool givenUp = false;
    bool making = false;  // the list's text is being made: work of the processor, no file call
  };
  auto out = std::make_shared<Outcome>();
  make = [out, make = std::move(make)] {
    const auto mark = [&out](bool on) {
      QMutexLocker lock(&out->mutex);
      out->making = on;
      out->ended.wakeAll();
    };
    mark(true);
    QByteArray bytes = make();
    mark(false);
    return bytes;
  };
  auto here = [out, path, late = std::move(late)](Result r, const QString &why) {
    QMutexLocker lock(&out->mutex);
    out->result = r;
    out->error = why;
    out->ended.wakeAll();
    if (out->givenUp) qx::platform::NoteGivenUpSaveEnded(path, r != Result::Failed);
    if (out->givenUp && late && r != Result::Superseded)
      late(r == Result::Failed ? QStringLiteral("!%1 answered late: not saved: %2").arg(path, why)
                               : QStringLiteral("%1 answered late: saved").arg(path));
  };
  queue(Job{path, std::move(make), {}, [print] { return print; }, std::move(here)});
  QMutexLocker lock(&out->mutex);
  qx::platform::WaitForWrite([&out](int waitMs) {
    // The wait is for the file calls: the making of a large list's text (seconds for hundreds of
    // thousands of entries on a busy machine) is waited for apart, and the calls after it get the
    // whole wait again. A list whose text never ends being made is given up after kMakeWaitMs.
    const auto fileWait = [waitMs] { return waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs); };
    QDeadlineTimer deadline = fileWait();
    const QDeadlineTimer makeCap(kMakeWaitMs);
    while (!out->result) {
      if (out->making) {
        if (!out->ended.wait(&out->mutex, makeCap)) break;
        if (!out->making) deadline = fileWait();
        continue;
      }
      if (!out->ended.wait(&out->mutex, deadline) && !out->making) break;
    }
    return out->result.has_value();
  }, -1);
  if (!out->result) {
    out->givenUp = true;
    qx::platform::NoteSaveGivenUp(path);
    if (error) *error = QStringLiteral("%1 does not answer: not saved in time, the file is left as it was").arg(path);
    return Result::NotAnswering;
  }
  if (error) *error = out->error;
  return *out->result;
}

void TQxpWriter::Abandon(std::unique_ptr<TQxpWriter> writer) {
  if (!writer) return;
  writer->receiver_->moveToThread(nullptr);
  (void)writer.release();
}

// Runs on the worker: the waiting write, and any that came meanwhile, until none waits.
void TQxpWriter::drain() {
  for (;;) {
    std::optional<Job> job;
    {
      QMutexLocker lock(&queueMutex_);
      if (!waiting_) {
        draining_ = false;
        drained_.wakeAll();
        return;
      }
      job = std::exchange(waiting_, std::nullopt);
    }
    QString error;
    const quint64 print = job->print ? job->print() : 0;
    bool held = false;
    {
      QMutexLocker lock(&mutex_);
      held = holds(job->path, print);
    }
    const Result r = held ? Result::Unchanged : write(job->path, job->make(), &error, print);
    if (job->here) job->here(r, error);
    else report(job->done, r, error);
  }
}

bool TQxpWriter::Wait(int waitMs) {
  // The drain runs on the pool or on the write lane (WriteWithin's): both are waited for.
  QDeadlineTimer deadline(waitMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(waitMs));
  if (!pool_.waitForDone(int(deadline.remainingTime()))) return false;
  QMutexLocker lock(&queueMutex_);
  while (draining_)
    if (!drained_.wait(&queueMutex_, deadline)) return false;
  return true;
}

TQxpWriter::Result TQxpWriter::write(const QString &path, const QByteArray &bytes, QString *error, quint64 print) {
  // A folder where nothing is written (not the user's alone, not answering) is not looked into.
  const QString refused = qx::platform::writesRefusedFor(path);
  if (!refused.isEmpty()) {
    if (error) *error = refused;
    return Result::Failed;
  }
  QMutexLocker lock(&mutex_);
  const size_t hash = BytesHash(bytes);
  // A file that holds these very bytes already is not written again: the bytes this writer left
  // there, or, where it has not left or read that file (a list read empty at the start, a list
  // another copy wrote), what the file holds now. So an exit with the list as it was writes and
  // syncs nothing.
  const bool known = last_.path == path && last_.hash == hash && last_.size == bytes.size();
  if (known ? fileUnchanged() : fileHash(path, bytes.size()) == std::optional<size_t>(hash)) {
    keepModeAsSaved(path);
    if (!known) {
      last_ = Last{path, hash, bytes.size(), 0, fileStamp(path)};
      seen_[path] = last_.stamp;
    }
    if (print != 0) last_.print = print;
    return Result::Unchanged;
  }
  const FolderLock shared(path);
  if (changedElsewhere(path)) return Result::ChangedElsewhere;
  const bool ok = qx::platform::writeFileAtomically(path, bytes, error);
  // A failed write leaves the file as it was: what this writer knows of it still holds.
  if (!ok) return Result::Failed;
  last_ = Last{path, hash, bytes.size(), print, fileStamp(path)};
  seen_[path] = last_.stamp;
  return Result::Written;
}
