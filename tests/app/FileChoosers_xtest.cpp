// The large-type chooser and the play history window in the real player on a real X server:
// the chooser opened and driven by a remote control through a real lircd (open, previous,
// next, enter, up a level, play), and the history window opened from the add button's menu,
// filtered from the keyboard and closed. Screenshots are written beside the test.
#include "QxRun.h"
#include "XProgram.h"
#include "core/SettingsSchema.h"
#include "support/LircPeer.h"

namespace S = qx::settings;
using qxapp::Install;
using namespace xprogram;

namespace {

bool hasLine(const Install &app, const QString &line) {
  for (const QString &l : app.logLines())
    if (l.trimmed() == line) return true;
  return false;
}

void editSettings(const Install &app, const std::function<void(CXMLPrefs &)> &edit) {
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
  edit(prefs);
  QString error;
  ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
}

TEST(FileChoosersProgram, RemoteDrivesTheLargeTypeChooser) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString missing = lircpeer::missingTools();
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  lircpeer::Lircd lircd(lircpeer::freePort());
  QString why;
  ASSERT_TRUE(lircd.start(&why)) << why.toStdString();

  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  ASSERT_TRUE(app.startAndStop());
  editSettings(app, [&](CXMLPrefs &p) {
    S::Modules_WinLIRC_Enabled.set(p, true);
    S::Modules_WinLIRC_Port.set(p, lircd.port());
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  const QString dir = qxtest::freshDir(QStringLiteral("shows"));
  QDir(dir).mkdir(QStringLiteral("season"));
  for (const char *name : {"top.mkv", "season/ep1.mkv", "season/ep2.mkv"})
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")),
                            dir + QLatin1Char('/') + QLatin1String(name)));

  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {dir + QStringLiteral("/top.mkv")}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return hasLine(app, QStringLiteral("+TPlayer.PlayFile(") + dir + QStringLiteral("/top.mkv)")); },
                      20000))
      << app.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(waitFor([&] { return hasLine(app, QStringLiteral("WinIRC: connected to 127.0.0.1:%1").arg(lircd.port())); },
                      15000));

  struct Step {
    const char *button;
    QString wantLine;  // the log line the step leads to
  } steps[] = {
      {"Button_1", QStringLiteral("Chooser: shown at ") + dir + QStringLiteral("/")},  // open, top.mkv selected
      {"Ch_Up", QStringLiteral("Chooser: selected ") + dir + QStringLiteral("/season")},  // previous
      {"Play/Pause", QStringLiteral("Chooser: folder ") + dir + QStringLiteral("/season/")},  // enter
      {"Ch_Down", QStringLiteral("Chooser: selected ") + dir + QStringLiteral("/season/ep1.mkv")},  // next
      {"Ch_Up", QStringLiteral("Chooser: selected ") + dir + QStringLiteral("/season/..")},
      {"Play/Pause", QStringLiteral("Chooser: folder ") + dir + QStringLiteral("/")},  // up a level
      {"Play/Pause", QStringLiteral("Chooser: folder ") + dir + QStringLiteral("/season/")},
      {"Ch_Down", QStringLiteral("Chooser: selected ") + dir + QStringLiteral("/season/ep1.mkv")},
      {"Ch_Down", QStringLiteral("Chooser: selected ") + dir + QStringLiteral("/season/ep2.mkv")},
      {"Play/Pause", QStringLiteral("+TPlayer.PlayFile(") + dir + QStringLiteral("/season/ep2.mkv)")},  // play
  };
  int code = 0x10;
  for (const Step &s : steps) {
    const int before = int(app.logLines().size());
    ASSERT_TRUE(lircd.send(++code, 0, QLatin1String(s.button))) << s.button;
    const bool seen = waitFor(
        [&] {
          const QStringList lines = app.logLines();
          for (int i = before; i < lines.size(); ++i)
            if (lines[i].trimmed() == s.wantLine) return true;
          return false;
        },
        8000);
    ASSERT_TRUE(seen) << s.button << " did not lead to: " << s.wantLine.toStdString() << "\n"
                      << app.logLines().mid(before).join(u'\n').toStdString();
    if (QLatin1String(s.button) == QLatin1String("Button_1") || code == 0x13) {
      const quint64 w = xsession::windowOfSize(QStringLiteral("Velvane"), QSize(1280, 800));
      ASSERT_NE(w, 0u) << "the chooser does not fill the screen";
      // The skin's colours: the window (role 9) and the file list's focused background (role 5).
      const auto skinned = [](const QImage &shot) {
        return xsession::diff(shot.pixel(3, shot.height() / 2), qRgb(0x0e, 0x0f, 0x12)) < 20 &&
               xsession::diff(shot.pixel(shot.width() - 60, shot.height() - 150), qRgb(0x15, 0x17, 0x1b)) < 20;
      };
      const QImage shot = xsession::grabUntil(
          w, QString(), code == 0x11 ? QStringLiteral("chooser_open") : QStringLiteral("chooser_season"), skinned);
      EXPECT_LT(xsession::diff(shot.pixel(3, shot.height() / 2), qRgb(0x0e, 0x0f, 0x12)), 20);
      EXPECT_LT(xsession::diff(shot.pixel(shot.width() - 60, shot.height() - 150), qRgb(0x15, 0x17, 0x1b)), 20);
    }
  }
  EXPECT_TRUE(waitFor([&] { return hasLine(app, QStringLiteral("Chooser: closed")); }, 15000));
  const quint64 after = findWindow(QStringLiteral("ep2.mkv"));
  EXPECT_NE(after, 0u);
  if (after) grab(after, QStringLiteral("chooser_played"));

  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(proc.exitCode(), 0);
}

// The add button's menu of the playlist panel opens the history window over "History.ini":
// its rows in file order with the missing file marked, a filter typed into it (played at least
// 15 minutes) keeps two, and Escape closes it.
TEST(FileChoosersProgram, HistoryWindowFromTheAddMenuFilters) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  ASSERT_TRUE(app.startAndStop());
  editSettings(app, [&](CXMLPrefs &p) { S::History_ChekFileExist.set(p, true); });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const QString dir = qxtest::freshDir(QStringLiteral("watched"));
  qxtest::writeFile(dir + QStringLiteral("/gamma.mkv"), "x");
  qxtest::writeFile(dir + QStringLiteral("/alpha.mkv"), "x");
  qxtest::writeFile(app.dataDir() + QStringLiteral("/History.ini"),
                    QStringLiteral("[K1]\r\nfName=gamma.mkv\r\nfpatch=%1/gamma.mkv\r\nprosm=1200\r\n"
                                   "EndPlay=2026-12-03T10:00:00\r\n\r\n"
                                   "[K2]\r\nfName=alpha.mkv\r\nfpatch=%1/alpha.mkv\r\nprosm=600\r\n"
                                   "EndPlay=2026-12-01T10:00:00\r\nprim=2\r\n\r\n"
                                   "[K3]\r\nfName=beta.mkv\r\nfpatch=%1/gone/beta.mkv\r\nprosm=900\r\n"
                                   "EndPlay=2026-12-02T10:00:00\r\n")
                        .arg(dir)
                        .toUtf8());

  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {qxtest::media(QStringLiteral("clip.mkv"))}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  // The clip is open: the window has its size for it.
  waitFor([&] { return hasLine(app, QStringLiteral("-TPlayer.PlayFile: PostponedPlay")); }, 20000);
  QRect g = windowGeometry(w);
  // The playlist panel (the list button at the bottom right), then its add button's menu.
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.right() - 19),
                                  QString::number(g.bottom() - 17), QStringLiteral("click"), QStringLiteral("1")});
  // The panel shows the playing entry in the skin's colour for it at its top.
  xsession::grabUntil(w, QString(), QStringLiteral("history_panel"), [](const QImage &shot) {
    return xsession::pixelsNear(shot, QRect(shot.width() - 160, 20, 160, 40), qRgb(140, 196, 255), 12) > 20;
  });
  g = windowGeometry(w);
  const int windows = visibleWindows(proc.processId());
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.right() - 128),
                                  QString::number(g.bottom() - 74), QStringLiteral("click"), QStringLiteral("3")});
  // The menu takes the keys once it shows.
  waitFor([&] { return visibleWindows(proc.processId()) > windows; }, 10000);
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
  const quint64 h = findWindow(QStringLiteral("Play history"), 8000);
  ASSERT_NE(h, 0u) << "the history window did not open\n" << app.logLines().join(u'\n').toStdString();
  EXPECT_TRUE(waitFor([&] { return hasLine(app, QStringLiteral("History: 3 records shown")); }, 10000));
  // The missing file's row (the third) in the missing-file colour (8421504: grey), the first
  // row, two rows above it, not. The rows' place depends on the lines above the list (a note
  // shows there while the history is switched off), so the grey row is looked for.
  const auto greyRow = [](const QImage &s) {
    for (int y = 40; y < s.height(); ++y)
      if (xsession::diff(s.pixel(200, y), qRgb(128, 128, 128)) < 12) return y;
    return -1;
  };
  const QImage shot = xsession::grabUntil(h, QString(), QStringLiteral("history_window"), [&](const QImage &s) {
    const int y = greyRow(s);
    return y >= 48 && xsession::diff(s.pixel(200, y - 48 + 4), qRgb(128, 128, 128)) > 40;
  });
  const int grey = greyRow(shot);
  ASSERT_GE(grey, 48) << "no row in the missing-file colour";
  EXPECT_GT(xsession::diff(shot.pixel(200, grey - 48 + 4), qRgb(128, 128, 128)), 40);

  // "Played time >" with 15: the records played 900 s and more, typed into the window that has
  // the keyboard.
  waitForFocus(h);
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("15")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_TRUE(waitFor([&] { return hasLine(app, QStringLiteral("History: 2 records shown")); }, 10000))
      << app.logLines().join(u'\n').toStdString();
  grab(h, QStringLiteral("history_filtered"));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Play history"), 200) == 0; }, 10000));

  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  // Closing kept the filter mode and the window's place.
  EXPECT_EQ(app.setting(QStringLiteral("History.TypFilter")), QStringLiteral("1"));
}

}  // namespace
