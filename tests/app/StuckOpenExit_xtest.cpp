// The real player whose open of a film never returns (its renderer library hangs in the open,
// as a read that blocks for good would): the exit request still ends the program, after it
// has saved its settings and its kept list, and the log says that it went on without the open.
#include "XProgram.h"

#include "platform/Files.h"

using namespace xprogram;

namespace {

class StuckOpenExit : public ProgramTest {};

TEST_F(StuckOpenExit, ExitSavesAndEndsWhileTheOpenHangs) {
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  QFile::remove(copy + QStringLiteral("/libKMRenderer.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(KM_STUB_STUCK_APP_FILE), copy + QStringLiteral("/libKMRenderer.so")));
  program = copy + QStringLiteral("/QX");
  const QString film = qxtest::freshDir(QStringLiteral("film")) + QStringLiteral("/stuck.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), film));
  const QString log = enableSessionLog(xdg);

  QProcess *p = start({film});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("CQXPlayerVideo.LoadMedia: Open file")), 0);
  ASSERT_GE(waitForLogLine(log, QStringLiteral("=== Application is responsible")), 0);
  // The settings are written at the exit: gone before it, they must be there after.
  ASSERT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.xml"))));
  p->terminate();
  EXPECT_TRUE(p->waitForFinished(30000)) << "the program did not end";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!CQXPlayerVideo.CancelOpen: the open did not end; the exit goes on without it"),
                           0, 1000),
            0);
  // What the exit saves was saved: the settings and the kept list with the film.
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-Core.FreeModules"), 0, 1000), 0);
  EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).contains(film));
}

}  // namespace
