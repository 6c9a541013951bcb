// The real player whose open of a film never returns (its renderer library hangs in the open,
// as a read that blocks for good would): the exit request still ends the program, after it
// has saved its settings and its kept list, and the log says that it went on without the open.
// The watchdog that then ends a process held by the hung open never cuts the exit's saves; a save
// longer than the exit gives its saves is given up and kept for the next start instead.
#include "XProgram.h"

#include "platform/Files.h"

using namespace xprogram;

namespace {

class StuckOpenExit : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    const QString copy = qxtest::freshDir(QStringLiteral("program"));
    run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
    QFile::remove(copy + QStringLiteral("/libKMRenderer.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KM_STUB_STUCK_APP_FILE), copy + QStringLiteral("/libKMRenderer.so")));
    program = copy + QStringLiteral("/QX");
    film = qxtest::freshDir(QStringLiteral("film")) + QStringLiteral("/stuck.mkv");
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), film));
    log = enableSessionLog(xdg);
  }

  // Starts the program on the film (with `preload` loaded into it, when given), waits until its
  // open hangs and the start is over, and asks it to end as the system does (SIGTERM). The
  // settings are written at the exit: they are removed before it, to be found after it.
  QProcess *startAndTerminate(const QString &preload = QString()) {
    const QByteArray before = qgetenv("LD_PRELOAD");
    if (!preload.isEmpty()) qputenv("LD_PRELOAD", preload.toUtf8());
    QProcess *p = start({film});
    if (!preload.isEmpty()) {
      if (before.isEmpty()) qunsetenv("LD_PRELOAD");
      else qputenv("LD_PRELOAD", before);
    }
    EXPECT_GE(waitForLogLine(log, QStringLiteral("CQXPlayerVideo.LoadMedia: Open file")), 0);
    EXPECT_GE(waitForLogLine(log, QStringLiteral("=== Application is responsible")), 0);
    // The start's own save of the settings, which a slow disk makes end later.
    EXPECT_TRUE(waitFor([this] { return QFile::exists(dataFile(QStringLiteral("QX.xml"))); }, 30000));
    EXPECT_TRUE(QFile::remove(dataFile(QStringLiteral("QX.xml"))));
    p->terminate();
    return p;
  }
  // What the exit saves was saved: the settings and the kept list with the film.
  void expectSaved() {
    EXPECT_GE(waitForLogLine(log, QStringLiteral("-Core.FreeModules"), 0, 1000), 0);
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("QX.xml"))));
    EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).contains(film));
  }

  QString film, log;
};

TEST_F(StuckOpenExit, ExitSavesAndEndsWhileTheOpenHangs) {
  QProcess *p = startAndTerminate();
  EXPECT_TRUE(p->waitForFinished(30000)) << "the program did not end";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!CQXPlayerVideo.CancelOpen: the open did not end; the exit goes on without it"),
                           0, 1000),
            0);
  expectSaved();
}

// The settings file's replace takes 12 s (a slow disk), longer than the exit gives its saves: the
// save is given up and the process ends long before the replace could, its list saved, without
// the watchdog cutting the saves. The log says that the settings were not saved in time and
// where they are kept, and the next start writes them back.
TEST_F(StuckOpenExit, ASaveLongerThanTheExitGivesItIsKeptForTheNextStart) {
  QProcess *p = startAndTerminate(QStringLiteral(SLOW_SETTINGS_SAVE_FILE));
  ASSERT_TRUE(p->waitForFinished(10000)) << "the exit waited for the slow save";
  const QStringList lines = sessionLogLines(log);
  const auto at = [&](const QString &part) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].contains(part)) return i;
    return -1;
  };
  // The watchdog was set before the saves began.
  const int leftBehind = at(QStringLiteral("!CQXPlayerVideo.CancelOpen: the open did not end"));
  ASSERT_GE(leftBehind, 0);
  EXPECT_LT(leftBehind, at(QStringLiteral("+Core.FreeModules")));
  EXPECT_LT(at(QStringLiteral("!The exit did not end the process in time")), 0) << "the watchdog cut the exit's saves:\n" << lines.join(u'\n').toStdString();
  const QString settings = dataFile(QStringLiteral("QX.xml"));
  EXPECT_GE(at(settings + QStringLiteral(" does not answer: not saved in time")), 0) << lines.join(u'\n').toStdString();
  EXPECT_GE(at(settings + QStringLiteral(" was not saved in time; kept in")), 0) << lines.join(u'\n').toStdString();
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0) << "what was kept is not lost";
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).contains(film));
  EXPECT_FALSE(QFile::exists(settings)) << "the settings file was written after all";

  QProcess *next = start({});
  EXPECT_GE(waitForLogLine(log, QStringLiteral("restored ") + settings, 0, 30000), 0) << sessionLogLines(log).join(u'\n').toStdString();
  EXPECT_TRUE(QFile::exists(settings)) << "the kept settings were not written back";
  next->terminate();
  EXPECT_TRUE(next->waitForFinished(30000));
}

}  // namespace
