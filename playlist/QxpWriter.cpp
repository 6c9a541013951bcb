#include "playlist/QxpWriter.h"

#include "platform/Files.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>

TQxpWriter::TQxpWriter() : receiver_(std::make_unique<QObject>()) { pool_.setMaxThreadCount(1); }

TQxpWriter::~TQxpWriter() { pool_.waitForDone(); }

TQxpWriter::Result TQxpWriter::Write(const QString &path, const QByteArray &bytes, QString *error) {
  pool_.waitForDone();
  return write(path, bytes, error);
}

void TQxpWriter::report(const Done &done, Result r, const QString &error) {
  if (done) QMetaObject::invokeMethod(receiver_.get(), [done, r, error] { done(r, error); }, Qt::QueuedConnection);
}

void TQxpWriter::WriteLater(const QString &path, std::function<QByteArray()> make, Done done) {
  QMutexLocker lock(&queueMutex_);
  if (waiting_) report(waiting_->done, Result::Superseded, QString());
  waiting_ = Job{path, std::move(make), std::move(done)};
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
    const Result r = write(job->path, job->make(), &error);
    report(job->done, r, error);
  }
}

void TQxpWriter::Wait() { pool_.waitForDone(); }

TQxpWriter::Result TQxpWriter::write(const QString &path, const QByteArray &bytes, QString *error) {
  QMutexLocker lock(&mutex_);
  const size_t hash = qHash(bytes);
  if (last_.path == path && last_.hash == hash && last_.size == bytes.size()) {
    const QFileInfo onDisk(path);
    if (onDisk.size() == bytes.size() && onDisk.lastModified() == last_.modified) return Result::Unchanged;
  }
  const bool ok = qx::platform::writeFileAtomically(path, bytes, error);
  last_ = ok ? Last{path, hash, bytes.size(), QFileInfo(path).lastModified()} : Last{};
  return ok ? Result::Written : Result::Failed;
}
