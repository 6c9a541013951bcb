// libFuzzer target: the per-file settings store "ms.xml" read from a file, its values looked
// up, a value set, the store saved under its cap and read back.
#include "FuzzSupport.h"
#include "playback/MediaSettings.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString file = fuzz::WriteScratch(QStringLiteral("ms.xml"), fuzz::Bytes(data, size));
  QFile::remove(file + QStringLiteral(".bad"));
  TMediaSettings store(file, [] { return 16; }, [] { return false; });
  store.Load();
  const QString key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  for (const char *attribute : {"PlayPos", "BCS", "Zoom", "AR", "SoundDelay", "SoundStream", "SubsStream", "Duration"})
    store.Value(key, attribute);
  store.SetPlayPos(key, 12345);
  store.SetZoom(key, QStringLiteral("100,100"));
  store.FindOrAddNode(QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
  if (!store.Save()) return 0;
  if (store.Count() > 16) std::abort();  // the cap holds
  // What it writes, it reads: the values set above come back. (Stray text in a damaged file
  // may be merged on the way, so the number of nodes is not compared.)
  TMediaSettings back(file, [] { return 16; }, [] { return false; });
  back.Load();
  for (const char *attribute : {"PlayPos", "Zoom"})
    if (back.Value(key, attribute) != store.Value(key, attribute)) std::abort();
  return 0;
}
