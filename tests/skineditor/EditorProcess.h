#pragma once
// The real editor started for an X test: a private home, the unattended answerer for message
// boxes (QX_DIALOGS=auto, which writes each message and balloon to the editor's output) unless
// asked for the real dialogs, and its output collected.
#include "platform/RegistryStore.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QProcess>
#include <QStringList>

#include <utility>
#include <vector>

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

// The editor's settings in the registry store of the private home `home` ("Sub\\Name" for a
// value in a subkey of the main key).
inline void writeSettings(const QString &home, const std::vector<std::pair<QString, QString>> &values) {
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
  qx::platform::RegistryStore::reloadAll();
  auto &reg = qx::platform::RegistryStore::instance(qx::platform::RegistryStore::Root::CurrentUser);
  EXPECT_TRUE(reg.writeInteger(QStringLiteral("Software\\QXSE\\Main"), QStringLiteral("SettingsVer"), 4));
  for (const auto &[name, value] : values) {
    const QString key = name.contains(QLatin1Char('\\')) ? QStringLiteral("Software\\QXSE\\Main\\") + name.section(QLatin1Char('\\'), 0, 0)
                                                         : QStringLiteral("Software\\QXSE\\Main");
    EXPECT_TRUE(reg.writeString(key, name.section(QLatin1Char('\\'), -1), value));
  }
  qputenv("XDG_CONFIG_HOME", oldConfig);
  qx::platform::RegistryStore::reloadAll();
}

// Chooses from the context menu of the tree node whose label starts with `label`, in the editor
// window `e` (placed by Editor::window): a click into the tree, Home, the label typed (the tree's
// type-ahead), the menu key, `downs` Down keys and Return.
inline void nodeMenu(quint64 e, const QString &label, int downs) {
  using namespace xsession;
  const QRect er = windowGeometry(e);
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(e)});
  xdo({QStringLiteral("mousemove"), QString::number(er.x() + 60), QString::number(er.y() + 45)});
  xdo({QStringLiteral("click"), QStringLiteral("1")});
  focusedKey(e, QStringLiteral("Home"));
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), label});
  focusedKey(e, QStringLiteral("Menu"));
  QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
  for (int i = 0; i < downs; ++i) keys << QStringLiteral("Down");
  xdo(keys << QStringLiteral("Return"));
}

// Sets the skin's main window size to `w` x `h` through the size dialog of the tree's "Main
// window" root, in the editor window `e`; false when the dialog did not show or did not close.
inline bool setMainWindowSize(quint64 e, int w, int h) {
  using namespace xsession;
  nodeMenu(e, QStringLiteral("Main window"), 2);
  const quint64 d = focusedWindow(QStringLiteral("^Main window$"));
  if (!d) return false;
  const auto keys = [](const QStringList &k) {
    xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("10")} + k);
  };
  const auto type = [](int n) {
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QString::number(n)});
  };
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(d)});
  keys({QStringLiteral("ctrl+a")});
  type(w);
  keys({QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
  type(h);
  keys({QStringLiteral("Return")});
  return waitForGone(QStringLiteral("^Main window$"));
}

}  // namespace editorprocess
