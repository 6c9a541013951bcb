/*
 * Writes timed, indented lines to a log file that must already exist: opening empties it and
 * starts the clock, and trace() formats and writes under one lock, so concurrent lines keep their
 * order and nesting.
 */
#include "skineditor/TraceLog.h"

namespace qx::skineditor {

void TraceLog::open(const QString &path) {
  close();
  m_depth = 0;
  if (!QFile::exists(path)) return;
  m_file.setFileName(path);
  if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) m_clock.start();
}

void TraceLog::close() {
  if (m_file.isOpen()) m_file.close();
}

QString TraceLog::format(const QString &text, qint64 ms) {
  // 3723004 ms, for example, gives "01:02:03.0004 ".
  const qint64 h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
  QString line = QString::asprintf("%02u:%02u:%02u.%04u ", unsigned(h), unsigned(m), unsigned(s),
                                   unsigned(f));
  if (text.startsWith(QLatin1Char('-')) && --m_depth < 0) m_depth = 0;
  line += QString(3 * m_depth, QLatin1Char(' ')) + text;
  if (text.startsWith(QLatin1Char('+'))) ++m_depth;
  return line;
}

void TraceLog::trace(const QString &text) {
  const QMutexLocker lock(&m_lock);
  if (!m_file.isOpen()) return;
  const QString line = format(text, m_clock.elapsed());
  m_file.write(line.toUtf8() + '\n');
  // Flushed at once, so the line survives a crash right after it.
  m_file.flush();
}

}  // namespace qx::skineditor
