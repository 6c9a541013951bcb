// Media information read through the real renderer library into playlist entries, checked
// against what ffprobe reports for the same ffmpeg-made files.
#include "TestEnv.h"
#include "PlaybackTestSupport.h"

#include "playback/QXPlayerVideo.h"
#include "playlist/MediaInfo.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {


// Runs ffprobe on the file and parses its JSON answer. An empty object is returned when the
// program cannot be started, takes longer than 20 seconds or prints no valid JSON, so callers must
// check for that before comparing.
QJsonObject probe(const QString &file) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                      QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                                      QStringLiteral("-show_chapters"), file});
  if (!p.waitForFinished(20000)) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

int streamsOf(const QJsonObject &info, const char *type) {
  int n = 0;
  for (const QJsonValue &s : info.value(QStringLiteral("streams")).toArray())
    n += s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String(type);
  return n;
}

// Lets RetrieveInfo read through the engine by passing its three operations on. It keeps only a
// reference, so the engine must outlive it.
class EngineSource : public TMediaInfoSource {
 public:
  explicit EngineSource(CQXPlayerVideo &e) : e_(e) {}
  bool Open(const QString &path) override { return e_.ExtMediaInfoOpen(path); }
  QString Get(int kind, int index, const QString &key) override { return e_.GetExtMediaInfo(kind, index, key); }
  void Close() override { e_.ExtMediaInfoClose(); }

 private:
  CQXPlayerVideo &e_;
};

class MediaInfoThroughTheLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means no library was configured. Skipping here also skips the test body, which
    // would otherwise use an engine that was not made.
    if (!*qxtest::kRealRendererFile || !QFileInfo::exists(QString::fromUtf8(qxtest::kRealRendererFile)))
      GTEST_SKIP() << "libKMRenderer.so is not built in this tree";
    // Both variables must be set before the engine is made, since it looks for and binds the
    // library in its constructor.
    qputenv("QX_PROGRAM_DIR", QFileInfo(QString::fromUtf8(qxtest::kRealRendererFile)).absolutePath().toUtf8());
    // Null outputs let the real library run on a machine without a sound device or a display.
    qputenv("QX_RENDERER_OPTIONS", "ao=null vo=null");
    host.setPrefs("<APP/>");
    engine = std::make_unique<CQXPlayerVideo>(&host);
    ASSERT_TRUE(engine->IsBound());
  }
  // Reads one file into a fresh entry, so nothing from an earlier file can remain in the result.
  TPlayEntry read(const QString &path) {
    TPlayEntry e;
    e.FullPath = path;
    EngineSource source(*engine);
    RetrieveInfo(&e, source, {});
    return e;
  }
  // Declared before the engine, which points to it, so that it is destroyed after the engine.
  RecordingHost host;
  std::unique_ptr<CQXPlayerVideo> engine;
};

TEST_F(MediaInfoThroughTheLibrary, CountsSizesDurationsAndChaptersAgreeWithFfprobe) {
  for (const char *name : {"clip.mkv", "short1.mkv"}) {
    const QString path = qxtest::media(QString::fromLatin1(name));
    const QJsonObject info = probe(path);
    // Stops here when ffprobe gave nothing; otherwise its missing streams would be counted as 0
    // and blamed on the library.
    ASSERT_FALSE(info.isEmpty()) << name;
    const TPlayEntry e = read(path);
    EXPECT_TRUE(e.InfoRetrieved);
    EXPECT_EQ(e.VideoCount, streamsOf(info, "video")) << name;
    EXPECT_EQ(e.AudioCount, streamsOf(info, "audio")) << name;
    EXPECT_EQ(int(e.AudioStreams.size()), streamsOf(info, "audio")) << name;
    EXPECT_EQ(int(e.TextStreams.size()), streamsOf(info, "subtitle")) << name;
    const QJsonObject format = info.value(QStringLiteral("format")).toObject();
    // ffprobe gives seconds as text and the entry holds milliseconds, so a text of 3.020 is
    // compared as 3020, with 60 ms allowed either way.
    EXPECT_NEAR(double(e.Duration), format.value(QStringLiteral("duration")).toString().toDouble() * 1000, 60) << name;
    const std::int64_t size = format.value(QStringLiteral("size")).toString().toLongLong();
    EXPECT_EQ(FormatFileSize(size), FormatFileSize(QFileInfo(path).size()));
    for (const QJsonValue &s : info.value(QStringLiteral("streams")).toArray()) {
      const QJsonObject o = s.toObject();
      // Audio and subtitle streams have no picture size to compare.
      if (o.value(QStringLiteral("codec_type")).toString() != QLatin1String("video")) continue;
      EXPECT_EQ(e.VideoWidth, o.value(QStringLiteral("width")).toInt()) << name;
      EXPECT_EQ(e.VideoHeight, o.value(QStringLiteral("height")).toInt()) << name;
      EXPECT_NEAR(e.VideoFrameRate, 25.0, 0.01) << name;
    }
    const int chapters = int(info.value(QStringLiteral("chapters")).toArray().size());
    EXPECT_EQ(e.HasMenu, chapters > 0) << name;
    if (chapters > 0) {
      // Fatal, because the first menu is read in the next lines.
      ASSERT_EQ(e.MenuStreams.size(), 1u);
      EXPECT_EQ(e.MenuStreams[0].ChapterNames.size(), chapters);
      // Index 1 is the second chapter. Its time is cut to whole seconds, so 1.5 s reads 00:00:01
      // and is not rounded up.
      EXPECT_EQ(e.MenuStreams[0].ChapterTimes.value(1), QStringLiteral("00:00:01")) << "second chapter at 1.5 s";
    }
    EXPECT_FALSE(CodecsText(e).isEmpty());
  }
  // The languages of clip.mkv's audio streams, as tagged.
  const TPlayEntry clip = read(qxtest::media(QStringLiteral("clip.mkv")));
  // Fatal, because both streams are indexed below.
  ASSERT_EQ(clip.AudioStreams.size(), 2u);
  EXPECT_EQ(clip.AudioStreams[0].Language, QStringLiteral("English"));
  EXPECT_EQ(clip.AudioStreams[1].Language, QStringLiteral("Russian"));
  EXPECT_EQ(clip.Title, QStringLiteral("Test clip")) << "the general title tag";
}

TEST_F(MediaInfoThroughTheLibrary, UnreadableFilesStillGetTheirNameAsTitle) {
  // 5000 equal bytes under a media file name: the file exists, but there is nothing in it to play.
  const QString junk = qxtest::writeFile(qxtest::freshDir(QStringLiteral("junk")) + QStringLiteral("/noise.clip.mkv"),
                                         QByteArray(5000, '\x7f'));
  const TPlayEntry e = read(junk);
  // A failed read still counts as retrieved, with a duration of 0.
  EXPECT_TRUE(e.InfoRetrieved);
  // Only the last extension is removed, so the inner dot of noise.clip.mkv stays in the title.
  EXPECT_EQ(e.Title, QStringLiteral("noise.clip"));
  EXPECT_EQ(e.Duration, 0);
  // A path that does not exist takes the same way: the title comes from the name alone.
  const TPlayEntry missing = read(QStringLiteral("/no/such/file.mkv"));
  EXPECT_EQ(missing.Title, QStringLiteral("file"));
}

}  // namespace
