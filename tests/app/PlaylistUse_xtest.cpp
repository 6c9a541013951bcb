// The playlist of the player program on a real X server, used as a new user would: two files
// whose names differ only in letter case are both listed; the titles and lengths that M3U and
// PLS files give are the entries' own; the jump window finds entries by the file names the
// panel shows; the advanced playlist window follows playback to the next file; the built-in
// playlist button works while the list is empty; a folder added from the open dialog shows the
// folder being searched in the dialog's caption. Screenshots are written beside the test
// (use_*.png).
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QDir>
#include <QFile>

namespace {

using namespace xprogram;
namespace S = qx::settings;

class PlaylistUseProgram : public ProgramTest {
 protected:
  // The kept playlist's text after the program ended (UTF-16 with its mark).
  QString kept() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    if (bytes.size() < 2) return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }
  // The kept entries' paths, and per entry its ">N" title and ">D" duration as "title|ms".
  void keptEntries(QStringList *paths, QStringList *details) const {
    QString title, duration;
    bool open = false;
    const auto close = [&] {
      if (open && details) *details << title + u'|' + duration;
      open = false;
    };
    for (const QString &line : kept().split(QStringLiteral("\r\n"))) {
      if (line.isEmpty()) {
        close();
      } else if (line.startsWith(QLatin1String(">N "))) {
        title = line.mid(3);
      } else if (line.startsWith(QLatin1String(">D "))) {
        duration = line.mid(3);
      } else if (!line.startsWith(u'>')) {
        close();
        if (paths) *paths << line;
        title.clear();
        duration.clear();
        open = true;
      }
    }
    close();
  }
  // Ends the program as a user does and waits for its end.
  void quit(QProcess *p, quint64 w) {
    key(w, QStringLiteral("Escape"));
    ASSERT_TRUE(p->waitForFinished(15000));
  }
  // Three 30-second clips under `dir`, linked under `names`.
  void longClips(const QString &dir, const QStringList &names) {
    for (const QString &n : names) ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), dir + u'/' + n));
  }
};

// "Film.mkv" and "film.mkv" are two files on Linux: both are listed and both are kept.
TEST_F(PlaylistUseProgram, NamesDifferingInLetterCaseAreBothListed) {
  const QString dir = qxtest::freshDir(QStringLiteral("case"));
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), dir + QStringLiteral("/Film.mp4")));
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("short1.mkv")), dir + QStringLiteral("/film.mp4")));
  QProcess *p = start({dir + QStringLiteral("/Film.mp4"), dir + QStringLiteral("/film.mp4")});
  const quint64 w = findWindow(QStringLiteral("Film.mp4"), 20000);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/2]")).contains(QStringLiteral("[1/2]"))) << windowTitle(w).toStdString();
  quit(p, w);
  QStringList paths;
  keptEntries(&paths, nullptr);
  EXPECT_EQ(paths, (QStringList{dir + QStringLiteral("/Film.mp4"), dir + QStringLiteral("/film.mp4")}));
}

// The lengths and titles of an M3U or PLS list are the entries' durations and titles: the
// files not yet played (here gone, so they never are) keep them.
TEST_F(PlaylistUseProgram, TitlesAndLengthsOfTheListAreKept) {
  prepareSettings([](CXMLPrefs &p) {
    S::Playlist_Tags.set(&p, true);
    S::Playlist_ShowDuration.set(&p, true);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString dir = qxtest::freshDir(QStringLiteral("lengths"));
  ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), dir + QStringLiteral("/first.mp4")));
  const struct Case {
    const char *file;
    QByteArray text;
  } cases[] = {
      {"list.m3u",
       "#EXTM3U\r\n#EXTINF:30,First\r\nfirst.mp4\r\n#EXTINF:95,Gone Song\r\ngone.mp3\r\n#EXTINF:-1,Live\r\nlater.mp3\r\n"},
      {"list.pls",
       "[playlist]\r\nFile1=first.mp4\r\nTitle1=First\r\nLength1=30\r\nFile2=gone.mp3\r\nTitle2=Gone Song\r\n"
       "Length2=95\r\nFile3=later.mp3\r\nTitle3=Live\r\nLength3=-1\r\nNumberOfEntries=3\r\nVersion=2\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    QFile::remove(dataFile(QStringLiteral("QX.qxp")));
    const QString list = qxtest::writeFile(dir + u'/' + QLatin1String(c.file), c.text);
    QProcess *p = start({list});
    const quint64 w = findWindow(QStringLiteral("\\[1/3\\]"), 20000);
    ASSERT_NE(w, 0u) << "the list did not start playing";
    grab(w, QStringLiteral("use_lengths_") + QString::fromLatin1(c.file).replace(u'.', u'_'));
    quit(p, w);
    QStringList paths, details;
    keptEntries(&paths, &details);
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(details.mid(1), (QStringList{QStringLiteral("Gone Song|95000"), QStringLiteral("Live|0")}));
  }
}

// With titles from the list and tags off, the panel shows file names: the jump window (Ctrl+J)
// finds an entry by part of its file name, and Enter plays it.
TEST_F(PlaylistUseProgram, JumpWindowFindsWhatThePanelShows) {
  const QString dir = qxtest::freshDir(QStringLiteral("jump"));
  longClips(dir, {QStringLiteral("alpha.mp4"), QStringLiteral("bravo.mp4"), QStringLiteral("charlie.mp4")});
  ASSERT_FALSE(HasFatalFailure());
  const QString list = qxtest::writeFile(
      dir + QStringLiteral("/titled.pls"),
      "[playlist]\r\nFile1=alpha.mp4\r\nTitle1=One\r\nFile2=bravo.mp4\r\nTitle2=Two\r\nFile3=charlie.mp4\r\n"
      "Title3=Three\r\nNumberOfEntries=3\r\nVersion=2\r\n");
  QProcess *p = start({list});
  const quint64 w = findWindow(QStringLiteral("\\[1/3\\]"), 20000);
  ASSERT_NE(w, 0u);
  xsession::focusedKey(w, QStringLiteral("ctrl+j"));
  const quint64 jump = xsession::focusedWindow(QStringLiteral("Jump to file"));
  ASSERT_NE(jump, 0u) << "no jump window";
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("harl")});
  grab(jump, QStringLiteral("use_jump"));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[3/3]")).contains(QStringLiteral("[3/3]")))
      << "the entry found by its file name did not play";
  if (findWindow(QStringLiteral("Jump to file"), 500)) key(jump, QStringLiteral("Escape"));
  quit(p, w);
}

// The advanced playlist window selects the playing entry after the next file is chosen in the
// main window: "Crop selected" from its Edit menu then keeps that entry.
TEST_F(PlaylistUseProgram, AdvancedWindowFollowsPlayback) {
  const QString dir = qxtest::freshDir(QStringLiteral("follow"));
  longClips(dir, {QStringLiteral("one.mp4"), QStringLiteral("two.mp4"), QStringLiteral("three.mp4")});
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = start({dir + QStringLiteral("/one.mp4"), dir + QStringLiteral("/two.mp4"), dir + QStringLiteral("/three.mp4")});
  quint64 w = findWindow(QStringLiteral("\\[1/3\\]"), 20000);
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("alt+p"));
  const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"));
  ASSERT_NE(adv, 0u);
  grab(adv, QStringLiteral("use_adv_first"));
  key(w, QStringLiteral("Next"));  // the next file (PageDown)
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[2/3]")).contains(QStringLiteral("[2/3]"))) << "the next file did not play";
  grab(adv, QStringLiteral("use_adv_second"));

  // The menu bar: the first title, then Right to the Edit menu, Up to its last item, Enter.
  const QRect g = windowGeometry(adv);
  const qint64 pid = p->processId();
  const int windows = visibleWindows(pid);
  ASSERT_TRUE(clickOpensWindow(pid, g.left() + 22, g.top() + 10, 1)) << "the menu did not open";
  xdo({QStringLiteral("key"), QStringLiteral("Right")});
  xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
  ASSERT_TRUE(waitFor([&] { return visibleWindows(pid) <= windows; }, 10000));
  xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(adv)});
  xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  waitForNoWindow(QStringLiteral("Advanced Playlist"));
  quit(p, w);
  QStringList paths;
  keptEntries(&paths, nullptr);
  EXPECT_EQ(paths, QStringList{dir + QStringLiteral("/two.mp4")}) << "the crop kept another entry than the playing one";
}

// The built-in skin's playlist button opens the playlist panel also after the list was cleared
// (Shift+Delete on a kept list whose file is gone).
TEST_F(PlaylistUseProgram, PlaylistButtonWorksWithAnEmptyList) {
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const QString gone = QStringLiteral("/nonexistent/qx-gone.mkv\r\n\r\n");
  QByteArray kept("\xFF\xFE", 2);
  kept.append(reinterpret_cast<const char *>(gone.utf16()), gone.size() * 2);
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), kept);
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("shift+Delete"));  // the list is cleared; the click below comes after it
  const QImage before = grabStill(w, QStringLiteral("use_empty_before"));
  const QRect g = windowGeometry(w);
  xdo({QStringLiteral("mousemove"), QString::number(g.right() - 19), QString::number(g.bottom() - 17), QStringLiteral("click"),
       QStringLiteral("1")});
  // The panel shows: the window grows, or a large part of it is drawn anew.
  const QImage after = xsession::grabUntil(w, QString(), QStringLiteral("use_empty_after"), [&](const QImage &shot) {
    return shot.size() != before.size() || changed(before, shot, shot.rect()) > 5000;
  });
  EXPECT_TRUE(after.size() != before.size() || changed(before, after, after.rect()) > 5000)
      << "the playlist button did nothing";
  quit(p, w);
}

// Adding a folder from the open dialog walks it; meanwhile the dialog's caption names the folder
// being searched, and it stays so after the add while the dialog stays open.
TEST_F(PlaylistUseProgram, FolderAddShowsTheSearchedFolderInTheOpenDialog) {
  const QString dir = qxtest::freshDir(QStringLiteral("addfolder"));
  QDir().mkpath(dir + QStringLiteral("/a-sub"));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), dir + QStringLiteral("/a-sub/inner.mkv")));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short2.mkv")), dir + QStringLiteral("/z.mkv")));
  prepareSettings([&](CXMLPrefs &p) {
    S::Zarar_GlobalOpenWinNew.set(&p, 0);
    S::FrontEnd_MediaDir.set(&p, dir);
    qx::settings::WriteInt64(&p, *S::OpenDialog_Filters.row(), 0);
    S::OpenDialog_CloseAfterAdd.set(&p, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), QString::number(w), QStringLiteral("F2")});
  const quint64 dlg = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(dlg, 0u) << "the open dialog did not show";
  // The folder is read in the background: the new file shows in the highlight colour.
  xsession::grabUntil(dlg, QString(), QStringLiteral("use_open_dialog"), [](const QImage &img) {
    int blue = 0;
    for (int y = 30; y < img.height() * 6 / 10; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90) ++blue;
      }
    return blue > 300;
  });
  // "..", the folder, the file: the folder and the file chosen (the file current), then Enter.
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dlg)});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Down"),
                                  QStringLiteral("shift+Down"), QStringLiteral("Return")});
  const quint64 searched = findWindow(QStringLiteral("Looking in ") + dir + QStringLiteral("/a-sub"), 15000);
  EXPECT_NE(searched, 0u) << "the dialog's caption: " << windowTitle(dlg).toStdString();
  if (searched) grab(searched, QStringLiteral("use_open_dialog_searched"));
  // Under the X test driver the open command comes a second time once the first dialog closes:
  // every dialog is closed, then the player (its main window keeps its id while its title
  // changes; a search by title would also find the dialog, whose caption names the player).
  ASSERT_TRUE(waitFor(
      [&] {
        if (p->waitForFinished(200)) return true;
        if (const quint64 d = findWindow(QStringLiteral("Looking in|Open media"), 100)) key(d, QStringLiteral("Escape"));
        else key(w, QStringLiteral("Escape"));
        return false;
      },
      30000));
  QStringList paths;
  keptEntries(&paths, nullptr);
  EXPECT_TRUE(paths.contains(dir + QStringLiteral("/a-sub/inner.mkv")));
}

}  // namespace
