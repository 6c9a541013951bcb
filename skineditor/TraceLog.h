#pragma once
// The optional trace log "log.txt": written only when that file exists in the current folder
// at start. Each line: elapsed "hh:mm:ss.mmmm ", three blanks per nesting level, the text.
// A line starting with "-" closes a level before it is written; one starting with "+" opens
// a level after it.
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>

namespace qx::skineditor {

class TraceLog {
 public:
  // Opens (and empties) `path` when it exists; otherwise the log stays closed for good.
  void open(const QString &path = QStringLiteral("log.txt"));
  void close();
  bool isOpen() const { return m_file.isOpen(); }
  void trace(const QString &text);
  // The line as it would be written `elapsedMs` after the start at the current depth
  // (advances the depth as trace() does).
  QString format(const QString &text, qint64 elapsedMs);

 private:
  QMutex m_lock;  // a package is read or written on a worker thread, which traces too
  QFile m_file;
  QElapsedTimer m_clock;
  int m_depth = 0;
};

}  // namespace qx::skineditor
