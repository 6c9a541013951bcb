// libFuzzer target: a plain ".lst" list as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start).
#include "FuzzSupport.h"
#include "PlaylistFuzzHost.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzz::PlaylistFuzzHost host;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.lst"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromLST(file)) std::abort();  // an existing file is always read
  list.TotalDuration();
  return 0;
}
