// Two starts of the real player at the same moment, both on one processor core so that their
// start-ups interleave: exactly one copy stays, the other hands its file over to it (even while
// the staying copy is still starting) and ends, and both files are in the one playlist and in the
// kept list "QX.qxp" afterwards. A lock file that cannot be used costs a start no wait.
#include "XProgram.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>

#include <functional>
#include <iostream>

#include <csignal>

#include <sched.h>

using namespace xprogram;

namespace {

// The first processor this test may run on: the copies are pinned to it.
int firstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

// The kept list's text (UTF-16 with its byte-order mark).
QString keptList(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return QString();
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

class SingleCopy : public ProgramTest {
 protected:
  // Starts the player pinned to `cpu` (taskset replaces itself with the player: same process).
  QProcess *startPinned(int cpu, const QStringList &args) {
    const QString player = program;
    program = QStringLiteral("taskset");
    QProcess *p = start(QStringList{QStringLiteral("-c"), QString::number(cpu), player} + args);
    program = player;
    return p;
  }
};

TEST_F(SingleCopy, CopiesStartedTogetherLeaveOnePlayerWithBothFiles) {
  requireTools({"taskset"});
  if (IsSkipped()) return;
  // Each start adds its file and plays it without emptying the list, so the one list must end
  // with both files whichever copy stays.
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Playlist.AddReplacing"), 0); });
  if (HasFatalFailure()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("pairs"));
  const QString files[2] = {dir + QStringLiteral("/left.mp4"), dir + QStringLiteral("/right.mp4")};
  for (const QString &f : files) ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), f));
  const int cpu = firstAllowedCpu();
  const QString kept = dataFile(QStringLiteral("QX.qxp"));

  constexpr int kRounds = 20;
  QStringList faults;
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove(kept);
    QProcess *copies[2] = {startPinned(cpu, {files[0]}), startPinned(cpu, {files[1]})};
    // One of the two ends: it handed its file over. (The processes' ends are seen through
    // the event loop.)
    int ended = -1;
    qxtest::spinUntil([&] {
      for (int i = 0; i < 2 && ended < 0; ++i)
        if (copies[i]->state() == QProcess::NotRunning) ended = i;
      return ended >= 0;
    }, 60000);
    QString fault;
    if (ended < 0) {
      fault = QStringLiteral("both copies kept running");
    } else {
      QProcess *stays = copies[1 - ended];
      if (copies[ended]->exitStatus() != QProcess::NormalExit || copies[ended]->exitCode() != 0)
        fault = QStringLiteral("the ending copy failed (code %1)").arg(copies[ended]->exitCode());
      else if (stays->state() != QProcess::Running)
        fault = QStringLiteral("no copy stays");
      else {
        // The staying copy lists both files: its title shows the second of two playing.
        const quint64 w = liveWindow(QStringLiteral("/2]"), nullptr, 60000);
        if (w == 0 || windowPid(w) != stays->processId())
          fault = QStringLiteral("the staying copy does not list both files");
        else {
          key(w, QStringLiteral("Escape"));
          if (!stays->waitForFinished(30000)) fault = QStringLiteral("the staying copy did not end");
          else {
            const QString list = keptList(kept);
            if (!list.contains(files[0]) || !list.contains(files[1]))
              fault = QStringLiteral("the kept list lacks a file: ") + list;
          }
        }
      }
    }
    if (!fault.isEmpty()) faults << QStringLiteral("round %1: %2").arg(round + 1).arg(fault);
    for (QProcess *p : copies) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(15000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << kRounds << " rounds failed:\n"
                                << faults.join(QLatin1Char('\n')).toStdString();
}

// With the single-copy lock file replaced by something that cannot be locked, the player
// starts at once instead of waiting for a copy that cannot exist, says so once, and still takes
// a later start's file over its channel.
TEST_F(SingleCopy, UnusableLockFileIsToldAndCostsTheStartNoWait) {
  struct Case {
    const char *name;
    std::function<bool(const QString &lock)> make;
  };
  const Case cases[] = {
      {"folder", [](const QString &lock) { return QDir().mkdir(lock); }},
      {"link", [](const QString &lock) { return QFile::link(QStringLiteral("/nonexistent/elsewhere.lock"), lock); }},
  };
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A runtime folder of this case's own, so nothing is left in the shared one.
    const QString dir = qxtest::freshDir(QStringLiteral("runtime"));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    const QString lock = dir + QStringLiteral("/AppProxy-Velvane.lock");
    ASSERT_TRUE(c.make(lock));

    const QString log = enableSessionLog(xdg);
    QElapsedTimer clock;
    clock.start();
    QProcess *first = start({});
    // Well inside the 30 s a start would wait for the holder of a lock that is held.
    const bool responsive = waitForLog(log, QStringLiteral("=== Application is responsible"), 10000);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(responsive) << "not taking input after " << took << " ms";
    const quint64 w = findWindow(QStringLiteral("Velvane"), 10000);
    EXPECT_NE(w, 0u);
    // Told once, naming the file and the system's reason.
    const QString told = QStringLiteral("Core.Alert(") +
                         english(QStringLiteral("Core.HandoffLockUnusable")).section(QStringLiteral("%s"), 0, 0) + lock +
                         QStringLiteral(" (");
    EXPECT_TRUE(waitFor([&] {
      int n = 0;
      for (const QString &line : sessionLogLines(log)) n += line.startsWith(told);
      return n == 1;
    }, 10000)) << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();

    // A later start hands its file over to this copy and ends.
    QProcess *second = start({clip});
    EXPECT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    const quint64 playing = findWindow(QStringLiteral("clip.mkv"), 15000);
    EXPECT_NE(playing, 0u) << "the running copy did not take the file";
    EXPECT_EQ(windowPid(playing), first->processId());

    if (playing || w) key(playing ? playing : w, QStringLiteral("Escape"));
    EXPECT_TRUE(first->waitForFinished(15000));
  }
}

// A copy that holds the channel but does not answer (it is stopped) costs a start no long wait:
// the start runs as the player with its own file and says once that another copy does not
// answer. The stopped copy, once it goes on, never opens that file as well, and takes later
// starts' files again. A copy whose exit's save of the kept list never returns holds the channel
// no longer: it ends within a second of its exit, the save given up and named in its log, and the
// start after it plays its file as the only player.
TEST_F(SingleCopy, ACopyThatDoesNotAnswerLeavesTheStartRunningOnItsOwn) {
  struct Case {
    const char *name;
    bool stopped;  // stopped with SIGSTOP; else its exit's save hangs
  };
  const Case cases[] = {{"stopped", true}};
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString own = qxtest::media(QStringLiteral("short1.mkv"));
  const QString later = qxtest::media(QStringLiteral("longgop.mp4"));
  const QString told = QStringLiteral("Core.Alert(") + english(QStringLiteral("Core.HandoffCopySilent"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString log = enableSessionLog(xdg);
    const QByteArray preload = qgetenv("LD_PRELOAD");
    if (!c.stopped) qputenv("LD_PRELOAD", HELD_LIST_SAVE_FILE);
    QProcess *holder = start({clip});
    if (preload.isEmpty()) qunsetenv("LD_PRELOAD");
    else qputenv("LD_PRELOAD", preload);
    const quint64 w = liveWindow(QStringLiteral("clip.mkv"), nullptr, 30000);
    ASSERT_NE(w, 0u);
    const qint64 holderPid = holder->processId();
    if (c.stopped) {
      ASSERT_EQ(::kill(pid_t(holderPid), SIGSTOP), 0);
    } else {
      const QString held = dataFile(QStringLiteral("QX.qxp.held"));
      QFile::remove(held);
      key(w, QStringLiteral("Escape"));
      ASSERT_TRUE(waitFor([&] { return QFile::exists(held); }, 30000)) << "the exit did not reach the list's save";
      EXPECT_EQ(holder->state(), QProcess::Running);
    }

    QElapsedTimer clock;
    clock.start();
    QProcess *start2 = start({own});
    qint64 pid = 0;
    const quint64 playing = liveWindow(QStringLiteral("short1.mkv"), &pid, 60000);
    const qint64 took = clock.elapsed();
    EXPECT_NE(playing, 0u) << "the start did not run as the player with its file";
    EXPECT_EQ(pid, start2->processId());
    // Told once, after the window showed.
    EXPECT_TRUE(waitFor([&] {
      int n = 0;
      for (const QString &line : sessionLogLines(log)) n += line.startsWith(told);
      return n == 1;
    }, 20000)) << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();
    std::cout << c.name << ": the start played its file " << took << " ms after it began\n";
    // This copy's exit would write the kept list too: it is ended without one.
    ::kill(pid_t(start2->processId()), SIGKILL);
    start2->waitForFinished(15000);

    if (c.stopped) {
      // Going on, the copy answers the start's probe but never had its file; it takes the next
      // start's file as before.
      ASSERT_EQ(::kill(pid_t(holderPid), SIGCONT), 0);
      QProcess *third = start({later, QStringLiteral("/ADD")});
      EXPECT_TRUE(third->waitForFinished(30000));
      EXPECT_EQ(third->exitCode(), 0);
      EXPECT_NE(liveWindow(QStringLiteral("/2]"), nullptr, 30000), 0u) << "the copy did not take the later file";
      key(w, QStringLiteral("Escape"));
      EXPECT_TRUE(holder->waitForFinished(30000));
      const QString list = keptList(dataFile(QStringLiteral("QX.qxp")));
      EXPECT_TRUE(list.contains(clip) && list.contains(later)) << list.toStdString();
      EXPECT_FALSE(list.contains(own)) << "the stopped copy opened the file of the start it did not answer";
    } else {
      ::kill(pid_t(holderPid), SIGKILL);
      holder->waitForFinished(15000);
    }
  }
}

TEST_F(SingleCopy, ACopyWhoseExitSaveHangsEndsAndLeavesTheChannel) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString own = qxtest::media(QStringLiteral("short1.mkv"));
  const QString log = enableSessionLog(xdg);
  const QByteArray preload = qgetenv("LD_PRELOAD");
  qputenv("LD_PRELOAD", HELD_LIST_SAVE_FILE);
  QProcess *holder = start({clip});
  if (preload.isEmpty()) qunsetenv("LD_PRELOAD");
  else qputenv("LD_PRELOAD", preload);
  const quint64 w = liveWindow(QStringLiteral("clip.mkv"), nullptr, 30000);
  ASSERT_NE(w, 0u);
  const QString held = dataFile(QStringLiteral("QX.qxp.held"));
  QFile::remove(held);
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([&] { return QFile::exists(held); }, 30000)) << "the exit did not reach the list's save";
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(holder->waitForFinished(20000)) << "the exit waits for the held save";
  EXPECT_LE(clock.elapsed(), 1000) << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(waitForLogLine(log, dataFile(QStringLiteral("QX.qxp")) + QStringLiteral(" does not answer: not saved"), 0, 0), 0)
      << sessionLogLines(log).join(QLatin1Char('\n')).toStdString();

  QProcess *next = start({own});
  qint64 pid = 0;
  EXPECT_NE(liveWindow(QStringLiteral("short1.mkv"), &pid, 60000), 0u) << "the start did not play its file";
  EXPECT_EQ(pid, next->processId());
  ::kill(pid_t(next->processId()), SIGKILL);
  next->waitForFinished(15000);
}

}  // namespace
