// The player program on a real X server with streams from a Python server on 127.0.0.1 that
// misbehaves: an HTTPS server whose certificate was made at test time (trusted only where the
// test names it to the engine), and a server that stalls in the middle of the file until the
// test lets it go on.
#include "XProgram.h"

using namespace xprogram;

namespace {

class StreamFaults : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    requireTools({"python3", "openssl"});
    if (IsSkipped()) return;
    folder = qxtest::freshDir(QStringLiteral("server"));
    release = folder + QStringLiteral("/release");
    qxtest::writeFile(folder + QStringLiteral("/server.py"),
                      "import base64, http.server, os, ssl, sys, time\n"
                      "media, mode, release = sys.argv[1], sys.argv[2], sys.argv[3]\n"
                      "data = open(media, 'rb').read()\n"
                      "class H(http.server.BaseHTTPRequestHandler):\n"
                      "  def do_GET(self):\n"
                      "    if mode == 'auth' and self.headers.get('Authorization') != 'Basic ' + base64.b64encode(b'user:secret').decode():\n"
                      "      self.send_response(401); self.send_header('WWW-Authenticate', 'Basic realm=\"films\"')\n"
                      "      self.send_header('Content-Length', '0'); self.end_headers(); return\n"
                      "    self.send_response(200); self.send_header('Content-Length', str(len(data))); self.end_headers()\n"
                      "    try:\n"
                      "      cut = len(data) * 3 // 10 if mode == 'stall' else len(data)\n"
                      "      self.wfile.write(data[:cut]); self.wfile.flush()\n"
                      "      while not os.path.exists(release): time.sleep(0.05)\n"
                      "      self.wfile.write(data[cut:])\n"
                      "    except OSError: pass\n"
                      "  def log_message(self, *a): pass\n"
                      "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
                      "if mode == 'tls':\n"
                      "  c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[4], sys.argv[5])\n"
                      "  s.socket = c.wrap_socket(s.socket, server_side=True)\n"
                      "print(s.server_port, flush=True)\n"
                      "s.serve_forever()\n");
    log = enableSessionLog(xdg);
  }
  // Starts the server on `media` in `mode` ("tls", "stall", "auth": only for user "user" with the
  // password "secret", or "plain"); its port, 0 on failure.
  int serve(const QString &media, const QString &mode, const QStringList &more = {}) {
    QProcess *server = peer(QStringLiteral("python3"), QStringList{folder + QStringLiteral("/server.py"), media, mode, release} + more);
    // Python starts slowly on a loaded machine: a hang guard, not a timing check.
    if (!server->waitForReadyRead(30000)) return 0;
    return server->readLine().trimmed().toInt();
  }
  // A certificate for 127.0.0.1 and its key, made by openssl; false when it failed.
  bool makeCertificate() {
    cert = folder + QStringLiteral("/cert.pem");
    const QString key = folder + QStringLiteral("/key.pem");
    run(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    certKey = key;
    return QFile::exists(cert) && QFile::exists(key);
  }
  // Ends the player the way the user does, and waits for it.
  void quit(QProcess *p, quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(p->exitCode(), 0);
  }

  QString folder, release, log, cert, certKey;
};

// A stream from a server whose certificate the engine trusts plays; from one it does not trust,
// nothing plays and the message names the whole address.
TEST_F(StreamFaults, TheServersCertificateIsChecked) {
  ASSERT_TRUE(makeCertificate()) << "openssl made no certificate";
  QFile::remove(release);
  ASSERT_TRUE(qxtest::writeFile(release, "").size() > 0);
  const int port = serve(qxtest::media(QStringLiteral("clip.mkv")), QStringLiteral("tls"), {cert, certKey});
  ASSERT_GT(port, 0) << "the HTTPS server did not start";
  const QString url = QStringLiteral("https://127.0.0.1:%1/media/0").arg(port);
  const struct {
    const char *name;
    bool trusted;
  } cases[] = {{"trusted", true}, {"self-signed", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    useEngineSocket(c.trusted ? QStringLiteral("tls-ca-file=") + cert : QString());
    log = enableSessionLog(xdg);
    QProcess *p = start({url});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    if (c.trusted) {
      EXPECT_TRUE(waitForPositionMoved(ipc, 30000)) << "the stream of a trusted server did not play";
    } else {
      EXPECT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile(loadmedia fail)"), 0, 30000), 0)
          << "the stream of an untrusted server was not refused";
      EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: Unable to open the file: ") + url, 0, 1000), 0)
          << "the message does not name the whole address";
      EXPECT_FALSE(mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() > 0) << "the refused stream played";
    }
    quit(p, w);
    if (HasFatalFailure()) return;
  }
}

// A stream whose address holds the right password plays (the engine is handed the address
// whole), one with a wrong password is refused; neither the display's message nor the session
// log nor the video log names the password: the address is named without it.
TEST_F(StreamFaults, AnAddressIsNamedWithoutItsPassword) {
  ASSERT_TRUE(qxtest::writeFile(release, "").size() > 0);
  const int port = serve(qxtest::media(QStringLiteral("clip.mkv")), QStringLiteral("auth"));
  ASSERT_GT(port, 0) << "the HTTP server did not start";
  const QString named = QStringLiteral("http://user@127.0.0.1:%1/film.mkv").arg(port);
  const struct {
    const char *password;
    bool plays;
  } cases[] = {{"secret", true}, {"guessed", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.password);
    useEngineSocket();
    log = enableSessionLog(xdg);
    QFile::remove(dataFile(QStringLiteral("QX_video.log")));
    QProcess *p = start({QStringLiteral("http://user:%1@127.0.0.1:%2/film.mkv").arg(QLatin1String(c.password)).arg(port)});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    if (c.plays) {
      EXPECT_TRUE(waitForPositionMoved(ipc, 30000)) << "the stream did not play with its password";
      EXPECT_GE(waitForLogLine(log, named), 0) << "the log does not name the address";
    } else {
      EXPECT_GE(waitForLogLine(log, QStringLiteral("OSD: Unable to open the file: ") + named, 0, 30000), 0)
          << "the message does not name the address without its password";
    }
    quit(p, w);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(sessionLogLines(log).join(u'\n').contains(QLatin1String(c.password))) << "the session log names the password";
    const QByteArray video = qxtest::readFile(dataFile(QStringLiteral("QX_video.log")));
    if (!c.plays) EXPECT_TRUE(video.contains(named.toUtf8())) << "the video log does not name the address";
    EXPECT_FALSE(video.contains(c.password)) << "the video log names the password";
  }
}

// While a stream that stalls waits for data, the display says so; once the data comes again it
// stops saying it and the stream plays on.
TEST_F(StreamFaults, TheDisplaySaysThatAStalledStreamWaits) {
  const QString media = patternClip(QStringLiteral("long.mkv"), 12);
  ASSERT_FALSE(media.isEmpty());
  QFile::remove(release);
  const int port = serve(media, QStringLiteral("stall"));
  ASSERT_GT(port, 0) << "the HTTP server did not start";
  useEngineSocket();
  QProcess *p = start({QStringLiteral("http://127.0.0.1:%1/long.mkv").arg(port)});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const int waits = waitForLogLine(log, QStringLiteral("Stream waits for data; OSD: ") + english(QStringLiteral("OSD.StreamWaiting")), 0, 60000);
  ASSERT_GE(waits, 0) << "the display never said that the stream waits";
  EXPECT_TRUE(mpvProperty(ipc, QStringLiteral("paused-for-cache")).toBool());
  EXPECT_LT(waitForLogLine(log, QStringLiteral("Stream plays again"), waits, 500), 0) << "said to play again while it still waits";
  const double stalledAt = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble();
  qxtest::writeFile(release, "go");
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Stream plays again"), waits, 30000), 0) << "the display still says that the stream waits";
  EXPECT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("time-pos")).toDouble() > stalledAt + 1; }, 30000))
      << "the stream did not play on";
  quit(p, w);
}

}  // namespace
