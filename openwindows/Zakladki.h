#pragma once
// TfrmZakladki: the ten favourite folders of the own open window. Go shows the chosen folder
// in the open window, Replace puts the open window's folder into the chosen row; closing
// stores the ten folders in the settings and in "Favorite.ini" (which wins over the settings
// when it exists) and the window's place. Made on first use by the open window and kept.
// GUI thread.
#include "openwindows/FavoriteFolders.h"

#include <QDialog>

class OpenWindowsHost;
class QListWidget;
class QPushButton;
class TfrmOpenWin;

class TfrmZakladki : public QDialog {
  Q_OBJECT
 public:
  TfrmZakladki(OpenWindowsHost &host, TfrmOpenWin &openWin, QWidget *parent);

  // Activation: texts, place, colours and type, and the ten folders.
  void Activate();
  QStringList Folders() const;
  void SelectRow(int row);
  void GoClick();
  void ReplaceClick();

 protected:
  bool event(QEvent *e) override;
  void done(int r) override;
  void keyReleaseEvent(QKeyEvent *e) override;

 private:
  QString iniPath() const;

  OpenWindowsHost &host_;
  TfrmOpenWin &openWin_;
  qx::openwindows::IniDocument ini_;
  bool iniUnanswered_ = false;  // Favorite.ini did not answer when the folders were shown
  QListWidget *lblDirectory = nullptr;
  QPushButton *pnlOk = nullptr, *pnlReload = nullptr, *pnlClose = nullptr;
};
