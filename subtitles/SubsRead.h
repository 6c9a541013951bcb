#pragma once
// Recognising the four subtitle formats and reading their timed texts into a TSubtitles list.
// Readers take what they understand and pass over the rest; a file is rejected only when no
// item at all could be read from it.
#include "subtitles/SubsFile.h"

#include <memory>

// The format of the (trimmed) lines: the first line that looks like a timed entry decides;
// within one line ASS beats SubRip beats SSA beats SAMI. 0 when nothing matches.
int CheckFormat(const TSubtitleFile &lines);

// Each reader adds its items with `offset` added to both times and returns true when the list
// holds at least one item afterwards.
bool ReadASS(TSubtitles &list, const TSubtitleFile &lines, int offset);
bool ReadSSA(TSubtitles &list, const TSubtitleFile &lines, int offset);
bool ReadSubRip(TSubtitles &list, const TSubtitleFile &lines, int offset);
bool ReadSAMI(TSubtitles &list, const TSubtitleFile &lines, int offset);

// Reads one file into `list` (created when null). `format` 0 or >= 128 asks for detection.
// With `offsetByLast` the times continue after the last item already in the list. With
// `clearFirst` the old list is dropped first. When nothing could be read: a fresh load leaves
// `list` null; an append leaves the items that were already there untouched.
bool ReadSubtitles(std::unique_ptr<TSubtitles> &list, const QString &fileName, int format,
                   bool offsetByLast, bool clearFirst);
