/*
 * Shows text cells whose rows can be several lines high. The grid passes cell and size calls to a
 * model that holds the rows; the view asks that model for texts and titles, and the delegate
 * paints the cells. While painting the auto-height column, the delegate cuts the text with
 * SplitLines and hands the line count to FitRowHeight, which resizes the row later from the event
 * loop. Titles and caption font stay in the grid, so changing them must be followed by
 * titlesChanged.
 */
#include "subtitles/MultilineGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// Changes a to z and nothing else, so the result is as long as the input and a position found in
// it also fits the original text. Full Unicode upper-casing can lengthen a text.
QString asciiUpper(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return out;
}

}  // namespace

// The cells of the grid, one list per row; the horizontal header shows the grid's titles.
class TQXMultilineGridModel : public QAbstractTableModel {
 public:
  explicit TQXMultilineGridModel(TQXMultilineGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex &index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return cell(index.column(), index.row());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
      const QStringList names = grid_->ColumnsNames();
      return section >= 0 && section < names.size() ? names[section] : QString();
    }
    if (role == Qt::FontRole) return grid_->CaptionFont();
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex &index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  // Gives an empty string outside the grid and also where a row's list is shorter than the column
  // count, so rows may be stored short.
  QString cell(int column, int row) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= columns_) return {};
    const QStringList &r = rows_[std::size_t(row)];
    return column < r.size() ? r[column] : QString();
  }
  void setCell(int column, int row, const QString &text) {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= columns_) return;
    QStringList &r = rows_[std::size_t(row)];
    while (r.size() <= column) r << QString();
    r[column] = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
  }
  // Resets the whole model, so the view drops its selection and current cell; a caller that wants
  // them kept must set them again. A negative count becomes 0.
  void setRowCount(int n) {
    n = std::max(0, n);
    beginResetModel();
    rows_.resize(std::size_t(n));
    endResetModel();
  }
  void setColumnCount(int n) {
    beginResetModel();
    columns_ = std::max(0, n);
    endResetModel();
  }
  void setRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  void titlesChanged() {
    if (columns_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  }

 private:
  TQXMultilineGrid *grid_;
  std::vector<QStringList> rows_;
  int columns_ = 0;
};

// Draws one cell: the selection colour or the grid's own background, then the text's lines
// from 2 pixels inside the cell's top-left corner, one text height apart.
class TQXMultilineGridDelegate : public QStyledItemDelegate {
 public:
  explicit TQXMultilineGridDelegate(TQXMultilineGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    painter->save();
    painter->setClipRect(option.rect);
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus))
      painter->fillRect(option.rect, grid_->SelectedColor);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
      QStringList lines;
      TQXMultilineGrid::SplitLines(grid_->StringsSeparator, text, &lines);
      painter->setFont(option.font);
      painter->setPen(option.palette.color(QPalette::Text));
      const QFontMetrics fm(option.font);
      const int h = fm.height();
      for (int k = 0; k < lines.size(); ++k) {
        // Line breaks inside one line are drawn as blanks, so the line stays one line.
        QString line = lines[k];
        // The pair goes first, or a Windows line break would give two blanks instead of one.
        line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        line.replace(u'\r', u' ');
        line.replace(u'\n', u' ');
        // drawText takes the baseline, hence the ascent: with the cell's top at 100, height 13 and
        // ascent 11, the first two lines sit at 113 and 126.
        painter->drawText(QPoint(option.rect.left() + 2, option.rect.top() + 2 + k * h + fm.ascent()), line);
      }
      if (index.column() == grid_->AutoHeightColumn) grid_->FitRowHeight(index.row(), int(lines.size()), h);
    }
    painter->restore();
  }

 private:
  TQXMultilineGrid *grid_;
};

TQXMultilineGrid::TQXMultilineGrid(QWidget *parent)
    : QTableView(parent), model_(new TQXMultilineGridModel(this)) {
  setModel(model_);
  setItemDelegate(new TQXMultilineGridDelegate(this));
  verticalHeader()->hide();
  // Interactive leaves row heights to setRowHeight, which FitRowHeight needs; a stretching or
  // content-sized header would override it.
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  setWordWrap(false);
  SetCellFont(font());
}

TQXMultilineGrid::~TQXMultilineGrid() = default;

int TQXMultilineGrid::RowCount() const { return model_->rowCount(); }
int TQXMultilineGrid::ColCount() const { return model_->columnCount(); }
void TQXMultilineGrid::SetColCount(int columns) { model_->setColumnCount(columns); }
void TQXMultilineGrid::SetRowCount(int rows) { model_->setRowCount(rows); }
void TQXMultilineGrid::SetRows(std::vector<QStringList> rows) { model_->setRows(std::move(rows)); }
QString TQXMultilineGrid::Cell(int column, int row) const { return model_->cell(column, row); }
void TQXMultilineGrid::SetCell(int column, int row, const QString &text) { model_->setCell(column, row, text); }

void TQXMultilineGrid::SetColumnsNames(const QStringList &names) {
  columnsNames_ = names;
  model_->titlesChanged();
}

void TQXMultilineGrid::SetCaptionFont(const QFont &font) {
  captionFont_ = font;
  horizontalHeader()->setFont(font);
  model_->titlesChanged();
}

void TQXMultilineGrid::SetCellFont(const QFont &font) {
  setFont(font);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

// Two lines of height 14 want 2 × 14 + 4 = 32 pixels. An equal height returns at once, which ends
// the round of paint, resize and repaint.
void TQXMultilineGrid::FitRowHeight(int row, int lines, int lineHeight) {
  const int wanted = lines * lineHeight + 4;
  if (rowHeight(row) == wanted) return;
  // Not from inside the paint that asked: the new height repaints the grid afterwards.
  QTimer::singleShot(0, this, [this, row, wanted] {
    // Rows may have been dropped or resized before the timer fires, so both are looked at again;
    // the grid as context cancels the call if it is destroyed first.
    if (row < RowCount() && rowHeight(row) != wanted) setRowHeight(row, wanted);
  });
}

int TQXMultilineGrid::CurrentRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TQXMultilineGrid::SetCurrentRow(int row) {
  if (row < 0 || row >= RowCount() || ColCount() == 0) return;
  const QModelIndex i = model_->index(row, 0);
  // Column 0 stands for the row; the Rows flag widens the selection to all its cells, replacing
  // the previous one.
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(i);
}

std::pair<int, int> TQXMultilineGrid::SelectedRows() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  // The selection model promises no order, so both ends are searched for. A single selected row is
  // not used: the current row answers then, even where the two differ.
  if (rows.size() > 1) {
    int top = rows.first().row(), bottom = top;
    for (const QModelIndex &i : rows) {
      top = std::min(top, i.row());
      bottom = std::max(bottom, i.row());
    }
    return {top, bottom};
  }
  const int current = CurrentRow();
  return {current, current};
}

bool TQXMultilineGrid::SplitLines(const QString &separator, const QString &text, QStringList *lines) {
  if (text.isEmpty() || !lines) return false;
  // An empty separator would be found at the same position for ever, so the whole text becomes one
  // line.
  if (separator.isEmpty()) {
    *lines << text;
    return false;
  }
  const QString upperText = asciiUpper(text);
  const QString upperSep = asciiUpper(separator);
  bool cut = false;
  qsizetype from = 0;
  for (;;) {
    // Separator xx in oneXXtwoxx is found at 3 and 8; the search goes on from 5 and 10, giving
    // one, two and an empty last line. The pieces are taken from the original text, so they keep
    // their case.
    const qsizetype at = upperText.indexOf(upperSep, from, Qt::CaseSensitive);
    if (at < 0) {
      *lines << text.mid(from);
      return cut;
    }
    *lines << text.mid(from, at - from);
    from = at + separator.size();
    cut = true;
  }
}
