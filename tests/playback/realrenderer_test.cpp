// The media engine driving the real renderer library on ffmpeg-made media.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"

#include "playback/QXPlayerVideo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <functional>

namespace {


// Polls `done` for up to `ms` milliseconds while running the event loop.
bool WaitFor(const std::function<bool()> &done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one that already holds succeeds at once whatever
  // the limit. Each pass runs pending events, which the engine may need to make progress, then
  // sleeps briefly.
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

// Asks ffprobe for the length, as a measure independent of the engine. Gives -1 when the program
// does not finish in time or prints no number.
std::int64_t ProbeDurationMs(const QString &file) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                      QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                      QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
  if (!p.waitForFinished(10000)) return -1;
  bool ok = false;
  const double s = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
  // Seconds become milliseconds, rounded to nearest: 12.3456 gives 12345.6, plus 0.5 is 12346.1,
  // cut to 12346.
  return ok ? static_cast<std::int64_t>(s * 1000.0 + 0.5) : -1;
}

class RealRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*qxtest::kRealRendererFile || !QFileInfo::exists(QString::fromUtf8(qxtest::kRealRendererFile)))
      GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    // Both variables are set before the engine is constructed below, so that they are in place
    // when it binds the library.
    qputenv("QX_PROGRAM_DIR", QFileInfo(QString::fromUtf8(qxtest::kRealRendererFile)).absolutePath().toUtf8());
    qputenv("QX_RENDERER_OPTIONS", "ao=null vo=null");
    host.setPrefs("<APP><AudioSw Enabled=\"0\"/><Subtitles><Folder Use=\"0\"/></Subtitles></APP>");
    host.videoHandle = 0;
    engine = std::make_unique<CQXPlayerVideo>(&host);
    ASSERT_TRUE(engine->IsBound()) << "the real library lacks an entry point";
    // These globals outlive a test, so a subtitle left by an earlier one is cleared before
    // anything is loaded.
    SubtitleToLoad.clear();
    PreviousSubtitle.clear();
  }
  void TearDown() override {
    // The engine is null when SetUp skipped, and TearDown still runs then.
    if (engine) {
      host.currentFile = engine->FileName();
      engine->StopMedia();
    }
  }

  CountingDialogs dialogs;
  RecordingHost host;
  // Declared after host, so it is destroyed first, while the host it points to still exists.
  std::unique_ptr<CQXPlayerVideo> engine;
};

TEST_F(RealRendererTest, OpenPlaySeekRateStop) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  ASSERT_TRUE(engine->LoadMedia(clip));
  host.currentFile = clip;
  EXPECT_EQ(engine->GetState(), KM_STATE_PAUSED);
  // The open runs "play" then "pause": a frame or two may pass in between.
  EXPECT_LE(engine->GetPosition(), 120);
  const std::int64_t probed = ProbeDurationMs(clip);
  ASSERT_GT(probed, 0);
  // Container and engine may differ slightly in length, so 40 ms either way is accepted.
  EXPECT_NEAR(static_cast<double>(engine->GetDuration()), static_cast<double>(probed), 40.0);
  EXPECT_EQ(host.seekBarDuration, engine->GetDuration());
  EXPECT_TRUE(engine->HasAudio());
  EXPECT_EQ(host.missingMarks, 0);

  engine->Play();
  EXPECT_TRUE(WaitFor([&] { return engine->GetState() == KM_STATE_PLAYING; }));
  EXPECT_TRUE(WaitFor([&] { return engine->GetPosition() > 200; }));
  engine->Pause();
  EXPECT_TRUE(WaitFor([&] { return engine->GetState() == KM_STATE_PAUSED; }));

  engine->SetPosition(3000);
  // Playback is paused, so the position should settle between 2950 and 3050 and stay there.
  EXPECT_TRUE(WaitFor([&] { return std::abs(engine->GetPosition() - 3000) <= 50; }))
      << engine->GetPosition();

  engine->SeekBackward(1000);
  // The argument is the target, not a distance: going back by 1000 from 3000 would end near 2000
  // and fail this limit.
  EXPECT_TRUE(WaitFor([&] { return engine->GetPosition() <= 1050; })) << engine->GetPosition();
  // Neither seek may be taken for the end of the file, which would ask the host for the next one.
  EXPECT_EQ(host.playNext, 0);

  engine->SetRate(false, 2.0f);
  EXPECT_FLOAT_EQ(engine->GetRate(), 2.0f);

  engine->StopMedia();
  host.currentFile.clear();
  EXPECT_TRUE(WaitFor([&] { return engine->GetState() == KM_STATE_STOPPED; }));
  EXPECT_EQ(engine->GetDuration(), 0);
}

TEST_F(RealRendererTest, NotMediaIsMarkedMissing) {
  EXPECT_FALSE(engine->LoadMedia(qxtest::media(QStringLiteral("notmedia.mkv"))));
  // The host is told exactly once that the file could not be opened.
  EXPECT_EQ(host.missingMarks, 1);
  EXPECT_EQ(engine->GetState(), KM_STATE_STOPPED);
  EXPECT_EQ(engine->GetDuration(), 0);
}

}  // namespace
