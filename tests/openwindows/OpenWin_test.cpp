// The own open window over a real folder with a fake player behind it: its start folder, its
// masks, its type size and place, and what its buttons add.
#include "core/SettingsSchema.h"
#include "openwindows/AddRules.h"
#include "openwindows/OpenWin.h"
#include "openwindows/WinSetings.h"
#include "tests/openwindows/FakeHost.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace S = qx::settings;
using namespace qx::openwindows;

namespace {

TEST(OpenWinRules, TypeSizePlacementAndChosenFiles) {
  EXPECT_EQ(OpenWinFontSize(5), 18);
  EXPECT_EQ(OpenWinFontSize(30), 24);
  EXPECT_EQ(OpenWinFontSize(12), 12);
  const QRect monitor(0, 0, 1280, 800);
  EXPECT_EQ(OpenWinPlacement(QRect(10, 10, 300, 100), monitor), QRect(10, 10, 520, 262));
  // A place on a monitor that is gone lands on this one; a size beyond it is cut.
  EXPECT_EQ(OpenWinPlacement(QRect(3000, -500, 5000, 400), monitor), QRect(0, 0, 1280, 400));
  const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  EXPECT_EQ(OpenWinChosen(names, {false, false, false}, 1, true), names);
  EXPECT_EQ(OpenWinChosen(names, {false, true, false}, 1, false), QStringList{QStringLiteral("b")});
  EXPECT_TRUE(OpenWinChosen(names, {false, false, false}, 1, false).isEmpty());
  EXPECT_EQ(OpenWinChosen(names, {true, false, true}, 1, false), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

class OpenWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::freshDir(QStringLiteral("own"));
    for (const char *name : {"abc1.avi", "abc2.avi", "x.avi", "song.mp3", "film.mkv", "movie"})
      qxtest::writeFile(dir + QLatin1Char('/') + QLatin1String(name), "x");
    QDir(dir).mkdir(QStringLiteral("sub"));
    S::OpenWin_LastOpenDir.set(&host.prefs, dir);
  }
  QString p(const char *name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
  FakeHost host;
  QString dir;
};

TEST_F(OpenWinTest, StartsInTheCursorEntrysFolderWithItsFileSelected) {
  const QString other = qxtest::freshDir(QStringLiteral("other"));
  qxtest::writeFile(other + QStringLiteral("/one.mkv"), "x");
  qxtest::writeFile(other + QStringLiteral("/two.mkv"), "x");
  host.list = {other + QStringLiteral("/two.mkv")};
  host.cursor = 0;
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  EXPECT_EQ(w.Folder(), other);
  EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("LT"))->text(), QStringLiteral("two.mkv"));
  // Nothing in the playlist: the last folder.
  host.list.clear();
  host.cursor = -1;
  w.Activate();
  EXPECT_EQ(w.Folder(), dir);
}

TEST_F(OpenWinTest, MaskIsTheTypedTextAStarAndTheFilter) {
  S::OpenWin_Filtr.set(&host.prefs, 3);  // *.avi
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  EXPECT_EQ(w.FileNames(), (QStringList{QStringLiteral("abc1.avi"), QStringLiteral("abc2.avi"), QStringLiteral("x.avi")}));
  auto *mask = w.findChild<QLineEdit *>(QStringLiteral("edMask"));
  mask->setText(QStringLiteral("abc"));
  Q_EMIT mask->textEdited(QStringLiteral("abc"));
  EXPECT_EQ(w.FileMask(), QStringLiteral("abc**.avi"));
  EXPECT_EQ(w.FileNames(), (QStringList{QStringLiteral("abc1.avi"), QStringLiteral("abc2.avi")}));
  // "*.*" lists every file, those without an extension too.
  S::OpenWin_Filtr.set(&host.prefs, 0);
  w.Activate();
  EXPECT_TRUE(w.FileNames().contains(QStringLiteral("movie")));
}

// The middle button released on the files adds the chosen ones (only in the add mode); the right
// button released on the add button adds and closes the window. Adds go to the end of the list.
TEST_F(OpenWinTest, MiddleAndRightButtonsAdd) {
  const auto release = [](QWidget *w, Qt::MouseButton b) {
    const QPointF at(5, 5);
    QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  TfrmOpenWin w(host, nullptr);
  w.show();
  QCoreApplication::processEvents();  // the showing's activation fills the lists first
  auto *files = w.findChild<QListView *>(QStringLiteral("File1"));
  auto *add = w.findChild<QPushButton *>(QStringLiteral("pnlAddToList"));
  ASSERT_TRUE(files && add);
  w.SelectFiles({QStringLiteral("film.mkv"), QStringLiteral("x.avi")});
  host.openMode = true;
  release(files->viewport(), Qt::MiddleButton);
  EXPECT_TRUE(host.list.isEmpty()) << "the open mode plays, it does not add on the middle button";
  host.openMode = false;
  w.SelectFiles({QStringLiteral("film.mkv"), QStringLiteral("x.avi")});  // the list took that click itself
  release(files->viewport(), Qt::MiddleButton);
  EXPECT_EQ(host.list, (QStringList{p("film.mkv"), p("x.avi")}));
  EXPECT_TRUE(w.isVisible());
  w.SelectFiles({QStringLiteral("abc1.avi"), QStringLiteral("song.mp3")});
  release(add, Qt::RightButton);
  EXPECT_EQ(host.list, (QStringList{p("film.mkv"), p("x.avi"), p("abc1.avi"), p("song.mp3")}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(host.addsAtEnd, 2);
}

// The filter box names its video and audio items; they list by the playlist's masks.
TEST_F(OpenWinTest, FilterBoxNamesVideoAndAudio) {
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  auto *box = w.findChild<QComboBox *>(QStringLiteral("Filtr1"));
  ASSERT_NE(box, nullptr);
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{QStringLiteral("*.*"), QStringLiteral("Video files"), QStringLiteral("Audio files"),
                                QStringLiteral("*.avi"), QStringLiteral("*.mp3")}));
  const struct {
    int index;
    QStringList files;
  } cases[] = {
      {1, {QStringLiteral("abc1.avi"), QStringLiteral("abc2.avi"), QStringLiteral("film.mkv"), QStringLiteral("x.avi")}},
      {2, {QStringLiteral("song.mp3")}},
      {4, {QStringLiteral("song.mp3")}},
  };
  for (const auto &c : cases) {
    box->setCurrentIndex(c.index);
    QStringList names = w.FileNames();
    names.sort();
    EXPECT_EQ(names, c.files) << c.index;
  }
}

TEST_F(OpenWinTest, TypeSizeIsLimited) {
  S::OpenWin_OpenWinFontSize.set(&host.prefs, 5);
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  EXPECT_EQ(w.AppliedFontSize(), 18);
  S::OpenWin_OpenWinFontSize.set(&host.prefs, 30);
  w.Activate();
  EXPECT_EQ(w.AppliedFontSize(), 24);
  EXPECT_GE(w.width(), 520);
}

// Notes whether a window was activated.
struct ActivationSeen : QObject {
  bool seen = false;
  bool eventFilter(QObject *, QEvent *e) override {
    seen = seen || e->type() == QEvent::WindowActivate;
    return false;
  }
};

// The kept size and place are the window's from its showing on, not only once the window
// manager's activation has come: the window never appears at its built size first.
TEST_F(OpenWinTest, ShowsAtItsKeptSizeAndPlaceBeforeItsActivation) {
  S::OpenWin_OpenWinW.set(&host.prefs, 777);
  S::OpenWin_OpenWinH.set(&host.prefs, 555);
  S::OpenWin_OpenWinL.set(&host.prefs, 11);
  S::OpenWin_OpenWinT.set(&host.prefs, 22);
  TfrmOpenWin w(host, nullptr);
  ActivationSeen activation;
  w.installEventFilter(&activation);
  w.show();
  ASSERT_FALSE(activation.seen) << "the activation is expected to come after the show";
  ASSERT_NE(w.windowHandle(), nullptr);
  EXPECT_EQ(w.windowHandle()->geometry().size(), QSize(777, 555));
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(11, 22));
}

TEST_F(OpenWinTest, PlayAddsTheSelectedFilesAndStartsTheFirstAfterClearing) {
  host.list = {QStringLiteral("/old.avi")};
  host.replaceOnNextAdd = true;
  host.openMode = true;
  S::Playlist_AddReplacing.set(&host.prefs, 1);
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  w.SelectFiles({QStringLiteral("abc2.avi"), QStringLiteral("film.mkv")});
  w.PlayClick();
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.list, (QStringList{p("abc2.avi"), p("film.mkv")}));
  EXPECT_EQ(host.played, QList<int>{0});
  // The add button with "all files" takes every listed file and keeps the list (second add).
  host.openMode = false;
  w.Activate();
  w.findChild<QCheckBox *>(QStringLiteral("cbAll"))->setChecked(true);
  w.AddToListClick();
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.list.size(), 6);
}

TEST_F(OpenWinTest, SettingsWindowAppliesAndStoresSchemesSizesAndColours) {
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  // A size the list does not offer selects "8" and becomes 8; the window keeps its type.
  int current = 16;
  TfrmWinSetings s(w, &host.prefs, current, nullptr);
  EXPECT_EQ(current, 8);
  EXPECT_EQ(s.findChild<QComboBox *>(QStringLiteral("cbOpenWinFontSize"))->currentText(), QStringLiteral("8"));
  EXPECT_EQ(w.AppliedFontSize(), 12);
  s.Prepare();
  EXPECT_EQ(s.SwatchColour(0), 14811135);  // the folder list's colour of the defaults
  // Scheme 2: six colours stored, small type, the top line hidden (but not stored).
  s.ApplyScheme(2);
  EXPECT_EQ(S::OpenWin_OpenWinColor1.get(&host.prefs), 16777215);
  EXPECT_EQ(S::OpenWin_OpenWinColor2.get(&host.prefs), 16777215);
  EXPECT_EQ(S::OpenWin_OpenWinColor3.get(&host.prefs), 13160660);
  EXPECT_EQ(S::OpenWin_OpenWinColor3f.get(&host.prefs), 0);
  EXPECT_EQ(S::OpenWin_OpenWinFontSize.get(&host.prefs), 8);
  EXPECT_EQ(w.AppliedFontSize(), 8);
  EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("LT"))->height(), 1);
  EXPECT_TRUE(S::OpenWin_ShowTop.get(&host.prefs));
  EXPECT_EQ(w.Colours().value(0), 16777215);
  // A swatch colour is applied and stored at once.
  s.SetSwatch(3, 255);
  EXPECT_EQ(S::OpenWin_OpenWinColor2f.get(&host.prefs), 255);
  EXPECT_EQ(w.Colours().value(3), 255);
  // The test field shows pure red as 255.
  s.SetTestColour(255);
  EXPECT_EQ(s.TestText(), QStringLiteral("255"));
}

// Names a folder may hold: a line break, a 255-byte component, bytes that are not UTF-8. What
// the list shows, the buttons add by a path that exists; a name the system's text cannot carry
// is left out rather than added as a path to nothing.
TEST_F(OpenWinTest, StrangeNamesAreAddedByPathsThatExist) {
  const QString odd = qxtest::freshDir(QStringLiteral("odd"));
  const QString newline = QStringLiteral("two\nlines.mkv");
  const QString longName = QString(126, QChar(0xE9)) + QStringLiteral(".mk");  // 255 bytes
  ASSERT_EQ(QFile::encodeName(longName).size(), 255);
  for (const QString &name : {newline, longName, QStringLiteral("plain.mkv")})
    qxtest::writeFile(odd + QLatin1Char('/') + name, "x");
  const QByteArray bad = QFile::encodeName(odd) + "/bad\xff\xfe.mkv";
  const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  S::OpenWin_LastOpenDir.set(&host.prefs, odd);
  TfrmOpenWin w(host, nullptr);
  w.Activate();
  ASSERT_EQ(w.Folder(), odd);
  EXPECT_TRUE(w.FileNames().contains(newline));
  EXPECT_TRUE(w.FileNames().contains(longName));
  EXPECT_EQ(w.FileNames().size(), 3) << w.FileNames().join(QLatin1Char('|')).toStdString();
  w.findChild<QCheckBox *>(QStringLiteral("cbAll"))->setChecked(true);
  w.AddToListClick();
  EXPECT_EQ(host.list.size(), 3);
  for (const QString &path : host.list) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  ::unlink(bad.constData());  // the test folder's own clean-up cannot name it
}

}  // namespace
