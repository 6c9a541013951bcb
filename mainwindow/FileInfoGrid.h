#pragma once
// TQXFileInfoGrid: the two-column name/value grid of the media information window. Each row
// has its own colour, weight and hint; rows are marked with the mouse (Ctrl+click toggles one,
// a plain left click marks exactly one) and the selected or marked rows give the clipboard
// text. Dragging the mouse does not extend the selection. GUI thread only.
#include <QImage>
#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <vector>

// The style of one grid row, shared by both of its cells.
struct TRowStyle {
  // Stands for the grid's default text colour.
  static constexpr std::int32_t kDefaultColor = 8784549;
  std::int32_t Color = kDefaultColor;  // TColor of the text
  bool Bold = false;
  QString Hint;
  bool IsGraphic = false;
  const QImage *Graphic = nullptr;  // not owned
  bool Marked = false;
};

class TQXFileInfoGrid : public QTableWidget {
 public:
  explicit TQXFileInfoGrid(QWidget *parent = nullptr);

  // Appends a row (the first one after Clear reuses the one empty row the grid keeps).
  void AddRow(const QString &name, const QString &value, const QString &hint, bool bold);
  // One empty row left, no styles.
  void Clear();
  void ClearMarks();
  // "name: value" CR LF lines: with one row selected, of every marked row and the current
  // row; with several rows selected, of each selected row. In row order.
  QString GetSelectionText() const;

  // The style of a row; nullptr for a row without one.
  TRowStyle *Style(int row);
  const TRowStyle *Style(int row) const;
  int RowsAdded() const { return rowsAdded_; }

  QColor SelectedColor;
  QColor DefaultFontColor;

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;

 private:
  friend class TFileInfoGridDelegate;
  void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint &pos);

  std::vector<TRowStyle> styles_;  // one per row that has a style, by row
  int rowsAdded_ = 0;
};
