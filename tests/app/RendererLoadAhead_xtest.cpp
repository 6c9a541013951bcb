// The renderer library loads on a worker while the player makes its window: the load holds the
// dynamic loader's locks, and nothing the window's making does may wait for them.
#include "XProgram.h"

#include "platform/Files.h"

namespace {

using namespace xprogram;

class RendererLoadAheadProgram : public ProgramTest {
 protected:
  // Runs a copy of the program whose renderer library loads until the test lets it end (its
  // load gives up waiting after about 15 s).
  void useSlowRenderer() {
    const QString copy = qxtest::freshDir(QStringLiteral("program"));
    run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
    const QString library = copy + QStringLiteral("/libKMRenderer.so");
    QFile::remove(library);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KM_STUB_SLOW_APP_FILE), library));
    program = copy + QStringLiteral("/QX");
    QFile::remove(release);
  }
  void TearDown() override {
    QFile::remove(release);
    ProgramTest::TearDown();
  }
  const QString release = QStringLiteral(KM_STUB_SLOW_APP_RELEASE_FILE);
};

TEST_F(RendererLoadAheadProgram, WindowIsMadeWhileTheRendererLibraryLoads) {
  useSlowRenderer();
  ASSERT_FALSE(HasFatalFailure());

  QDir().mkpath(xdg + QStringLiteral("/Velvane"));
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  const auto logHas = [&](const char *line) {
    return qx::platform::decodeText(qxtest::readFile(log)).contains(QLatin1String(line));
  };
  QProcess *proc = start({});
  // The built-in skin's texts (its clock among them) are made before the window is shown.
  // The window is made and shown; it reaches the screen once the GUI thread is back in its event
  // loop, after the player has waited for the library.
  const bool shown = qxtest::spinUntil([&] { return logHas("=== Application has been shown"); }, 10000);
  // Where the player waits, taken while it still waits.
  const QString stacks = shown ? QString() : threadStacks(proc->processId());
  qxtest::writeFile(release, QByteArray());
  EXPECT_TRUE(shown) << "the window's making waited for the renderer library's load\n"
                     << qx::platform::decodeText(qxtest::readFile(log)).toStdString() << stacks.toStdString();
  // The player then takes the library loaded ahead.
  EXPECT_TRUE(qxtest::spinUntil([&] { return logHas("Renderer loaded ahead"); }, 20000));
}

TEST_F(RendererLoadAheadProgram, ListsAreTakenWhileTheRendererLibraryLoadsAndPlayWhenItIsThere) {
  useSlowRenderer();
  ASSERT_FALSE(HasFatalFailure());
  // A kept list of two entries, and a folder of three clips on the command line.
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  QDir().mkpath(xdg + QStringLiteral("/Velvane"));
  QString kept = QStringLiteral("%1\r\n>Nkept one\r\n\r\n%1\r\n>Nkept two\r\n\r\n").arg(clip);
  QByteArray bytes("\xff\xfe", 2);
  bytes += QByteArray(reinterpret_cast<const char *>(kept.utf16()), kept.size() * 2);
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), bytes);
  const QString folder = qxtest::freshDir(QStringLiteral("clips"));
  for (const char *name : {"c.mkv", "a.mkv", "b.mkv"})
    ASSERT_TRUE(QFile::link(clip, folder + u'/' + QLatin1String(name)));
  const QString log = enableSessionLog(xdg);
  start({folder});

  // While the library still loads, the kept list is read and the command line taken (its
  // folder's walk begun); nothing plays yet.
  const int responsible = waitForLogLine(log, QStringLiteral("=== Application is responsible"), 0, 10000);
  const QStringList before = sessionLogLines(log);
  qxtest::writeFile(release, QByteArray());
  EXPECT_GE(responsible, 0) << "the command line waited for the renderer library's load";
  EXPECT_TRUE(before.contains(QStringLiteral("Count: 2"))) << "the kept list waited for the load";
  EXPECT_FALSE(before.join(u'\n').contains(QStringLiteral("+TPlayer.PlayFile(")));
  EXPECT_FALSE(before.join(u'\n').contains(QStringLiteral("Renderer loaded ahead")));

  // Once it is loaded, the folder's first clip plays, the folder listed whole before.
  const int loaded = waitForLogLine(log, QStringLiteral("Renderer loaded ahead"));
  const int played = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(%1/a.mkv)").arg(folder));
  const int walked = waitForLogLine(log, QStringLiteral("Folder walked: %1 (3 files").arg(folder), 0, 0);
  EXPECT_GE(loaded, 0);
  EXPECT_GT(played, loaded) << sessionLogLines(log).join(u'\n').toStdString();
  EXPECT_GE(walked, 0);
  EXPECT_LT(walked, played);
}

// An idle player's ticks sleep once the library is there: the call that binds it came after
// they had gone dormant on a busy machine, and woke them again.
TEST_F(RendererLoadAheadProgram, TheIdleTicksSleepOnceTheLibraryIsThereAndStayAsleep) {
  useSlowRenderer();
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  start({});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("=== Application is responsible"), 0, 10000), 0);
  // Idle ticks go dormant within about two seconds: none may while the library loads.
  const int early = waitForRest(log, 0, 5000);
  qxtest::writeFile(release, QByteArray());
  EXPECT_EQ(early, -1) << "the ticks went dormant while the library loaded";
  const int loaded = waitForLogLine(log, QStringLiteral("Renderer loaded ahead"));
  ASSERT_GE(loaded, 0);
  const int rest = waitForRest(log, loaded);
  ASSERT_GE(rest, 0) << "the ticks never went dormant";
  EXPECT_FALSE(sessionLogLines(log).contains(QStringLiteral("TfrMain: ticks awake")))
      << sessionLogLines(log).join(u'\n').toStdString();
}

// The request to end, given while the library loads, ends the player at once: the exit waits
// for the start-up's settings job, which must not wait for the loader's lock.
TEST_F(RendererLoadAheadProgram, TheEndRequestWhileTheLibraryLoadsEndsAtOnce) {
  useSlowRenderer();
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *proc = start({});
  ASSERT_GE(waitForLogLine(log, QStringLiteral("=== Application is responsible"), 0, 10000), 0);
  QElapsedTimer took;
  took.start();
  proc->terminate();
  const bool ended = proc->waitForFinished(3000);
  const QString stacks = ended ? QString() : threadStacks(proc->processId());
  qxtest::writeFile(release, QByteArray());
  EXPECT_TRUE(ended) << "the player did not end while the library loaded\n" << stacks.toStdString();
  if (!ended) proc->waitForFinished(20000);
  EXPECT_EQ(proc->exitCode(), 0);
}

}  // namespace
