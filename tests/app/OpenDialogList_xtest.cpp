// A list file of hundreds of thousands of lines chosen in the player's open dialog (the file
// chooser F2 shows), on a real X server: the list is read off the GUI thread with the progress
// on the display, a key opens a window meanwhile, every entry comes in and the first one plays
// once the list is in.
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;
namespace S = qx::settings;

namespace {

constexpr int kLines = 300000;

class OpenDialogListProgram : public ProgramTest {
 protected:
  // The clip first, then names of files that are not there: the list's size is what counts.
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QByteArray m3u = "#EXTM3U\n" + clip.toUtf8() + '\n';
    m3u.reserve(kLines * 40);
    for (int i = 1; i < kLines; ++i)
      m3u += QStringLiteral("/nonexistent/dir%1/file%2.mkv\n").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0')).toUtf8();
    list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("chosen")) + QStringLiteral("/large.m3u"), m3u);
  }
  // With the list being read, F1 opens the About window; then every entry comes in with the
  // progress on the display, and the first one plays.
  void expectAnsweringLoadThenPlay(quint64 w, const QString &log) {
    expectAnswerWhileListLoads(w, log, list);
    ASSERT_FALSE(HasFatalFailure());
    grab(w, QStringLiteral("open_list_loading"));  // the progress on the display, to look at

    const int done = waitForLogLine(log, QStringLiteral("-TPlayList.AddFromM3U"), 0, 240000);
    ASSERT_GE(done, 0) << "the list was not read whole";
    EXPECT_GE(waitForLogLine(log, QStringLiteral("%1 of %1 item(s) added").arg(kLines), 0, 0), 0);
    EXPECT_GE(waitForLogLine(log, QStringLiteral("Progress: Adding the playlist large.m3u: "), 0, 0), 0)
        << "no progress on the display";
    EXPECT_GE(waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + clip, 0, 30000), 0)
        << "the first entry of the chosen list did not play";
  }
  const QString clip = qxtest::media(QStringLiteral("short1.mkv"));
  QString list;
};

// The default open command: the system's file chooser.
TEST_F(OpenDialogListProgram, FromTheFileChooser) {
  // The chooser starts in the list's folder, so only the file's name is typed. A full path
  // would pass through folders, which the chooser selects as they are typed; on a busy machine
  // one such selection can stay, and Return then opens that folder instead of taking the list.
  prepareSettings([&](CXMLPrefs &p) { S::FrontEnd_MediaDir.set(&p, QFileInfo(list).absolutePath()); });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  // The dialogs wait for a user: F2 shows the real file chooser.
  start({QStringLiteral("IgnorePlaylist")}, true);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F2"));
  const quint64 chooser = findWindow(QStringLiteral("Add files"), 20000);
  ASSERT_NE(chooser, 0u) << "F2 showed no file chooser";
  // The file name box has the focus: the list's name, then Return.
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(chooser)});
  ASSERT_TRUE(waitForFocus(chooser));
  run(QStringLiteral("xdotool"),
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QFileInfo(list).fileName()});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  if (!waitForNoWindow(QStringLiteral("Add files"))) {
    // What the chooser shows (the name typed, a completion list, a message) tells why.
    grab(chooser, QStringLiteral("open_list_chooser_stayed"));
    FAIL() << "the chooser stayed: it did not take the name, or the window stopped answering";
  }
  expectAnsweringLoadThenPlay(w, log);
}

// The player's own open dialog: the list chosen in its file list and added with Return.
TEST_F(OpenDialogListProgram, FromTheOwnOpenDialog) {
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, QFileInfo(list).absolutePath());
    S::OpenDialog_Filters.set(&p, false);  // the first filter: every file
    S::OpenDialog_CloseAfterAdd.set(&p, true);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  start({QStringLiteral("IgnorePlaylist")});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F2"));
  const quint64 dlg = findWindow(QStringLiteral("Open media"), 20000);
  ASSERT_NE(dlg, 0u) << "F2 showed no open dialog";
  // The file list shows the folder's parent and then the list (its second row): a double click
  // adds and plays it, and the dialog closes.
  const QImage shot = grabStill(dlg, QStringLiteral("own_open_list"));
  ASSERT_FALSE(shot.isNull());
  const QRect g = windowGeometry(dlg);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() * 2 / 5), QString::number(g.y() + 81),
       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Open media")))
      << "the dialog stayed: it did not take the list, or the window stopped answering";
  expectAnsweringLoadThenPlay(w, log);
}

}  // namespace
