// The filter graph window of the real player on an X server: opened by its command's key
// over an ffmpeg-made clip, it draws the decode chain as coloured boxes in rows from the
// source down, and a click on a decoder shows its stage (named as ffprobe names the codec).
#include "XProgram.h"

#include <QFileInfo>


using namespace xprogram;

namespace {

QString probe(const QString &file, const QString &stream) {
  return run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                         stream, QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
      .trimmed();
}

QString clipboard() {
  QProcess p;
  p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The pixels of exactly one colour: how many, and their bounding rectangle.
struct Area {
  int count = 0;
  QRect bounds;
};
Area areaOf(const QImage &shot, const QColor &c) {
  Area a;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) == c.rgb()) {
        ++a.count;
        a.bounds |= QRect(x, y, 1, 1);
      }
  return a;
}

}  // namespace

class FilterGraphProgram : public ProgramTest {
 protected:
  // Plays `clip`, pauses it once it has started and opens the filter graph; its window, or 0.
  quint64 openGraph(const QString &clip) {
    const QString log = dataFile(QStringLiteral("QX.log"));
    qxtest::writeFile(log, QByteArray());
    start({clip});
    const quint64 w = findWindow(QFileInfo(clip).fileName());
    EXPECT_NE(w, 0u);
    if (!w) return 0;
    waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"));
    key(w, QStringLiteral("space"));
    key(w, QStringLiteral("F9"));
    player = w;
    return findWindow(QStringLiteral("Filters"));
  }
  quint64 player = 0;
};

TEST_F(FilterGraphProgram, DecodeChainDrawnInRowsAndAStageShown) {
  if (run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xclip")}).isEmpty())
    GTEST_SKIP() << "xclip is not installed";
  const QString media = qxtest::freshDir(QStringLiteral("media"));
  const QString clip = media + QStringLiteral("/clip.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=20", "-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "libx264",
                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
  const quint64 graph = openGraph(clip);
  ASSERT_NE(graph, 0u) << "the command did not open the filter graph window";
  // Source (green), splitter with three streams (olive), decoders (teal), outputs (maroon):
  // each kind a row further down.
  const QList<QColor> kinds = {QColor(0, 128, 0), QColor(128, 128, 0), QColor(0, 128, 128), QColor(128, 0, 0)};
  const QImage shot = xsession::grabUntil(graph, QString(), QStringLiteral("filtergraph"), [&](const QImage &s) {
    for (const QColor &c : kinds)
      if (areaOf(s, c).count <= 3000) return false;
    return true;
  });
  const Area source = areaOf(shot, kinds[0]), splitter = areaOf(shot, kinds[1]), decoders = areaOf(shot, kinds[2]),
             outputs = areaOf(shot, kinds[3]);
  for (const Area *a : {&source, &splitter, &decoders, &outputs}) ASSERT_GT(a->count, 3000);
  EXPECT_LT(source.bounds.bottom(), splitter.bounds.top());
  EXPECT_LT(splitter.bounds.bottom(), decoders.bounds.top());
  EXPECT_LT(decoders.bounds.top(), outputs.bounds.top());
  EXPECT_GT(decoders.count, 2 * 7000 - 2000) << "two decoder boxes: video and audio";
  EXPECT_GT(outputs.count, 2 * 7000 - 2000) << "two output boxes: video and audio";

  // A click on a decoder box shows its stage in the panel; the panel's text is copied out.
  click(graph, decoders.bounds.topLeft() + QPoint(12, 20));
  const QRect g = windowGeometry(graph);
  click(graph, QPoint(g.width() * 35 / 100 / 2, 60));
  key(graph, QStringLiteral("ctrl+a"));
  key(graph, QStringLiteral("ctrl+c"));
  QString text;
  waitFor([&] { return (text = clipboard()).contains(QStringLiteral("Name: ")); }, 10000);
  const QString video = QStringLiteral("Name: Video decoder: ") + probe(clip, QStringLiteral("v:0"));
  const QString audio = QStringLiteral("Name: Audio decoder: ") + probe(clip, QStringLiteral("a:0"));
  EXPECT_TRUE(text.startsWith(video) || text.startsWith(audio)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Module: libavcodec"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Properties: No"))) << text.toStdString();
  grab(graph, QStringLiteral("filtergraph_chosen"));

  // Escape closes it; the player's keys work again and the command opens it once more.
  key(graph, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Filters")));
  key(player, QStringLiteral("F9"));
  const quint64 again = findWindow(QStringLiteral("Filters"));
  EXPECT_NE(again, 0u);
  if (again) key(again, QStringLiteral("Escape"));
}

// A clip with video, audio and subtitles has three decoders side by side: the window is wide
// enough for the whole row, its third box included.
TEST_F(FilterGraphProgram, WindowFitsTheWidestRow) {
  const QString media = qxtest::freshDir(QStringLiteral("media"));
  const QString subs = qxtest::writeFile(media + QStringLiteral("/clip.srt"), "1\n00:00:00,000 --> 00:00:20,000\nText\n");
  const QString clip = media + QStringLiteral("/subs.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=20", "-i", subs, "-map", "0:v", "-map", "1:a", "-map", "2:s", "-c:v",
                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt", clip}));
  const quint64 graph = openGraph(clip);
  ASSERT_NE(graph, 0u) << "the command did not open the filter graph window";
  const QColor teal(0, 128, 128);
  // Each whole decoder box is some 7000 pixels of its colour.
  const QImage shot = xsession::grabUntil(graph, QString(), QStringLiteral("filtergraph_widest"),
                                          [&](const QImage &s) { return areaOf(s, teal).count > 3 * 7000 - 2000; });
  const Area decoders = areaOf(shot, teal);
  EXPECT_GT(decoders.count, 3 * 7000 - 2000) << "a decoder box is cut at the window's edge";
  EXPECT_LT(decoders.bounds.right(), shot.width() - 10);
  key(graph, QStringLiteral("Escape"));
}
