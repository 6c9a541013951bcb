#pragma once
// The player's own use of the internet: an HTTP/1.0 POST of a form-urlencoded body (the about
// box's feedback form and its check picture) and a one-time probe for a proxy.
//
// HttpPost is a small blocking client over QTcpSocket, run on the caller's thread (a worker
// thread for the picture). It sends exactly
//   POST <path> HTTP/1.0 / User-Agent: Velvane_mClient / Host / Accept: text/* /
//   Pragma: no-cache / Content-Type: application/x-www-form-urlencoded / Content-Length
// and reads the answer until the server closes. The answer is capped (a longer one is a
// failure) and the whole exchange times out; any failure gives an empty answer and a log line.
// The text form of the body ends at its first zero byte; a saved answer keeps every byte and
// goes to a new private file (mode 0600) in the temporary folder.
//
// Proxy: with `useProxy` the request goes to the proxy "host:port" with an absolute address.
// Without it, the system's proxy applies: the environment (http_proxy, no_proxy) and, on a
// desktop, its proxy settings (as Qt reads them). The probe (ProxyProbe::Run) sets the proxy
// from other browsers' settings files only when the machine has no internet connection of
// its own (no default route).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qx::net {

struct Answer {
  QString body;       // the answer body as text, up to its first zero byte
  QString savedFile;  // set only when the answer was saved
  QByteArray bytes;   // the answer body's bytes (a picture is decoded from these)
};

struct PostOptions {
  bool saveAsFile = false;
  int timeoutMs = 20000;           // the whole exchange
  qint64 maxAnswerBytes = 4 << 20; // a longer answer is dropped
  int waitAfterSendMs = 500;
};

// The proxy that the probe found; shared by the requests of the process.
class ProxyState {
 public:
  void set(const QString &address) {
    std::lock_guard<std::mutex> l(m_);
    address_ = address;
  }
  QString address() const {
    std::lock_guard<std::mutex> l(m_);
    return address_;
  }
  bool useProxy() const { return !address().isEmpty(); }

 private:
  mutable std::mutex m_;
  QString address_;
};

// `server` is a host name, optionally with ":port" (80 when none).
Answer HttpPost(const QString &server, const QString &path, const QByteArray &body,
                const ProxyState *proxy = nullptr, const PostOptions &options = {});

// Splits a whole answer as read from the server: false when it is no HTTP answer or its body is
// longer than `maxBytes`; else the body's bytes and its text form (up to the first zero byte).
bool ParseAnswer(const QByteArray &raw, qint64 maxBytes, QByteArray *content, QString *text);

// True when the machine has a default route (its own way to the internet). `routeTable`
// names the kernel's route table (tests give their own).
bool IsInternetConnected(const QString &routeTable = QStringLiteral("/proc/net/route"));

struct ProbeInputs {
  QString routeTable = QStringLiteral("/proc/net/route");
  QString home;  // the user's home folder: ".opera/operaprefs.ini", ".mozilla/firefox/profiles.ini"
};

// The probe: decides the proxy once. Logs what it found through `log`.
QString DetectProxy(const ProbeInputs &in, const std::function<void(const QString &)> &log);

// The host and port of a Firefox "prefs.js" ("host:port"); empty when it names no proxy host.
QString FirefoxProxy(const QStringList &prefsLines);

// The process's internet access: the proxy state and the probe that sets it. One per process,
// held by whoever owns the about box and the address dialog; each starts the probe when it
// first shows.
class Internet {
 public:
  Internet();
  // Runs the probe on a worker thread the first time; later calls do nothing. The thread is
  // not joined: it only writes the shared proxy state and the session log.
  void StartProxyProbe(const ProbeInputs &in);
  void StartProxyProbe();  // with the machine's route table and the user's home folder
  bool ProbeStarted() const { return started_; }
  // The proxy for HttpPost (empty until the probe found one).
  const ProxyState *Proxy() const { return state_.get(); }

 private:
  std::shared_ptr<ProxyState> state_;
  std::atomic<bool> started_{false};
};

}  // namespace qx::net
