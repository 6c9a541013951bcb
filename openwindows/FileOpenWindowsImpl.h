#pragma once
// TFileOpenWindows: the player's file-open windows as the core and the command executor reach
// them (FileOpenWindows), over the core, the playlist and the main window (OpenWindowsHost).
// One instance for the process, registered by RegisterFileOpenWindows(); it keeps the address
// dialog and the process's internet access. GUI thread.
#include "core/FileOpenServices.h"
#include "core/NetAccess.h"

#include "openwindows/OpenWindowsHost.h"
#include "platform/LateResult.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TfrmOpenDialog;
class TfrOpenURL;
class TfrmOpenWin;
class TfrmHistory;
#include "openwindows/LargeChooser.h"

class TFileOpenWindows : public FileOpenWindows, public OpenWindowsHost {
 public:
  TFileOpenWindows();
  ~TFileOpenWindows() override;
  // The process's network access for the address dialog's proxy probe.
  void SetSharedInternet(std::function<qx::net::Internet *()> internet) { sharedInternet_ = std::move(internet); }

  // --- FileOpenWindows ---
  void ShowOpenDialog(bool openMode) override;
  bool OpenDialogExists() const override;
  void SetOpenDialogCaption(const QString &text) override;
  void ShowOpenWin() override;
  void ShowOpenURL() override;
  bool OpenExDialogOpen() const override { return !openEx_.isNull(); }
  void ShowOpenExDialog() override;
  void OpenExDriveUp() override;
  void OpenExDriveDown() override;
  void OpenExFileUp() override;
  void OpenExFileDown() override;
  void OpenExActivate() override;
  void OpenExAddToList() override;
  void OpenExCancel() override;
  bool SubsExDialogOpen() const override { return !subsEx_.isNull(); }
  void ShowSubsExDialog() override;
  void SubsExDriveUp() override;
  void SubsExDriveDown() override;
  void SubsExFileUp() override;
  void SubsExFileDown() override;
  void SubsExActivate() override;
  void SubsExCancel() override;
  void SetChooserProgressText(const QString &text) override;
  // The drives form (command 105): made, shown modally and freed.
  void ShowDrives() override;
  void ShowHistory() override;
  void RecordPendingHistory() override;

  // --- OpenWindowsHost ---
  CXMLPrefs *Prefs() override;
  QString DataDir() override;
  QStringList &RecentPaths() override;
  void SaveRecentPaths() override;
  void Alert(const QString &text) override;
  QWidget *MainWidget() override;
  int Count() override;
  void Clear() override;
  void AddFolder(const QString &folder, const QString &mask) override;
  void AddEntry(const QString &path) override;
  void AddList(const QStringList &paths, const QString &mask) override;
  void AddListThen(const QStringList &paths, const QString &mask, std::function<void()> then) override;
  void AddEntriesThen(const QStringList &paths, std::function<void()> then) override;
  void AddListAtEnd(const QStringList &paths) override;
  void PlayIndex(int index) override;
  bool Contains(const QString &path) override;
  int IndexOfPath(const QString &path) override;
  bool IsSubtitleFile(const QString &path) override;
  QString EntryPath(int index) override;
  int PlayingIndex() override;
  QStringList FilterTexts() override;
  bool ExtPrecise() override;
  // The keys are read through the media-read pool, kKeyReadsAtOnce at a time so that other
  // reads keep their turn; a read not back within kKeyGiveUpMs counts the file as unreadable (a
  // share that stopped answering) and the next one starts. A key read later still fills in the
  // listed entries of its file that have none.
  void SelectedEntryKeys(std::function<void(const EntryKeys &)> known) override;
  void KeysOf(const QStringList &paths, std::function<void(const EntryKeys &)> known) override;
  static constexpr int kKeyReadsAtOnce = 2;
  static constexpr int kKeyGiveUpMs = 30000;
  // Keys read are told at most this often (each telling writes the history once).
  static constexpr int kKeyTellMs = 1000;
  int GridCursor() override;
  void SetGridCursor(int row) override;
  void SelectOnlyInGrid(int row) override;
  QString CurrentFileName() override;
  void LoadExternalSubs(const QString &path) override;
  bool OpenMode() override;
  bool &ReplaceOnNextAdd() override;
  void SetPlayStartedByOpen() override;
  void PlayClick() override;
  QImage SkinPicture(const QString &ref) override;
  void SelectLastSubsStream() override;

 private:
  void showOpenURL();
  struct KeyRead;
  void startKeys(const std::shared_ptr<KeyRead> &read);
  void readKeys(const std::shared_ptr<KeyRead> &read);
  void keyRead(const std::shared_ptr<KeyRead> &read, const QString &path, const QString &key);
  void giveUpKey(const std::shared_ptr<KeyRead> &read, const QString &path);
  void tellKeys(KeyRead &read);

  QPointer<TfrmOpenDialog> openDialog_;
  QPointer<TfrOpenURL> openURL_;
  QPointer<TfrmOpenWin> openWin_;
  QPointer<TfrmHistory> history_;
  QPointer<TfrmChooserTV> openEx_, subsEx_;
  TChooserMemory openExMemory_, subsExMemory_;
  qx::net::Internet internet_;  // used when no process-wide one is given
  std::function<qx::net::Internet *()> sharedInternet_;
  QStringList noRecentPaths_;
  bool noReplaceMarker_ = false;
  // The key reads' steps run in this object's context; declared last, so they end first.
  std::unique_ptr<QObject> keyContext_;
  // No opens: every key read stays current, its key fills in what has none (keyRead).
  std::unique_ptr<qx::platform::TLateResults> keyReads_;
};

// Makes the process's file-open windows and registers them (setFileOpenWindows); the program
// body calls it once before the core object is created. `internet` gives the process's network
// access (whose proxy probe runs once per process); none: the windows keep their own.
void RegisterFileOpenWindows(std::function<qx::net::Internet *()> internet = {});
