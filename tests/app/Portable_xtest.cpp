// The portable switch of the System page in the real player: turning it on moves the settings
// and the kept playlist into the program's folder; the player starts again by itself and reads
// them from there (nothing is made anew in the local folder, the playlist is still there).
#include "XProgram.h"

#include "core/HandoffChannel.h"
#include "core/SettingsSchema.h"
#include "platform/Files.h"

#include <QProcessEnvironment>

namespace {

using namespace xprogram;
namespace S = qx::settings;

class PortableProgram : public ProgramTest {
 protected:
  // A copy of the program, so the marker and the files land in a folder of the test's own, with
  // settings that open the options dialog on its System page, where the portable box is the
  // first (the expert options above it hidden); `more` edits them further. The copy's folder.
  QString useCopyWithSystemPage(const std::function<void(CXMLPrefs &)> &more = {}) {
    const QString copy = useProgramCopy();
    QFile::remove(copy + QStringLiteral("/QX.portable"));
    prepareSettings([&](CXMLPrefs &prefs) {
      S::Config_ActivePage.set(prefs, 7);
      S::FrontEnd_Expert.set(prefs, false);
      if (more) more(prefs);
    });
    return copy;
  }
  // Turns the portable mode on in the options dialog of the player's window `w` and closes it
  // with OK. Check HasFatalFailure() after it.
  void switchToPortable(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    ASSERT_NE(d, 0u);
    grab(d, QStringLiteral("system_page_before"));
    click(d, QPoint(300, 61));
    grab(d, QStringLiteral("system_page_portable"));
    const QRect dg = windowGeometry(d);
    click(d, QPoint(dg.width() - 130, dg.height() - 16));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings")));
  }
};


TEST_F(PortableProgram, TurningItOnMovesSettingsAndPlaylistAndTheRestartReadsThemThere) {
  const QString copy = useCopyWithSystemPage();
  ASSERT_FALSE(HasFatalFailure());
  const QString media = qxtest::media(QStringLiteral("clip.mkv"));
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(media + QStringLiteral("\r\n>N Kept\r\n\r\n")));

  // The session log goes with the user's files: the switch moves it beside the program, where
  // the restarted player writes its own.
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());
  const QString movedLog = copy + QStringLiteral("/QX.log");
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(dataFile(QStringLiteral("QX.log")), QStringLiteral("=== Application is responsible")));
  switchToPortable(w);
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.portable")));
  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.xml")));
  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.qxp")));

  // Leaving asks for the restart: the player starts again from the copy by itself.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  qint64 againPid = 0;
  const quint64 again = liveWindow(QStringLiteral("Velvane"), &againPid);
  ASSERT_NE(again, 0u) << "the player started again";
  // The restarted player empties the moved log at its start: its own log has no options dialog
  // in it. It takes input once it says so, and has stored everything when it is destroyed.
  const auto restartedLogs = [&](const QString &line) {
    return waitFor([&] {
      const QStringList lines = sessionLogLines(movedLog);
      return lines.contains(line) && !lines.contains(QStringLiteral("TfrConfig.FormCreate"));
    }, 20000);
  };
  EXPECT_TRUE(restartedLogs(QStringLiteral("=== Application is responsible")))
      << sessionLogLines(movedLog).join(u'\n').toStdString();
  key(again, QStringLiteral("Escape"));
  if (!restartedLogs(QStringLiteral("-Core.Destroy"))) endProcess(againPid);
  waitForNoWindow(QStringLiteral("Velvane"));

  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("QX.xml")))) << "the restart did not make settings in the old place";
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(copy + QStringLiteral("/QX.xml")));
  EXPECT_TRUE(S::App_Portable.get(prefs));
  EXPECT_EQ(S::Config_ActivePage.get(prefs), 7) << "the settings of the first run";
  const QString kept = qx::platform::decodeText(qxtest::readFile(copy + QStringLiteral("/QX.qxp")));
  EXPECT_TRUE(kept.contains(media)) << "the restart read the playlist from the new place: " << kept.toStdString();
}

// What is kept of a file opened after the switch (its place in the media history, its position
// made at the exit) goes where the switch moved those files, and the restarted player reads it
// from there; nothing is written into the old data folder once the switch has emptied it.
TEST_F(PortableProgram, PerFileSettingsMadeAfterTheSwitchReachTheRestartedPlayer) {
  const QString copy = useCopyWithSystemPage([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Media.MinMediaDur"), 10);  // a 30 s clip keeps its position
    S::MediaHistory_Enabled.set(prefs, true);
  });
  ASSERT_FALSE(HasFatalFailure());
  // A short clip first (too short to keep a position), looped so it plays through the switch.
  const QString dir = qxtest::freshDir(QStringLiteral("clips"));
  const QString first = dir + QStringLiteral("/first.mkv"), clip = dir + QStringLiteral("/kept.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), first));
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
  useEngineSocket(QStringLiteral("loop-file=inf"));
  enableSessionLog(xdg);  // moved beside the program by the switch, where the restart logs
  QProcess *p = start({first, clip});
  const quint64 w = findWindow(QStringLiteral("first.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  switchToPortable(w);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(waitFor([&] { return QFile::exists(copy + QStringLiteral("/ms.xml")); }, 10000)) << "the switch did not move ms.xml";
  const QString old = xdg + QStringLiteral("/Velvane");
  const auto oldFiles = [&] { return QDir(old).entryList(QDir::Files | QDir::Hidden | QDir::System); };
  const QStringList leftBehind = oldFiles();

  // After the switch: the next entry opened (into the media history), and a position of its own
  // (20 s), kept at the exit.
  key(w, QStringLiteral("Next"));
  ASSERT_TRUE(waitForEngine(ipc, QStringLiteral("path"), [&](const QJsonValue &v) { return v.toString() == clip; }))
      << "the next entry did not open";
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the next entry does not play";
  ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 20, QStringLiteral("absolute")}));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(waitForPosition(ipc, 20));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  // The largest position kept (the short clip's is 0).
  const auto keptPosition = [&] {
    const QString text = QString::fromUtf8(qxtest::readFile(copy + QStringLiteral("/ms.xml")));
    qint64 most = -1;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("PlayPos=\"(\\d+)\"")).globalMatch(text))
      most = std::max(most, m.captured(1).toLongLong());
    return most;
  };
  EXPECT_GE(keptPosition(), 15000) << "the position made after the switch is not where the switch moved the file";
  EXPECT_TRUE(QString::fromUtf8(qxtest::readFile(copy + QStringLiteral("/MH.txt"))).contains(clip))
      << "the media history of the entry opened after the switch is not where the switch moved it";

  // The restarted player reads the file there: its own exit writes back what it read.
  qint64 againPid = 0;
  const quint64 again = liveWindow(QStringLiteral("Velvane"), &againPid);
  ASSERT_NE(again, 0u) << "the player did not start again";
  const QString movedLog = copy + QStringLiteral("/QX.log");
  EXPECT_TRUE(waitFor([&] {
    const QStringList lines = sessionLogLines(movedLog);
    return lines.contains(QStringLiteral("=== Application is responsible")) && !lines.contains(QStringLiteral("TfrConfig.FormCreate"));
  }, 20000)) << sessionLogLines(movedLog).join(u'\n').toStdString();
  key(again, QStringLiteral("Escape"));
  EXPECT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(againPid)); }, 20000));
  EXPECT_GE(keptPosition(), 15000) << "the restarted player did not read the per-file settings";
  EXPECT_EQ(oldFiles().join(u' '), leftBehind.join(u' ')) << "written into the old data folder after the switch";
  EXPECT_FALSE(QFile::exists(old + QStringLiteral("/ms.xml")));
}

// A restart waits for the copy it replaces: a stand-in for the ending copy holds the channel's
// lock and a shared lock on the session log, as a player does up to its very end. The copy
// started as its restart touches neither while it lives (it watches for its end), then starts
// as the one copy: the log emptied of the ending copy's lines, the channel taken at once.
TEST_F(PortableProgram, ARestartStartsOnceTheCopyItReplacesHasEnded) {
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  const QString lock = HandoffServerName(QStringLiteral("Velvane") + S::Zarar_N_QX.get(&prefs)) + QStringLiteral(".lock");
  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, qxtest::utf16File(QStringLiteral("[000:00,0000]the ending copy\r\n")));
  static const char *const script = R"(
import fcntl, os, sys
lock = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
log = os.open(sys.argv[2], os.O_WRONLY | os.O_APPEND)
fcntl.flock(log, fcntl.LOCK_SH)
stat = open('/proc/self/stat').read()
print('%d %s' % (os.getpid(), stat[stat.rindex(')') + 2:].split()[19]), flush=True)
sys.stdin.read()
)";
  QProcess ending;
  ending.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), lock, log});
  while (!ending.canReadLine() && ending.waitForReadyRead(20000)) {
  }
  const QByteArray identity = ending.readLine().trimmed();
  ASSERT_FALSE(identity.isEmpty()) << ending.readAllStandardError().toStdString();

  qputenv(kRestartOfVariable, identity);
  QProcess *p = start({});
  qunsetenv(kRestartOfVariable);
  const QByteArray watched = "Pid:\t" + identity.split(' ').value(0) + '\n';
  const auto watching = [&] {
    const QString fdinfo = QStringLiteral("/proc/%1/fdinfo").arg(p->processId());
    for (const QString &fd : QDir(fdinfo).entryList(QDir::Files))
      if (qxtest::readFile(fdinfo + QLatin1Char('/') + fd).contains(watched)) return true;
    return false;
  };
  ASSERT_TRUE(waitFor([&] { return watching() || sessionLogLines(log).size() > 1; }, 20000));
  EXPECT_TRUE(watching()) << "started beside the ending copy: " << sessionLogLines(log).join(u'\n').toStdString();

  ending.closeWriteChannel();
  ASSERT_TRUE(ending.waitForFinished(20000));
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QString lines = sessionLogLines(log).join(u'\n');
  EXPECT_FALSE(lines.contains(QStringLiteral("the ending copy"))) << "the log was joined, not emptied";
  EXPECT_FALSE(lines.contains(QStringLiteral("TAppProxyWindow.HandOff"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("+TAppProxyWindow.SetActive(1)"))) << lines.toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

// A restart beside the copy it replaces when that copy hangs at its exit (stopped): once its
// wait for that copy runs out, the new copy hands it nothing, comes up without waiting for it on
// the channel and starts a session log of its own, emptied of the hung copy's lines.
TEST_F(PortableProgram, ARestartBesideACopyThatHangsComesUpWithALogOfItsOwn) {
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  QProcess *hung = procs.last();
  const QByteArray identity = ProcessIdentity(hung->processId());
  ASSERT_FALSE(identity.isEmpty());
  ASSERT_EQ(::kill(pid_t(hung->processId()), SIGSTOP), 0);

  qputenv(kRestartOfVariable, identity);
  QProcess *p = start({});
  qunsetenv(kRestartOfVariable);
  // Up to its 15 s wait for the hung copy, then its own start.
  ASSERT_TRUE(waitFor([&] { return visibleWindows(p->processId()) > 0; }, kRestartWaitMs + 30000))
      << "the restart did not come up";
  EXPECT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QStringList lines = sessionLogLines(log);
  EXPECT_EQ(lines.count(QStringLiteral("= Session Start =")), 1) << "the hung copy's log was added to:\n"
                                                                << lines.join(u'\n').toStdString();
  EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("TAppProxyWindow.HandOff"))) << "waited on the channel";
  EXPECT_TRUE(qxtest::readFile(log).startsWith("\xFF\xFE")) << "the log starts as a log of its own";
  const quint64 again = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--pid"), QString::number(p->processId())})
                             .section(u'\n', 0, 0)
                             .toULongLong();
  key(again, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
  ::kill(pid_t(hung->processId()), SIGKILL);
  hung->waitForFinished(10000);
}

}  // namespace
