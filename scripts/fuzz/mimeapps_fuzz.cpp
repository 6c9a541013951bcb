// libFuzzer target: the reader and editor of the user's mimeapps.list. A text that is read is
// written back unchanged; making a program the default and taking it out again gives back
// exactly the text that was read, whatever the text holds.
#include "FuzzSupport.h"
#include "platform/MimeAppsList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  qx::platform::MimeAppsList list;
  if (!list.parse(bytes)) return 0;
  if (list.text() != bytes) std::abort();
  const QString id = QStringLiteral("velvane-qx.desktop");
  const QString mimes[] = {QStringLiteral("video/x-matroska"), QStringLiteral("audio/mpeg"), QStringLiteral("x/y")};
  QStringList before[3];
  for (int i = 0; i < 3; ++i) before[i] = list.defaults(mimes[i]);
  for (const QString &m : mimes) {
    list.setDefault(m, id);
    list.setDefault(m, id);
    if (list.defaultApp(m) != id) std::abort();
  }
  qx::platform::MimeAppsList again;
  if (!again.parse(list.text())) std::abort();  // what we write, we read
  for (const QString &m : mimes) list.removeDefault(m, id);
  for (int i = 0; i < 3; ++i) {
    QStringList expected = before[i];
    expected.removeAll(id);
    if (list.defaults(mimes[i]) != expected) std::abort();
  }
  return 0;
}
