// A change of the screens while a file plays in the real player (this X server's screen split
// into two monitors) reaches the open video as the system's display change does, logged around
// it, and only then. The file has an X server of its own, so the split monitors stay with it.
#include "XProgram.h"

#include <QCoreApplication>

using namespace xprogram;

namespace {

class DisplayChange : public ProgramTest {};

TEST_F(DisplayChange, ScreensChangedWhileAFilePlaysReachTheVideo) {
  useEngineSocket(QStringLiteral("loop-file=inf"));
  const QString log = enableSessionLog(xdg);
  start({qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  EXPECT_FALSE(sessionLogLines(log).contains(QStringLiteral("+TfrMain.OnDisplayChange")));
  const QString split = QCoreApplication::applicationDirPath() + QStringLiteral("/qx_xmonitors");
  run(split, {QStringLiteral("Left"), QStringLiteral("640x800+0+0"), QStringLiteral("Right"), QStringLiteral("640x800+640+0")});
  EXPECT_TRUE(waitForLog(log, QStringLiteral("+TfrMain.OnDisplayChange"))) << "the display change went unheard";
  EXPECT_TRUE(waitForLog(log, QStringLiteral("-TfrMain.OnDisplayChange")));
}

}  // namespace
