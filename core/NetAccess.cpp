/*
 * Sends an HTTP POST over a blocking socket, directly or through a proxy, and separately looks for
 * a proxy in the settings of installed browsers. HttpPost picks the route, sends the request,
 * reads until the server closes the connection and lets ParseAnswer split off the body.
 * StartProxyProbe runs DetectProxy on a detached thread and stores what it finds in the shared
 * ProxyState, the type HttpPost consults when its caller passes one. HttpPost holds up its calling
 * thread while it waits.
 */
#include "core/NetAccess.h"

#include "core/HiddenIni.h"
#include "core/SessionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <thread>

namespace qx::net {

namespace {

struct Target {
  QString host;
  quint16 port = 80;
};

// Cuts at the last colon: "box:3128" gives box and 3128. A port that is no number or lies outside
// 1..65535 falls back to defaultPort with the host still cut, so "box:70000" gives box and the
// default.
Target splitHostPort(const QString &text, quint16 defaultPort) {
  Target t;
  const qsizetype colon = text.lastIndexOf(u':');
  bool ok = false;
  const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
  if (ok && port > 0 && port < 65536) {
    t.host = text.left(colon);
    t.port = quint16(port);
  } else {
    t.host = colon > 0 ? text.left(colon) : text;
    t.port = defaultPort;
  }
  return t;
}

// The proxy the system asks for this address: none, or host and port.
bool systemProxy(const QString &host, quint16 port, Target *proxy) {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(host);
  url.setPort(port);
  // The system lists proxies in order of preference. The first HTTP one is taken, a "no proxy"
  // entry ends the search, and other kinds are passed over because HttpPost only speaks the HTTP
  // proxy form. The output is written only when the result is true.
  for (const QNetworkProxy &p : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
    if (p.type() == QNetworkProxy::HttpProxy || p.type() == QNetworkProxy::HttpCachingProxy) {
      proxy->host = p.hostName();
      proxy->port = p.port() ? p.port() : 8080;
      return true;
    }
    if (p.type() == QNetworkProxy::NoProxy) return false;
  }
  return false;
}

void logLine(const QString &line) { LogMsgW(line); }

}  // namespace

Answer HttpPost(const QString &server, const QString &path, const QByteArray &body, const ProxyState *proxyState,
                const PostOptions &options) {
  Answer answer;
  const Target target = splitHostPort(server, 80);
  if (target.host.isEmpty()) return answer;
  Target via = target;
  bool throughProxy = false;
  // A proxy set in proxyState takes precedence, and the system is then not asked. An empty host or
  // "0" means a direct connection: "0:0" splits into host "0", so via goes back to the target.
  if (proxyState && proxyState->useProxy()) {
    via = splitHostPort(proxyState->address(), 80);
    throughProxy = !via.host.isEmpty() && via.host != QStringLiteral("0");
    if (!throughProxy) via = target;
  } else {
    throughProxy = systemProxy(target.host, target.port, &via);
  }
  const QString hostHeader =
      target.port == 80 ? target.host : target.host + u':' + QString::number(target.port);
  // A proxy needs the absolute URL in the request line to know where to forward; a server reached
  // directly gets the path alone.
  const QString requestTarget = throughProxy ? QStringLiteral("http://") + hostHeader + path : path;

  QByteArray request;
  // With HTTP/1.0 the server marks the end of the answer by closing the connection, which the read
  // loop below relies on, since it never looks at a Content-Length.
  request += "POST " + requestTarget.toUtf8() + " HTTP/1.0\r\n";
  request += "User-Agent: Velvane_mClient\r\n";
  request += "Host: " + hostHeader.toUtf8() + "\r\n";
  request += "Accept: text/*\r\n";
  request += "Pragma: no-cache\r\n";
  request += "Content-Type: application/x-www-form-urlencoded\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  request += "\r\n";
  request += body;

  QElapsedTimer clock;
  clock.start();
  // All waits share one time budget: with a timeout of 10000 ms and 3000 spent connecting, 7000
  // remain. It is clamped at 0 because Qt takes -1 as waiting without limit.
  auto left = [&] { return int(qMax<qint64>(0, options.timeoutMs - clock.elapsed())); };
  QTcpSocket socket;
  socket.connectToHost(via.host, via.port);
  if (!socket.waitForConnected(left())) {
    logLine(QStringLiteral("!HTTP: no connection to %1:%2 (%3)").arg(via.host).arg(via.port).arg(socket.errorString()));
    return answer;
  }
  socket.write(request);
  // write() only fills the socket's buffer, so the loop waits until the buffer has drained.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(left())) {
      logLine(QStringLiteral("!HTTP: sending failed (%1)").arg(socket.errorString()));
      return answer;
    }
  if (options.waitAfterSendMs > 0) QThread::msleep(qMin(options.waitAfterSendMs, left()));

  QByteArray raw;
  const qint64 cap = options.maxAnswerBytes + 64 * 1024;  // the body's cap plus room for headers
  bool closed = false;
  while (!closed) {
    // The connection state is tested only when nothing is buffered, so data that arrived before a
    // disconnect is still read.
    if (socket.bytesAvailable() == 0) {
      if (socket.state() != QAbstractSocket::ConnectedState) break;
      if (left() == 0) {
        logLine(QStringLiteral("!HTTP: no complete answer from %1 in time").arg(server));
        return answer;
      }
      // Waiting in slices of at most a second brings the state and the deadline up for checking
      // again.
      if (!socket.waitForReadyRead(qMin(left(), 1000))) {
        if (socket.state() != QAbstractSocket::ConnectedState) closed = true;
        continue;
      }
    }
    raw += socket.read(qMin<qint64>(socket.bytesAvailable(), 64 * 1024));
    if (raw.size() > cap) {
      logLine(QStringLiteral("!HTTP: answer from %1 longer than %2 bytes, dropped").arg(server).arg(options.maxAnswerBytes));
      return answer;
    }
  }
  // Picks up bytes that came in together with the disconnect; ParseAnswer then applies the exact
  // limit to the body.
  raw += socket.readAll();

  QByteArray content;
  if (!ParseAnswer(raw, options.maxAnswerBytes, &content, &answer.body)) {
    logLine(QStringLiteral("!HTTP: no valid answer from %1 (or longer than %2 bytes)").arg(server).arg(options.maxAnswerBytes));
    return answer;
  }
  answer.bytes = content;
  if (options.saveAsFile) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/qx-XXXXXX.jpg"));
    // The file has to outlive this function, so on success it stays on disk for the caller. If
    // saving fails it is removed and the answer still carries its bytes and text.
    file.setAutoRemove(false);
    if (file.open() && file.write(content) == content.size() && file.flush()) {
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      answer.savedFile = file.fileName();
    } else {
      logLine(QStringLiteral("!HTTP: answer not saved (%1)").arg(file.errorString()));
      file.remove();
    }
  }
  return answer;
}

bool ParseAnswer(const QByteArray &raw, qint64 maxBytes, QByteArray *content, QString *text) {
  const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
  // With 120 raw bytes and the blank line found at 96, the body is 120 - 96 - 4 = 20 bytes. A body
  // of exactly maxBytes passes, and on false neither output is touched.
  if (!raw.startsWith("HTTP/") || headerEnd < 0 || raw.size() - headerEnd - 4 > maxBytes) return false;
  *content = raw.mid(headerEnd + 4);
  // The text ends at the first zero byte, while content keeps every byte for binary answers.
  const qsizetype zero = content->indexOf('\0');
  *text = QString::fromUtf8(zero >= 0 ? content->left(zero) : *content);
  return true;
}

bool IsInternetConnected(const QString &routeTable) {
  QFile f(routeTable);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = f.readAll().split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].simplified().split(' ');
    // Iface Destination Gateway Flags ...: a default route that is up (flag 1).
    if (fields.size() >= 4 && fields[1] == "00000000" && (fields[3].toUInt(nullptr, 16) & 1u) &&
        fields[0] != "lo")
      return true;
  }
  return false;
}

QString FirefoxProxy(const QStringList &prefsLines) {
  QString host, port = QStringLiteral("0");
  bool hostFound = false, portFound = false;
  for (const QString &line : prefsLines) {
    // The host line names the key exactly; "network.proxy.http_port" must not count as it.
    if (!hostFound && line.contains(QStringLiteral("\"network.proxy.http\""))) {
      hostFound = true;
      const qsizetype a = line.indexOf(QStringLiteral("\", \""));
      // The offset 4 skips the quote, comma, space and quote between key and value, so a value of
      // "box" yields box; an empty value leaves host empty.
      const qsizetype b = line.indexOf(QStringLiteral("\")"), a >= 0 ? a + 4 : 0);
      if (a >= 0 && b > a + 4) host = line.mid(a + 4, b - a - 4);
    }
    if (!portFound && line.contains(QStringLiteral("\"network.proxy.http_port\""))) {
      portFound = true;
      const qsizetype a = line.indexOf(QStringLiteral(", "));
      const qsizetype b = line.indexOf(QStringLiteral(");"), a >= 0 ? a + 2 : 0);
      if (a >= 0 && b > a + 2) port = line.mid(a + 2, b - a - 2).trimmed();
    }
  }
  // Host box and port 3128 give "box:3128"; without a port line the result is "box:0".
  return host.isEmpty() ? QString() : host + u':' + port;
}

// Tries the sources in a fixed order and returns the first usable one: a default route means no
// proxy, then Opera, then Firefox. Empty means none was found. The probe calls it on its own
// thread, so log must be callable from there.
QString DetectProxy(const ProbeInputs &in, const std::function<void(const QString &)> &log) {
  if (IsInternetConnected(in.routeTable)) {
    log(QStringLiteral(" Internet Connection exists, no proxy needed"));
    return {};
  }
  const QString opera = in.home + QStringLiteral("/.opera/operaprefs.ini");
  if (QFile::exists(opera)) {
    HiddenIni ini;
    ini.Load(opera);
    if (ini.Value(QStringLiteral("Proxy"), QStringLiteral("Use HTTP"), QStringLiteral("0")) == QStringLiteral("1")) {
      const QString server = ini.Value(QStringLiteral("Proxy"), QStringLiteral("HTTP server"), QStringLiteral("0:0"));
      // The default port 0 exposes a server given without a port, which is rejected here; the
      // search then goes on to Firefox.
      const Target t = splitHostPort(server, 0);
      if (!t.host.isEmpty() && t.host != QStringLiteral("0") && t.port != 0) {
        log(QStringLiteral(" Opera Proxy Settings found"));
        return server;
      }
      log(QStringLiteral(" Opera Proxy Settings name no usable server: ") + server);
    }
  }
  const QString firefox = in.home + QStringLiteral("/.mozilla/firefox");
  HiddenIni profiles;
  profiles.Load(firefox + QStringLiteral("/profiles.ini"));
  const QString profile = profiles.Value(QStringLiteral("Profile0"), QStringLiteral("Path"), QStringLiteral("."));
  // "." is the fallback passed above, so it stands for a profiles.ini without a path for Profile0.
  if (profile != QStringLiteral(".")) {
    const QString dir = QDir::isAbsolutePath(profile) ? profile : firefox + u'/' + profile;
    QFile prefs(dir + QStringLiteral("/prefs.js"));
    if (prefs.open(QIODevice::ReadOnly) && prefs.size() < (8 << 20)) {
      const QString proxy = FirefoxProxy(QString::fromUtf8(prefs.readAll()).split(u'\n'));
      if (!proxy.isEmpty()) {
        log(QStringLiteral(" Mozilla Proxy Settings found"));
        return proxy;
      }
    }
  }
  return {};
}

Internet::Internet() : state_(std::make_shared<ProxyState>()) {}

void Internet::StartProxyProbe(const ProbeInputs &in) {
  // exchange returns the previous value, so only the first call starts a probe.
  if (started_.exchange(true)) return;
  LogMsg("Starting Auto Find Proxy Server");
  // The thread may outlive this object and the caller's inputs, so it holds copies of both the
  // shared pointer and in, and does not capture this.
  std::thread([state = state_, in] {
    const QString proxy = DetectProxy(in, [](const QString &line) { LogMsgW(line); });
    if (!proxy.isEmpty()) state->set(proxy);
  }).detach();
}

void Internet::StartProxyProbe() {
  ProbeInputs in;
  in.home = QDir::homePath();
  StartProxyProbe(in);
}

}  // namespace qx::net
