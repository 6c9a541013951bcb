#pragma once
// What the file-open windows use of the rest of the player: settings, the data folder, the
// recent-folder list, alerts, the playlist's add and play operations, the playlist grid's
// cursor, the loaded media and the main window's open-mode markers. The program implements it
// over the core, the playlist and the main window (FileOpenWindowsImpl); tests give a fake.
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class CXMLPrefs;
class QWidget;

class OpenWindowsHost {
 public:
  virtual ~OpenWindowsHost() = default;

  virtual CXMLPrefs *Prefs() = 0;
  // The data folder with a trailing "/".
  virtual QString DataDir() = 0;
  virtual QStringList &RecentPaths() = 0;
  virtual void SaveRecentPaths() = 0;
  virtual void Alert(const QString &text) = 0;
  // The main window (parent of the windows), may be null.
  virtual QWidget *MainWidget() = 0;

  // --- Playlist ---
  virtual int Count() = 0;
  virtual void Clear() = 0;
  // Adds a folder with its subfolders; `mask` selects the files directly in it.
  virtual void AddFolder(const QString &folder, const QString &mask) = 0;
  // Adds one file (playlist files expanded, type check on).
  virtual void AddEntry(const QString &path) = 0;
  // Adds names at the end; one name goes through the single-file add.
  virtual void AddList(const QStringList &paths, const QString &mask) = 0;
  // AddList, then `then` once the names are in: a list file among them is read on a worker
  // while the window answers, and `then` waits for its last entry.
  virtual void AddListThen(const QStringList &paths, const QString &mask, std::function<void()> then) = 0;
  // AddEntry for each path in turn, then `then`: a list file among them is read on a worker
  // while the window answers (its entries come where it stands), and `then` waits for the last.
  virtual void AddEntriesThen(const QStringList &paths, std::function<void()> then) = 0;
  // Adds names at the end, one name too (no single-file add and so no series search).
  virtual void AddListAtEnd(const QStringList &paths) = 0;
  virtual void PlayIndex(int index) = 0;
  virtual bool Contains(const QString &path) = 0;
  virtual int IndexOfPath(const QString &path) = 0;
  virtual bool IsSubtitleFile(const QString &path) = 0;
  virtual QString EntryPath(int index) = 0;
  virtual int PlayingIndex() = 0;
  // Mask / display-name pairs of the playlist's file-type filters.
  virtual QStringList FilterTexts() = 0;
  // Whether the choosers list only supported files ("PlayList.ExtPrecise").
  virtual bool ExtPrecise() = 0;
  // The playlist's selected entries with their media keys, given to `known`: those with a key at
  // once (before this returns), the others once their keys are read from the files off the
  // window's thread, in later calls. Every selected file is in one call, keyed or unreadable;
  // the last call has `last` set (the first, when no key is to be read).
  struct EntryKeys {
    std::vector<std::pair<QString, QString>> keyed;  // (full path, media key)
    QStringList unreadable;  // files whose key could not be read: gone, not a file, no answer
    QStringList waiting;     // files whose keys are still to be read after this call
    bool last = true;
  };
  virtual void SelectedEntryKeys(std::function<void(const EntryKeys &)> known) = 0;
  // The keys of `paths` read from the files as SelectedEntryKeys reads them, told to `known`.
  virtual void KeysOf(const QStringList &paths, std::function<void(const EntryKeys &)> known) {
    EntryKeys none;
    none.unreadable = paths;
    known(none);
  }

  // --- Grid, media, main window ---
  virtual int GridCursor() = 0;  // -1 none
  virtual void SetGridCursor(int row) = 0;
  // The playlist grid selects this row alone.
  virtual void SelectOnlyInGrid(int row) = 0;
  // Full path of the loaded media; empty when none.
  virtual QString CurrentFileName() = 0;
  virtual void LoadExternalSubs(const QString &path) = 0;
  // The open-mode markers: opened by the open-files command; the next add may clear the list;
  // an add started playback (so the command does not start it again).
  virtual bool OpenMode() = 0;
  virtual bool &ReplaceOnNextAdd() = 0;
  virtual void SetPlayStartedByOpen() = 0;
  virtual void PlayClick() = 0;
  // A picture area of the loaded skin (such as "Color.FOD_TV"); null when the skin has none.
  virtual QImage SkinPicture(const QString &ref) = 0;
  // Switches the playing film to its last subtitle stream (the one just loaded).
  virtual void SelectLastSubsStream() = 0;
};
