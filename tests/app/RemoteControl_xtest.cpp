// The player program driven by a remote control through a real lircd started by the test:
// a simulated press of a bound button runs its command (Ch_Down: the next entry), a held
// button's repeats pass the repeat filter as the defaults say, and after lircd is restarted
// the player is connected again within the one-second retry. A server of the test's own floods
// the player with presses: it runs no more of them than a held button sends and answers the
// next press as soon as the flood ends.
#include "QxRun.h"
#include "XProgram.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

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

// A player with the remote-control client on (server on 127.0.0.1:port, with further settings),
// started on a folder of `count` thirty-second clips named prefix1.mp4 ...; returns once the
// first clip opened.
void startWithRemote(Install &app, QProcess &proc, int port, const QString &prefix, int count,
                     const std::function<void(CXMLPrefs &)> &more = {}) {
  ASSERT_TRUE(app.addRenderer());
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    S::Modules_WinLIRC_Enabled.set(prefs, true);
    S::Modules_WinLIRC_Port.set(prefs, port);
    if (more) more(prefs);
    QString error;
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  // Thirty-second clips: none ends on its own during a test.
  const QString dir = qxtest::freshDir(prefix);
  for (int i = 1; i <= count; ++i)
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), dir + QStringLiteral("/%1%2.mp4").arg(prefix).arg(i)));
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {dir}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return opened(app) == QStringList{prefix + QStringLiteral("1.mp4")}; }, 20000))
      << app.logLines().join(u'\n').toStdString();
}

TEST(RemoteControlProgram, LircdButtonsRunTheirCommandsThroughTheRepeatFilterAndSurviveARestart) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();

  lircpeer::Lircd lircd(lircpeer::freePort());
  QString why;
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();

  Install app = Install::make();
  QProcess proc;
  startWithRemote(app, proc, lircd.port(), QStringLiteral("ep"), 6);
  if (HasFatalFailure()) return;
  const QString connected = QStringLiteral("WinIRC: connected to 127.0.0.1:%1").arg(lircd.port());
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

// 50,000 presses of Vol_- written at once, as fast as the socket takes them, then a press of
// Ch_Down and the connection closed. The volume steps by 1 from 100, so the volume kept at exit
// counts the presses that ran: no more than the client's budget (8 at once, then 25 a second)
// over the time the player took to read the flood. The press that ends the flood runs however
// spent the budget is, and the player takes the next press of the next connection at once.
TEST(RemoteControlProgram, AFloodRunsNoMoreThanAHeldButtonAndTheNextPressActsAtOnce) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const quint16 port = server.serverPort();

  Install app = Install::make();
  QProcess proc;
  startWithRemote(app, proc, port, QStringLiteral("fl"), 3, [](CXMLPrefs &prefs) {
    S::Sound_VolumeStep.set(prefs, 1);
    S::Sound_Volume.set(prefs, 100);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(server.waitForNewConnection(20000)) << "the player did not connect";
  std::unique_ptr<QTcpSocket> client(server.nextPendingConnection());
  ASSERT_TRUE(client);

  constexpr int kFlood = 50000;
  QByteArray flood;
  for (int i = 0; i < kFlood; ++i) flood += "0000000000000002 00 Vol_- flood\n";
  flood += "0000000000000001 00 Ch_Down flood\n";
  QElapsedTimer t;
  t.start();
  client->write(flood);
  while (client->bytesToWrite() > 0 && t.elapsed() < 120000) client->waitForBytesWritten(1000);
  client->disconnectFromHost();
  if (client->state() != QAbstractSocket::UnconnectedState) client->waitForDisconnected(120000);
  const QString closed = QStringLiteral("WinIRC: connection to 127.0.0.1:%1 closed").arg(port);
  // The player reads the connection's lines in order: the close is seen after the flood.
  ASSERT_TRUE(waitFor([&] { return countLines(app, closed) == 1; }, 120000)) << "the flood was not read";
  const qint64 readMs = t.elapsed();
  EXPECT_TRUE(waitFor([&] { return opened(app).last() == QStringLiteral("fl2.mp4"); }, 20000))
      << "the press at the flood's end was lost: " << opened(app).join(u' ').toStdString();

  // The retry connects again; the next press runs at once (a generous bound for a busy machine).
  ASSERT_TRUE(server.waitForNewConnection(20000)) << "the player did not connect again";
  client.reset(server.nextPendingConnection());
  client->write("0000000000000001 00 Ch_Down after\n");
  client->flush();
  EXPECT_TRUE(waitFor([&] { return opened(app).last() == QStringLiteral("fl3.mp4"); }, 20000))
      << opened(app).join(u' ').toStdString();

  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(proc.exitCode(), 0);
  CXMLPrefs kept;
  ASSERT_TRUE(kept.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
  const int ran = 100 - S::Sound_Volume.get(&kept);
  const qint64 most = 8 + readMs / 40 + 1;
  EXPECT_GE(ran, 1) << "no press of the flood ran";
  EXPECT_LE(ran, most) << "read in " << readMs << " ms";
  // What was not run was dropped, and the log says so.
  const QRegularExpression dropped(QStringLiteral("WinIRC: (\\d+) line\\(s\\) from 127\\.0\\.0\\.1:%1 dropped").arg(port));
  qint64 droppedLines = 0;
  for (const QString &l : app.logLines())
    if (const auto m = dropped.match(l); m.hasMatch()) droppedLines += m.captured(1).toLongLong();
  EXPECT_GE(droppedLines, kFlood - most) << "the flood was run, not dropped";
  if (ran < 100) {
    EXPECT_EQ(droppedLines, kFlood - ran);
  }
  std::printf("flood of %d read in %lld ms; %d ran, %lld dropped\n", kFlood, static_cast<long long>(readMs), ran,
              static_cast<long long>(droppedLines));
}

}  // namespace
