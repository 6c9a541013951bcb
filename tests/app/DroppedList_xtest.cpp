// A list file of hundreds of thousands of lines dragged from another program onto the player's
// window, on a real X server: the list is read off the GUI thread and its entries come in with
// the progress on the display, a key opens a window meanwhile, and in the end every entry is in.
// A list dropped while a file is loaded and stopped: the caption counts its entries once in.
#include "DragFiles.h"
#include "XProgram.h"

using namespace xprogram;

namespace {

class DroppedListProgram : public ProgramTest {};

TEST_F(DroppedListProgram, LoadsWhileTheWindowAnswers) {
  constexpr int kLines = 300000;
  QByteArray m3u = "#EXTM3U\n" + qxtest::media(QStringLiteral("short1.mkv")).toUtf8() + '\n';
  m3u.reserve(kLines * 40);
  for (int i = 1; i < kLines; ++i)
    m3u += QStringLiteral("/nonexistent/dir%1/file%2.mkv\n").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0')).toUtf8();
  const QString list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("dropped")) + QStringLiteral("/large.m3u"), m3u);

  const QString log = enableSessionLog(xdg);
  start({QStringLiteral("IgnorePlaylist")});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QRect g = windowGeometry(w);
  const auto dropped = [&] { return waitForLogLine(log, QStringLiteral("+TfrMain.OnDropFiles"), 0, 0) >= 0; };
  ASSERT_TRUE(dragFile(list, g.center(), dropped)) << "the player did not take the drop";

  // While the list is being read, F1 opens the About window.
  expectAnswerWhileListLoads(w, log, list);
  ASSERT_FALSE(HasFatalFailure());

  // In the end every entry is in.
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromM3U"), 0, 240000), 0) << "the list was not read whole";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("%1 of %1 item(s) added").arg(kLines), 0, 0), 0);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Progress: Adding the playlist large.m3u: "), 0, 0), 0)
      << "no progress on the display";
}

// The entries of a list file come in after the drop has returned (the list is read on a worker):
// the caption's count follows them, with the loaded (paused) file still the current one.
TEST_F(DroppedListProgram, CaptionCountsTheEntriesOfADroppedList) {
  const QString dir = qxtest::freshDir(QStringLiteral("droppedasx"));
  QByteArray asx = "<asx version=\"3.0\">\n";
  for (int i = 2; i <= 4; ++i)
    asx += "<entry><ref href=\"" + qxtest::media(QStringLiteral("short%1.mkv").arg(i)).toUtf8() + "\"/></entry>\n";
  asx += "</asx>\n";
  const QString list = qxtest::writeFile(dir + QStringLiteral("/list.asx"), asx);
  // Dropped on the picture, the files are added to the list's end and nothing else plays.
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("Playlist.AddNotPlay"), true); });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  // Alone in its folder: no neighbours join the list.
  const QString alone = qxtest::freshDir(QStringLiteral("alone")) + QStringLiteral("/clip.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("clip.mkv")), alone));
  useEngineSocket();
  start({alone});
  const quint64 w = findWindow(QStringLiteral("\\[1/1\\]"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  key(w, QStringLiteral("space"));
  ASSERT_TRUE(waitForPaused(ipc, true));
  const QString before = windowTitle(w);
  const QRect g = windowGeometry(w);
  const auto dropped = [&] { return waitForLogLine(log, QStringLiteral("+TfrMain.OnDropFiles"), 0, 0) >= 0; };
  // A clip first, which is added at once, then the list.
  const QString clip = dir + QStringLiteral("/first.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), clip));
  ASSERT_TRUE(dragFiles({clip, list}, g.center(), dropped)) << "the player did not take the drop";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromASX")), 0) << "the list was not read";
  const QString title = waitForTitle(w, QStringLiteral("[1/5]"));
  grab(w, QStringLiteral("dropped_asx_caption"));
  EXPECT_TRUE(title.contains(QStringLiteral("[1/5]"))) << before.toStdString() << " -> " << title.toStdString();
}

// The list's end stops the player: the caption no longer names the file with its place, and a
// list dropped afterwards leaves it so (nothing is loaded).
TEST_F(DroppedListProgram, CaptionAfterTheListsEndNamesNoFile) {
  const QString dir = qxtest::freshDir(QStringLiteral("endedasx"));
  const QString list = qxtest::writeFile(
      dir + QStringLiteral("/list.asx"),
      "<asx version=\"3.0\">\n<entry><ref href=\"" + qxtest::media(QStringLiteral("short2.mkv")).toUtf8() +
          "\"/></entry>\n</asx>\n");
  prepareSettings([](CXMLPrefs &prefs) { prefs.SetBool(QStringLiteral("Playlist.AddNotPlay"), true); });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  const QString alone = qxtest::freshDir(QStringLiteral("alone")) + QStringLiteral("/clip.mkv");
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), alone));
  start({alone});
  const quint64 w = findWindow(QStringLiteral("\\[1/1\\]"));
  ASSERT_NE(w, 0u);
  ASSERT_GE(waitForLogLine(log, QStringLiteral("OnPlayerDone("), 0, 30000), 0) << "the clip did not end";
  const auto namesNoFile = [&] { return !windowTitle(w).contains(QStringLiteral("clip.mkv")); };
  EXPECT_TRUE(waitFor(namesNoFile, 10000)) << windowTitle(w).toStdString();
  const QRect g = windowGeometry(w);
  const auto dropped = [&] { return waitForLogLine(log, QStringLiteral("+TfrMain.OnDropFiles"), 0, 0) >= 0; };
  ASSERT_TRUE(dragFile(list, g.center(), dropped)) << "the player did not take the drop";
  ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromASX")), 0) << "the list was not read";
  grab(w, QStringLiteral("dropped_after_end_caption"));
  EXPECT_FALSE(windowTitle(w).contains(u'[')) << windowTitle(w).toStdString();
}

}  // namespace
