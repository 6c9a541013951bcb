// The player program driven by a remote control through a real lircd started by the test:
// a simulated press of a bound button runs its command (Ch_Down: the next entry), a held
// button's repeats pass the repeat filter as the defaults say, and after lircd is restarted
// the player is connected again within the one-second retry.
#include "QxRun.h"
#include "XProgram.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

namespace S = qx::settings;
using qxapp::Install;

namespace {

// The entries the player opened, by file name, in order.
QStringList opened(const Install &app) {
  QStringList out;
  for (const QString &l : app.logLines())
    if (l.trimmed().startsWith(QLatin1String("+TPlayer.PlayFile(")))
      out << l.trimmed().section(u'/', -1).chopped(1);
  return out;
}

int countLines(const Install &app, const QString &line) {
  int n = 0;
  for (const QString &l : app.logLines()) n += l.trimmed() == line ? 1 : 0;
  return n;
}

bool waitFor(const std::function<bool()> &done, int ms, int step = 20) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (done()) return true;
    QThread::msleep(step);
  }
  return done();
}

TEST(RemoteControlProgram, LircdButtonsRunTheirCommandsThroughTheRepeatFilterAndSurviveARestart) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();

  lircpeer::Lircd lircd(lircpeer::freePort());
  QString why;
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();

  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    S::Modules_WinLIRC_Enabled.set(prefs, true);
    S::Modules_WinLIRC_Port.set(prefs, lircd.port());
    QString error;
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  // Thirty-second clips: none ends on its own during the test.
  const QString dir = qxtest::freshDir(QStringLiteral("episodes"));
  for (int i = 1; i <= 6; ++i)
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), dir + QStringLiteral("/ep%1.mp4").arg(i)));

  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {dir}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  const QString connected = QStringLiteral("WinIRC: connected to 127.0.0.1:%1").arg(lircd.port());
  ASSERT_TRUE(waitFor([&] { return opened(app) == QStringList{"ep1.mp4"}; }, 20000))
      << app.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(waitFor([&] { return countLines(app, connected) == 1; }, 5000)) << app.logLines().join(u'\n').toStdString();
  xsession::grab(xsession::findWindow(QStringLiteral("ep1.mp4")), QString(), QStringLiteral("remote_connected"));

  // A held Ch_Down as lircd reports it: 00 runs, 01 and 02 are dropped, 03 and 04 run. The
  // presses that run are waited for; the dropped ones show in the list of opened entries once
  // the player has read everything lircd sent (below).
  const struct {
    int repeat;
    const char *nowPlaying;
  } held[] = {{0, "ep2.mp4"}, {1, "ep2.mp4"}, {2, "ep2.mp4"}, {3, "ep3.mp4"}, {4, "ep4.mp4"}};
  for (const auto &h : held) {
    ASSERT_TRUE(lircd.send(1, h.repeat, QStringLiteral("Ch_Down")));
    const QString expected = QLatin1String(h.nowPlaying);
    if (opened(app).last() != expected) {
      EXPECT_TRUE(waitFor([&] { return opened(app).last() == expected; }, 20000))
          << "repeat " << h.repeat << ": " << opened(app).join(u' ').toStdString();
    }
  }

  // lircd restarts: the player is connected again within the retry interval. The player reads
  // the connection's lines in order: once it has seen the connection close, it has taken every
  // press before it.
  lircd.stop();
  ASSERT_TRUE(waitFor(
      [&] { return countLines(app, QStringLiteral("WinIRC: connection to 127.0.0.1:%1 closed").arg(lircd.port())) == 1; },
      20000));
  EXPECT_EQ(opened(app), (QStringList{"ep1.mp4", "ep2.mp4", "ep3.mp4", "ep4.mp4"})) << "a dropped repeat ran";
  // A few refused tries while it is away: the outage lasts over the one-second retry.
  const QString refused = QStringLiteral("WinIRC: cannot connect to 127.0.0.1:%1: Connection refused").arg(lircd.port());
  ASSERT_TRUE(waitFor([&] { return countLines(app, refused) == 1; }, 20000)) << app.logLines().join(u'\n').toStdString();
  QThread::msleep(1500);
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();
  // Connected again (at the next retry, within a second; the bound guards a hang).
  ASSERT_TRUE(waitFor([&] { return countLines(app, connected) == 2; }, 11000))
      << app.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(lircd.send(1, 0, QStringLiteral("Ch_Down")));
  EXPECT_TRUE(waitFor([&] { return opened(app).last() == QStringLiteral("ep5.mp4"); }, 20000));

  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(proc.exitCode(), 0);
  // One line for the outage, however many tries it took.
  EXPECT_EQ(countLines(app, refused), 1);
}

}  // namespace
