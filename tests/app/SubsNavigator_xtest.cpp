// The subtitle navigator in the real player on a real X server: the player's command shows the
// playing clip's SubRip file in the grid; a double click seeks the video to a phrase, "find"
// marks the phrase at the video's time, "move" and "move all" put phrases at the video's time
// and save the file (read back by our reader and by ffmpeg), and "restore" brings the loaded
// times back. Screenshots are written beside the test (subsnav_*.png). On a share that answers
// slowly, the navigator's looks at and reads of its file never hold the window.
#include "WindowPing.h"
#include "XProgram.h"
#include "subtitles/SubsRead.h"

#include <QRegularExpression>

#include <memory>

namespace {

using namespace xprogram;

const char kSrt[] =
    "1\r\n00:00:01,000 --> 00:00:03,000\r\nOne\r\n\r\n"
    "2\r\n00:00:10,000 --> 00:00:12,500\r\nTen\r\n\r\n"
    "3\r\n00:00:20,000 --> 00:00:22,000\r\nTwenty\r\n\r\n"
    "4\r\n00:00:30,000 --> 00:00:31,000\r\nThirty\r\n\r\n"
    "5\r\n00:01:01,000 --> 00:01:02,000\r\nSixty-one\r\n\r\n";

std::vector<std::pair<int, int>> ourTimes(const QString &path) {
  std::unique_ptr<TSubtitles> list;
  ReadSubtitles(list, path, 0, false, true);
  std::vector<std::pair<int, int>> out;
  for (int i = 0; list && i < list->Count(); ++i) out.emplace_back(list->At(i).Start, list->At(i).Stop);
  return out;
}

// Start and end of every cue as ffmpeg reads the file (its SubRip demuxer, written out as ASS
// "Dialogue" lines of centiseconds), in milliseconds.
std::vector<std::pair<int, int>> ffmpegTimes(const QString &path) {
  const QString out = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "ass", "-"});
  std::vector<std::pair<int, int>> times;
  auto ms = [](const QString &t) {
    const QStringList p = t.split(QRegularExpression(QStringLiteral("[:.]")));
    return p.size() == 4 ? ((p[0].toInt() * 60 + p[1].toInt()) * 60 + p[2].toInt()) * 1000 + p[3].toInt() * 10 : -1;
  };
  for (const QString &line : out.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Dialogue:"))) {
      const QStringList f = line.split(QLatin1Char(','));
      if (f.size() > 2) times.emplace_back(ms(f[1]), ms(f[2]));
    }
  return times;
}

bool isBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }

class SubsNavigatorProgram : public ProgramTest {
 protected:
  // The grid's rows in the navigator's screenshot: the top of the first row and the height of
  // a row, found down the blank part of the "#" column (black rows between grid lines).
  bool findRows(const QImage &shot) {
    const int x = 30;
    int y = 60;
    while (y < shot.height() && !isBlack(shot.pixel(x, y))) ++y;
    firstRow = y;
    while (y < shot.height() && isBlack(shot.pixel(x, y))) ++y;
    rowHeight = y - firstRow + 1;
    return firstRow < shot.height() && rowHeight > 8 && rowHeight < 40;
  }
  QPoint rowPoint(int row) const { return QPoint(100, firstRow + row * rowHeight + rowHeight / 2); }
  // The speed buttons sit 2 pixels below the menu bar, 34 pixels square.
  QPoint button(int x) const { return QPoint(x + 17, stripTop + 19); }
  void doubleClick(quint64 id, const QPoint &at) {
    const QRect g = windowGeometry(id);
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + at.x()),
                                    QString::number(g.y() + at.y()), QStringLiteral("click"),
                                    QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
  }
  // The speed buttons' strip lies between the menu bar and the grid's header: its top, 0 when
  // the screenshot shows no strip.
  static int findStripTop(const QImage &shot) {
    for (int y = 0; y < 60 && y < shot.height(); ++y)
      if (shot.width() > 600 && diff(shot.pixel(600, y), qRgb(243, 243, 243)) < 4) return y - 2;
    return 0;
  }
  // Waits until the file's bytes are no longer `before` (the navigator writes a new file in
  // place of the old one); its bytes.
  static QByteArray waitForRewrite(const QString &path, const QByteArray &before) {
    QByteArray now;
    waitFor([&] { return (now = qxtest::readFile(path)) != before; }, 10000);
    return now;
  }
  int firstRow = 0, rowHeight = 0, stripTop = 0;
};

TEST_F(SubsNavigatorProgram, ListsSeeksMovesSavesAndRestores) {
  const QString dir = qxtest::freshDir(QStringLiteral("subsnav"));
  const QString clip = dir + QStringLiteral("/navclip.mkv");
  run(QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=70", "-c:v", "libx264",
       "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", clip},
      120000);
  ASSERT_TRUE(QFile::exists(clip));
  const QString srt = qxtest::writeFile(dir + QStringLiteral("/navclip.srt"), kSrt);

  // mpv's IPC socket tells when the clip plays, pauses and has sought.
  const QString ipc = xdg + QStringLiteral("/mpv.sock");
  rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
  start({clip});
  const quint64 main = findWindow(QStringLiteral("navclip.mkv"), 20000);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  key(main, QStringLiteral("v"));  // pause
  ASSERT_TRUE(waitForPaused(ipc));
  key(main, QStringLiteral("ctrl+s"));  // the navigator
  const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 10000);
  ASSERT_NE(nav, 0u);
  EXPECT_TRUE(QFile::exists(srt + QStringLiteral(".bak")));
  // The window once drawn: its grid rows and the speed buttons' strip show.
  QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("subsnav_opened"),
                                    [&](const QImage &s) { return findRows(s) && findStripTop(s) > 0; });
  ASSERT_TRUE(findRows(shot)) << "no grid rows on the screen";
  stripTop = findStripTop(shot);
  ASSERT_GT(stripTop, 0);

  // A double click on the phrase of 61 s seeks there; "find" then marks that row.
  doubleClick(nav, rowPoint(4));
  double position = 0;
  EXPECT_TRUE(waitFor([&] { return std::abs((position = mpvProperty(ipc, QStringLiteral("time-pos")).toDouble()) - 61) < 0.5; },
                      10000))
      << "the double click did not seek to 61 s: " << position;
  // The current row is grey: the click makes the first row current, "find" the one at 61 s.
  const auto current = [&](const QImage &s, int row) {
    return diff(s.pixel(300, rowPoint(row).y()), qRgb(128, 128, 128)) < 30;
  };
  click(nav, rowPoint(0));
  xsession::peekUntil(nav, QString(), QString(), [&](const QImage &s) { return current(s, 0); });
  click(nav, button(243));
  shot = xsession::peekUntil(nav, QString(), QStringLiteral("subsnav_found"), [&](const QImage &s) { return current(s, 4); });
  EXPECT_LT(diff(shot.pixel(300, rowPoint(4).y()), qRgb(128, 128, 128)), 30) << "the phrase at 61 s is not marked";
  EXPECT_GT(diff(shot.pixel(300, rowPoint(0).y()), qRgb(128, 128, 128)), 30);

  // Move the phrase of 10 s to the video's time.
  click(nav, rowPoint(1));
  click(nav, button(163));
  QByteArray written = waitForRewrite(srt, QByteArray(kSrt));
  auto times = ourTimes(srt);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(times[1], std::make_pair(61000, 63500));
  EXPECT_EQ(times[2], std::make_pair(20000, 22000));

  // Move all from the phrase of 20 s: it and every later one move by 41 s.
  click(nav, rowPoint(2));
  click(nav, button(199));
  written = waitForRewrite(srt, written);
  snapshot(nav, QStringLiteral("subsnav_moved"));
  const std::vector<std::pair<int, int>> moved = {
      {1000, 3000}, {61000, 63500}, {61000, 63000}, {71000, 72000}, {102000, 103000}};
  EXPECT_EQ(ourTimes(srt), moved);
  EXPECT_EQ(ffmpegTimes(srt), moved);

  // Restore from the Timing menu (its first item), then save with the button.
  click(nav, QPoint(70, stripTop / 2));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  click(nav, button(39));
  waitForRewrite(srt, written);
  snapshot(nav, QStringLiteral("subsnav_restored"));
  const std::vector<std::pair<int, int>> loaded = {
      {1000, 3000}, {10000, 12500}, {20000, 22000}, {30000, 31000}, {61000, 62000}};
  EXPECT_EQ(ourTimes(srt), loaded);
  EXPECT_EQ(ffmpegTimes(srt), loaded);
  // The backup kept the file as it was first met.
  EXPECT_EQ(qxtest::readFile(srt + QStringLiteral(".bak")), QByteArray(kSrt));

  key(nav, QStringLiteral("Escape"));
  EXPECT_TRUE(waitFor([] { return findWindow(QStringLiteral("Subtitle navigator"), 200) == 0; }, 10000));
  key(main, QStringLiteral("Escape"));
}

// The navigator's first change keeps the file as it was beside it: in a backup of its own when
// an older ".bak" (of another download) is there, the older one left as it is; a subtitle name
// of 255 bytes, whose backup and temporary names must be cut to fit, is changed and kept too.
// The next free backup name is found by the names alone: beside older backups on a mount that
// stopped answering (the player's reads of ".2.bak" never return), the save still happens.
TEST_F(SubsNavigatorProgram, TheFirstChangeKeepsTheOriginalBesideIt) {
  const QByteArray ass =
      "[Script Info]\r\nTitle: kept\r\nScriptType: v4.00+\r\nPlayResX: 320\r\nPlayResY: 240\r\n\r\n"
      "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
      "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, Encoding\r\n"
      "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\r\n"
      "Style: Sign,DejaVu Serif,28,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,8,10,10,10,1\r\n\r\n"
      "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,One\r\n"
      "Dialogue: 0,0:00:05.00,0:00:07.00,Sign,,0,0,0,,{\\an8}Five\r\n";
  const QByteArray olderBackup = "1\r\n00:00:01,000 --> 00:00:02,000\r\nAn older download\r\n\r\n";
  struct Case {
    QString base;
    bool olderBak;
    bool stalledBak;  // a further older ".2.bak" whose reads never return
    const char *backup;  // the ending of the backup that keeps the file as shown
  };
  const Case cases[] = {{QStringLiteral("kept"), true, false, ".ass.2.bak"},
                        {QString(251, u'n'), false, false, ".ass.bak"},
                        {QStringLiteral("stalled"), true, true, ".ass.3.bak"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.base.left(12).toStdString());
    // A data folder of its own: the per-file settings of the same clip would load the other
    // case's subtitles.
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    const QString dir = qxtest::freshDir(QStringLiteral("subskept"));
    const QString clip = dir + u'/' + c.base + QStringLiteral(".mkv");
    run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=20",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
        120000);
    ASSERT_TRUE(QFile::exists(clip));
    const QString subs = qxtest::writeFile(dir + u'/' + c.base + QStringLiteral(".ass"), ass);
    ASSERT_EQ(QFile::encodeName(QFileInfo(subs).fileName()).size(), c.base.size() + 4);
    if (c.olderBak) qxtest::writeFile(subs + QStringLiteral(".bak"), olderBackup);
    const QString stalled = subs + QStringLiteral(".2.bak");
    if (c.stalledBak) qxtest::writeFile(stalled, olderBackup + olderBackup);

    const QString ipc = xdg + QStringLiteral("/mpv.sock");
    rendererOptions = QStringLiteral("ao=null input-ipc-server=") + ipc;
    if (c.stalledBak) {
      qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
      qputenv("BLOCKING_READ_NAME", QFileInfo(stalled).fileName().toUtf8());
    }
    QProcess *player = start({clip});
    qunsetenv("LD_PRELOAD");
    qunsetenv("BLOCKING_READ_NAME");
    const quint64 main = findWindow(QRegularExpression::escape(c.base.left(40)), 20000);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc));
    key(main, QStringLiteral("v"));  // pause
    ASSERT_TRUE(waitForPaused(ipc));
    key(main, QStringLiteral("ctrl+s"));
    const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 10000);
    ASSERT_NE(nav, 0u);
    const QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("subsnav_kept"),
                                            [&](const QImage &s) { return findRows(s) && findStripTop(s) > 0; });
    ASSERT_TRUE(findRows(shot)) << "no grid rows on the screen";
    stripTop = findStripTop(shot);
    // "+" on the first phrase: it moves 100 ms later and the file is saved.
    click(nav, rowPoint(0));
    click(nav, button(119));
    waitForRewrite(subs, ass);
    const auto times = ourTimes(subs);
    ASSERT_EQ(times.size(), 2u) << "the change was not saved";
    EXPECT_EQ(times[0], std::make_pair(1100, 3100));
    // The older backups are as they were; the file as it was shown is in a file beside them.
    if (c.olderBak) EXPECT_EQ(qxtest::readFile(subs + QStringLiteral(".bak")), olderBackup);
    if (c.stalledBak) EXPECT_EQ(qxtest::readFile(stalled), olderBackup + olderBackup);
    QStringList holding;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
      if (name != QFileInfo(subs).fileName() && qxtest::readFile(dir + u'/' + name) == ass) holding << name;
    EXPECT_EQ(holding.size(), 1) << "the original is in no file beside the subtitles";
    EXPECT_TRUE(holding.value(0).endsWith(QLatin1String(c.backup))) << holding.join(u' ').toStdString();

    key(nav, QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return findWindow(QStringLiteral("Subtitle navigator"), 200) == 0; }, 10000));
    key(main, QStringLiteral("Escape"));
    EXPECT_TRUE(player->waitForFinished(20000));
  }
}

// The playing clip's subtitles on a share that answers slowly (a preloaded library: each stat,
// open or realpath of a "slowstat..." file takes 3 s on the window's thread): the navigator's
// looks at its file, its copies, its reads and its save run off the window's thread, so the
// window answers the window manager's ping at once while the navigator fills its grid, keeps its
// backup and saves a change.
class SubsNavigatorOnSlowShare : public SubsNavigatorProgram {
 protected:
  QProcess *startOnShare(const QStringList &args) {
    useEngineSocket();
    log = enableSessionLog(xdg);
    qputenv("LD_PRELOAD", QByteArrayLiteral(BLOCKING_READ_FILE));
    QProcess *p = start(args);
    qunsetenv("LD_PRELOAD");
    return p;
  }
  QString log;
};

TEST_F(SubsNavigatorOnSlowShare, LooksReadsAndSaveLeaveTheWindowAnswering) {
  const QString dir = qxtest::freshDir(QStringLiteral("slownav"));
  const QString clip = dir + QStringLiteral("/slowstatnav.mkv");
  run(QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=70", "-c:v", "libx264",
       "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
      120000);
  ASSERT_TRUE(QFile::exists(clip));
  const QString srt = qxtest::writeFile(dir + QStringLiteral("/slowstatnav.srt"), kSrt);
  startOnShare({clip});
  // The start itself may still look at the clip on the window's thread (3 s a look).
  const quint64 main = findWindow(QStringLiteral("slowstatnav.mkv"), 60000);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc, 60000));
  key(main, QStringLiteral("v"));  // pause
  ASSERT_TRUE(waitForPaused(ipc));
  // Answered before the navigator is asked for: the window takes its events.
  ASSERT_TRUE(xping::answersWhile(main, [] { return true; }, 20000));
  key(main, QStringLiteral("ctrl+s"));
  // The ping comes behind the key: a look at the file on the window's thread (3 s, some ten of
  // them) would answer it only once the navigator is done.
  EXPECT_TRUE(xping::answersWhile(main, [] { return true; }, 2000)) << "the navigator's load held the window";
  const quint64 nav = findWindow(QStringLiteral("Subtitle navigator"), 30000);
  ASSERT_NE(nav, 0u);
  EXPECT_TRUE(waitFor([&] { return QFile::exists(srt + QStringLiteral(".bak")); }, 10000)) << "no backup kept";
  EXPECT_EQ(qxtest::readFile(srt + QStringLiteral(".bak")), QByteArray(kSrt));
  const QImage shot = xsession::peekUntil(nav, QString(), QStringLiteral("subsnav_slowshare"),
                                          [&](const QImage &s) { return findRows(s) && findStripTop(s) > 0; });
  ASSERT_TRUE(findRows(shot)) << "no grid rows on the screen";
  stripTop = findStripTop(shot);

  // "+" on the first phrase: the save (a look at the file, its write) runs off the window's thread.
  click(nav, rowPoint(0));
  click(nav, button(119));
  EXPECT_TRUE(xping::answersWhile(nav, [] { return true; }, 2000)) << "the navigator's save held the window";
  waitForRewrite(srt, QByteArray(kSrt));
  const auto times = ourTimes(srt);
  ASSERT_EQ(times.size(), 5u) << "the change was not saved";
  EXPECT_EQ(times[0], std::make_pair(1100, 3100));
  EXPECT_FALSE(sessionLogLines(log).join(u'\n').contains(QLatin1String("does not answer")))
      << "the navigator's file was taken as not answering";
  key(nav, QStringLiteral("Escape"));
  key(main, QStringLiteral("Escape"));
}

}  // namespace
