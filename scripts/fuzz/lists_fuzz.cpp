// libFuzzer target: the small text lists (the recent-folder list "LP.txt", a skin's
// "SkinInfo.txt"): decoding (byte-order mark, UTF-8 or the Windows-1251 fallback) and
// splitting into lines, and the "name=value" reading of a skin's information lines.
#include "FuzzSupport.h"
#include "platform/Files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  const QStringList lines = qx::platform::readTextLines(bytes);
  for (const QString &line : lines) {
    if (line.isEmpty() || line.contains(QLatin1Char('\n'))) std::abort();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) (void)(line.left(eq).trimmed().compare(QLatin1String("SkinTitle"), Qt::CaseInsensitive) + line.mid(eq + 1).trimmed().size());
  }
  qx::platform::encodeWindows1251(qx::platform::decodeWindows1251(bytes));
  return 0;
}
