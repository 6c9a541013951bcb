// The subtitle windows, the play history window and the default file-type table of the player
// program on a real X server, looked at as a new user would: "Load" in the subtitle settings
// loads the chosen file and closes the window; the subtitle navigator says why its grid is empty,
// opens over the player, comes back where it was moved to, and shows the times of its phrases
// whole; the history window opens in the middle of the screen with its columns on it and says
// when the history is off; the file types carry their descriptions. Screenshots are written
// beside the test (subswin_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace {

using namespace xprogram;
namespace S = qx::settings;

bool isGridBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }
bool isGridText(QRgb c) { return qRed(c) > 170 && qGreen(c) > 170 && qBlue(c) > 170; }

int countWhere(const QImage &shot, const QRect &r, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && test(shot.pixel(x, y))) ++n;
  return n;
}

class SubsHistoryProgram : public ProgramTest {
 protected:
  // Starts the player on `clip` with its session log on; the window once the clip plays.
  quint64 startPlaying(const QString &clip, bool shownDialogs = false) {
    const QString log = enableSessionLog(xdg);
    start({clip}, shownDialogs);
    const quint64 main = findWindow(QFileInfo(clip).fileName(), 20000);
    if (!main || !waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"))) return 0;
    return main;
  }
  // Ends the program as a user does and waits for its end.
  void quit(quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(procs.last()->waitForFinished(15000));
  }
  QString setting(const QString &key) const {
    CXMLPrefs prefs;
    if (!prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml")))) return QString();
    return prefs.GetString(key);
  }
};

// "Load" in the subtitle settings window asks for a subtitle file (the desktop's own dialog,
// typed into as a user does); once it is loaded and shown, the settings window closes.
TEST_F(SubsHistoryProgram, SubtitleLoadClosesTheSettingsWindow) {
  const QString dir = qxtest::freshDir(QStringLiteral("subload"));
  const QString clip = dir + QStringLiteral("/loadclip.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
  const QString srt =
      qxtest::writeFile(dir + QStringLiteral("/other name.srt"), "1\r\n00:00:00,000 --> 00:00:30,000\r\nLOADED\r\n\r\n");
  useEngineSocket();
  const quint64 main = startPlaying(clip, true);
  ASSERT_NE(main, 0u);
  key(main, QStringLiteral("shift+s"));
  const quint64 dlg = findWindow(QStringLiteral("Subtitle settings"), 10000);
  ASSERT_NE(dlg, 0u);
  ASSERT_TRUE(waitForFocus(dlg));
  click(dlg, QPoint(96, 476));  // Load
  // The file dialog takes the keyboard.
  quint64 chooser = 0;
  ASSERT_TRUE(waitFor([&] {
    chooser = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong();
    return chooser != 0 && chooser != dlg && chooser != main;
  }, 15000)) << "no file dialog";
  grab(chooser, QStringLiteral("subswin_chooser"));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), srt});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  // The engine shows the chosen file.
  EXPECT_TRUE(waitForEngine(ipc, QStringLiteral("track-list"), [](const QJsonValue &v) {
    for (const QJsonValue &t : v.toArray()) {
      const QJsonObject o = t.toObject();
      if (o.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("sub")) &&
          o.value(QStringLiteral("external")).toBool() && o.value(QStringLiteral("selected")).toBool())
        return true;
    }
    return false;
  }));
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Subtitle settings"))) << "the settings window stayed open";
  if (const quint64 still = findWindow(QStringLiteral("Subtitle settings"), 200)) key(still, QStringLiteral("Escape"));
  quit(main);
}

// A clip with only embedded subtitles: the navigator's grid says so instead of staying blank;
// the window opens over the player, and after being moved and closed it comes back there.
TEST_F(SubsHistoryProgram, NavigatorSaysWhyItIsEmptyAndKeepsItsPlace) {
  const QString dir = qxtest::freshDir(QStringLiteral("navempty"));
  const QString clip = dir + QStringLiteral("/embedded.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), clip));
  const quint64 main = startPlaying(clip);
  ASSERT_NE(main, 0u);
  key(main, QStringLiteral("v"));  // pause
  key(main, QStringLiteral("ctrl+s"));
  const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 10000);
  ASSERT_NE(nav, 0u);
  // The middle of the (empty) grid: words in the grid's text colour.
  const QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("subswin_nav_empty"), [](const QImage &s) {
    return countWhere(s, QRect(20, s.height() / 3, s.width() - 40, s.height() / 3), isGridText) > 150;
  });
  EXPECT_GT(countWhere(shot, QRect(20, shot.height() / 3, shot.width() - 40, shot.height() / 3), isGridText), 150)
      << "the empty grid gives no word";
  const QRect m = windowGeometry(main), n = windowGeometry(nav);
  EXPECT_LT((n.center() - m.center()).manhattanLength(), 60)
      << "the navigator opened at " << n.x() << "," << n.y() << ", the player's middle is " << m.center().x() << ","
      << m.center().y();

  xdo({QStringLiteral("windowmove"), QString::number(nav), QStringLiteral("101"), QStringLiteral("77")});
  ASSERT_TRUE(waitFor([&] { return windowGeometry(nav).topLeft() == QPoint(101, 77); }));
  xsession::focusedKey(nav, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Subtitle navigator")));
  key(main, QStringLiteral("ctrl+s"));
  const quint64 again = findWindow(QStringLiteral("Subtitle navigator"), 10000);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(windowGeometry(again).topLeft(), QPoint(101, 77)) << "the navigator did not come back where it was moved";
  xsession::focusedKey(again, QStringLiteral("Escape"));
  waitForNoWindow(QStringLiteral("Subtitle navigator"));
  quit(main);
}

// The Time column of the navigator holds its texts whole, also "-00:00:00.05 --> 00:00:00.90" of
// a phrase moved 100 ms earlier than its start at 50 ms: the text of the row ends before the
// column's right grid line.
TEST_F(SubsHistoryProgram, NavigatorShowsTimesWhole) {
  const QString dir = qxtest::freshDir(QStringLiteral("navtimes"));
  const QString clip = dir + QStringLiteral("/timesclip.mp4");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), clip));
  qxtest::writeFile(dir + QStringLiteral("/timesclip.srt"),
                    "1\r\n00:00:00,050 --> 00:00:01,000\r\nEarly\r\n\r\n2\r\n00:00:20,000 --> 00:00:22,000\r\nTwenty\r\n\r\n"
                    "3\r\n00:00:28,000 --> 00:00:29,000\r\nLate\r\n\r\n");
  const quint64 main = startPlaying(clip);
  ASSERT_NE(main, 0u);
  key(main, QStringLiteral("v"));  // pause
  key(main, QStringLiteral("ctrl+s"));
  const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 10000);
  ASSERT_NE(nav, 0u);
  // Rows: black runs down the "#" column between grid lines.
  int firstRow = 0, rowHeight = 0;
  const auto rows = [&](const QImage &s) {
    int y = 60;
    while (y < s.height() && !isGridBlack(s.pixel(30, y))) ++y;
    firstRow = y;
    while (y < s.height() && isGridBlack(s.pixel(30, y))) ++y;
    rowHeight = y - firstRow + 1;
    return firstRow < s.height() && rowHeight > 8 && rowHeight < 40;
  };
  const QImage shown = xsession::peekUntil(nav, QString(), QStringLiteral("subswin_nav_rows"), [&](const QImage &s) {
    return rows(s) && countWhere(s, QRect(0, firstRow, s.width(), 3 * rowHeight), isGridText) > 100;
  });
  ASSERT_TRUE(rows(shown));
  // The first phrase chosen, then "earlier by 100 ms" (the strip's third button), which saves.
  int stripTop = 0;
  for (int y = 0; y < 60 && y < shown.height(); ++y)
    if (shown.width() > 600 && diff(shown.pixel(600, y), qRgb(243, 243, 243)) < 4) {
      stripTop = y - 2;
      break;
    }
  ASSERT_GT(stripTop, 0);
  const QString srt = dir + QStringLiteral("/timesclip.srt");
  const QByteArray before = qxtest::readFile(srt);
  click(nav, QPoint(100, firstRow + rowHeight / 2));
  click(nav, QPoint(83 + 17, stripTop + 19));
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(srt) != before; })) << "the shift was not saved";
  const QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("subswin_nav_times"), [&](const QImage &s) {
    return rows(s) && countWhere(s, QRect(0, firstRow, s.width(), rowHeight), isGridText) > 60;
  });
  // The grid lines: columns of pixels that are lit down all three rows.
  const int top = firstRow, bottom = firstRow + 3 * rowHeight - 2;
  QList<int> lines;
  for (int x = 0; x < shot.width(); ++x) {
    int lit = 0;
    for (int y = top; y <= bottom; ++y) lit += isGridBlack(shot.pixel(x, y)) ? 0 : 1;
    if (lit * 10 >= (bottom - top + 1) * 9 && (lines.isEmpty() || x > lines.last() + 2)) lines << x;
  }
  ASSERT_GE(lines.size(), 2) << "no grid lines found";
  // The first row's text in the Time column, between the first two lines.
  const int y0 = firstRow + 1, y1 = firstRow + rowHeight - 2;
  int rightmost = -1;
  for (int y = y0; y <= y1; ++y)
    for (int x = lines[0] + 2; x < lines[1] - 1; ++x)
      if (isGridText(shot.pixel(x, y))) rightmost = std::max(rightmost, x);
  ASSERT_GT(rightmost, lines[0]) << "no time text";
  EXPECT_LE(rightmost, lines[1] - 4) << "the time text runs into the column's edge at " << lines[1];
  xsession::focusedKey(nav, QStringLiteral("Escape"));
  waitForNoWindow(QStringLiteral("Subtitle navigator"));
  quit(main);
}

// The history window, opened from the add button's menu of the playlist panel, opens in the
// middle of the screen (nothing kept yet) and narrows the kept name column (700 pixels) so that
// the date, time, comment and path columns start on the window; closing keeps what it showed.
TEST_F(SubsHistoryProgram, HistoryWindowOpensCentredWithItsColumnsOnIt) {
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const QString dir = qxtest::freshDir(QStringLiteral("histwin"));
  qxtest::writeFile(dir + QStringLiteral("/gamma.mkv"), "x");
  qxtest::writeFile(dataFile(QStringLiteral("History.ini")),
                    QStringLiteral("[K1]\r\nfName=gamma.mkv\r\nfpatch=%1/gamma.mkv\r\nprosm=1200\r\n"
                                   "EndPlay=2026-12-03T10:00:00\r\nprim=seen\r\n")
                        .arg(dir)
                        .toUtf8());
  const quint64 w = startPlaying(qxtest::media(QStringLiteral("clip.mkv")));
  ASSERT_NE(w, 0u);
  QRect g = windowGeometry(w);
  // The playlist panel (the list button at the bottom right), then its add button's menu.
  xdo({QStringLiteral("mousemove"), QString::number(g.right() - 19), QString::number(g.bottom() - 17), QStringLiteral("click"),
       QStringLiteral("1")});
  xsession::grabUntil(w, QString(), QStringLiteral("subswin_history_panel"), [](const QImage &shot) {
    return xsession::pixelsNear(shot, QRect(shot.width() - 160, 20, 160, 40), qRgb(140, 196, 255), 12) > 20;
  });
  g = windowGeometry(w);
  clickOpensWindow(procs.last()->processId(), g.right() - 128, g.bottom() - 74, 3);
  xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
  const quint64 h = findWindow(QStringLiteral("Play history"), 8000);
  ASSERT_NE(h, 0u) << "the history window did not open";
  grabStill(h, QStringLiteral("subswin_history"));
  // The history is off by default: a line above the list says so (its first words).
  const QString off = english(QStringLiteral("History.Off")).section(QLatin1Char(','), 0, 0);
  EXPECT_GE(waitForText(h, QStringLiteral("subswin_history_off"), off).x(), 0) << off.toStdString() << " does not show";
  const QRect hg = windowGeometry(h);
  EXPECT_LT((hg.center() - QPoint(640, 400)).manhattanLength(), 60) << "opened at " << hg.x() << "," << hg.y();
  waitForFocus(h);
  xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Play history")));
  quit(w);

  const int width = setting(QStringLiteral("History.HWidth")).toInt();
  int columns = 10;
  for (int i = 0; i <= 4; ++i) columns += setting(QStringLiteral("History.HColWidth%1").arg(i)).toInt();
  EXPECT_LT(setting(QStringLiteral("History.HColWidth1")).toInt(), 700);
  EXPECT_LE(columns + 100, width) << "the path column starts off the window";
  EXPECT_GE(setting(QStringLiteral("History.HColWidth1")).toInt(), 100);
}

// The file types of the default settings carry their descriptions ("DVD Index File", the
// trailing blank of "Third Generation Platform ").
TEST_F(SubsHistoryProgram, DefaultFileTypesCarryTheirDescriptions) {
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const QString xml = QString::fromUtf8(qxtest::readFile(dataFile(QStringLiteral("QX.xml"))));
  std::map<QString, QString> desc;
  const QRegularExpression row(QStringLiteral("<EXT id=\"([^\"]+)\" type=\"[^\"]+\" desc=\"([^\"]*)\""));
  for (auto it = row.globalMatch(xml); it.hasNext();) {
    const QRegularExpressionMatch mt = it.next();
    desc[mt.captured(1)] = mt.captured(2);
  }
  EXPECT_EQ(desc.size(), 78u);
  const std::pair<const char *, const char *> cases[] = {
      {"QXP", "Velvane Playlist"},         {"IFO", "DVD Index File"},
      {"BDMV", "BluRay Information file"}, {"M3U", "WinAMP Advanced Playlist"},
      {"CUE", "CUE Sheet"},                {"AVI", "Audio-Video Interleaved"},
      {"3GP", "Third Generation Platform "}, {"MPEG", "Motion Picture Experts Group"},
      {"M4A", "Motion Picture Experts Group"}, {"TS", "MPEG Transport Stream"},
      {"MP3", "Audio MPEG-I Layer-3"},     {"OMA", "OpenMG Audio (ATRAC3)"},
      {"MO3", "Tracker Module"},           {"RMI", "RIFF MIDI Audio"},
      {"EVO", "Enhanced VOB"},             {"WAV", "Windows Wave PCM Audio"},
  };
  for (const auto &[id, text] : cases) EXPECT_EQ(desc[QLatin1String(id)], QLatin1String(text)) << id;
}

}  // namespace
