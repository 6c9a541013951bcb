// The multi-line grid: cutting cell texts into lines, the row heights its drawing sets, the
// titles and the colour of selected rows, and a list of 100,000 rows.
#include "subtitles/MultilineGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// SplitLines returns whether the text was cut. An uncut text still yields itself as one line,
// while a separator at the end yields an empty last line.
TEST(MultilineGrid, SplitLinesCases) {
  const struct {
    const char *separator, *text;
    QStringList lines;
    bool cut;
  } cases[] = {
      {"|", "a|b|c", {"a", "b", "c"}, true},
      {"|", "a||b", {"a", "", "b"}, true},
      {"|", "a|", {"a", ""}, true},
      {"|", "abc", {"abc"}, false},
      {"", "a|b\r\nc", {"a|b\r\nc"}, false},
      // ASCII letters match without regard to case, other letters exactly.
      {"<br>", "one<BR>two<br>three", {"one", "two", "three"}, true},
      {"Ä", "xäy", {"xäy"}, false},
  };
  for (const auto &c : cases) {
    // The list starts with an entry of its own, to show that the pieces are appended and the list
    // is not cleared.
    QStringList lines = {"kept"};
    EXPECT_EQ(TQXMultilineGrid::SplitLines(QString::fromUtf8(c.separator), QString::fromUtf8(c.text), &lines), c.cut)
        << c.text;
    EXPECT_EQ(lines, QStringList{"kept"} + c.lines) << c.text;
  }
  QStringList lines;
  // A null text adds no line at all, unlike "abc" above, which adds itself.
  EXPECT_FALSE(TQXMultilineGrid::SplitLines("|", QString(), &lines));
  EXPECT_TRUE(lines.isEmpty());
  // A null output list is accepted, and the result is false even though "a|b" contains the
  // separator.
  EXPECT_FALSE(TQXMultilineGrid::SplitLines("|", "a|b", nullptr));
}

// Each test gets a new 3 by 3 grid in which column 2 sets the row heights. The separator is left
// unset, so a test that wants cells cut must set it.
class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.resize(400, 300);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetCellFont(QFont("DejaVu Sans", 10));
    grid.AutoHeightColumn = 2;
    grid.SelectedColor = QColor(128, 128, 128);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Measured after SetCellFont, so that the expected heights follow the cell font and not the
    // application's default.
    lineHeight = QFontMetrics(grid.font()).height();
  }
  // Draws the grid (as the screen would) and lets the row heights it asked for take effect.
  QImage draw() {
    // The image is taken before the pending events run, so it still shows the row heights from
    // before this draw. A caller that needs the new heights painted has to draw twice.
    QImage shot = grid.grab().toImage();
    QApplication::processEvents();
    return shot;
  }
  TQXMultilineGrid grid;
  int lineHeight = 0;
};

TEST_F(GridFixture, AutoHeightColumnFitsItsLinesOthersNever) {
  grid.StringsSeparator = "|";
  grid.SetCell(2, 0, "a|b|c");
  grid.SetCell(2, 1, "a||b");
  // Four pieces would need four lines, but column 1 has no say in the height, so row 2 must stay
  // at its default.
  grid.SetCell(1, 2, "x|y|z|w");  // not the auto-height column
  const int defaultHeight = grid.rowHeight(2);
  EXPECT_EQ(defaultHeight, lineHeight + 4);
  draw();
  // The second draw paints with the new heights and must leave them as they are, not let them grow
  // again.
  draw();
  // Three lines plus 4 pixels: with a line height of 16 that is 52. The empty middle piece of
  // "a||b" counts as a full line, so row 1 is just as tall.
  EXPECT_EQ(grid.rowHeight(0), 3 * lineHeight + 4);
  EXPECT_EQ(grid.rowHeight(1), 3 * lineHeight + 4);
  EXPECT_EQ(grid.rowHeight(2), defaultHeight);
}

TEST_F(GridFixture, EmptySeparatorKeepsOneLineEvenWithLineBreaks) {
  // The text holds both a line break and a "|", and with no separator set neither may start a new
  // line.
  grid.SetCell(2, 0, "first\r\nsecond|third");
  draw();
  draw();
  EXPECT_EQ(grid.rowHeight(0), lineHeight + 4);
}

TEST_F(GridFixture, TitlesComeFromColumnsNamesAndCaptionFont) {
  QFont caption("DejaVu Sans", 12);
  caption.setBold(true);
  grid.SetCaptionFont(caption);
  // Two names for three columns, so the last title has to come back empty.
  grid.SetColumnsNames({"#", "Time"});
  QAbstractItemModel *m = grid.model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "#");
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Time");
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QString());  // no line for it
  EXPECT_TRUE(m->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_F(GridFixture, SelectedRowIsPaintedInSelectedColourOverItsWidth) {
  QPalette p = grid.palette();
  // A black base keeps the unselected row clearly apart from the grey 128 that marks the selected
  // one.
  p.setColor(QPalette::Base, Qt::black);
  grid.setPalette(p);
  for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, 100);
  grid.SetCurrentRow(1);
  const QImage shot = draw();
  // Row positions count from the top of the viewport, which lies below the header in the grabbed
  // image, so the header height is added. Half the row height then aims at the middle of the row.
  const int header = grid.horizontalHeader()->height();
  const int y = header + grid.rowViewportPosition(1) + grid.rowHeight(1) / 2;
  const int yOther = header + grid.rowViewportPosition(2) + grid.rowHeight(2) / 2;
  for (int c = 0; c < 3; ++c) {
    // 90 pixels into a column 100 wide is near its right edge, so the fill must span the cell and
    // not just its start.
    const int x = grid.frameWidth() + grid.columnViewportPosition(c) + 90;
    EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(128, 128, 128)) << "column " << c;
    EXPECT_NE(QColor(shot.pixel(x, yOther)), QColor(128, 128, 128)) << "column " << c;
  }
}

TEST_F(GridFixture, CellsOutsideTheGridAreEmptyAndIgnored) {
  // Valid indexes run from 0 to 2, so 3 is the first one past the end in either direction.
  grid.SetCell(3, 0, "x");
  grid.SetCell(0, 3, "x");
  grid.SetCell(-1, 0, "x");
  EXPECT_EQ(grid.Cell(3, 0), QString());
  EXPECT_EQ(grid.Cell(0, 3), QString());
  // Row 7 does not exist, so the request is ignored and -1, meaning no current row, remains.
  grid.SetCurrentRow(7);
  EXPECT_EQ(grid.CurrentRow(), -1);
}

TEST(MultilineGrid, HundredThousandRowsFillAndScroll) {
  TQXMultilineGrid grid;
  grid.resize(600, 500);
  grid.SetColCount(5);
  std::vector<QStringList> rows;
  rows.reserve(100000);
  for (int i = 0; i < 100000; ++i)
    rows.push_back({QString::number(i + 1), "00:00:01.00,00:00:02.00", "text", QString::number(i), QString::number(i)});
  // The rows are moved into the grid, so the local vector must not be read after this.
  grid.SetRows(std::move(rows));
  // The last row is made current before the grab, so the painting happens with the far end of the
  // list selected.
  grid.SetCurrentRow(99999);
  grid.grab();
  QApplication::processEvents();
  EXPECT_EQ(grid.CurrentRow(), 99999);
  // The first column holds the index plus one, so row 99999 reads "100000".
  EXPECT_EQ(grid.Cell(0, 99999), "100000");
}

}  // namespace
