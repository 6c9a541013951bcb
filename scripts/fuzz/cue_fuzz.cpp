// libFuzzer target: a CUE sheet as a listed playlist file is read (entries taken as listed, as
// the kept playlist is read at start), beside two audio files its FILE lines may name. Every
// entry's bookmarks stay ordered and bounded.
#include "FuzzSupport.h"
#include "PlaylistFuzzHost.h"
#include "playlist/ForeignLists.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzz::PlaylistFuzzHost host;
  static const bool media = [] {
    fuzz::WriteScratch(QStringLiteral("a.flac"), "x");
    fuzz::WriteScratch(QStringLiteral("b b.wav"), "x");
    return true;
  }();
  (void)media;
  const QString file = fuzz::WriteScratch(QStringLiteral("in.cue"), fuzz::Bytes(data, size));
  TPlayList list(host, nullptr);
  if (!list.AddFromCUE(file)) std::abort();  // an existing file is always read
  for (int i = 0; i < list.Count(); ++i) {
    const auto &marks = list.Entries.At(i)->Bookmarks;
    if (int(marks.size()) > qx::playlist::kMaxCueTracks) std::abort();
    for (size_t k = 1; k < marks.size(); ++k)
      if (marks[k].Time < marks[k - 1].Time) std::abort();
  }
  return 0;
}
