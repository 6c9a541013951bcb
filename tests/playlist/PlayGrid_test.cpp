// The playlist grid over a real playlist with a fake host and player: its row model with
// bookmark rows, the texts it draws, selection with the mouse and keys, moving a block,
// deleting, finding and its colours from the settings and the skin's area.
#include "PlaylistFakes.h"
#include "playlist/PlayGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class PlayGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TPlayGrid::Hooks h;
    h.list = [this] { return &list; };
    grid = std::make_unique<TPlayGrid>(nullptr, h);
    grid->resize(300, 40 * 15);
    grid->show();
  }
  // n entries "/m/e<i>.mkv" (entries need not exist for the grid).
  void fill(int n) {
    list.BeginUpdate();
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TPlayEntry>();
      e->FullPath = QStringLiteral("/m/e%1.mkv").arg(i);
      list.InsertEntry(list.Count(), std::move(e));
    }
    list.EndUpdate();
    grid->Invalidate();
  }
  TPlayEntry *at(int i) { return list.Entries.At(i); }
  QList<int> selected() {
    QList<int> s;
    for (int i = 0; i < list.Count(); ++i)
      if (at(i)->Selected) s << i;
    return s;
  }
  QStringList order() {
    QStringList s;
    for (int i = 0; i < list.Count(); ++i) s << at(i)->Name();
    return s;
  }
  void mouse(QEvent::Type type, int row, Qt::MouseButton button, Qt::KeyboardModifiers mods = {},
             Qt::MouseButtons held = {}) {
    const QPointF at(20, (row - grid->TopRow()) * grid->RowHeight() + grid->RowHeight() / 2);
    QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? held : (held | button), mods);
    QApplication::sendEvent(grid->viewport(), &e);
  }
  void click(int row, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
    mouse(QEvent::MouseButtonPress, row, b, mods);
    mouse(QEvent::MouseButtonRelease, row, b, mods);
  }

  FakePlaylistHost host;
  FakePlayer player{host};
  TPlayList list{host, &player};
  std::unique_ptr<TPlayGrid> grid;
};

TEST(PlayGridText, NumbersAreZeroFilledToTheDigitsOfTheCount) {
  EXPECT_EQ(PlayGridEntryText(0, 150, QStringLiteral("a"), true), QStringLiteral(" 001. a"));
  EXPECT_EQ(PlayGridEntryText(149, 150, QStringLiteral("a"), true), QStringLiteral(" 150. a"));
  EXPECT_EQ(PlayGridEntryText(8, 9, QStringLiteral("a"), true), QStringLiteral(" 9. a"));
  EXPECT_EQ(PlayGridEntryText(9, 10, QStringLiteral("a"), true), QStringLiteral(" 10. a"));
  EXPECT_EQ(PlayGridEntryText(3, 150, QStringLiteral("a"), false), QStringLiteral(" a"));
}

TEST(PlayGridText, DurationFormsFollowTheLength) {
  struct Case {
    std::int64_t ms;
    const char *form;
  } cases[] = {
      {0, "^ --:--$"},
      {-5, "^ --:--$"},
      {59000, "^ \\d:\\d\\d$"},            // {m}:{S}
      {3599000, "^ \\d\\d:\\d\\d$"},       // {M}:{S}
      {3600000, "^ \\d+:\\d\\d:\\d\\d$"},  // {H}:{M}:{S}
  };
  for (const Case &c : cases)
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.form)).match(PlayGridDurationText(c.ms)).hasMatch())
        << c.ms << " gave '" << PlayGridDurationText(c.ms).toStdString() << "'";
  EXPECT_EQ(PlayGridDurationText(59000), QStringLiteral(" 0:59"));
  EXPECT_EQ(PlayGridDurationText(3599000), QStringLiteral(" 59:59"));
  EXPECT_EQ(PlayGridDurationText(3600000), QStringLiteral(" 1:00:00"));
}

TEST_F(PlayGridTest, BookmarkRowsFollowTheirEntry) {
  fill(3);
  at(1)->AddBookmark(QStringLiteral("one"), 1000);
  at(1)->AddBookmark(QStringLiteral("two"), 2000);
  grid->Invalidate();
  EXPECT_EQ(grid->RowCount(), 5);
  const int rows[][3] = {{0, 0, -1}, {1, 1, -1}, {2, 1, 0}, {3, 1, 1}, {4, 2, -1}, {5, -1, -1}};
  for (const auto &r : rows) {
    int e = 0, b = 0;
    grid->RowToItem(r[0], e, b);
    EXPECT_EQ(e, r[1]) << "row " << r[0];
    EXPECT_EQ(b, r[2]) << "row " << r[0];
  }
  grid->SetShowBookmarks(false);
  EXPECT_EQ(grid->RowCount(), 3);
  grid->SetShowBookmarks(true);

  // Clicking the second bookmark row puts the cursor on it; a double click there while that
  // entry's file is loaded only seeks.
  click(3);
  EXPECT_EQ(grid->Cursor, 1);
  EXPECT_EQ(grid->CursorBookmark, 1);
  EXPECT_TRUE(at(1)->Bookmarks[1].Selected);
  EXPECT_FALSE(at(1)->Selected);
  host.current = at(1)->FullPath;
  at(1)->Current = true;
  mouse(QEvent::MouseButtonDblClick, 3, Qt::LeftButton);
  EXPECT_EQ(player.position, 2000);
  EXPECT_TRUE(player.played.isEmpty());
  EXPECT_EQ(host.current, at(1)->FullPath);
}

TEST_F(PlayGridTest, CtrlAndShiftClicksSelect) {
  fill(10);
  click(2);
  EXPECT_EQ(selected(), QList<int>({2}));
  click(5, Qt::ShiftModifier);
  EXPECT_EQ(selected(), QList<int>({2, 3, 4, 5}));
  click(8, Qt::ControlModifier);
  click(3, Qt::ControlModifier);
  EXPECT_EQ(selected(), QList<int>({2, 4, 5, 8}));
  // A plain click after an extended selection narrows it on release only.
  mouse(QEvent::MouseButtonPress, 4, Qt::LeftButton);
  EXPECT_EQ(selected(), QList<int>({2, 4, 5, 8}));
  mouse(QEvent::MouseButtonRelease, 4, Qt::LeftButton);
  EXPECT_EQ(selected(), QList<int>({4}));
}

TEST_F(PlayGridTest, DraggingABlockKeepsItsGapsAndStopsAtTheEnd) {
  fill(8);
  // Entries 3, 4 and 5 selected.
  click(3);
  click(5, Qt::ShiftModifier);
  ASSERT_EQ(selected(), QList<int>({3, 4, 5}));
  // A plain press on a row of an extended selection arms the drag and keeps the selection.
  mouse(QEvent::MouseButtonPress, 4, Qt::LeftButton);
  mouse(QEvent::MouseMove, 6, Qt::NoButton, {}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 6, Qt::LeftButton);
  EXPECT_EQ(order(), QStringList({"e0.mkv", "e1.mkv", "e2.mkv", "e6.mkv", "e7.mkv", "e3.mkv", "e4.mkv", "e5.mkv"}));

  // Two selected entries with a gap, dragged down past the end: the block moves only while
  // its last entry stays in the list, and keeps its gap.
  grid->ClearSelection();
  click(1);
  click(3, Qt::ControlModifier);
  ASSERT_EQ(selected(), QList<int>({1, 3}));
  mouse(QEvent::MouseButtonPress, 1, Qt::LeftButton);
  mouse(QEvent::MouseMove, 6, Qt::NoButton, {}, Qt::LeftButton);  // +5 would pass the end
  EXPECT_EQ(order(), QStringList({"e0.mkv", "e1.mkv", "e2.mkv", "e6.mkv", "e7.mkv", "e3.mkv", "e4.mkv", "e5.mkv"}));
  mouse(QEvent::MouseMove, 5, Qt::NoButton, {}, Qt::LeftButton);  // +4 fits
  mouse(QEvent::MouseButtonRelease, 5, Qt::LeftButton);
  EXPECT_EQ(order(), QStringList({"e0.mkv", "e2.mkv", "e7.mkv", "e3.mkv", "e4.mkv", "e1.mkv", "e5.mkv", "e6.mkv"}));
  EXPECT_EQ(selected(), QList<int>({5, 7}));
}

TEST_F(PlayGridTest, DeletingKeepsThePlayingEntryWhileLoaded) {
  struct Case {
    bool notDelete, loaded;
    int left;
  } cases[] = {{true, true, 3}, {false, true, 2}, {true, false, 2}};
  for (const Case &c : cases) {
    list.Clear();
    fill(4);
    list.NotDeletePlayFile = c.notDelete;
    at(1)->Current = true;
    host.current = c.loaded ? at(1)->FullPath : QString();
    at(1)->Selected = at(2)->Selected = true;
    grid->DeleteSelected();
    EXPECT_EQ(list.Count(), c.left) << c.notDelete << c.loaded;
    EXPECT_EQ(at(list.Count() - 1)->Name(), QStringLiteral("e3.mkv"));
  }
}

// While the scheduler window shows, clearing and deleting leave every entry and only bring that
// window to the front.
TEST_F(PlayGridTest, ClearAndDeleteWaitWhileTheSchedulerShows) {
  fill(3);
  at(0)->Selected = true;
  host.schedulerShown = true;
  grid->DeleteSelected();
  list.Clear();
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(host.schedulerRaised, 2);
  host.schedulerShown = false;
  grid->DeleteSelected();
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(host.schedulerRaised, 2);
}

TEST_F(PlayGridTest, EndWithAndWithoutShift) {
  fill(6);
  click(2);
  grid->CursorEnd(false);
  EXPECT_EQ(selected(), QList<int>({2, 3, 4, 5}));
  EXPECT_EQ(grid->Cursor, 5);
  click(2);
  grid->CursorEnd(true);
  EXPECT_EQ(selected(), QList<int>({5}));
  grid->CursorHome(false);
  EXPECT_EQ(selected(), QList<int>({0, 1, 2, 3, 4, 5}));
  grid->CursorDown(true);
  EXPECT_EQ(selected(), QList<int>({1}));
  grid->CursorUp(false);
  EXPECT_EQ(selected(), QList<int>({0, 1}));
}

// Find takes the first entry, after the cursor, whose path (letter case folded, every script)
// occurs within the search text; no match is -1, an empty list 0.
TEST_F(PlayGridTest, FindTakesAPathWithinTheText) {
  fill(3);
  at(1)->FullPath = QString::fromUtf8("/m/Ёлка.mkv");
  at(2)->FullPath = QString::fromUtf8("/m/Ёлка.mkv2");
  EXPECT_EQ(grid->FindText(QString::fromUtf8("/m/ёлка.mkv")), 1);
  EXPECT_EQ(grid->Cursor, 1);
  EXPECT_EQ(grid->FindNext(), -1);
  EXPECT_EQ(grid->Cursor, -1);
  // The longer text holds both paths: the first, then the next.
  EXPECT_EQ(grid->FindText(QString::fromUtf8("Play: /M/ёЛКА.MKV2 (2)")), 1);
  EXPECT_EQ(grid->FindNext(), 2);
  EXPECT_EQ(grid->FindText(QStringLiteral("/m/e0")), -1) << "a part of a path is no match";
  list.Clear();
  EXPECT_EQ(grid->FindText(QStringLiteral("/m/e0.mkv")), 0);
}

// Scrolling to the playing entry puts it half a view less one row from the top; near the end the
// last rows fill the view; the first rows keep the top at 0. Bookmark rows count as rows.
TEST_F(PlayGridTest, ScrollToCurrentPlacesTheTopRow) {
  // 40 rows of 15 px: 40 fully visible rows, so k = 38 and half = 19.
  const int visible = grid->VisibleRows();
  fill(200);
  const int k = visible - 2, half = k / 2;
  struct Case {
    int playing, top;
  } cases[] = {
      {100, 100 - half - 1},
      {5, 0},                 // t - half - 1 < 0
      {half + 2, 0},          // top 1 becomes 0
      {199, 200 - k - 2},     // the last entry
      {190, 200 - k - 2},     // within half a view of the end
  };
  for (const Case &c : cases) {
    grid->SetTopRow(0);
    list.SetCurrentIndex(c.playing);
    host.current = at(c.playing)->FullPath;
    grid->ScrollToCurrent();
    EXPECT_EQ(grid->TopRow(), std::min(c.top, 200 - visible)) << "playing " << c.playing;
    EXPECT_EQ(grid->Cursor, c.playing);
  }
}

// A name of 2,000 characters, or in a right-to-left script, stays left of the duration: the
// right part of its row is drawn the same as for a short name.
TEST_F(PlayGridTest, LongAndRightToLeftNamesLeaveTheDurationAlone) {
  fill(3);
  grid->ShowDuration = true;
  for (int i = 0; i < 3; ++i) list.Entries.At(i)->Duration = 59000;
  // An entry's name is its path's last part: entries 1 and 2 are listed again under new paths.
  const auto rename = [&](int i, const QString &name) {
    auto e = list.Entries.Extract(i);
    e->FullPath = QStringLiteral("/m/") + name;
    list.Entries.Insert(i, std::move(e));
  };
  rename(1, QString(2000, QLatin1Char('W')));
  rename(2, QString::fromUtf8("שלום עולם מה שלומך היום ") + QString(300, QChar(0x05D0)));
  QImage shot(grid->viewport()->size(), QImage::Format_RGB32);
  grid->viewport()->render(&shot);
  const int h = grid->RowHeight();
  const int right = shot.width() - 40;  // inside the duration's box
  for (int row = 1; row < 3; ++row)
    for (int y = 0; y < h; ++y)
      for (int x = right; x < shot.width(); ++x)
        ASSERT_EQ(shot.pixel(x, row * h + y), shot.pixel(x, y)) << "row " << row << " at " << x << "," << y;
}

TEST(PlayGridColorsTest, TextAndNumberColoursAgree) {
  QColor a, b;
  ASSERT_TRUE(PlayGridColorFromText(QStringLiteral("clBlue"), &a));
  ASSERT_TRUE(PlayGridColorFromText(QStringLiteral("16711680"), &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, QColor(0, 0, 255));
  ASSERT_TRUE(PlayGridColorFromText(QStringLiteral("$0000FF"), &a));
  EXPECT_EQ(a, QColor(255, 0, 0));
  EXPECT_FALSE(PlayGridColorFromText(QStringLiteral("blueish"), &a));

  FakePlaylistHost host;
  host.prefs.SetInteger(QStringLiteral("PlayList.UseSkinColor"), 0);
  host.prefs.SetString(QStringLiteral("PlayList.SelectionColor"), QStringLiteral("clBlue"));
  host.prefs.SetString(QStringLiteral("PlayList.BackgroundColor"), QStringLiteral("16711680"));
  const TPlayGridColors c = PlayGridColors(&host.prefs, true, QImage());
  EXPECT_EQ(c.Selection, c.Background);
  EXPECT_EQ(c.Selection, QColor(0, 0, 255));
}

TEST(PlayGridColorsTest, SkinAreaRowsGiveTheColours) {
  FakePlaylistHost host;
  host.prefs.SetInteger(QStringLiteral("PlayList.UseSkinColor"), 1);
  auto area = [](int rows) {
    QImage img(1, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) img.setPixel(0, y, qRgb(10 * y, 5, 200 - 10 * y));
    return img;
  };
  const QColor row1(10, 5, 190), row11(110, 5, 90);
  // 11 rows: audio entries take the font colour of row 1; 12 rows: row 11.
  TPlayGridColors c = PlayGridColors(&host.prefs, true, area(11));
  EXPECT_EQ(c.Audio, row1);
  EXPECT_EQ(c.Font, row1);
  EXPECT_EQ(c.Background, QColor(0, 5, 200));
  EXPECT_EQ(c.ActiveBookmark, QColor(80, 5, 120));
  EXPECT_EQ(c.SeekBarText, QColor(100, 5, 100));
  c = PlayGridColors(&host.prefs, true, area(12));
  EXPECT_EQ(c.Audio, row11);
  // No area: the settings' colours stay and the panel is left alone.
  c = PlayGridColors(&host.prefs, true, QImage());
  EXPECT_FALSE(c.Complete);
  // A legacy colour skin: the settings alone.
  c = PlayGridColors(&host.prefs, false, area(12));
  EXPECT_TRUE(c.Complete);
  EXPECT_NE(c.Background, QColor(0, 5, 200));
}

}  // namespace
