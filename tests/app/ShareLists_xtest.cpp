// A list of the user's whose entries lie on a share that stopped answering, opened in the real
// player (a preloaded library: a stat, open or read of a file in a folder named "dead..." never
// returns, and each held call is written down with the thread that made it). The list is read
// all the same: its entries beside it play, those of the share are added as not found after one
// bounded wait for their folder, and no held call is the window's thread's.
#include "ShareProgram.h"

using namespace xprogram;

namespace {

class ShareLists : public ShareProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    qunsetenv("BLOCKING_READ_TIDS");
  }
  // The held calls so far: "<thread id> <path>" lines.
  QStringList heldCalls() const { return QString::fromUtf8(qxtest::readFile(tids)).split(u'\n', Qt::SkipEmptyParts); }
  std::string logTail() const {
    const QStringList lines = sessionLogLines(log);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 60)).join(u'\n').toStdString();
  }
  QString tids;
};

// Each list names a film beside it and, after it, three films of the share (one folder): the
// list's read waits once for that folder, then the film plays and the list holds all four.
TEST_F(ShareLists, AListWithEntriesOfADeadShareIsReadAndItsOtherEntriesPlay) {
  const QString share = qxtest::freshDir(QStringLiteral("deadshare"));
  const QString film = patternClip(QStringLiteral("film.mkv"), 60);
  ASSERT_FALSE(film.isEmpty());
  const QString dir = QFileInfo(film).absolutePath();
  const QStringList onShare = {share + QStringLiteral("/a.mkv"), share + QStringLiteral("/b.mkv"),
                               share + QStringLiteral("/c.mkv")};
  const struct {
    const char *name;
    QByteArray text;
  } lists[] = {
      {"sharelist.m3u", ("#EXTM3U\n" + film + "\n" + onShare.join(u'\n') + "\n").toUtf8()},
      {"sharelist.pls", QStringLiteral("[playlist]\nFile1=%1\nFile2=%2\nFile3=%3\nFile4=%4\nNumberOfEntries=4\n")
                            .arg(film, onShare[0], onShare[1], onShare[2])
                            .toUtf8()},
  };
  for (const auto &l : lists) {
    SCOPED_TRACE(l.name);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));  // a data folder of its own: no kept list of the case before
    const QString list = qxtest::writeFile(dir + u'/' + QLatin1String(l.name), l.text);
    tids = qxtest::freshDir(QStringLiteral("held")) + QStringLiteral("/calls");
    qputenv("BLOCKING_READ_TIDS", tids.toUtf8());
    QProcess *p = startOnShare({list});
    qunsetenv("BLOCKING_READ_TIDS");
    // One wait of 5 s for the share's folder, then the list comes in and its first entry plays.
    ASSERT_TRUE(waitForPositionMoved(ipc, 40000)) << "the list's film does not play\n" << logTail() << threadStacks(p->processId()).toStdString();
    EXPECT_GE(waitForLogLine(log, QStringLiteral("4 of 4 item(s) added"), 0, 20000), 0) << logTail();
    EXPECT_TRUE(heldCalls().join(u'\n').contains(share)) << "the list's read never reached the share";
    QStringList onWindowThread;
    for (const QString &line : heldCalls())
      if (line.section(u' ', 0, 0).toLongLong() == p->processId()) onWindowThread << line;
    EXPECT_EQ(onWindowThread, QStringList());
    const quint64 w = findWindow(QStringLiteral("film.mkv"), 20000);
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("Escape"));
    if (!p->waitForFinished(20000)) {
      ADD_FAILURE() << "the player did not end\n" << logTail();
      p->kill();
      p->waitForFinished();
    }
  }
}

}  // namespace
