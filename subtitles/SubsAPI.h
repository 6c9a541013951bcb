#pragma once
// The entry points through which the subtitle windows load, recognise and save subtitle files.
// They work on one list, LoadedSubtitles (GUI thread only).
#include "subtitles/SubsFile.h"

// The loaded list; null before the first load and after a fresh load that read nothing.
TSubtitles *LoadedSubtitles();

// Without `append` the old list is dropped first; with it the file's items are added (their
// times continue after the last item when `offsetByLast`). A failed append keeps the list.
// `format` 0 or 255 asks for detection.
bool LoadSubtitles(const QString &fileName, int format, bool append, bool offsetByLast);
// 0 for a file that is missing or not recognised, else 1..4.
int DetectSubtitleFormat(const QString &fileName);
// Writes items first..last (-1 for the ends) of the loaded list.
bool SaveSubtitles(const QString &fileName, int format, int first, int last);
// Drops the loaded list.
void FreeLoadedSubtitles();
