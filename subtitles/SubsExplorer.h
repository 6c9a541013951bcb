#pragma once
// TfrmSubsExplorer: the subtitle navigator. Shows the phrases of one subtitle file (ASS, SubRip
// or SSA) in a grid, follows the playing video through them, seeks the video to a phrase,
// moves phrases in time and saves the file.
//
// The grid's SyncS and SyncE columns hold the edited times; LoadedSubtitles keeps the times as
// loaded, so "restore timing" refills the grid from it and every save writes the list's texts
// with the grid's times. Times never go below 0. A file shown is backed up beside itself
// (".bak", never replaced; where an older ".bak" is there, the next free ".<n>.bak" at the first
// save, which is refused when no backup can be made) and copied to a private temporary file of
// the user's own (replaced each time, removed with the navigator). A save replaces the file shown: where it was no link
// when it was shown and a link stands there now, the link is replaced, not its target.
//
// While no file is shown, a line over the empty grid says why (nothing plays, or the media has
// only embedded subtitles, which the navigator cannot edit) and how to open a file. Shown again
// after being hidden, the window comes back where it was.
//
// Owned by whoever shows it (it lives until the program ends); closing only hides it. It reaches
// the player through SubsExplorerHost, given at creation and outliving it. GUI thread only.
#include <QMainWindow>
#include <QString>

#include <optional>

#include <memory>
#include <utility>

class QAction;
class QLabel;
class QTemporaryFile;
class QMenu;
class QTimer;
class QToolButton;
class TQXMultilineGrid;

// What the navigator uses of the player and the program.
class SubsExplorerHost {
 public:
  virtual ~SubsExplorerHost() = default;
  // The loaded media file; empty when none.
  virtual QString CurrentFileName() = 0;
  virtual int SubsStreamsCount() = 0;
  // The external subtitle file the renderer loaded for the media; empty when none.
  virtual QString ExternalSubsFileName() = 0;
  // Position of the playing media and seeking, in milliseconds.
  virtual qint64 Position() = 0;
  virtual void SetPosition(qint64 ms) = 0;
  // Shows an error text in the modal alert window.
  virtual void Alert(const QString &text) = 0;
};

class TfrmSubsExplorer : public QMainWindow {
  Q_OBJECT
 public:
  // Creation shows the external subtitle file of the playing media (ReloadFromPlayer).
  explicit TfrmSubsExplorer(SubsExplorerHost &host, QWidget *parent = nullptr);
  ~TfrmSubsExplorer() override;

  // The player's command asks for the window: the next activation reloads from the player.
  void RequestReload() { reload_ = 1; }

  // Empties the window, then shows the player's external subtitle file when there is one.
  void ReloadFromPlayer();
  // Shows `fileName`; false (and an alert) when it cannot be shown.
  bool LoadIntoGrid(const QString &fileName);

  // --- Commands of the buttons and menus ---
  void Open();                // asks for a file and shows it
  void Save();                // writes the shown file
  void SaveAs();              // asks for a name and writes there in the shown format
  void ConvertToSubRip();     // writes the shown file as SubRip beside it
  void Shift(int deltaMs);    // the selected rows (or the current one) by deltaMs
  void MovePhrase();          // the current row to the video's position, keeping its length
  void MoveAllFollowing();    // the current row and every later one by the same amount
  void MarkCurrent();         // selects the first phrase shown at the video's position
  void AutoFollowFromButton();
  void AutoFollowFromMenu();
  void RestoreTiming();       // the loaded times back into the grid
  void SeekToPhrase();        // the video to the current row's start

  // Writes every phrase with the grid's times in the shown format; alerts on failure.
  bool SaveSubs(const QString &fileName);

  // hh:mm:ss.cc of a time in milliseconds ("-" before a negative time).
  static QString GridTimeText(qint64 ms);
  // The n-th backup name of a subtitle file: "<name>.bak", then "<name>.<n>.bak"; a long name
  // is cut so that it fits.
  static QString BackupName(const QString &fileName, int n);

  // --- State, for the program's tests ---
  bool Loaded() const { return loaded_; }
  int Format() const { return format_; }
  QString ShownFile() const { return file_; }
  // The private copy of the player's subtitle file; empty when none was made.
  QString TempCopyPath() const;
  TQXMultilineGrid *Grid() const { return grid_; }
  // The line shown over the empty grid; empty while a file is shown.
  QString EmptyText() const;
  bool AutoFollowing() const;

 protected:
  bool event(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  void hideEvent(QHideEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void applyTexts();
  void updateButtons();
  void fillGrid();
  void clearGrid();
  void refreshRowTime(int row);
  // Start and stop of a grid row; false when its cells are not whole numbers.
  bool rowTimes(int row, qint64 *start, qint64 *stop) const;
  void setRowTimes(int row, qint64 start, qint64 stop);
  QString separator() const;
  // The ".bak" beside the file (made when none is there) and the temporary copy (made anew);
  // false (said to the user) when the file does not answer.
  bool keepCopies(const QString &fileName);
  // Makes sure a backup beside `of` holds `original`; false when none can. Runs in a job of the
  // user's files (it looks at and writes beside the user's file).
  static bool keepOriginal(const QString &of, const QByteArray &original);
  // Says that `fileName` does not answer.
  void alertNotAnswering(const QString &fileName);
  bool askOverwrite();
  // Whether `fileName` may be written: it is not there, or the user lets it be overwritten;
  // nullopt (said to the user) when it does not answer.
  std::optional<bool> mayWrite(const QString &fileName);

  SubsExplorerHost &host_;
  TQXMultilineGrid *grid_ = nullptr;
  QLabel *lblEmpty_ = nullptr;
  QTimer *autoFind_ = nullptr;
  QToolButton *btnOpen_ = nullptr, *btnSave_ = nullptr, *btnMinus_ = nullptr, *btnPlus_ = nullptr,
              *btnMove_ = nullptr, *btnMoveAll_ = nullptr, *btnFind_ = nullptr, *btnAutoFind_ = nullptr;
  QMenu *mgFile_ = nullptr, *mgSync_ = nullptr;
  QAction *miOpen_ = nullptr, *miSave_ = nullptr, *miSaveAs_ = nullptr, *miConvert_ = nullptr,
          *miClose_ = nullptr, *miDefSync_ = nullptr, *miMoveSync_ = nullptr, *miSyncAll_ = nullptr,
          *miFind_ = nullptr, *miAutoFollow_ = nullptr;

  bool loaded_ = false;
  int format_ = 0;      // 1 ASS, 2 SubRip, 3 SSA
  QString file_;        // the shown file, target of every save
  QString source_;      // the player's external subtitle file
  std::unique_ptr<QTemporaryFile> tempCopy_;  // its copy in the private temporary folder
  bool fileWasLink_ = false;  // file_ was a link when it was shown
  QString originalOf_;        // the file last shown, whose bytes then were original_
  QByteArray original_;
  bool originalKept_ = false;  // a backup beside originalOf_ holds original_
  int reload_ = 0;      // 1: the next activation reloads (then 2)
  bool embeddedOnly_ = false;  // the playing media has subtitle streams but no external file
  bool placeKept_ = false;     // keptPlace_ holds where the window was when it was hidden
  QPoint keptPlace_;
};
