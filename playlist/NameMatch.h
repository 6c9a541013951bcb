#pragma once
// Name comparisons of the playlist: natural order and the tests that find files of a series.
#include <QString>

// Natural order: runs of digits compare by their value ("S1E10" before "S10E1", "Episode 9"
// before "Episode 10"); names equal in that order fall back to the ordinal comparison of the
// texts. Result -1, 0 or 1.
int NaturalCompare(const QString &a, const QString &b);
// The text without its digits.
QString StripDigits(const QString &text);
// Whether `a` looks like `b` up to a differing number (see the similar-file search).
bool NumberLike(const QString &a, const QString &b);
// Similarity of two names in per cent (longest common subsequence over the total length).
double TextSimilarity(const QString &a, const QString &b);
// Whether `candidate` belongs to the series of `name`: NumberLike (when `numberSearch`), a
// similarity above 25 %, or equal texts without digits.
bool SimilarName(const QString &candidate, const QString &name, bool numberSearch);
