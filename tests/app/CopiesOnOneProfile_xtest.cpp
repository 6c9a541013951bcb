// One copy of the real player per profile. A restart that comes up beside the copy it replaces,
// hung at its exit (stopped), takes every later start's files (opened from outside, "/ADD"): no
// further copy runs, and once the hung copy ends the restart holds the MPRIS name and the list
// keeps what the hung copy wrote at its exit. Starts beside a copy stopped in its exit hand over
// to one of them, which runs on after the stopped copy ends. Copies started together apply their
// files in the order they were handed over: the last one plays. Of two copies on one profile,
// the one ending last keeps the list with what the other added. The channel works in a runtime
// folder of any name length.
#include "XProgram.h"

#include "core/HandoffChannel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>

#include <csignal>

using namespace xprogram;

namespace {

// The kept list's text (UTF-16 with its byte-order mark).
QString keptList(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (bytes.size() < 2) return QString();
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

class CopiesOnOneProfile : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    usePrivateBus();
    if (HasFatalFailure()) return;
    // Each start adds its file to the list (and plays it) without emptying the list.
    prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("Playlist.AddReplacing"), 0); });
    if (HasFatalFailure()) return;
    const QString dir = qxtest::freshDir(QStringLiteral("copies"));
    for (int i = 1; i <= 5; ++i) {
      files << dir + QStringLiteral("/copy%1.mp4").arg(i);
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
    }
  }
  void TearDown() override {
    ProgramTest::TearDown();
    QDBusConnection::disconnectFromBus(QStringLiteral("copies-test"));
  }
  // The process that holds the MPRIS name; 0 when nobody does.
  static qint64 mprisOwner() {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                        QStringLiteral("copies-test"));
    const QDBusReply<uint> pid = bus.interface()->servicePid(QStringLiteral("org.mpris.MediaPlayer2.qx"));
    return pid.isValid() ? qint64(pid.value()) : 0;
  }
  // The players of this test that run now (their own starts, and any a player started itself),
  // found by this test's data folder in their environment.
  QList<qint64> playersOfThisTest() const {
    const QByteArray mine = "XDG_DATA_HOME=" + xdg.toUtf8();
    const QString exe = QFileInfo(program).canonicalFilePath();
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (!number || QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) != exe) continue;
      if (qxtest::readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(mine)) found << pid;
    }
    return found;
  }
  // A start that hands its arguments over: true when it ended at once, answered (code 0).
  bool handsOver(const QStringList &args) {
    QProcess *p = start(args);
    if (!p->waitForFinished(20000)) return false;
    return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
  }

  QStringList files;
};

TEST_F(CopiesOnOneProfile, ARestartBesideAHungCopyTakesLaterStartsAndTheMprisName) {
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  QProcess *hung = start({files[0]});
  ASSERT_NE(liveWindow(QStringLiteral("copy1.mp4"), nullptr, 30000), 0u);
  ASSERT_TRUE(waitFor([&] { return mprisOwner() == hung->processId(); }, 20000)) << "the first copy took no MPRIS name";
  const QByteArray identity = ProcessIdentity(hung->processId());
  ASSERT_FALSE(identity.isEmpty());
  // An entry that only the hung copy's exit writes: added, and stopped before its delayed save
  // (3 s after the add: stopped as soon as the add is logged, before the start that handed it over
  // has ended, which a loaded machine takes long to see).
  const int before = sessionLogLines(log).size();
  QProcess *adding = start({files[4], QStringLiteral("/ADD")});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TCore.ProcessCmdLine"), before), 0) << "the hung copy added nothing";
  ASSERT_EQ(::kill(pid_t(hung->processId()), SIGSTOP), 0);
  ASSERT_TRUE(adding->waitForFinished(20000) && adding->exitStatus() == QProcess::NormalExit && adding->exitCode() == 0)
      << "the add was not handed over";
  ASSERT_FALSE(keptList(dataFile(QStringLiteral("QX.qxp"))).contains(files[4])) << "saved before the stop";

  qputenv(kRestartOfVariable, identity);
  QProcess *restart = start({});
  qunsetenv(kRestartOfVariable);
  ASSERT_TRUE(waitFor([&] { return visibleWindows(restart->processId()) > 0; }, kRestartWaitMs + 30000))
      << "the restart did not come up";
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000));

  // A file opened from outside and one added: both go to the restart, no further copy runs.
  const bool opened = handsOver({files[1]});
  const bool added = handsOver({files[2], QStringLiteral("/ADD")});
  EXPECT_TRUE(opened) << "a file opened from outside ran as a copy of its own";
  EXPECT_TRUE(added) << "a file added from outside ran as a copy of its own";
  qint64 pid = 0;
  EXPECT_NE(liveWindow(QStringLiteral("copy2.mp4"), &pid, 30000), 0u);
  EXPECT_EQ(pid, restart->processId()) << "the file opened from outside plays in another copy";

  // The hung copy goes on and ends, writing its entry at its exit: the restart takes the MPRIS
  // name and, with the claim, still takes the next start's file; its saves keep the hung copy's
  // entry.
  ASSERT_EQ(::kill(pid_t(hung->processId()), SIGCONT), 0);
  ::kill(pid_t(hung->processId()), SIGTERM);
  EXPECT_TRUE(hung->waitForFinished(30000));
  EXPECT_TRUE(keptList(dataFile(QStringLiteral("QX.qxp"))).contains(files[4])) << "the hung copy's exit wrote no list";
  EXPECT_TRUE(waitFor([&] { return mprisOwner() == restart->processId(); }, 20000))
      << "the restart did not take the MPRIS name (held by " << mprisOwner() << ")";
  EXPECT_TRUE(handsOver({files[3], QStringLiteral("/ADD")})) << "a file added after the hung copy ended";

  const quint64 w = liveWindow(QStringLiteral("Velvane"), nullptr, 5000);
  const quint64 own = w != 0 && windowPid(w) == restart->processId()
                          ? w
                          : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--pid"), QString::number(restart->processId())})
                                .section(u'\n', 0, 0)
                                .toULongLong();
  key(own, QStringLiteral("Escape"));
  ASSERT_TRUE(restart->waitForFinished(30000));
  const QString list = keptList(dataFile(QStringLiteral("QX.qxp")));
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(list.contains(files[i])) << "lost: " << files[i].toStdString() << "\n" << list.toStdString();
}

// Ten starts that add a file each ("/ADD") beside a copy stopped in its exit (ended and stopped
// at once, continued a while later): they hand over to one of them, which runs on alone once the
// stopped copy has ended and takes the files of later starts; the kept list holds every entry.
TEST_F(CopiesOnOneProfile, TenStartsBesideACopyStoppedInItsExitLeaveOnePlayerAndEveryEntry) {
  if (HasFatalFailure()) return;
  const QString kept = dataFile(QStringLiteral("QX.qxp"));
  const QString dir = qxtest::freshDir(QStringLiteral("ten"));
  // How long the copy stays stopped, in each round.
  for (const int stoppedMs : {1500, 7000}) {
    SCOPED_TRACE(stoppedMs);
    QFile::remove(kept);
    const QString log = enableSessionLog(xdg);
    QStringList clips;
    for (int i = 0; i <= 11; ++i) {
      clips << dir + QStringLiteral("/r%1-clip%2.mp4").arg(stoppedMs).arg(i);
      ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clips.last()));
    }
    QProcess *first = start({clips[0]});
    ASSERT_NE(liveWindow(QFileInfo(clips[0]).fileName(), nullptr, 30000), 0u);
    ASSERT_TRUE(waitFor([&] { return keptList(kept).contains(clips[0]); }, 20000)) << "the first copy kept no list";

    ASSERT_EQ(::kill(pid_t(first->processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    QList<QProcess *> starts;
    for (int i = 1; i <= 10; ++i) starts << start({clips[i], QStringLiteral("/ADD")});
    QThread::msleep(stoppedMs);  // the stop's length is the case's own
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGCONT), 0);
    EXPECT_TRUE(first->waitForFinished(30000)) << "the stopped copy did not end";

    // The starts hand over and end, but one, which runs on (whichever process it is).
    waitFor([&] { return playersOfThisTest().size() <= 1; }, 60000);
    QList<qint64> players = playersOfThisTest();
    ASSERT_EQ(players.size(), 1) << "players of their own: " << players.size() << "\n"
                                 << sessionLogLines(log).filter(QRegularExpression(QStringLiteral("AppProxy|PlayParam|Exit|exit|FreeModules|SingleInstance|Signal|signal"))).join(u'\n').toStdString();
    const qint64 runs = players.first();
    for (QProcess *p : starts) {
      if (p->state() != QProcess::NotRunning && p->processId() == runs) continue;
      p->waitForFinished(20000);
      EXPECT_EQ(p->exitCode(), 0) << "a start that handed over failed";
    }

    // A later start hands over to it.
    EXPECT_TRUE(handsOver({clips[11], QStringLiteral("/ADD")})) << "a start after the stopped copy ended ran alone";
    players = playersOfThisTest();
    EXPECT_EQ(players, QList<qint64>{runs});

    // Its window ends it; the list it keeps then holds the eleven files added here and the
    // stopped copy's own.
    const QStringList windows = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--pid"), QString::number(runs)})
                                    .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(windows.isEmpty()) << "the running copy shows no window";
    key(windows.first().toULongLong(), QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return playersOfThisTest().isEmpty(); }, 30000)) << "the last copy did not end";
    const QString list = keptList(kept);
    for (const QString &clip : clips) {
      if (list.contains(clip)) continue;
      // What the copies did with it, for the failure's message.
      QStringList steps;
      for (const QString &line : sessionLogLines(log))
        if (line.contains(QFileInfo(clip).fileName())) steps << line;
      ADD_FAILURE() << "lost: " << clip.toStdString() << "\n  " << steps.join(QStringLiteral("\n  ")).toStdString();
    }
  }
}

// A runtime folder whose name leaves no room for the channel's socket name (110 characters): a
// second start still hands its file over to the running copy.
TEST_F(CopiesOnOneProfile, ASecondStartHandsOverInARuntimeFolderOfALongName) {
  if (HasFatalFailure()) return;
  const QString base = qxtest::freshDir(QStringLiteral("rt"));
  ASSERT_LT(base.size(), 100);
  const QString runtime = base + QLatin1Char('/') + QString(110 - base.size() - 1, u'r');
  ASSERT_EQ(runtime.size(), 110);
  ASSERT_TRUE(QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });

  QProcess *first = start({files[0]});
  qint64 pid = 0;
  const quint64 w = liveWindow(QStringLiteral("copy1.mp4"), &pid, 30000);
  ASSERT_NE(w, 0u);
  ASSERT_EQ(pid, first->processId());
  EXPECT_TRUE(handsOver({files[1]})) << "the second start ran as a player of its own";
  EXPECT_NE(liveWindow(QStringLiteral("copy2.mp4"), &pid, 30000), 0u);
  EXPECT_EQ(pid, first->processId()) << "the second file plays in another copy";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(first->waitForFinished(30000));
}

// Two copies on one profile ("/NEW" runs one beside the other): the one that ends last keeps the
// list, and what the other added while both ran is in it too.
TEST_F(CopiesOnOneProfile, TheCopyEndingLastKeepsWhatTheOtherAdded) {
  if (HasFatalFailure()) return;
  const QString kept = dataFile(QStringLiteral("QX.qxp"));
  QProcess *first = start({files[0]});
  const quint64 w1 = liveWindow(QStringLiteral("copy1.mp4"), nullptr, 30000);
  ASSERT_NE(w1, 0u);
  ASSERT_TRUE(waitFor([&] { return keptList(kept).contains(files[0]); }, 20000)) << "the first copy kept no list";

  QProcess *beside = start({QStringLiteral("/NEW"), files[1]});
  qint64 pid = 0;
  const quint64 w2 = liveWindow(QStringLiteral("copy2.mp4"), &pid, 30000);
  ASSERT_NE(w2, 0u);
  ASSERT_EQ(pid, beside->processId()) << "the copy did not run beside the first";
  key(w2, QStringLiteral("Escape"));
  ASSERT_TRUE(beside->waitForFinished(30000));
  ASSERT_TRUE(keptList(kept).contains(files[1])) << "the copy beside kept no list";

  key(w1, QStringLiteral("Escape"));
  ASSERT_TRUE(first->waitForFinished(30000));
  const QString list = keptList(kept);
  EXPECT_TRUE(list.contains(files[0])) << list.toStdString();
  EXPECT_TRUE(list.contains(files[1])) << "the entry the other copy added was written over:\n" << list.toStdString();
}

// Five copies started at once: one runs, the others hand their files over while it starts. The
// files act in the order they were handed over, each after the one before it: the one handed
// over last plays, whatever the cancels of the earlier opens serve meanwhile.
TEST_F(CopiesOnOneProfile, FiveCopiesStartedTogetherPlayTheFileHandedOverLast) {
  if (HasFatalFailure()) return;
  constexpr int kRounds = 3;
  QStringList faults;
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove(dataFile(QStringLiteral("QX.qxp")));
    const QString log = enableSessionLog(xdg);
    QList<QProcess *> copies;
    for (const QString &f : files) copies << start({f});
    // Four hand their files over and end; the fifth runs.
    QProcess *runs = nullptr;
    qxtest::spinUntil([&] {
      int ended = 0;
      for (QProcess *p : copies) ended += p->state() == QProcess::NotRunning;
      return ended >= 4;
    }, 60000);
    for (QProcess *p : copies)
      if (p->state() != QProcess::NotRunning) runs = p;
    if (!runs) {
      faults << QStringLiteral("round %1: no copy runs").arg(round + 1);
      continue;
    }
    // Each of the four texts queued, then acted on, and every open they began ended.
    QStringList queued;
    waitFor([&] {
      queued.clear();
      int acted = 0, opens = 0, opened = 0;
      for (const QString &line : sessionLogLines(log)) {
        if (line.startsWith(QStringLiteral("TAppProxyWindow.AddParam:"))) queued << line;
        acted += line == QStringLiteral("-TCore.ProcessCmdLine");
        opens += line.startsWith(QStringLiteral("+TPlayer.PlayFile("));
        opened += line == QStringLiteral("-TPlayer.PlayFile") || line.startsWith(QStringLiteral("-TPlayer.PlayFile("));
      }
      return queued.size() == 4 && acted == 5 && opens > 0 && opens == opened;
    }, 30000);
    const QString lastFile = queued.isEmpty() ? QString() : QFileInfo(queued.last().section(u' ', -1)).fileName();
    // The window shows the list of five with the one handed over last playing.
    const quint64 w = liveWindow(QStringLiteral("/5]"), nullptr, 30000);
    const QString title = w ? waitForTitle(w, lastFile, 20000) : QString();
    if (queued.size() != 4 || lastFile.isEmpty())
      faults << QStringLiteral("round %1: %2 texts queued").arg(round + 1).arg(queued.size());
    else if (!title.contains(lastFile)) {
      // What the running copy did, for the failure's message.
      QStringList steps;
      for (const QString &line : sessionLogLines(log))
        if (line.contains(QLatin1String("AddParam")) || line.startsWith(QLatin1String("ExecCmd")) ||
            line.contains(QLatin1String("TPlayer.PlayFile(")) || line.contains(QLatin1String("ProcessCmdLine")) ||
            line.contains(QLatin1String("CancelOpen")))
          steps << line.section(u'|', 0, 0) + QLatin1Char(' ') + QFileInfo(line).fileName();
      faults << QStringLiteral("round %1: plays \"%2\", handed over last: %3\n  %4")
                    .arg(round + 1)
                    .arg(title, lastFile, steps.join(QStringLiteral("\n  ")));
    }
    key(w, QStringLiteral("Escape"));
    if (!runs->waitForFinished(30000)) runs->kill();
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
