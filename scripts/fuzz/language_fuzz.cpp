// libFuzzer target: the player's language files: decoding (byte-order mark, UTF-8 or the
// Windows-1251 fallback) and the key table built from the lines.
#include "FuzzSupport.h"
#include "core/LanguageManager.h"
#include "platform/Files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString file = fuzz::WriteScratch(QStringLiteral("Langs/Fuzz.txt"), fuzz::Bytes(data, size));
  CLanguageManager lang;
  try {
    lang.LoadFile(file);
  } catch (const CLanguageManager::LoadError &) {
    return 0;
  }
  // Every line with a key gives a value through its key, and an ASCII key in any letter case.
  for (const QString &line : lang.Lines()) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq);
    bool ascii = true;
    for (QChar c : key) ascii = ascii && c.unicode() < 128;
    if (!lang.Contains(key) || (ascii && !lang.Contains(key.toUpper()))) std::abort();
  }
  lang.Get(QStringLiteral("Error.CantOpen"));
  CLanguageManager::FindLanguageFile(QStringLiteral("fuzz"), fuzz::ScratchDir() + QStringLiteral("/Langs"));
  return 0;
}
