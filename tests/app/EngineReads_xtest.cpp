// The real player and renderer library while its engine is held, and what the engine's own
// threads and the window's do meanwhile. On a share that stops answering while a film of it plays
// (a preloaded library: the engine's threads, named "mpv/...", find a "deadlate*" file dead; from
// then on a realpath of any file of its folder never returns), the engine's threads never touch
// the file system as they watch what holds them. With a sound output that never opens, a change
// the window makes as a fresh engine takes over goes on in that engine without a wait there.
#include "WindowPing.h"
#include "XProgram.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace xprogram;

namespace {

class EngineReads : public ProgramTest {
 protected:
  QString rendererLog() const { return QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))); }
};

// A film plays; a subtitle file beside it, handed over, is found dead by the engine, which is
// held in its read: the share stopped answering, and a look at the film's path (its links
// resolved) would never return. The watch of the held threads names the subtitle file without
// such a look (one would hold the engine's event thread, and with it every take-over), the window
// answers, and a local file handed over opens in a fresh engine.
TEST_F(EngineReads, AHeldReadIsNamedWithoutALookAtItsShareAndTheNextFileOpens) {
  const QString share = qxtest::freshDir(QStringLiteral("share"));
  const QString film = share + QStringLiteral("/film.mkv");
  const QString good = patternClip(QStringLiteral("good.mkv"), 60);
  ASSERT_FALSE(good.isEmpty());
  ASSERT_TRUE(QFile::copy(good, film));
  const QString subs = qxtest::writeFile(share + QStringLiteral("/deadlate.srt"), "1\n00:00:00,000 --> 00:00:50,000\nHeld\n");
  const QString log = enableSessionLog(xdg);
  qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
  start({film});
  qunsetenv("LD_PRELOAD");
  const quint64 w = findWindow(QStringLiteral("film.mkv"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  QProcess *second = start({subs});
  ASSERT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  // What the watch says once it has looked at the held threads.
  EXPECT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("the file ") + subs + QStringLiteral(" does not answer")); }, 60000))
      << "the watch never named the subtitle file\n" << rendererLog().toStdString();
  QProcess *third = start({good});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("good.mkv"), 60000).contains(QStringLiteral("good.mkv")))
      << "the file handed over did not open\n" << rendererLog().toStdString() << threadStacks(procs.first()->processId()).toStdString();
  EXPECT_TRUE(third->waitForFinished(20000)) << "the third start did not hand its file over";
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window did not answer";
}

// The volume changes (a key) as the open of a file handed over takes over from an engine held by
// its sound output: the change reached the held engine (a preloaded library holds it until the
// take-over is done, and the take-over's fresh engine until it was sent), and goes on in the
// fresh engine without the window waiting for that engine.
TEST_F(EngineReads, AVolumeChangeThatRacedATakeOverDoesNotWaitForTheFreshEngine) {
  const QString dir = qxtest::freshDir(QStringLiteral("calls"));
  const QString fifo = dir + QStringLiteral("/sound.pcm");
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  rendererOptions = QStringLiteral("ao=pcm ao-pcm-file=") + fifo;
  const QString arm = dir + QStringLiteral("/arm"), mark = dir + QStringLiteral("/mark");
  const QString film = qxtest::media(QStringLiteral("clip.mkv")), next = qxtest::media(QStringLiteral("short1.mkv"));
  const QString log = enableSessionLog(xdg);
  const QList<QPair<QByteArray, QByteArray>> env{{"LD_PRELOAD", ENGINE_CALLS_FILE},
                                                 {"ENGINE_CALLS_ARM", arm.toUtf8()},
                                                 {"ENGINE_CALLS_LOG", dataFile(QStringLiteral("QX_video.log")).toUtf8()},
                                                 {"ENGINE_CALLS_MARK", mark.toUtf8()}};
  for (const auto &[name, value] : env) qputenv(name.constData(), value);
  start({film});
  for (const auto &[name, value] : env) qunsetenv(name.constData());
  const quint64 w = findWindow(QStringLiteral("Velvane"), 60000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  ASSERT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("the engine does not answer")); }, 60000))
      << "the engine was never held\n" << rendererLog().toStdString();
  qxtest::writeFile(arm, QByteArray());
  QProcess *second = start({next});
  // The key once the take-over is making its fresh engine (the window may serve the open's steps
  // in a loop of its own before that, which a held key would hold).
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(mark) == "c"; }, 60000)) << "no take-over began\n" << rendererLog().toStdString();
  key(w, QStringLiteral("Up"));
  EXPECT_TRUE(waitFor([&] { return rendererLog().contains(QStringLiteral("a fresh engine takes over")); }, 60000))
      << rendererLog().toStdString();
  EXPECT_TRUE(second->waitForFinished(20000)) << "the second start did not hand its file over";
  EXPECT_TRUE(xping::answersWhile(w, [] { return true; }, 5000)) << "the window did not answer";
  EXPECT_EQ(qxtest::readFile(mark), QByteArray("ch")) << "h: the change reached the held engine; x: the window waited for the fresh one";
}

}  // namespace
