// libFuzzer target: a PLS list as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start). What the reader accepted is written as PLS and read
// back with the same entries.
#include "FuzzSupport.h"
#include "PlaylistFuzzHost.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzz::PlaylistFuzzHost host;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.pls"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromPLS(file)) std::abort();  // an existing file is always read
  const QString out = fuzz::ScratchDir() + QStringLiteral("/out/list.pls");
  QDir().mkpath(QFileInfo(out).absolutePath());
  if (!list.SaveToPLS(out)) std::abort();
  TPlayList back(host, nullptr);
  if (!back.AddFromPLS(out) || back.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (!fuzz::SamePath(back.Entries.At(i)->FullPath, list.Entries.At(i)->FullPath)) std::abort();
  return 0;
}
