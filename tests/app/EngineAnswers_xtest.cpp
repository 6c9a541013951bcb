// What the real player and renderer library answer: the diagnostics overlays (Q, Ctrl+Q,
// Shift+Q) show the playing file's values as they refresh, read from the texts the engine logs
// for its overlays; and while playback is held in a sound server that stopped answering
// (pulseaudio stopped with SIGSTOP while paused), a seek, a frame step and a screenshot each
// leave the window answering at once, and a burst of seeks lands on the last once the server
// answers again.
#include "PulseServer.h"
#include "WindowPing.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QRegularExpression>

#include <csignal>

using namespace xprogram;
namespace S = qx::settings;

namespace {

class EngineAnswers : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    log = enableSessionLog(xdg);
    engineLog = xdg + QStringLiteral("/engine.log");
    ipc = xdg + QStringLiteral("/mpv.sock");
  }
  void TearDown() override {
    if (pulsePid) ::kill(pid_t(pulsePid), SIGCONT);
    ProgramTest::TearDown();
  }
  // The texts of overlay `id` the engine was asked to show so far, oldest first.
  QStringList overlayTexts(int id) const {
    const QString text = QString::fromUtf8(qxtest::readFile(engineLog));
    QStringList out;
    for (const QString &l : text.split(u'\n'))
      if (l.contains(QStringLiteral("osd-overlay")) && l.contains(QStringLiteral("id=\"%1\"").arg(id)) &&
          l.contains(QStringLiteral("ass-events")))
        out << l;
    return out;
  }
  // Starts the player on a film whose sound goes to a server of the test's own, paused once it
  // played into the server; the window in `w`. Check HasFatalFailure() after it.
  void startPausedOnServer(qxtest::PulseServer &pulse, quint64 *w) {
    ASSERT_TRUE(pulse.start({{QStringLiteral("qxout"), QStringLiteral("QX Out")}})) << pulse.output().toStdString();
    rendererOptions = QStringLiteral("input-ipc-server=") + ipc;  // sound goes to the server
    // Seek steps of 2 s; key frames every second.
    prepareSettings([](CXMLPrefs &p) {
      S::Seek_AdvancedKey.set(&p, false);
      S::Seek_KeySeek.set(&p, 2);
    });
    if (HasFatalFailure()) return;
    // Picture and sound, key frames every second.
    const QString film = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/film.mkv");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=300", "-f", "lavfi", "-i",
                        "sine=duration=300", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", film}));
    start({film});
    *w = findWindow(QStringLiteral("film.mkv"));
    ASSERT_NE(*w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film never played";
    key(*w, QStringLiteral("space"));
    ASSERT_TRUE(waitForPauseTaken(ipc)) << "the film did not pause";
    pulsePid = pulse.pid();
    ASSERT_GT(pulsePid, 0);
  }
  // The window answers a ping within `ms` of a key sent to it.
  bool answersAfterKey(quint64 w, const QString &k, int ms) {
    key(w, k);
    QElapsedTimer t;
    t.start();
    return xping::answersWhile(w, [&] { return t.elapsed() < ms; }, ms);
  }

  QString log, engineLog;
  qint64 pulsePid = 0;
};

// Each overlay, once refreshed a few times while the film plays, names the file, a position past
// the start and the film's frame rate (25 frames a second).
TEST_F(EngineAnswers, OverlaysShowThePlayingFilesValuesAsTheyRefresh) {
  rendererOptions = QStringLiteral("ao=null msg-level=cplayer=trace log-file=") + engineLog;
  // The windowless renderer choice: the subtitle overlay is offered there.
  prepareSettings([](CXMLPrefs &p) { S::Video_Renderer_Type.set(p, 0); });
  ASSERT_FALSE(HasFatalFailure());
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  // Its subtitles beside it (the subtitle overlay shows only with a subtitle stream).
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("subs.srt")), QFileInfo(film).path() + QStringLiteral("/film.srt")));
  start({film});
  const quint64 w = findWindow(QStringLiteral("film.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  for (const char *k : {"q", "ctrl+q", "shift+q"}) key(w, QString::fromLatin1(k));
  // Debug 3, statistics 4, subtitles 5: each drawn when shown, then refreshed twice a second.
  constexpr int kDebug = 3, kStats = 4, kSubs = 5;
  ASSERT_TRUE(waitFor([&] {
    return overlayTexts(kDebug).size() >= 4 && overlayTexts(kStats).size() >= 4 && overlayTexts(kSubs).size() >= 4;
  }, 30000)) << "the overlays were not refreshed\n"
             << QString::fromUtf8(qxtest::readFile(engineLog)).split(u'\n').filter(QStringLiteral("osd-overlay")).join(u'\n').right(3000).toStdString();
  const QString debug = overlayTexts(kDebug).last(), stats = overlayTexts(kStats).last(),
                subs = overlayTexts(kSubs).last();
  EXPECT_TRUE(debug.contains(QStringLiteral("File: film.mkv"))) << debug.toStdString();
  EXPECT_TRUE(debug.contains(QStringLiteral("Format: mkv"))) << debug.toStdString();
  EXPECT_TRUE(debug.contains(QStringLiteral("Video: h264")) && debug.contains(QStringLiteral("320x240"))) << debug.toStdString();
  const QRegularExpressionMatch position = QRegularExpression(QStringLiteral("Position: ([0-9.]+) / ([0-9.]+) s")).match(debug);
  ASSERT_TRUE(position.hasMatch()) << debug.toStdString();
  EXPECT_GT(position.captured(1).toDouble(), 0.0) << debug.toStdString();
  EXPECT_NEAR(position.captured(2).toDouble(), 60.0, 0.5) << debug.toStdString();
  EXPECT_TRUE(stats.contains(QStringLiteral("FPS: 25.000"))) << stats.toStdString();
  EXPECT_TRUE(subs.contains(QStringLiteral("film.srt"))) << subs.toStdString();
  EXPECT_TRUE(subs.contains(QStringLiteral("Delay: 0 ms  Speed: 1.000  Video FPS: 25.000"))) << subs.toStdString();
}

// Paused, with the sound server stopped: Right (a seek), Ctrl+Right (a frame step) and F12 (a
// screenshot) each leave the window answering a ping within 500 ms (a held call would hold it for
// good; the window's own waits for the engine take 100 ms each, and the ping's round trip through
// the X server is part of the time, a tenth of a second and more on a busy machine).
TEST_F(EngineAnswers, HeldPlaybackHoldsNoKeyOfTheWindow) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  qxtest::PulseServer pulse;
  quint64 w = 0;
  startPausedOnServer(pulse, &w);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(pid_t(pulsePid), SIGSTOP), 0);
  for (const char *k : {"Right", "ctrl+Right", "F12", "Right", "ctrl+Right", "F12"})
    EXPECT_TRUE(answersAfterKey(w, QString::fromLatin1(k), 500)) << "the window was held by " << k;
}

// Paused, with the sound server stopped: 50 seeks of 2 s in a row leave the window answering,
// and once the server answers again the film stands where the last one asked (100 s on).
TEST_F(EngineAnswers, ABurstOfSeeksWhileHeldLandsOnTheLast) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  qxtest::PulseServer pulse;
  quint64 w = 0;
  startPausedOnServer(pulse, &w);
  if (HasFatalFailure()) return;
  const double from = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble();
  ASSERT_EQ(::kill(pid_t(pulsePid), SIGSTOP), 0);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(w),
                                  QStringLiteral("--repeat"), QStringLiteral("50"), QStringLiteral("--delay"),
                                  QStringLiteral("10"), QStringLiteral("Right")});
  EXPECT_TRUE(answersAfterKey(w, QStringLiteral("shift"), 2000)) << "the window was held by the seeks";
  ASSERT_EQ(::kill(pid_t(pulsePid), SIGCONT), 0);
  pulsePid = 0;
  // Key-frame seeks: at the key frame at or before the target, one second apart at most.
  const double target = from + 100;
  const auto landed = [&](const QJsonValue &v) { return v.isDouble() && v.toDouble() > target - 1.5 && v.toDouble() <= target + 0.1; };
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("time-pos"), landed, 30000))
      << "from " << from << " the film stands at " << mpvProperty(ipc, QStringLiteral("time-pos")).toDouble()
      << ", not at " << target;
}

// A film with a subtitle stream inside is handed a subtitle file so large that the engine takes
// seconds to add it: the window does not take the addition for done (the stream list it would
// read then is the old one, whose last stream is the film's own), and once the engine has added
// it, the file's stream is the one shown.
TEST_F(EngineAnswers, ASubtitleFileAddedLateIsTheOneShown) {
  const QString dir = qxtest::freshDir(QStringLiteral("late"));
  const QString inside = qxtest::writeFile(dir + QStringLiteral("/inside.srt"), "1\n00:00:00,000 --> 00:00:50,000\nInside\n");
  const QString film = dir + QStringLiteral("/film.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-i", inside, "-map", "0:v",
                      "-map", "1:s", "-c:v", "libx264", "-preset", "ultrafast", "-c:s", "srt", film}));
  // Short cues, 40 MB in all.
  QByteArray big;
  const QByteArray text(200, 'x');
  for (int i = 0; big.size() < 40 * 1024 * 1024; ++i) {
    const int ms = i * 10;
    big += QByteArray::number(i + 1) + "\n" +
           QStringLiteral("%1:%2:%3,%4 --> %1:%2:%3,%5\n")
               .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
               .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
               .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
               .arg(ms % 1000, 3, 10, QLatin1Char('0'))
               .arg(ms % 1000 + 5, 3, 10, QLatin1Char('0'))
               .toLatin1() +
           text + "\n\n";
  }
  const QString added = qxtest::writeFile(dir + QStringLiteral("/added.srt"), big);
  rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
  start({film});
  ASSERT_NE(findWindow(QStringLiteral("film.mkv")), 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitForPositionMoved(ipc, 30000)) << "the film never played";
  ASSERT_TRUE(start({added})->waitForFinished(15000));
  const auto subTracks = [&] {
    int n = 0;
    for (const QJsonValue &t : mpvProperty(ipc, QStringLiteral("track-list")).toArray())
      if (t.toObject().value(QStringLiteral("type")).toString() == QLatin1String("sub")) ++n;
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return subTracks() == 2; }, 60000))
      << "the file was not added\n" << sessionLogLines(log).join(u'\n').toStdString() << "\n"
      << QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))).right(3000).toStdString();
  // Asked through the engine's queue after the addition: any stream chosen by the window before
  // the addition was done has been applied by now.
  EXPECT_TRUE(waitFor([&] {
    return mpvProperty(ipc, QStringLiteral("current-tracks/sub/external-filename")).toString().endsWith(QStringLiteral("added.srt"));
  }, 20000)) << "shown: " << mpvProperty(ipc, QStringLiteral("current-tracks/sub/title")).toString().toStdString() << " "
             << mpvProperty(ipc, QStringLiteral("sid")).toVariant().toString().toStdString() << "\n"
             << sessionLogLines(log).filter(QStringLiteral("Subs")).join(u'\n').toStdString() << "\n"
             << QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))).right(3000).toStdString();
}

}  // namespace
