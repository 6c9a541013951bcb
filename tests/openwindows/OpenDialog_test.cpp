// The file-open dialog over a real folder, with a fake player behind it: what it lists, what
// it colours, and what each add puts into the playlist.
#include "core/DefaultPrefs.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "openwindows/OpenDialog.h"
#include "tests/openwindows/FakeHost.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace S = qx::settings;

namespace {

// Lets the event loop run for `ms`.
void wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

void touch(const QString &path, const char *when) {
  QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QLatin1String(when), path});
}

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("media"));
    for (const char *name : {"a.avi", "b.mkv", "c.AVI", "d.av", "e.zip", "F.ZIP", "notes.txt", "s.srt"})
      qxtest::writeFile(dir + QLatin1Char('/') + QLatin1String(name), "x");
    QDir(dir).mkdir(QStringLiteral("a.zip"));
    QDir(dir).mkdir(QStringLiteral("sub"));
    for (const char *name : {"a.avi", "b.mkv", "c.AVI", "d.av", "notes.txt", "s.srt", "a.zip", "sub"})
      touch(dir + QLatin1Char('/') + QLatin1String(name), "10 days ago");
    touch(dir + QStringLiteral("/b.mkv"), "1 day ago");
    S::FrontEnd_MediaDir.set(&host.prefs, dir);
    qx::settings::WriteInt64(&host.prefs, *S::OpenDialog_Filters.row(), 0);  // all files
  }
  std::unique_ptr<TfrmOpenDialog> open() {
    auto d = std::make_unique<TfrmOpenDialog>(host, nullptr);
    d->show();
    waitListed(*d, dir);
    return d;
  }
  // Waits until the list shows `folder`'s items.
  void waitListed(TfrmOpenDialog &d, const QString &folder) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(d.Folder() == folder && d.ListLoaded() && d.ListPaths().size() > 1))
      wait(20);
    wait(50);
  }
  QString p(const char *name) const { return dir + QLatin1Char('/') + QLatin1String(name); }

  FakeHost host;
  QString dir;
};

// The wheel turned over the folder tree or the list gives that control the focus.
TEST_F(OpenDialogTest, WheelFocusesTheControlUnderTheMouse) {
  auto d = open();
  auto *tree = d->findChild<QAbstractItemView *>(QStringLiteral("ShellTree"));
  auto *list = d->findChild<QAbstractItemView *>(QStringLiteral("SL"));
  if (list && !list->isVisible()) list = d->findChild<QAbstractItemView *>(QStringLiteral("SLIcons"));
  ASSERT_TRUE(tree && list && list->isVisible());
  const auto wheel = [](QWidget *w) {
    const QPointF at(5, 5);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
  };
  list->setFocus();
  wheel(tree->viewport());
  EXPECT_EQ(d->focusWidget(), tree);
  wheel(list->viewport());
  EXPECT_EQ(d->focusWidget(), list);
}

TEST_F(OpenDialogTest, ListsParentFolderFirstHidesZipFilesButNotZipFolders) {
  auto d = open();
  const QStringList items = d->ListPaths();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.first(), QFileInfo(dir).absolutePath());  // the ".." item
  EXPECT_EQ(items.mid(1, 2), (QStringList{p("a.zip"), p("sub")}));
  EXPECT_FALSE(items.contains(p("e.zip")));
  EXPECT_FALSE(items.contains(p("F.ZIP")));
  EXPECT_TRUE(items.contains(p("a.avi")));
  // The recent-folder list learnt the folder and was written.
  EXPECT_TRUE(host.recent.contains(dir));
  EXPECT_GT(host.recentSaves, 0);
}

TEST_F(OpenDialogTest, ColoursItemsOfTheLastDaysOnly) {
  S::OpenDialog_Highlight_LastDays.set(&host.prefs, 2);
  auto d = open();
  EXPECT_TRUE(d->IsHighlighted(p("b.mkv")));
  EXPECT_FALSE(d->IsHighlighted(p("a.avi")));
  // A folder counts by its creation time, which is now.
  EXPECT_TRUE(d->IsHighlighted(p("sub")));
  d->reject();
  S::OpenDialog_Highlight_LastDays.set(&host.prefs, 0);
  auto none = open();
  EXPECT_FALSE(none->IsHighlighted(p("b.mkv")));
}

TEST_F(OpenDialogTest, AddAllMatchesTheMaskProperlyAndStartsAnEmptyPlaylist) {
  qx::settings::WriteInt64(&host.prefs, *S::OpenDialog_Filters.row(), 1);  // *.avi;*.mkv
  S::OpenDialog_CloseAfterAdd.set(&host.prefs, false);
  auto d = open();
  EXPECT_EQ(d->Mask(), QStringLiteral("*.avi;*.mkv"));
  d->AddAllClick();
  EXPECT_EQ(host.list, (QStringList{p("a.avi"), p("b.mkv"), p("c.AVI")}));  // not d.av, no folders
  EXPECT_EQ(host.played, QList<int>{0});
  EXPECT_TRUE(host.playStartedByOpen);
  EXPECT_TRUE(d->isVisible());
  // A second add to a non-empty list starts nothing.
  d->AddAllClick();
  EXPECT_EQ(host.played, QList<int>{0});
}

TEST_F(OpenDialogTest, FirstAddClearsByTheReplacingRule) {
  struct Case {
    int replacing;
    bool openMode;
    int clears;
  } cases[] = {{0, true, 0}, {1, true, 1}, {1, false, 0}, {2, false, 1}, {2, true, 1}};
  for (const Case &c : cases) {
    host.list = {QStringLiteral("/old.avi")};
    host.clears = 0;
    host.replaceOnNextAdd = true;
    host.openMode = c.openMode;
    S::Playlist_AddReplacing.set(&host.prefs, c.replacing);
    S::OpenDialog_CloseAfterAdd.set(&host.prefs, false);
    auto d = open();
    d->SelectPaths({p("a.avi")});
    d->AddSelectedClick();
    d->SelectPaths({p("b.mkv")});
    d->AddSelectedClick();  // a second add never clears
    EXPECT_EQ(host.clears, c.clears) << c.replacing << " " << c.openMode;
    EXPECT_EQ(host.list.contains(QStringLiteral("/old.avi")), c.clears == 0);
    EXPECT_TRUE(host.list.contains(p("b.mkv")));
  }
}

TEST_F(OpenDialogTest, DoubleClickPlaysNewOrListedFilesAndGivesSubtitlesToTheFilm) {
  S::OpenDialog_CloseAfterAdd.set(&host.prefs, false);
  host.list = {p("a.avi")};
  auto d = open();
  auto dbl = [&](const QString &path) {
    d->SelectPaths({path});
    d->ListDoubleClick(d->findChild<QAbstractItemView *>(QStringLiteral("SL"))->currentIndex());
  };
  dbl(p("b.mkv"));
  EXPECT_EQ(host.list.size(), 2);
  EXPECT_EQ(host.played, QList<int>{1});
  dbl(p("a.avi"));  // already listed: its entry plays
  EXPECT_EQ(host.played, (QList<int>{1, 0}));
  // Without "double click plays" the cursor goes to the first new entry.
  d->reject();
  S::OpenDialog_DblClick.set(&host.prefs, false);
  d = open();
  dbl(p("c.AVI"));
  EXPECT_EQ(host.cursor, 2);
  EXPECT_EQ(host.selectedAlone, 2);
  EXPECT_EQ(host.played.size(), 2);
  // A subtitle file while a film plays goes to the film, not into the playlist.
  host.loaded = p("a.avi");
  dbl(p("s.srt"));
  EXPECT_EQ(host.subs, QStringList{p("s.srt")});
  EXPECT_FALSE(host.list.contains(p("s.srt")));
  EXPECT_FALSE(d->isVisible());
  // A folder is entered.
  d = open();
  dbl(p("sub"));
  EXPECT_EQ(d->Folder(), p("sub"));
}

TEST_F(OpenDialogTest, FavouritesKeepOneEntryPerFolderDropGoneFoldersAndRoundTrip) {
  auto d = open();
  d->FavAddClick();
  d->FavAddClick();
  ASSERT_EQ(d->FavoriteItems(), QStringList{QFileInfo(dir).fileName() + QLatin1Char('|') + dir});
  d->reject();  // written on close (a busy disk may take longer than the close waits: it goes on)
  const QByteArray written = (QFileInfo(dir).fileName() + QLatin1Char('|') + dir + QStringLiteral("\r\n")).toUtf8();
  EXPECT_TRUE(qxtest::spinUntil([&] { return qxtest::readFile(host.data + QStringLiteral("/QX.favorites")) == written; }, 20000))
      << qxtest::readFile(host.data + QStringLiteral("/QX.favorites")).toStdString();
  host.alerts.removeAll(QStringLiteral("{Forms.OpenDialog.Error.FavoritesNotWritten}"));
  // A favourite whose folder is gone: alert, and the item is removed.
  qxtest::writeFile(host.data + QStringLiteral("/QX.favorites"), "gone|/no/such/folder\r\nmedia|" + dir.toUtf8() + "\r\n");
  d = open();
  ASSERT_EQ(d->FavoriteItems().size(), 2);
  d->FavoritesClick();
  d->FavGoClick();
  EXPECT_EQ(host.alerts.size(), 1) << host.alerts.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(d->FavoriteItems().size(), 1);
  // A binary favourites file is left as it is.
  const QByteArray binary("\0\1\2|/x", 7);
  qxtest::writeFile(host.data + QStringLiteral("/QX.favorites"), binary);
  d = open();
  EXPECT_TRUE(d->FavoriteItems().isEmpty());
  d->reject();
  EXPECT_EQ(qxtest::readFile(host.data + QStringLiteral("/QX.favorites")), binary);
}

TEST_F(OpenDialogTest, StartFolderFallsBackAndHistoryGoesBackAndForward) {
  S::FrontEnd_MediaDir.set(&host.prefs, QStringLiteral("/no/such/folder"));
  {
    TfrmOpenDialog d(host, nullptr);
    d.show();
    EXPECT_EQ(d.Folder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
  }
  S::FrontEnd_MediaDir.set(&host.prefs, dir);
  auto d = open();
  d->ShowFolder(p("sub"));
  d->ShowFolder(p("a.zip"));
  EXPECT_EQ(d->History().Folders, (QStringList{dir, p("sub"), p("a.zip")}));
  d->reject();
  EXPECT_EQ(S::FrontEnd_MediaDir.get(&host.prefs), p("a.zip"));
}

}  // namespace
