// The per-file settings in the real player: a file left part-way through is opened again at
// the kept position (5 s before the one left), not at its start.
#include "XProgram.h"

#include <cmath>

namespace {

using namespace xprogram;

using ResumeProgram = ProgramTest;

TEST_F(ResumeProgram, FileOpensAgainAtItsKeptPosition) {
  const QString clip = qxtest::freshDir(QStringLiteral("resume")) + QStringLiteral("/resume.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=160x120:rate=25:duration=40"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), clip}));
  // Files of 10 s or more keep their position (40 s is below the default of 300 s).
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetInteger(QStringLiteral("Media.MinMediaDur"), 10); });
  if (HasFatalFailure()) return;
  useEngineSocket();

  QProcess *p = start({clip});
  quint64 w = findWindow(QStringLiteral("resume.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 20, QStringLiteral("absolute")}));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(waitForPosition(ipc, 20));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  const std::optional<qint64> kept = playPos();
  ASSERT_TRUE(kept.has_value()) << "no position kept";
  EXPECT_GE(*kept, 15000);
  EXPECT_LT(*kept, 30000);

  // The program's own last position is cleared: only the per-file settings know where the
  // file was left. Once the player has applied them (its session log says so) the position is
  // there, not near the start.
  editSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Last.SeekPos"), 0);
    prefs.SetString(QStringLiteral("Last.PathFileName"), QString());
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  p = start({clip});
  w = findWindow(QStringLiteral("resume.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("-TPlayer.ApplyMediaSettings"))) << "the per-file settings were not applied";
  EXPECT_TRUE(sessionLogLines(log).contains(QStringLiteral("Seeking to last position")));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  double at = -1;
  EXPECT_TRUE(waitFor([&] { return (at = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble(-1)) >= 0; }, 10000));
  EXPECT_GE(at, *kept / 1000.0 - 1) << "kept " << *kept << " ms";
  EXPECT_LT(at, *kept / 1000.0 + 5) << "kept " << *kept << " ms";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
}

}  // namespace
