// The player program on a real X server, seen from outside: the first frame of a clip shows
// in the video panel, the seek bar moves while it plays, Space pauses, the arrow keys seek by
// the configured step, Enter toggles full screen, Esc ends the program and the position is
// kept; a second start hands its file to the running copy unless several copies are allowed.
// Screenshots of each step are written beside the test (player_*.png).
#include "XProgram.h"

#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace xsession;
using xprogram::changed;

// The window's pixels as the screen shows them, also saved as player_<tag>.png.
QImage grabPlayer(quint64 id, const QString &tag) { return xsession::grab(id, QStringLiteral("player_"), tag); }

// The best placement of the still part of `frame` (its top 35 %: bars and circle; the counter
// and the moving band lie below) in `shot` at scale 1: the mean colour distance per sample.
int bestMatch(const QImage &shot, const QImage &frame, QPoint *at = nullptr) {
  int best = 1 << 30;
  const int rows = frame.height() * 35 / 100;
  for (int dy = 0; dy + frame.height() <= shot.height(); ++dy)
    for (int dx = 0; dx + frame.width() <= shot.width(); ++dx) {
      int sum = 0, n = 0;
      for (int y = 2; y < rows && sum / std::max(n, 1) < best; y += rows / 8)
        for (int x = 4; x < frame.width(); x += frame.width() / 16, ++n)
          sum += diff(shot.pixel(dx + x, dy + y), frame.pixel(x, y));
      const int mean = n ? sum / n : best;
      if (mean < best) {
        best = mean;
        if (at) *at = QPoint(dx, dy);
      }
    }
  return best;
}

// The visible window of process `pid` whose title contains `name` (0 when none within `ms`).
quint64 windowOf(qint64 pid, const QString &name, int ms = 15000) {
  quint64 id = 0;
  xprogram::waitFor(
      [&] {
        id = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), name})
                 .section(QLatin1Char('\n'), 0, 0)
                 .toULongLong();
        return id != 0;
      },
      ms);
  return id;
}

// How many threads of process `pid` have the name `name`.
int threadsNamed(qint64 pid, const char *name) {
  int n = 0;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (qxtest::readFile(tasks + QLatin1Char('/') + t + QStringLiteral("/comm")).trimmed() == name) ++n;
  return n;
}

// How many System V shared memory segments process `pid` maps (the picture's buffers that the
// X server reads; Qt's own window images are shared otherwise).
int sharedSegments(qint64 pid) {
  return int(qxtest::readFile(QStringLiteral("/proc/%1/maps").arg(pid)).count("/SYSV"));
}

using PlayerProgram = xprogram::ProgramTest;

TEST_F(PlayerProgram, FirstFrameShowsTheSeekBarMovesAndSpacePauses) {
  // Longer than the steps below take on a busy machine: the clip must not end (and rewind
  // paused) before Space.
  const QString clip = xprogram::patternClip(QStringLiteral("clip.mkv"), 20, 25);
  ASSERT_FALSE(clip.isEmpty());
  const QString framePath = qxtest::freshDir(QStringLiteral("frame")) + QStringLiteral("/first.png");
  run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-ss"), QStringLiteral("0"), QStringLiteral("-i"), clip,
                                 QStringLiteral("-frames:v"), QStringLiteral("1"), framePath});
  const QImage frame = QImage(framePath).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.size(), QSize(320, 240));

  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  const QString log = xprogram::enableSessionLog(xdg);
  QElapsedTimer sinceStart;
  sinceStart.start();
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  // The first frame shows once the clip is opened, however long that takes on a busy machine.
  QPoint at;
  const QImage a = grabUntil(w, QStringLiteral("player_"), QStringLiteral("playing_a"),
                             [&](const QImage &shot) { return !shot.isNull() && bestMatch(shot, frame) < 40; });
  ASSERT_FALSE(a.isNull());
  EXPECT_LT(bestMatch(a, frame, &at), 40) << "the test picture is not in the window";
  EXPECT_GT(at.y(), 10);  // below the caption
  // The seek bar: the top 30 rows of the control panel, left of the time text.
  const QRect seekRow(4, a.height() - 103, a.width() * 65 / 100, 30);
  const QImage b = grabUntil(w, QStringLiteral("player_"), QStringLiteral("playing_b"),
                             [&](const QImage &shot) { return changed(a, shot, seekRow) > 10; });
  EXPECT_GT(changed(a, b, seekRow), 10) << "the seek bar did not move";
  // A small picture in a small window is scaled on two threads, not on one per processor.
  EXPECT_LE(threadsNamed(p->processId(), "mpv/worker"), 2);
  // Frames that go straight to the window are drawn over one another in one shared buffer.
  EXPECT_TRUE(qxtest::spinUntil([&] { return sharedSegments(p->processId()) == 1; }, 10000))
      << sharedSegments(p->processId()) << " picture buffers while playing";

  // Space pauses, a second into the clip. Once the engine has paused and the player is at rest,
  // the picture and the seek bar must stay still for a while.
  ASSERT_TRUE(xprogram::waitForPosition(engine, 1)) << "the clip does not play on";
  const int pressed = int(xprogram::sessionLogLines(log).size());
  key(w, QStringLiteral("space"));
  // The engine's pause switch, and not its idleness alone: the clip's end idles it too.
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
  const qint64 spaceAt = sinceStart.elapsed();
  ASSERT_GE(xprogram::waitForRest(log, pressed), 0) << "the player never came to rest after the pause";
  const QImage c = xprogram::grabStill(w, QStringLiteral("player_paused_a"));
  pause(1000);
  const QImage d = grabPlayer(w, QStringLiteral("paused_b"));
  // The picture below the display's pause text (which may show late on a busy machine).
  const QRect video(at + QPoint(0, 40), frame.size() - QSize(0, 40));
  EXPECT_EQ(changed(c, d, video), 0) << "the picture moves while paused";
  EXPECT_EQ(changed(c, d, seekRow), 0) << "the seek bar moves while paused";

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitCode(), 0);
  // The kept position is 5 s before the one left (never below 0), so the next start shows what
  // came before; the one left is where Space paused, never later than the time since the start.
  const std::optional<qint64> pos = playPos();
  ASSERT_TRUE(pos.has_value()) << "no position kept";
  EXPECT_GE(*pos, 0);
  EXPECT_LE(*pos, std::max<qint64>(0, spaceAt + 500 - 5000));
}

// The OpenGL driver libraries a process maps once it made an OpenGL context.
QStringList glLibrariesMapped(qint64 pid) {
  QStringList found;
  const QString maps = QString::fromUtf8(qxtest::readFile(QStringLiteral("/proc/%1/maps").arg(pid)));
  for (const char *lib : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libgallium", "libLLVM"})
    if (maps.contains(QLatin1String(lib)) && !found.contains(QLatin1String(lib))) found << QLatin1String(lib);
  return found;
}

// Whether this machine has a GPU that the X server of the test can draw with.
bool gpuOnThisDisplay() {
  if (QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
    return false;
  return run(QStringLiteral("xdpyinfo"), {QStringLiteral("-queryExtensions")}).contains(QStringLiteral("DRI3"));
}

// Where the display has no GPU (Xvfb, no render node) the picture is drawn by the software
// path, decided without making an OpenGL context: no driver stack is loaded for it. Where a
// GPU can draw, the OpenGL path is taken.
TEST_F(PlayerProgram, VideoPathFollowsTheGpu) {
  const QString clip = qxtest::freshDir(QStringLiteral("clip")) + QStringLiteral("/gl.mkv");
  run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25:duration=10"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
       QStringLiteral("yuv420p"), clip},
      60000);
  ASSERT_TRUE(QFile::exists(clip));
  const bool gpu = gpuOnThisDisplay();
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("gl.mkv"));
  ASSERT_NE(w, 0u);
  const auto magenta = [](const QImage &shot) {  // pixels of the test picture's magenta bar
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) {
        const QRgb c = shot.pixel(x, y);
        if (qRed(c) > 170 && qGreen(c) < 70 && qBlue(c) > 170) ++n;
      }
    return n;
  };
  const QString tag = gpu ? QStringLiteral("gl_path") : QStringLiteral("software_path");
  const QImage shot = grabUntil(w, QStringLiteral("player_"), tag, [&](const QImage &s) { return magenta(s) > 200; });
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(magenta(shot), 200) << "the picture is not shown";
  const QStringList gl = glLibrariesMapped(p->processId());
  if (gpu)
    EXPECT_FALSE(gl.isEmpty()) << "a GPU is present but the OpenGL path was not taken";
  else
    EXPECT_TRUE(gl.isEmpty()) << "OpenGL loaded without a GPU: " << gl.join(QLatin1Char(' ')).toStdString();
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  if (!gpu) GTEST_SKIP() << "no GPU on this display (no render node or no DRI3): the OpenGL path was not tested";
}

TEST_F(PlayerProgram, ArrowKeysSeekByTheConfiguredStepAndFullScreenToggles) {
  const QString dir = qxtest::freshDir(QStringLiteral("long"));
  const QString clip = dir + QStringLiteral("/long.mkv");
  run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25:duration=40"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-preset"),
       QStringLiteral("ultrafast"), clip},
      60000);
  ASSERT_TRUE(QFile::exists(clip));
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Seek.KeySeek"), 3);
    prefs.SetBool(QStringLiteral("Seek.AdvancedKey"), false);
  });
  if (HasFatalFailure()) return;
  const QString engine = xdg + QStringLiteral("/mpv.sock");
  rendererOptions += xprogram::engineSocketOption(engine);
  QProcess *p = start({clip});
  quint64 w = findWindow(QStringLiteral("long.mkv"));
  ASSERT_NE(w, 0u);
  const auto position = [&] { return xprogram::mpvProperty(engine, QStringLiteral("time-pos")).toDouble(-1); };
  // Half a second played, then paused.
  ASSERT_TRUE(xprogram::waitForPosition(engine, 0.5)) << "the clip does not play";
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
  const double paused = position();
  // Each key's seek is taken before the next key.
  double at = paused;
  for (const char *k : {"Right", "Right", "Right", "Left"}) {
    const double from = at;
    key(w, QLatin1String(k));
    EXPECT_TRUE(xprogram::waitFor([&] { return (at = position()) >= 0 && std::abs(at - from) > 1; }, 15000))
        << k << " did not seek from " << from;
  }
  grabPlayer(w, QStringLiteral("seeked"));

  const QRect windowed = windowGeometry(w);
  focusedKey(w, QStringLiteral("Return"));
  w = windowOfSize(QStringLiteral("long.mkv"), QSize(1280, 800));
  ASSERT_NE(w, 0u) << "full screen did not fill the screen";
  grabPlayer(w, QStringLiteral("fullscreen"));
  focusedKey(w, QStringLiteral("Return"));
  w = windowOfSize(QStringLiteral("long.mkv"), windowed.size());
  ASSERT_NE(w, 0u) << "the window did not come back";
  EXPECT_EQ(windowGeometry(w), windowed);

  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  const std::optional<qint64> pos = playPos();
  ASSERT_TRUE(pos.has_value());
  // Paused at 0.5 s or later, then +3 +3 +3 -3 s: a step of 5 s would give 4 s more. The kept
  // position is 5 s before the one left.
  EXPECT_GE(*pos + 5000, 6000);
  EXPECT_NEAR(double(*pos + 5000), paused * 1000 + 6000, 1000) << "paused at " << paused << " s";
  // The kept playlist (UTF-16 with its byte-order mark) names the clip.
  const QByteArray qxp = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  ASSERT_GE(qxp.size(), 2);
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(qxp.constData() + 2), (qxp.size() - 2) / 2)
                  .contains(clip));
}

// The hand-off carries the second start's arguments whole: a name with non-ASCII letters,
// a quote and blanks reaches the running copy intact.
TEST_F(PlayerProgram, SecondStartHandsItsFileToTheRunningCopy) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString other = qxtest::media(QString::fromUtf8("clip ünï 'q\" name.mkv"));
  ASSERT_TRUE(QFile::exists(other));
  QProcess *first = start({clip});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  QProcess *second = start({other});
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_NE(windowOf(first->processId(), QStringLiteral("name.mkv")), 0u) << "the running copy did not take the file";
  EXPECT_EQ(first->state(), QProcess::Running);
  key(findWindow(QStringLiteral("name.mkv")), QStringLiteral("Escape"));
  ASSERT_TRUE(first->waitForFinished(15000));
  const QByteArray qxp = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
  ASSERT_GE(qxp.size(), 2);
  const QString list = QString::fromUtf16(reinterpret_cast<const char16_t *>(qxp.constData() + 2), (qxp.size() - 2) / 2);
  EXPECT_TRUE(list.contains(other)) << list.toStdString();
}

TEST_F(PlayerProgram, SeveralCopiesWhenAllowed) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.MultiInstance"), true); });
  if (HasFatalFailure()) return;
  // With the session log on, each copy's lines go into it: the second start keeps the first's.
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString other = qxtest::media(QStringLiteral("short1.mkv"));
  QProcess *first = start({clip});
  const quint64 firstWindow = windowOf(first->processId(), QStringLiteral("clip.mkv"));
  ASSERT_NE(firstWindow, 0u);
  QProcess *second = start({other});
  // The second copy plays the file in a window of its own; the first goes on with its own.
  EXPECT_NE(windowOf(second->processId(), QStringLiteral("short1.mkv")), 0u) << "the second copy shows no window";
  EXPECT_EQ(second->state(), QProcess::Running);
  // The first copy's 4-second clip may have ended by now (its title is then the idle one): its
  // window is looked at by its id, for the file it must not have taken.
  EXPECT_EQ(first->state(), QProcess::Running);
  const QString title = xprogram::windowTitle(firstWindow);
  EXPECT_FALSE(title.isEmpty()) << "the first copy's window is gone";
  EXPECT_FALSE(title.contains(QStringLiteral("short1.mkv"))) << "the first copy took the file: " << title.toStdString();
  const QByteArray raw = qxtest::readFile(dataFile(QStringLiteral("QX.log")));
  ASSERT_TRUE(raw.startsWith(QByteArray("\xFF\xFE", 2))) << "the session log was not begun anew by the first copy";
  const QString log = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
  EXPECT_EQ(log.count(QStringLiteral("= Session Start =")), 2) << "a copy's start emptied the other's session log";
  EXPECT_EQ(log.count(QStringLiteral("\xFF\xFE")), 0);
}

}  // namespace
