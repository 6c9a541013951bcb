/*
 * Keeps one subtitle list for the whole program and passes it to the reading and writing
 * functions; the pointer from LoadedSubtitles must not be kept across a load or a free.
 */
#include "subtitles/SubsAPI.h"

#include "subtitles/SubsRead.h"
#include "subtitles/SubsSave.h"

#include <memory>

namespace {
// Returned by reference, so that ReadSubtitles can replace the list itself.
std::unique_ptr<TSubtitles> &loaded() {
  static std::unique_ptr<TSubtitles> list;
  return list;
}
}  // namespace

TSubtitles *LoadedSubtitles() { return loaded().get(); }

bool LoadSubtitles(const QString &fileName, int format, bool append, bool offsetByLast) {
  if (!append) return ReadSubtitles(loaded(), fileName, format, false, true);
  return ReadSubtitles(loaded(), fileName, format, offsetByLast, false);
}

int DetectSubtitleFormat(const QString &fileName) {
  return CheckFormat(TSubtitleFile(fileName, true));
}

bool SaveSubtitles(const QString &fileName, int format, int first, int last) {
  return WriteSubtitles(loaded().get(), fileName, format, first, last);
}

void FreeLoadedSubtitles() { loaded().reset(); }
