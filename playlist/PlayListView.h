#pragma once
// TPlayListView: the three-column list of the advanced playlist window (number, title, time).
// Its rows are read from the playlist model when drawn; it keeps its own multi-selection,
// apart from the marks the main window's grid keeps in the entries. It offers the selection
// operations of the window's actions and takes files dropped on it.
//
// GUI thread only. The owner calls Invalidate when the playlist changes.
#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

class TPlayList;

class TPlayListModel : public QAbstractTableModel {
 public:
  explicit TPlayListModel(std::function<TPlayList *()> list, QObject *parent)
      : QAbstractTableModel(parent), list_(std::move(list)) {}
  int rowCount(const QModelIndex &parent) const override;
  int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The row count follows the list; every row repaints.
  void Refresh();
  void SetHeaders(const QStringList &headers) { headers_ = headers; }

 private:
  std::function<TPlayList *()> list_;
  int rows_ = 0;
  QStringList headers_ = {QStringLiteral("No"), QStringLiteral("Title"), QStringLiteral("Time")};
};

class TPlayListView : public QTableView {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<TPlayList *()> list;
    // The loaded file (empty: none), and handing a subtitle file to it.
    std::function<QString()> currentFileName;
    std::function<bool()> playingHasVideo;
    std::function<void(const QString &)> loadSubtitles;
    // The owner's own double-click handling runs before the view plays the item.
    std::function<void()> doubleClicked;
  };
  TPlayListView(QWidget *parent, Hooks hooks);

  TPlayListModel *Model() const { return model_; }
  void Invalidate();
  // Selects the first entry whose title contains `text` (letter case folded) and returns
  // its index; -1 when none.
  int FindText(const QString &text);
  int FindNext();
  // FindText for typing: the titles are searched a slice at a time while the window's events
  // run, and a newer text restarts the search, so keys typed into a search box over a large
  // list never queue up whole scans. The selection ends as FindText leaves it.
  void FindTextSoon(const QString &text);
  // Ends the search FindTextSoon began before this returns; the index found, -1 when none.
  int FinishFind();
  int PopSelected();
  void InvertSelection();
  void RemoveSelected();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void SelectIndex(int index);
  int SelectedIndex() const;
  void ShowSelected();
  void SelectAllItems();
  void ClearItemSelection();
  bool IsSelected(int row) const;
  void SetSelected(int row, bool on);
  // Files dropped on the view, in drop order.
  void DropFiles(const QStringList &paths);

 protected:
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dragMoveEvent(QDragMoveEvent *e) override;
  void dropEvent(QDropEvent *e) override;

 private:
  TPlayList *list() const { return hooks_.list ? hooks_.list() : nullptr; }
  // Sizes the columns: "No" to its widest text, the duration fixed, the name the rest.
  void layoutColumns();
  Hooks hooks_;
  TPlayListModel *model_;
  // One slice of the search FindTextSoon began (`budgetMs` < 0: to its end); true when done.
  bool searchSlice(qint64 budgetMs);
  void continueSearch(unsigned serial);
  QString searchText_;
  // The next entry the search that runs looks at; -1: none runs.
  int searchFrom_ = -1;
  int searchFound_ = -1;
  unsigned searchSerial_ = 0;
};
