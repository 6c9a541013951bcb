// libFuzzer target: the own playlist format ".qxp" as the kept playlist is read at start
// (entries taken as listed, no file looked at). What the reader accepted must be written and
// read back with the same entries.
#include "FuzzSupport.h"
#include "PlaylistFuzzHost.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzz::PlaylistFuzzHost host;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.qxp"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromQXP(file)) return 0;
  list.PlayingIndex();
  list.TotalDuration();
  const QString out = fuzz::ScratchDir() + QStringLiteral("/out.qxp");
  if (!list.SaveToQXP(out)) std::abort();
  TPlayList back(host, nullptr);
  if (!back.AddFromQXP(out) || back.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (back.Entries.At(i)->FullPath != list.Entries.At(i)->FullPath) std::abort();
  return 0;
}
