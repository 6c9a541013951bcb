// The seek bar's chapter menu in the real player on a real X server: a right click on the seek
// bar lists the file's chapters with a check mark at the one playing. Screenshots are written
// beside the test (chaptermenu_*.png).
#include "XProgram.h"

#include <QSet>

using namespace xprogram;

namespace {

class ChapterMenuProgram : public ProgramTest {};

// The visible windows of the process `pid`.
QList<quint64> windowsOf(qint64 pid) {
  QList<quint64> out;
  for (const QString &id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                          QStringLiteral("--pid"), QString::number(pid)})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    out << id.toULongLong();
  return out;
}

// Right-clicks the seek bar of the player's window `w` and waits for the menu. The menu's
// window, 0 when none opened.
quint64 openSeekBarMenu(qint64 pid, quint64 w) {
  const QList<quint64> before = windowsOf(pid);
  const QRect g = windowGeometry(w);
  // The default skin's seek bar runs 42 rows above the window's bottom. The pointer comes to it
  // from the picture, so the bar sees it arrive (after a menu closed it may already be there).
  xdo({QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.center().y())});
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + 60), QString::number(g.y() + g.height() - 42)});
  xdo({QStringLiteral("click"), QStringLiteral("3")});
  quint64 menu = 0;
  waitFor([&] {
    for (quint64 id : windowsOf(pid))
      if (!before.contains(id)) menu = id;
    return menu != 0;
  });
  return menu;
}

// The row of the menu `menu` (of `rows` equal rows) whose check mark shows: the blue tick left
// of the captions. -1 when no row has one within the wait, -2 when several have.
int checkedRow(quint64 menu, int rows, const QString &tag) {
  int row = -1;
  xsession::grabUntil(menu, QString(), tag, [&](const QImage &shot) {
    QSet<int> marked;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < std::min(22, shot.width()); ++x) {
        const QRgb c = shot.pixel(x, y);
        if (qBlue(c) > 180 && qBlue(c) - qRed(c) > 80) marked << y * rows / shot.height();
      }
    row = marked.isEmpty() ? -1 : marked.size() > 1 ? -2 : *marked.begin();
    return row >= 0;
  });
  return row;
}

TEST_F(ChapterMenuProgram, TheChapterPlayingIsChecked) {
  const QString dir = qxtest::freshDir(QStringLiteral("chaptermenu"));
  const QString meta = qxtest::writeFile(dir + QStringLiteral("/chapters.txt"),
                                         ";FFMETADATA1\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=6000\ntitle=Opening\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=12000\ntitle=Second part\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=12000\nEND=18000\ntitle=Third part\n");
  const QString clip = dir + QStringLiteral("/chaptermenu.mkv");
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=0x808080:size=320x240:rate=25:duration=30"), QStringLiteral("-i"), meta,
                      QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map_chapters"), QStringLiteral("1"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("5"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), clip}));
  useEngineSocket();
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({clip});
  const quint64 w = findWindow(QStringLiteral("chaptermenu.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc)) << "the clip does not play";
  ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 8, QStringLiteral("absolute")}));
  ASSERT_TRUE(waitForSeekEnd(ipc));
  ASSERT_TRUE(waitForPosition(ipc, 8));
  // The menus are opened with the player at rest: paused, its ticks dormant.
  int from = int(sessionLogLines(log).size());
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc));
  ASSERT_GE(waitForRest(log, from), 0) << "the player never came to rest";
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("chapter")).toInt(-1), 1) << "the clip is not in its second chapter";

  // At 0:08 the second chapter plays: it is the one checked.
  const qint64 pid = p->processId();
  quint64 menu = openSeekBarMenu(pid, w);
  ASSERT_NE(menu, 0u) << "no menu opened";
  EXPECT_EQ(checkedRow(menu, 3, QStringLiteral("chaptermenu_second")), 1);
  // The third chapter chosen from the menu plays, and the menu then checks it.
  from = int(sessionLogLines(log).size());
  xdo({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
       QStringLiteral("Return")});
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("chapter")).toInt(-1) == 2; }))
      << "the third chapter was not chosen";
  ASSERT_TRUE(waitFor([&] { return !windowsOf(pid).contains(menu); }));
  ASSERT_GE(waitForRest(log, from), 0) << "the player never came to rest";
  menu = openSeekBarMenu(pid, w);
  ASSERT_NE(menu, 0u) << "no menu opened";
  EXPECT_EQ(checkedRow(menu, 3, QStringLiteral("chaptermenu_third")), 2);
  xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  ASSERT_TRUE(waitFor([&] { return !windowsOf(pid).contains(menu); }));

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
