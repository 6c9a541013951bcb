#pragma once
// The real editor started for an X test: a private home, the unattended answerer for message
// boxes (QX_DIALOGS=auto, which writes each message and balloon to the editor's output) unless
// asked for the real dialogs, and its output collected.
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QProcess>
#include <QStringList>

namespace editorprocess {

class Editor {
 public:
  explicit Editor(const QStringList &args, const QString &programs = qxtest::binDir(),
                  const QString &home = qxtest::freshDir(QStringLiteral("home")), bool unattended = true,
                  const QString &workDir = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    if (unattended) env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    else env.remove(QStringLiteral("QX_DIALOGS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty()) proc.setWorkingDirectory(workDir);
    proc.start(programs + QStringLiteral("/SkinEditor/QXSE"), args);
  }
  ~Editor() {
    proc.terminate();
    if (!proc.waitForFinished(10000)) proc.kill();
    proc.waitForFinished();
  }
  // Everything the editor wrote so far.
  QString output() {
    // Without an event loop the pipe is read only while waiting on it.
    proc.waitForReadyRead(20);
    out += QString::fromUtf8(proc.readAll());
    return out;
  }
  bool says(const QString &text, int ms = 15000) {
    return xsession::waitFor([&] { return output().contains(text); }, ms);
  }
  // The editor's window once its title holds `name`, placed at the top-left, 1270 x 790.
  quint64 window(const QString &name) {
    using namespace xsession;
    const quint64 e = findWindow(name);
    if (!e) return 0;
    xdo({QStringLiteral("windowmove"), QString::number(e), QStringLiteral("0"), QStringLiteral("0")});
    xdo({QStringLiteral("windowsize"), QString::number(e), QStringLiteral("1270"), QStringLiteral("790")});
    return windowOfSize(name, QSize(1270, 790)) ? e : 0;
  }
  QProcess proc;

 private:
  QString out;
};

}  // namespace editorprocess
