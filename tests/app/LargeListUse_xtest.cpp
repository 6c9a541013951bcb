// The advanced playlist of the real player over its kept list, used as a user would: "Sort by
// full path" orders by the whole path; half of a list of 300,000 entries goes with one Delete
// and the exit that follows keeps the other half; a termination while a large list is sorted
// ends the player at once with the whole list kept; an exit leaves the kept list it read as it
// was when nothing changed, and writes a change made just before it.
#include "XProgram.h"

#include "platform/Files.h"

#include <QDir>
#include <QProcess>

#include <csignal>

#include <sys/stat.h>

namespace {

using namespace xprogram;

class LargeListUse : public ProgramTest {
 protected:
  // A kept list of `paths` (none of them playing), as the player writes it.
  void keepList(const QStringList &paths) {
    QString text;
    for (const QString &p : paths) text += p + QStringLiteral("\r\n>N ") + p.mid(p.lastIndexOf(u'/') + 1) + QStringLiteral("\r\n>D 0\r\n\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QDir().mkpath(xdg + QStringLiteral("/Velvane"));
    qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), bytes);
  }
  // The kept list's paths after the program ended.
  QStringList keptPaths() const {
    QStringList out;
    for (const QString &line : qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).split(QStringLiteral("\r\n")))
      if (!line.isEmpty() && !line.startsWith(u'>')) out << line;
    return out;
  }
  // Starts the player over its kept list and opens the advanced playlist (Alt+P); the main
  // window in `w`, the playlist window in `adv`. Check HasFatalFailure() after it.
  void openAdvanced(quint64 *w, quint64 *adv) {
    log = enableSessionLog(xdg);
    process = start({});
    *w = findWindow(QStringLiteral("Velvane"), 30000);
    ASSERT_NE(*w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible"), 60000));
    ASSERT_GE(waitForLogLine(log, QStringLiteral("-TPlayList.AddFromQXP"), 0, 60000), 0) << "the kept list was not read";
    key(*w, QStringLiteral("alt+p"));
    *adv = findWindow(QStringLiteral("Advanced Playlist"), 30000);
    ASSERT_NE(*adv, 0u) << "no advanced playlist";
  }
  // Keys typed into the focused advanced playlist (its list has the focus).
  void keys(quint64 adv, const QStringList &names) {
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(adv)});
    for (const QString &k : names) xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), k});
  }
  // The item of the Sort menu `upFromLast` places above its last one (Reverse): by the menu bar
  // (a click on its first title, Right to the fourth), Up, and Enter.
  void sortMenu(quint64 adv, int upFromLast) {
    const QRect g = windowGeometry(adv);
    const qint64 pid = process->processId();
    const int windows = visibleWindows(pid);
    ASSERT_TRUE(clickOpensWindow(pid, g.left() + 22, g.top() + 10, 1)) << "the menu did not open";
    for (int i = 0; i < 3; ++i) xdo({QStringLiteral("key"), QStringLiteral("Right")});
    for (int i = 0; i <= upFromLast; ++i) xdo({QStringLiteral("key"), QStringLiteral("Up")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return visibleWindows(pid) <= windows; }, 20000)) << "the menu stayed open";
  }
  // Escape closes the playlist window, then the player (as a user ends it); its end within `ms`.
  bool quitWithin(quint64 w, quint64 adv, int ms) {
    keys(adv, {QStringLiteral("Escape")});
    waitForNoWindow(QStringLiteral("Advanced Playlist"), 30000);
    key(w, QStringLiteral("Escape"));
    return process->waitForFinished(ms);
  }

  QString log;
  QProcess *process = nullptr;
};

// Folders first, numbers by value within them: b/3, a/10, b/1, a/2 give a/2, a/10, b/1, b/3 (by
// file name alone they would give b/1, a/2, b/3, a/10).
TEST_F(LargeListUse, SortByFullPathOrdersByTheWholePath) {
  const QString d = QStringLiteral("/nonexistent/qx-sort");
  keepList({d + QStringLiteral("/b/3.mkv"), d + QStringLiteral("/a/10.mkv"), d + QStringLiteral("/b/1.mkv"), d + QStringLiteral("/a/2.mkv")});
  quint64 w = 0, adv = 0;
  openAdvanced(&w, &adv);
  ASSERT_FALSE(HasFatalFailure());
  sortMenu(adv, 3);  // Reverse, Shuffle, Sort by title, Sort by full path
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(quitWithin(w, adv, 30000));
  const QStringList want{d + QStringLiteral("/a/2.mkv"), d + QStringLiteral("/a/10.mkv"), d + QStringLiteral("/b/1.mkv"),
                         d + QStringLiteral("/b/3.mkv")};
  EXPECT_EQ(keptPaths().join(u' ').toStdString(), want.join(u' ').toStdString());
}

constexpr int kLarge = 300000;

QStringList largeList() {
  QStringList paths;
  paths.reserve(kLarge);
  for (int i = 0; i < kLarge; ++i) paths << QStringLiteral("/nonexistent/qx-large/d%1/e%2.mkv").arg(i % 100).arg(i, 6, 10, QLatin1Char('0'));
  return paths;
}

// The first half selected (the list's own search by number to row 150,001, Up, then Shift and a
// click on the first row) and removed with Delete: the window takes the exit at once after it,
// and the second half is kept.
TEST_F(LargeListUse, RemovingHalfOfALargeListKeepsTheOtherHalf) {
  const QStringList paths = largeList();
  keepList(paths);
  quint64 w = 0, adv = 0;
  openAdvanced(&w, &adv);
  ASSERT_FALSE(HasFatalFailure());
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(adv)});
  xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("150001")});
  keys(adv, {QStringLiteral("Up")});
  // A middle click at the top of the scroll bar's track shows the top of the list; Shift and a
  // click on the first row select from there to the row the keys chose.
  const QRect g = windowGeometry(adv);
  xdo({QStringLiteral("mousemove"), QString::number(g.right() - 8), QString::number(g.top() + 140), QStringLiteral("click"), QStringLiteral("2")});
  xdo({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("mousemove"), QString::number(g.left() + 150),
       QString::number(g.top() + 151), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("shift")});
  grab(adv, QStringLiteral("large_selected"));
  keys(adv, {QStringLiteral("Delete")});
  // The removal of one entry at a time took minutes here; the exit waits for the window.
  ASSERT_TRUE(quitWithin(w, adv, 120000)) << "the player did not end after the removal";
  const QStringList kept = keptPaths();
  ASSERT_EQ(kept.size(), kLarge / 2);
  EXPECT_EQ(kept.first(), paths[kLarge / 2]);
  EXPECT_EQ(kept.last(), paths.last());
}

// A termination while the sort of a large list runs ends the player at once, as its exit does,
// with every entry kept.
TEST_F(LargeListUse, TerminationDuringASortKeepsTheList) {
  const QStringList paths = largeList();
  keepList(paths);
  quint64 w = 0, adv = 0;
  openAdvanced(&w, &adv);
  ASSERT_FALSE(HasFatalFailure());
  const int from = sessionLogLines(log).size();
  sortMenu(adv, 2);  // Reverse, Shuffle, Sort by title
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(waitForLogLine(log, QStringLiteral("Sorting %1 entries").arg(kLarge), from, 30000), 0) << "no sort began";
  ::kill(pid_t(process->processId()), SIGTERM);
  ASSERT_TRUE(process->waitForFinished(30000)) << "the player did not end on the termination";
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
  QStringList kept = keptPaths(), want = paths;
  EXPECT_EQ(kept.size(), kLarge);
  kept.sort();
  want.sort();
  EXPECT_TRUE(kept == want) << "other entries kept";  // in whichever order the sort had reached
}

// The exit writes the kept list only when the list changed since it was read: unchanged, the
// file is the same file (inode, time, bytes); with the first entry removed just before the
// exit, the list without it is kept.
TEST_F(LargeListUse, TheExitWritesTheKeptListOnlyWhenItChanged) {
  const QString d = QStringLiteral("/nonexistent/qx-kept");
  const QStringList paths{d + QStringLiteral("/a.mkv"), d + QStringLiteral("/b.mkv"), d + QStringLiteral("/c.mkv")};
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "the first entry removed" : "no change");
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    keepList(paths);
    const QString kept = dataFile(QStringLiteral("QX.qxp"));
    const QByteArray bytes = qxtest::readFile(kept);
    const ino_t node = inode(kept);
    const QDateTime modified = QFileInfo(kept).lastModified();
    quint64 w = 0, adv = 0;
    openAdvanced(&w, &adv);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(waitForLogLine(log, QStringLiteral("Missing files checked"), 0, 30000), 0);
    if (change) {
      // The first row chosen (a click on it) and removed with Delete; the exit follows at once.
      const QRect g = windowGeometry(adv);
      xdo({QStringLiteral("mousemove"), QString::number(g.left() + 150), QString::number(g.top() + 151), QStringLiteral("click"),
           QStringLiteral("1")});
      keys(adv, {QStringLiteral("Delete")});
    }
    ASSERT_TRUE(quitWithin(w, adv, 30000));
    if (change) {
      EXPECT_EQ(keptPaths(), paths.mid(1));
    } else {
      EXPECT_EQ(inode(kept), node) << "the exit wrote the unchanged list again";
      EXPECT_EQ(QFileInfo(kept).lastModified(), modified);
      EXPECT_EQ(qxtest::readFile(kept), bytes);
      EXPECT_GE(waitForLogLine(log, QStringLiteral("Unchanged since the last save: not written again"), 0, 0), 0);
    }
  }
}

}  // namespace
