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

}  // namespace
