// The real player and renderer library with a film whose reads never return (a preloaded
// library holds every blocking read of "stuck.mkv", as the kernel's log or a network mount that
// stopped answering does): the engine's open hangs in that read. Meanwhile the window takes
// keys, a clip handed over plays, and the program ends when asked.
#include "XProgram.h"

using namespace xprogram;

namespace {

class StuckRead : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    film = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/stuck.mkv");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), film));
    // Long enough to be seen playing on a busy machine.
    clip = patternClip(QStringLiteral("good.mkv"), 30);
    ASSERT_FALSE(clip.isEmpty());
    mark = qxtest::freshDir(QStringLiteral("mark")) + QStringLiteral("/held");
    log = enableSessionLog(xdg);
    useEngineSocket();
  }
  // Starts the player on `args` with the held reads; the copies started later read as usual.
  QProcess *startHeld(const QStringList &args) {
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    qputenv("BLOCKING_READ_MARK", mark.toUtf8());
    QProcess *p = start(args);
    qunsetenv("LD_PRELOAD");
    qunsetenv("BLOCKING_READ_MARK");
    return p;
  }
  // The window takes a key: F1 opens the about box, which then closes.
  void expectAnswers(quint64 w) {
    key(w, QStringLiteral("F1"));
    const quint64 about = findWindow(QStringLiteral("About Velvane"), 30000);
    ASSERT_NE(about, 0u) << "the window did not take the key";
    key(about, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("About Velvane")));
  }

  QString film, clip, mark, log;
};

TEST_F(StuckRead, AClipHandedOverPlaysWhileTheOpenHangs) {
  QProcess *p = startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return QFile::exists(mark); }, 30000)) << "the engine never read the film";
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  expectAnswers(w);
  if (HasFatalFailure()) return;

  QProcess *second = start({clip});
  ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  // The engine that plays it (the socket is the current engine's) has the clip and its time runs.
  EXPECT_TRUE(waitFor([&] {
    return mpvProperty(ipc, QStringLiteral("filename")).toString() == QStringLiteral("good.mkv") &&
           mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() > 0.2;
  }, 30000)) << "the clip did not play";
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 30000).contains(QStringLiteral("good.mkv")));
  expectAnswers(w);
  if (HasFatalFailure()) return;

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

// Asked to end while the engine's read hangs, the program ends as usual.
TEST_F(StuckRead, TheExitEndsWhileTheOpenHangs) {
  QProcess *p = startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitFor([&] { return QFile::exists(mark); }, 30000)) << "the engine never read the film";
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
}

}  // namespace
