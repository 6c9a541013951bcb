// The real player's exit with its kept list as it was read: the list is not written again. An
// idle player whose kept list is empty rewrote and synced "QX.qxp" on the window's thread at every
// exit, so a slow disk held the exit (and the SIGTERM that asked for it) for seconds. Here the
// list's replace never returns (a preloaded library), so an exit that writes the list hangs.
#include "XProgram.h"

#include <csignal>

using namespace xprogram;

namespace {

class KeptListExit : public ProgramTest {};

TEST_F(KeptListExit, AListAsItWasReadIsNotWrittenAgainAtTheExit) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char *name;
    bool byKey;  // the exit command (Escape); else a termination request (SIGTERM)
  };
  const Case cases[] = {{"termination request", false}, {"exit command", true}};
  // An empty list as the player writes it: the byte order mark and one line end.
  const QByteArray empty("\xFF\xFE\r\0\n\0", 6);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString kept = dataFile(QStringLiteral("QX.qxp")), held = kept + QStringLiteral(".held");
    QDir().mkpath(QFileInfo(kept).absolutePath());
    qxtest::writeFile(kept, empty);
    QFile::remove(held);
    const QString log = enableSessionLog(xdg);
    const QByteArray preload = qgetenv("LD_PRELOAD");
    qputenv("LD_PRELOAD", HELD_LIST_SAVE_FILE);
    QProcess *p = start({});
    if (preload.isEmpty()) qunsetenv("LD_PRELOAD");
    else qputenv("LD_PRELOAD", preload);
    const quint64 w = liveWindow(QStringLiteral("Velvane"), nullptr, 30000);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("-TPlayList.AddFromQXP"))) << "the kept list was not read";
    if (c.byKey) key(w, QStringLiteral("Escape"));
    else ASSERT_EQ(::kill(pid_t(p->processId()), SIGTERM), 0);
    const bool ended = p->waitForFinished(60000);
    EXPECT_FALSE(QFile::exists(held)) << "the exit wrote the kept list again";
    ASSERT_TRUE(ended) << "the exit did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(qxtest::readFile(kept), empty);
  }
}

}  // namespace
