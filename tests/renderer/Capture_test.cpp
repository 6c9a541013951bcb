// Screenshots, screenshot packs and thumbnail sheets written by the real library, compared
// with the frames ffmpeg extracts from the same file.
#include "RendererLib.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>

using namespace rtest;

namespace {

QImage ffmpegFrame(const QString &media, double seconds, const QString &dir) {
  const QString out = dir + QStringLiteral("/ref-%1.png").arg(seconds);
  run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), media,
                                 QStringLiteral("-frames:v"), QStringLiteral("1"), out});
  return QImage(out);
}

// A sheet of `rows` x 4 pictures, 800 pixels wide, as PNG to `path` (which must outlive it).
TThumbnailParams sheetParams(const std::u16string &path, int rows = 3) {
  TThumbnailParams t{};
  t.Path = path.c_str();
  t.FormatCode = KM_PICTURE_PNG;
  t.Rows = rows;
  t.Cols = 4;
  t.Width = 800;
  t.Quality = 90;
  t.Version = u"1.0";
  t.Build = 42;
  t.Note = u"";
  t.LabelFileName = u"File name:";
  t.LabelFileSize = u"File size:";
  t.LabelDuration = u"Duration:";
  t.LabelVideo = u"Video:";
  t.LabelAudio = u"Audio:";
  t.LabelAddition = u"Addition:";
  return t;
}

// Waits until the picture after a seek is there: the caller's wait is short, and the engine
// shows the seek's picture a little later. Screenshots into `dir` until two in a row are the same
// (at most 5 s).
void awaitStillPicture(const QString &dir) {
  QImage last;
  for (int n = 1; n <= 50; ++n) {
    const QString path = dir + QStringLiteral("/still-%1.png").arg(n);
    if (api().Lib_Video_SaveScreenshot(u16(path).c_str(), KM_PICTURE_PNG, 0, u"") != S_OK) continue;
    const QImage shot(path);
    QFile::remove(path);
    if (!last.isNull() && shot == last) return;
    last = shot;
    QThread::msleep(100);
  }
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(api().error.empty()) << api().error; }
  void TearDown() override { api().Lib_System_CleanUp(); }
  // Seeks the paused file to `ms` and waits until the picture stands there (on a busy machine a
  // seek lands after the call returns, and one right after the open may land on the next key
  // frame). Check HasFatalFailure() after it.
  static void seekAndSettle(int64_t ms) {
    api().Lib_Playback_SetPosition(ms, 0);
    int64_t shown = -1;
    ASSERT_TRUE(spinUntil([&] {
      const int64_t now = position();
      const bool settled = now == shown && now >= ms - 40;
      shown = now;
      return settled;
    })) << "the seek did not land";
  }
};

}  // namespace

TEST_F(Capture, ScreenshotsMatchFfmpegFrames) {
  const QString media = openMedia(QStringLiteral("clip.mkv"));
  const QString dir = qxtest::freshDir(QStringLiteral("shots"));
  const QImage ref = ffmpegFrame(media, 2.02, dir);
  const QImage other = ffmpegFrame(media, 0.62, dir);
  ASSERT_FALSE(ref.isNull());
  ASSERT_FALSE(other.isNull());
  ASSERT_GT(difference(ref, other), 8.0) << "the reference frames must differ for the test to mean anything";

  ASSERT_EQ(api().Lib_Playback_SetPosition(2020, 0), S_OK);
  awaitStillPicture(dir);
  struct Case {
    int code;
    const char *name;
    QByteArray format;
    double tolerance;
  } cases[] = {{KM_PICTURE_PNG, "shot.png", "png", 4.0},
               {KM_PICTURE_JPEG, "shot.jpg", "jpeg", 6.0},
               {KM_PICTURE_BMP, "shot.bmp", "bmp", 4.0}};
  for (const Case &c : cases) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
    ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(path).c_str(), c.code, 0, u""), S_OK) << c.name;
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), c.format) << c.name;
    const QImage shot = reader.read();
    ASSERT_FALSE(shot.isNull()) << c.name;
    EXPECT_EQ(shot.size(), QSize(320, 240));
    EXPECT_LT(difference(shot, ref), c.tolerance) << c.name;
    EXPECT_GT(difference(shot, other), 8.0) << c.name;
  }
}

TEST_F(Capture, StampedScreenshotDiffersOnlyWhereTextIs) {
  openMedia(QStringLiteral("clip.mkv"));
  api().Lib_Playback_SetPosition(1020, 0);
  const QString dir = qxtest::freshDir(QStringLiteral("stamp"));
  const QString plain = dir + QStringLiteral("/plain.png"), stamped = dir + QStringLiteral("/stamped.png");
  awaitStillPicture(dir);
  // The information goes onto the picture only with the flag: without it the picture is plain.
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(plain).c_str(), KM_PICTURE_PNG, 0, u"Title line\nSecond line"), S_OK);
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(stamped).c_str(), KM_PICTURE_PNG, -1, u"Title line\nSecond line"), S_OK);
  const QImage a(plain), b(stamped);
  ASSERT_EQ(a.size(), b.size());
  // The time stamp sits in the top right corner, the information from the bottom left.
  auto changed = [&](const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  EXPECT_GT(changed(QRect(200, 0, 120, 30)), 20);
  EXPECT_GT(changed(QRect(0, 190, 160, 50)), 20);
  EXPECT_EQ(changed(QRect(100, 80, 100, 80)), 0);
}

// The player leaves the time tags in the information; the shot carries the position and length
// it was taken at, whatever the tags' letter case.
TEST_F(Capture, TimeTagsAreFilledWithTheShotsPositionAndLength) {
  openMedia(QStringLiteral("clip.mkv"));
  // The shots expand the tags at the position they are taken at: the one read here.
  seekAndSettle(2100);
  if (HasFatalFailure()) return;
  int64_t pos = 0, dur = 0;
  ASSERT_EQ(api().Lib_Playback_GetPosition(&pos), S_OK);
  ASSERT_EQ(api().Lib_Playback_GetDuration(&dur), S_OK);
  auto hms = [](int64_t ms) {
    const int64_t s = ms / 1000;
    return QString::asprintf("%d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  };
  const QString dir = qxtest::freshDir(QStringLiteral("tags"));
  const QString tagged = dir + QStringLiteral("/tagged.png"), literal = dir + QStringLiteral("/literal.png"),
                raw = dir + QStringLiteral("/raw.png");
  const std::u16string expanded = u16(QStringLiteral("At ") + hms(pos) + QStringLiteral(" of ") + hms(dur));
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(tagged).c_str(), KM_PICTURE_PNG, -1, u"At {Position} of {DURATION}"), S_OK);
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(literal).c_str(), KM_PICTURE_PNG, -1, expanded.c_str()), S_OK);
  ASSERT_EQ(api().Lib_Video_SaveScreenshot(u16(raw).c_str(), KM_PICTURE_PNG, -1, u"At {POSITION_} of {DURATION_}"), S_OK);
  EXPECT_EQ(QImage(tagged), QImage(literal)) << "the tags were not replaced by \"" << QString::fromStdU16String(expanded).toStdString() << "\"";
  EXPECT_NE(QImage(tagged), QImage(raw)) << "other braces stay as they are";
}

TEST_F(Capture, ScreenshotFailures) {
  const QString dir = qxtest::freshDir(QStringLiteral("fail"));
  const std::u16string path = u16(dir + QStringLiteral("/x.png"));
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(path.c_str(), KM_PICTURE_PNG, 0, u""), E_FAIL) << "nothing loaded";
  openMedia(QStringLiteral("audio.mp3"));
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(path.c_str(), KM_PICTURE_PNG, 0, u""), E_FAIL) << "no video";
  openMedia(QStringLiteral("short1.mkv"));
  const std::u16string bad = u16(dir + QStringLiteral("/no/such/folder/x.png"));
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(bad.c_str(), KM_PICTURE_PNG, 0, u""), E_FAIL);
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u"", KM_PICTURE_PNG, 0, u""), E_INVALIDARG);
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/x.png")));
}

TEST_F(Capture, ThumbnailSheetHasRowsTimesColsPictures) {
  openMedia(QStringLiteral("clip.mkv"));
  // The paused picture once the seek has landed: the sheet must leave it where it is.
  seekAndSettle(1500);
  if (HasFatalFailure()) return;
  const int64_t shown = position();
  const QString path = qxtest::freshDir(QStringLiteral("thumbs")) + QStringLiteral("/sheet.png");
  const std::u16string p = u16(path);
  TThumbnailParams t = sheetParams(p);
  ASSERT_EQ(api().Lib_Video_SaveThumbnails(&t), S_OK);
  const QImage sheet(path);
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(sheet.width(), 800);
  // The sheet's background is one flat colour: count the picture runs across a row of cells
  // and down a column of cells.
  const QRgb bg = sheet.pixel(sheet.width() - 1, sheet.height() / 2);
  auto runs = [&](bool horizontal, int fixed) {
    int count = 0, length = 0;
    const int n = horizontal ? sheet.width() : sheet.height();
    for (int i = 0; i <= n; ++i) {
      const bool picture = i < n && (horizontal ? sheet.pixel(i, fixed) : sheet.pixel(fixed, i)) != bg;
      if (picture) ++length;
      else {
        if (length >= 40) ++count;
        length = 0;
      }
    }
    return count;
  };
  // Find a line through the cells: the middle of the first cell column / row.
  int firstCellX = 0;
  while (firstCellX < sheet.width() && sheet.pixel(firstCellX, sheet.height() - 60) == bg) ++firstCellX;
  EXPECT_EQ(runs(false, firstCellX + 20), 3);
  int y = sheet.height() / 2;
  EXPECT_EQ(runs(true, y), 4);
  // The playing picture did not move.
  EXPECT_NEAR(double(position()), double(shown), 40.0);

  t.Rows = 0;
  EXPECT_EQ(api().Lib_Video_SaveThumbnails(&t), E_INVALIDARG);
  EXPECT_EQ(api().Lib_Video_SaveThumbnails(nullptr), E_POINTER);
}

// A screenshot never takes the place of anything at its name (a file, a link, even a dangling
// one); a sheet replaces a link at its name, not the file it leads to. Both are written in one
// step: nothing half-written or temporary stays.
TEST_F(Capture, PicturesReplaceNoFileAndFollowNoLink) {
  openMedia(QStringLiteral("clip.mkv"));
  const QString dir = qxtest::freshDir(QStringLiteral("kept"));
  const QString elsewhere = qxtest::freshDir(QStringLiteral("elsewhere"));
  const QString taken = qxtest::writeFile(dir + QStringLiteral("/taken.png"), "the user's own");
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/absent.png"), dir + QStringLiteral("/dangling.png")));
  const QString victim = qxtest::writeFile(elsewhere + QStringLiteral("/victim.png"), "another file");
  ASSERT_TRUE(QFile::link(victim, dir + QStringLiteral("/sheet.png")));

  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u16(taken).c_str(), KM_PICTURE_PNG, 0, u""), E_FAIL);
  EXPECT_EQ(qxtest::readFile(taken), "the user's own");
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u16(dir + QStringLiteral("/dangling.png")).c_str(), KM_PICTURE_PNG, 0, u""), E_FAIL);
  EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/absent.png")));
  EXPECT_EQ(api().Lib_Video_SaveScreenshot(u16(dir + QStringLiteral("/free.png")).c_str(), KM_PICTURE_PNG, 0, u""), S_OK);
  EXPECT_FALSE(QImage(dir + QStringLiteral("/free.png")).isNull());

  const std::u16string sheet = u16(dir + QStringLiteral("/sheet.png"));
  const TThumbnailParams t = sheetParams(sheet, 1);
  ASSERT_EQ(api().Lib_Video_SaveThumbnails(&t), S_OK);
  EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/sheet.png")).isSymLink());
  EXPECT_FALSE(QImage(dir + QStringLiteral("/sheet.png")).isNull());
  EXPECT_EQ(qxtest::readFile(victim), "another file");
  EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

TEST_F(Capture, ScreenshotsPackWritesCountPictures) {
  openMedia(QStringLiteral("clip.mkv"));
  const QString dir = qxtest::freshDir(QStringLiteral("pack"));
  const QByteArray base = (dir + QLatin1Char('/')).toUtf8();
  ASSERT_EQ(api().Lib_Video_SaveScreenshotsPack(base.constData(), KM_PICTURE_JPEG, 5, 0, u""), S_OK);
  const QStringList files = QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 5);
  EXPECT_EQ(files.first(), QStringLiteral("clip_001.jpg"));
  // Pictures are spread over the file: the first and the last differ.
  EXPECT_GT(difference(QImage(dir + QLatin1Char('/') + files.first()), QImage(dir + QLatin1Char('/') + files.last())), 5.0);
  EXPECT_EQ(state(), KM_STATE_PAUSED);
  EXPECT_EQ(api().Lib_Video_SaveScreenshotsPack(base.constData(), KM_PICTURE_JPEG, 0, 0, u""), E_INVALIDARG);
}

// A media name that takes nearly all of the 255 bytes a name may have (two-byte characters): the
// pack's names keep their numbers and give up the end of the media's name, whole characters.
TEST_F(Capture, ScreenshotsPackOfALongMediaNameFitsItsNames) {
  const QString name = QString(125, QChar(0xe9));  // 250 bytes
  const QString media = qxtest::freshDir(QStringLiteral("longmedia")) + u'/' + name + QStringLiteral(".mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("clip.mkv")), media));
  ASSERT_EQ(api().Lib_Playback_OpenFile(u16(media).c_str(), u""), S_OK);
  const QString dir = qxtest::freshDir(QStringLiteral("longpack"));
  ASSERT_EQ(api().Lib_Video_SaveScreenshotsPack((dir + QLatin1Char('/')).toUtf8().constData(), KM_PICTURE_PNG, 3, 0, u""), S_OK);
  // 255 - 8 bytes of "_001.png" leave 247: 123 whole characters.
  const QString kept = name.left(123);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
            (QStringList{kept + QStringLiteral("_001.png"), kept + QStringLiteral("_002.png"), kept + QStringLiteral("_003.png")}));
}
