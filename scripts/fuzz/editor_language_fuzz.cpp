// libFuzzer target: the skin editor's language files: decoding and the key table.
#include "FuzzSupport.h"
#include "skineditor/Lng.h"

#include <cstdlib>

using qx::skineditor::TLng;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::WriteScratch(QStringLiteral("Langs/Fuzz.txt"), fuzz::Bytes(data, size));
  TLng lng(fuzz::ScratchDir() + QStringLiteral("/Langs"));
  bool notified = false;
  lng.Load(QStringLiteral("fuzz"), [&](const QString &) { notified = true; });
  if (notified) std::abort();  // the file is there: it is read, whatever it holds
  lng.get(QStringLiteral("Error.BadQXS"));
  lng.get(QString());
  return 0;
}
