// Time texts, list growth and the line list of subtitle files.
#include "subtitles/SubsFile.h"
#include "subtitles/SubsFuncs.h"
#include "TestEnv.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// An expected value of -1 means the text is refused.
struct ParseCase { const char *text; int ms; };

TEST(SubtitleTime, ParsesAndRejects) {
  // Fractions of one to three digits are scaled, so .5 is 500 ms and .45 is 450, but four digits
  // count as plain milliseconds: .1234 gives 1234. With two fields only the hours count, so 12:34
  // is 12 h = 43200000 ms. A fourth field after a colon acts as the fraction. An empty first or
  // last field, a lone number and hours too large for an int are refused.
  const ParseCase cases[] = {
      {"0:00:01.5", 1500},       {"1:02:03.45", 3723450}, {"01:02:03,456", 3723456},
      {"12:34", 43200000},       {"1:02:03", 3723000},    {"1:2:3:4", 3723400},
      {"1:02:03.4:5", 3723000},  {"0:00:00.1234", 1234},  {"00;00;02;000", 2000},
      {":12", -1},               {"12:", -1},             {"1h02", -1},
      {"", -1},                  {"12", -1},              {"99999999:00:00.00", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(ParseSubtitleTime(QString::fromLatin1(c.text)), c.ms) << c.text;
}

TEST(SubtitleTime, ShapeOfTexts) {
  // Mask letters stand for digits, other characters must match exactly, and so must the length:
  // 10:00:01.00 is one character too long for a single h.
  EXPECT_TRUE(IsSameTimeShape("0:00:01.00", "h:mm:ss.zz"));
  EXPECT_FALSE(IsSameTimeShape("10:00:01.00", "h:mm:ss.zz"));
  EXPECT_FALSE(IsSameTimeShape("00:00:01.00", "h:mm:ss.zz"));
  EXPECT_TRUE(IsSameTimeShape("00:00:01,000", "hh:mm:ss,zzz"));
  EXPECT_FALSE(IsSameTimeShape("00:00:01.000", "hh:mm:ss,zzz"));
  EXPECT_FALSE(IsSameTimeShape("ab:cd:ef,ghi", "hh:mm:ss,zzz"));
}

TEST(SubtitleTime, FormatsAfterMask) {
  // The number of z letters sets the precision: of 456 ms, zz shows 45 and zzz shows 456.
  EXPECT_EQ(FormatSubtitleTime(3723456, "h:mm:ss.zz"), "1:02:03.45");
  EXPECT_EQ(FormatSubtitleTime(3723456, "hh:mm:ss,zzz"), "01:02:03,456");
  // Negative times are written as zero, unlike GridTimeText, which keeps the sign.
  EXPECT_EQ(FormatSubtitleTime(-20, "h:mm:ss.zz"), "0:00:00.00");
  // A single h is a minimum width, so ten hours still come out whole.
  EXPECT_EQ(FormatSubtitleTime(36000000, "h:mm:ss.zz"), "10:00:00.00");
  EXPECT_EQ(FormatSubtitleTime(5, "hh:mm:ss,zzz"), "00:00:00,005");
  EXPECT_EQ(FormatSubtitleTime(1999, "h:mm:ss.zz"), "0:00:01.99");  // truncated, not rounded
  EXPECT_EQ(FormatSubtitleTime(3723456, "mm:ss"), "62:03");         // hours fold into minutes
}

TEST(SubtitleText, SmallRoutines) {
  // Matches do not overlap: aaaaa holds aa at 0 and at 2, and the last letter is left over.
  EXPECT_EQ(CountSubstr("aa", "aaaaa"), 2);
  EXPECT_EQ(CountSubstr("", "abc"), 0);
  EXPECT_TRUE(IsDigits("2012"));
  EXPECT_FALSE(IsDigits(""));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_EQ(PadLeft("7", '0', 3), "007");
  EXPECT_EQ(PadLeft("1234", '0', 3), "1234");
  // CR LF is replaced as one break and a lone LF too, but a lone CR is kept.
  EXPECT_EQ(ReplaceLineBreaks("a\r\nb\rc\nd", "\\N"), "a\\Nb\rc\nd");
  EXPECT_EQ(ReplaceText("Hi THERE there", "there", "you"), "Hi you you");
}

TEST(SubtitleLists, GrowByTheRule) {
  TSubtitles list;
  EXPECT_EQ(list.Format, sfUnknown);
  std::vector<int> seen;
  for (int i = 0; i < 77; ++i) {
    list.Add(i, i, "x", false);
    // Notes a capacity only when it changes, so the vector is the growth sequence. Steps are 4 up
    // to 12, then 16 up to 76, then a quarter of the size: the 77th item forces 76 + 19 = 95.
    if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
}

TEST(SubtitleLists, CheckedAddAndIndexRule) {
  TSubtitles list;
  // The last argument turns on the checks. With it, a stop before the start or a blank text is
  // refused with -1, while equal times pass. Without it any values are stored, and the result is
  // the new index.
  EXPECT_EQ(list.Add(2000, 1000, "x", true), -1);
  EXPECT_EQ(list.Add(1000, 2000, "  ", true), -1);
  EXPECT_EQ(list.Add(1000, 1000, "x", true), 0);
  EXPECT_EQ(list.Add(2000, 1000, "x", false), 1);
  EXPECT_EQ(list.Add(-1, 1000, "y", false), 2);
  EXPECT_FALSE(list.Insert(0, -1, 1000, "y", true));
  TSubtitleItem item{"keep", 7, 8};
  // An index outside the list returns false and leaves the caller's item as it was, which the text
  // check below confirms.
  EXPECT_FALSE(list.GetItem(list.Count(), item));
  EXPECT_FALSE(list.GetItem(-1, item));
  EXPECT_EQ(item.Text, "keep");
  list.SetText(99, "nothing");
  EXPECT_EQ(list.Count(), 3);
}

TEST(SubtitleFileLines, TrimSplitAndSave) {
  TSubtitleFile lines;
  // Mixes CR LF, a lone CR and a lone LF. Each ends a line, the empty line is dropped, and GetText
  // writes CR LF after each line, the last included.
  lines.SetText("a\r\n\r\nb\rc\n");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Line(0), "a");
  EXPECT_EQ(lines.Line(1), "b");
  EXPECT_EQ(lines.Line(2), "c");
  EXPECT_EQ(lines.GetText(), "a\r\nb\r\nc\r\n");

  const QString dir = qxtest::freshDir();
  const QString path = qxtest::writeFile(dir + "/blank.txt", "x\r\n   \r\ny\r\n");
  // The second argument drops blank lines: true leaves x and y, false also keeps the line of three
  // spaces as it is.
  TSubtitleFile trimmed(path, true), kept(path, false);
  EXPECT_EQ(trimmed.Count(), 2);
  ASSERT_EQ(kept.Count(), 3);
  EXPECT_EQ(kept.Line(1), "   ");

  // An empty list leaves an existing file untouched.
  TSubtitleFile empty;
  EXPECT_TRUE(empty.SaveToFile(path));
  EXPECT_EQ(qxtest::readFile(path), QByteArray("x\r\n   \r\ny\r\n"));

  QString out = "unchanged";
  EXPECT_FALSE(kept.GetLine(3, out));
  EXPECT_FALSE(kept.GetLine(-1, out));
  EXPECT_EQ(out, "unchanged");
}

// A byte-order mark decides; else UTF-8 when valid; else the user's code page (Windows-1251 for a
// Russian user, Windows-1252 for a French one). The encoding found is kept for the save.
TEST(SubtitleFileLines, DecodesEncodings) {
  using K = qx::platform::TextEncoding::Kind;
  const QString dir = qxtest::freshDir();
  const QString text = QString::fromUtf8("Привет\nмир");
  // Each case sets the user's language, so the code page used as a last resort is known. The UTF-8
  // cases run under French to show that valid UTF-8 wins over the code page. The UTF-16 bytes are
  // copied from the string's memory, which is little-endian only on a little-endian machine. The
  // last case breaks its lines with a lone CR.
  struct Case {
    const char *name;
    const char *locale;
    QByteArray bytes;
    QStringList lines;
    qx::platform::TextEncoding encoding;
  } cases[] = {
      {"utf8", "fr_FR.UTF-8", text.toUtf8(), {"Привет", "мир"}, {K::Utf8, false, {}}},
      {"utf8bom", "fr_FR.UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), {"Привет", "мир"}, {K::Utf8, true, {}}},
      {"utf16le", "fr_FR.UTF-8", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
       {"Привет", "мир"}, {K::Utf16LE, true, {}}},
      {"cp1251", "ru_RU.UTF-8", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\n\xEC\xE8\xF0"), {"Привет", "мир"},
       {K::CodePage, false, "windows-1251"}},
      {"cp1252", "fr_FR.UTF-8", QByteArray("\xC9t\xE9\r\xC0 bient\xF4t"), {"Été", "À bientôt"}, {K::CodePage, false, "windows-1252"}},
  };
  for (const auto &c : cases) {
    // Must be set before the file is read, and lasts for this case only.
    qxtest::ScopedEnvironment env(qxtest::userLanguage(c.locale));
    TSubtitleFile lines(qxtest::writeFile(dir + "/" + c.name, c.bytes), true);
    EXPECT_EQ(QStringList(lines.GetText().split("\r\n", Qt::SkipEmptyParts)), c.lines) << c.name;
    EXPECT_EQ(lines.Encoding(), c.encoding) << c.name;
  }
}

}  // namespace
