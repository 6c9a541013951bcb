// Media information of entries: reading keys into an entry, the title rule, the title
// template, the information text and file sizes, against a table-driven source.
#include "PlaylistFakes.h"
#include "playlist/MediaInfo.h"

#include <QHash>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>

namespace {

// Values by "kind/index/key"; counts how often the file was opened.
class TableSource : public TMediaInfoSource {
 public:
  // Keys look like "1/0/Width". In these tests kind 0 holds the values of the whole file, 1 the
  // video streams, 2 the audio streams and 6 the chapter menus. The index counts from 0 within a
  // kind.
  QHash<QString, QString> values;
  // Plain counters without a lock. The playlist tests, where reading goes on off the test's
  // thread, look at `opens` only after WaitForInfo has returned.
  int opens = 0, closes = 0;
  QString openedPath;
  void set(int kind, int index, const QString &key, const QString &value) {
    // A key may hold slashes itself: set(1, 0, "ID/String", "1") is stored under "1/0/ID/String".
    // Kind and index are plain numbers, so the first two slashes still split the name without
    // doubt. Setting the same key again replaces its value.
    values.insert(QStringLiteral("%1/%2/%3").arg(kind).arg(index).arg(key), value);
  }
  bool Open(const QString &path) override {
    ++opens;
    openedPath = path;
    return true;
  }
  QString Get(int kind, int index, const QString &key) override {
    // A key that was not set gives an empty string rather than an error, so a test lists only the
    // keys that matter to it.
    return values.value(QStringLiteral("%1/%2/%3").arg(kind).arg(index).arg(key));
  }
  void Close() override { ++closes; }
};

// Only the path is filled in. InfoRetrieved keeps its default, which the tests rely on to have the
// first RetrieveInfo open the source.
TPlayEntry entryFor(const QString &path) {
  TPlayEntry e;
  e.FullPath = path;
  return e;
}

// A source whose opens of `heldPath` (of every file, while it is empty) wait until release(), as
// a file that does not answer; `started` counts the opens begun.
struct HeldSource : TableSource {
  // Guards `released` and `started`, which the reading threads and the test's thread both use.
  std::mutex m;
  std::condition_variable cv;
  // Once true it stays true, so opens that begin after release() pass straight through.
  bool released = false;
  // Set it before adding entries to a list: the readers look at it under the lock, but a test
  // writes it without one.
  QString heldPath;
  int started = 0;
  bool Open(const QString &path) override {
    {
      std::unique_lock<std::mutex> lock(m);
      // Counted before the wait, so that a test can see an open that is still being held.
      // TableSource's `opens` goes up only after the wait is over.
      ++started;
      // The same condition variable serves waitStarted() and the held opens. Waking just one
      // waiter could pick one whose condition is still false and leave the other asleep.
      cv.notify_all();
      // The condition is tested before sleeping, so a release() that came earlier is not missed.
      // The wait gives up the mutex, which lets release(), startedNow() and further opens get in
      // meanwhile.
      if (heldPath.isEmpty() || path == heldPath) cv.wait(lock, [&] { return released; });
    }
    return TableSource::Open(path);
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m);
      // Changed under the mutex, since otherwise the change and its notification could fall
      // between a held open's test of the flag and its going to sleep, and that open would sleep
      // on.
      released = true;
    }
    // Several opens may be held at once, so all of them are woken. The mutex is already free here,
    // and a woken thread need not wait for this one to let go of it.
    cv.notify_all();
  }
  // Whether `n` opens have begun within `ms`.
  bool waitStarted(int n, int ms) {
    std::unique_lock<std::mutex> lock(m);
    // Returns at once if enough opens have begun already. On a timeout the result is the
    // condition's last value, so false means fewer than `n` had begun.
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return started >= n; });
  }
  int startedNow() {
    std::lock_guard<std::mutex> lock(m);
    return started;
  }
};

// A player whose media information comes from `source`, a title tagged "Tagged".
template <class Source>
struct InfoPlayer : FakePlayer {
  explicit InfoPlayer(FakePlaylistHost &host) : FakePlayer(host) {
    // The member `source` is already constructed when this body runs, so it can be filled here.
    source.set(0, 0, QStringLiteral("Title"), QStringLiteral("Tagged"));
  }
  // Owned by the player, so it has to outlive the readings made from it. The tests declare the
  // player before the list, which destroys the list first.
  Source source;
  // Builds a shared pointer that points at the member but shares ownership of nothing: its use
  // count is 0, yet it is not null. An owning pointer would try to delete a member of this object.
  std::shared_ptr<TMediaInfoSource> MediaInfoSource() override { return {std::shared_ptr<void>(), &source}; }
};

TEST(MediaInfoTitle, TheTitleRuleOverTags) {
  struct Case {
    const char *title, *performer, *director, *actor, *videoTitle;
    bool address;
    const char *expected;
    // Last and with a default, so that a row can leave it out.
    const char *matroskaArtist = "";
  } cases[] = {
      {"Song", "Band", "", "", "", false, "Band - Song"},
      {"Song", "", "", "", "", false, "Mkv Band - Song", "Mkv Band"},  // Matroska's ARTIST tag
      {"Song", "Band", "", "", "", false, "Band - Song", "Mkv Band"},
      {"Song", "", "", "", "", false, "Song"},
      {"", "Band", "", "", "", false, "Band"},
      {"", "", "Someone", "", "", false, "Someone"},          // director stands in for the artist
      {"Film", "", "", "Star", "", false, "Star - Film"},     // then the actor
      {"Film", "", "", "", "Cut", false, "Cut"},              // the video stream's title wins
      {"", "", "", "", "Cut", false, "Cut"},
      {"", "", "", "", "", false, "clip.two"},                // file name without its extension
      {"", "", "", "", "", true, "http://host/clip.two.mkv"}, // an address keeps its name
  };
  // Each row gets a fresh source and entry, because an entry that has been read is not read again
  // and `closes` is expected to be exactly 1.
  for (const Case &c : cases) {
    TableSource src;
    src.set(0, 0, QStringLiteral("Title"), QString::fromUtf8(c.title));
    src.set(0, 0, QStringLiteral("Performer"), QString::fromUtf8(c.performer));
    src.set(0, 0, QStringLiteral("Director"), QString::fromUtf8(c.director));
    src.set(0, 0, QStringLiteral("Actor"), QString::fromUtf8(c.actor));
    src.set(0, 0, QStringLiteral("ARTIST"), QString::fromUtf8(c.matroskaArtist));
    // Every row has one video stream, even where that stream has no title. The rows with an empty
    // videoTitle thus show that an untitled stream leaves the title made from the tags in place.
    src.set(0, 0, QStringLiteral("VideoCount"), QStringLiteral("1"));
    src.set(1, 0, QStringLiteral("Title"), QString::fromUtf8(c.videoTitle));
    // The name has two dots to show that only the last part is cut: "clip.two.mkv" becomes
    // "clip.two".
    TPlayEntry e = entryFor(c.address ? QStringLiteral("http://host/clip.two.mkv") : QStringLiteral("/m/clip.two.mkv"));
    // Has to be set before the reading, as the title is chosen during it.
    e.IsAddress = c.address;
    RetrieveInfo(&e, src, {});
    EXPECT_EQ(e.Title, QString::fromUtf8(c.expected)) << c.title << "|" << c.performer << "|" << c.videoTitle;
    EXPECT_TRUE(e.InfoRetrieved);
    EXPECT_EQ(src.closes, 1);
  }
}

TEST(MediaInfoTitle, SeparatorFromTheSettingAndNoTitleForAnEmptyName) {
  TableSource src;
  src.set(0, 0, QStringLiteral("Title"), QStringLiteral("Song"));
  src.set(0, 0, QStringLiteral("Performer"), QStringLiteral("Band"));
  TPlayEntry e = entryFor(QStringLiteral("/m/a.mp3"));
  TRetrieveOptions options;
  // The separator is used as given, spaces included: "Band" + " / " + "Song". The default options
  // in the test above join with " - ".
  options.separator = QStringLiteral(" / ");
  RetrieveInfo(&e, src, options);
  EXPECT_EQ(e.Title, QStringLiteral("Band / Song"));

  // With neither tags nor a path there is nothing left to build a title from, which leads to the
  // fixed text and the log line checked below.
  TableSource empty;
  TPlayEntry nameless;
  QStringList log;
  options.log = [&](const QString &t) { log << t; };
  RetrieveInfo(&nameless, empty, options);
  EXPECT_EQ(nameless.Title, QStringLiteral("No Title"));
  // The list is searched for a whole line, so the leading space of the message counts.
  EXPECT_TRUE(log.contains(QStringLiteral(" except - no title (not url)")));
}

TEST(MediaInfoRetrieve, ReadsOnceExceptBluRayAndNeverWithNotInfo) {
  TableSource src;
  src.set(0, 0, QStringLiteral("Title"), QStringLiteral("T"));
  TPlayEntry e = entryFor(QStringLiteral("/m/a.mkv"));
  RetrieveInfo(&e, src, {});
  // The first call has set InfoRetrieved, so this one returns without opening the source.
  RetrieveInfo(&e, src, {});
  EXPECT_EQ(src.opens, 1);

  TPlayEntry bd = entryFor(QStringLiteral("/disc/BDMV/PLAYLIST/00001.mpls"));
  TRetrieveOptions options;
  // The source still answers "T" for the title, so the check below shows that this callback's text
  // wins for a Blu-ray playlist.
  options.bluRayTitle = [] { return QStringLiteral("00001.mpls 1:30:00"); };
  RetrieveInfo(&bd, src, options);
  RetrieveInfo(&bd, src, options);
  // One open for the first entry and two for this one.
  EXPECT_EQ(src.opens, 3) << "a Blu-ray entry is read every time";
  EXPECT_EQ(bd.Title, QStringLiteral("00001.mpls 1:30:00"));

  TPlayEntry off = entryFor(QStringLiteral("/m/b.mkv"));
  options.notInfo = true;
  RetrieveInfo(&off, src, options);
  // A null entry is accepted and does not open the source, so the count stays at 3.
  RetrieveInfo(nullptr, src, {});
  EXPECT_EQ(src.opens, 3);
  EXPECT_FALSE(off.InfoRetrieved);
}

TEST(MediaInfoRetrieve, FieldsCountsStreamsAndChapters) {
  TableSource src;
  auto g = [&](const char *k, const char *v) { src.set(0, 0, QString::fromLatin1(k), QString::fromUtf8(v)); };
  g("VideoCount", "1");
  g("AudioCount", "2");
  g("TextCount", "0");
  g("MenuCount", "1");
  g("Duration", "4011.000");  // some formats give milliseconds with a fraction
  g("Duration/String", "4 s 11 ms");
  g("Recorded_Date", "2019-04-01");
  // Present but empty, so the next key, RemixedBy, supplies the value of EncodedBy.
  g("EncodedBy", "");
  g("RemixedBy", "Mixer");
  g("Publisher/URL", "http://pub");
  src.set(1, 0, QStringLiteral("ID/String"), QStringLiteral("1"));
  src.set(1, 0, QStringLiteral("Duration/String3"), QStringLiteral("00:00:04.000"));
  src.set(1, 0, QStringLiteral("Width"), QStringLiteral("320"));
  src.set(1, 0, QStringLiteral("Height"), QStringLiteral("240 pixels"));  // not a number: 0
  src.set(1, 0, QStringLiteral("FrameRate"), QStringLiteral("25.000"));
  src.set(1, 0, QStringLiteral("Encoded_Application"), QStringLiteral("Lavf"));
  src.set(1, 0, QStringLiteral("Encoded_Library/String"), QStringLiteral("x264"));
  src.set(2, 0, QStringLiteral("Format"), QStringLiteral("AAC"));
  // A blank menu ID is no number and is expected to give the text "FAIL", while the second
  // stream's "7" is read as the number 7.
  src.set(2, 0, QStringLiteral("MenuID/String"), QStringLiteral(" "));
  src.set(2, 0, QStringLiteral("Cover"), QStringLiteral("Yes"));
  src.set(2, 1, QStringLiteral("Format"), QStringLiteral("MPEG Audio"));
  src.set(2, 1, QStringLiteral("MenuID/String"), QStringLiteral("7"));
  src.set(2, 1, QStringLiteral("StreamSize"), QStringLiteral("1234"));
  // The end is exclusive: 100 to 102 stands for two chapters, whose texts are found under the keys
  // "100" and "101".
  src.set(6, 0, QStringLiteral("Chapters_Pos_Begin"), QStringLiteral("100"));
  src.set(6, 0, QStringLiteral("Chapters_Pos_End"), QStringLiteral("102"));
  src.set(6, 0, QStringLiteral("100"), QStringLiteral("00:00:00.000"));
  src.set(6, 0, QStringLiteral("101"), QStringLiteral("00:00:01.500"));

  TPlayEntry e = entryFor(QStringLiteral("/m/a.mkv"));
  e.Size = 10;
  RetrieveInfo(&e, src, {});
  EXPECT_EQ(e.Duration, 4011);
  EXPECT_EQ(e.RecordedDate, QStringLiteral("2019-04-01")) << "an ISO date keeps its text";
  EXPECT_EQ(e.EncodedBy, QStringLiteral("Mixer"));
  EXPECT_EQ(e.InfoUrl, QStringLiteral("http://pub"));
  EXPECT_TRUE(e.HasText) << "TextCount 0 still sets HasText";
  EXPECT_EQ(e.TextCount, 0);
  EXPECT_TRUE(e.HasVideo && e.HasAudio && e.HasMenu);
  EXPECT_EQ(e.VideoDurationText, QStringLiteral("00:00:04")) << "milliseconds cut when the stream has an ID";
  EXPECT_EQ(e.VideoWidth, 320);
  EXPECT_EQ(e.VideoHeight, 0);
  EXPECT_FLOAT_EQ(e.VideoFrameRate, 25.0f);
  EXPECT_EQ(e.VideoEncodedApplication, QStringLiteral("Lavf (x264)"));
  ASSERT_EQ(e.AudioStreams.size(), 2u);
  EXPECT_EQ(e.AudioStreams[0].MenuIdText, QStringLiteral("FAIL"));
  EXPECT_TRUE(e.AudioStreams[0].HasCover);
  EXPECT_EQ(e.AudioStreams[1].MenuId, 7);
  EXPECT_EQ(e.AudioStreams[1].StreamSize, 1234);
  // An ASSERT, not an EXPECT, since the lines after it index the first element and must not run on
  // an empty list.
  ASSERT_EQ(e.MenuStreams.size(), 1u);
  // Times are cut to whole seconds, not rounded: "00:00:01.500" gives "00:00:01". The names keep
  // the full text.
  EXPECT_EQ(e.MenuStreams[0].ChapterTimes, QStringList({QStringLiteral("00:00:00"), QStringLiteral("00:00:01")}));
  EXPECT_EQ(e.MenuStreams[0].ChapterNames.last(), QStringLiteral("00:00:01.500"));
  // Each stream gives its format and then its codec ID in brackets. Nothing was set for either on
  // the video stream, so the text starts with a bare " ()".
  EXPECT_EQ(CodecsText(e), QStringLiteral(" () + AAC () + MPEG Audio ()"));
}

TEST(MediaInfoRetrieve, HostileCountsAndRangesStayBounded) {
  TableSource src;
  // Counts come from the file and cannot be taken at their word: this one is held to 127 streams,
  // and the negative one below gives none.
  src.set(0, 0, QStringLiteral("AudioCount"), QStringLiteral("99999999"));
  src.set(0, 0, QStringLiteral("TextCount"), QStringLiteral("-5"));
  src.set(0, 0, QStringLiteral("MenuCount"), QStringLiteral("1"));
  // The distance between this begin and the end below is about 1.8e19, more than a signed 64-bit
  // number holds, so a length found by plain subtraction would overflow.
  src.set(6, 0, QStringLiteral("Chapters_Pos_Begin"), QStringLiteral("-9223372036854775807"));
  src.set(6, 0, QStringLiteral("Chapters_Pos_End"), QStringLiteral("9223372036854775807"));
  TPlayEntry e = entryFor(QStringLiteral("/m/a.mkv"));
  RetrieveInfo(&e, src, {});
  EXPECT_EQ(e.AudioStreams.size(), 127u);
  EXPECT_TRUE(e.TextStreams.empty());
  ASSERT_EQ(e.MenuStreams.size(), 1u);
  EXPECT_LE(e.MenuStreams[0].ChapterNames.size(), 1000);
}

TEST(MediaInfoNumbers, WholeAndPlainDecimalNumbersOnly) {
  const struct {
    const char *text;
    std::int64_t value;
  } cases[] = {{"42", 42},       {"-3", -3},     {"4011.000", 4011}, {"2.5", 3},  {"", 0},
               {" 42", 0},       {"42 ms", 0},   {"1,5", 0},         {"1e5", 0},  {"..", 0},
               {"0x10", 0},      {"inf", 0},     {"99999999999999999999.0", 0}};
  for (const auto &c : cases) EXPECT_EQ(InfoNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The unit is chosen from the exact size, before rounding: 1048575 bytes are below 1 MB, so they
// are divided by 1024 to 1023.999 and shown as "1024.00 KB". GB is the largest unit, so 5 * 2^40
// bytes read "5120.00 GB".
TEST(MediaInfoSizes, FormatFileSizeAtTheUnitBoundaries) {
  const struct {
    std::int64_t size;
    const char *text;
  } cases[] = {{0, "0 Byte(s)"},          {1023, "1023 Byte(s)"},       {1024, "1.00 KB"},
               {1536, "1.50 KB"},         {(1 << 20) - 1, "1024.00 KB"}, {1 << 20, "1.00 MB"},
               {std::int64_t(1) << 30, "1.00 GB"}, {std::int64_t(5) << 40, "5120.00 GB"}};
  for (const auto &c : cases) EXPECT_EQ(FormatFileSize(c.size), QString::fromLatin1(c.text)) << c.size;
}

TPlayEntry describedEntry() {
  TPlayEntry e = entryFor(QStringLiteral("/m/Clip.mkv"));
  e.Title = QStringLiteral("Band - Song");
  e.Artist = QStringLiteral("Band");
  // Milliseconds: 3723 seconds are 1 hour, 2 minutes and 3 seconds.
  e.Duration = 3723000;
  e.Size = 2048;
  e.InfoRetrieved = true;
  e.VideoCount = 1;
  e.HasVideo = true;
  e.VideoFormat = QStringLiteral("AVC");
  e.VideoCodecId = QStringLiteral("V_MPEG4/ISO/AVC");
  e.VideoWidth = 320;
  e.VideoHeight = 240;
  e.VideoAspectRatio = QStringLiteral("4:3");
  e.VideoFrameRateText = QStringLiteral("25.000 FPS");
  e.OverallBitRate = QStringLiteral("300 kb/s");
  e.AudioCount = 1;
  // The bit rate is left empty, which the template test uses to get "N/A" for {AUDIOBITRATE}.
  RAudioStream a;
  a.Format = QStringLiteral("AAC");
  a.CodecId = QStringLiteral("A_AAC");
  a.Channels = QStringLiteral("2 channels");
  a.Language = QStringLiteral("English");
  e.AudioStreams.push_back(a);
  return e;
}

TEST(MediaInfoTemplate, PlaceholdersIgnoreCaseAndNoTimesKeepsTimes) {
  const TPlayEntry e = describedEntry();
  TTitleContext ctx;
  ctx.count = 5;
  // Counts from 0, so {CURRENT} shows 3. The audio stream index below is shown one higher in the
  // same way.
  ctx.current = 2;
  // 61 seconds in. {REMAINS} is the media's duration less this: 3723000 - 61000 = 3662000 ms, or
  // 1:01:02.
  ctx.position = 61000;
  ctx.mediaDuration = 3723000;
  ctx.now = QTime(9, 5, 7);
  ctx.fileLoaded = true;
  ctx.audioStreamIndex = 0;
  const struct {
    const char *templ;
    // When set, {DURATION} and {POSITION} stay in the text as placeholders, but {REMAINS} is still
    // replaced.
    bool noTimes;
    const char *expected;
  } cases[] = {
      {"{title}", false, "Band - Song"},
      {"{ARTIST}|{Format}|{filename}", false, "Band|.mkv|Clip.mkv"},
      {"{DURATION} {POSITION} {REMAINS}", false, "1:02:03 0:01:01 1:01:02"},
      {"{DURATION} {POSITION} {REMAINS}", true, "{DURATION} {POSITION} 1:01:02"},
      {"{TIME}", false, "09:05:07"},
      {"{SIZE} {CURRENT}/{COUNT}", false, "2.00 KB 3/5"},
      {"{VIDEOWIDTH}x{VideoHeight} {VideoAspectRatio} {videofps}", false, "320x240 4:3 25.000 FPS"},
      {"{VIDEOBITRATE} {VIDEOBITRATEMODE}", false, "N/A N/A"},
      {"{CODECS}", false, "AVC (V_MPEG4/ISO/AVC) + AAC (A_AAC)"},
      {"{AUDIOFORMAT} {AUDIOCHANNELS} {AUDIOLANGUAGE} {AUDIOBITRATE}", false, "AAC 2 channels English N/A"},
      {"{AUDIOSTREAM}/{AUDIOSTREAMSCOUNT}", false, "1/1"},
      {"{TITLE}{TITLE}", false, "Band - SongBand - Song"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatTitleText(QString::fromLatin1(c.templ), e, ctx, c.noTimes), QString::fromLatin1(c.expected)) << c.templ;

  TPlayEntry audioOnly = entryFor(QStringLiteral("/m/a.mp3"));
  // Without video the width becomes empty text while the aspect ratio becomes "N/A". The audio
  // stream shows 0 because the entry has no streams, although the context's index is still 0.
  ctx.mediaHasVideo = false;
  EXPECT_EQ(FormatTitleText(QStringLiteral("[{VIDEOWIDTH}][{VideoAspectRatio}][{AUDIOSTREAM}][{AUDIOLANGUAGE}]"), audioOnly, ctx, false),
            QStringLiteral("[][N/A][0][N/A]"));
}

TEST(MediaInfoText, InfoTextLinesAndStreams) {
  TPlayEntry e = describedEntry();
  // Only the ID is filled in, which is not enough for the stream to be listed. The next one keeps
  // its own place in the numbering and appears as #2.
  e.TextStreams.push_back({QStringLiteral("3"), QString(), QString(), QString(), QString(), QString(), QString()});
  e.TextStreams.push_back({QStringLiteral("4"), QStringLiteral("French"), QStringLiteral("UTF-8"), QString(), QString(), QString(), QString()});
  // The size shown is the one passed in, 5 MB, and not the entry's 2048 bytes. The function wraps
  // each key in angle brackets, which keeps the checks free of any language's wording.
  const QString text = InfoText(e, 5 << 20, [](const QString &k) { return QStringLiteral("<%1>").arg(k); });
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.value(0), QStringLiteral("<Info.Location>: /m/Clip.mkv"));
  EXPECT_TRUE(lines.contains(QStringLiteral("<Info.FileSize>: 5.00 MB")));
  EXPECT_TRUE(lines.contains(QStringLiteral("<Info.ChaptersNav>: <Info.Nope>")));
  EXPECT_TRUE(lines.contains(QStringLiteral("<Info.VideoSize>: 320 x 240 (4:3)")));
  EXPECT_TRUE(lines.contains(QStringLiteral("<Info.Stream>: <Info.TypeAudio> #1")));
  EXPECT_FALSE(lines.contains(QStringLiteral("<Info.Stream>: <Info.TypeText> #1"))) << "an empty text stream is left out";
  EXPECT_TRUE(lines.contains(QStringLiteral("<Info.Stream>: <Info.TypeText> #2")));
  EXPECT_FALSE(text.contains(QStringLiteral("<Info.FileEncDate>"))) << "empty values have no line";
  e.Size = -1;
  // Without a text function the bare keys serve as labels. The size is then a plain 0, with no
  // unit after it.
  EXPECT_TRUE(InfoText(e, 0, {}).contains(QStringLiteral("Info.FileSize: 0\r\n")));
}

// A file not read yet: what it has not told is said to be not known, never 0 or "No" (the
// engine may have said it has a picture before its information came).
TEST(MediaInfoText, WhatIsNotReadYetIsNotKnown) {
  TPlayEntry e = entryFor(QStringLiteral("/m/Clip.mkv"));
  e.HasVideo = true;
  // Holds the entry by reference and builds the text anew on each call, so changes made to the
  // entry further down show up in the next call.
  const auto lines = [&] { return InfoText(e, e.Size, [](const QString &k) { return QStringLiteral("<%1>").arg(k); }).split(QStringLiteral("\r\n")); };
  const char *const unread[] = {"<Info.FileSize>: <Info.NotKnown>", "<Info.ChaptersNav>: <Info.NotKnown>",
                                "<Info.VideoSize>: <Info.NotKnown>", "<Info.Duration>: <Info.NotKnown>"};
  QStringList text = lines();
  for (const char *line : unread) EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.join('\n').toStdString();
  EXPECT_FALSE(text.join('\n').contains(QStringLiteral("0 x 0")));
  EXPECT_FALSE(text.join('\n').contains(QStringLiteral("<Info.Nope>")));
  // The size measured before the information came is shown; so is the information once read.
  e.Size = 3000;
  // 3000 / 1024 = 2.93. The size is shown although InfoRetrieved is still false.
  EXPECT_TRUE(lines().contains(QStringLiteral("<Info.FileSize>: 2.93 KB")));
  e.InfoRetrieved = true;
  e.VideoWidth = 320;
  e.VideoHeight = 240;
  text = lines();
  EXPECT_TRUE(text.contains(QStringLiteral("<Info.ChaptersNav>: <Info.Nope>")));
  // The aspect ratio was not set, so its brackets stay but are empty.
  EXPECT_TRUE(text.contains(QStringLiteral("<Info.VideoSize>: 320 x 240 ()")));
  EXPECT_FALSE(text.join('\n').contains(QStringLiteral("<Info.NotKnown>")));
}

TEST(MediaInfoPlaylist, FormatTitleTakesThePlayingEntryAndMeasuresItsSize) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one.mkv"));
  qxtest::writeFile(path, QByteArray(3000, 'x'));
  FakePlaylistHost host;
  InfoPlayer<TableSource> player(host);
  TPlayList list(host, &player);
  list.AddList({path}, dplEnd);
  ASSERT_EQ(list.Count(), 1);
  list.Entries.At(0)->Size = 0;
  // The file is read off this thread: the name and no size until it has answered.
  EXPECT_EQ(list.FormatTitle(QStringLiteral("{title} {size}"), true), QStringLiteral("one.mkv 0 Byte(s)"));
  EXPECT_EQ(list.PlayingIndex(), 0);
  // The reading applies its result only later, so the title, size and open count below can be
  // checked only after this wait.
  ASSERT_TRUE(list.WaitForInfo(path, 20000));
  EXPECT_EQ(list.FormatTitle(QStringLiteral("{title} {size}"), true), QStringLiteral("Tagged 2.93 KB"));
  EXPECT_EQ(list.Entries.At(0)->Size, 3000);
  EXPECT_EQ(player.source.opens, 1);
  EXPECT_TRUE(list.InfoText(list.Entries.At(0)).startsWith(QStringLiteral("{Info.Location}: ") + path));
  EXPECT_EQ(player.source.opens, 1) << "read once";
  // An entry removed while its file is read is left alone: the reading applies to none, and
  // what was to follow it is dropped.
  list.Entries.At(0)->InfoRetrieved = false;
  bool followed = false;
  list.RetrieveInfo(list.Entries.At(0), [&] { followed = true; });
  // Destroys the entry while its reading is under way, so Entries.At(0) must not be used from here
  // on.
  list.Delete(0);
  ASSERT_TRUE(list.WaitForInfo(path, 20000));
  // The second open shows that the reading did take place, and that only its result was dropped.
  EXPECT_EQ(player.source.opens, 2);
  EXPECT_FALSE(followed);
}

// A report reads each entry off this thread: a file that does not answer costs it one short
// wait, the entries after it are taken as they are (no reading started behind the held one), and
// once that file answers the report reads again.
TEST(MediaInfoPlaylist, AReportGoesOnWithWhatIsKnownWhileAFileDoesNotAnswer) {
  QTemporaryDir dir;
  const QString held = dir.filePath(QStringLiteral("held.mkv")), next = dir.filePath(QStringLiteral("next.mkv"));
  qxtest::writeFile(held, QByteArray(100, 'x'));
  qxtest::writeFile(next, QByteArray(100, 'x'));
  FakePlaylistHost host;
  InfoPlayer<HeldSource> player(host);
  player.source.heldPath = held;
  TPlayList list(host, &player);
  list.AddList({held, next}, dplEnd);
  ASSERT_EQ(list.Count(), 2);
  list.RetrieveInfoNow(list.Entries.At(0));
  list.RetrieveInfoNow(list.Entries.At(1));
  EXPECT_EQ(player.source.startedNow(), 1) << "no reading is started behind the one that does not answer";
  EXPECT_FALSE(list.Entries.At(1)->InfoRetrieved);
  player.source.release();
  // Until the held file has answered, no other reading is started, so the second entry is asked
  // for again only after this.
  ASSERT_TRUE(list.WaitForInfo(held, 20000));
  list.RetrieveInfoNow(list.Entries.At(1));
  ASSERT_TRUE(list.WaitForInfo(next, 20000));
  EXPECT_EQ(list.Entries.At(1)->Title, QStringLiteral("Tagged"));
}

// A reading that comes late fills in only what is still unknown of the file's entries: what became
// known of an entry while it was read (its information, its size) stays, and an entry still
// unread takes what came.
TEST(MediaInfoPlaylist, ALateReadingLeavesWhatBecameKnownMeanwhile) {
  QTemporaryDir dir;
  const QString known = dir.filePath(QStringLiteral("known.mkv")), unknown = dir.filePath(QStringLiteral("unknown.mkv"));
  qxtest::writeFile(known, QByteArray(3000, 'x'));
  qxtest::writeFile(unknown, QByteArray(3000, 'x'));
  FakePlaylistHost host;
  InfoPlayer<HeldSource> player(host);
  TPlayList list(host, &player);
  list.AddList({known, unknown}, dplEnd);
  ASSERT_EQ(list.Count(), 2);
  // heldPath is empty in this test, so both readings stop in Open and neither can finish before
  // release().
  for (int i = 0; i < 2; ++i) {
    list.Entries.At(i)->Size = 0;
    list.RetrieveInfo(list.Entries.At(i));
  }
  // Makes sure both readings are under way before the entry is changed. Otherwise the change could
  // come first, and the test would not show a late result.
  ASSERT_TRUE(player.source.waitStarted(2, 10000));
  TPlayEntry *mine = list.Entries.At(0);
  mine->Title = QStringLiteral("Mine");
  mine->InfoRetrieved = true;
  // Differs from the file's real 3000 bytes, so a reading that overwrote it would be noticed.
  mine->Size = 1234;
  player.source.release();
  ASSERT_TRUE(list.WaitForInfo(known, 20000));
  ASSERT_TRUE(list.WaitForInfo(unknown, 20000));
  EXPECT_EQ(mine->Title, QStringLiteral("Mine"));
  EXPECT_EQ(mine->Size, 1234);
  EXPECT_EQ(list.Entries.At(1)->Title, QStringLiteral("Tagged"));
  EXPECT_EQ(list.Entries.At(1)->Size, 3000);
}

}  // namespace
