// libFuzzer target: the description of an icon pack (an XML file beside the program's icon
// packs). Any text gives a list, never a crash; every index looked up from it is a number.
#include "FuzzSupport.h"
#include "options/IconPack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const qx::options::IconPackInfo info = qx::options::IconPack::parse(fuzz::Bytes(data, size));
  for (const auto &entry : info.indexes)
    for (const char *type : {"V", "A", "P", ""})
      (void)qx::options::IconPack::iconIndex(entry.first, QString::fromLatin1(type), info);
  return 0;
}
