// The player program's on-screen texts on a real X server: a text shows over a paused grey
// picture whether the player draws it itself or hands it to the renderer ("OSD.WithVideo"),
// in the skin's display colours where the skin has them, and the position text of the control
// panel drops the leading zeros when "FrontEnd.RemoveZerosOfTime" is on. Screenshots of each
// step are written beside the test (display_*.png).
#include "DisplayProgram.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace qxx;

// A uniform grey clip, so every coloured pixel over the picture belongs to a text.
QString greyClip() {
  const QString clip = qxtest::freshDir(QStringLiteral("grey")) + QStringLiteral("/grey.mkv");
  run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("color=c=0x808080:size=320x240:rate=25:duration=30"),
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
       QStringLiteral("-preset"), QStringLiteral("ultrafast"), clip},
      60000);
  return clip;
}

bool isGrey(QRgb c) { return diff(c, qRgb(128, 128, 128)) < 30; }

// The bounding box of the grey picture in `shot`.
QRect pictureRect(const QImage &shot) {
  QRect r;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (isGrey(shot.pixel(x, y))) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// Pixels inside `r` that changed between the two shots, by the colour they took.
struct Painted {
  int changed = 0, red = 0, green = 0, white = 0, cyan = 0;
};
Painted painted(const QImage &before, const QImage &after, const QRect &r) {
  Painted p;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!before.valid(x, y) || !after.valid(x, y) || diff(before.pixel(x, y), after.pixel(x, y)) <= 40) continue;
      ++p.changed;
      const QRgb c = after.pixel(x, y);
      const int rr = qRed(c), g = qGreen(c), b = qBlue(c);
      if (rr > 180 && g < 80 && b < 80) ++p.red;
      if (g > 180 && rr < 80 && b < 80) ++p.green;
      if (rr > 210 && g > 210 && b > 210) ++p.white;
      if (rr < 100 && g > 170 && b > 170) ++p.cyan;
    }
  return p;
}

class DisplayProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (IsSkipped()) return;
    engine = xdg + QStringLiteral("/mpv.sock");
    rendererOptions += xprogram::engineSocketOption(engine);
  }
  // Plays the grey clip, pauses it and mutes it (the mute shows the volume as a text); the
  // pixels of the picture before and after the text, and the picture's place.
  struct Shots {
    QImage before, after;
    QRect picture;
  };
  Shots volumeText(const QString &tag) {
    Shots s;
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("grey.mkv"));
    EXPECT_NE(w, 0u);
    if (!w) return s;
    EXPECT_TRUE(xprogram::waitForPlaying(engine, true)) << "the clip does not play";
    key(w, QStringLiteral("space"));
    EXPECT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
    s.before = xprogram::grabStill(w, QStringLiteral("display_") + tag + QStringLiteral("_before"));
    s.picture = pictureRect(s.before);
    key(w, QStringLiteral("m"));
    // The text shows over the picture; it stays thirty seconds, so it is taken once drawn whole.
    xsession::grabUntil(w, QString(), QStringLiteral("display_") + tag + QStringLiteral("_after"),
                        [&](const QImage &shot) { return painted(s.before, shot, s.picture).changed > 200; });
    s.after = xprogram::grabStill(w, QStringLiteral("display_") + tag + QStringLiteral("_after"), s.picture);
    key(w, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
    return s;
  }
  // The display's settings for a test: a long, large text, no text on pausing.
  static void textSettings(CXMLPrefs &prefs, bool withVideo) {
    prefs.SetBool(QStringLiteral("OSD.WithVideo"), withVideo);
    prefs.SetBool(QStringLiteral("OSD.ShowPauseTime"), false);
    prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 30);
    prefs.SetInteger(QStringLiteral("OSD.Info.Font.Size"), 40);
    prefs.SetBool(QStringLiteral("FrontEnd.Mute"), false);  // the key mutes
  }

  QString clip = greyClip();
  QString engine;  // the player's libmpv IPC socket
};

// The player's own display draws the text on its box; with "OSD.WithVideo" the renderer draws
// the text into the picture (no box). Either way the text shows, in the settings' colour.
TEST_F(DisplayProgram, TextShowsWithAndWithoutTheVideo) {
  for (const bool withVideo : {false, true}) {
    SCOPED_TRACE(withVideo ? "OSD.WithVideo on" : "OSD.WithVideo off");
    prepareSettings([&](CXMLPrefs &prefs) {
      textSettings(prefs, withVideo);
      prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
      prefs.SetInteger(QStringLiteral("OSD.Info.Font.Color"), 0x0000FF);  // red (TColor)
      prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
      prefs.SetInteger(QStringLiteral("OSD.BG.Color"), 0x00FF00);  // green box
      prefs.SetBool(QStringLiteral("OSD.Outline.Use"), false);
    });
    if (HasFatalFailure()) return;
    const Shots s = volumeText(withVideo ? QStringLiteral("withvideo") : QStringLiteral("own"));
    ASSERT_FALSE(s.before.isNull());
    ASSERT_GT(s.picture.width(), 200) << "the grey picture is not in the window";
    const Painted p = painted(s.before, s.after, s.picture);
    EXPECT_GT(p.red, 80) << "no text over the picture (" << p.changed << " pixels changed)";
    if (withVideo)
      EXPECT_LT(p.green, 20) << "the player's own box showed although the renderer draws the text";
    else
      EXPECT_GT(p.green, 500) << "the player's own display did not draw its box";
  }
}

// The built-in skin's display colours (white text) win over the settings' colour while
// "OSD.UseSkinColor" is on, for the player's own display and for the renderer's.
TEST_F(DisplayProgram, TextTakesTheSkinsColours) {
  for (const bool withVideo : {false, true}) {
    SCOPED_TRACE(withVideo ? "OSD.WithVideo on" : "OSD.WithVideo off");
    prepareSettings([&](CXMLPrefs &prefs) {
      textSettings(prefs, withVideo);
      prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), true);
      prefs.SetInteger(QStringLiteral("OSD.Info.Font.Color"), 14539042);  // the default cyan
    });
    if (HasFatalFailure()) return;
    const Shots s = volumeText(withVideo ? QStringLiteral("skin_withvideo") : QStringLiteral("skin_own"));
    ASSERT_GT(s.picture.width(), 200) << "the grey picture is not in the window";
    const Painted p = painted(s.before, s.after, s.picture);
    EXPECT_GT(p.white, 80) << "the text is not in the skin's white (" << p.changed << " pixels changed)";
    EXPECT_LT(p.cyan, 20) << "the text took the settings' colour";
  }
}

// The control panel's "{POS}>{DUR}" text: rewound and paused, the same clip shows a
// different text once the leading zeros are removed.
TEST_F(DisplayProgram, RemoveZerosOfTimeChangesThePositionText) {
  QImage panels[2];
  for (const bool remove : {false, true}) {
    prepareSettings([&](CXMLPrefs &prefs) {
      prefs.SetBool(QStringLiteral("FrontEnd.RemoveZerosOfTime"), remove);
      prefs.SetBool(QStringLiteral("OSD.Enabled"), false);  // no text over the picture
    });
    if (HasFatalFailure()) return;
    const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
    QProcess *p = start({clip});
    const quint64 w = findWindow(QStringLiteral("grey.mkv"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(xprogram::waitForPlaying(engine, true)) << "the clip does not play";
    const int playing = int(xprogram::sessionLogLines(log).size());
    key(w, QStringLiteral("space"));
    ASSERT_TRUE(xprogram::waitForPauseTaken(engine)) << "Space did not pause";
    key(w, QStringLiteral("BackSpace"));  // back to the start: the same position both times
    const auto atStart = [](const QJsonValue &v) { return v.isDouble() && v.toDouble() < 0.05; };
    EXPECT_TRUE(xprogram::waitForEngine(engine, QStringLiteral("time-pos"), atStart))
        << "BackSpace did not go back to the start";
    // The panel shows all the keys did once the window's ticks went dormant after them: they
    // never do while a clip plays, and a key wakes them (before it acts) when they do.
    ASSERT_TRUE(xprogram::waitFor(
        [&] {
          const QStringList lines = xprogram::sessionLogLines(log);
          return lines.size() > playing && lines.last() == QLatin1String("TfrMain: ticks dormant");
        },
        20000))
        << "the window's ticks never went dormant";
    const QImage shot =
        grab(w, remove ? QStringLiteral("display_zeros_removed") : QStringLiteral("display_zeros_kept"));
    ASSERT_FALSE(shot.isNull());
    panels[remove ? 1 : 0] = shot.copy(0, shot.height() - 100, shot.width(), 100);
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  ASSERT_EQ(panels[0].size(), panels[1].size());
  // Left of the clock at the panel's right end, whose separator blinks.
  int changed = 0;
  for (int y = 0; y < panels[0].height(); ++y)
    for (int x = 0; x < panels[0].width() - 80; ++x)
      if (diff(panels[0].pixel(x, y), panels[1].pixel(x, y)) > 40) ++changed;
  EXPECT_GT(changed, 20) << "the position text ignores FrontEnd.RemoveZerosOfTime";
}

// "OSD.ShowSize": a resize of the window shows the video panel's new size on the display. Texts of
// the opening have gone first (they last 6 s), so the box that shows after the resize is the
// resize's own; it stays long enough for a screenshot on a busy machine.
TEST_F(DisplayProgram, ResizeShowsTheVideoSize) {
  prepareSettings([&](CXMLPrefs &prefs) {
    textSettings(prefs, false);
    prefs.SetBool(QStringLiteral("OSD.ShowSize"), true);
    prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 6);
    prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    prefs.SetBool(QStringLiteral("OSD.BG.IsColor"), true);
    prefs.SetInteger(QStringLiteral("OSD.BG.Color"), 0x00FF00);  // green box
  });
  if (HasFatalFailure()) return;
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("grey.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xprogram::waitForPosition(engine, 1.0)) << "the clip does not play";
  const QImage quiet = xsession::grabUntil(w, QString(), QStringLiteral("display_size_before"),
                                           [](const QImage &shot) { return xprogram::greenBoxPixels(shot) < 20; }, 20000);
  ASSERT_LT(xprogram::greenBoxPixels(quiet), 20) << "a text of the opening stays";
  const QRect before = xsession::windowGeometry(w);
  xsession::xdo({QStringLiteral("windowsize"), QString::number(w), QString::number(before.width() + 120),
                 QString::number(before.height() + 80)});
  const QImage resized = xsession::grabUntil(w, QString(), QStringLiteral("display_size_resized"),
                                             [](const QImage &shot) { return xprogram::greenBoxPixels(shot) > 200; });
  EXPECT_GT(xprogram::greenBoxPixels(resized), 200) << "the resize showed no size";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
