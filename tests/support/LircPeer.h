#pragma once
// A private lircd as the remote-control server of a test: no hardware (the "file" driver
// reading /dev/null), listening on 127.0.0.1 at a port of its own, simulated button presses
// allowed; its socket, pid file and log in a folder of the test. `send` makes lircd broadcast
// one event line to every TCP client, as a real remote's press would.
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

namespace lircpeer {

// Why lircd cannot be used here; empty when it can.
inline QString missingTools() {
  for (const char *tool : {"lircd", "irsend"}) {
    const QString name = QString::fromLatin1(tool);
    if (QStandardPaths::findExecutable(name).isEmpty() &&
        QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
      return name + QStringLiteral(" is not installed (Debian package \"lirc\", see scripts/setup)");
  }
  return {};
}

// A TCP port that was free a moment ago.
inline quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class Lircd {
 public:
  explicit Lircd(quint16 port) : port_(port), dir_(qxtest::freshDir(QStringLiteral("lirc"))) {
    qxtest::writeFile(dir_ + QStringLiteral("/lircd.conf"),
                      "begin remote\n name myremote\n bits 16\n gap 100000\n begin codes\n"
                      "  Ch_Down 0x1\n  Ch_Up 0x2\n  Vol_+ 0x3\n  Button_1 0x4\n  Play/Pause 0x5\n end codes\nend remote\n");
    qxtest::writeFile(dir_ + QStringLiteral("/lirc_options.conf"),
                      QStringLiteral("[lircd]\nnodaemon = True\ndriver = file\ndevice = /dev/null\n"
                                     "output = %1/lircd.socket\npidfile = %1/lircd.pid\n"
                                     "listen = 127.0.0.1:%2\nallow-simulate = Yes\npermission = 600\n"
                                     "logfile = %1/lircd.log\n")
                          .arg(dir_)
                          .arg(port_)
                          .toUtf8());
  }
  ~Lircd() { stop(); }

  // Starts lircd and waits until it serves; false (with its output in `why`) when it does not.
  bool start(QString *why = nullptr) {
    stop();
    QFile::remove(dir_ + QStringLiteral("/lircd.log"));
    QFile::remove(dir_ + QStringLiteral("/lircd.socket"));
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.setStandardInputFile(QProcess::nullDevice());
    proc_.start(program(QStringLiteral("lircd")),
                {QStringLiteral("--nodaemon"), QStringLiteral("--options-file=") + dir_ + QStringLiteral("/lirc_options.conf"),
                 dir_ + QStringLiteral("/lircd.conf")});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && proc_.state() != QProcess::NotRunning) {
      if (qxtest::readFile(dir_ + QStringLiteral("/lircd.log")).contains(" ready, using ")) return true;
      QThread::msleep(10);
    }
    if (why) *why = QString::fromUtf8(proc_.readAll() + qxtest::readFile(dir_ + QStringLiteral("/lircd.log")));
    stop();
    return false;
  }

  void stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) {
      proc_.kill();
      proc_.waitForFinished();
    }
  }

  // One simulated event: "<16 hex digits> <repeat> <button> myremote".
  bool send(int code, int repeat, const QString &button) {
    const QString line = QStringLiteral("%1 %2 %3 myremote")
                             .arg(code, 16, 16, QLatin1Char('0'))
                             .arg(repeat, 2, 16, QLatin1Char('0'))
                             .arg(button);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(QStringLiteral("irsend")),
            {QStringLiteral("--device=") + dir_ + QStringLiteral("/lircd.socket"), QStringLiteral("SIMULATE"), line});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  quint16 port() const { return port_; }

 private:
  static QString program(const QString &name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
  }

  quint16 port_;
  QString dir_;
  QProcess proc_;
};

}  // namespace lircpeer
