#pragma once
// The real player with its media on a share that answers slowly or not at all: started with the
// test library that makes it so preloaded (BlockingRead.cpp says which files behave how).
#include "WindowPing.h"
#include "XProgram.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace xprogram {

// Asks the player `p` to end (Escape to its window, else SIGTERM); the time its end took in ms,
// -1 when it did not end within 20 s (it is killed then; `context` and its threads are told).
inline qint64 endAndTime(QProcess *p, quint64 window, bool byKey, const std::string &context = {}) {
  QElapsedTimer t;
  // The key is sent from here: the time is the player's, not that of starting a program to send it.
  if (!byKey || !xping::sendKey(window, "Escape", &t)) {
    t.start();
    if (byKey) key(window, QStringLiteral("Escape"));
    else p->terminate();
  }
  if (p->waitForFinished(20000)) return t.elapsed();
  ADD_FAILURE() << "the process did not end\n" << context << threadStacks(p->processId()).toStdString();
  p->kill();
  p->waitForFinished();
  return -1;
}

class ShareProgramTest : public ProgramTest {
 protected:
  // Starts the player on `args` with the share's library, its engine socket and its session log
  // (`log`); `shownDialogs` as for start().
  QProcess *startOnShare(const QStringList &args, bool shownDialogs = false) {
    useEngineSocket();
    log = enableSessionLog(xdg);
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    QProcess *p = start(args, shownDialogs);
    qunsetenv("LD_PRELOAD");
    return p;
  }

  // The calls the share holds (BLOCKING_READ_TIDS names `tids`): "<thread id> <path>" lines.
  QStringList heldCalls() const { return QString::fromUtf8(qxtest::readFile(tids)).split(u'\n', Qt::SkipEmptyParts); }
  // Those of them made by the window's thread (the main thread: its id is the process's).
  QStringList heldOnWindowThread(qint64 pid) const {
    QStringList mine;
    for (const QString &line : heldCalls())
      if (line.section(u' ', 0, 0).toLongLong() == pid) mine << line;
    return mine;
  }
  // Whether the player's MPRIS name is held on the test's session bus.
  static bool mprisNameOwned() {
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("share test ") + address);
    return bus.interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.qx")).value();
  }

  QString log, tids;
};

// The player's data folder stops answering once the test says so (the preload's dead folder
// after a flag file): each held call is written down with its thread (`tids`).
class DyingDataFolderTest : public ShareProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    tids = qxtest::freshDir(QStringLiteral("held")) + QStringLiteral("/calls");
    flag = qxtest::freshDir(QStringLiteral("flag")) + QStringLiteral("/dead");
    usePrivateBus();
  }
  void TearDown() override {
    ProgramTest::TearDown();
    QFile::remove(flag);
  }
  // Starts the player on `args`; its data folder stops answering once stopAnswering() is called
  // (with `deadWrites`, a write to a file kept open there, as the session log is, never returns
  // either).
  QProcess *startOnDyingFolder(const QStringList &args, bool deadWrites = false, bool shownDialogs = false) {
    qputenv("BLOCKING_READ_TIDS", tids.toUtf8());
    qputenv("BLOCKING_READ_DEAD_DIR", QDir::cleanPath(xdg + QStringLiteral("/Velvane")).toUtf8());
    qputenv("BLOCKING_READ_DEAD_FLAG", flag.toUtf8());
    if (deadWrites) qputenv("BLOCKING_READ_DEAD_WRITES", "1");
    QProcess *p = startOnShare(args, shownDialogs);
    for (const char *v : {"BLOCKING_READ_TIDS", "BLOCKING_READ_DEAD_DIR", "BLOCKING_READ_DEAD_FLAG", "BLOCKING_READ_DEAD_WRITES"})
      qunsetenv(v);
    return p;
  }
  void stopAnswering() { qxtest::writeFile(flag, QByteArray()); }
  std::string logText() const { return sessionLogLines(log).join(u'\n').toStdString(); }
  qint64 endAndTime(QProcess *p, quint64 window, bool byKey) { return xprogram::endAndTime(p, window, byKey, logText()); }

  QString flag;
};

// The share's films: opens of "slowopen*" files wait at a gate of the test's (BLOCKING_READ_SLOW_GATE)
// and are counted in a mark file (BLOCKING_READ_MARK); `share` is a fresh folder for its files.
class SlowOpenShareTest : public ShareProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    share = qxtest::freshDir(QStringLiteral("share"));
    const QString marks = qxtest::freshDir(QStringLiteral("mark"));
    mark = marks + QStringLiteral("/opens");
    gate = marks + QStringLiteral("/gate");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
  }
  // Starts the player with `entries` as its kept list, the first one current, and plays it; the
  // window, or 0 when it did not come up.
  quint64 startOnKeptList(const QStringList &entries) {
    QString text;
    for (const QString &e : entries) text += e + (text.isEmpty() ? QStringLiteral("\r\n>L\r\n\r\n") : QStringLiteral("\r\n\r\n"));
    QDir().mkpath(xdg + QStringLiteral("/Velvane"));
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(text));
    qputenv("BLOCKING_READ_MARK", mark.toUtf8());
    qputenv("BLOCKING_READ_SLOW_GATE", gate.toUtf8());
    startOnShare({});
    qunsetenv("BLOCKING_READ_MARK");
    qunsetenv("BLOCKING_READ_SLOW_GATE");
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    if (w == 0 || !waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    key(w, QStringLiteral("x"));  // play
    return w;
  }
  QByteArray marks() const {
    QFile f(mark);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Opens of "slowopen" files begun and not ended now.
  int slowOpensRunning() const { return int(marks().count('s') - marks().count('e')); }
  // Lets `count` slow opens go on.
  void releaseSlowOpens(int count) const {
    const int fd = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const QByteArray bytes(count, 'r');
    (void)!::write(fd, bytes.constData(), std::size_t(bytes.size()));
    ::close(fd);
  }
  std::string logTail() const { return sessionLogTail(log, 80); }

  QString share, mark, gate;
};

}  // namespace xprogram
