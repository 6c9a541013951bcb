#include "playlist/QxpWriter.h"

#include "platform/Files.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>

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

void TQxpWriter::Adopt(const QString &path, quint64 print, qint64 size, const QDateTime &modified) {
  QMutexLocker lock(&mutex_);
  last_ = Last{path, 0, false, size, modified, print};
}

bool TQxpWriter::holds(const QString &path, quint64 print) const {
  if (print == 0 || last_.print != print || last_.path != path) return false;
  const QFileInfo onDisk(path);
  return onDisk.size() == last_.size && onDisk.lastModified() == last_.modified;
}

void TQxpWriter::report(const Done &done, Result r, const QString &error) {
  if (done) QMetaObject::invokeMethod(receiver_.get(), [done, r, error] { done(r, error); }, Qt::QueuedConnection);
}

void TQxpWriter::WriteLater(const QString &path, std::function<QByteArray()> make, Done done,
                            std::function<quint64()> print) {
  QMutexLocker lock(&queueMutex_);
  if (waiting_) report(waiting_->done, Result::Superseded, QString());
  waiting_ = Job{path, std::move(make), std::move(done), std::move(print)};
  if (draining_) return;
  draining_ = true;
  pool_.start([this] { drain(); });
}

// Runs on the worker: the waiting write, and any that came meanwhile, until none waits.
void TQxpWriter::drain() {
  for (;;) {
    std::optional<Job> job;
    {
      QMutexLocker lock(&queueMutex_);
      if (!waiting_) {
        draining_ = false;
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
    report(job->done, r, error);
  }
}

void TQxpWriter::Wait() { pool_.waitForDone(); }

TQxpWriter::Result TQxpWriter::write(const QString &path, const QByteArray &bytes, QString *error, quint64 print) {
  QMutexLocker lock(&mutex_);
  const size_t hash = qHash(bytes);
  if (last_.path == path && last_.hashed && last_.hash == hash && last_.size == bytes.size()) {
    const QFileInfo onDisk(path);
    if (onDisk.size() == bytes.size() && onDisk.lastModified() == last_.modified) {
      if (print != 0) last_.print = print;
      return Result::Unchanged;
    }
  }
  const bool ok = qx::platform::writeFileAtomically(path, bytes, error);
  last_ = ok ? Last{path, hash, true, bytes.size(), QFileInfo(path).lastModified(), print} : Last{};
  return ok ? Result::Written : Result::Failed;
}
