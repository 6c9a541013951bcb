#include "core/MediaHistory.h"

#include "core/SessionLog.h"
#include "platform/Files.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TMediaHistory::ParseBytes(const QByteArray &bytes, QStringList &lines) {
  lines.clear();
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  if (bytes.size() > MaxFileBytes || (!utf16 && bytes.contains('\0'))) return false;
  lines = qx::platform::readTextLines(bytes);
  if (lines.size() > MaxLines) lines = lines.mid(lines.size() - MaxLines);
  return true;
}

TMediaHistory::FileRead TMediaHistory::ReadFile(const QString &path, QStringList &lines, QString *why) {
  lines.clear();
  const auto refuse = [&](const QString &reason) {
    if (why) *why = QStringLiteral("!MediaHistory: %1 %2, not read").arg(path, reason);
    return FileRead::Refused;
  };
  // Through the module for the user's files: a FIFO or device in its place (also behind a link)
  // is never opened, and a file that does not answer is not waited for.
  const qx::platform::TUserFileRead read = qx::platform::ReadUserFile(path, MaxFileBytes, qx::platform::kDataFileWaitMs);
  if (read.answer == qx::platform::FileAnswer::Answered && !read.exists) return FileRead::Missing;
  if (read.answer == qx::platform::FileAnswer::TooLarge) return refuse(QStringLiteral("is too large (%1 bytes)").arg(read.size));
  if (!read.ok()) return refuse(read.why);
  if (!ParseBytes(read.bytes, lines)) return refuse(QStringLiteral("is not a text file"));
  return FileRead::Read;
}

bool TMediaHistory::Load(int max) {
  QMutexLocker hold(&lock_);
  const QString dir = QFileInfo(path_).absolutePath();
  // Made through the module for the user's files: the data folder may be on a share that went
  // away (one known not to answer is not asked again).
  const std::optional<bool> made =
      qx::platform::AskUserFileAbout<bool>(dir, [dir] { return QDir().mkpath(dir); }, qx::platform::kDataFileWaitMs);
  if (made == false) return false;
  if (!made) {
    refused_ = true;
    LogMsgW(QStringLiteral("!MediaHistory: %1 does not answer, not read").arg(dir));
    return false;
  }
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(path_, qx::platform::kDataFileWaitMs);
  if (look.answer == qx::platform::FileAnswer::NotAnswering) {
    refused_ = true;
    LogMsgW(QStringLiteral("!MediaHistory: %1 does not answer, not read").arg(path_));
    return false;
  }
  const qint64 size = !look.exists ? -1 : look.isFile ? look.size : 0;
  if (seenSize_ != 0 && seenSize_ == size) return !refused_;
  seenSize_ = size;
  list_.reserve(qMax(0, max));
  if (size < 0) {
    refused_ = false;
    return true;
  }
  // A file that cannot be read is the user's: the list stays closed to additions and saves
  // until a later load reads it.
  refused_ = true;
  QStringList lines;
  QString why;
  if (ReadFile(path_, lines, &why) != FileRead::Read) {
    if (!why.isEmpty()) LogMsgW(why);
    return false;
  }
  refused_ = false;
  list_ = lines;
  return true;
}

bool TMediaHistory::Add(const QString &fileName, bool enabled, int max,
                        const std::function<bool(const QString &)> &exists) {
  if (!enabled || fileName.isEmpty()) return false;
  // A file that does not answer now was opened all the same: it is recorded.
  if (!(exists ? exists(fileName) : qx::platform::UserFileExists(fileName).value_or(true))) return false;
  QMutexLocker hold(&lock_);
  if (refused_) return false;
  // The newest entries are the likely duplicates: look from the end.
  for (qsizetype i = list_.size() - 1; i >= 0; --i)
    if (list_[i] == fileName) return false;
  if (list_.size() > max && !list_.isEmpty()) list_.removeFirst();
  list_.append(fileName);
  return true;
}

bool TMediaHistory::Save() {
  QMutexLocker hold(&lock_);
  if (refused_) {
    LogMsgW(QStringLiteral("!MediaHistory: %1 was not read, so it is not written over").arg(path_));
    return false;
  }
  QByteArray out;
  for (const QString &line : std::as_const(list_)) out += line.toUtf8() + "\r\n";
  QString error;
  if (!qx::platform::writeFileAtomically(path_, out, &error)) {
    LogMsgW(QStringLiteral("!MediaHistory: %1 not written: %2").arg(path_, error));
    return false;
  }
  // What was written is what the list holds: the next load need not read it again.
  seenSize_ = out.size();
  return true;
}

bool TMediaHistory::Clear() {
  {
    QMutexLocker hold(&lock_);
    list_.clear();
  }
  return Save();
}

QStringList TMediaHistory::Entries() const {
  QMutexLocker hold(&lock_);
  return list_;
}

QString TMediaHistory::Path() const {
  QMutexLocker hold(&lock_);
  return path_;
}

void TMediaHistory::SetPath(const QString &filePath) {
  QMutexLocker hold(&lock_);
  path_ = filePath;
}
