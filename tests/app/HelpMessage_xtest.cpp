// Help in the real player without a help file: the message names the file it looked for, and the
// about box's Help button leaves one window for each Esc.
#include "XProgram.h"

using namespace xprogram;

namespace {

using HelpMessage = ProgramTest;

TEST_F(HelpMessage, MissingHelpFileIsNamedInTheMessage) {
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("ctrl+F1"));
  const QString wanted = qxtest::binDir() + QStringLiteral("/Help/");
  EXPECT_TRUE(waitFor([&] {
    for (const QString &line : sessionLogLines(log))
      if (line.contains(wanted) && line.contains(QLatin1String(".chm"))) return true;
    return false;
  }, 10000)) << "the message does not name " << wanted.toStdString() << "<language>.chm";
}

// The about box's Help button (F1, then Help) without a help file: the box closes before the
// message shows, so the message is the player's only window besides the main one, and one Esc
// closes it alone.
TEST_F(HelpMessage, AboutHelpLeavesOneWindowPerKey) {
  start({}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const qint64 pid = procs.last()->processId();
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"), 20000);
  ASSERT_NE(about, 0u) << "F1 opened nothing";
  // The buttons' row: the last two runs of button pixels along a line just above the bottom
  // margin, from the right: Ok, then Help.
  const QImage shot = grabStill(about, QStringLiteral("helpmessage_about"));
  ASSERT_FALSE(shot.isNull());
  QList<QPair<int, int>> runs;
  int rowY = -1;
  for (int y = shot.height() - 12; y > shot.height() - 60 && rowY < 0; --y) {
    runs.clear();
    int from = -1;
    for (int x = 0; x < shot.width(); ++x) {
      const bool button = xsession::diff(shot.pixel(x, y), qRgb(239, 239, 239)) > 6;
      if (button && from < 0) from = x;
      if (!button && from >= 0) {
        if (x - from > 40) runs << qMakePair(from, x);
        from = -1;
      }
    }
    if (runs.size() >= 2) rowY = y;
  }
  ASSERT_GE(rowY, 0) << "no button row found";
  const QPair<int, int> help = runs[runs.size() - 2];
  click(about, QPoint((help.first + help.second) / 2, rowY));
  ASSERT_TRUE(waitFor([&] { return visibleWindows(pid) == 2 && !findWindow(QStringLiteral("About Velvane"), 0); }, 15000))
      << visibleWindows(pid) << " windows: the box stayed beside the message";
  // One Esc: the message goes, the main window stays.
  quint64 message = 0;
  for (const QString &id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(pid)})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (id.trimmed().toULongLong() != w) message = id.trimmed().toULongLong();
  ASSERT_NE(message, 0u);
  key(message, QStringLiteral("Escape"));
  EXPECT_TRUE(waitFor([&] { return visibleWindows(pid) == 1; }, 15000)) << visibleWindows(pid) << " windows";
  EXPECT_NE(liveWindow(QStringLiteral("Velvane"), nullptr, 5000), 0u) << "the main window went too";
}

}  // namespace
