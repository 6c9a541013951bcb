/*
 * Orders names by the value of their digit runs and decides whether two names belong together.
 * SimilarName tries NumberLike if asked, then TextSimilarity, then compares the StripDigits
 * results, and the first test that succeeds settles it. The functions keep no state between calls.
 */
#include "playlist/NameMatch.h"


#include <algorithm>
#include <vector>

int NaturalCompare(const QString &a, const QString &b) {
  // Runs of digits compare by value (leading zeros ignored), everything else by code unit,
  // letter case counting; a tie falls back to the ordinal comparison.
  auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a.at(i)) && isDigit(b.at(j))) {
      qsizetype ia = i, jb = j;
      while (ia < a.size() && a.at(ia) == u'0') ++ia;
      while (jb < b.size() && b.at(jb) == u'0') ++jb;
      qsizetype ea = ia, eb = jb;
      while (ea < a.size() && isDigit(a.at(ea))) ++ea;
      while (eb < b.size() && isDigit(b.at(eb))) ++eb;
      // With leading zeros skipped, the longer run is the larger number, so "9" sorts before "10"
      // and no run is converted to an integer that could overflow.
      if (ea - ia != eb - jb) return ea - ia < eb - jb ? -1 : 1;
      for (qsizetype k = 0; k < ea - ia; ++k)
        if (a.at(ia + k) != b.at(jb + k)) return a.at(ia + k) < b.at(jb + k) ? -1 : 1;
      i = ea;
      j = eb;
      continue;
    }
    if (a.at(i) != b.at(j)) return a.at(i) < b.at(j) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Reached by texts such as "a01" and "a1", equal in value but not in spelling; 0 is left for
  // identical texts.
  const int o = QString::compare(a, b, Qt::CaseSensitive);
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}

QString StripDigits(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c < u'0' || c > u'9') out += c;
  return out;
}

bool NumberLike(const QString &a, const QString &b) {
  if (b.isEmpty()) return false;
  bool matched = false;
  for (int i = 0; i < b.size(); ++i) {
    if (i >= a.size()) continue;
    const QChar ca = a.at(i).toUpper(), cb = b.at(i).toUpper();
    // The first difference decides: "Show 1" and "Show 2" pass, "Show A" and "Show 2" fail.
    if (ca != cb) return ca.isDigit() && cb.isDigit();
    if (matched && ca.isDigit()) return true;
    matched = true;
  }
  return matched;
}

double TextSimilarity(const QString &a, const QString &b) {
  // Q(j, i) is the longest common subsequence score with mismatches counted against it; the
  // result is Q(n, m) over the total length, in per cent.
  const int m = a.size(), n = b.size();
  if (m + n == 0) return 0;
  std::vector<int> pPrev(size_t(m) + 1, 0), qPrev(size_t(m) + 1, -1), pCur(size_t(m) + 1),
      qCur(size_t(m) + 1);
  qPrev[0] = 0;
  for (int j = 1; j <= n; ++j) {
    pCur[0] = 0;
    qCur[0] = -1;
    for (int i = 1; i <= m; ++i) {
      const bool e = a.at(i - 1) == b.at(j - 1);
      pCur[size_t(i)] = std::max({e ? qPrev[size_t(i - 1)] + 1 : pPrev[size_t(i - 1)],
                                  pPrev[size_t(i)], pCur[size_t(i - 1)]});
      // P carries a score past mismatches free and Q takes one off P, so a whole run of mismatches
      // costs one point. Identical texts reach only 50: "ab" with itself gives 2 / 4.
      qCur[size_t(i)] = std::max({e ? qPrev[size_t(i - 1)] + 1 : pPrev[size_t(i - 1)] - 1,
                                  pPrev[size_t(i)] - 1, pCur[size_t(i - 1)] - 1});
    }
    std::swap(pPrev, pCur);
    std::swap(qPrev, qCur);
  }
  // The swap left the last row in qPrev. If just one text is empty the result is negative.
  return double(qPrev[size_t(m)]) / double(m + n) * 100.0;
}

bool SimilarName(const QString &candidate, const QString &name, bool numberSearch) {
  if (numberSearch && NumberLike(candidate, name)) return true;
  if (TextSimilarity(candidate, name) > 25) return true;
  // Names made only of digits, such as "1" and "22", match here because both become empty.
  return StripDigits(candidate) == StripDigits(name);
}
