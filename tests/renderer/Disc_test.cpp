// A DVD folder made by dvdauthor through the real renderer library: its titles, their chapters
// (times checked against what the mpv program reads of the same title), title jumps, angles,
// and damaged index files. Outside reference: mpv.
#include "RendererLib.h"

#include <QDir>
#include <QFile>

using namespace rtest;

namespace {

QString dvdIndex() { return qxtest::media(QStringLiteral("DVD/VIDEO_TS/VIDEO_TS.IFO")); }

// Chapter starts (ms) and duration (ms, last) of one title as the mpv program reads them.
QList<int64_t> mpvTitle(int title) {
  const QString script = qxtest::writeFile(
      qxtest::freshDir(QStringLiteral("mpvprobe")) + QStringLiteral("/probe.lua"),
      "mp.register_event('file-loaded', function()\n"
      "  for i = 0, mp.get_property_number('chapters', 0) - 1 do\n"
      "    print('CH ' .. math.floor(mp.get_property_number('chapter-list/' .. i .. '/time') * 1000 + 0.5))\n"
      "  end\n"
      "  print('DUR ' .. math.floor(mp.get_property_number('duration') * 1000 + 0.5))\n"
      "  mp.command('quit')\n"
      "end)\n");
  const QString out = run(QStringLiteral("mpv"),
                          {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                           QStringLiteral("--script=") + script,
                           QStringLiteral("--dvd-device=") + qxtest::media(QStringLiteral("DVD")),
                           QStringLiteral("dvd://%1").arg(title)});
  QList<int64_t> values;
  for (const QString &line : out.split(u'\n')) {
    const QString l = line.section(QStringLiteral("] "), -1).trimmed();
    if (l.startsWith(QStringLiteral("CH ")) || l.startsWith(QStringLiteral("DUR "))) values << l.section(u' ', 1).toLongLong();
  }
  return values;
}

int32_t count(int kind, int parent) {
  int32_t n = -1;
  api().Lib_Playback_GetPartsCount(kind, parent, &n);
  return n;
}

int32_t current(int kind) {
  int32_t i = -2;
  api().Lib_Playback_GetCurrentPart(kind, &i);
  return i;
}

QString chapterName(int title, int index) {
  return text([&](char16_t **t) { api().Lib_Playback_GetPartName(KM_PART_CHAPTER, title, index, t); });
}

int64_t duration() {
  int64_t d = 0;
  api().Lib_Playback_GetDuration(&d);
  return d;
}

class Disc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api().error.empty()) << api().error;
    ASSERT_TRUE(QFile::exists(dvdIndex())) << "dvdauthor made no DVD folder";
  }
  void TearDown() override { api().Lib_System_CleanUp(); }
};

}  // namespace

TEST_F(Disc, DvdFolderListsTitlesAndChaptersAsMpvReadsThem) {
  const std::u16string path = u16(dvdIndex());
  ASSERT_EQ(api().Lib_Playback_OpenFile(path.c_str(), u""), S_OK);
  // The longest title plays first.
  EXPECT_EQ(count(KM_PART_TITLE, -1), 2);
  EXPECT_EQ(current(KM_PART_TITLE), 1);
  EXPECT_EQ(count(KM_PART_PLAYLIST, 0), 0) << "a DVD has no Blu-ray playlists";
  EXPECT_EQ(current(KM_PART_PLAYLIST), -1);

  for (int title = 0; title < 2; ++title) {
    SCOPED_TRACE(title);
    const QList<int64_t> reference = mpvTitle(title);
    ASSERT_GE(reference.size(), 2) << "mpv read nothing of the title";
    const int chapters = int(reference.size()) - 1;
    ASSERT_EQ(count(KM_PART_CHAPTER, title), chapters);
    for (int k = 0; k < chapters; ++k) {
      const QString name = chapterName(title, k);
      ASSERT_TRUE(name.startsWith(u'[')) << name.toStdString();
      const int64_t ms = name.mid(1, name.indexOf(u']') - 1).toLongLong();
      EXPECT_NEAR(double(ms), double(reference[k]), 40.0) << name.toStdString();
      EXPECT_TRUE(name.endsWith(QStringLiteral("Chapter %1").arg(k + 1))) << name.toStdString();
    }
  }
  EXPECT_EQ(count(KM_PART_CHAPTER, 2), 0);
  EXPECT_TRUE(chapterName(0, 3).isEmpty());
  EXPECT_NEAR(double(duration()), double(mpvTitle(1).last()), 100.0);
}

TEST_F(Disc, JumpsBetweenTitlesAndChapters) {
  const std::u16string path = u16(dvdIndex());
  ASSERT_EQ(api().Lib_Playback_OpenFile(path.c_str(), u""), S_OK);
  const QList<int64_t> first = mpvTitle(0);
  ASSERT_EQ(first.size(), 4);

  // Chapter 2 of title 0: the short title replaces the long one, at that chapter, paused.
  ASSERT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 0, 2), S_OK);
  EXPECT_EQ(current(KM_PART_TITLE), 0);
  EXPECT_NEAR(double(duration()), double(first.last()), 100.0);
  EXPECT_NEAR(double(position()), double(first[2]), 60.0);
  EXPECT_EQ(current(KM_PART_CHAPTER), 2);
  EXPECT_EQ(state(), KM_STATE_PAUSED);

  // Stepping back within the title; past the last chapter there is nothing to step to.
  EXPECT_EQ(api().Lib_Playback_PrevChapter(), S_OK);
  EXPECT_EQ(current(KM_PART_CHAPTER), 1);
  EXPECT_EQ(api().Lib_Playback_NextChapter(), S_OK);
  EXPECT_EQ(api().Lib_Playback_NextChapter(), E_FAIL);

  // A playing title keeps playing after a jump to another one.
  ASSERT_EQ(api().Lib_Playback_SetState(KM_STATE_PLAYING), S_OK);
  ASSERT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 1, 0), S_OK);
  EXPECT_EQ(current(KM_PART_TITLE), 1);
  EXPECT_EQ(state(), KM_STATE_PLAYING);
  EXPECT_LT(position(), 1000);

  // Titles outside the disc are refused and change nothing.
  EXPECT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 5, 0), E_INVALIDARG);
  EXPECT_EQ(current(KM_PART_TITLE), 1);

  // One angle only: no angle list, and choosing one is refused.
  int32_t angles = -1;
  EXPECT_EQ(api().Lib_DVD_GetAnglesCount(&angles), S_OK);
  EXPECT_EQ(angles, 0);
  EXPECT_EQ(api().Lib_DVD_SetAngle(0), E_INVALIDARG);
  EXPECT_TRUE(text([](char16_t **t) { api().Lib_DVD_GetAngleName(0, t); }).isEmpty());
  EXPECT_EQ(api().Lib_DVD_SetMenu(2, 0), E_NOTIMPL);
}

TEST_F(Disc, PlainFilesHaveNoTitlesAndDamagedDiscsFailCleanly) {
  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(count(KM_PART_TITLE, -1), 0);
  EXPECT_EQ(current(KM_PART_TITLE), -1);
  EXPECT_EQ(count(KM_PART_CHAPTER, 0), 3);
  EXPECT_EQ(api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 1, 0), E_FAIL);

  // A copy of the disc whose index files are cut short or junk: the open fails or plays, the
  // library answers every query within bounds and keeps working.
  const QString dir = qxtest::freshDir(QStringLiteral("baddvd"));
  QDir().mkpath(dir + QStringLiteral("/VIDEO_TS"));
  const QDir src(qxtest::media(QStringLiteral("DVD/VIDEO_TS")));
  for (const QString &f : src.entryList(QDir::Files)) {
    QByteArray bytes = qxtest::readFile(src.filePath(f));
    if (f.endsWith(QStringLiteral(".IFO")) || f.endsWith(QStringLiteral(".BUP"))) {
      if (f.startsWith(QStringLiteral("VTS"))) bytes.truncate(300);
      else for (int i = 200; i < bytes.size(); i += 7) bytes[i] = char(0xFF);
    }
    qxtest::writeFile(dir + QStringLiteral("/VIDEO_TS/") + f, bytes);
  }
  const std::u16string bad = u16(dir + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
  const HRESULT r = api().Lib_Playback_OpenFile(bad.c_str(), u"");
  EXPECT_TRUE(r == S_OK || r == E_FAIL);
  const int32_t titles = count(KM_PART_TITLE, -1);
  EXPECT_GE(titles, 0);
  for (int t = -1; t <= titles; ++t) {
    const int32_t chapters = count(KM_PART_CHAPTER, t);
    EXPECT_GE(chapters, 0);
    for (int k = 0; k <= chapters; ++k) chapterName(t, k);
  }
  api().Lib_Playback_GoToPart(KM_PART_CHAPTER, 0, 1);

  openMedia(QStringLiteral("clip.mkv"));
  EXPECT_EQ(count(KM_PART_TITLE, -1), 0);
}
