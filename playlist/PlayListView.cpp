/*
 * The cells, selection and searches of this list view all read the shared TPlayList through the
 * `list` hook, asked again at each use because it may return null. The model caches only a row
 * count, so a changed list shows properly once Invalidate has run Refresh and then sized the
 * columns. The selection belongs to row numbers, not to entries, so code that moves entries must
 * move the selection with them. Typed searches run in short slices between window events, with
 * searchFrom_ as the position and searchSerial_ telling a current timer call from a stale one.
 */
#include "playlist/PlayListView.h"

#include "core/SessionLog.h"
#include "playlist/PlayGrid.h"
#include "playlist/PlayList.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// Model

int TPlayListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

QVariant TPlayListModel::data(const QModelIndex &index, int role) const {
  TPlayList *l = list_ ? list_() : nullptr;
  // The row is checked against the live count, not rows_: the list may have shrunk since the last
  // Refresh, and a paint can come in between.
  if (!l || !index.isValid() || index.row() >= l->Count()) return {};
  if (role == Qt::TextAlignmentRole && index.column() == 2) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const TPlayEntry *e = l->Entries.At(index.row());
  switch (index.column()) {
    case 0: {
      // Numbers start at 1 and are padded to three digits: row 6 gives "007.", or "007.>" when
      // current, and row 1233 gives "1234.".
      QString no = QStringLiteral("%1.").arg(index.row() + 1, 3, 10, QLatin1Char('0'));
      if (e->Current) no += QLatin1Char('>');
      return no;
    }
    case 1: return l->Tags ? e->Title : e->Name();
    default: return PlayGridDurationText(e->Duration);
  }
}

QVariant TPlayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
    return {};
  return headers_[section];
}

void TPlayListModel::Refresh() {
  TPlayList *l = list_ ? list_() : nullptr;
  const int count = l ? l->Count() : 0;
  // A reset makes the view drop its selection, so it is used only when the count differs. With an
  // equal count dataChanged repaints the rows and the selection stays on the same row numbers.
  if (count != rows_) {
    beginResetModel();
    rows_ = count;
    endResetModel();
  } else if (rows_ > 0) {
    Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, 2));
  }
  // SetHeaders only stores the texts; this signal is what makes the header show them.
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, 2);
}

// ---------------------------------------------------------------------------------------------
// View

TPlayListView::TPlayListView(QWidget *parent, Hooks hooks) : QTableView(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("View"));
  // The hook is taken from hooks_, since the `hooks` parameter has been moved from by now.
  model_ = new TPlayListModel(hooks_.list, this);
  setModel(model_);
  setFrameShape(QFrame::NoFrame);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  Invalidate();
}

void TPlayListView::Invalidate() {
  model_->Refresh();
  layoutColumns();
  viewport()->update();
}

void TPlayListView::resizeEvent(QResizeEvent *e) {
  QTableView::resizeEvent(e);
  layoutColumns();
}

void TPlayListView::layoutColumns() {
  // "No" fits its widest text, the playing mark included ("0123.>"), and its header.
  TPlayList *l = list();
  // At least three digits, as the numbers are padded: 12 entries measure "000.>", 12345 entries
  // "00000.>".
  const int digits = std::max(3, int(QString::number(l ? l->Count() : 0).size()));
  const QString widest = QString(digits, QLatin1Char('0')) + QStringLiteral(".>");
  const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
  const int header = horizontalHeader()->sectionSizeHint(0);
  const int no = std::max({50, fontMetrics().horizontalAdvance(widest) + padding, header});
  setColumnWidth(0, no);
  setColumnWidth(2, 110);
  // The title gets what is left: at a width of 600 with `no` at 50 that is 422. The floor of 20
  // keeps the width positive in a very narrow view.
  setColumnWidth(1, std::max(20, width() - no - 110 - 18));
}

bool TPlayListView::IsSelected(int row) const {
  return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

// Adds or removes one row and leaves the others as they are; a row outside the model is ignored.
// The Rows flag covers all columns, which SelectedIndex relies on.
void TPlayListView::SetSelected(int row, bool on) {
  if (row < 0 || row >= model_->rowCount(QModelIndex())) return;
  selectionModel()->select(model_->index(row, 0),
                           (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

void TPlayListView::SelectAllItems() { selectAll(); }
void TPlayListView::ClearItemSelection() { selectionModel()->clearSelection(); }

int TPlayListView::FindText(const QString &text) {
  // A timer call still waiting from FindTextSoon sees -1 and returns, so it can't select a second
  // row later.
  searchFrom_ = -1;  // a search typed before gives way
  ClearItemSelection();
  searchText_ = text.toCaseFolded();
  return FindNext();
}

int TPlayListView::FindNext() {
  ClearItemSelection();
  TPlayList *l = list();
  if (l)
    for (int i = 0; i < l->Count(); ++i)
      if (l->Entries.At(i)->Title.toCaseFolded().contains(searchText_)) {
        SetSelected(i, true);
        return i;
      }
  viewport()->update();
  return -1;
}

void TPlayListView::FindTextSoon(const QString &text) {
  ClearItemSelection();
  searchText_ = text.toCaseFolded();
  searchFrom_ = 0;
  searchFound_ = -1;
  // The new serial makes older timer calls stale. The first slice runs at once, so a match near
  // the top is selected before this returns.
  continueSearch(++searchSerial_);
}

void TPlayListView::continueSearch(unsigned serial) {
  if (serial != searchSerial_ || searchFrom_ < 0) return;
  // The rest after the events that wait (the next key typed among them).
  if (!searchSlice(8)) QTimer::singleShot(0, this, [this, serial] { continueSearch(serial); });
}

int TPlayListView::FinishFind() {
  // Finishing here leaves searchFrom_ at -1, so a timer call still waiting does nothing.
  if (searchFrom_ >= 0) searchSlice(-1);
  return searchFound_;
}

bool TPlayListView::searchSlice(qint64 budgetMs) {
  TPlayList *l = list();
  QElapsedTimer clock;
  clock.start();
  // The count is read afresh because entries can go between slices; a position past the new end
  // simply ends the search.
  while (l && searchFrom_ < l->Count()) {
    for (int k = 0; k < 512 && searchFrom_ < l->Count(); ++k, ++searchFrom_)
      if (l->Entries.At(searchFrom_)->Title.toCaseFolded().contains(searchText_)) {
        searchFound_ = searchFrom_;
        // The search is marked ended before the selection changes, so a FinishFind called in
        // response returns this index without scanning again.
        searchFrom_ = -1;
        SetSelected(searchFound_, true);
        return true;
      }
    // The clock is read once per 512 titles to keep its cost low, so a slice can overrun its
    // budget by part of a block.
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs) return false;
  }
  searchFrom_ = -1;
  viewport()->update();
  return true;
}

// Called until it returns -1, this yields the selected rows in ascending order: 2, 5 and 7 come
// out as 2, 5, 7, -1.
int TPlayListView::PopSelected() {
  const int first = SelectedIndex();
  if (first >= 0) SetSelected(first, false);
  return first;
}

void TPlayListView::InvertSelection() {
  const int n = model_->rowCount(QModelIndex());
  if (n == 0) return;
  QItemSelection all(model_->index(0, 0), model_->index(n - 1, 2));
  selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TPlayListView::RemoveSelected() {
  TPlayList *l = list();
  const int n = model_->rowCount(QModelIndex());
  if (!l || n == 0 || l->Count() == 0) return;
  // The selected rows from the selection's ranges (asking row by row costs a pass over the
  // ranges per row); row i names entry i, as when the entries go one by one from the top.
  std::vector<bool> marked(static_cast<std::size_t>(n), false);
  for (const QItemSelectionRange &r : selectionModel()->selection())
    for (int i = std::max(r.top(), 0); i <= std::min(r.bottom(), n - 1); ++i) marked[std::size_t(i)] = true;
  l->BeginUpdate();
  l->DeleteMarked(marked);
  l->EndUpdate();
  ClearItemSelection();
  Invalidate();
}

void TPlayListView::MoveSelectedDown() {
  TPlayList *l = list();
  const int n = l ? std::min(l->Count(), model_->rowCount(QModelIndex())) : 0;
  // A selection touching the last row doesn't move at all, so selected rows keep their distances.
  if (n < 2 || IsSelected(n - 1)) return;
  l->BeginUpdate();
  // Goes from the bottom up: with rows 1 and 2 selected, 2 moves to 3, then 1 to 2. From the top
  // down, the row just moved would be met again and carried to the end.
  for (int k = n - 2; k >= 0; --k) {
    if (!IsSelected(k)) continue;
    l->Move(k + 1, k);
    SetSelected(k, false);
    SetSelected(k + 1, true);
  }
  l->EndUpdate();
  // The count hasn't changed, so Refresh repaints without a reset and the moved selection
  // survives.
  Invalidate();
}

void TPlayListView::MoveSelectedUp() {
  TPlayList *l = list();
  const int n = l ? std::min(l->Count(), model_->rowCount(QModelIndex())) : 0;
  if (n < 2 || IsSelected(0)) return;
  l->BeginUpdate();
  // Goes from the top down, the mirror of MoveSelectedDown: rows 2 and 3 become 1 and 2.
  for (int i = 0; i + 1 < n; ++i) {
    if (!IsSelected(i + 1)) continue;
    l->Move(i, i + 1);
    SetSelected(i + 1, false);
    SetSelected(i, true);
  }
  l->EndUpdate();
  Invalidate();
}

void TPlayListView::SelectIndex(int index) {
  TPlayList *l = list();
  // An index past the rows is ignored, while a negative one selects row 0.
  if (!l || l->Count() == 0 || index >= model_->rowCount(QModelIndex())) return;
  SetSelected(std::max(index, 0), true);
  setCurrentIndex(model_->index(std::max(index, 0), 0));
  viewport()->update();
}

int TPlayListView::SelectedIndex() const {
  // From the selection's ranges: listing the selected rows one by one takes seconds when half a
  // million are selected. The view selects whole rows, so a range's top row is selected.
  int first = -1;
  // Ranges are in no set order, so the smallest top is sought: 7 to 9 and 2 to 4 give 2.
  for (const QItemSelectionRange &r : selectionModel()->selection())
    if (r.isValid() && !r.isEmpty() && (first < 0 || r.top() < first)) first = r.top();
  return first;
}

void TPlayListView::ShowSelected() {
  const int i = SelectedIndex();
  if (i >= 0) scrollTo(model_->index(i, 0));
}

// One double click plays the clicked entry once.
void TPlayListView::mouseDoubleClickEvent(QMouseEvent *e) {
  TPlayList *l = list();
  if (!l || l->Busy) return;
  QTableView::mouseDoubleClickEvent(e);
  // When this hook is set it takes the double click over, and the view starts nothing itself.
  if (hooks_.doubleClicked) {
    hooks_.doubleClicked();
    return;
  }
  const QModelIndex at = currentIndex();
  // The -1 asks for no bookmark, so PlayIndex doesn't seek to one.
  if (at.isValid() && at.row() < l->Count()) l->PlayIndex(at.row(), -1, true);
}

void TPlayListView::dragEnterEvent(QDragEnterEvent *e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}
// Moves need accepting as well as the enter: the base class would judge them by the model's item
// flags, which allow no drops.
void TPlayListView::dragMoveEvent(QDragMoveEvent *e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TPlayListView::dropEvent(QDropEvent *e) {
  QStringList paths;
  for (const QUrl &u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  DropFiles(paths);
  e->acceptProposedAction();
}

void TPlayListView::DropFiles(const QStringList &paths) {
  LogMsg("+TPlayListView.OnDropFiles");
  LogMsgW(QStringLiteral(" Count: %1").arg(paths.size()));
  TPlayList *l = list();
  QStringList collected;
  if (l)
    for (const QString &p : paths) {
      // With ExtPrecise on, only playlists, video, audio, subtitles and folders are kept.
      if (l->ExtPrecise) {
        const int kind = l->FileKind(p, false);
        if (kind != fkPlaylist && kind != fkVideo && kind != fkAudio && !QFileInfo(p).isDir() &&
            !TPlayList::IsSubtitleFile(p))
          continue;
      }
      collected << p;
    }
  if (collected.isEmpty()) {
    LogMsg("-TPlayListView.OnDropFiles");
    return;
  }
  const QString loaded = hooks_.currentFileName ? hooks_.currentFileName() : QString();
  // The last dropped path decides for the whole drop: if it is a subtitle file and a file is
  // loaded, nothing is added to the list.
  if (TPlayList::IsSubtitleFile(paths.last()) && !loaded.isEmpty()) {
    if (hooks_.playingHasVideo && hooks_.playingHasVideo() && hooks_.loadSubtitles) hooks_.loadSubtitles(paths.last());
  } else {
    // Noted before AddList, as only a drop on an empty list starts playing.
    const bool wasEmpty = l->Count() == 0;
    l->AddList(collected, dplEnd);
    if (wasEmpty) {
      // Looked up by path, since the first dropped item need not be an entry itself; then nothing
      // starts.
      const int first = l->IndexOfPath(collected.first());
      // Bookmark 0 makes PlayIndex seek to the entry's first bookmark if it has one.
      if (first >= 0) l->PlayIndex(first, 0, true);
    }
  }
  Invalidate();
  LogMsg("-TPlayListView.OnDropFiles");
}
