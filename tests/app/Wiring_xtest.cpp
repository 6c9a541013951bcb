// Parts of the real player that only the program's own wiring connects, driven on a real X
// server: the context menu's check marks that the built-in buttons and the picture model keep,
// the skin volume slider moving the advanced playlist's volume bar, and clearing or deleting
// refused while the scheduler window shows.
#include "XProgram.h"

#include "platform/Files.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace {

using namespace xprogram;

// The visible windows of the process `pid` (an open menu and each open submenu are one each).
QSet<quint64> windowsOf(qint64 pid) {
  QSet<quint64> out;
  for (const QString &id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                          QStringLiteral("--pid"), QString::number(pid)})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    out.insert(id.toULongLong());
  return out;
}

// The number of entries of a kept playlist file (blocks separated by empty lines); -1 when it
// does not read.
int keptEntries(const QString &path) {
  const QByteArray bytes = qxtest::readFile(path);
  if (!bytes.startsWith("\xFF\xFE")) return -1;
  int n = 0;
  bool inBlock = false;
  for (const QString &line : qx::platform::decodeText(bytes).split(QStringLiteral("\r\n"))) {
    if (!line.isEmpty() && !inBlock) ++n;
    inBlock = !line.isEmpty();
  }
  return n;
}

class WiringProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    log = enableSessionLog(xdg);
  }

  // Starts the player with `args` and waits until its window shows `title` and, with media,
  // the first file is open. The window, 0 when none showed.
  quint64 startPlayer(const QStringList &args, const QString &title) {
    start(args);
    const quint64 w = findWindow(title);
    if (w && !args.isEmpty()) waitForLog(log, QStringLiteral("-TPlayer.PlayFile: PostponedPlay"));
    return w;
  }

  // Opens the full context menu on the caption, then its submenu number `submenu` (0 files ..
  // 9 application), and returns that submenu's picture once it holds still; the menus are closed
  // again afterwards.
  QImage submenuPicture(const QRect &g, int submenu, const QString &tag) {
    const qint64 pid = procs.last()->processId();
    const QSet<quint64> before = windowsOf(pid);
    xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2), QString::number(g.y() + 12)});
    xdo({QStringLiteral("click"), QStringLiteral("3")});
    // The pointer leaves the place where the menu opens (at the pointer, to its right and below):
    // an item under it would take the highlight, and the submenu with it, from the keys whenever
    // a busy machine delivers the pointer's events late.
    xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2 - 60), QString::number(g.y() + 12)});
    if (!waitFor([&] { return windowsOf(pid).size() > before.size(); })) return QImage();
    const QSet<quint64> withMenu = windowsOf(pid);
    // The first three items open files; the submenus follow.
    for (int i = 0; i < 4 + submenu; ++i) xdo({QStringLiteral("key"), QStringLiteral("Down")});
    xdo({QStringLiteral("key"), QStringLiteral("Right")});
    quint64 sub = 0;
    waitFor([&] {
      for (quint64 id : windowsOf(pid))
        if (!withMenu.contains(id)) sub = id;
      return sub != 0;
    });
    const QImage shot = sub ? grabStill(sub, tag) : QImage();
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    waitFor([&] { return windowsOf(pid).size() <= before.size(); });
    return shot;
  }

  QString log;
};

// The column of the menu's pictures (check marks and submenu icons) at the items' left.
int markColumnChanges(const QImage &a, const QImage &b) {
  return changed(a, b, QRect(0, 0, 22, std::min(a.height(), b.height())));
}

// A command whose check mark the built-in buttons or the picture model keep shows it in the
// context menu once its state changes: the column of marks differs from the one before.
TEST_F(WiringProgram, ContextMenuMarksFollowButtonsAndPictureModel) {
  rendererOptions = QStringLiteral("ao=null loop-file=inf");
  const quint64 w = startPlayer({qxtest::media(QStringLiteral("clip.mkv"))}, QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  const QRect g = windowGeometry(w);
  struct Case {
    const char *name;
    int submenu;      // of the full menu: 3 window, 5 picture, 7 audio
    const char *key;  // the command's chord, sent to the main window
  } cases[] = {
      {"stay on top (button slot 31)", 3, "a"},
      {"aspect ratio 16:9 (picture model)", 5, "shift+1"},
      {"mute (button slot 10)", 7, "m"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QImage before = submenuPicture(g, c.submenu, QStringLiteral("wiring_marks_before"));
    ASSERT_FALSE(before.isNull());
    // The chord runs before the right click that follows it (one event queue). It is typed into
    // the window given the focus first: the closed menus leave the focus wherever the X server
    // put it back.
    xsession::focusedKey(w, QString::fromLatin1(c.key));
    const QImage after = submenuPicture(g, c.submenu, QStringLiteral("wiring_marks_after"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GT(markColumnChanges(before, after), 10);
  }
  key(w, QStringLiteral("Escape"));
}

// Dragging the skin's volume slider moves the advanced playlist window's volume bar with it.
TEST_F(WiringProgram, SkinVolumeSliderMovesTheAdvancedPlaylistVolume) {
  const quint64 w = startPlayer({}, QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  waitForLog(log, QStringLiteral("=== Application is responsible"));
  key(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  // The advanced playlist beside the main window, so that neither hides the other.
  const QRect g = windowGeometry(w);
  xdo({QStringLiteral("windowmove"), QString::number(adv), QStringLiteral("0"), QStringLiteral("0")});
  xdo({QStringLiteral("windowmove"), QString::number(w), QString::number(1280 - g.width()), QString::number(800 - g.height())});
  ASSERT_TRUE(waitFor([&] {
    const QRect a = windowGeometry(adv), m = windowGeometry(w);
    return a.topLeft() == QPoint(0, 0) && !a.intersects(m);
  })) << "the two windows overlap";
  const QImage before = grabStill(adv, QStringLiteral("wiring_advpl_before"));
  // The default skin's volume slider: 56 pixels wide, 210 from the control panel's right end,
  // its middle 19 rows above the window's bottom.
  const QRect m = windowGeometry(w);
  const int y = m.y() + m.height() - 19;
  const int left = m.x() + m.width() - 4 - 210;
  xsession::drag(QPoint(left + 50, y), QPoint(left + 6, y));
  const QImage after = xsession::grabUntil(adv, QString(), QStringLiteral("wiring_advpl_after"),
                                 [&](const QImage &s) { return changed(before, s, s.rect()) > 10; });
  EXPECT_GT(changed(before, after, after.rect()), 10);
}

// While the scheduler window shows, clearing the playlist and deleting its selection leave
// every entry in place.
TEST_F(WiringProgram, ClearAndDeleteRefusedWhileTheSchedulerShows) {
  prepareSettings([](CXMLPrefs &p) {
    p.SetString(QStringLiteral("Command.c461"), QStringLiteral("Ctrl+Alt+Y|"));
    p.SetBool(QStringLiteral("Playlist.NotDeletePlayFile"), false);
  });
  ASSERT_FALSE(HasFatalFailure());
  rendererOptions = QStringLiteral("ao=null loop-file=inf");
  struct Case {
    const char *name;
    const char *key;
  } cases[] = {{"clear (Shift+Delete)", "shift+Delete"}, {"delete the selection (Delete)", "Delete"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dataFile(QStringLiteral("QX.qxp")));
    log = enableSessionLog(xdg);  // this run's lines only
    const quint64 w = startPlayer({qxtest::media(QStringLiteral("short1.mkv")), qxtest::media(QStringLiteral("short2.mkv"))},
                                  QStringLiteral("short"));
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("ctrl+alt+y"));
    const quint64 scheduler = findWindow(QStringLiteral("Scheduler"));
    ASSERT_NE(scheduler, 0u);
    // The main window takes the keyboard again while the scheduler window stays shown; the
    // refused command brings the scheduler window to the front.
    xsession::focusedKey(w, QString::fromLatin1(c.key));
    EXPECT_TRUE(waitForFocus(scheduler)) << "the scheduler window did not come to the front";
    // The scheduler window closes with Escape, then the player; the list is saved at its end.
    xsession::focusedKey(scheduler, QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Scheduler")));
    xsession::focusedKey(w, QStringLiteral("Escape"));
    if (!procs.last()->waitForFinished(15000)) {
      ADD_FAILURE() << "the player did not end";
      procs.last()->kill();
      procs.last()->waitForFinished();
    }
    EXPECT_EQ(keptEntries(dataFile(QStringLiteral("QX.qxp"))), 2);
  }
}

}  // namespace
