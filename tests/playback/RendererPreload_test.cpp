// The renderer library loaded ahead on a worker thread, and the player taking it over.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"
#include "KMRendererStub.h"

#include "core/Modules.h"
#include "playback/QXPlayerVideo.h"
#include "playback/RendererPreload.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RendererPreloadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Modules().awaitRendererPreload = nullptr;
    Modules().whenRendererPreloadEnds = nullptr;
  }
  RecordingHost host;
};

TEST_F(RendererPreloadTest, PlayerWaitsForTheLoadAheadAndItsEngineStart) {
  const QString prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
  LibraryProbe<KMStubState> probe(prog + QStringLiteral("/libKMRenderer.so"));
  ASSERT_NE(probe.state, nullptr);
  StartRendererPreload();
  ASSERT_TRUE(Modules().awaitRendererPreload);

  CQXPlayerVideo engine(&host);
  ASSERT_TRUE(engine.IsBound());
  // The worker asked a query that starts the engine, and had ended before the player went on.
  const auto &calls = probe.state->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Lib_System_GetLibAVCVersion"), 1);
  // The load ahead is handed over once: a later player loads on its own.
  EXPECT_EQ(Modules().awaitRendererPreload(), nullptr);
}

TEST_F(RendererPreloadTest, PlayerBindsOnceTheLoadAheadEndsWithoutBeingAsked) {
  const QString prog = MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
  StartRendererPreload();
  ASSERT_TRUE(Modules().whenRendererPreloadEnds);
  CQXPlayerVideo engine(&host);
  // The binding comes from the event loop once the worker has ended.
  EXPECT_TRUE(qxtest::spinUntil([&] { return engine.Builder() != nullptr; }, 20000));
}

TEST_F(RendererPreloadTest, EngineGoneBeforeTheLoadEndsIsNotBound) {
  MakeProgramDir(QString::fromUtf8(qxtest::kStubFullFile));
  StartRendererPreload();
  { CQXPlayerVideo engine(&host); }
  // The posted binding finds the engine gone; a later engine binds as usual.
  std::shared_ptr<void> held = Modules().awaitRendererPreload();
  QCoreApplication::processEvents();
  CQXPlayerVideo later(&host);
  EXPECT_TRUE(later.IsBound());
}

TEST_F(RendererPreloadTest, NothingStartsWithoutTheLibraryAndThePlayerReportsAsBefore) {
  MakeProgramDir();
  CountingDialogs dialogs;
  StartRendererPreload();
  EXPECT_FALSE(Modules().awaitRendererPreload);
  CQXPlayerVideo engine(&host);
  EXPECT_FALSE(engine.IsBound());
  EXPECT_EQ(dialogs.messages.size(), 1);
}

}  // namespace
