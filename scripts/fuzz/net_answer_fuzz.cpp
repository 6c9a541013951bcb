// libFuzzer target: what the internet client reads from outside: a server's answer (split into
// body and text), and a browser's proxy settings ("prefs.js" lines, "operaprefs.ini").
#include "FuzzSupport.h"
#include "core/HiddenIni.h"
#include "core/NetAccess.h"

#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  QByteArray content;
  QString text;
  if (qx::net::ParseAnswer(bytes, 4096, &content, &text)) {
    if (content.size() > 4096) std::abort();  // the cap holds
    if (text.size() > content.size()) std::abort();
  }
  const QString decoded = QString::fromUtf8(bytes);
  qx::net::FirefoxProxy(decoded.split(u'\n'));
  const HiddenIni opera = HiddenIni::FromBytes(bytes);
  opera.Value(QStringLiteral("Proxy"), QStringLiteral("HTTP server"), QStringLiteral("0:0"));
  return 0;
}
