// The real player and renderer library while its engine's core is held: by a sound server that
// stopped answering (pulseaudio stopped with SIGSTOP), by a sound output whose open never
// returns (a FIFO nobody reads), by a share whose every close takes 3 s, and by reads that do
// not return until the share answers again. The window keeps answering a hand-off and keys, the
// display says what does not answer, SIGTERM ends the program with its settings and list saved,
// and an engine left behind is let go once its held call returns, so files open again.
#include "PulseServer.h"
#include "WindowPing.h"
#include "XProgram.h"

#include "platform/Files.h"

#include <csignal>
#include <sys/stat.h>

using namespace xprogram;

namespace {

class EngineHeld : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    log = enableSessionLog(xdg);
  }
  void TearDown() override {
    if (pulsePid) ::kill(pid_t(pulsePid), SIGCONT);
    ProgramTest::TearDown();
  }
  // A clip with picture and sound, long enough to play through a test.
  static QString soundClip(const QString &name) {
    const QString clip = qxtest::freshDir(QStringLiteral("clip")) + u'/' + name;
    const bool made = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=320x240:rate=25:duration=60"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=60"),
                              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                              QStringLiteral("-c:a"), QStringLiteral("aac"), clip});
    return made ? clip : QString();
  }
  // Starts the player with the test library preloaded; `env` adds its settings.
  QProcess *startPreloaded(const QStringList &args, const QList<QPair<QByteArray, QByteArray>> &env = {}) {
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    for (const auto &[name, value] : env) qputenv(name.constData(), value);
    QProcess *p = start(args);
    qunsetenv("LD_PRELOAD");
    for (const auto &[name, value] : env) qunsetenv(name.constData());
    return p;
  }
  // Hands `file` over to the running player; the second start ends once it has.
  void handOver(const QString &file) {
    QProcess *second = start({file});
    ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  }
  QString rendererLog() const { return QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))); }
  // The window answers the window manager's ping within a generous bound (a held window took a
  // minute or never answered again).
  void expectAnswers(quint64 w, const char *when) {
    EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window did not answer " << when;
  }
  // The display said what does not answer (the line the window logs with it).
  void expectToldNotAnswering(const QString &text) {
    EXPECT_GE(waitForLogLine(log, QStringLiteral("!The engine does not answer; OSD: ") + text, 0, 60000), 0)
        << "the display never said: " << text.toStdString() << "\n" << rendererLog().toStdString();
  }
  // Asks the program to end as the system does and checks that it did, in its usual time, with
  // its settings (removed before, so written by this exit) and its kept list holding `kept`.
  void terminateAndExpectSaved(QProcess *p, const QString &kept) {
    ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.xml"))));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(15000)) << "the program did not end on SIGTERM\n"
                                           << threadStacks(p->processId()).toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_GE(waitForLogLine(log, QStringLiteral("-Core.FreeModules"), 0, 1000), 0);
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("QX.xml"))));
    EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).contains(kept));
  }
  // Makes a film and a second file with sound and starts the player on the film, once its
  // window (with `title` in its title) takes input. Check HasFatalFailure() after it.
  QProcess *startOnFilm(const QString &title, quint64 *w) {
    film = soundClip(QStringLiteral("film.mkv"));
    second = soundClip(QStringLiteral("second.mkv"));
    EXPECT_FALSE(film.isEmpty() || second.isEmpty());
    QProcess *p = start({film});
    *w = findWindow(title);
    EXPECT_NE(*w, 0u);
    EXPECT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    return p;
  }
  // A hand-off, then keys that reach the engine (the volume, the pause), each followed by a
  // ping, the display saying that the sound output does not answer; then SIGTERM.
  void handOffKeysAndTerminate(QProcess *p, quint64 w) {
    handOver(second);
    if (HasFatalFailure()) return;
    expectAnswers(w, "after a hand-off");
    expectToldNotAnswering(english(QStringLiteral("OSD.SoundNotAnswering")));
    for (const char *k : {"Up", "space", "Down"}) key(w, QString::fromLatin1(k));
    expectAnswers(w, "after keys");
    terminateAndExpectSaved(p, film);
  }

  QString log, film, second;
  qint64 pulsePid = 0;
};

TEST_F(EngineHeld, AStoppedSoundServerHoldsNeitherTheWindowNorTheExit) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  qxtest::PulseServer pulse;
  ASSERT_TRUE(pulse.start({{QStringLiteral("qxout"), QStringLiteral("QX Out")}})) << pulse.output().toStdString();
  rendererOptions.clear();  // play to the sound server
  quint64 w = 0;
  QProcess *p = startOnFilm(QStringLiteral("film.mkv"), &w);
  if (HasFailure()) return;
  ASSERT_TRUE(waitFor([&] { return !pulse.sinksPlayedInto().isEmpty(); }, 30000)) << "the film never played";
  // The server stops answering while the film plays.
  pulsePid = pulse.pid();
  ASSERT_GT(pulsePid, 0);
  ASSERT_EQ(::kill(pid_t(pulsePid), SIGSTOP), 0);
  handOffKeysAndTerminate(p, w);
}

TEST_F(EngineHeld, ASoundOutputThatNeverOpensHoldsNeitherTheWindowNorTheExit) {
  const QString fifo = qxtest::freshDir(QStringLiteral("fifo")) + QStringLiteral("/sound.pcm");
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  rendererOptions = QStringLiteral("ao=pcm ao-pcm-file=") + fifo;
  quint64 w = 0;
  QProcess *p = startOnFilm(QStringLiteral("Velvane"), &w);
  if (HasFailure()) return;
  ASSERT_GE(waitForLogLine(log, QStringLiteral("CQXPlayerVideo.LoadMedia: Open file")), 0);
  expectAnswers(w, "while the sound output opens");
  handOffKeysAndTerminate(p, w);
}

// Six files on a share whose every close is one call that waits for its server: here until a
// fresh engine has taken over from the engine that closes it (the test holds the file's lock
// meanwhile), then 3 s more. Each is changed for the next once it plays and the engine before
// has let go of its file: every such close is taken for a hold, however soon or late after the
// change it began, and each engine left behind is let go when its close returns, so the sixth
// plays and nothing is refused. An engine never let go holds the next change back.
TEST_F(EngineHeld, ASlowShareNeverLeavesThePlayerRefusingFiles) {
  const QString clip = patternClip(QStringLiteral("clip.mkv"), 60);
  ASSERT_FALSE(clip.isEmpty());
  const QString dir = qxtest::freshDir(QStringLiteral("share"));
  QStringList files;
  for (int i = 1; i <= 6; ++i) {
    // Copies, not links: the lock of one file is none of the others'.
    files << dir + QStringLiteral("/slowclose%1.mkv").arg(i);
    ASSERT_TRUE(QFile::copy(clip, files.last()));
  }
  startPreloaded(files);
  const quint64 w = findWindow(QStringLiteral("slowclose1.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const auto takenOver = [&] { return rendererLog().count(QStringLiteral("a fresh engine takes over")); };
  const auto allLetGo = [&] {
    const QString text = rendererLog();
    return text.count(QStringLiteral("an engine left behind was let go")) ==
           text.count(QStringLiteral("a fresh engine takes over"));
  };
  for (int i = 2; i <= 6; ++i) {
    const QString shown = QStringLiteral("[%1/6] slowclose%1.mkv").arg(i - 1);
    ASSERT_TRUE(waitForTitle(w, shown, 30000).contains(shown)) << "entry " << i - 1 << " did not open\n"
                                                                << rendererLog().toStdString();
    ASSERT_TRUE(waitFor(allLetGo, 30000)) << "an engine left behind was not let go\n" << rendererLog().toStdString();
    const qxtest::FileLock server(files[i - 2]);
    ASSERT_TRUE(server.held());
    key(w, QStringLiteral("Next"));
    ASSERT_TRUE(waitFor([&] { return takenOver() >= i - 1; }, 30000))
        << "the close of entry " << i - 1 << " was not taken for a hold\n" << rendererLog().toStdString();
  }
  const QString sixth = QStringLiteral("[6/6] slowclose6.mkv");
  EXPECT_TRUE(waitForTitle(w, sixth, 30000).contains(sixth)) << "the sixth did not open\n" << rendererLog().toStdString();
  EXPECT_TRUE(waitFor(allLetGo, 30000)) << rendererLog().toStdString();
  const QString text = rendererLog();
  EXPECT_FALSE(text.contains(QStringLiteral("no file opens until"))) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("a fresh engine takes over")), 5) << text.toStdString();
  EXPECT_EQ(sessionLogLines(log).filter(QStringLiteral("!Open refused")).size(), 0);
}

// Reads of a share that stopped answering hold four engines left behind and the current one;
// the next file is refused. Once the share answers again (the reads return), the engines left
// behind are let go, one after another, and a file handed over plays.
TEST_F(EngineHeld, EnginesLetGoOnceTheirReadsReturn) {
  const QString clip = patternClip(QStringLiteral("good.mkv"), 60);
  ASSERT_FALSE(clip.isEmpty());
  const QString mark = qxtest::freshDir(QStringLiteral("mark")) + QStringLiteral("/held");
  const QString release = qxtest::freshDir(QStringLiteral("release")) + QStringLiteral("/share");
  ASSERT_EQ(::mkfifo(release.toUtf8().constData(), 0600), 0);
  const QString dir = qxtest::freshDir(QStringLiteral("share"));
  const auto stuck = [&](int i) {
    const QString file = dir + QStringLiteral("/stuck%1.mkv").arg(i);
    if (!QFile::exists(file)) QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), file);
    return file;
  };
  const auto held = [&] { return QFileInfo(mark).size(); };
  startPreloaded({stuck(1)}, {{"BLOCKING_READ_MARK", mark.toUtf8()}, {"BLOCKING_READ_RELEASE", release.toUtf8()}});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitFor([&] { return held() >= 1; }, 60000)) << "the engine never read the film";
  for (int i = 2; i <= 5; ++i) {
    handOver(stuck(i));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return held() >= i; }, 60000)) << "the engine never read stuck" << i;
  }
  ASSERT_EQ(rendererLog().count(QStringLiteral("a fresh engine takes over")), 4);
  handOver(clip);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("no file opens until")); }, 60000))
      << "the bound was not reached\n" << rendererLog().toStdString();

  // The share answers again: every held read (and any later one) returns.
  QFile share(release);
  ASSERT_TRUE(share.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  share.write(QByteArray(64, 'x'));
  EXPECT_TRUE(waitFor([&] { return rendererLog().count(QStringLiteral("an engine left behind was let go")) >= 4; }, 60000))
      << rendererLog().toStdString();
  EXPECT_TRUE(rendererLog().contains(QStringLiteral("let go: its held call returned (3 of at most 4")));
  handOver(clip);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")))
      << "the file did not open\n" << rendererLog().toStdString();
  expectAnswers(w, "after the engines were let go");
}

}  // namespace
