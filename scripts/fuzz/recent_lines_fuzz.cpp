// libFuzzer target: the recent-folder file "LP.txt" as the open windows read it: a bounded
// number of lines, none with a control character.
#include "FuzzSupport.h"
#include "openwindows/RecentFolders.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QStringList lines = RecentFileLines(fuzz::Bytes(data, size));
  if (lines.size() > TRecentFolders::kMaxFileLines) std::abort();
  for (const QString &line : lines)
    for (QChar c : line)
      if (c.unicode() < 32 && c != u'\t') std::abort();
  return 0;
}
