#pragma once
// TQXMultilineGrid: a grid of text cells that draws every cell itself. The column titles are
// drawn in the title row (the header) with their own font; selected cells are painted in a
// colour of the grid's own; a cell's text can be cut into several lines at a separator, and one
// column can set each row's height to fit its lines.
//
// Rows are counted from 0 for the first row below the title row. The grid owns its cells
// (one QStringList per row), so a list of 100,000 rows is filled in one step and only the
// visible cells are ever drawn. GUI thread only.
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTableView>

#include <utility>

#include <vector>

class TQXMultilineGridModel;

class TQXMultilineGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TQXMultilineGrid(QWidget *parent = nullptr);
  ~TQXMultilineGrid() override;

  // --- Cells ---
  int RowCount() const;
  int ColCount() const;
  void SetColCount(int columns);
  // Rows added are empty; rows dropped lose their cells.
  void SetRowCount(int rows);
  // Replaces every row at once (each row's list is cut or padded to the column count).
  void SetRows(std::vector<QStringList> rows);
  // Empty outside the grid; writing outside the grid does nothing.
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString &text);

  // --- Drawing properties ---
  // Text at which a cell's text is cut into lines; empty: one line per cell.
  QString StringsSeparator;
  // The column whose drawing sets the row height (lines × text height + 4).
  int AutoHeightColumn = 0;
  // Background of selected and focused cells.
  QColor SelectedColor;
  // Titles of the columns, one per column; a column without a line has an empty title.
  QStringList ColumnsNames() const { return columnsNames_; }
  void SetColumnsNames(const QStringList &names);
  QFont CaptionFont() const { return captionFont_; }
  void SetCaptionFont(const QFont &font);
  // The grid's cell font; the default row height becomes one line of it plus 4.
  void SetCellFont(const QFont &font);

  // --- Rows the user works on ---
  int CurrentRow() const;  // -1 none
  // Makes `row` current and selected and scrolls it into view; nothing outside the grid.
  void SetCurrentRow(int row);
  // First and last row of the selection when it covers more than one row, else the current
  // row twice; {-1, -1} when there is none.
  std::pair<int, int> SelectedRows() const;

  // Cuts `text` into lines at `separator` (ASCII letters compared without regard to case) and
  // appends them to `lines`. True when at least one cut was made; false, and nothing appended,
  // for an empty text or no list. Two separators in a row give an empty line, one at the end an
  // empty last line.
  static bool SplitLines(const QString &separator, const QString &text, QStringList *lines);

 private:
  friend class TQXMultilineGridDelegate;
  // Asked by the cell painter: the row's height fits `lines` lines of height `lineHeight`.
  void FitRowHeight(int row, int lines, int lineHeight);

  TQXMultilineGridModel *model_;
  QStringList columnsNames_;
  QFont captionFont_;
};
