// The real player whose session log "QX.log" is not an ordinary file that answers: a link to a
// FIFO nobody reads, to a device or to a terminal, or a file in a data folder that stops
// answering while the player runs (a preloaded library then holds every write to it, and every
// stat or open of the folder, for good). The player starts and plays all the same, its window
// answers while lines are logged, and its exit ends within a second: the log's file holds the
// log's own writer thread alone.
#include "ShareProgram.h"
#include "WindowPing.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace xprogram;

namespace {

class SessionLogFiles : public ProgramTest {
 protected:
  // Starts the player without media, its standard error kept in `errors`.
  QProcess *startKeepingErrors() {
    errors = qxtest::freshDir(QStringLiteral("stderr")) + QStringLiteral("/err.txt");
    auto *p = new QProcess;
    p->setProcessEnvironment(programEnvironment());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(errors);
    p->start(program, {});
    p->waitForStarted();
    procs << p;
    return p;
  }
  QString errorText() const { return QString::fromUtf8(qxtest::readFile(errors)); }
  QString errors;
};

// QX.log of the data folder is a link to a FIFO without a reader (whose open would wait for
// one for good), to /dev/zero, or to a terminal (the test holds its other end, which shows every
// byte written): the player starts without a log and says so on standard error, nothing reaches
// the terminal, and SIGTERM ends the started player within 1 s.
TEST_F(SessionLogFiles, ALogThatIsNoRegularFileIsNeverOpened) {
  const QString fifo = qxtest::freshDir(QStringLiteral("fifo")) + QStringLiteral("/log.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const QString terminalPath = QString::fromLocal8Bit(::ptsname(terminal));
  const auto terminalBytes = [terminal] {
    char buf[4096];
    qint64 n = 0;
    for (ssize_t got; (got = ::read(terminal, buf, sizeof buf)) > 0;) n += got;
    return n;
  };
  const struct {
    const char *name;
    QString target;
  } cases[] = {
      {"a FIFO nobody reads", fifo},
      {"/dev/zero", QStringLiteral("/dev/zero")},
      {"a terminal", terminalPath},
  };
  QDir().mkpath(dataFile(QString()));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dataFile(QStringLiteral("QX.log")));
    ASSERT_TRUE(QFile::link(c.target, dataFile(QStringLiteral("QX.log"))));
    QProcess *p = startKeepingErrors();
    const quint64 w = findWindow(QStringLiteral("Velvane"), 30000);
    ASSERT_NE(w, 0u) << "no window: the start hangs\n" << threadStacks(p->processId()).toStdString();
    // The title tells a session with its log; the window is drawn after the log's open.
    EXPECT_FALSE(waitForTitle(w, QStringLiteral("Velvane"), 10000).contains(QStringLiteral("Logging Enabled")));
    EXPECT_TRUE(waitFor([&] { return errorText().contains(QStringLiteral("is not a regular file: not used as the session log")); }, 10000))
        << errorText().toStdString();
    // The start has ended once its window answers (a request during the start is acted on when
    // the start's step under way ends: not what is timed here).
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 20000)) << threadStacks(p->processId()).toStdString();
    const qint64 took = endAndTime(p, w, false);
    if (took >= 0) EXPECT_LE(took, 1000);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(terminalBytes(), 0) << "the log was written to the terminal";
    EXPECT_TRUE(QFileInfo(dataFile(QStringLiteral("QX.log"))).isSymLink()) << "the link was replaced";
  }
  ::close(terminal);
}

class SessionLogDeadFolder : public DyingDataFolderTest {
 protected:
  // Whether a write to the log is held (by whichever thread made it).
  bool logWriteHeld() const {
    for (const QString &call : heldCalls())
      if (call.section(u' ', 1) == log) return true;
    return false;
  }
};

// The data folder stops answering while a film plays with the log open there: the lines logged
// after that (a pause asked with a key) hold the log's writer in its write, never the window,
// which answers pings and acts on the next key; the lines before stay in the file, and Escape
// ends the process within 1 s.
TEST_F(SessionLogDeadFolder, TheLogsHeldWritesNeverHoldTheWindow) {
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  QProcess *p = startOnDyingFolder({film}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logText();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logText();
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logText();
  const QStringList before = sessionLogLines(log);
  stopAnswering();
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitFor([&] { return logWriteHeld(); }, 20000)) << "no line was written to the log after the folder died";
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
      << "the window does not answer\n" << threadStacks(p->processId()).toStdString();
  EXPECT_TRUE(waitForPaused(ipc, true, 10000)) << "the key was not acted on";
  key(w, QStringLiteral("space"));
  EXPECT_TRUE(waitForPaused(ipc, false, 10000)) << "the next key was not acted on";
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  const qint64 took = endAndTime(p, w, true);
  if (took >= 0) EXPECT_LE(took, 1000);
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList());
  EXPECT_EQ(sessionLogLines(log).mid(0, before.size()), before) << "the lines written before were lost";
}

}  // namespace
