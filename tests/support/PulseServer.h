#pragma once
// A private PulseAudio server for a test: null sinks only (no sound card), its socket in a
// folder of its own. While it runs, this process and the programs it starts reach it through
// PULSE_SERVER; pactl answers what the server holds.
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace qxtest {

class PulseServer {
 public:
  // (sink name, description) pairs; the first sink is the default output.
  using Sinks = QList<QPair<QString, QString>>;

  ~PulseServer() { stop(); }

  static bool available() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
  }

  bool start(const Sinks &sinks) {
    dir_ = freshDir(QStringLiteral("pulse"));
    QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    socket_ = dir_ + QStringLiteral("/native");
    QStringList args = {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disable-shm"), QStringLiteral("-n"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--load=module-native-protocol-unix socket=") + socket_};
    for (const auto &s : sinks)
      args << QStringLiteral("--load=module-null-sink sink_name=%1 sink_properties='device.description=\"%2\"'")
                  .arg(s.first, s.second);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_);
    env.insert(QStringLiteral("HOME"), dir_);
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start(QStringLiteral("pulseaudio"), args);
    if (!proc_.waitForStarted(5000)) return false;
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (pactl({QStringLiteral("info")}).contains(QStringLiteral("Server Name"))) {
        if (!sinks.isEmpty()) pactl({QStringLiteral("set-default-sink"), sinks.first().first});
        return true;
      }
      if (proc_.state() == QProcess::NotRunning) return false;
      QThread::msleep(50);
    }
    return false;
  }

  void stop() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.terminate();
      if (!proc_.waitForFinished(5000)) proc_.kill();
      proc_.waitForFinished();
    }
    qunsetenv("PULSE_SERVER");
  }

  QString serverAddress() const { return QStringLiteral("unix:") + socket_; }
  // The server's process (to stop and continue it).
  qint64 pid() const { return proc_.processId(); }
  QString output() { return QString::fromUtf8(proc_.readAll()); }

  // pactl's standard output (empty on failure).
  QString pactl(const QStringList &args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished();
      return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // The sink's volume in percent (the first channel), -1 when unknown.
  int volumePercent(const QString &sink) const {
    const QString text = pactl({QStringLiteral("get-sink-volume"), sink});
    const int slash = int(text.indexOf(QLatin1Char('/')));
    const int percent = int(text.indexOf(QLatin1Char('%'), slash));
    if (slash < 0 || percent < 0) return -1;
    bool ok = false;
    const int value = text.mid(slash + 1, percent - slash - 1).trimmed().toInt(&ok);
    return ok ? value : -1;
  }

  // The names of the sinks that streams play into now, one per playing stream.
  QStringList sinksPlayedInto() const {
    QStringList indexToName;
    for (const QString &line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList f = line.split(QLatin1Char('\t'));
      if (f.size() > 1) {
        const int index = f[0].toInt();
        while (indexToName.size() <= index) indexToName << QString();
        indexToName[index] = f[1];
      }
    }
    QStringList out;
    for (const QString &line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList f = line.split(QLatin1Char('\t'));
      if (f.size() > 1) out << indexToName.value(f[1].toInt());
    }
    return out;
  }

 private:
  QString dir_, socket_;
  QProcess proc_;
};

// What a sink of a PulseServer plays, recorded from its monitor with parec (mono, signed 16-bit
// at 44.1 kHz). A null sink's monitor gives zeros but for what was played into it.
class SinkRecorder {
 public:
  ~SinkRecorder() { stop(); }

  // Starts recording and waits until the first samples come; false when none came.
  bool start(const PulseServer &server, const QString &sink) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.serverAddress());
    proc_.setProcessEnvironment(env);
    proc_.start(QStringLiteral("parec"), {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                                          QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                          QStringLiteral("--rate=44100"), QStringLiteral("--latency-msec=20")});
    return proc_.waitForStarted(5000) && recordTo(2, 10000);
  }
  void stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished();
    heard_ += proc_.readAllStandardOutput();
  }
  // Records until `bytes` bytes are in (at most `ms`); false when fewer came.
  bool recordTo(qsizetype bytes, int ms) {
    QElapsedTimer t;
    t.start();
    while (heard_.size() < bytes && t.elapsed() < ms) {
      proc_.waitForReadyRead(100);
      heard_ += proc_.readAllStandardOutput();
    }
    return heard_.size() >= bytes;
  }
  // Records until the samples from byte `from` on hold one louder than `level` (at most `ms`);
  // false when none came.
  bool waitForSound(qsizetype from, int level, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      if (peak(from) > level) return true;
      if (t.elapsed() >= ms) return false;
      proc_.waitForReadyRead(100);
      heard_ += proc_.readAllStandardOutput();
    }
  }
  // Records until the last `quietMs` of it hold no sample louder than `level` (a sound heard has
  // ended; at most `ms`); false when it did not fall quiet.
  bool waitForQuiet(int level, int quietMs, int ms) {
    const qsizetype span = qsizetype(quietMs) * 44100 / 1000 * 2;
    QElapsedTimer t;
    t.start();
    for (;;) {
      const qsizetype n = size();
      if (n >= span && peak(n - span) <= level) return true;
      if (t.elapsed() >= ms) return false;
      proc_.waitForReadyRead(100);
    }
  }
  // The loudest sample from byte `from` on, and how many are louder than `level`.
  int peak(qsizetype from) const {
    int most = 0;
    for (qsizetype i = from & ~qsizetype(1); i + 1 < heard_.size(); i += 2)
      most = std::max(most, std::abs(int(qFromLittleEndian<qint16>(heard_.constData() + i))));
    return most;
  }
  int louderThan(int level, qsizetype from = 0) const {
    int n = 0;
    for (qsizetype i = from & ~qsizetype(1); i + 1 < heard_.size(); i += 2)
      n += std::abs(int(qFromLittleEndian<qint16>(heard_.constData() + i))) > level;
    return n;
  }
  // The bytes recorded so far (what has come is taken in first).
  qsizetype size() {
    heard_ += proc_.readAllStandardOutput();
    return heard_.size();
  }

 private:
  QProcess proc_;
  QByteArray heard_;
};

}  // namespace qxtest
