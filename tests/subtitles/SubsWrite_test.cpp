// Writers, round trips through our reader, failures, and ffmpeg as a peer in both directions.
#include "subtitles/SubsRead.h"
#include "subtitles/SubsSave.h"
#include "TestEnv.h"
#include "support/ScopedEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The first start, 3723456 ms, is 1 h 2 min 3.456 s. Its last digit isn't zero, so a format that
// keeps only hundredths visibly loses it. The texts bring in a line break, style tags and a comma,
// each of which a format could mangle.
TSubtitles sample() {
  TSubtitles list;
  list.Add(3723456, 3725000, "Hi\r\nthere", false);
  list.Add(3726000, 3727999, "{\\i1}Second{\\i0}", false);
  list.Add(3730000, 3731000, "Third, with comma", false);
  return list;
}

// Splits at CRLF only, so a bare LF would stay inside an element and make a comparison fail.
QStringList fileLines(const QString &path) {
  return QString::fromUtf8(qxtest::readFile(path)).split(QStringLiteral("\r\n"));
}

TEST(SubtitleWrite, HouseStyleLines) {
  const TSubtitles list = sample();
  // The two numbers are the first and last cue index, both included: 0, 0 builds the header and
  // the first cue alone, which is why last() is that cue's line.
  const QStringList ass = BuildASS(list, 0, 0);
  // The fixed index also pins the number of header lines before the style.
  EXPECT_EQ(ass[9], "Style: Default,Tahoma,24,&H00FFFFFF,&H00FFFFFF,&H00FFFFFF,&H00C0C0C0,-1,0,0,0,"
                    "100,100,0,0.00,1,2,3,2,20,20,20,1");
  // Times are cut to hundredths, not rounded: 3.456 s becomes 3.45. The CRLF in the text becomes
  // \N, which keeps the cue on one line.
  EXPECT_EQ(ass.last(), "Dialogue: 0,1:02:03.45,1:02:05.00,Default,,0000,0000,0000,,Hi\\Nthere");
  const QStringList ssa = BuildSSA(list, 0, 0);
  // SSA writes colours as decimal numbers: 16777215 is FFFFFF and 12632256 is C0C0C0, the same
  // values as in the ASS style above.
  EXPECT_EQ(ssa[7], "Style: Default,Tahoma,24,16777215,16777215,16777215,12632256,-1,0,1,1,1,6,30,"
                    "30,30,0,0");
  EXPECT_EQ(ssa.last(),
            "Dialogue: Marked=0,1:02:03.45,1:02:05.00,Default,NTP,0000,0000,0000,!Effect,Hi\\Nthere");
  // A cue takes four elements: number, times, text and a blank. A line break in the text stays
  // inside its element, so element 4 of a longer slice is the second cue's number.
  EXPECT_EQ(BuildSubRip(list, 0, 0),
            (QStringList{"1", "01:02:03,456 --> 01:02:05,000", "Hi\r\nthere", ""}));
  const QStringList sami = BuildSAMI(list, 0, 0);
  EXPECT_TRUE(sami.contains("   <SYNC START=3723456>"));
  EXPECT_TRUE(sami.contains("      <P CLASS=SUBTTL>Hi<br>there"));
  // The cue's end is a SYNC of its own, at the stop time.
  EXPECT_TRUE(sami.contains("   <SYNC START=3725000>"));
  // A slice is numbered from 1.
  EXPECT_EQ(BuildSubRip(list, 1, 2)[4], "2");
  EXPECT_EQ(BuildSubRip(list, 1, 2)[0], "1");
}

TEST(SubtitleWrite, RoundTripEveryFormat) {
  const TSubtitles list = sample();
  const QString dir = qxtest::freshDir();
  for (int format : {int(sfASS), int(sfSubRip), int(sfSSA), int(sfSAMI)}) {
    // The extension is the same for all formats, so it can't tell the reader which one it gets.
    const QString path = dir + QString("/rt%1.txt").arg(format);
    // With -1, -1 the whole list is written, as the count check below confirms.
    ASSERT_TRUE(WriteSubtitles(&list, path, format, -1, -1)) << format;
    std::unique_ptr<TSubtitles> back;
    // 255 names none of the four formats; the reader has to find the format itself, and the next
    // check compares its finding.
    ASSERT_TRUE(ReadSubtitles(back, path, 255, false, true)) << format;
    EXPECT_EQ(back->Format, format);
    // Stops the test on a mismatch, because the loop below indexes both lists by the same count.
    ASSERT_EQ(back->Count(), list.Count()) << format;
    for (int i = 0; i < list.Count(); ++i) {
      // ASS and SSA keep hundredths only.
      const int grain = (format == sfASS || format == sfSSA) ? 10 : 1;
      // Integer division drops the digit that was lost: 3723456 and 3723450 both give 372345. With
      // a grain of 1 the comparison is exact.
      EXPECT_EQ(back->At(i).Start / grain, list.At(i).Start / grain) << format;
      EXPECT_EQ(back->At(i).Stop / grain, list.At(i).Stop / grain) << format;
      EXPECT_EQ(back->At(i).Text, list.At(i).Text) << format;
    }
  }
}

// A list read from a file is written back in that file's encoding: 8-bit text in the code page
// it was read in, a byte-order mark kept. A file in the writer's own form comes back byte for
// byte, but for the times changed.
TEST(SubtitleWrite, WrittenBackInTheEncodingItWasReadIn) {
  // Builds a one-cue file exactly as the writer lays it out, so that whole files can be compared
  // byte for byte.
  const auto srt = [](const QByteArray &text, const char *start) {
    return "1\r\n" + QByteArray(start) + " --> 00:00:03,000\r\n" + text + "\r\n\r\n";
  };
  const struct Case {
    const char *name;
    const char *locale;
    QByteArray bytes;
    // Empty marks the case that is tested as plain lines, without parsing cues. Its bytes hold
    // NULs, so they are given with an explicit length of 8.
    QString text;
  } cases[] = {
      {"cp1252", "fr_FR.UTF-8", srt("\xC9V\xC9NEMENTS \x80", "00:00:01,000"), QString::fromUtf8("ÉVÉNEMENTS €")},
      {"cp1251", "ru_RU.UTF-8", srt("\xD1\xCE\xC1\xDB\xD2\xC8\xDF", "00:00:01,000"), QString::fromUtf8("СОБЫТИЯ")},
      {"gb18030", "zh_CN.UTF-8", srt("\xD6\xD0\xCE\xC4", "00:00:01,000"), QString::fromUtf8("中文")},
      {"utf8bom", "fr_FR.UTF-8", "\xEF\xBB\xBF" + srt("\xC3\x89t\xC3\xA9", "00:00:01,000"), QString::fromUtf8("Été")},
      {"utf16be", "fr_FR.UTF-8", QByteArray("\xFE\xFF\0" "1\0\r\0\n", 8), QString()},
  };
  const QString dir = qxtest::freshDir();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The 8-bit samples carry no mark that names their encoding, so the user's language must be
    // set before the file is read.
    qxtest::ScopedEnvironment env(qxtest::userLanguage(c.locale));
    if (c.text.isEmpty()) {
      // UTF-16 as it came: its mark and byte order.
      TSubtitleFile lines(qxtest::writeFile(dir + "/" + c.name, c.bytes), false);
      ASSERT_TRUE(lines.SaveToFile(dir + "/" + c.name + ".out"));
      EXPECT_EQ(qxtest::readFile(dir + "/" + c.name + ".out"), c.bytes);
      continue;
    }
    const QString path = qxtest::writeFile(dir + "/" + c.name + ".srt", c.bytes);
    std::unique_ptr<TSubtitles> list;
    ASSERT_TRUE(ReadSubtitles(list, path, 0, false, true));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->At(0).Text, c.text);
    ASSERT_TRUE(WriteSubtitles(list.get(), path, sfSubRip, -1, -1));
    EXPECT_EQ(qxtest::readFile(path), c.bytes);
    // A list built by hand knows nothing of the file. Copying Encoding is what makes it come out
    // in the old code page or with the old mark.
    TSubtitles moved;
    moved.Add(1500, 3000, list->At(0).Text, false);
    moved.Encoding = list->Encoding;
    ASSERT_TRUE(WriteSubtitles(&moved, path, sfSubRip, -1, -1));
    QByteArray expected = c.bytes;
    // Replacing bytes works here because digits and punctuation are single ASCII bytes in all the
    // encodings that get this far.
    expected.replace("00:00:01,000", "00:00:01,500");
    EXPECT_EQ(qxtest::readFile(path), expected);
  }
  // A new list is written in UTF-8 without a mark.
  TSubtitles fresh;
  fresh.Add(0, 1000, QString::fromUtf8("Été"), false);
  ASSERT_TRUE(WriteSubtitles(&fresh, dir + "/new.srt", sfSubRip, -1, -1));
  EXPECT_EQ(qxtest::readFile(dir + "/new.srt"), QByteArray("1\r\n00:00:00,000 --> 00:00:01,000\r\n\xC3\x89t\xC3\xA9\r\n\r\n"));
}

TEST(SubtitleWrite, SamiEscapesMarkupInCueText) {
  struct Case { const char *text; const char *written; };
  // The ampersand has to be escaped before the less-than sign: the other way round, "<" would
  // become "&lt;" and then "&amp;lt;". Line breaks become <br> only after that, or their own
  // bracket would be escaped.
  const Case cases[] = {
      {"a & b < c", "a &amp; b &lt; c"},
      {"x &amp; y", "x &amp;amp; y"},          // literal entity text stays literal
      {"&nbsp;<i>", "&amp;nbsp;&lt;i>"},
      {"1 > 0\r\n<b", "1 > 0<br>&lt;b"},       // the writer's own line breaks stay tags
  };
  const QString dir = qxtest::freshDir();
  for (const Case &c : cases) {
    TSubtitles list;
    list.Add(1000, 2000, QString::fromUtf8(c.text), false);
    // contains() on a string list matches whole elements, so nothing may follow the expected text
    // on its line.
    EXPECT_TRUE(BuildSAMI(list, 0, 0).contains(QStringLiteral("      <P CLASS=SUBTTL>") +
                                               QString::fromUtf8(c.written)))
        << c.text;
    const QString path = dir + "/esc.smi";
    ASSERT_TRUE(WriteSubtitles(&list, path, sfSAMI, -1, -1)) << c.text;
    std::unique_ptr<TSubtitles> back;
    ASSERT_TRUE(ReadSubtitles(back, path, sfSAMI, false, true)) << c.text;
    // The closing SYNC must give the cue its stop time without being counted as a second cue.
    ASSERT_EQ(back->Count(), 1) << c.text;
    EXPECT_EQ(back->At(0).Text, QString::fromUtf8(c.text));
    EXPECT_EQ(back->At(0).Start, 1000) << c.text;
    EXPECT_EQ(back->At(0).Stop, 2000) << c.text;
  }
}

TEST(SubtitleWrite, FailuresLeaveFilesAlone) {
  const TSubtitles list = sample();
  TSubtitles empty;
  const QString dir = qxtest::freshDir();
  const QString ro = qxtest::writeFile(dir + "/ro.srt", "old");
  // Refused by its permission bits, also for root (whom access() always lets write).
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  for (int format : {sfSubRip, sfASS, sfSSA, sfSAMI}) {
    EXPECT_FALSE(WriteSubtitles(&list, ro, format, -1, -1)) << format;
    // The return value alone isn't enough: a writer that emptied the file before failing would
    // also return false.
    EXPECT_EQ(qxtest::readFile(ro), "old") << format;
  }
  // Any write bit (here only the group's) still allows the replace.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup);
  EXPECT_TRUE(WriteSubtitles(&list, ro, sfSubRip, -1, -1));
  EXPECT_NE(qxtest::readFile(ro), "old");
}

TEST(SubtitleWrite, RefusalsAndUncreatableFile) {
  const TSubtitles list = sample();
  TSubtitles empty;
  const QString dir = qxtest::freshDir();
  EXPECT_FALSE(WriteSubtitles(nullptr, dir + "/a.srt", sfSubRip, -1, -1));
  EXPECT_FALSE(WriteSubtitles(&empty, dir + "/a.srt", sfSubRip, -1, -1));
  EXPECT_FALSE(WriteSubtitles(&list, dir + "/a.srt", 7, -1, -1));
  // Checked after all three refusals, since none of them may leave even an empty file.
  EXPECT_FALSE(QFile::exists(dir + "/a.srt"));
  // A file that cannot be created is a failure, not a silent success.
  EXPECT_FALSE(WriteSubtitles(&list, dir + "/no/such/folder/a.srt", sfSubRip, -1, -1));
  // An existing file is replaced whole.
  const QString path = qxtest::writeFile(dir + "/b.srt", QByteArray(100000, 'x'));
  ASSERT_TRUE(WriteSubtitles(&list, path, sfSubRip, 0, 0));
  EXPECT_EQ(fileLines(path).first(), "1");
  // The one cue takes 47 bytes, so a larger size would mean that part of the old 100000 bytes is
  // still there.
  EXPECT_LT(QFileInfo(path).size(), 100);
}

// ---- ffmpeg as the peer ----

QByteArray runFfmpeg(const QStringList &args) {
  QProcess p;
  p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
  // waitForFinished is also false when ffmpeg can't be started or runs over 60 seconds. The
  // failure is recorded without ending the test; callers go on to read the output file and stop
  // there if it is unusable.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

TEST(SubtitlePeer, FilesFfmpegWritesAreRead) {
  const QString dir = qxtest::freshDir();
  const QString src = qxtest::writeFile(dir + "/src.srt",
      "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:01:03,250 --> 00:01:04,000\nTwo\nlines\n\n");
  // The extension selects the format ffmpeg writes.
  for (const char *ext : {"srt", "ass"}) {
    const QString out = dir + "/ff." + ext;
    runFfmpeg({"-i", src, out});
    std::unique_ptr<TSubtitles> list;
    ASSERT_TRUE(ReadSubtitles(list, out, 255, false, true)) << ext;
    ASSERT_EQ(list->Count(), 2) << ext;
    EXPECT_EQ(list->At(0).Start, 1000);
    EXPECT_EQ(list->At(0).Stop, 2500);
    // 1 min 3.25 s. All times in the source are whole hundredths, so the ASS file loses nothing
    // and exact values can be expected.
    EXPECT_EQ(list->At(1).Start, 63250);
    EXPECT_EQ(list->At(0).Text, "Hello");
    // The source has a bare LF here; the reader gives line breaks within a cue as CRLF.
    EXPECT_EQ(list->At(1).Text, "Two\r\nlines");
  }
}

TEST(SubtitlePeer, FfmpegReadsWhatWeWrite) {
  const TSubtitles list = sample();
  const QString dir = qxtest::freshDir();
  for (int format : {int(sfSubRip), int(sfASS)}) {
    const QString ours = dir + (format == sfSubRip ? "/ours.srt" : "/ours.ass");
    ASSERT_TRUE(WriteSubtitles(&list, ours, format, -1, -1));
    const QString back = dir + QString("/back%1.srt").arg(format);
    runFfmpeg({"-i", ours, "-f", "srt", back});
    std::unique_ptr<TSubtitles> reread;
    ASSERT_TRUE(ReadSubtitles(reread, back, 255, false, true)) << format;
    ASSERT_EQ(reread->Count(), list.Count()) << format;
    // The grain follows the format we wrote, not the SubRip file read back: the last digit was
    // already gone before ffmpeg saw the ASS file.
    const int grain = format == sfASS ? 10 : 1;
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(reread->At(i).Start / grain, list.At(i).Start / grain);
      EXPECT_EQ(reread->At(i).Stop / grain, list.At(i).Stop / grain);
    }
    // ffmpeg turns the ASS style into font tags; the words and line breaks must survive.
    QString text = reread->At(0).Text;
    // Removes anything in angle brackets, which is harmless to the first cue because its own text
    // has none.
    text.remove(QRegularExpression("<[^>]*>"));
    EXPECT_EQ(text, "Hi\r\nthere");
  }
}

}  // namespace
