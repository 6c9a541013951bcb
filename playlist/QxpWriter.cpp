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

void TQxpWriter::WriteLater(const QString &path, QByteArray bytes, std::function<void(Result, const QString &)> done) {
  QObject *receiver = receiver_.get();
  pool_.start([this, path, bytes = std::move(bytes), done = std::move(done), receiver] {
    QString error;
    const Result r = write(path, bytes, &error);
    if (done)
      QMetaObject::invokeMethod(receiver, [done, r, error] { done(r, error); }, Qt::QueuedConnection);
  });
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
