// The real player whose data folder stops answering after the start, as a share that went away
// does (a preloaded library: once the test makes a flag file, every stat, open or listing of the
// folder or of a file in it never returns; each held call is written down with the thread that
// made it). The saves then hold a thread of their own, never the window's: during play the
// window goes on answering, and Escape or SIGTERM ends the process within a second, the bus name
// let go, the session log naming what was not saved, the files left as they were.
#include "ShareProgram.h"
#include "WindowPing.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {


class DeadDataFolder : public DyingDataFolderTest {};

// The data folder stops answering while the player idles with a kept list and settings changed
// since they were read: Escape, and SIGTERM, each end the process within 1 s with the bus name
// free; the log names the files not saved, which stay as they were, and no held call is the
// window's thread's.
TEST_F(DeadDataFolder, TheExitEndsInTimeAndSaysWhatWasNotSaved) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Escape" : "SIGTERM");
    QFile::remove(tids);
    QFile::remove(flag);
    QFile::remove(dataFile(QStringLiteral("QX.qxp")));  // the clip's add changes the list
    QProcess *p = startOnDyingFolder({QStringLiteral("/ADD"), clip});
    const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
    ASSERT_NE(w, 0u) << logText();
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logText();
    ASSERT_GE(waitForLogLine(log, QStringLiteral("Written in the background: "), 0, 30000), 0)
        << "the list with the clip was not kept\n" << logText();
    ASSERT_TRUE(waitFor([&] { return mprisNameOwned(); }, 20000)) << "no MPRIS name";
    const QByteArray settings = qxtest::readFile(dataFile(QStringLiteral("QX.xml")));
    const QByteArray list = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    ASSERT_FALSE(settings.isEmpty());
    stopAnswering();
    const qint64 took = endAndTime(p, w, byKey);
    if (took < 0) continue;
    EXPECT_LE(took, 1000) << logText();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << logText();
    EXPECT_FALSE(mprisNameOwned()) << "the MPRIS name is still held";
    EXPECT_FALSE(heldCalls().isEmpty()) << "no save reached the data folder";
    EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList()) << logText();
    EXPECT_GE(waitForLogLine(log, dataFile(QStringLiteral("QX.xml")) + QStringLiteral(" does not answer: not saved"), 0, 0), 0)
        << "the log does not say that the settings were not saved\n" << logText();
    EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.xml"))), settings) << "the settings file changed";
    EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))), list) << "the kept list changed";
  }
}

// The data folder stops answering at the exit, so the changed kept list is given up on; the folder
// answers again just after (the held calls go on once the log says so, or at the latest when the
// exit's last step ends the process, which then waits as on a loaded machine until the exit's
// watchdog ends it), and the list's save, which runs on, ends before the process does. The exit's
// code says whether the list was lost: 0 when the file holds it, 1 when it does not.
TEST_F(DeadDataFolder, ASaveGivenUpAtTheExitThatEndsLaterIsNoLoss) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString release = qxtest::freshDir(QStringLiteral("release")) + QStringLiteral("/fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
  QFile::remove(dataFile(QStringLiteral("QX.qxp")));
  qputenv("BLOCKING_READ_RELEASE", release.toUtf8());
  qputenv("BLOCKING_READ_RELEASE_AT_END", "1");
  QProcess *p = startOnDyingFolder({QStringLiteral("/ADD"), clip});
  qunsetenv("BLOCKING_READ_RELEASE");
  qunsetenv("BLOCKING_READ_RELEASE_AT_END");
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logText();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logText();
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Written in the background: "), 0, 30000), 0) << logText();
  // Another entry changes the list once more: the exit has it to save.
  EXPECT_TRUE(start({QStringLiteral("/ADD"), qxtest::media(QStringLiteral("short1.mkv"))})->waitForFinished(20000));
  ASSERT_TRUE(waitFor([&] { return sessionLogLines(log).join(u'\n').contains(QStringLiteral("short1.mkv")); }, 20000)) << logText();
  const int asked = sessionLogLines(log).size();
  stopAnswering();
  key(w, QStringLiteral("Escape"));
  const bool givenUp = waitForLogLine(log, QStringLiteral("QX.qxp does not answer: not saved in time"), asked, 20000) >= 0;
  QFile::remove(flag);
  // Every held call goes on (a FIFO no held call has opened yet has no reader: nothing to let go).
  if (const int fifo = ::open(QFile::encodeName(release).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fifo >= 0) {
    const QByteArray bytes(4096, 'x');
    EXPECT_EQ(::write(fifo, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fifo);
  }
  ASSERT_TRUE(p->waitForFinished(20000)) << logText();
  ASSERT_TRUE(givenUp) << "the list's save was not given up\n" << logText();
  const bool saved = QString::fromUtf16(reinterpret_cast<const char16_t *>(qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))).constData()),
                                        qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))).size() / 2)
                         .contains(QStringLiteral("short1.mkv"));
  EXPECT_EQ(p->exitCode(), saved ? 0 : 1) << (saved ? "the list was saved late" : "the list was lost") << "\n" << logText();
}

// During play the data folder stops answering; a film is handed over (its per-file settings and
// the recent media are saved then), another is added (the kept list's save follows within
// seconds). The window answers after each, no held call is the window's thread's, and the exit
// still ends within 1 s.
TEST_F(DeadDataFolder, SavesDuringPlayNeverHoldTheWindow) {
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  const QString other = patternClip(QStringLiteral("other.mkv"), 60);
  ASSERT_FALSE(film.isEmpty() || other.isEmpty());
  QProcess *p = startOnDyingFolder({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logText();
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << logText();
  stopAnswering();
  const auto answers = [&](const char *after) {
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000))
        << "the window does not answer after " << after << "\n" << logText() << threadStacks(p->processId()).toStdString();
  };
  int asked = sessionLogLines(log).size();
  EXPECT_TRUE(start({other})->waitForFinished(20000)) << "the hand-off did not end";
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("filename"), [](const QJsonValue &v) { return v.toString() == QLatin1String("other.mkv"); }, 30000))
      << logText();
  EXPECT_TRUE(waitFor([&] { return !heldCalls().isEmpty(); }, 20000)) << "no save reached the data folder\n" << logText();
  answers("the hand-off");
  asked = sessionLogLines(log).size();
  EXPECT_TRUE(start({QStringLiteral("/ADD"), film})->waitForFinished(20000)) << "the add did not end";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("SaveToQXP("), asked, 20000), 0) << "the list was not saved\n" << logText();
  answers("the list's save");
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList()) << logText();
  const qint64 took = endAndTime(p, w, false);
  if (took >= 0) EXPECT_LE(took, 1000) << logText();
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList()) << logText();
}

// The disk gets busy with others' writes while the player runs (every flush to it takes 3 s; the
// data folder answers): a second film added changes the kept list, and Escape then ends the
// process within 1 s with code 0, the list with that film saved in place, no save given up.
TEST_F(DeadDataFolder, TheExitOnABusyDiskSavesInTime) {
  const QString busy = qxtest::freshDir(QStringLiteral("busy")) + QStringLiteral("/disk");
  QFile::remove(dataFile(QStringLiteral("QX.qxp")));
  qputenv("BLOCKING_READ_SLOW_FLUSH", busy.toUtf8());
  QProcess *p = startOnDyingFolder({QStringLiteral("/ADD"), qxtest::media(QStringLiteral("clip.mkv"))});
  qunsetenv("BLOCKING_READ_SLOW_FLUSH");
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u) << logText();
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 30000)) << logText();
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Written in the background: "), 0, 30000), 0) << logText();
  const int asked = sessionLogLines(log).size();
  qxtest::writeFile(busy, QByteArray());
  EXPECT_TRUE(start({QStringLiteral("/ADD"), qxtest::media(QStringLiteral("short1.mkv"))})->waitForFinished(20000));
  ASSERT_TRUE(waitFor([&] { return sessionLogLines(log).mid(asked).join(u'\n').contains(QStringLiteral("short1.mkv")); }, 20000))
      << logText();
  const qint64 took = endAndTime(p, w, true);
  ASSERT_GE(took, 0) << logText();
  EXPECT_LE(took, 1000) << logText();
  EXPECT_EQ(p->exitCode(), 0) << logText();
  EXPECT_EQ(waitForLogLine(log, QStringLiteral("not saved in time"), asked, 0), -1) << logText();
  const QByteArray list = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(list.constData()), list.size() / 2).contains(QStringLiteral("short1.mkv")))
      << "the list was not saved with the film added\n" << logText();
}

}  // namespace

namespace {

class DeadDataFolderAtStart : public DyingDataFolderTest {
 protected:
  // The data folder with a kept list and settings of an earlier session, then dead.
  void deadBeforeTheStart() {
    QDir().mkpath(xdg + QStringLiteral("/Velvane"));
    settings = QByteArrayLiteral("<?xml version=\"1.0\"?><APP build=\"earlier\"/>");
    list = qxtest::utf16File(qxtest::media(QStringLiteral("clip.mkv")) + QStringLiteral("\r\n>L\r\n\r\n"));
    qxtest::writeFile(dataFile(QStringLiteral("QX.xml")), settings);
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), list);
    QFile::remove(tids);
    stopAnswering();
  }
  void expectFilesAsTheyWere() {
    EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.xml"))), settings) << "the settings file changed";
    EXPECT_EQ(qxtest::readFile(dataFile(QStringLiteral("QX.qxp"))), list) << "the kept list changed";
  }
  QByteArray settings, list;
};

// The player starts while its data folder already does not answer (a share that went away). The
// start waits for the folder a bounded time, then comes up on its defaults and says why in a
// message window; the window answers, a film plays, nothing waits on the folder again, and Escape
// ends the process within 1 s with the folder's files left as they were. SIGTERM while the start
// waits for the folder ends it too.
TEST_F(DeadDataFolderAtStart, TheStartComesUpOnDefaultsSaysWhyAndEnds) {
  {
    SCOPED_TRACE("SIGTERM while the start waits for the folder");
    deadBeforeTheStart();
    QProcess *p = startOnDyingFolder({});
    // The launcher's look and the start's own: the start is held there now.
    ASSERT_TRUE(waitFor([&] { return heldCalls().size() >= 2; }, 30000))
        << "the start never got past the launcher's look\n" << heldCalls().join(u'\n').toStdString();
    p->terminate();
    EXPECT_TRUE(p->waitForFinished(15000)) << "the process did not end\n" << threadStacks(p->processId()).toStdString();
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished();
    }
    expectFilesAsTheyWere();
  }
  SCOPED_TRACE("a whole start, then Escape");
  deadBeforeTheStart();
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  QProcess *p = startOnDyingFolder({film}, false, true);
  const quint64 told = findWindow(QStringLiteral("Velvane message"), 60000);
  ASSERT_NE(told, 0u) << "no message of the folder\n" << threadStacks(p->processId()).toStdString();
  key(told, QStringLiteral("Return"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Velvane message"), 100) == 0; }, 20000));
  const quint64 w = findWindow(QStringLiteral("Velvane"), 30000);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film does not play\n" << threadStacks(p->processId()).toStdString();
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << threadStacks(p->processId()).toStdString();
  const qint64 took = endAndTime(p, w, true);
  if (took >= 0) EXPECT_LE(took, 1000);
  EXPECT_EQ(heldOnWindowThread(p->processId()), QStringList()) << "the window's thread waited on the folder";
  expectFilesAsTheyWere();
}

}  // namespace
