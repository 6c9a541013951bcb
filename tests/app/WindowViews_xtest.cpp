// The player program's window on a real X server, across sessions, as a user meets it: the
// playlist panel after a session ended in full screen, its rows with a CJK title, the
// splitter; an audio file after a video (its cover, the default window size, a quiet
// terminal); the display text in the narrowest window; the title after the list is cleared.
// Screenshots are written beside the test as views_*.png.
#include "XProgram.h"
#include "core/XMLPrefs.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace xsession;

const QString kViewShots = QStringLiteral("views_");

class WindowViews : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    program = qxtest::binDir() + QStringLiteral("/QX");
    ASSERT_TRUE(QFile::exists(program));
  }
  void TearDown() override {
    for (QProcess *p : procs) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished();
      }
      delete p;
    }
  }
  // Starts the player; with `quietAudio` its sound goes nowhere (else it probes the desktop's
  // audio outputs as a user's would). Its terminal output is kept apart.
  QProcess *start(const QStringList &args, bool quietAudio = true) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    env.insert(QStringLiteral("QX_FIRST_START"), QStringLiteral("default"));
    env.insert(QStringLiteral("QX_DIALOGS"), QStringLiteral("auto"));
    if (quietAudio) env.insert(QStringLiteral("QX_RENDERER_OPTIONS"), QStringLiteral("ao=null"));
    else env.remove(QStringLiteral("QX_RENDERER_OPTIONS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QX_PROGRAM_DIR"));
    p->setProcessEnvironment(env);
    p->start(program, args);
    p->waitForStarted();
    procs << p;
    return p;
  }
  QString dataFile(const QString &name) const { return xdg + QStringLiteral("/Velvane/") + name; }
  // Ends the session with Esc (its binding quits) and waits for the program's end.
  void quit(QProcess *p, quint64 window) {
    key(window, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
    ASSERT_EQ(p->exitCode(), 0);
  }
  // Runs the program once without media so its settings exist; then edits them.
  void prepareSettings(const std::function<void(CXMLPrefs &)> &edit) {
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    quit(p, w);
    if (HasFatalFailure()) return;
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
    edit(prefs);
    QString error;
    ASSERT_TRUE(prefs.Save(dataFile(QStringLiteral("QX.xml")), &error)) << error.toStdString();
  }
  QString setting(const QString &key) const {
    CXMLPrefs prefs;
    prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml")));
    return prefs.GetString(key);
  }

  QString xdg, program;
  QList<QProcess *> procs;
};

// The playlist panel's width in a screenshot of the window: the run of non-black pixels at
// the right of the row `y` (the video panel beside it shows black there).
int panelWidth(const QImage &shot, int y) {
  int x = shot.width() - 4;  // inside the window's border
  while (x > 0 && diff(shot.pixel(x, y), qRgb(0, 0, 0)) > 12) --x;
  return shot.width() - 4 - x;
}

// Tops of the lines of text inside `area` of a screenshot, from the top: rows holding a
// pixel far from the background colour.
QList<int> textLineTops(const QImage &shot, const QRect &area, QRgb background) {
  QList<int> tops;
  bool inLine = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool text = false;
    for (int x = area.left(); x <= area.right() && !text; ++x)
      text = shot.valid(x, y) && diff(shot.pixel(x, y), background) > 150;
    if (text && !inLine) tops << y;
    inLine = text;
  }
  return tops;
}

// A session ended by Esc while in full screen leaves the panel as it was in the window: the
// next session shows it at its width, every row one line high (a CJK title too), and its
// splitter drags it wider.
TEST_F(WindowViews, PlaylistPanelAfterAFullScreenQuit) {
  // Latin names longer than the CJK one: right of the CJK name only the Latin rows have text,
  // all of the same height (k).
  const QString dir = qxtest::freshDir(QStringLiteral("list"));
  const QStringList names = {QStringLiteral("kkkkkkkkkk1.mkv"), QStringLiteral("kkkkkkkkkk2.mkv"),
                             QString::fromUtf8("日.mkv"), QStringLiteral("kkkkkkkkkk3.mkv"),
                             QStringLiteral("kkkkkkkkkk4.mkv")};
  QStringList files;
  for (const QString &n : names) {
    files << dir + QLatin1Char('/') + n;
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), files.last()));
  }
  // The window keeps its default size while the clips play; the rows show names alone (no
  // numbers, no durations at the right), so that the measured strip holds Latin names only.
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetBool(QStringLiteral("OnOpen.Resize"), false);
    prefs.SetBool(QStringLiteral("Playlist.ShowNumbers"), false);
    prefs.SetBool(QStringLiteral("Playlist.ShowDuration"), false);
  });
  if (HasFatalFailure()) return;
  const QString anyTitle = QStringLiteral("mkv|Velvane");

  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, QByteArray());
  QProcess *p = start(files);
  quint64 w = findWindow(anyTitle);
  ASSERT_NE(w, 0u);
  // The first clip open: the window is where it stays while the clips play.
  xprogram::waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"));
  key(w, QStringLiteral("p"));
  const QRect windowed = windowGeometry(w);
  focusedKey(w, QStringLiteral("Return"));
  w = windowOfSize(anyTitle, QSize(1280, 800));
  ASSERT_NE(w, 0u) << "full screen did not fill the screen";
  quit(p, w);
  if (HasFatalFailure()) return;
  QFile::remove(log);  // the next session as without it
  EXPECT_GE(setting(QStringLiteral("Playlist.InternalPlaylistWidth")).toInt(), 160);

  // The next session restores the kept list and the panel, open as it was.
  p = start({});
  w = windowOfSize(anyTitle, windowed.size());
  ASSERT_NE(w, 0u);
  const int y = 30;  // below the caption, above the logo
  const QImage shown = grabUntil(w, kViewShots, QStringLiteral("panel_after_fullscreen_quit"),
                                 [&](const QImage &shot) { return panelWidth(shot, y) >= 160; });
  const int width = panelWidth(shown, y);
  EXPECT_GE(width, 160 + 7) << "panel and splitter";

  // Its rows, one line high each: the pitch across the CJK row is twice the Latin one (the
  // first row, bold as the playing entry, is left out of the measure).
  const int panelLeft = shown.width() - 4 - width + 7;
  const QRect latin(panelLeft + 75, 22, 25, 110);
  const QRgb background = shown.valid(panelLeft + 2, 150) ? shown.pixel(panelLeft + 2, 150) : qRgb(0, 0, 0);
  const QList<int> tops = textLineTops(shown, latin, background);
  ASSERT_EQ(tops.size(), 4) << "the four Latin rows of the kept list";
  EXPECT_EQ(tops[2] - tops[1], 2 * (tops[3] - tops[2])) << tops[1] << " " << tops[2] << " " << tops[3];

  // The splitter (the 7 pixels left of the panel) follows the mouse.
  const QPoint splitter(windowed.x() + shown.width() - 4 - width + 4, windowed.y() + shown.height() / 3);
  drag(splitter, splitter - QPoint(100, 0));
  const QImage wider = grabUntil(w, kViewShots, QStringLiteral("panel_dragged"), [&](const QImage &shot) {
    return std::abs(panelWidth(shot, y) - (width + 100)) <= 3;
  });
  EXPECT_NEAR(panelWidth(wider, y), width + 100, 3);
  quit(p, w);
}

// An audio file after a video: the video panel shows the cover beside the file instead of
// a black void, the window leaves the video's size for the default one, and the audio
// outputs tried on the way leave no JACK complaints on the terminal.
TEST_F(WindowViews, AudioAfterVideoShowsItsCoverAtTheDefaultSize) {
  const QString dir = qxtest::freshDir(QStringLiteral("album"));
  const QString song = dir + QStringLiteral("/song.mp3");
  run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-c:a"),
                                 QStringLiteral("libmp3lame"), song},
      60000);
  ASSERT_TRUE(QFile::exists(song));
  const QRgb coverColour = qRgb(200, 40, 160);
  QImage cover(200, 150, QImage::Format_RGB32);
  cover.fill(coverColour);
  ASSERT_TRUE(cover.save(dir + QStringLiteral("/Cover.png")));
  // The cover beside a file, not the skin's logo.
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("FrontEnd.ShowSkinLogo"), false); });
  if (HasFatalFailure()) return;

  QProcess *p = start({qxtest::media(QStringLiteral("short1.mkv")), song}, false);
  const quint64 v = findWindow(QStringLiteral("short1.mkv"));
  ASSERT_NE(v, 0u);
  const QSize videoSized = windowGeometry(v).size();
  const quint64 w = findWindow(QStringLiteral("song.mp3"));
  ASSERT_NE(w, 0u) << "the audio file did not follow";
  EXPECT_NE(windowOfSize(QStringLiteral("song.mp3"), QSize(615, 467)), 0u)
      << "the window kept the video's size " << videoSized.width() << "x" << videoSized.height();
  const auto coverPixels = [&](const QImage &shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (diff(shot.pixel(x, y), coverColour) < 30) ++n;
    return n;
  };
  const QImage shot = grabUntil(w, kViewShots, QStringLiteral("audio_cover"),
                                [&](const QImage &s) { return coverPixels(s) > 200 * 150 / 2; });
  EXPECT_GT(coverPixels(shot), 200 * 150 / 2) << "no cover in the video panel";
  quit(p, w);
  const QString terminal = QString::fromUtf8(p->readAllStandardError());
  EXPECT_FALSE(terminal.contains(QStringLiteral("jack"), Qt::CaseInsensitive)) << terminal.toStdString();
}

// The display in the narrowest window: a text too long for the panel even at the smallest
// size (here the name of a file that cannot be opened) is broken into lines that fit instead
// of running off the panel's edge.
TEST_F(WindowViews, DisplayTextFitsTheNarrowestWindow) {
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetInteger(QStringLiteral("Zarar.Size.InitWidth"), 430);
    prefs.SetBool(QStringLiteral("OSD.UseSkinColor"), false);
    prefs.SetInteger(QStringLiteral("OSD.Info.Font.Color"), 0x00FF00);  // green
    prefs.SetInteger(QStringLiteral("OSD.Info.Duration"), 10);
  });
  if (HasFatalFailure()) return;
  const QString missing = qxtest::freshDir(QStringLiteral("gone")) +
                          QStringLiteral("/A very long name of a film that a user downloaded somewhere, with its "
                                         "year, its resolution, its codec and the group that made it.mkv");
  QProcess *p = start({missing});
  const quint64 w = windowOfSize(QStringLiteral("Velvane"), QSize(430, 467));
  ASSERT_NE(w, 0u);
  const auto green = [](QRgb c) { return qGreen(c) > 180 && qRed(c) < 90 && qBlue(c) < 90; };
  int text = 0, atEdge = 0;
  const auto count = [&](const QImage &shot) {
    text = atEdge = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (green(shot.pixel(x, y))) {
          ++text;
          if (x >= shot.width() - 8 || x < 8) ++atEdge;
        }
    return text > 200;
  };
  grabUntil(w, kViewShots, QStringLiteral("display_narrow"), count);
  EXPECT_GT(text, 200) << "no display text";
  EXPECT_EQ(atEdge, 0) << "the text runs off the video panel";
  quit(p, w);
}

// The title names the list's place while the playing file is an entry of the list; after the
// whole list is cleared under it the file plays on and the title keeps its name alone.
TEST_F(WindowViews, TitleAfterTheListIsClearedWhilePlaying) {
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("Playlist.NotDeletePlayFile"), false); });
  if (HasFatalFailure()) return;
  QProcess *p = start({qxtest::media(QStringLiteral("longgop.mp4")), qxtest::media(QStringLiteral("clip.mkv"))});
  const quint64 w = findWindow(QStringLiteral("^\\[1/2\\] longgop\\.mp4"));
  ASSERT_NE(w, 0u) << "no window titled with the list's place";
  const QString title = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(w)});
  EXPECT_EQ(title.count(QStringLiteral("longgop.mp4")), 1) << "the title names the file more than once: " << title.toStdString();
  key(w, QStringLiteral("shift+Delete"));  // clears the playlist
  EXPECT_NE(findWindow(QStringLiteral("^longgop\\.mp4"), 5000), 0u)
      << "title after clearing: "
      << run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(w)}).toStdString();
  quit(p, w);
}

}  // namespace
