#pragma once
// TfrInfo: the media information window. It shows the information text of one playlist entry
// ("label: value" lines) as rows of a TQXFileInfoGrid, selects the codec row, and copies the
// marked, selected or all rows to the clipboard. Created on first use by the main window and
// kept for the next; its size is stored in the settings at every close. GUI thread only.
#include "mainwindow/InfoRows.h"

#include <QDialog>
#include <QList>
#include <QString>

class CXMLPrefs;
class QMenu;
class QPushButton;
class TQXFileInfoGrid;
class TSystemHelper;

class TfrInfo : public QDialog {
 public:
  // `prefs` and `helper` outlive the window.
  TfrInfo(QWidget *parent, CXMLPrefs &prefs, TSystemHelper &helper);

  void Fill(const QString &text);
  TQXFileInfoGrid *Grid() const { return sgInfo_; }
  const QList<TInfoRow> &Rows() const { return rows_; }

  // Clipboard actions of the keys and menus.
  void CopySelection();  // Ctrl+C and "copy selection"
  void CopyAll();
  void CopySelectedRows();  // the grid's own menu

 protected:
  void resizeEvent(QResizeEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void storeSize();

  CXMLPrefs &prefs_;
  TSystemHelper &helper_;
  TQXFileInfoGrid *sgInfo_;
  QPushButton *btOk_, *btCopy_;
  QMenu *pmInfoFill_, *sgPopupMenu_;
  QList<TInfoRow> rows_;
  bool ctrlHeld_ = false;
};
