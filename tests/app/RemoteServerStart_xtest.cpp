// "Start the remote server with the player" in the real player, with no server program typed
// in: the player finds lircd on the search path, starts it, connects to it once it listens,
// and ends it at its own end ("close the server with the player"). The lircd on the path is a
// real lircd started through a small script that gives it the test's private options.
#include "QxRun.h"
#include "XProgram.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

#include <csignal>

namespace S = qx::settings;
using qxapp::Install;

namespace remote_server_start {

bool remoteWait(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

// The pid of a running process whose first argument is `argv0`; 0 when none.
qint64 processStartedAs(const QString &argv0) {
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    const QByteArray stat = qxtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty() || stat.contains(") Z ")) continue;
    const QByteArray cmd = qxtest::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (QString::fromLocal8Bit(cmd.left(cmd.indexOf('\0'))) == argv0) return pid;
  }
  return 0;
}

TEST(RemoteServerStart, ASystemLircdIsFoundStartedConnectedToAndEnded) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  QString lircd = QStandardPaths::findExecutable(QStringLiteral("lircd"));
  if (lircd.isEmpty()) lircd = QStandardPaths::findExecutable(QStringLiteral("lircd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});

  // "lircd" in a folder of the search path: the real lircd, with this test's options, under
  // the script's own name (so the player can tell it from any other lircd).
  const quint16 port = lircpeer::freePort();
  const QString dir = qxtest::freshDir(QStringLiteral("sbin"));
  qxtest::writeFile(dir + QStringLiteral("/lircd.conf"),
                    "begin remote\n name myremote\n bits 16\n gap 100000\n begin codes\n  Ch_Down 0x1\n end codes\nend remote\n");
  qxtest::writeFile(dir + QStringLiteral("/lirc_options.conf"),
                    QStringLiteral("[lircd]\nnodaemon = True\ndriver = file\ndevice = /dev/null\n"
                                   "output = %1/lircd.socket\npidfile = %1/lircd.pid\n"
                                   "listen = 127.0.0.1:%2\nallow-simulate = Yes\npermission = 600\n"
                                   "logfile = %1/lircd.log\n")
                        .arg(dir)
                        .arg(port)
                        .toUtf8());
  const QString script = dir + QStringLiteral("/lircd");
  qxtest::writeFile(script, QStringLiteral("#!/bin/bash\nexec -a \"$0\" %1 --nodaemon --options-file=%2/lirc_options.conf "
                                           "%2/lircd.conf </dev/null >%2/lircd.out 2>&1\n")
                                .arg(lircd, dir)
                                .toUtf8());
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  Install app = Install::make();
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    S::Modules_WinLIRC_Enabled.set(prefs, true);
    S::Modules_WinLIRC_AutoLoad.set(prefs, true);
    S::Modules_WinLIRC_AutoStop.set(prefs, true);
    S::Modules_WinLIRC_Port.set(prefs, port);
    EXPECT_TRUE(S::Modules_WinLIRC_Server_Path.get(prefs).isEmpty());
    QString error;
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.toUtf8() + ':' + path);
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {}, {}, QStringLiteral("xcb"));
  qputenv("PATH", path);
  ASSERT_TRUE(proc.waitForStarted());
  const auto log = [&] { return app.logLines().join(u'\n'); };
  ASSERT_TRUE(remoteWait([&] { return log().contains(QStringLiteral("WinIRC: started ") + script); }, 20000)) << log().toStdString();
  ASSERT_TRUE(remoteWait([&] { return log().contains(QStringLiteral("WinIRC: connected to 127.0.0.1:%1").arg(port)); }, 20000))
      << log().toStdString();
  const qint64 server = processStartedAs(script);
  ASSERT_GT(server, 0) << "the server program does not run";

  // The player ends as the system asks; the server it started ends with it.
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_TRUE(remoteWait([&] { return processStartedAs(script) == 0; }, 10000)) << "the server outlives the player";
  if (const qint64 left = processStartedAs(script)) ::kill(pid_t(left), SIGKILL);
}

}  // namespace remote_server_start
