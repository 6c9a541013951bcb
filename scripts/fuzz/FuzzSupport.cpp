#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// The readers run without the core object (the language table falls back to its own texts).
class TCore;
TCore *Core = nullptr;

namespace fuzz {

QString ScratchDir() {
  // The folder the runner gives (it removes it even after a crash), else one of our own; in
  // memory where there is such a folder, since the readers' saves flush to disk.
  static const QString given = qEnvironmentVariable("QX_FUZZ_SCRATCH");
  if (!given.isEmpty()) return given;
  static QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                : QDir::tempPath()) +
                           QStringLiteral("/qxfuzz-XXXXXX"));
  return dir.path();
}

QString WriteScratch(const QString &name, const QByteArray &bytes) {
  const QString path = ScratchDir() + QLatin1Char('/') + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return path;
}

}  // namespace fuzz

// The session log and the platform layer's report line are not part of the fuzz programs.
void LogMsgW(const QString &) {}
void LogMsg(const char *) {}
void LogMsg(const QByteArray &) {}
namespace qx::platform {
void platformLog(const QString &) {}
}  // namespace qx::platform
