#pragma once
// TfrmChooserTV: the full-screen choosers in large type used with a remote control: the media
// chooser (plays or adds the chosen file) and the subtitle chooser (loads the chosen file as
// external subtitles of the playing film). A column of drives (the mounted volumes), the
// entries of the current folder, the current folder on top and large buttons at the bottom,
// coloured from the skin ("Color.FOD_TV" / "Color.SOD_TV"). Made by its show operation and
// deleted when it closes; the current folder survives in a TChooserMemory kept by the owner.
// Each key acts once (one handler, on the window). GUI thread; the host outlives the window.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class OpenWindowsHost;
class QLabel;
class QPushButton;
class TjsListBox;

// What the choosers keep between showings.
struct TChooserMemory {
  QString currentFolder;  // with a trailing "/"
};

// One mounted volume as the drive list shows it: its root and its kind ('H' fixed, 'U'
// removable or network, 'D' optical).
struct TChooserDrive {
  QString root;
  char kind = 'H';
};
// The mounted volumes worth choosing from (RAM disks and pseudo file systems left out).
QVector<TChooserDrive> ChooserDrives();

// The entries of `folder` (with a trailing "/"): its sub-folders (full paths) sorted, the
// parent entry (`folder` + "..") first when the folder has a parent, then the files that
// `mask` matches in natural order; an empty mask takes every file. An unreadable folder gives
// nothing.
QStringList ChooserListFolder(const QString &folder, const QString &mask);

class TfrmChooserTV : public QDialog {
 public:
  enum class Kind { Media, Subtitles };
  TfrmChooserTV(Kind kind, OpenWindowsHost &host, TChooserMemory &memory, QWidget *parent);

  // Fills the lists from the playing entry (or the grid cursor's) and shows the window.
  void ShowChooser();

  // The remote's moves: focus the list and move its selection by one.
  void DriveUp();
  void DriveDown();
  void FileUp();
  void FileDown();
  // Opens the selected entry: enters a folder, or plays (loads) a file.
  void Activate();
  // Adds the selected file or folder to the playlist; the chooser stays (media chooser).
  void AddToList();
  // Opens the current folder's parent.
  void UpLevel();
  // Stores the folder and closes (the window deletes itself).
  void Cancel();

  QString CurrentFolder() const { return memory_.currentFolder; }
  QStringList Entries() const { return entries_; }
  int SelectedIndex() const;
  TjsListBox *FileList() const { return lbOpenExList_; }
  TjsListBox *DriveList() const { return lbDriversList_; }
  // Shows `text` in the current-folder line (the player's progress while a file opens).
  void SetProgressText(const QString &text);

  // Runs when the chooser closes.
  std::function<void()> OnClosed;

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void reject() override { Cancel(); }
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void readColors();
  void applyColors();
  void openFolder(const QString &path);
  void openDrive();
  void playSelected(const QString &path);
  void loadSubtitle(const QString &path);
  void focusList(TjsListBox *list);
  void focusButton(QPushButton *b);
  void resetHighlight(QWidget *keep);
  void showPath();
  void preselectDrive(const QString &folder);
  QString mask() const;

  Kind kind_;
  OpenWindowsHost &host_;
  TChooserMemory &memory_;
  std::array<QColor, 18> colors_;
  QVector<TChooserDrive> drives_;
  QStringList entries_;
  QLabel *stCurrPath_ = nullptr;
  TjsListBox *lbDriversList_ = nullptr, *lbOpenExList_ = nullptr;
  QPushButton *pnlAddToList_ = nullptr, *pnlPlay_ = nullptr, *pnlCancel_ = nullptr;
  bool preselecting_ = false;
  bool closed_ = false;
};
