// Format detection and the four readers, including broken and hostile files.
#include "subtitles/SubsAPI.h"
#include "subtitles/SubsRead.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The folder is created on the first call and shared by the tests here, so a name used twice
// overwrites the earlier file.
QString put(const QString &name, const QByteArray &bytes) {
  static const QString dir = qxtest::freshDir("subs");
  return qxtest::writeFile(dir + "/" + name, bytes);
}

// With the default 255 the reader finds the format itself. The result of ReadSubtitles is not
// checked here; a failed read shows as a null pointer.
std::unique_ptr<TSubtitles> read(const QString &path, int format = 255) {
  std::unique_ptr<TSubtitles> list;
  ReadSubtitles(list, path, format, false, true);
  return list;
}

// The first event has a comma and both break marks in its text, the second only spaces.
const QByteArray kAss =
    "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[Events]\r\n"
    "Format: Layer, Start, End, Style, Actor, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0000,0000,0000,,{\\i1}One, two\\Nthree\\nfour\r\n"
    "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0000,0000,0000,,   \r\n";

TEST(SubtitleDetect, TableOfFiles) {
  // The content decides, not the extension: garbage.srt and empty.srt have no format, and
  // comment.ass is SSA because a Comment line comes first. The time shape is strict, too: ASS
  // wants a one-digit hour and SubRip two digits, so twodigit.ass and onedigit.srt are refused.
  struct Case { const char *name; QByteArray bytes; int format; } cases[] = {
      {"a.ass", kAss, sfASS},
      {"twodigit.ass", "Dialogue: 0,00:00:01.00,00:00:02.00,Default,,0,0,0,,x\n", sfNone},
      {"comment.ass", "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,c\n"
                      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,d\n", sfSSA},
      {"a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n", sfSubRip},
      {"onedigit.srt", "1\n0:00:01,000 --> 0:00:02,000\nHi\n", sfNone},
      {"a.ssa", "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,NTP,0,0,0,!Effect,x\n", sfSSA},
      {"a.smi", "<SAMI>\n<BODY>\n", sfSAMI},
      {"garbage.srt", QByteArray(4096, '\x01'), sfNone},
      {"empty.srt", "", sfNone},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DetectSubtitleFormat(put(c.name, c.bytes)), c.format) << c.name;
  // The added ending names a file that does not exist; it is answered like an unknown format.
  EXPECT_EQ(DetectSubtitleFormat(put("x", "") + ".missing"), sfNone);
}

TEST(SubtitleRead, AssEventsKeepMarkupAndSplitLines) {
  auto list = read(put("events.ass", kAss));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Format, sfASS);
  ASSERT_EQ(list->Count(), 1);  // the blank-text event is dropped
  EXPECT_EQ(list->At(0).Start, 1000);
  EXPECT_EQ(list->At(0).Stop, 2500);
  // Text is the last field, so its comma does not split it; \N and \n both become CR LF, and the
  // override tag stays in.
  EXPECT_EQ(list->At(0).Text, "{\\i1}One, two\r\nthree\r\nfour");
  // A finished read leaves no spare room in the list.
  EXPECT_EQ(list->Capacity(), list->Count());
}

TEST(SubtitleRead, CommentFirstAssIsReadAsSsaWithComments) {
  auto list = read(put("c.ass", "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,c\n"
                                "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,d\n"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Format, sfSSA);
  // Read as SSA, the Comment line yields a cue just as the Dialogue line does.
  EXPECT_EQ(list->Count(), 2);
}

TEST(SubtitleRead, SubRipBlocks) {
  // Cue 3 has no text and is dropped, so index 2 below is the fourth block. That block separates
  // the milliseconds with a dot and a semicolon, which are accepted like the comma.
  const QByteArray srt =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Line one</i>\r\nLine two\r\n\r\n"
      "2\r\n00:00:05,000 --> 00:00:06,000\r\nIn the year\r\n2012\r\n\r\n"
      "3\r\n00:00:07,000 --> 00:00:08,000\r\n\r\n"
      "4\r\n00:00:09.000 --> 00:00:10;500\r\nLast\r\n";
  auto list = read(put("blocks.srt", srt));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->At(0).Text, "<i>Line one</i>\r\nLine two");
  // A line of digits inside a cue is text, not the next counter.
  EXPECT_EQ(list->At(1).Text, "In the year\r\n2012");
  EXPECT_EQ(list->At(2).Start, 9000);
  EXPECT_EQ(list->At(2).Stop, 10500);
}

TEST(SubtitleRead, LineEndsAndMissingBlankLines) {
  // Lines end in a lone CR and no blank line parts the cues, so the counter 2 follows the text A
  // directly. Here a time line comes after the digits, unlike 2012 above, and a new cue begins.
  const QByteArray body = "1\r00:00:01,000 --> 00:00:02,000\rA\r2\r00:00:03,000 --> 00:00:04,000\rB\r";
  auto list = read(put("cr.srt", body));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->At(1).Text, "B");
}

TEST(SubtitleRead, ForcedFormatThatDoesNotFitFails) {
  // The same bytes fail as SubRip and pass as ASS, so a forced format replaces detection and is
  // not just a hint.
  EXPECT_FALSE(read(put("forced.ass", kAss), sfSubRip));
  EXPECT_TRUE(read(put("forced2.ass", kAss), sfASS));
}

TEST(SubtitleRead, SamiBody) {
  // A cue stops where the next SYNC starts: Hello runs from 1000 to 3000 and Tail from 5000 to
  // 9000. A paragraph holding only &nbsp; ends the cue before it and adds none, so four SYNC marks
  // give two cues. The style block in the head must not leak into the text.
  const QByteArray smi =
      "<SAMI><HEAD><STYLE><!-- P {color: red;} --></STYLE></HEAD><BODY>\n"
      "<SYNC START=1000><P CLASS=ENCC>Hello<br>world &quot;x&quot;\n"
      "<SYNC START=\"3000\"><P CLASS=ENCC>&nbsp;\n"
      "<SYNC START=5000 end=1><P>Tail\n"
      "<SYNC START=9000><P>&nbsp;\n"
      "</BODY></SAMI>\n";
  auto list = read(put("a.smi", smi));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Format, sfSAMI);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->At(0).Start, 1000);
  EXPECT_EQ(list->At(0).Stop, 3000);
  EXPECT_EQ(list->At(0).Text, "Hello\r\nworld \"x\"");
  EXPECT_EQ(list->At(1).Start, 5000);  // further attributes do not spoil the start value
  EXPECT_EQ(list->At(1).Stop, 9000);
  EXPECT_EQ(list->At(1).Text, "Tail");
}

TEST(SubtitleRead, SamiSyncStartValues) {
  struct Case { const char *attrs; int start; };
  const Case cases[] = {
      {"START=1000 Class=\"ENCC\"", 1000},
      {"START=\"3000\" x=1", 3000},
      {"START=5000 end=1", 5000},
      {"START= 42", 42},
      {"START='77'", 77},
      {"START=2147483647", 2147483647},
      {"START=abc", 0},          // no digits: a bad value, read as 0
      {"START=2147483648", 0},   // does not fit 32 bits
      {"START=12345678901", 0},  // more than ten digits
  };
  int n = 0;
  // The closing SYNC sits at the largest 32-bit value, so no start tested lies after its stop; the
  // case that starts there gives a cue of zero length, which is kept.
  for (const Case &c : cases) {
    const QByteArray smi = QByteArray("<SAMI><BODY>\n<SYNC ") + c.attrs +
                           "><P>Text\n<SYNC START=2147483647><P>&nbsp;\n</BODY></SAMI>\n";
    auto list = read(put(QString("sync%1.smi").arg(n++), smi));
    ASSERT_TRUE(list) << c.attrs;
    ASSERT_EQ(list->Count(), 1) << c.attrs;
    EXPECT_EQ(list->At(0).Start, c.start) << c.attrs;
    EXPECT_EQ(list->At(0).Text, "Text") << c.attrs;
  }
}

TEST(SubtitleLoad, AppendContinuesAfterLastAndFailedAppendKeepsList) {
  const QString first = put("first.srt", "1\n00:00:59,000 --> 00:01:00,000\nA\n");
  const QString second = put("second.srt", "1\n00:00:01,000 --> 00:00:02,000\nB\n");
  const QString junk = put("junk.srt", "no subtitles here\n");
  ASSERT_TRUE(LoadSubtitles(first, 255, false, false));
  // The four loads build on one another through the shared list, so their order matters. The
  // appended cue starts at 1000 and is moved behind the first list's stop of 60000, which gives
  // 61000.
  ASSERT_TRUE(LoadSubtitles(second, 255, true, true));
  ASSERT_EQ(LoadedSubtitles()->Count(), 2);
  EXPECT_EQ(LoadedSubtitles()->At(1).Start, 61000);
  // A failed append keeps both cues, while the failed plain load further down leaves no list at
  // all.
  EXPECT_FALSE(LoadSubtitles(junk, 255, true, true));
  ASSERT_NE(LoadedSubtitles(), nullptr);
  EXPECT_EQ(LoadedSubtitles()->Count(), 2);
  EXPECT_FALSE(LoadSubtitles(junk, 255, false, false));
  EXPECT_EQ(LoadedSubtitles(), nullptr);
  // Nothing is loaded any more, so the save has to report failure.
  EXPECT_FALSE(SaveSubtitles(put("out.srt", ""), sfSubRip, -1, -1));
}

TEST(SubtitleRead, HostileInputNeverCrashes) {
  QByteArray big;
  // 20000 marks one millisecond apart, with neither line breaks nor closing tags.
  for (int i = 0; i < 20000; ++i) big += "<sync start=" + QByteArray::number(i) + "><p>";
  // Megabyte runs of one byte press on the scanning loops; the rest are cut-off times, minutes and
  // seconds of 99, a start too long for 32 bits and comments opened inside comments.
  const QByteArray inputs[] = {
      QByteArray(1 << 20, '\0'), QByteArray(1 << 20, ','), QByteArray(1 << 20, '<'),
      QByteArray(1 << 20, '>'), "<SAMI>" + big, "1\n00:00:01,000 --> 00:00:0",
      "Dialogue: 0,9:99:99.99,9:99:99.99,,,,,,,", "<SAMI><SYNC START=99999999999999>x\n<P>y\nz",
      "<!--<!--<!-- --> <SAMI>",
  };
  int i = 0;
  for (const QByteArray &bytes : inputs) {
    auto list = read(put(QString("hostile%1").arg(i++), bytes));
    // A reader may refuse the input or find something in it, but must not hand back an empty list.
    if (list) EXPECT_GT(list->Count(), 0);
  }
}

}  // namespace
