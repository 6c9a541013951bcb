#include "FuzzSupport.h"

#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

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
// No signal asks a fuzz program to end.
bool TerminationRequested() { return false; }
// Nor does one start another program.
bool WithTerminationSignalsOpen(const std::function<bool()> &) { return false; }

// Nobody answers a message in a fuzz program: every call gets its default, no file is chosen.
Dialogs &dialogs() {
  struct Unattended final : Dialogs {
    DialogButton message(QWidget *, const QString &, const QString &, DialogIcon, QList<DialogButton>,
                         DialogButton defaultButton) override {
      return defaultButton;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
  };
  static Unattended unattended;
  return unattended;
}
}  // namespace qx::platform
