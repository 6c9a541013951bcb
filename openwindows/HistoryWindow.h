#pragma once
// TfrmHistory: the play history ("History.ini" of the data folder) as a grid, one row per
// recorded file with its number, name, last play date, played time, comment, path and media
// key. The user filters and sorts it, edits comments (written to the file when the edit ends),
// deletes records, moves the files themselves to the desktop's trash, adds the files to the
// playlist and records the playlist's selected entries in the history.
// Made on first use and kept for the run; shown modally. GUI thread; the host outlives it.
#include "core/PlayHistory.h"
#include "openwindows/OpenWindowsHost.h"
#include "platform/LateResult.h"

#include <QDialog>
#include <QList>
#include <QRect>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTableWidget;
class QWidget;

// `wanted` moved (and shrunk where needed) so that it lies inside one of `areas`: the area it
// overlaps most, else the first. Unchanged when it already lies inside one, or with no areas.
QRect ClampToAreas(const QRect &wanted, const QList<QRect> &areas);

// The widths of the grid's columns 1 to 6 (number, name, date, played time, comment, path),
// fitted to `available` pixels beside the 10-pixel mark column: when the name, comment and the
// first 120 pixels of the path do not fit, the name and the comment give up width in proportion
// (each keeps at least 100), so that every column starts on the screen. Widths that fit are
// kept.
QList<int> FitHistoryColumns(const QList<int> &widths, int available);

class TfrmHistory : public QDialog {
  Q_OBJECT
 public:
  // Grid columns.
  enum Column { ColMissing, ColNumber, ColName, ColDate, ColPlayed, ColComment, ColPath, ColKey, ColCount };

  TfrmHistory(OpenWindowsHost &host, QWidget *parent);

  // Reads the history with `sortKind` (2 name, 3 last played, 5 comment, 6 path, else file
  // order) and the window's filter into the grid. The kind is remembered.
  void LoadPlayHistory(int sortKind);
  int SortKind() const { return sortKind_; }
  // Loads with the kept sort ("History.SortTyp") and shows the window modally.
  void ShowModal();
  // The texts, colours, type and (at the first activation) the placement from the settings.
  void Activate();

  // The loaded records, in grid order.
  const std::vector<THistoryRecord> &Rows() const { return rows_; }

  // Applies the filter mode and text of the controls and reloads.
  void BFilterClick();
  void BFirstClick();
  void BLastClick();
  // Removes the records of the current row or of the selected rows.
  void NDeleteClick();
  // Moves the files of the current or selected rows to the trash, after the user agreed.
  void N_DeleteFileClick();
  // Adds the files of the current or selected rows at the end of the playlist.
  void N_ToPLClick();
  // Records the playlist's selected entries in the history (their totals unchanged): those with
  // a key at once, the others as their keys are read from the files; the files that cannot be
  // read are named in an alert.
  void N_In_PLClick();
  // Sorts by the column of the current cell (name, date, comment or path).
  void SortByCurrentColumn();
  // Writes the grid's comments into "History.ini".
  void SaveComments();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  QString historyPath() const;
  QList<int> chosenRows() const;  // selected rows (top to bottom), else the current row
  // Fills the grid; with the missing-file check on, the rows of files that are gone are marked
  // once lookForMissing's look-up (off this thread) has answered.
  void fillGrid(const THistoryView &view);
  void lookForMissing();
  void markMissing(const std::vector<int> &missing);
  void paintRow(int row);
  void storePlacement();

  OpenWindowsHost &host_;
  QWidget *pTop_ = nullptr;
  QLineEdit *EFiltr_ = nullptr;
  QComboBox *cbTypFilter_ = nullptr;
  QPushButton *BFilter_ = nullptr, *BDel_ = nullptr, *BFirst_ = nullptr, *BLast_ = nullptr;
  QTableWidget *SG_ = nullptr;
  QMenu *PM1_ = nullptr;
  QAction *N_In_PL_ = nullptr, *N_ToPL_ = nullptr, *NDelete_ = nullptr, *N_DeleteFile_ = nullptr;

  std::vector<THistoryRecord> rows_;
  // The look-ups of the rows' files; each filling of the grid begins anew (a late answer for an
  // earlier filling is dropped).
  qx::platform::TLateResults existReads_{this};
  THistoryFilter filterMode_ = THistoryFilter::None;
  QString filterText_;
  int sortKind_ = 1;
  bool filling_ = false;
  bool firstActivation_ = true;
  bool hints_ = false;
  bool checkExist_ = false;
  int missingColor_ = 8421504;
  QString commentText_[3];
  int commentColor_[3] = {12189625, 15248270, 12307709};
};
