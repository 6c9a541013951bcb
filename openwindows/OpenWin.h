#pragma once
// TfrmOpenWin: the player's simple open window in large, adjustable type: a filter box, a
// drive box (the mounted volumes), a folder list and a multi-select file list, with play and
// add-to-playlist buttons and a menu that adds the selected files, all files or the folder
// with its subfolders. Made on first use and kept for the run; every activation re-reads its
// settings and goes back to its start folder (the playing entry's, else the grid cursor's,
// else the last one). GUI thread; the host outlives the window.
#include <QDialog>
#include <QStringList>

class OpenWindowsHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStringListModel;
class QWidget;
class TfrmWinSetings;
class TfrmZakladki;

class TfrmOpenWin : public QDialog {
  Q_OBJECT
 public:
  TfrmOpenWin(OpenWindowsHost &host, QWidget *parent);

  // The folder the lists show; moving there lists its folders and the files of the mask.
  QString Folder() const { return folder_; }
  void ShowFolder(const QString &path);
  // The file list's names in list order, and the mask applied.
  QStringList FileNames() const { return files_; }
  QString FileMask() const { return mask_; }
  // Selects the named files (others deselected); the first becomes current.
  void SelectFiles(const QStringList &names);
  int AppliedFontSize() const { return fontSize_; }

  // The settings window (made on first use and kept), shown modally.
  void SettingsClick();
  TfrmWinSetings *SettingsWindow() const { return settings_; }

  // The favourite folders window (made on first use and kept), shown modally.
  void FavoritesClick();
  TfrmZakladki *FavoritesWindow() const { return favorites_; }
  // Shows a folder chosen among the favourites; the next activation keeps it.
  void GoToFavorite(const QString &folder);

  void PlayClick();
  void AddToListClick();
  void SelectClick();
  void DirClick();
  void AllSubDirClick();

  // Runs the activation steps (texts, colours, start folder, drives, placement, type).
  void Activate();

  // The look, as the settings window changes it: the type (size as chosen, limited as at
  // activation), the top line, and the six colours from the settings.
  void ApplyFont(int size, bool bold);
  void ApplyTopLine(bool shown);
  void ApplyColours();
  // The current colours: folder, folder text, file, file text, panel, panel text.
  QList<int> Colours() const;

 protected:
  bool event(QEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void build();
  // Size and place from the kept settings on the main window's monitor; the splitter's share.
  void place();
  void fillDrives(const QString &startFolder);
  void listFiles();
  void selectFirstFile();
  void updateLT();
  void clearRule();
  QStringList chosen(bool ignoreAll);
  void addAndPlay(const QStringList &paths, bool play);
  void storeSettings();
  void setMaskFromFilter();

  OpenWindowsHost &host_;
  QString folder_;
  QString mask_ = QStringLiteral("*.*");
  QStringList files_;
  int fontSize_ = 12;
  bool activating_ = false;

  QLabel *LT = nullptr;
  QWidget *PLT = nullptr, *pnLeft = nullptr, *pBot = nullptr;
  QComboBox *Filtr1 = nullptr, *Drive1 = nullptr;
  QListWidget *Katalog1 = nullptr;
  QSplitter *Splitter1 = nullptr;
  QListView *File1 = nullptr;
  QStringListModel *fileModel_ = nullptr;
  QPushButton *pnlAddToList = nullptr, *pnlPlay = nullptr, *pnlSetings = nullptr;
  QCheckBox *cbAll = nullptr, *cbClose = nullptr;
  QLineEdit *edMask = nullptr;
  QMenu *PMF = nullptr;
  TfrmWinSetings *settings_ = nullptr;
  TfrmZakladki *favorites_ = nullptr;
  bool keepFolder_ = false;
};
