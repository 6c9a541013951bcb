// The remote-control client: the line reader and the repeat filter as tables, then the client
// against a server in this process (lines in any cut, garbage, a server that goes away) and the
// server program it starts and ends.
#include "core/RemoteControl.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace S = qx::settings;

namespace {

QString readLog(const QString &path) {
  FlushSessionLog();  // the log's writer has the lines
  const QByteArray bytes = qxtest::readFile(path);
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

TEST(RemoteLines, TheRepeatFilter) {
  const struct {
    const char *count;
    bool delay;
    int value;
    bool runs;
  } table[] = {
      // Defaults (on, 50 = "2"): a held button runs for 00, 03 and 04.
      {"00", true, 50, true},   {"01", true, 50, false},  {"02", true, 50, false}, {"03", true, 50, true},
      {"04", true, 50, true},   {"10", true, 50, true},   {"ff", true, 50, true},
      // The filter off: every repeat runs.
      {"01", false, 50, true},  {"02", false, 50, true},
      // 57 = "9": 01 to 09 are dropped, 0A on run.
      {"09", true, 57, false},  {"0A", true, 57, true},   {"0a", true, 57, true},
      // 70 = "F": hexadecimal letters are dropped in either case.
      {"0F", true, 70, false},  {"0f", true, 70, false},  {"10", true, 70, true},
      {"00", true, 70, true},
  };
  for (const auto &t : table) {
    const QString line = QStringLiteral("000000000000a1b2 ") + QLatin1String(t.count) + QStringLiteral(" Vol_+ myremote");
    const TRemoteLine r = ParseRemoteLine(line, t.delay, t.value);
    EXPECT_EQ(r.kind, t.runs ? TRemoteLine::Run : TRemoteLine::Repeat) << t.count << " " << t.value;
    EXPECT_EQ(r.button, QStringLiteral("Vol_+"));
  }
  const struct {
    const char *line;
    TRemoteLine::Kind kind;
    const char *button;
  } lines[] = {
      {"  0000000000000001 00 KEY_PLAY myremote  ", TRemoteLine::Run, "KEY_PLAY"},
      {"0000000000000001\t00  Play/Pause  r", TRemoteLine::Run, "Play/Pause"},
      {"1 00 Ch_Down", TRemoteLine::Run, "Ch_Down"},  // no remote name
      {"BEGIN", TRemoteLine::Malformed, ""},
      {"SIGHUP", TRemoteLine::Malformed, ""},
      {"0000000000000001 00", TRemoteLine::Malformed, ""},
      {"hello world of garbage", TRemoteLine::Malformed, ""},
      {"0000000000000001 0g Vol_+ r", TRemoteLine::Malformed, ""},
      {"00000000000000001 00 Vol_+ r", TRemoteLine::Malformed, ""},  // 17 digits
      {"", TRemoteLine::Malformed, ""},
  };
  for (const auto &l : lines) {
    const TRemoteLine r = ParseRemoteLine(QString::fromUtf8(l.line), true, 50);
    EXPECT_EQ(r.kind, l.kind) << l.line;
    if (l.kind == TRemoteLine::Run) {
      EXPECT_EQ(r.button, QString::fromUtf8(l.button)) << l.line;
    }
  }
}

TEST(RemoteLines, TheReaderKeepsPartialLinesAndDropsOverLongOnes) {
  TRemoteLineReader reader;
  EXPECT_EQ(reader.Feed("a 00 One r\nb 00 Two r\n"), (QStringList{"a 00 One r", "b 00 Two r"}));
  EXPECT_EQ(reader.Feed("c 00 Th"), QStringList{});
  EXPECT_EQ(reader.Feed("ree r\r\nd 0"), QStringList{"c 00 Three r"});
  EXPECT_EQ(reader.Feed("0 Four r\n"), QStringList{"d 00 Four r"});
  EXPECT_EQ(reader.DroppedLines(), 0);
  // A line longer than the limit, in pieces or whole, is dropped up to its end; the next one
  // is read.
  const QByteArray longLine(TRemoteLineReader::kMaxLine + 1, 'x');
  EXPECT_EQ(reader.Feed(longLine.left(600)), QStringList{});
  EXPECT_EQ(reader.Feed(longLine.mid(600)), QStringList{});
  EXPECT_EQ(reader.Feed("yyy\ne 00 Five r\n"), QStringList{"e 00 Five r"});
  EXPECT_EQ(reader.Feed(longLine + "\nf 00 Six r\n"), QStringList{"f 00 Six r"});
  EXPECT_EQ(reader.DroppedLines(), 2);
  // A line of exactly the limit is kept.
  EXPECT_EQ(reader.Feed(QByteArray(TRemoteLineReader::kMaxLine, 'z') + '\n').size(), 1);
  // Bytes that are no UTF-8 do not stop the reader.
  EXPECT_EQ(reader.Feed(QByteArrayLiteral("\xff\xfe\x00 00 \x80 r\ng 00 Seven r\n")).size(), 2);
  reader.Feed("half a li");
  reader.Reset();
  EXPECT_EQ(reader.Feed("ne\n"), QStringList{"ne"});
}

// A server on 127.0.0.1 with one client at a time.
class FakeServer {
 public:
  FakeServer() { listen(0); }
  void listen(quint16 port) {
    server.listen(QHostAddress::LocalHost, port);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = server.nextPendingConnection()) {
        client = s;
        ++connections;
      }
    });
  }
  void send(const QByteArray &bytes) {
    client->write(bytes);
    client->flush();
  }
  QTcpServer server;
  QTcpSocket *client = nullptr;
  int connections = 0;
};

class RemoteClient : public ::testing::Test {
 protected:
  void SetUp() override {
    logDir = qxtest::freshDir(QStringLiteral("log"));
    qxtest::writeFile(logDir + QStringLiteral("/QX.log"), "");
    OpenSessionLog(logDir, QString());
    ASSERT_TRUE(prefs.LoadFromData(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml"))));
    S::Modules_WinLIRC_Enabled.set(prefs, true);
    S::Modules_WinLIRC_Port.set(prefs, server.server.serverPort());
  }
  void TearDown() override {
    client.reset();
    CloseSessionLog();
  }
  void make() {
    TWinIRC::Hooks h;
    h.prefs = [this] { return &prefs; };
    h.executeRemote = [this](const QString &b) { buttons << b; };
    h.playClick = [this] { ++clicks; };
    h.mediaLoaded = [this] { return mediaLoaded; };
    h.showOSD = [this](const QString &t) { osd << t; };
    h.translate = [](const QString &k) { return QStringLiteral("{") + k + QStringLiteral("}"); };
    h.findProcess = [this](const QString &name) -> std::uint32_t { return findProcess ? findProcess(name) : 0; };
    h.startProgram = [this](const QString &path) -> std::int64_t {
      ++starts;
      qint64 pid = 0;
      QProcess p;
      p.setProgram(path);
      return p.startDetached(&pid) ? pid : 0;
    };
    h.programDir = [this] { return programDir; };
    h.systemServer = [this] { return systemServer; };
    client = std::make_unique<TWinIRC>(h);
    // What the client's socket goes through, counted after the client has handled it.
    auto *socket = client->findChild<QTcpSocket *>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { ++reads; });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError e) {
      if (e != QAbstractSocket::RemoteHostClosedError) ++failedConnects;
    });
  }
  bool connectClient() {
    make();
    client->SetEnabled(true);
    return qxtest::spinUntil([&] { return client->IsConnected() && server.client; }, 5000);
  }
  QString log() const { return readLog(logDir + QStringLiteral("/QX.log")); }
  // Sends a line the client ignores and logs, and waits until it has: every line sent before
  // it has been handled by then.
  bool sync(const char *word) {
    server.send(QByteArray(word) + '\n');
    const QString logged = QStringLiteral("WinIRC: ignored line \"") + QLatin1String(word) + QLatin1Char('"');
    return qxtest::spinUntil([&] { return log().contains(logged); }, 5000);
  }

  QString logDir;
  CXMLPrefs prefs;
  FakeServer server;
  std::unique_ptr<TWinIRC> client;
  QStringList buttons, osd;
  int clicks = 0;
  int starts = 0;          // server programs started through the hook
  int reads = 0;           // reads of the client's socket
  int failedConnects = 0;  // connection attempts that failed
  bool mediaLoaded = false;
  std::function<std::uint32_t(const QString &)> findProcess;
  QString programDir;  // the player's folder the launcher looks in
  QString systemServer;  // the system's lircd
};

TEST_F(RemoteClient, LinesInAnyCutRunOnceEachThroughTheFilter) {
  ASSERT_TRUE(connectClient());
  EXPECT_EQ(osd, QStringList{"{OSD.WIRC.Connected}"});
  // Two lines in one write both run; a line split over two writes runs once.
  server.send("0000000000000001 00 Vol_+ r\n0000000000000002 00 Vol_- r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.size() == 2; }, 3000));
  const int readsBefore = reads;
  server.send("0000000000000003 00 Ch_");
  ASSERT_TRUE(qxtest::spinUntil([&] { return reads > readsBefore; }, 5000)) << "the first part was read alone";
  server.send("Up r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.size() == 3; }, 3000));
  // A held button: 00 to 04 with the default filter.
  for (const char *count : {"00", "01", "02", "03", "04"})
    server.send(QByteArray("0000000000000004 ") + count + " Ch_Down r\n");
  ASSERT_TRUE(sync("SYNC"));
  EXPECT_EQ(buttons, (QStringList{"Vol_+", "Vol_-", "Ch_Up", "Ch_Down", "Ch_Down", "Ch_Down"}));
  EXPECT_EQ(clicks, 6);
  // The filter's settings are read at every line.
  S::Modules_WinLIRC_RepeatDelay.set(prefs, false);
  S::Modules_WinLIRC_Sound_Enabled.set(prefs, false);
  server.send("0000000000000004 01 Ch_Down r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.size() == 7; }, 3000));
  EXPECT_EQ(clicks, 6);
}

// A server that floods button events: beyond what a held button sends they are dropped and
// counted in the log once a second, but the newest waits for the budget, so the press that
// ends a flood and the one right after it run; lines the filter drops cost nothing.
TEST_F(RemoteClient, AFloodRunsNoMoreThanAHeldButtonAndLeavesNoBacklog) {
  ASSERT_TRUE(connectClient());
  QElapsedTimer t;
  t.start();
  constexpr int kFlood = 20000;
  QByteArray flood;
  for (int i = 0; i < kFlood; ++i) flood += "0000000000000003 00 Vol_+ r\n";
  server.send(flood + "0000000000000005 00 Mute r\n");
  ASSERT_TRUE(sync("AFTER_FLOOD"));
  ASSERT_TRUE(qxtest::spinUntil([&] { return !buttons.isEmpty() && buttons.last() == QStringLiteral("Mute"); }, 3000))
      << "the press at the flood's end was lost";
  // The budget refills by the clock: a slow read runs a few more, never the flood.
  const int most = TWinIRC::kRunBurst + int(t.elapsed() / TWinIRC::kRunStepMs) + 1;
  EXPECT_GE(buttons.size(), TWinIRC::kRunBurst);
  EXPECT_LE(buttons.size(), most);
  EXPECT_EQ(buttons.count(QStringLiteral("Mute")), 1);
  EXPECT_EQ(clicks, buttons.size()) << "a dropped line clicked";
  // The dropped lines, summed over the log's lines (one a second while they are dropped).
  const QRegularExpression droppedLine(QStringLiteral("WinIRC: (\\d+) line\\(s\\) from 127\\.0\\.0\\.1:%1 dropped: "
                                                      "more than 25 a second")
                                           .arg(server.server.serverPort()));
  const auto droppedInLog = [&] {
    qsizetype n = 0;
    for (auto m = droppedLine.globalMatch(log()); m.hasNext();) n += m.next().captured(1).toLongLong();
    return n;
  };
  ASSERT_TRUE(qxtest::spinUntil([&] { return droppedInLog() == kFlood + 1 - buttons.size(); }, 5000))
      << log().toStdString();
  // The next press, however soon after the flood's last piece, runs.
  const qsizetype before = buttons.size();
  server.send("0000000000000004 00 Vol_- r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.size() == before + 1; }, 3000));
  EXPECT_EQ(buttons.last(), QStringLiteral("Vol_-"));
  // Repeats the filter drops and garbage spend nothing of the budget.
  QByteArray repeats;
  for (int i = 0; i < 5000; ++i) repeats += "0000000000000004 01 Vol_- r\nnoise\n";
  server.send(repeats + "0000000000000004 00 Stop r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.last() == QStringLiteral("Stop"); }, 5000));
}

TEST_F(RemoteClient, GarbageIsLoggedAndIgnoredAndTheClientGoesOn) {
  mediaLoaded = true;
  ASSERT_TRUE(connectClient());
  EXPECT_TRUE(osd.isEmpty()) << "the connected text shows over a playing file";
  server.send("BEGIN\nSIGHUP\nEND\n");
  server.send(QByteArray(5000, '\x01'));
  server.send(QByteArrayLiteral("\n\x00\xff\xfe garbage\n"));
  server.send("0000000000000001 00 Power r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return !buttons.isEmpty(); }, 3000));
  EXPECT_EQ(buttons, QStringList{"Power"});
  EXPECT_TRUE(client->IsConnected());
  const QString text = log();
  EXPECT_TRUE(text.contains(QStringLiteral("WinIRC: ignored line \"SIGHUP\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("WinIRC: over-long line from 127.0.0.1:")));
  // A babbling server does not fill the log.
  for (int i = 0; i < 200; ++i) server.send("nonsense\n");
  server.send("0000000000000001 00 Stop r\n");
  ASSERT_TRUE(qxtest::spinUntil([&] { return buttons.size() == 2; }, 3000));
  EXPECT_LT(log().count(QStringLiteral("WinIRC: ignored line")), 10);
}

TEST_F(RemoteClient, AServerThatGoesAwayIsConnectedAgainWithinASecond) {
  ASSERT_TRUE(connectClient());
  const quint16 port = server.server.serverPort();
  // The server ends; the client notices and keeps trying while it is away.
  server.client->abort();
  server.server.close();
  ASSERT_TRUE(qxtest::spinUntil([&] { return !client->IsConnected(); }, 3000));
  // Two tries fail, one retry interval apart.
  ASSERT_TRUE(qxtest::spinUntil([&] { return failedConnects >= 2; }, 10000)) << failedConnects << " failed tries";
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(log().count(QStringLiteral("WinIRC: cannot connect to")), 1) << "one line per outage";
  // Back on the same port: connected again within the retry interval.
  server.client = nullptr;
  server.listen(port);
  ASSERT_TRUE(server.server.isListening());
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(qxtest::spinUntil([&] { return client->IsConnected() && server.client; }, 3000));
  EXPECT_LT(t.elapsed(), 1100);
  server.send("0000000000000001 00 Vol_+ r\n");
  EXPECT_TRUE(qxtest::spinUntil([&] { return buttons == QStringList{"Vol_+"}; }, 3000));
  // Disabled: closed, and no more tries.
  client->SetEnabled(false);
  EXPECT_FALSE(client->IsConnected());
  const int before = server.connections;
  // Longer than one retry interval with no try: the span is what is checked.
  qxtest::spin(TWinIRC::kRetryMs * 3 / 2);
  EXPECT_EQ(server.connections, before);
}

// The server program: the configured one when it is a program, else "WinLIRC/WinLIRC" or
// "WinLIRC/lircd" in the player's folder, else the system's lircd; none when none is there.
TEST_F(RemoteClient, TheServerProgramFallsBackToThePlayersWinLircFolder) {
  programDir = qxtest::freshDir(QStringLiteral("player"));
  const auto program = [](const QString &path) {
    qxtest::writeFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  };
  const QString configured = program(qxtest::freshDir(QStringLiteral("own")) + QStringLiteral("/my-lircd"));
  const QString notProgram = qxtest::writeFile(programDir + QStringLiteral("/notes.txt"), "text");
  const QString system = program(qxtest::freshDir(QStringLiteral("sbin")) + QStringLiteral("/lircd"));
  make();
  struct Case {
    const char *name;
    QString setting;
    const char *inFolder;  // made below the player's folder first (nullptr: none)
    QString systemLircd;
    QString expected;
  } cases[] = {
      {"nothing anywhere", QString(), nullptr, QString(), QString()},
      {"a system lircd that is no program", QString(), nullptr, notProgram, QString()},
      {"the system's lircd", QString(), nullptr, system, system},
      {"a setting that is no program", notProgram, nullptr, QString(), QString()},
      {"lircd in the folder before the system's", QString(), "WinLIRC/lircd", system,
       programDir + QStringLiteral("/WinLIRC/lircd")},
      {"WinLIRC before lircd", QStringLiteral("/no/such/program"), "WinLIRC/WinLIRC", QString(),
       programDir + QStringLiteral("/WinLIRC/WinLIRC")},
      {"the setting first", configured, nullptr, system, configured},
  };
  for (const Case &c : cases) {
    if (c.inFolder) program(programDir + QLatin1Char('/') + QLatin1String(c.inFolder));
    systemServer = c.systemLircd;
    S::Modules_WinLIRC_Server_Path.set(prefs, c.setting);
    EXPECT_EQ(client->ServerProgram(), c.expected) << c.name;
  }
}

TEST_F(RemoteClient, TheServerProgramIsStartedOnceAndEnded) {
  const QString dir = qxtest::freshDir(QStringLiteral("server"));
  const QString marker = dir + QStringLiteral("/started");
  const QString script = qxtest::writeFile(dir + QStringLiteral("/fake-lircd"),
                                           "#!/bin/sh\necho $$ >> '" + marker.toUtf8() +
                                               "'\ntrap 'exit 0' TERM\nwhile :; do sleep 0.2; done\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  make();
  // No program configured, or none there: logged, nothing started.
  client->LaunchServer();
  S::Modules_WinLIRC_Server_Path.set(prefs, dir + QStringLiteral("/missing"));
  client->LaunchServer();
  EXPECT_TRUE(log().contains(QStringLiteral("WinIRC: server program \"") + dir + QStringLiteral("/missing\" not found")));
  // A running copy of the program: not started again.
  S::Modules_WinLIRC_Server_Path.set(prefs, script);
  findProcess = [&](const QString &path) -> std::uint32_t { return path == script ? 1 : 0; };
  client->LaunchServer();
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(QFile::exists(marker));
  findProcess = nullptr;
  client->LaunchServer();
  // The program writes its number into the marker (the file exists a moment before it does).
  const auto markedPid = [&] { return pid_t(QString::fromUtf8(qxtest::readFile(marker)).trimmed().toInt()); };
  ASSERT_TRUE(qxtest::spinUntil([&] { return markedPid() > 0; }, 10000)) << "the server program did not start";
  const pid_t pid = markedPid();
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(::kill(pid, 0), 0);
  client->StopServer();
  // Ended (a zombie until its parent, the system, reaps it).
  EXPECT_TRUE(qxtest::spinUntil(
      [&] {
        const QByteArray stat = qxtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.isEmpty() || stat.contains(") Z ");
      },
      5000));
}

// A server program just started refuses until it listens: the client tries again at once and
// often, without logging the refusals, and is connected as soon as the server listens.
TEST_F(RemoteClient, TheClientWaitsQuietlyForTheServerItStarted) {
  const QString dir = qxtest::freshDir(QStringLiteral("server"));
  const QString script = qxtest::writeFile(dir + QStringLiteral("/lircd"), "#!/bin/sh\ntrap 'exit 0' TERM\nwhile :; do sleep 0.2; done\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  S::Modules_WinLIRC_Server_Path.set(prefs, script);
  // Not listening yet.
  const quint16 port = server.server.serverPort();
  server.server.close();
  make();
  client->LaunchServer();
  client->SetEnabled(true);
  ASSERT_EQ(starts, 1);
  // The server comes up after the client's first refused try.
  ASSERT_TRUE(qxtest::spinUntil([&] { return failedConnects >= 1; }, 5000));
  server.listen(port);
  ASSERT_TRUE(server.server.isListening());
  ASSERT_TRUE(qxtest::spinUntil([&] { return client->IsConnected() && server.client; }, TWinIRC::kAwaitServerMs));
  EXPECT_FALSE(log().contains(QStringLiteral("WinIRC: cannot connect to"))) << log().toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("WinIRC: started ") + script));
  client->StopServer();
}

}  // namespace
