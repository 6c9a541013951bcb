// The HTTP POST client against a peer on 127.0.0.1, and the proxy probe's readers.
#include "core/NetAccess.h"
#include "core/SessionLog.h"

#include "TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace N = qx::net;

namespace {

// One run of tests/fixtures/http_peer.py.
struct Peer {
  QProcess proc;
  // Each peer gets a fresh folder, so a port or request file of an earlier run cannot be mistaken
  // for its own. The two paths below are built from it and must stay declared after it.
  QString dir = qxtest::freshDir(QStringLiteral("http"));
  QString portFile = dir + QStringLiteral("/port");
  QString requestFile = dir + QStringLiteral("/request");
  int port = 0;

  // False when python3 is not installed or no port came within 30 s; the tests assert on it. The
  // size is handed to the script, and the tests expect answers of that length.
  bool start(const QString &mode, int size = 3000) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) return false;
    proc.start(python, {qxtest::sourceDir() + QStringLiteral("/tests/fixtures/http_peer.py"), mode, portFile,
                        requestFile, QString::number(size)});
    // The file may exist a moment before the number is in it.
    qxtest::spinUntil([&] { return (port = qxtest::readFile(portFile).toInt()) > 0; }, 30000);
    // The port was set inside the wait above: a missing or half-made file converts to 0, which
    // keeps the wait going.
    return port > 0;
  }
  QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
  ~Peer() {
    // kill returns at once, so the wait lets the process end before proc is destroyed.
    proc.kill();
    proc.waitForFinished(3000);
  }
};

class HttpPost : public ::testing::Test {
 protected:
  void SetUp() override {
    // No proxy of the environment may take these requests away.
    for (const char *v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(v);
  }
  // No pause after sending and a limit of 5 s keep the tests short; a test that needs other limits
  // changes its copy.
  N::PostOptions fast() const {
    N::PostOptions o;
    o.waitAfterSendMs = 0;
    o.timeoutMs = 5000;
    return o;
  }
};

TEST_F(HttpPost, SendsTheExactRequestAndReadsAWholeAnswer) {
  Peer peer;
  ASSERT_TRUE(peer.start(QStringLiteral("answer"), 3000));
  const QByteArray body = "umail=a%40b.c&usubject=Hi&ubody=Text+here&ucode=1234&ver=4.6.5";
  const N::Answer answer = N::HttpPost(peer.server(), QStringLiteral("/sendmail.php"), body, nullptr, fast());
  // The request file is read once the peer has exited, so it is complete by then.
  ASSERT_TRUE(peer.proc.waitForFinished(5000));
  // The whole request is compared byte for byte, so the order of the headers, the line ends and
  // the port in Host all count. Content-Length is taken from the body, so changing the text above
  // needs no other edit.
  const QByteArray expected = "POST /sendmail.php HTTP/1.0\r\n"
                              "User-Agent: Velvane_mClient\r\n"
                              "Host: " + peer.server().toUtf8() + "\r\n"
                              "Accept: text/*\r\n"
                              "Pragma: no-cache\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                              "\r\n" + body;
  EXPECT_EQ(qxtest::readFile(peer.requestFile), expected);
  // Asserted, not just expected, because back() below must not be called on an empty string.
  ASSERT_EQ(answer.body.size(), 3000);
  EXPECT_TRUE(answer.body.startsWith(QStringLiteral("abcdefghijklmnopqrstuvwxyzabc")));
  // The answer repeats the alphabet: the last index is 2999, and 2999 % 26 = 9 gives 'j'.
  EXPECT_EQ(answer.body.back(), QChar(u'a' + 2999 % 26));
  EXPECT_TRUE(answer.savedFile.isEmpty());
}

TEST_F(HttpPost, EmptyBodyStillSendsAndSavedAnswersKeepEveryByte) {
  Peer peer;
  ASSERT_TRUE(peer.start(QStringLiteral("zero"), 2000));
  N::PostOptions o = fast();
  // The body is also wanted as a file, where bytes that would end the text must survive.
  o.saveAsFile = true;
  const N::Answer answer = N::HttpPost(peer.server(), QStringLiteral("/?img"), QByteArray(), nullptr, o);
  ASSERT_TRUE(peer.proc.waitForFinished(5000));
  const QByteArray request = qxtest::readFile(peer.requestFile);
  EXPECT_TRUE(request.startsWith("POST /?img HTTP/1.0\r\n"));
  // With nothing to send the length is still stated, and the blank line is the end of the request.
  EXPECT_TRUE(request.endsWith("Content-Length: 0\r\n\r\n"));
  EXPECT_EQ(answer.body.size(), 1000);  // the text ends at the zero byte
  ASSERT_FALSE(answer.savedFile.isEmpty());
  const QByteArray saved = qxtest::readFile(answer.savedFile);
  // All 2000 bytes are in the file, against 1000 characters in the text, and the zero byte itself
  // sits at index 1000.
  EXPECT_EQ(saved.size(), 2000);
  EXPECT_EQ(saved[1000], '\0');
  // The saved answer may be private, so neither the group nor others may read it.
  EXPECT_EQ(QFileInfo(answer.savedFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  // The client leaves the saved file to its caller, who has to delete it.
  QFile::remove(answer.savedFile);
}

TEST_F(HttpPost, EndlessSilentAndAbsentServersGiveAnEmptyAnswerInTime) {
  struct Case { const char *mode; qint64 cap; int timeoutMs; };
  // One limit for each case: the endless answer has a roomy 20 s, so that the cap of 1 << 20 =
  // 1048576 bytes can end it first, while the silent server can be ended by nothing but its 1.5 s.
  const Case cases[] = {{"endless", 1 << 20, 20000}, {"silent", 1 << 20, 1500}};
  for (const Case &c : cases) {
    Peer peer;
    ASSERT_TRUE(peer.start(QLatin1String(c.mode)));
    N::PostOptions o = fast();
    o.maxAnswerBytes = c.cap;
    o.timeoutMs = c.timeoutMs;
    QElapsedTimer t;
    t.start();
    const N::Answer answer = N::HttpPost(peer.server(), QStringLiteral("/x"), "a=b", nullptr, o);
    // What had arrived before the limit is not passed on as if it were a whole answer.
    EXPECT_TRUE(answer.body.isEmpty()) << c.mode;
    // The extra 1500 ms allow for a slow machine: the silent case must be over within 3 s.
    EXPECT_LT(t.elapsed(), c.timeoutMs + 1500) << c.mode;
  }
  // Nobody listens: quietly empty.
  Peer gone;
  // Starting a peer and killing it gives a port that was just in use and now has no listener.
  ASSERT_TRUE(gone.start(QStringLiteral("silent")));
  gone.proc.kill();
  // Without this wait the peer could still accept the connection.
  gone.proc.waitForFinished(3000);
  EXPECT_TRUE(N::HttpPost(gone.server(), QStringLiteral("/x"), "a=b", nullptr, fast()).body.isEmpty());
}

TEST_F(HttpPost, AProxyGetsTheAbsoluteAddress) {
  Peer proxy;
  ASSERT_TRUE(proxy.start(QStringLiteral("answer"), 10));
  N::ProxyState state;
  // The peer plays the proxy. The target name need not resolve, because the connection goes to the
  // proxy's address.
  state.set(proxy.server());
  const N::Answer answer = N::HttpPost(QStringLiteral("feedback.example"), QStringLiteral("/sendmail.php"), "a=1",
                                       &state, fast());
  ASSERT_TRUE(proxy.proc.waitForFinished(5000));
  // The request line has the full address so that the proxy knows where to go, and Host names the
  // target, not the proxy.
  EXPECT_TRUE(qxtest::readFile(proxy.requestFile).startsWith(
      "POST http://feedback.example/sendmail.php HTTP/1.0\r\nUser-Agent: Velvane_mClient\r\nHost: feedback.example\r\n"));
  EXPECT_EQ(answer.body, QStringLiteral("abcdefghij"));
}

TEST(ProxyProbe, ReadsBrowserSettingsOnlyWithoutAConnection) {
  const QString dir = qxtest::freshDir(QStringLiteral("probe"));
  const QString connected = qxtest::writeFile(dir + "/route-up",
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\n");
  // Its one row is for a local network and has no gateway, whereas the table above has a default
  // route; that row is what counts as a connection.
  const QString offline = qxtest::writeFile(dir + "/route-none",
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n");
  EXPECT_TRUE(N::IsInternetConnected(connected));
  EXPECT_FALSE(N::IsInternetConnected(offline));
  // A table that cannot be read counts as not connected.
  EXPECT_FALSE(N::IsInternetConnected(dir + "/nothing"));

  QStringList log;
  auto logger = [&](const QString &l) { log << l; };
  const QString home = dir + "/home";
  qxtest::writeFile(home + "/.opera/operaprefs.ini", "[Proxy]\nUse HTTP=1\nHTTP server=proxy.lan:3128\n");
  N::ProbeInputs in{connected, home};
  // Opera's settings are already on disk, so the empty result shows that a connection ends the
  // probe before any browser is asked.
  EXPECT_EQ(N::DetectProxy(in, logger), QString());
  EXPECT_EQ(log, QStringList{" Internet Connection exists, no proxy needed"});
  in.routeTable = offline;
  log.clear();
  EXPECT_EQ(N::DetectProxy(in, logger), QStringLiteral("proxy.lan:3128"));
  EXPECT_EQ(log, QStringList{" Opera Proxy Settings found"});

  // Opera on without a server: no usable proxy; Firefox is asked next.
  qxtest::writeFile(home + "/.opera/operaprefs.ini", "[Proxy]\nUse HTTP=1\n");
  // Path is relative to the folder of profiles.ini, so the probe has to follow it to find
  // prefs.js.
  qxtest::writeFile(home + "/.mozilla/firefox/profiles.ini", "[Profile0]\nName=default\nPath=abc.default\n");
  qxtest::writeFile(home + "/.mozilla/firefox/abc.default/prefs.js",
                    "user_pref(\"network.proxy.http_port\", 8080);\n"
                    "user_pref(\"network.proxy.http\", \"fox.lan\");\n");
  // Host and port come from two separate lines and are joined here, with the port line first in
  // the file.
  EXPECT_EQ(N::DetectProxy(in, logger), QStringLiteral("fox.lan:8080"));
  // Nothing configured anywhere: no proxy.
  QFile::remove(home + "/.opera/operaprefs.ini");
  qxtest::writeFile(home + "/.mozilla/firefox/abc.default/prefs.js", "user_pref(\"browser.x\", 1);\n");
  EXPECT_EQ(N::DetectProxy(in, logger), QString());
}

TEST(ProxyProbe, FirefoxPrefsLines) {
  // An empty proxy means that none was found.
  struct Case { QStringList lines; QString proxy; };
  // The host decides: without a port it still counts, with port 0, but a port without a host gives
  // nothing, and neither does a line cut off in the middle.
  const Case cases[] = {
      {{"user_pref(\"network.proxy.http\", \"h.example\");", "user_pref(\"network.proxy.http_port\", 3128);"},
       "h.example:3128"},
      {{"user_pref(\"network.proxy.http\", \"only.host\");"}, "only.host:0"},
      // The port line first must not be taken for the host line.
      {{"user_pref(\"network.proxy.http_port\", 81);", "user_pref(\"network.proxy.http\", \"late\");"}, "late:81"},
      {{"user_pref(\"network.proxy.http_port\", 81);"}, ""},
      {{"user_pref(\"network.proxy.http\", broken"}, ""},
      {{}, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(N::FirefoxProxy(c.lines), c.proxy) << c.lines.join('|').toStdString();
}

}  // namespace

namespace {

TEST(ProxyProbe, RunsOnceOnAWorkerAndSharesItsFinding) {
  const QString dir = qxtest::freshDir(QStringLiteral("once"));
  // The session log tells each start of the probe.
  const QString logDir = qxtest::freshDir(QStringLiteral("log"));
  qxtest::writeFile(logDir + QStringLiteral("/QX.log"), QByteArray());
  OpenSessionLog(logDir, QString());
  const auto starts = [&] {
    FlushSessionLog();
    const QByteArray bytes = qxtest::readFile(logDir + QStringLiteral("/QX.log"));
    // The mark at the front is left in, as it does no harm to a count of matches.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2)
        .count(QStringLiteral("Starting Auto Find Proxy Server"));
  };
  N::ProbeInputs in;
  // Just the header and no routes: the probe takes the machine for offline and goes on to the
  // browser settings.
  in.routeTable = qxtest::writeFile(dir + "/route", "Iface\tDestination\tGateway\tFlags\n");
  in.home = dir;
  qxtest::writeFile(dir + "/.opera/operaprefs.ini", "[Proxy]\nUse HTTP=1\nHTTP server=p.lan:8000\n");
  N::Internet net;
  EXPECT_FALSE(net.ProbeStarted());
  EXPECT_FALSE(net.Proxy()->useProxy());
  net.StartProxyProbe(in);
  EXPECT_TRUE(net.ProbeStarted());
  // The probe runs on a worker, so its finding turns up some time after the start returns.
  ASSERT_TRUE(qxtest::spinUntil([&] { return net.Proxy()->useProxy(); }, 5000));
  EXPECT_EQ(net.Proxy()->address(), QStringLiteral("p.lan:8000"));
  // A second start does nothing, even with other findings on disk.
  qxtest::writeFile(dir + "/.opera/operaprefs.ini", "[Proxy]\nUse HTTP=1\nHTTP server=other:1\n");
  net.StartProxyProbe(in);
  // The log is counted because the address alone proves little: a second probe might still be
  // running and change it later.
  EXPECT_EQ(starts(), 1) << "the probe was started again";
  EXPECT_EQ(net.Proxy()->address(), QStringLiteral("p.lan:8000"));
  CloseSessionLog();
}

}  // namespace
