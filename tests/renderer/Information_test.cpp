// Media information by MediaInfo keys, text out-parameters, languages and the stage list,
// through the real library; outside reference: ffprobe.
#include "RendererLib.h"

#include <QFile>

#include <dlfcn.h>

using namespace rtest;

namespace {

// Drops the return code, so the tests see a failed query only through the text it leaves.
QString info(int kind, int index, const char16_t *key) {
  return text([&](char16_t **t) { api().Lib_System_GetExtMediaInfo(kind, index, key, t); });
}

// `csv=p=0` leaves out the section name, so ffprobe prints bare values that can be compared with
// the library's text. `select` takes a stream specifier such as `v:0`, the first video stream;
// left empty, it is not passed, as for the container's duration.
QString ffprobe(const QString &path, const QString &entries, const QString &select = QString()) {
  QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
  if (!select.isEmpty()) args << QStringLiteral("-select_streams") << select;
  args << QStringLiteral("-show_entries") << entries << QStringLiteral("-of") << QStringLiteral("csv=p=0") << path;
  return run(QStringLiteral("ffprobe"), args);
}

class Information : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  // Runs even when a fatal assertion ends a test early, so information it left open does not reach
  // the next test.
  void TearDown() override {
    api().Lib_System_ExtMediaInfoClose();
    api().Lib_System_CleanUp();
  }
};

}  // namespace

TEST_F(Information, KeysOfTheMediaInformationTable) {
  const QString path = qxtest::media(QStringLiteral("clip.mkv"));
  // The first argument of the queries below is MediaInfo's stream kind: 0 the file as a whole, 1
  // video, 2 audio, 3 text, 6 menu. The second counts from 0 within that kind, so (2, 1) is the
  // second audio track.
  ASSERT_EQ(api().Lib_System_ExtMediaInfoOpen(u16(path).c_str()), S_OK);
  // Counts, sizes and languages as ffprobe sees them.
  EXPECT_EQ(info(0, 0, u"VideoCount"), QStringLiteral("1"));
  EXPECT_EQ(info(0, 0, u"AudioCount"), QStringLiteral("2"));
  EXPECT_EQ(info(0, 0, u"TextCount"), QStringLiteral("1"));
  EXPECT_EQ(info(0, 0, u"MenuCount"), QStringLiteral("1"));
  EXPECT_EQ(info(1, 0, u"Width"), ffprobe(path, QStringLiteral("stream=width"), QStringLiteral("v:0")));
  EXPECT_EQ(info(1, 0, u"Height"), ffprobe(path, QStringLiteral("stream=height"), QStringLiteral("v:0")));
  EXPECT_EQ(info(1, 0, u"Format"), QStringLiteral("AVC"));
  EXPECT_EQ(info(0, 0, u"Title"), QStringLiteral("Test clip"));
  EXPECT_EQ(info(2, 1, u"Language/String"), QStringLiteral("Russian"));
  EXPECT_EQ(info(2, 0, u"Title"), QStringLiteral("English"));
  EXPECT_EQ(info(3, 0, u"Format"), QStringLiteral("UTF-8"));
  const double seconds = ffprobe(path, QStringLiteral("format=duration")).toDouble();
  // ffprobe gives seconds and the library milliseconds: 5.0 from ffprobe accepts 4960 to 5040.
  EXPECT_NEAR(info(0, 0, u"Duration").toDouble(), seconds * 1000.0, 40.0);
  EXPECT_FALSE(info(0, 0, u"Duration/String").isEmpty());
  // Chapters of the menu stream: positions of the chapter keys, each answering its time.
  const int begin = info(6, 0, u"Chapters_Pos_Begin").toInt(), end = info(6, 0, u"Chapters_Pos_End").toInt();
  // The end position is one past the last chapter, so the difference is the number of chapters.
  ASSERT_EQ(end - begin, 3);
  // The key is the position itself written in decimal: with a begin of 100, the second chapter is
  // asked for as "101".
  EXPECT_EQ(info(6, 0, std::u16string(u16(QString::number(begin + 1))).c_str()), QStringLiteral("00:00:01.500"));
  // Unknown keys, streams and kinds answer empty texts.
  EXPECT_TRUE(info(0, 0, u"NoSuchKey").isEmpty());
  EXPECT_TRUE(info(2, 9, u"Format").isEmpty());
  EXPECT_TRUE(info(42, 0, u"Format").isEmpty());
  api().Lib_System_ExtMediaInfoClose();
  EXPECT_TRUE(info(0, 0, u"VideoCount").isEmpty()) << "closed";
}

// The media information library (with the network libraries it pulls in) is loaded by the
// first open that names a file, not with the renderer library nor by playing.
TEST_F(Information, LibraryLoadsOnTheFirstOpen) {
  const auto loaded = [] {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. The handle counts as a reference, hence the dlclose. The answer covers the whole
    // process, including what earlier tests in it left loaded.
    void *h = dlopen("libmediainfo.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  };
  const QString path = openMedia(QStringLiteral("clip.mkv"));
  ASSERT_EQ(api().Lib_Playback_SetState(KM_STATE_PLAYING), S_OK);
  // Waits until the position has really moved, so the check below covers a file that has played
  // and not merely one told to play.
  ASSERT_TRUE(spinUntil([] { return position() >= 200; }, 5000)) << "playback did not advance";
  EXPECT_FALSE(loaded()) << "loaded with the renderer library or by playing";
  // Has to come before the open with a real path, after which the library is loaded anyway and the
  // check would show nothing.
  EXPECT_EQ(api().Lib_System_ExtMediaInfoOpen(u""), E_INVALIDARG);
  EXPECT_FALSE(loaded()) << "loaded by an open without a file";
  ASSERT_EQ(api().Lib_System_ExtMediaInfoOpen(u16(path).c_str()), S_OK);
  EXPECT_TRUE(loaded());
  EXPECT_EQ(info(1, 0, u"Format"), QStringLiteral("AVC"));
}

TEST_F(Information, OpenFailsForMissingFilesAndReadsAwkwardPaths) {
  EXPECT_EQ(api().Lib_System_ExtMediaInfoOpen(u"/no/such/file.mkv"), E_FAIL);
  // A failed open leaves nothing to query.
  EXPECT_TRUE(info(0, 0, u"VideoCount").isEmpty());
  EXPECT_EQ(api().Lib_System_ExtMediaInfoOpen(u""), E_INVALIDARG);
  // A space, letters outside ASCII and both kinds of quote in one name.
  const QString odd = qxtest::media(QStringLiteral("clip ünï 'q\" name.mkv"));
  ASSERT_EQ(api().Lib_System_ExtMediaInfoOpen(u16(odd).c_str()), S_OK);
  EXPECT_EQ(info(0, 0, u"VideoCount"), QStringLiteral("1"));
}

// Texts longer than the caller's 512-byte buffer are cut to 255 units and terminated; the
// unit after the terminator is untouched.
TEST_F(Information, LongTextsAreCutInsideTheBuffer) {
  const QString dir = qxtest::freshDir(QStringLiteral("long"));
  // 150 + 150 + 3 = 303 units, so a cut at 255 keeps all the Cyrillic letters and 105 of the x's.
  // Those letters take two bytes each in UTF-8, so a limit counted in bytes would give a different
  // text.
  const QString title = QString(QStringLiteral("Ж")).repeated(150) + QString(QStringLiteral("x")).repeated(150) + QStringLiteral("END");
  const QString path = dir + QStringLiteral("/tagged.mkv");
  run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                                 QStringLiteral("-metadata"), QStringLiteral("title=") + title, path});
  ASSERT_TRUE(QFile::exists(path));
  ASSERT_EQ(api().Lib_System_ExtMediaInfoOpen(u16(path).c_str()), S_OK);

  // Four units more than the library may use, all filled with a mark, so a write past the limit
  // shows without leaving the array.
  char16_t buffer[KM_TEXT_BUFFER_UNITS + 4];
  for (auto &c : buffer) c = u'#';
  char16_t *var = buffer;
  ASSERT_EQ(api().Lib_System_GetExtMediaInfo(0, 0, u"Title", &var), S_OK);
  // The text goes into the caller's buffer; the variable must still point there and not at memory
  // of the library's.
  ASSERT_EQ(var, buffer);
  EXPECT_EQ(buffer[KM_TEXT_BUFFER_UNITS - 1], u'\0');
  EXPECT_EQ(buffer[KM_TEXT_BUFFER_UNITS], u'#') << "wrote past the 512-byte buffer";
  // fromUtf16 stops at the first terminator, so this also fails if the text ends too early.
  EXPECT_EQ(QString::fromUtf16(buffer), title.left(KM_TEXT_BUFFER_UNITS - 1));

  // A null variable ("no buffer") is refused, not written through.
  EXPECT_EQ(api().Lib_System_GetExtMediaInfo(0, 0, u"Title", nullptr), E_POINTER);
  // The other form of "no buffer": the variable exists but holds null, and it must stay null.
  char16_t *none = nullptr;
  EXPECT_EQ(api().Lib_System_GetExtMediaInfo(0, 0, u"Title", &none), E_POINTER);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Information, LanguagesVersionsAndStages) {
  int32_t count = 0;
  api().Lib_System_GetLangsCount(&count);
  ASSERT_GT(count, 20);
  QStringList names;
  for (int i = 0; i < count; ++i)
    names << text([&](char16_t **t) { api().Lib_System_GetLangName(i, t); });
  EXPECT_TRUE(names.contains(QStringLiteral("Russian")));
  EXPECT_TRUE(names.contains(QStringLiteral("English")));
  // Valid indexes end at count - 1, so `count` is the first one outside. isNull is stricter than
  // isEmpty, which a present but empty text would pass too.
  EXPECT_TRUE(text([&](char16_t **t) { api().Lib_System_GetLangName(count, t); }).isNull());
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_System_GetLibAVCVersion(t); }).startsWith(QStringLiteral("FFmpeg")));
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_System_GetFFMpegCompiler(t); }).contains(QStringLiteral("mpv")));

  // Stages of the open file; the demuxer selects streams.
  openMedia(QStringLiteral("clip.mkv"));
  api().Lib_Filters_GetFiltersCount(&count);
  ASSERT_GE(count, 3);
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_Filters_GetFilterName(0, t); }).contains(QStringLiteral("mkv")));
  int32_t streams = 0;
  api().Lib_Filters_MultiProps_GetCount(0, &streams);
  // One video, two audio and one text stream, the same counts the media information gives for this
  // clip.
  ASSERT_EQ(streams, 4);
  const char16_t *name = nullptr;
  // Preset to 9 so that the values checked below must have been written by the call.
  int32_t group = 9, st = 9;
  // Stage 0, stream 2: the second audio track, as streams count from 0 across all kinds. It starts
  // unselected, with a state of 0.
  ASSERT_EQ(api().Lib_Filters_MultiProps_GetName(0, 2, &name, &group, &st), S_OK);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(QString::fromUtf16(name).contains(QStringLiteral("Russian")));
  EXPECT_EQ(group, 1);
  EXPECT_EQ(st, 0);
  int32_t accepted = 0;
  // Takes the stream first and the stage second, the reverse of GetName: this selects stream 2 of
  // stage 0.
  api().Lib_Filters_MultiProps_SetStream(2, 0, &accepted);
  EXPECT_EQ(accepted, 1);
  api().Lib_Filters_MultiProps_GetName(0, 2, &name, &group, &st);
  EXPECT_EQ(st, 1);
  // Neither 0 nor 1, so the refusal has to be written and cannot be left over from the call
  // before.
  accepted = 5;
  api().Lib_Filters_MultiProps_SetStream(0, 3, &accepted);
  EXPECT_EQ(accepted, 0) << "other stages select nothing";
  // Stage 1 is no demuxer and has no streams to name; a group of -1 says so.
  api().Lib_Filters_MultiProps_GetName(1, 0, &name, &group, &st);
  EXPECT_EQ(group, -1);
}
