// The subtitle display settings window in the real player on a real X server: choosing the
// top-left position, a red text, a wider outline and a delay, then OK, moves and colours the
// subtitle that libmpv draws over the paused clip, and the choices are kept in the settings.
// Screenshots are written beside the test (subsset_*.png).
#include "XProgram.h"
#include "core/SettingsSchema.h"

namespace {

using namespace xprogram;
namespace S = qx::settings;

bool isGrey(QRgb c) { return diff(c, qRgb(128, 128, 128)) < 30; }
bool isRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
bool isWhite(QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220; }

// The grey picture: the rows that are mostly grey (the control panel below is not).
QRect pictureRect(const QImage &shot) {
  QRect r;
  for (int y = 0; y < shot.height(); ++y) {
    int grey = 0, first = -1, last = -1;
    for (int x = 0; x < shot.width(); ++x)
      if (isGrey(shot.pixel(x, y))) {
        ++grey;
        if (first < 0) first = x;
        last = x;
      }
    if (grey > shot.width() * 6 / 10) r = r.united(QRect(first, y, last - first + 1, 1));
  }
  return r;
}

int count(const QImage &shot, const QRect &r, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && test(shot.pixel(x, y))) ++n;
  return n;
}

void typeText(const QString &text) {
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("--"), text});
}
void tripleClick(quint64 id, const QPoint &at) {
  const QRect g = windowGeometry(id);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + at.x()), QString::number(g.y() + at.y()),
                                  QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("1")});
}

class SubsSettingsProgram : public ProgramTest {
 protected:
  // Starts the player on `clip` with its session log on; the window, once the clip is open and
  // its subtitle drawn (white, before the pause puts its own white text over the picture).
  quint64 startPlaying(const QString &clip, const QString &tag) {
    const QString log = dataFile(QStringLiteral("QX.log"));
    qxtest::writeFile(log, QByteArray());
    start({clip});
    const quint64 main = findWindow(QFileInfo(clip).fileName(), 20000);
    if (!main) return 0;
    waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"));
    xsession::grabUntil(main, QString(), tag, [](const QImage &s) { return count(s, pictureRect(s), isWhite) > 50; });
    return main;
  }
};

TEST_F(SubsSettingsProgram, SubtitleSettingsMoveAndColourWhatLibmpvDraws) {
  const QString dir = qxtest::freshDir(QStringLiteral("subsset"));
  const QString clip = dir + QStringLiteral("/setclip.mkv");
  run(QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x808080:size=480x360:rate=10:duration=30", "-c:v", "libx264",
       "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
      60000);
  ASSERT_TRUE(QFile::exists(clip));
  qxtest::writeFile(dir + QStringLiteral("/setclip.srt"), "1\r\n00:00:00,000 --> 00:00:30,000\r\nHELLO WORLD\r\n\r\n");

  const quint64 main = startPlaying(clip, QStringLiteral("subsset_playing"));
  ASSERT_NE(main, 0u);
  key(main, QStringLiteral("v"));  // pause
  const QImage before = xsession::grabUntil(main, QString(), QStringLiteral("subsset_before"),
                                  [](const QImage &s) { return count(s, pictureRect(s), isWhite) > 50; });
  const QRect picture = pictureRect(before);
  ASSERT_GT(picture.width(), 100);
  const QRect topLeft(picture.left(), picture.top(), picture.width() / 2, picture.height() / 2);
  const QRect bottom(picture.left(), picture.center().y(), picture.width(), picture.height() / 2);
  EXPECT_GT(count(before, bottom, isWhite), 50) << "the subtitle shows at the bottom in white";
  EXPECT_EQ(count(before, topLeft, isRed), 0);

  key(main, QStringLiteral("shift+s"));
  const quint64 dlg = findWindow(QStringLiteral("Subtitle settings"), 10000);
  ASSERT_NE(dlg, 0u);
  // The keys below are typed into the window that has the keyboard.
  ASSERT_TRUE(waitForFocus(dlg)) << "the window did not take the keyboard";
  grab(dlg, QStringLiteral("subsset_dialog"));
  click(dlg, QPoint(29, 225));  // rb1: top left
  click(dlg, QPoint(74, 97));  // the text colour: red
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("r")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  tripleClick(dlg, QPoint(370, 147));  // border width
  typeText(QStringLiteral("4"));
  tripleClick(dlg, QPoint(145, 306));  // delay
  typeText(QStringLiteral("-1,5"));
  grab(dlg, QStringLiteral("subsset_chosen"));
  click(dlg, QPoint(248, 492));  // OK
  // OK applies the settings before the window goes: a shot taken between the two would count the
  // window's own white as subtitle text.
  ASSERT_TRUE(xsession::waitForGone(QStringLiteral("Subtitle settings"))) << "OK did not close the window";

  const QImage after = xsession::grabUntil(main, QString(), QStringLiteral("subsset_after"),
                                 [&](const QImage &s) { return count(s, topLeft, isRed) > 50; });
  EXPECT_GT(count(after, topLeft, isRed), 50) << "the subtitle shows red at the top left";
  EXPECT_LT(count(after, bottom, isWhite), 10);

  key(main, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Subtitles_View_Align_Pos.get(prefs), 7);
  EXPECT_EQ(S::Subtitles_View_Colors_Primary.get(prefs), QStringLiteral("clRed"));
  EXPECT_EQ(S::Subtitles_View_Border_BWidth.get(prefs), 4);
  EXPECT_DOUBLE_EQ(S::Subtitles_View_Timing_Delay.get(prefs), -1.5);
}

// ASS and SSA files keep their own styles, but the position chosen in the window is forced on
// them: both number their alignments differently, and both must show at the top left.
TEST_F(SubsSettingsProgram, ChosenPositionPlacesAssAndSsaFilesToo) {
  const QString dir = qxtest::freshDir(QStringLiteral("subspos"));
  const QByteArray ass =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
      "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
      "MarginR, MarginV, Encoding\n"
      "Style: Default,Arial,24,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:00.00,0:00:30.00,Default,,0,0,0,,HELLO WORLD\n";
  const QByteArray ssa =
      "[Script Info]\nScriptType: v4.00\nPlayResX: 384\nPlayResY: 288\n\n[V4 Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding\n"
      "Style: Default,Arial,24,16777215,16777215,0,0,0,0,1,1,0,2,10,10,10,0,1\n\n"
      "[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: Marked=0,0:00:00.00,0:00:30.00,Default,,0000,0000,0000,,HELLO WORLD\n";
  prepareSettings([](CXMLPrefs &prefs) { S::Subtitles_View_Align_Pos.set(prefs, 7); });
  ASSERT_FALSE(HasFatalFailure());
  for (const auto &[kind, text] : {std::pair{QStringLiteral("ass"), ass}, std::pair{QStringLiteral("ssa"), ssa}}) {
    SCOPED_TRACE(kind.toStdString());
    const QString clip = dir + QStringLiteral("/%1clip.mkv").arg(kind);
    // Clips of their own length: the same picture would be the same media to the player, which
    // then loads the first round's subtitle file (kept for it) into the second once it knows that.
    run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("color=c=0x808080:size=480x360:rate=10:duration=%1").arg(kind == QLatin1String("ass") ? 30 : 31), "-c:v",
         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
        60000);
    qxtest::writeFile(dir + QStringLiteral("/%1clip.%1").arg(kind), text);
    const quint64 main = startPlaying(clip, QStringLiteral("subspos_%1_playing").arg(kind));
    ASSERT_NE(main, 0u);
    QProcess *p = procs.last();
    key(main, QStringLiteral("v"));  // pause
    const QImage shot = xsession::grabUntil(main, QString(), QStringLiteral("subspos_%1").arg(kind),
                                            [](const QImage &s) { return count(s, pictureRect(s), isWhite) > 50; });
    const QRect picture = pictureRect(shot);
    ASSERT_GT(picture.width(), 100);
    const int w = picture.width() / 2, h = picture.height() / 2;
    EXPECT_GT(count(shot, QRect(picture.topLeft(), QSize(w, h)), isWhite), 50) << "the subtitle shows at the top left";
    // The top right quarter of the picture, clear of the pause text in the middle.
    EXPECT_EQ(count(shot, QRect(picture.left() + 3 * w / 2, picture.top(), w / 2, h), isWhite), 0)
        << "not at the top right";
    EXPECT_EQ(count(shot, QRect(picture.left(), picture.top() + h, 2 * w, h), isWhite), 0) << "nor at the bottom";
    key(main, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
}

}  // namespace
