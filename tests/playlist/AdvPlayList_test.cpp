// The advanced playlist window and its list view over a real playlist with a fake host and
// player: removing and cropping by the view's selection, moving, the number column, finding,
// playing (once per double click; the add dialog for an empty list), dropped subtitles, the
// kept place on the monitor, and every action reachable from a menu or a tool bar.
#include "PlaylistFakes.h"
#include "playlist/AdvPlayListWindow.h"
#include "playlist/PlayListView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QAbstractItemDelegate>

#include <gtest/gtest.h>

namespace {

// Runs the playlist window and its view over real files in a fresh folder and checks what the
// list, the view and the fakes hold afterwards. A test fills the one shared list, builds a window
// over it, acts through actions, view calls or mouse events, then reads rows back as names and
// selected indexes. The window reaches the list, the player state and the add dialog through hooks
// that capture the fixture, so it must not outlive the test body. After direct changes to the list
// under an open window, tests call Invalidate() before using its view again.
class AdvPlayListTest : public ::testing::Test {
 protected:
  // Appends n entries, so on an empty list row i is e<i>.mkv. It does not clear the list: a second
  // call adds below what is there, which is why a test that refills calls Clear() first.
  void fill(int n) {
    dir = qxtest::freshDir(QStringLiteral("adv"));
    list.BeginUpdate();
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = dir + QStringLiteral("/e%1.mkv").arg(i);
      qxtest::writeFile(e->FullPath, QByteArray("x"));
      e->Title = QStringLiteral("e%1.mkv").arg(i);
      list.InsertEntry(list.Count(), std::move(e));
    }
    list.EndUpdate();
  }
  // The monitor hook gives a fixed 1280x800 rectangle, so placement does not depend on the
  // machine's screen. The player state is 1 while the host names a current file and 0 otherwise.
  std::unique_ptr<TfrAdvPList> make() {
    TfrAdvPList::Hooks h;
    h.list = [this] { return &list; };
    h.addFiles = [this] { ++addFilesCalls; };
    h.playerState = [this] { return host.current.isEmpty() ? 0 : 1; };
    h.monitor = [] { return QRect(0, 0, 1280, 800); };
    auto w = std::make_unique<TfrAdvPList>(h);
    w->resize(516, 465);
    w->show();
    w->View()->Invalidate();
    return w;
  }
  QStringList names() {
    QStringList s;
    for (int i = 0; i < list.Count(); ++i) s << list.Entries.At(i)->Name();
    return s;
  }
  // Asks row by row, so the result is ascending whatever order the rows were selected in.
  QList<int> selected(TPlayListView *v) {
    QList<int> s;
    for (int i = 0; i < list.Count(); ++i)
      if (v->IsSelected(i)) s << i;
    return s;
  }

  // Order matters from here: members are built as declared, and player takes host while list takes
  // host and the player's address.
  QString dir;
  FakePlaylistHost host;
  FakePlayer player{host};
  TPlayList list{host, &player};
  int addFilesCalls = 0;
};

// On activation the window is brought onto a monitor at the desktop's top left.
TEST(AdvPListPlace, ActivationKeepsTheWindowOnTheMonitor) {
  // Each extra monitor differs from the primary in one origin coordinate, so a case shows one axis
  // corrected and the other left alone: on the right one, (1200, -5) gets y 0 but keeps x 1200,
  // though that is left of 1280.
  const QRect primary(0, 0, 1280, 800), right(1280, 0, 1024, 768), below(0, 800, 1280, 800);
  // Past the right edge the window shifts without shrinking: 1280 - 516 = 764. Only a window wider
  // than the monitor is cut, 1500 to 1280.
  const struct {
    const char *what;
    QRect window, monitor, want;
  } cases[] = {
      {"inside stays", {100, 100, 516, 465}, primary, {100, 100, 516, 465}},
      {"above and left", {-50, -30, 516, 465}, primary, {0, 0, 516, 465}},
      {"past the right edge", {1000, 10, 516, 465}, primary, {764, 10, 516, 465}},
      {"wider than the monitor", {-10, 10, 1500, 465}, primary, {0, 10, 1280, 465}},
      {"a monitor not at the left keeps the left", {1200, -5, 516, 465}, right, {1200, 0, 516, 465}},
      {"a monitor not at the top keeps the top", {-20, 700, 516, 465}, below, {0, 700, 516, 465}},
      {"unknown monitor", {-50, -30, 516, 465}, QRect(), {-50, -30, 516, 465}},
  };
  for (const auto &c : cases) EXPECT_EQ(AdvPListActivationPlace(c.window, c.monitor), c.want) << c.what;
}

TEST_F(AdvPlayListTest, RemoveAndCropFollowTheViewSelection) {
  fill(5);
  auto w = make();
  TPlayListView *v = w->View();
  v->SetSelected(2, true);
  v->SetSelected(3, true);
  w->Action(QStringLiteral("aRemove"))->trigger();
  EXPECT_EQ(names(), QStringList({"e0.mkv", "e1.mkv", "e4.mkv"}));
  EXPECT_EQ(selected(v), QList<int>({1}));  // the item before the first removed one

  list.Clear();
  fill(5);
  v->Invalidate();
  // Drops the selection the removal left, so the crop works from rows 1 and 4 alone.
  v->ClearItemSelection();
  v->SetSelected(1, true);
  v->SetSelected(4, true);
  w->Action(QStringLiteral("aCrop"))->trigger();
  EXPECT_EQ(names(), QStringList({"e1.mkv", "e4.mkv"}));
}

TEST_F(AdvPlayListTest, MovingSelectedItems) {
  fill(5);
  auto w = make();
  TPlayListView *v = w->View();
  v->SetSelected(0, true);
  v->MoveSelectedUp();  // the first item is selected: nothing moves
  EXPECT_EQ(names(), QStringList({"e0.mkv", "e1.mkv", "e2.mkv", "e3.mkv", "e4.mkv"}));
  v->ClearItemSelection();
  v->SetSelected(2, true);
  v->SetSelected(3, true);
  // The block in rows 2 and 3 goes up one step: e1 passes below it, and the selection follows the
  // items to rows 1 and 2.
  v->MoveSelectedUp();
  EXPECT_EQ(names(), QStringList({"e0.mkv", "e2.mkv", "e3.mkv", "e1.mkv", "e4.mkv"}));
  EXPECT_EQ(selected(v), QList<int>({1, 2}));
  // Two steps take the block from rows 1 and 2 to the bottom, rows 3 and 4, with e1 and then e4
  // passing above it.
  v->MoveSelectedDown();
  v->MoveSelectedDown();
  EXPECT_EQ(names(), QStringList({"e0.mkv", "e1.mkv", "e4.mkv", "e2.mkv", "e3.mkv"}));
  EXPECT_EQ(selected(v), QList<int>({3, 4}));
  v->MoveSelectedDown();  // the last item is selected: nothing moves
  EXPECT_EQ(names(), QStringList({"e0.mkv", "e1.mkv", "e4.mkv", "e2.mkv", "e3.mkv"}));
}

TEST_F(AdvPlayListTest, NumberTitleAndTime) {
  fill(9);
  list.Entries.At(6)->Current = true;
  list.Entries.At(1)->Duration = 59000;
  auto w = make();
  QAbstractItemModel *m = w->View()->model();
  // Numbers count from one and are padded to three digits, so row 6 reads 007; the ">" comes from
  // Current.
  EXPECT_EQ(m->data(m->index(6, 0)).toString(), QStringLiteral("007.>"));
  EXPECT_EQ(m->data(m->index(5, 0)).toString(), QStringLiteral("006."));
  // Duration is in milliseconds: 59000 gives 0:59, while an entry whose duration was never set
  // shows dashes.
  EXPECT_EQ(m->data(m->index(1, 2)).toString(), QStringLiteral(" 0:59"));
  EXPECT_EQ(m->data(m->index(0, 2)).toString(), QStringLiteral(" --:--"));
  EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("e0.mkv"));
  // The number column shows the playing row's text, its mark included, uncut.
  TPlayListView *v = w->View();
  // Measures with the view's own delegate and its present font, read anew on each call, so the
  // second check demands the width of the doubled font.
  const auto needed = [&] {
    QStyleOptionViewItem option;
    option.font = v->font();
    option.fontMetrics = QFontMetrics(v->font());
    return v->itemDelegate()->sizeHint(option, m->index(6, 0)).width();
  };
  EXPECT_GE(v->columnWidth(0), needed());
  QFont big = v->font();
  big.setPointSize(big.pointSize() * 2);
  v->setFont(big);
  v->Invalidate();
  EXPECT_GE(v->columnWidth(0), needed()) << "at twice the font size";
}

TEST_F(AdvPlayListTest, FindFoldsLetterCaseInEveryScript) {
  fill(3);
  list.Entries.At(2)->Title = QString::fromUtf8("Ёлка");
  auto w = make();
  TPlayListView *v = w->View();
  EXPECT_EQ(v->FindText(QStringLiteral("nothing")), -1);
  EXPECT_TRUE(selected(v).isEmpty());
  // Both letters have the opposite case to the title's, so folding Latin letters alone would not
  // find it.
  EXPECT_EQ(v->FindText(QString::fromUtf8("ёЛ")), 2);
  EXPECT_EQ(selected(v), QList<int>({2}));
  EXPECT_EQ(v->FindText(QStringLiteral("E1")), 1);
}

TEST_F(AdvPlayListTest, PlayingFromTheWindow) {
  auto w = make();
  w->Action(QStringLiteral("aPlay"))->trigger();  // an empty list asks for files
  EXPECT_EQ(addFilesCalls, 1);
  EXPECT_TRUE(player.played.isEmpty());

  fill(4);
  w->View()->Invalidate();
  w->View()->SetSelected(2, true);
  w->Action(QStringLiteral("aPlay"))->trigger();
  EXPECT_EQ(player.played, QStringList({dir + QStringLiteral("/e2.mkv")}));

  // One double click on a row plays it once.
  player.played.clear();
  TPlayListView *v = w->View();
  const QRect r = v->visualRect(v->model()->index(1, 1));
  const QPointF at = r.center();
  // This is the event order Qt delivers for a real double click; comparing the whole played list
  // catches a second start from any of the four events.
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &e);
  }
  EXPECT_EQ(player.played, QStringList({dir + QStringLiteral("/e1.mkv")}));
}

TEST_F(AdvPlayListTest, DroppedSubtitlesGoToThePlayingVideo) {
  fill(2);
  QStringList loaded;
  // A bare view with its own hooks, so that loaded subtitle paths land in a local list.
  TPlayListView::Hooks h;
  h.list = [this] { return &list; };
  h.currentFileName = [this] { return host.current; };
  h.playingHasVideo = [] { return true; };
  h.loadSubtitles = [&](const QString &p) { loaded << p; };
  TPlayListView v(nullptr, h);
  const QString srt = dir + QStringLiteral("/e0.srt");
  qxtest::writeFile(srt, QByteArray("1\n00:00:01,000 --> 00:00:02,000\nx\n"));
  host.current = dir + QStringLiteral("/e0.mkv");
  v.DropFiles({srt});
  EXPECT_EQ(loaded, QStringList({srt}));
  // The subtitle file was loaded, not added as an entry.
  EXPECT_EQ(list.Count(), 2);
  // Nothing plays: the media file is added.
  host.current.clear();
  const QString mkv = dir + QStringLiteral("/new.mkv");
  qxtest::writeFile(mkv, QByteArray("x"));
  v.DropFiles({mkv});
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(AdvPlayListTest, KeptPlaceStaysOnTheMonitor) {
  // The kept place must be in the preferences before the window is made.
  host.prefs.SetString(QStringLiteral("PlayList.Pos"), QStringLiteral("-300,-40"));
  host.prefs.SetString(QStringLiteral("PlayList.Size"), QStringLiteral("400,300"));
  auto w = make();
  EXPECT_EQ(w->pos(), QPoint(0, 0));
  w->move(120, 90);
  // Destroying the window comes first, because the test expects the moved place to be stored by
  // then.
  w.reset();
  EXPECT_EQ(host.prefs.GetString(QStringLiteral("PlayList.Pos")), QStringLiteral("120,90"));
}

TEST_F(AdvPlayListTest, EveryActionIsReachable) {
  auto w = make();
  QSet<QAction *> reachable;
  for (QToolBar *tb : w->findChildren<QToolBar *>())
    for (QAction *a : tb->actions()) reachable.insert(a);
  // Only actions directly in a top-level menu are gathered; one inside a submenu would count as
  // unreachable unless a tool bar has it.
  for (QAction *menu : w->menuBar()->actions())
    if (menu->menu())
      for (QAction *a : menu->menu()->actions()) reachable.insert(a);
  int named = 0;
  for (QAction *a : w->findChildren<QAction *>()) {
    // findChildren() also returns unnamed and differently named actions, which are passed over.
    if (a->objectName().isEmpty() || !a->objectName().startsWith(QLatin1Char('a'))) continue;
    ++named;
    EXPECT_TRUE(reachable.contains(a)) << a->objectName().toStdString();
    EXPECT_FALSE(a->icon().isNull() && QStringList({"aAddFiles", "aPlay", "aStop", "aMute"}).contains(a->objectName()))
        << a->objectName().toStdString();
  }
  // Keeps the loop from passing on too few actions; adding or removing a named one means changing
  // this number.
  EXPECT_EQ(named, 23);
}

}  // namespace
