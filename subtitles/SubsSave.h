#pragma once
// Writing a subtitle list as ASS, SSA, SubRip or SAMI in a fixed house style (one "Default"
// style), each line ended by CR LF, in the list's encoding (that of the file it was read from:
// its byte-order mark kept, 8-bit text in the code page it was read in; UTF-8 without a
// byte-order mark for a new list).
#include "subtitles/SubsFile.h"

#include <QStringList>

// The file lines of items first..last (inclusive, list order) in each format.
QStringList BuildASS(const TSubtitles &list, int first, int last);
QStringList BuildSSA(const TSubtitles &list, int first, int last);
QStringList BuildSubRip(const TSubtitles &list, int first, int last);
QStringList BuildSAMI(const TSubtitles &list, int first, int last);

// Writes items first..last (-1: from the first / to the last) in `format` (1..4). False, with
// the file untouched, for a null or empty list, an existing read-only file, another format, or
// a file that cannot be written; an existing file is replaced atomically.
bool WriteSubtitles(const TSubtitles *list, const QString &fileName, int format, int first,
                    int last);
