#include "mainwindow/RamCopy.h"

#include "core/SessionLog.h"
#include "platform/UserFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the worker and the GUI thread share for one copy. The worker reads the paths and the
// stop mark; everything else stays on the GUI thread.
struct TRamCopy::Job {
  QString source, target;
  std::array<std::int64_t, 3> thresholds{};
  std::atomic<bool> stop{false};
};

TRamCopy::TRamCopy(Hooks hooks, QObject *parent) : QObject(parent), hooks_(std::move(hooks)) {}

TRamCopy::~TRamCopy() {
  Stop();
  // A worker still busy after the wait (a hung read) keeps its own job and posts to nobody.
}

QString TRamCopy::RamDiskRoot(const QString &configured) {
  if (!configured.trimmed().isEmpty()) return QDir::cleanPath(configured.trimmed());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) return QDir::cleanPath(runtime);
  if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) return QStringLiteral("/dev/shm");
  return QString();
}

QString TRamCopy::CopyFolder(const QString &root) { return root + QStringLiteral("/TMP.QX"); }

int TRamCopy::OpenPrivateFolder(const QString &folder, QString *why) {
  const QByteArray path = QFile::encodeName(folder);
  // Made by the player for the user alone; an existing one is opened without following a link.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("not a folder") : QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  struct stat st {};
  QString refused;
  if (::fstat(fd, &st) != 0) refused = QString::fromLocal8Bit(std::strerror(errno));
  else if (st.st_uid != ::geteuid()) refused = QStringLiteral("owned by another user");
  else if (st.st_mode & (S_IWGRP | S_IWOTH)) refused = QStringLiteral("writable by others");
  // One of an earlier run (made with the usual 0755): only its owner could put anything there.
  else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) refused = QString::fromLocal8Bit(std::strerror(errno));
  if (refused.isEmpty()) return fd;
  ::close(fd);
  if (why) *why = refused;
  return -1;
}

bool TRamCopy::IsOnRamDisk(const QString &path, const QString &root) {
  if (root.isEmpty() || path.isEmpty()) return false;
  const QString clean = QDir::cleanPath(path);
  return clean == root || clean.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

std::array<std::int64_t, 3> TRamCopy::Thresholds(std::int64_t size) {
  std::array<std::int64_t, 3> t{};
  const int quarters[3] = {25, 50, 75};
  for (int i = 0; i < 3; ++i)
    t[i] = static_cast<std::int64_t>(std::nearbyint(double(size) * quarters[i] / 100.0 / double(kBlock)));
  return t;
}

QString TRamCopy::ProgressText(const Progress &p) {
  return QStringLiteral("Copy to RAM: %1 %  %2:%3 (%4)").arg(p.percent).arg(p.elapsed).arg(p.left).arg(p.left + p.elapsed);
}

int TRamCopy::CreateCopyFile(const QString &target, QString *why) {
  const QFileInfo info(target);
  const int dir = OpenPrivateFolder(info.absolutePath(), why);
  if (dir < 0) return -1;
  // A fresh name in the private folder: whatever lies there (a stale copy, a link) goes first,
  // and the new file is made, never opened through a link.
  const QByteArray name = QFile::encodeName(info.fileName());
  ::unlinkat(dir, name.constData(), 0);
  const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && why) *why = QString::fromLocal8Bit(std::strerror(errno));
  ::close(dir);
  return fd;
}

bool TRamCopy::Running() const { return thread_ && thread_->isRunning(); }

void TRamCopy::Stop(int waitMs) {
  if (!job_) return;
  job_->stop = true;
  // A copy that writes ends at its next block; one held by a read of its file is left to end
  // alone (it then writes nothing more and posts to nobody).
  if (thread_ && !thread_->wait(std::clamp(waitMs, 0, qx::platform::kUserFileWaitMs)))
    LogMsg("!TRamCopy: the copy did not end in time");
  job_.reset();
  thread_ = nullptr;  // deletes itself once it has ended
}

QString TRamCopy::DeleteLastCopy() {
  const QString copy = lastCopy_;
  if (copy.isEmpty() || !IsOnRamDisk(copy, root_) || !QFileInfo::exists(copy)) return QString();
  if (!QFile::remove(copy)) {
    LogMsgW(QStringLiteral("!TRamCopy: could not delete ") + copy);
    return QString();
  }
  lastCopy_.clear();
  return copy;
}

bool TRamCopy::Start(const QString &file, const QString &root, QString *previousCopy) {
  if (previousCopy) previousCopy->clear();
  if (file.compare(lastSource_, Qt::CaseInsensitive) == 0) return false;
  lastSource_ = file;
  if (file.isEmpty() || root.isEmpty() || IsOnRamDisk(file, root) || file.contains(QLatin1String("://")))
    return false;
  const QString folder = CopyFolder(root);
  QString why;
  const int dir = OpenPrivateFolder(folder, &why);
  if (dir < 0) {
    LogMsgW(QStringLiteral("!TRamCopy: no folder ") + folder + QStringLiteral(": ") + why);
    if (hooks_.failed) hooks_.failed(folder);
    return false;
  }
  ::close(dir);
  Stop();
  // The last copy (whole or partial) goes; root_ is still the disk it was made on.
  const QString deleted = DeleteLastCopy();
  if (previousCopy) *previousCopy = deleted;
  root_ = root;

  // One bounded look at the file: one that does not answer, or is no regular file, is not copied.
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(file);
  if (!look.isFile) {
    const QString said = look.answer == qx::platform::FileAnswer::Answered
                             ? (look.exists ? QStringLiteral("not a file") : QStringLiteral("not found"))
                             : qx::platform::UserFileAnswerText(look.answer);
    LogMsgW(QStringLiteral("!TRamCopy: not copied, the file ") + said + QStringLiteral(": ") + file);
    if (hooks_.failed) hooks_.failed(said);
    return false;
  }
  const std::int64_t size = look.size;
  const std::int64_t free = QStorageInfo(folder).bytesAvailable();
  if (!(size < free)) {
    LogMsgW(QStringLiteral("!TRamCopy: no room for %1 bytes in %2 (%3 free)").arg(size).arg(folder).arg(free));
    if (hooks_.failed) hooks_.failed(folder);
    return false;
  }
  auto job = std::make_shared<Job>();
  job->source = file;
  job->target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
  job->thresholds = Thresholds(size);
  lastCopy_ = job->target;
  LogMsgW(QStringLiteral("In ") + job->source);
  LogMsgW(QStringLiteral("out ") + job->target);

  QPointer<TRamCopy> self(this);
  auto post = [self, job](auto f) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, job, f] {
          if (self && self->job_ == job) f(self.data());
        },
        Qt::QueuedConnection);
  };
  QThread *thread = QThread::create([job, post] {
    LogMsg("Start copy Ram");
    const auto &t = job->thresholds;
    LogMsgW(QStringLiteral("t1= %1 t2=%2 t3=%3").arg(t[0]).arg(t[1]).arg(t[2]));
    // Opened through UserFiles (the kind first: never a FIFO or device); the reads are this
    // thread's own, which neither the window nor the exit waits for beyond a short bound.
    QString unread;
    const int source = qx::platform::OpenUserFileForBlocks(job->source, &unread, qx::platform::kDataFileWaitMs);
    QFile in, out;
    if (source < 0 || !in.open(source, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || in.atEnd() || job->stop) {
      if (source >= 0 && !in.isOpen()) ::close(source);
      LogMsgW(QStringLiteral("Error read for copy Ram") + (unread.isEmpty() ? QString() : QStringLiteral(": ") + unread));
      post([job](TRamCopy *c) { c->finished(job, false, QStringLiteral("read")); });
      return;
    }
    QString refused;
    const int fd = CreateCopyFile(job->target, &refused);
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0) ::close(fd);
      LogMsgW(QStringLiteral("!TRamCopy: cannot create ") + job->target + QStringLiteral(": ") + (fd < 0 ? refused : out.errorString()));
      post([job](TRamCopy *c) { c->finished(job, false, QStringLiteral("create")); });
      return;
    }
    QElapsedTimer clock;
    clock.start();
    auto report = [&](int percent) {
      Progress p;
      p.elapsed = int(clock.elapsed() / 1000);
      p.percent = percent;
      p.left = percent > 0 ? p.elapsed * (100 - percent) / percent : 0;
      post([p](TRamCopy *c) {
        if (c->hooks_.progress) c->hooks_.progress(p);
      });
    };
    report(0);
    QByteArray buffer(int(kBlock), Qt::Uninitialized);
    for (std::int64_t block = 1;; ++block) {
      if (in.atEnd()) {
        in.close();
        if (!out.flush() || out.error() != QFileDevice::NoError) break;
        out.close();
        LogMsgW(QStringLiteral("Copy file:%1 sec").arg(clock.elapsed() / 1000));
        post([job](TRamCopy *c) { c->finished(job, true, QString()); });
        return;
      }
      const qint64 got = in.read(buffer.data(), kBlock);
      if (got < 0 || out.write(buffer.constData(), got) != got) break;
      for (int i = 0; i < 3; ++i)
        if (block == t[i]) report(25 * (i + 1));
      if (job->stop) {
        in.close();
        out.close();
        LogMsg("Terminated copy file");
        return;
      }
    }
    // A read or write failed (the RAM disk is full, the source went away): no partial copy stays.
    const QString why = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
    LogMsgW(QStringLiteral("!TRamCopy: copy failed: ") + why);
    in.close();
    out.close();
    QFile::remove(job->target);
    post([job, why](TRamCopy *c) { c->finished(job, false, why); });
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->setObjectName(QStringLiteral("ThreadCopyRam"));
  job_ = job;
  thread_ = thread;
  thread->start(QThread::LowPriority);
  return true;
}

void TRamCopy::finished(const std::shared_ptr<Job> &job, bool complete, const QString &why) {
  job_.reset();
  thread_ = nullptr;
  if (complete) {
    if (hooks_.done) hooks_.done(job->target);
    return;
  }
  if (QFileInfo::exists(job->target) && lastCopy_ == job->target) QFile::remove(job->target);
  lastCopy_.clear();
  if (hooks_.failed) hooks_.failed(why);
}
