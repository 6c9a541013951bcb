// The reads before an open (is the media file there, the subtitle file beside it) and the
// library's open share the open's one wait. Every thread of the lane of those reads is held here
// (files of a share that stopped answering): a cancel while the reads wait for a thread ends the
// open at once, what they would have found is dropped and changes nothing of the next open, and a
// file whose reads never began is read again by its next open.
#include "PlayerRig.h"
#include "ReadGate.h"

#include "platform/MediaReadPool.h"

#include <QDir>
#include <QTimer>

namespace {

using Outcome = CQXPlayerVideo::TLoadOutcome;

class OpenReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rig::RendererBuilt()) GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    r = std::make_unique<rig::PlayerRig>(/*untimed=*/false);
    ASSERT_TRUE(r->player->Video()->IsBound());
    // The defaults look for a subtitle file beside the media.
    folder = qxtest::freshDir(QStringLiteral("share"));
    film = folder + QStringLiteral("/film.mkv");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), film));
    qxtest::writeFile(folder + QStringLiteral("/film.srt"), "1\n00:00:00,100 --> 00:00:03,000\nBeside\n");
  }
  void TearDown() override {
    if (gate) gate->release();
    if (r) video().TearDownGraph();
    r.reset();
  }
  CQXPlayerVideo &video() { return *r->player->Video(); }

  // Holds every thread of the lane of the reads before an open; the gate outlives the test, as a
  // job may still be on its way out of it.
  void holdTheLane() {
    gate = new qxtest::ReadGate;
    for (int i = 0; i < qx::platform::kLookThreads; ++i)
      ASSERT_TRUE(qx::platform::RunOpenRead([g = gate] { g->hold(); }));
    ASSERT_TRUE(qxtest::serveUntil([&] { return gate->entered.load() == qx::platform::kLookThreads; }));
  }
  // Load of `path` (which must exist) with `step` run from the open's wait.
  Outcome loadWith(const QString &path, const std::function<void()> &step) {
    QTimer::singleShot(0, step);
    return video().Load(path, {}, /*mustExist=*/true);
  }
  // Whether the engine has the subtitle file beside the film among its subtitle streams.
  bool besideLoaded() {
    for (int i = 0; i < video().GetSubsStreamsCount(); ++i)
      if (QFileInfo(video().GetSubsStreamName(i, true)).fileName() == QStringLiteral("film.srt")) return true;
    return false;
  }

  std::unique_ptr<rig::PlayerRig> r;
  qxtest::ReadGate *gate = nullptr;
  QString folder, film;
};

// A cancel while the reads wait for a thread ends the open (no wait for a held read's time, which
// would open the file unchecked); the reads of that file that was not there are dropped when the
// lane answers again during the next open, which opens its film with the subtitle beside it
// instead of taking them for its own (Missing).
TEST_F(OpenReadsTest, ACancelDuringTheReadsEndsTheOpenAndTheirResultIsDropped) {
  holdTheLane();
  if (HasFatalFailure()) return;
  const QString gone = folder + QStringLiteral("/gone.mkv");
  EXPECT_EQ(loadWith(gone, [&] { video().CancelOpen(); }), Outcome::Cancelled);
  EXPECT_FALSE(video().OpenPending());
  EXPECT_TRUE(video().Unanswered().isEmpty());
  ASSERT_EQ(loadWith(film, [&] { gate->release(); }), Outcome::Loaded);
  EXPECT_TRUE(video().Unanswered().isEmpty());
  EXPECT_TRUE(rig::SpinUntil([&] { return besideLoaded(); }, 5000)) << "the subtitle file beside the film was not handed over";
}

// A file whose reads were given up before they began is not being read: its next open reads it
// (and does not say that it does not answer), while the lane answers again.
TEST_F(OpenReadsTest, AFileWhoseReadsNeverBeganIsReadByItsNextOpen) {
  holdTheLane();
  if (HasFatalFailure()) return;
  EXPECT_EQ(loadWith(film, [&] { video().CancelOpen(); }), Outcome::Cancelled);
  EXPECT_EQ(loadWith(film, [&] { gate->release(); }), Outcome::Loaded);
  EXPECT_TRUE(video().Unanswered().isEmpty()) << video().Unanswered().toStdString();
  EXPECT_TRUE(rig::SpinUntil([&] { return besideLoaded(); }, 5000)) << "the subtitle file beside the film was not handed over";
}

}  // namespace
