#pragma once
// What the core, playback and the playlist call of the player's own file-open windows, the
// address window and the large-type choosers used with the remote control. The file-open
// windows implement this interface and register it with setFileOpenWindows().
#include <QString>

class FileOpenWindows {
 public:
  virtual ~FileOpenWindows() = default;

  // The player's open dialog: created, shown modally and freed. In open mode (true) the
  // chosen files replace or are played; otherwise added. The dialog adds to the playlist
  // itself and keeps the recent-folder list (TCore::RecentPaths, TCore::SaveRecentPaths).
  virtual void ShowOpenDialog(bool openMode) = 0;
  // True while the open dialog exists.
  virtual bool OpenDialogExists() const = 0;
  // Sets the open dialog's caption, only when it exists (folder scans report through it).
  virtual void SetOpenDialogCaption(const QString &text) = 0;
  // The simple open window (modal or brought to the front).
  virtual void ShowOpenWin() = 0;
  // The address window; adds the entered address to the playlist.
  virtual void ShowOpenURL() = 0;

  // The large-type open chooser; open while it exists.
  virtual bool OpenExDialogOpen() const = 0;
  virtual void ShowOpenExDialog() = 0;
  virtual void OpenExDriveUp() = 0;
  virtual void OpenExDriveDown() = 0;
  virtual void OpenExFileUp() = 0;
  virtual void OpenExFileDown() = 0;
  // Opens the selected item: enters a folder, or plays or adds a file.
  virtual void OpenExActivate() = 0;
  // Adds the selected file or folder to the playlist.
  virtual void OpenExAddToList() = 0;
  // Stores the last file and folder and closes the chooser.
  virtual void OpenExCancel() = 0;

  // The large-type subtitle chooser.
  virtual bool SubsExDialogOpen() const = 0;
  virtual void ShowSubsExDialog() = 0;
  virtual void SubsExDriveUp() = 0;
  virtual void SubsExDriveDown() = 0;
  virtual void SubsExFileUp() = 0;
  virtual void SubsExFileDown() = 0;
  // Enters the folder or loads the selected subtitle file.
  virtual void SubsExActivate() = 0;
  virtual void SubsExCancel() = 0;

  // The choosers' current-path labels show the player's progress marks while a file opens.
  virtual void SetChooserProgressText(const QString &text) = 0;

  // The drives form: made, shown modally and freed.
  virtual void ShowDrives() = 0;
  // The play history window: made on first use and kept, loaded and shown modally.
  virtual void ShowHistory() = 0;
  // Chosen entries that a run before left to be recorded in the play history once their keys
  // are read: read and recorded now (at the start).
  virtual void RecordPendingHistory() = 0;
};

// The registered file-open windows; nullptr until that subsystem registers them.
FileOpenWindows *fileOpenWindows();
void setFileOpenWindows(FileOpenWindows *windows);
