// The information grid: rows drawn from their own styles by a delegate, marks kept in the
// styles, the selection text built from marks and selection.
#include "mainwindow/FileInfoGrid.h"

#include "platform/Colors.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <set>

// Draws and fills a name/value table whose look is kept beside the cells, in a vector of row
// styles indexed like the rows. AddRow writes a style together with its two items, the delegate
// looks the style up on each paint, and mouse presses change the marks in it and repaint.
// GetSelectionText joins those marks with Qt's own selection and current row. Filling starts from
// the single empty row that the constructor and Clear leave behind.
class TFileInfoGridDelegate : public QStyledItemDelegate {
 public:
  explicit TFileInfoGridDelegate(TQXFileInfoGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    p->save();
    if (selected) p->fillRect(r, grid_->SelectedColor);
    const TRowStyle *style = grid_->Style(index.row());
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    QColor color = grid_->DefaultFontColor;
    // A graphic row shows its image unscaled in place of text; this early exit needs its own
    // restore to balance the save above.
    if (style && style->IsGraphic) {
      if (style->Graphic) p->drawImage(r.topLeft(), *style->Graphic);
      p->restore();
      return;
    }
    if (style) {
      // The name column of a marked row stays unfilled, so a mark looks different from a
      // selection, which fills both cells.
      if (style->Marked && index.column() != 0) p->fillRect(r, grid_->SelectedColor);
      if (style->Color != TRowStyle::kDefaultColor) color = qx::platform::colorFromTColor(style->Color);
      font.setBold(style->Bold);
    }
    p->setFont(font);
    p->setPen(color);
    p->setClipRect(r);
    // The insets keep text off the grid lines: a 100x20 cell leaves 93x18 for it, starting at (5,
    // 2).
    p->drawText(r.adjusted(5, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p->restore();
  }

 private:
  TQXFileInfoGrid *grid_;
};

TQXFileInfoGrid::TQXFileInfoGrid(QWidget *parent) : QTableWidget(1, 2, parent) {
  setObjectName(QStringLiteral("sgInfo"));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setShowGrid(true);
  setWordWrap(false);
  // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not hide
  // a stale hint.
  setMouseTracking(true);
  setItemDelegate(new TFileInfoGridDelegate(this));
  DefaultFontColor = palette().color(QPalette::Text);
  SelectedColor = qx::platform::colorFromTColor(16772287);
}

// The pointer goes into styles_, so it must not be kept across AddRow or Clear, which may move or
// drop the elements.
TRowStyle *TQXFileInfoGrid::Style(int row) {
  return row >= 0 && row < int(styles_.size()) && row < rowCount() ? &styles_[std::size_t(row)] : nullptr;
}
const TRowStyle *TQXFileInfoGrid::Style(int row) const {
  return const_cast<TQXFileInfoGrid *>(this)->Style(row);
}

void TQXFileInfoGrid::AddRow(const QString &name, const QString &value, const QString &hint, bool bold) {
  // The first call fills the existing row 0; the second grows the table to two rows and fills row
  // 1.
  if (rowsAdded_ > 0) setRowCount(rowCount() + 1);
  const int row = rowCount() - 1;
  TRowStyle style;
  style.Bold = bold;
  style.Hint = hint;
  if (int(styles_.size()) <= row) styles_.resize(std::size_t(row) + 1);
  styles_[std::size_t(row)] = style;
  auto *nameItem = new QTableWidgetItem(name);
  auto *valueItem = new QTableWidgetItem(value);
  nameItem->setToolTip(hint);
  valueItem->setToolTip(hint);
  // The table takes ownership of the items and deletes those they replace.
  setItem(row, 0, nameItem);
  setItem(row, 1, valueItem);
  ++rowsAdded_;
}

void TQXFileInfoGrid::Clear() {
  clearContents();
  setRowCount(1);
  styles_.clear();
  rowsAdded_ = 0;
}

void TQXFileInfoGrid::ClearMarks() {
  for (TRowStyle &s : styles_) s.Marked = false;
  viewport()->update();
}

QString TQXFileInfoGrid::GetSelectionText() const {
  std::set<int> selected;
  for (const QModelIndex &i : selectionModel()->selectedIndexes()) selected.insert(i.row());
  std::set<int> rows;
  // One selected row is what a plain click leaves, so marks count here: marks on rows 1 and 4 with
  // row 2 current give rows 1, 2 and 4. A larger selection ignores the marks.
  if (selected.size() <= 1) {
    for (int r = 0; r < rowCount(); ++r)
      if (const TRowStyle *s = Style(r); s && s->Marked) rows.insert(r);
    if (currentRow() >= 0) rows.insert(currentRow());
  } else {
    rows = selected;
  }
  QString out;
  for (int r : rows) {
    const QTableWidgetItem *n = item(r, 0), *v = item(r, 1);
    out += (n ? n->text() : QString()) + QStringLiteral(": ") + (v ? v->text() : QString()) +
           QStringLiteral("\r\n");
  }
  return out;
}

void TQXFileInfoGrid::gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint &pos) {
  const QModelIndex cell = indexAt(pos);
  TRowStyle *style = cell.isValid() ? Style(cell.row()) : nullptr;
  // Ctrl toggles with whichever button is pressed. Without it only the left button changes marks,
  // so a right click keeps them.
  if (mods & Qt::ControlModifier) {
    if (style) style->Marked = !style->Marked;
  } else if (button == Qt::LeftButton) {
    // A left click below the last row finds no style and so just clears the marks.
    for (TRowStyle &s : styles_) s.Marked = false;
    if (style) style->Marked = true;
  }
  viewport()->update();
}

void TQXFileInfoGrid::mousePressEvent(QMouseEvent *e) {
  gridMouseDown(e->button(), e->modifiers(), e->position().toPoint());
  if (e->modifiers() & Qt::ControlModifier) {
    // The mark was flipped; the row becomes the current one without touching the selection.
    const QModelIndex cell = indexAt(e->position().toPoint());
    if (cell.isValid()) setCurrentCell(cell.row(), cell.column(), QItemSelectionModel::NoUpdate);
    e->accept();
    return;
  }
  QTableWidget::mousePressEvent(e);
}

void TQXFileInfoGrid::mouseMoveEvent(QMouseEvent *e) {
  // Hints come from the rows' tool tips; dragging never extends the selection.
  const QModelIndex cell = indexAt(e->position().toPoint());
  if (!cell.isValid() || !Style(cell.row())) QToolTip::hideText();
  else viewport()->setCursor(Qt::ArrowCursor);
  e->accept();
}
