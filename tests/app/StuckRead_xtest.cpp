// The real player and renderer library with a film whose reads never return (a preloaded
// library holds every blocking read of "stuck.mkv", as the kernel's log or a network mount that
// stopped answering does): the engine's open hangs in that read. Meanwhile the window takes
// keys, a clip handed over plays (a fresh engine takes over from the stuck one), and the program
// ends when asked. A stop that is slow but still at work is waited for instead, and the engines
// left behind are bounded.
#include "WindowPing.h"
#include "XProgram.h"

#include <QDir>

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
  // Held reads so far.
  qint64 held() const { return QFileInfo(mark).size(); }
  // Hands `file` over to the running player; the second start ends once it has.
  void handOver(const QString &file) {
    QProcess *second = start({file});
    ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  }
  // Hands over a copy of the film (a fresh "stuck.mkv") and waits until the engine's read of it
  // is held: `before` reads were held before.
  void handOverStuck(qint64 before) {
    const QString copy = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/stuck.mkv");
    ASSERT_TRUE(QFile::copy(film, copy));
    handOver(copy);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return held() > before; }, 60000)) << "the engine never read " << copy.toStdString();
  }
  // The engine that plays now (the socket is the current engine's) has `name` and its time runs.
  bool plays(const QString &name) {
    return waitFor([&] {
      return mpvProperty(ipc, QStringLiteral("filename")).toString() == name &&
             mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() > 0.2;
    }, 60000);
  }
  QString rendererLog() const { return QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))); }
  // The window takes a key: F1 opens the about box, which then closes.
  void expectAnswers(quint64 w) {
    key(w, QStringLiteral("F1"));
    const quint64 about = findWindow(QStringLiteral("About Velvane"), 30000);
    ASSERT_NE(about, 0u) << "the window did not take the key";
    // Focused first: a key sent before goes to the window that had the focus.
    ASSERT_TRUE(xsession::waitForFocus(about)) << "the about box never took the focus";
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

// Keys and wheel steps that reach the engine (the volume), one every 20 ms from each of two
// senders, while a fresh engine takes over: the window answers and the clip handed over plays,
// round after round. The clip has sound, and the sound output takes a moment to open, as a real
// one does.
TEST_F(StuckRead, TakeOversUnderKeysAndWheelKeepTheWindowAnswering) {
  const QString dir = qxtest::freshDir(QStringLiteral("sound"));
  useEngineSocket(QStringLiteral("ao=pcm ao-pcm-file=%1/sound.wav").arg(dir));
  const QString sounding = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/good.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=30"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=30"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), sounding}));
  startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QString id = QString::number(w);
  for (qint64 round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(waitFor([&] { return held() >= round; }, 60000)) << "the engine never read the film";
    QProcess keys, wheel;
    keys.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), id, QStringLiteral("--repeat"),
                                           QStringLiteral("100000"), QStringLiteral("--delay"), QStringLiteral("20"),
                                           QStringLiteral("Up"), QStringLiteral("Down")});
    wheel.start(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--window"), id, QStringLiteral("--repeat"),
                                            QStringLiteral("100000"), QStringLiteral("--delay"), QStringLiteral("20"),
                                            QStringLiteral("4")});
    handOver(sounding);
    const bool played = !HasFatalFailure() && plays(QStringLiteral("good.mkv"));
    const bool answers = xping::answersWhile(w, [] { return true; }, 30000);
    keys.kill();
    wheel.kill();
    keys.waitForFinished();
    wheel.waitForFinished();
    EXPECT_TRUE(played) << "the clip did not play";
    ASSERT_TRUE(answers) << "the window did not answer";
    if (HasFailure()) return;
    if (round < 3) handOverStuck(round);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 3);
}

// A stop that takes 5 s but is at work all the while (the file's close retries) is waited for:
// the clip handed over plays on the same engine, none is left behind.
TEST_F(StuckRead, ASlowStopThatIsAtWorkIsWaitedFor) {
  const QString slow = qxtest::freshDir(QStringLiteral("media")) + QStringLiteral("/slow.mkv");
  ASSERT_TRUE(QFile::copy(film, slow));
  startHeld({slow});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  // Loaded: its file is open, so the stop closes it.
  ASSERT_TRUE(waitFor([&] {
    return mpvProperty(ipc, QStringLiteral("filename")).toString() == QStringLiteral("slow.mkv") &&
           mpvProperty(ipc, QStringLiteral("duration")).isDouble();
  }, 30000));
  handOver(clip);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(plays(QStringLiteral("good.mkv"))) << "the clip did not play";
  const QString text = rendererLog();
  EXPECT_TRUE(text.contains(QStringLiteral("slow to stop its file but still at work"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("a fresh engine takes over")));
}

// Stepping through the files of a dead share: a fresh engine takes over from each stuck one
// until four are left behind; beyond that a file handed over is taken into the list but not
// opened, and the display and the log say why. The player keeps answering, and its descriptors
// and threads stop growing.
TEST_F(StuckRead, EnginesLeftBehindAreBounded) {
  startHeld({film});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitFor([&] { return held() >= 1; }, 60000)) << "the engine never read the film";
  for (qint64 step = 1; step <= 4; ++step) {
    handOverStuck(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 4);
  const QString pid = QString::number(procs.first()->processId());
  const auto count = [&](const char *what) {
    return QDir(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(what))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
  };
  const int fds = count("fd"), threads = count("task");
  const QString refused = english(QStringLiteral("OSD.EnginesHeld"));
  ASSERT_FALSE(refused.isEmpty());
  for (const QString &file : {QStringLiteral("stuck.mkv"), QStringLiteral("good.mkv")}) {
    const QString copy = file == QStringLiteral("good.mkv") ? clip : qxtest::freshDir(QStringLiteral("media")) + u'/' + file;
    if (copy != clip) ASSERT_TRUE(QFile::copy(film, copy));
    const int before = sessionLogLines(log).filter(QStringLiteral("!Open refused; OSD: ") + refused).size();
    handOver(copy);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] {
      const QStringList lines = sessionLogLines(log);
      return lines.filter(QStringLiteral("!Open refused; OSD: ") + refused).size() > before &&
             lines.contains(QStringLiteral("+TPlayer.PlayFile(") + copy + u')');
    }, 60000)) << "no refusal said for " << copy.toStdString();
    ASSERT_TRUE(xping::answersWhile(w, [] { return true; }, 30000)) << "the window did not answer";
  }
  EXPECT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 4);
  EXPECT_EQ(held(), 5);
  EXPECT_LE(count("fd"), fds);
  EXPECT_LE(count("task"), threads);
  expectAnswers(w);
}

}  // namespace
