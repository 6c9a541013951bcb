// The real player and renderer library while its engine's core is held: by a sound server that
// stopped answering (pulseaudio stopped with SIGSTOP), by a sound output whose open never
// returns (a FIFO nobody reads), by a share whose every close takes 3 s, by reads that do not
// return until the share answers again, and by opens of added files that never return. The window keeps answering a hand-off and keys, the
// display says what does not answer, SIGTERM ends the program with its settings and list saved,
// and an engine left behind is let go once its held call returns, so files open again.
#include "PulseServer.h"
#include "WindowPing.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"
#include "platform/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>
#include <memory>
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
    pulse.reset();
  }
  // A clip with picture and sound, long enough to play through a test; `picture` is its source
  // (a uniform grey one leaves every coloured pixel to the display's box).
  static QString soundClip(const QString &name, const QString &picture = QStringLiteral("testsrc=size=320x240:rate=25")) {
    const QString clip = qxtest::freshDir(QStringLiteral("clip")) + u'/' + name;
    const bool made = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              picture + QStringLiteral(":duration=60"), QStringLiteral("-f"),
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
  // The display's texts on a box of pure green that stays two seconds, over grey pictures (the
  // next startOnFilm's), so a look at the window tells whether a text shows. Check
  // HasFatalFailure() after it.
  void showTextsOnABox() {
    picture = QStringLiteral("color=c=0x808080:size=320x240:rate=25");
    prepareSettings([](CXMLPrefs &prefs) {
      prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
      prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
      prefs.SetInteger(QStringLiteral("OSD.BG.Color"), 0x00FF00);
      prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 2);
    });
  }
  // Whether the display's box shows throughout `spanMs` (no look without it for longer than a
  // second, as a text said again each second leaves none), within `ms`. A text said once
  // stays two seconds only.
  bool boxStays(quint64 w, int spanMs, int ms = 60000) {
    QElapsedTimer t, shown, unseen;
    t.start();
    while (t.elapsed() < ms) {
      if (greenBoxPixels(xsession::peek(w)) > 300) {
        if (!shown.isValid()) shown.start();
        unseen.invalidate();
        if (shown.elapsed() >= spanMs) return true;
      } else if (!unseen.isValid()) {
        unseen.start();
      } else if (unseen.elapsed() > 1000) {
        shown.invalidate();
      }
      xsession::pause(50);
    }
    return false;
  }
  // MPRIS's PlaybackStatus of the player on the test's own session bus.
  QString playbackStatus() {
    const QString reply = run(QStringLiteral("dbus-send"),
                              {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=10000"),
                               QStringLiteral("--dest=org.mpris.MediaPlayer2.qx"), QStringLiteral("/org/mpris/MediaPlayer2"),
                               QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                               QStringLiteral("string:PlaybackStatus")},
                              15000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("string \"(\\w+)\"")).match(reply);
    return m.hasMatch() ? m.captured(1) : reply;
  }
  // Starts a sound server of its own and the player on a grey film playing into it, texts on a
  // box (showTextsOnABox), then stops the server (SIGSTOP) once the film plays there. The player
  // and its window in `w`; null on a failure. The caller skips without pulseaudio.
  QProcess *startOnFilmToAStoppedServer() {
    pulse = std::make_unique<qxtest::PulseServer>();
    EXPECT_TRUE(pulse->start({{QStringLiteral("qxout"), QStringLiteral("QX Out")}})) << pulse->output().toStdString();
    rendererOptions.clear();  // play to the sound server
    showTextsOnABox();
    if (HasFailure()) return nullptr;
    QProcess *p = startOnFilm(QStringLiteral("film.mkv"), &w);
    if (HasFailure()) return nullptr;
    EXPECT_TRUE(waitFor([&] { return !pulse->sinksPlayedInto().isEmpty(); }, 30000)) << "the film never played";
    pulsePid = pulse->pid();
    EXPECT_GT(pulsePid, 0);
    EXPECT_EQ(::kill(pid_t(pulsePid), SIGSTOP), 0);
    return HasFailure() ? nullptr : p;
  }
  // Makes a film and a second file with sound and starts the player on the film, once its
  // window (with `title` in its title) takes input. Check HasFatalFailure() after it.
  QProcess *startOnFilm(const QString &title, quint64 *w) {
    film = soundClip(QStringLiteral("film.mkv"), picture);
    second = soundClip(QStringLiteral("second.mkv"), picture);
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

  // A stream file in a folder of a share that stopped answering, where the engine's open or
  // stat of a file never returns, held in that call before any descriptor of it exists: the
  // film plays into a sound server of its own, `file` is added to it (a subtitle file handed
  // over, or a sound track found in that folder), and the display and the log name that file,
  // neither the film nor the sound output; a file handed over meanwhile opens and plays.
  void expectHeldStreamFileNamed(const QString &name, bool soundTrack) {
    if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
    pulse = std::make_unique<qxtest::PulseServer>();
    ASSERT_TRUE(pulse->start({{QStringLiteral("qxout"), QStringLiteral("QX Out")}})) << pulse->output().toStdString();
    rendererOptions.clear();  // play to the sound server
    film = soundClip(QStringLiteral("film.mkv"));
    second = soundClip(QStringLiteral("second.mkv"));
    ASSERT_FALSE(film.isEmpty() || second.isEmpty());
    const QString share = qxtest::freshDir(QStringLiteral("share")), mark = share + QStringLiteral("/held");
    const QString folder = share + QStringLiteral("/unanswered"), file = folder + u'/' + name;
    ASSERT_TRUE(QDir().mkpath(folder));
    if (soundTrack) {
      ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=60"),
                          QStringLiteral("-c:a"), QStringLiteral("flac"), file}));
      prepareSettings([folder](CXMLPrefs &prefs) {
        prefs.SetBool(QStringLiteral("Sound.ExternalFolders.Use"), true);
        prefs.WithDocument([&](pugi::xml_node root) {
          return qx::settings::FindList(root, qx::settings::Sound_ExternalFolders_List)
              .first_child()
              .attribute("dir")
              .set_value(folder.toUtf8().constData());
        });
      });
      if (HasFatalFailure()) return;
    } else {
      qxtest::writeFile(file, "1\n00:00:00,000 --> 00:00:50,000\nHeld\n");
    }
    startPreloaded({film}, {{"BLOCKING_READ_IN_CALL", folder.toUtf8()}, {"BLOCKING_READ_MARK", mark.toUtf8()}});
    w = findWindow(QStringLiteral("film.mkv"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    if (!soundTrack) handOver(file);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return QFileInfo(mark).size() >= 1; }, 60000))
        << "the engine's call on " << name.toStdString() << " was never held\n" << rendererLog().toStdString();
    const int heldFrom = sessionLogLines(log).size();
    expectToldNotAnswering(english(QStringLiteral("OSD.FileNotAnswering")).replace(QStringLiteral("%s"), name));
    EXPECT_TRUE(rendererLog().contains(QStringLiteral("the file ") + file + QStringLiteral(" does not answer"))) << rendererLog().toStdString();
    handOver(second);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(waitForTitle(w, QStringLiteral("second.mkv"), 60000).contains(QStringLiteral("second.mkv")))
        << "the file handed over did not open\n" << rendererLog().toStdString();
    const QStringList lines = sessionLogLines(log);
    for (const QString &wrong : {english(QStringLiteral("OSD.SoundNotAnswering")),
                                 english(QStringLiteral("OSD.FileNotAnswering")).replace(QStringLiteral("%s"), QStringLiteral("film.mkv"))})
      EXPECT_EQ(lines.mid(heldFrom).filter(QStringLiteral("OSD: ") + wrong).size(), 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Unable to open")).size(), 0) << lines.join(u'\n').toStdString();
    expectAnswers(w, "after the hand-off");
  }

  QString log, film, second, picture = QStringLiteral("testsrc=size=320x240:rate=25");
  quint64 w = 0;
  std::unique_ptr<qxtest::PulseServer> pulse;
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

// After a hand-off while the sound server does not answer, the display says so at once and
// keeps saying it while the next file waits for the engine, not the log only.
TEST_F(EngineHeld, TheDisplayKeepsSayingTheSoundOutputDoesNotAnswerAfterAHandOff) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  if (!startOnFilmToAStoppedServer()) return;
  handOver(second);
  if (HasFatalFailure()) return;
  expectToldNotAnswering(english(QStringLiteral("OSD.SoundNotAnswering")));
  EXPECT_TRUE(boxStays(w, 5000, 15000)) << "the display did not keep saying it";
}

// A sound server stopped while the film plays freezes the picture although the engine answers:
// the display says that the sound output does not answer for as long as that holds, and MPRIS
// does not say that the film plays.
TEST_F(EngineHeld, PlaybackHeldByAStoppedSoundServerIsToldAndNotCalledPlaying) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  requireTools({"dbus-daemon", "dbus-send"});
  if (IsSkipped()) return;
  usePrivateBus();
  if (HasFatalFailure() || !startOnFilmToAStoppedServer()) return;
  // Said within moments of the stop (the core itself may stop answering much later).
  EXPECT_TRUE(boxStays(w, 5000, 15000)) << "the display did not keep saying it";
  expectToldNotAnswering(english(QStringLiteral("OSD.SoundNotAnswering")));
  EXPECT_NE(playbackStatus(), QStringLiteral("Playing"));
  expectAnswers(w, "while the sound server is stopped");
  // The server answers again: once the engine does, MPRIS says that the film plays within 0.5 s
  // (not once the notices have stopped coming for a while).
  ASSERT_EQ(::kill(pid_t(pulsePid), SIGCONT), 0);
  ASSERT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("the engine answers again")); }, 30000))
      << rendererLog().toStdString();
  QElapsedTimer since;
  since.start();
  QString status;
  while ((status = playbackStatus()) != QStringLiteral("Playing") && since.elapsed() < 5000) {
  }
  EXPECT_EQ(status, QStringLiteral("Playing"));
  EXPECT_LT(since.elapsed(), 500) << "MPRIS did not follow the engine for " << since.elapsed() << " ms";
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

// A sound output whose open never returns holds each engine that opens a file: once four are
// left behind the next file is refused, and the display names the sound output, not files.
TEST_F(EngineHeld, EnginesHeldByASoundOutputAreNotBlamedOnFiles) {
  const QString fifo = qxtest::freshDir(QStringLiteral("fifo")) + QStringLiteral("/sound.pcm");
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  rendererOptions = QStringLiteral("ao=pcm ao-pcm-file=") + fifo;
  quint64 w = 0;
  startOnFilm(QStringLiteral("Velvane"), &w);
  if (HasFailure()) return;
  const auto takeOvers = [&] { return rendererLog().count(QStringLiteral("a fresh engine takes over")); };
  // Each file is handed over once the open before it has ended (else it replaces that open).
  const auto opensEnded = [&] { return sessionLogLines(log).filter(QRegularExpression(QStringLiteral("^-TPlayer\\.PlayFile($|\\()"))).size(); };
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(waitFor([&] { return opensEnded() >= i; }, 60000)) << "open " << i << " did not end";
    handOver(i % 2 ? second : film);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return takeOvers() >= i; }, 60000)) << "no take-over " << i << "\n" << rendererLog().toStdString();
  }
  ASSERT_TRUE(waitFor([&] { return opensEnded() >= 5; }, 60000)) << "open 5 did not end";
  handOver(second);
  if (HasFatalFailure()) return;
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!Open refused; OSD: ") + english(QStringLiteral("OSD.EnginesHeldBySound")), 0, 60000), 0)
      << sessionLogLines(log).filter(QStringLiteral("Open refused")).join(u'\n').toStdString() << "\n" << rendererLog().toStdString();
  EXPECT_EQ(sessionLogLines(log).filter(english(QStringLiteral("OSD.EnginesHeld"))).size(), 0) << "the files were blamed";
  expectAnswers(w, "after the refusal");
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
  EXPECT_FALSE(text.contains(QStringLiteral("the file is not opened; it opens once one of them answers again"))) << text.toStdString();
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
  ASSERT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("the file is not opened; it opens once one of them answers again")); }, 60000))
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

// A subtitle file handed over while a film plays stops answering before the engine reads it:
// the engine is held in its open. The display names that file (not the sound output, not the
// film), and a file handed over meanwhile opens in a fresh engine and plays.
TEST_F(EngineHeld, AHeldSubtitleReadIsNamedAndANextFileStillOpens) {
  film = patternClip(QStringLiteral("film.mkv"), 60);
  second = patternClip(QStringLiteral("second.mkv"), 60);
  ASSERT_FALSE(film.isEmpty() || second.isEmpty());
  const QString subs = qxtest::writeFile(qxtest::freshDir(QStringLiteral("share")) + QStringLiteral("/deadlate.srt"),
                                         "1\n00:00:00,000 --> 00:00:50,000\nHeld\n");
  startPreloaded({film});
  const quint64 win = findWindow(QStringLiteral("film.mkv"));
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  handOver(subs);
  if (HasFatalFailure()) return;
  expectToldNotAnswering(english(QStringLiteral("OSD.FileNotAnswering")).replace(QStringLiteral("%s"), QStringLiteral("deadlate.srt")));
  EXPECT_EQ(sessionLogLines(log).filter(QStringLiteral("OSD: ") + english(QStringLiteral("OSD.SoundNotAnswering"))).size(), 0);
  handOver(second);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForTitle(win, QStringLiteral("second.mkv"), 60000).contains(QStringLiteral("second.mkv")))
      << "the file handed over did not open\n" << rendererLog().toStdString();
  EXPECT_EQ(sessionLogLines(log).filter(QStringLiteral("Unable to open")).size(), 0)
      << sessionLogLines(log).join(u'\n').toStdString();
  expectAnswers(win, "after the hand-off");
}

TEST_F(EngineHeld, ASubtitleFileHeldInItsOpenIsNamedAndANextFileStillOpens) {
  expectHeldStreamFileNamed(QStringLiteral("subs.srt"), false);
}

TEST_F(EngineHeld, AnExternalSoundTrackHeldInItsOpenIsNamedAndANextFileStillOpens) {
  expectHeldStreamFileNamed(QStringLiteral("film.mka"), true);
}

}  // namespace
