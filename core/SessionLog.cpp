#include "core/SessionLog.h"

#include "platform/AddressPasswords.h"
#include "platform/Files.h"
#include "platform/PlatformLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <mutex>
#include <unistd.h>

std::atomic<bool> SessionLogOpen{false};
std::atomic<bool> SettingsMarkerConsumed{false};

namespace {

struct LogState {
  std::mutex mutex;
  int fd = -1;
  QString indent;
  QElapsedTimer clock;
  QString path;
};

LogState &state() {
  static LogState s;
  return s;
}

const char kLogName[] = "QX.log";
const char kLogMarker[] = "QX_log_del.txt";
const char kPrefsName[] = "QX.xml";
const char kPrefsMarker[] = "QX_xml_to_del.txt";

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

// Caller holds the mutex and the log is open.
void writeLineLocked(LogState &s, const QString &text) {
  QString line = FormatLogStamp(double(s.clock.nsecsElapsed()) / 1e9);
  if (text.startsWith(QLatin1Char('-'))) s.indent.remove(0, 3);
  line += s.indent;
  line += text;
  line += QLatin1String("\r\n");
  if (text.startsWith(QLatin1Char('+'))) s.indent += QLatin1String("   ");
  writeAll(s.fd, utf16le(line));
}

// Deletes `target` of `folder` and then the marker when the marker exists there. True when
// the marker was present. A file that cannot be deleted keeps the marker for the next start.
bool consumeMarker(const QString &folder, const char *marker, const char *target) {
  if (folder.isEmpty()) return false;
  const QDir dir(folder);
  const QString markerPath = dir.filePath(QLatin1String(marker));
  if (!QFile::exists(markerPath)) return false;
  const QString targetPath = dir.filePath(QLatin1String(target));
  if (!QFile::exists(targetPath) || QFile::remove(targetPath)) QFile::remove(markerPath);
  return true;
}

int openExisting(const QString &path) {
  if (path.isEmpty()) return -1;
  const QByteArray native = QFile::encodeName(path);
  return ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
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

void OpenSessionLog(bool takeOver) {
  OpenSessionLog(qx::platform::programDir(), qx::platform::userDataRoot(), takeOver);
}

void OpenSessionLog(const QString &programFolder, const QString &dataFolder, bool takeOver) {
  LogState &s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fd >= 0) return;

    consumeMarker(dataFolder, kLogMarker, kLogName);
    consumeMarker(programFolder, kLogMarker, kLogName);
    if (consumeMarker(dataFolder, kPrefsMarker, kPrefsName))
      SettingsMarkerConsumed = true;
    else
      consumeMarker(programFolder, kPrefsMarker, kPrefsName);

    QString path = programFolder.isEmpty() ? QString() : QDir(programFolder).filePath(QLatin1String(kLogName));
    int fd = openExisting(path);
    // Not in a data folder that is not the user's alone (others could have linked the log
    // anywhere).
    if (fd < 0 && !dataFolder.isEmpty() && qx::platform::foreignFolderReason(dataFolder).isEmpty()) {
      path = QDir(dataFolder).filePath(QLatin1String(kLogName));
      fd = openExisting(path);
    }
    if (fd < 0) return;
    // Each session holds a shared lock on its log while it runs. Only a start that finds no
    // other session on the log empties it; one that starts beside a running copy (a copy that
    // hands its files over, or one allowed to run beside it) adds its lines after that copy's.
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool fresh = alone || takeOver;
    if (fresh && ::ftruncate(fd, 0) != 0) { /* an unemptied log is still usable */ }
    if (::flock(fd, LOCK_SH | (alone ? 0 : LOCK_NB)) != 0) { /* logs without the lock */ }
    // The log names the files played: for the user's eyes alone.
    if (::fchmod(fd, 0600) != 0) { /* another user's log: left as it is */ }
    s.fd = fd;
    s.path = path;
    s.indent.clear();
    s.clock.start();
    if (fresh) writeAll(fd, QByteArray("\xFF\xFE", 2));
    SessionLogOpen = true;
    writeLineLocked(s, QStringLiteral("= Session Start ="));
  }
  qx::platform::setPlatformLogSink([](const QString &line) { LogMsgW(line); });
}

void CloseSessionLog() {
  LogState &s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fd < 0) return;
    writeLineLocked(s, QStringLiteral("= Session End ="));
    SessionLogOpen = false;
    ::close(s.fd);
    s.fd = -1;
    s.path.clear();
    s.indent.clear();
  }
  qx::platform::setPlatformLogSink({});
}

QString SessionLogPath() {
  LogState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.path;
}

void LogMsgW(const QString &text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || text.isEmpty()) return;
  LogState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fd < 0) return;
  writeLineLocked(s, qx::platform::withoutPasswords(text));
}

void LogMsg(const char *text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || !text || !*text) return;
  LogMsgW(QString::fromUtf8(text));
}

void LogMsg(const QByteArray &text) {
  if (!SessionLogOpen.load(std::memory_order_relaxed) || text.isEmpty()) return;
  LogMsgW(QString::fromUtf8(text));
}
