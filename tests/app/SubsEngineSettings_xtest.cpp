// The subtitle settings of the Options dialog in the real player, read back from its libmpv: the
// loading switches decide which subtitles an open loads (the file beside the media, the streams
// inside it, or none), the picture size settings set the padding and the text size, the frame
// rate switch the timing of frame-numbered files, and the subtitle debug key (Shift+Q) puts its
// text over the picture and takes it away again.
#include "XProgram.h"
#include "core/SettingsSchema.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace xprogram;
namespace S = qx::settings;

// The subtitle tracks libmpv has for the open file: "external" or "embedded" each, with the
// selected one marked by "*".
QStringList subtitleTracks(const QString &ipc) {
  QStringList out;
  for (const QJsonValue &t : mpvProperty(ipc, QStringLiteral("track-list")).toArray()) {
    const QJsonObject o = t.toObject();
    if (o.value(QStringLiteral("type")).toString() != QLatin1String("sub")) continue;
    out << (o.value(QStringLiteral("external")).toBool() ? QStringLiteral("external") : QStringLiteral("embedded")) +
               (o.value(QStringLiteral("selected")).toBool() ? QStringLiteral("*") : QString());
  }
  return out;
}

class SubsEngineSettings : public ProgramTest {
 protected:
  // A 30 s grey clip with one embedded subtitle stream ("Inside") and a file beside it ("Beside").
  QString clipWithSubtitles() {
    const QString dir = qxtest::freshDir(QStringLiteral("subsengine"));
    const QString inside = qxtest::writeFile(dir + QStringLiteral("/inside.srt"),
                                             "1\n00:00:00,000 --> 00:00:30,000\nInside\n");
    const QString clip = dir + QStringLiteral("/subsclip.mkv");
    EXPECT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=0x808080:size=320x240:rate=25:duration=30", "-i", inside,
                        "-map", "0:v", "-map", "1:s", "-c:v", "libx264", "-preset", "ultrafast", "-c:s", "srt",
                        "-disposition:s:0", "0", clip}));
    qxtest::writeFile(dir + QStringLiteral("/subsclip.srt"), "1\n00:00:00,000 --> 00:00:30,000\nBeside\n");
    return clip;
  }
  // Starts the player on `clip` and waits until it plays; the window.
  quint64 play(const QString &clip) {
    player_ = start({clip});
    const quint64 w = findWindow(QFileInfo(clip).fileName());
    if (w && !waitForPositionMoved(ipc)) return 0;
    return w;
  }
  void quit(quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(player_->waitForFinished(15000));
  }
  QProcess *player_ = nullptr;
};

TEST_F(SubsEngineSettings, LoadingSwitchesChooseWhatAnOpenLoads) {
  const QString clip = clipWithSubtitles();
  useEngineSocket();
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    int idx;
    bool external, embedded;
    QStringList tracks;
  } cases[] = {
      {0, true, true, {"embedded", "external*"}},  // the file beside the media is chosen
      {0, false, true, {"embedded*"}},
      {0, true, false, {"embedded", "external*"}},
      {0, false, false, {"embedded"}},
      {1, true, true, {"embedded"}},  // "Load no subtitles" whatever the boxes say
  };
  for (const Case &c : cases) {
    editSettings([&](CXMLPrefs &p) {
      S::Subtitles_Loading_Idx.set(p, c.idx);
      S::Subtitles_Loading_External.set(p, c.external);
      S::Subtitles_Loading_Embedded.set(p, c.embedded);
    });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = play(clip);
    ASSERT_NE(w, 0u);
    // The file beside the media is added as the film starts, not before its first picture: on a
    // busy machine it may come a little later.
    EXPECT_TRUE(waitFor([&] { return subtitleTracks(ipc) == c.tracks; }, 10000))
        << subtitleTracks(ipc).join(u' ').toStdString() << " instead of " << c.tracks.join(u' ').toStdString()
        << ": choice " << c.idx << ", beside " << c.external << ", inside " << c.embedded;
    quit(w);
    ASSERT_FALSE(HasFatalFailure());
  }
}

TEST_F(SubsEngineSettings, PictureSizeAndFrameRateSettingsReachTheEngine) {
  const QString dir = qxtest::freshDir(QStringLiteral("subsengine_fps"));
  // A 25 fps clip with a frame-numbered subtitle file beside it.
  const QString clip = dir + QStringLiteral("/framed.mkv");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=0x808080:size=320x240:rate=25:duration=30", "-c:v", "libx264",
                      "-preset", "ultrafast", clip}));
  // No rate line of its own: read as if at 23.976 frames a second.
  const QString sub = qxtest::writeFile(dir + QStringLiteral("/framed.sub"), "{0}{700}Framed\n{750}{800}Later\n{850}{900}Last\n");
  useEngineSocket();
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  // What the player and its engine logged of the last start, for a failure's message.
  const auto logged = [&] {
    return (sessionLogLines(log).join(u'\n') + QStringLiteral("\n--- engine:\n") +
            QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX_video.log")))))
        .toStdString();
  };
  const auto number = [&](const char *name) { return mpvProperty(ipc, QLatin1String(name)).toDouble(-1); };
  struct Case {
    int padding, resolution, width, height;
    bool mod32, mediaRate;
    double margin, fontSize, subFps;
  } cases[] = {
      // Font size 18 on a 288-line picture: 45 of mpv's 720 lines.
      {0, 0, 384, 288, false, true, 0.0, 45.0, 0.0},
      // A 200 x 144 picture fitted into the 4:3 video: its width limits, 720 * 4/3 / 200 = 4.8.
      {4, 2, 200, 144, false, false, 0.2, 86.4, 25.0 * 25.0 / 23.976},
      // MOD32 makes it 224 wide.
      {2, 2, 200, 144, true, true, 0.1, 18 * 960.0 / 224, 0.0},
  };
  for (const Case &c : cases) {
    editSettings([&](CXMLPrefs &p) {
      S::Subtitles_View_Font_Size.set(p, 18);
      S::Subtitles_PicSize_Vert.set(p, c.padding);
      S::Subtitles_PicSize_Resolution.set(p, c.resolution);
      S::Subtitles_PicSize_W.set(p, c.width);
      S::Subtitles_PicSize_H.set(p, c.height);
      S::Subtitles_PicSize_Horiz.set(p, c.mod32);
      S::Subtitles_UseMediaFPS.set(p, c.mediaRate);
    });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = play(clip);
    ASSERT_NE(w, 0u);
    // The frame-numbered file is handed to the playing copy, as a second start does.
    ASSERT_TRUE(start({sub})->waitForFinished(15000));
    ASSERT_TRUE(waitFor([&] { return subtitleTracks(ipc).contains(QStringLiteral("external*")); }, 15000))
        << subtitleTracks(ipc).join(u' ').toStdString();
    EXPECT_NEAR(number("video-margin-ratio-bottom"), c.margin, 1e-6) << "padding " << c.padding;
    EXPECT_NEAR(number("sub-font-size"), c.fontSize, 0.01) << "resolution " << c.resolution;
    EXPECT_EQ(mpvProperty(ipc, QStringLiteral("sub-scale-by-window")).toBool(), c.resolution != 0);
    // The engine judges the frame rate once it reports the track: the rate may follow it.
    waitFor([&] { return std::abs(number("sub-fps") - c.subFps) < 0.01; }, 15000);
    EXPECT_NEAR(number("sub-fps"), c.subFps, 0.01) << "media rate " << c.mediaRate << "\n" << logged();
    quit(w);
    ASSERT_FALSE(HasFatalFailure());
  }
}

// Pixels of the upper half of the window that are white in `shot` and were not in `before`: the
// debug text (the subtitle itself sits at the bottom of the picture).
int newWhiteAbove(const QImage &before, const QImage &shot) {
  const auto white = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; };
  int n = 0;
  for (int y = 0; y < std::min(before.height(), shot.height()) / 2; ++y)
    for (int x = 0; x < std::min(before.width(), shot.width()); ++x)
      if (white(shot.pixel(x, y)) && !white(before.pixel(x, y))) ++n;
  return n;
}

TEST_F(SubsEngineSettings, DebugKeyShowsAndHidesTheSubtitleDebugText) {
  const QString clip = clipWithSubtitles();
  useEngineSocket();
  // The windowless renderer choice: the debug display is offered there.
  prepareSettings([](CXMLPrefs &p) { S::Video_Renderer_Type.set(p, 0); });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = play(clip);
  ASSERT_NE(w, 0u);
  const QImage before = grabStill(w, QStringLiteral("subsdebug_before"));
  key(w, QStringLiteral("shift+q"));
  const QImage on = xsession::grabUntil(w, QString(), QStringLiteral("subsdebug_on"),
                                        [&](const QImage &s) { return newWhiteAbove(before, s) > 100; });
  EXPECT_GT(newWhiteAbove(before, on), 100) << "no debug text over the picture";
  key(w, QStringLiteral("shift+q"));
  const QImage off = xsession::grabUntil(w, QString(), QStringLiteral("subsdebug_off"),
                                         [&](const QImage &s) { return newWhiteAbove(before, s) < 20; });
  EXPECT_LT(newWhiteAbove(before, off), 20) << "the debug text stays after the second key";
  quit(w);
}

}  // namespace
