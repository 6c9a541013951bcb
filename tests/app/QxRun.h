#pragma once
// Runs a copy of the player program unattended in its own folders and reads what it left.
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace qxapp {

// The lines of the session log at `path` without their time stamps (indent kept).
inline QStringList logLinesOf(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return {};
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  static const QRegularExpression stamp(QStringLiteral("^\\[\\d{3}:\\d{2},\\d{4}\\]"));
  QStringList lines;
  for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << line.remove(stamp);
  return lines;
}

// One installation of the player: a program folder holding a copy of QX, its player library
// and (unless told otherwise) its renderer library, its language files and an empty "QX.log"
// so the session is logged, and a user data root of its own.
struct Install {
  QString programDir;
  QString xdgData;
  QString dataDir() const { return xdgData + QStringLiteral("/Velvane"); }
  QString logPath() const { return programDir + QStringLiteral("/QX.log"); }

  static Install make(bool withLanguages = true, bool withLog = true, bool withRenderer = true) {
    Install in;
    in.programDir = qxtest::freshDir(QStringLiteral("prog"));
    in.xdgData = qxtest::freshDir(QStringLiteral("xdg"));
    const QString bin = qxtest::binDir();
    for (const QString &f : {QStringLiteral("/QX"), QStringLiteral("/libQXPlayer.so")}) {
      QFile::copy(bin + f, in.programDir + f);
      QFile::setPermissions(in.programDir + f,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (withLanguages) {
      QDir().mkpath(in.programDir + QStringLiteral("/Langs"));
      for (const QString &f : QDir(bin + QStringLiteral("/Langs")).entryList(QDir::Files))
        QFile::copy(bin + QStringLiteral("/Langs/") + f, in.programDir + QStringLiteral("/Langs/") + f);
    }
    if (withLog) qxtest::writeFile(in.logPath(), QByteArray());
    if (withRenderer) in.addRenderer();
    return in;
  }

  // The renderer library beside the copy (a player without it closes at start).
  bool addRenderer() const {
    const QString beside = programDir + QStringLiteral("/libKMRenderer.so");
    return QFile::exists(beside) || QFile::copy(qxtest::binDir() + QStringLiteral("/libKMRenderer.so"), beside);
  }

  // `launcher`: a command that runs the program (its arguments follow), such as a shell that
  // lowers a limit first; none by default. `platform`: Qt's platform plugin ("xcb" under a
  // real X server).
  void start(QProcess &proc, const QStringList &args, const QStringList &launcher = {},
             const QString &platform = QStringLiteral("offscreen")) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdgData);
    env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
    env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (launcher.isEmpty())
      proc.start(programDir + QStringLiteral("/QX"), args);
    else
      proc.start(launcher.first(), launcher.mid(1) + QStringList{programDir + QStringLiteral("/QX")} + args);
  }

  // The log's lines without their time stamps (indent kept).
  QStringList logLines() const { return logLinesOf(logPath()); }

  bool hasLogLine(const QString &trimmedLine) const {
    for (const QString &l : logLines())
      if (l.trimmed() == trimmedLine) return true;
    return false;
  }

  bool waitForLogLine(const QString &line, int ms = 20000) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (logLines().contains(line)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  // Starts the player, waits until its message loop runs, asks it to end as the system does
  // (SIGTERM) and waits for its end. False when it never became responsive.
  bool startAndStop(const QStringList &args = {}, int *exitCode = nullptr) const {
    // The previous run's lines must not be taken for this run's.
    if (QFile::exists(logPath())) qxtest::writeFile(logPath(), QByteArray());
    QProcess proc;
    start(proc, args);
    if (!proc.waitForStarted()) return false;
    const bool responsive = waitForLogLine(QStringLiteral("=== Application is responsible"));
    proc.terminate();
    if (!proc.waitForFinished(20000)) {
      proc.kill();
      proc.waitForFinished();
      return false;
    }
    const int code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    if (exitCode) *exitCode = code;
    return responsive && code == 0;
  }

  // Runs the player to its own end (no stop request). -1 when it crashed or did not end.
  int runToEnd(const QStringList &args, int ms = 20000) const {
    QProcess proc;
    start(proc, args);
    if (!proc.waitForFinished(ms)) {
      proc.kill();
      proc.waitForFinished();
      return -1;
    }
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  }

  // The settings the player saved.
  QString setting(const QString &key) const {
    CXMLPrefs prefs;
    prefs.LoadPrefsFromFile(dataDir() + QStringLiteral("/QX.xml"));
    return prefs.GetString(key);
  }
  QString rootAttribute(const QString &name) const {
    CXMLPrefs prefs;
    prefs.LoadPrefsFromFile(dataDir() + QStringLiteral("/QX.xml"));
    return prefs.GetRootAttribute(name);
  }
};

// Index of `line` in `lines` at or after `from`; -1 when missing.
inline int indexFrom(const QStringList &lines, const QString &line, int from = 0) {
  return static_cast<int>(lines.indexOf(line, from));
}

}  // namespace qxapp
