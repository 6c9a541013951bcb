// The player whose X server goes away while it plays (the desktop session ends under it): the
// toolkit ends the process then, running the static objects' ends while the player's own threads
// still wait on them. The process ends within seconds, nothing of it left running.
#include "XProgram.h"

using namespace xprogram;

namespace {

class XServerGone : public ProgramTest {};

TEST_F(XServerGone, ThePlayerEnds) {
  // An X server of the test's own, ended under the player; it writes its display number once it
  // takes connections.
  QProcess *server = peer(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), QStringLiteral("1280x800x24")});
  QByteArray number;
  ASSERT_TRUE(waitFor([&] {
    server->waitForReadyRead(100);
    number += server->readAllStandardOutput();
    return number.contains('\n');
  }, 60000)) << "the test's X server did not start";
  const QByteArray display = ":" + number.trimmed();
  useEngineSocket(QStringLiteral("loop-file=inf"));
  const QString log = enableSessionLog(xdg);
  const QByteArray ours = qgetenv("DISPLAY");
  qputenv("DISPLAY", display);
  QProcess *p = start({qxtest::media(QStringLiteral("clip.mkv"))});
  qputenv("DISPLAY", ours);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 60000)) << "the player did not come up";
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip did not play";

  server->kill();
  EXPECT_TRUE(p->waitForFinished(20000)) << "the player did not end after its X server went away";
}

}  // namespace
