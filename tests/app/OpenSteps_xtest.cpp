// Steps of opening a file in the real player on an X server that a user sees outside the main
// window: the tray icon's tip names the playing file (hovered under a real tray host, trayer),
// the advanced playlist window comes to the front of the main window after each open, and a
// window maximised by the maximise command keeps its size and place when the next file opens.
// Screenshots are written beside the test (opensteps_*.png).
#include "XProgram.h"

#include <QSet>
#include <QStandardPaths>

namespace {

using namespace xprogram;

class OpenSteps : public ProgramTest {
 protected:
  // Two 30-second clips in a folder of their own, linked under `names`.
  QStringList clips(const QString &folder, const QStringList &names) {
    const QString dir = qxtest::freshDir(folder);
    QStringList out;
    for (const QString &n : names) {
      out << dir + u'/' + n;
      EXPECT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), out.last()));
    }
    return out;
  }
};

// The visible windows of a process, by id.
QSet<quint64> windowsOf(qint64 pid) {
  QSet<quint64> out;
  const QString ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid)});
  for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) out.insert(id.toULongLong());
  return out;
}

// The top-level windows from the bottom of the stack to its top.
QList<quint64> stacking() {
  QList<quint64> out;
  const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  for (const QString &line : tree.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1String("0x"))) continue;
    bool ok = false;
    const quint64 id = t.section(u' ', 0, 0).toULongLong(&ok, 16);
    if (ok) out.prepend(id);  // xwininfo lists the top first
  }
  return out;
}

bool above(quint64 a, quint64 b) {
  const QList<quint64> s = stacking();
  return s.indexOf(a) > s.indexOf(b) && s.indexOf(b) >= 0;
}

TEST_F(OpenSteps, TrayTipNamesThePlayingFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) GTEST_SKIP() << "no trayer";
  const QString longName = QStringLiteral("a rather long name that the tray tip shows in full.mp4");
  const QStringList files = clips(QStringLiteral("tip"), {QStringLiteral("a.mp4"), longName});
  prepareSettings([](CXMLPrefs &p) { p.SetInteger(QStringLiteral("FrontEnd.MinimizeToTray"), 2); });
  ASSERT_FALSE(HasFatalFailure());
  peer(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                  QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                  QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false"),
                                  QStringLiteral("--tint"), QStringLiteral("0x404040")});
  ASSERT_TRUE(qxtest::spinUntil(
      [] { return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("trayer")})
                       .isEmpty(); },
      15000))
      << "no tray panel";
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("\\[1/2\\]"));
  ASSERT_NE(w, 0u);
  const int sw = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).section(u' ', 0, 0).toInt();
  const QString rootShot = qxtest::binDir() + QStringLiteral("/../opensteps_tray_root.png");
  ASSERT_TRUE(qxtest::spinUntil(
      [&] {
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), rootShot});
        const QImage root(rootShot);
        int icon = 0;
        for (int y = 8; y < 24; ++y)
          for (int x = sw - 20; x < sw - 4; ++x)
            if (root.valid(x, y) && diff(root.pixel(x, y), qRgb(0x40, 0x40, 0x40)) > 30) ++icon;
        return icon > 10;
      },
      15000))
      << "no icon in the tray";

  // Hovers the icon until the program shows a window it did not show before (the tip); its
  // width, 0 when none showed, -1 when the tip before never went. The pointer leaves the icon
  // first and the tip before goes (at the latest when its own 10 s are up; a tip still shown is
  // reused for the next text, with no new window). Each hover comes to a point of the icon the
  // pointer was never at: a busy program takes only the last of the pointer's moves queued for
  // it, and a move to where it last saw the pointer is no move (no tip is asked for).
  quint64 lastTip = 0;
  int hovers = 0;
  const auto tipWidth = [&](const QString &tag) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw / 2), QStringLiteral("400")});
    if (lastTip && !waitFor([&] { return !windowsOf(p->processId()).contains(lastTip); }, 30000)) return -1;
    const QSet<quint64> before = windowsOf(p->processId());
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw - 12 - 4 * hovers++), QStringLiteral("16")});
    quint64 tip = 0;
    waitFor(
        [&] {
          for (quint64 id : windowsOf(p->processId()))
            if (!before.contains(id)) tip = id;
          return tip != 0;
        },
        15000);
    if (!tip) return 0;
    lastTip = tip;
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   qxtest::binDir() + QStringLiteral("/../opensteps_tray_") + tag + QStringLiteral(".png")});
    return windowGeometry(tip).width();
  };
  const int shortTip = tipWidth(QStringLiteral("first"));
  ASSERT_GT(shortTip, 0) << "no tip showed over the tray icon";
  key(w, QStringLiteral("Next"));  // the next file (PageDown)
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/2]")).contains(QStringLiteral("[2/2]"))) << "the next file did not play";
  const int longTip = tipWidth(QStringLiteral("second"));
  ASSERT_GE(longTip, 0) << "the first tip never went";
  EXPECT_GT(longTip, shortTip + 150) << "the tip does not name the long-named file";
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(sw / 2), QStringLiteral("400")});
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

TEST_F(OpenSteps, AdvancedPlaylistComesToTheFrontAfterAnOpen) {
  const QStringList files = clips(QStringLiteral("front"), {QStringLiteral("one.mp4"), QStringLiteral("two.mp4")});
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("\\[1/2\\]"), 20000);
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  // The main window over it, as a click on it leaves it.
  xdo({QStringLiteral("windowraise"), QString::number(w)});
  ASSERT_TRUE(waitFor([&] { return above(w, adv); }, 10000)) << "the main window did not come over the playlist window";
  key(w, QStringLiteral("Next"));  // the next file (PageDown)
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/2]")).contains(QStringLiteral("[2/2]"))) << "the next file did not play";
  EXPECT_TRUE(waitFor([&] { return above(adv, w); }, 10000)) << "the advanced playlist stayed behind the main window";
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                 qxtest::binDir() + QStringLiteral("/../opensteps_adv_front.png")});
  key(adv, QStringLiteral("Escape"));
  waitForNoWindow(QStringLiteral("Advanced Playlist"));
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

TEST_F(OpenSteps, AWindowMaximisedByTheCommandStaysSoOnTheNextOpen) {
  const QStringList files = clips(QStringLiteral("max"), {QStringLiteral("one.mp4"), QStringLiteral("two.mp4")});
  const QString log = enableSessionLog(xdg);
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("\\[1/2\\]"), 20000);
  ASSERT_NE(w, 0u);
  ASSERT_GE(waitForLogLine(log, QStringLiteral("TPlayer.PlayFile: OnOpen.Center")), 0);
  const QRect opened = windowGeometry(w);
  key(w, QStringLiteral("alt+Return"));  // maximise
  ASSERT_TRUE(waitFor([&] { return windowGeometry(w).width() > opened.width() + 100; }, 10000)) << "the window did not grow";
  const QRect maximised = windowGeometry(w);
  const int before = sessionLogLines(log).size();
  key(w, QStringLiteral("Next"));  // the next file (PageDown)
  ASSERT_GE(waitForLogLine(log, QStringLiteral("TPlayer.PlayFile: OnOpen.Center"), before), 0) << "the next file did not open";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayer.PlayFile"), before), 0);
  grab(w, QStringLiteral("opensteps_maximised_next"));
  EXPECT_EQ(windowGeometry(w), maximised) << "the open resized the maximised window";
  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
