#pragma once
// What the playlist needs of the rest of the player: settings, the main window's state and
// buttons, messages, commands, and the player of the current entry. The program gives the
// playlist an implementation over the core and the main window; tests give their own.
#include "platform/UserFiles.h"

#include <QFileInfo>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class CXMLPrefs;
class TMediaInfoSource;

// The player of the current entry as the playlist drives it.
class PlaylistPlayer {
 public:
  virtual ~PlaylistPlayer() = default;
  // Opens the file (with its remembered settings); true when it is loaded afterwards.
  virtual bool PlayFile(const QString &path) = 0;
  // The start played the file it opened (its own play, no input of the user's): a result of the
  // open that comes late treats that play as part of the open.
  virtual void PlayedAfterOpen() = 0;
  // Whether the file of an entry to play is gone, asked before it is played. A player that asks
  // that itself in its open (off the window's thread, where a share that stopped answering would
  // hold the question) answers false here.
  // A file that does not answer is not taken for gone (its open tells how it stands).
  virtual bool FileGone(const QString &path) { return !qx::platform::UserFileExists(path).value_or(true); }
  // Closes the loaded file (saving its per-file settings).
  virtual void CloseMedia() = 0;
  // Stops the engine's media without closing the entry.
  virtual void StopMedia() = 0;
  virtual void SaveMediaSettings() = 0;
  virtual std::int64_t GetMediaDuration() = 0;
  virtual std::int64_t GetPosition() = 0;
  virtual void SetPosition(std::int64_t ms) = 0;
  virtual bool HasVideo() = 0;
  // Chapters of title 0 as (time in ms, name).
  struct Chapter {
    std::int64_t time = 0;
    QString name;
  };
  virtual QVector<Chapter> Chapters() = 0;
  // Hands a subtitle file to the playing media.
  virtual void LoadExternalSubs(const QString &path) = 0;
  // The renderer library's media information, key by key, for any thread (one reading at a
  // time: Open to Close); null when there is none.
  virtual std::shared_ptr<TMediaInfoSource> MediaInfoSource() = 0;
  // The engine's current audio stream (0-based), -1 when none.
  virtual int AudioStreamIndex() = 0;
  // Name of the Blu-ray playlist playing now; empty when no Blu-ray medium is loaded.
  virtual QString BluRayPlaylistName() = 0;
  // At the end of a Blu-ray playlist: plays the disc's next playlist when there is one to go
  // on with; false when the medium is not a Blu-ray disc or nothing follows.
  virtual bool SwitchToNextDiscPlaylist() = 0;
  // The engine places the picture anew in its window (after the window changed size).
  virtual void UpdateVideoPosition() = 0;
};

class PlaylistHost {
 public:
  virtual ~PlaylistHost() = default;
  virtual CXMLPrefs *Prefs() = 0;  // may be null
  // The loaded media file; empty when nothing is loaded.
  virtual QString CurrentFileName() = 0;
  // The main window's player state (1 playing, 3 paused, 4 speed play).
  virtual int PlayerState() = 0;
  virtual void Alert(const QString &text) = 0;
  virtual void ShowOSD(const QString &text) = 0;
  // Runs a command at once (TCore.ExecuteCommand).
  virtual void ExecuteCommandNow(int id) = 0;
  // Runs a command through the command table (sent to the main window).
  virtual void ExecuteCommand(int id) = 0;
  virtual void SetModelInt(const QString &name, int value) = 0;
  virtual bool ButtonEnabled(int slot) = 0;
  virtual void SetButtonEnabled(int slot, bool enabled) = 0;
  virtual bool ButtonDown(int slot) = 0;
  virtual void SetButtonDown(int slot, bool down) = 0;
  virtual void UpdatePrevNextButtons() = 0;
  virtual void UpdateCaption(const QString &text) = 0;
  virtual void AlertFileIsBroken(const QString &path) = 0;
  virtual void RequestMissingCheck() = 0;
  virtual void MainPlay() = 0;
  virtual void MainPause() = 0;
  // The playlist grid's cursor row (-1 none).
  virtual int GridCursor() = 0;
  virtual void SetGridCursor(int row) = 0;
  // The playlist grid brings the playing entry into view and puts its cursor on it.
  virtual void ScrollGridToCurrent() = 0;
  // The advanced playlist window, when it exists, selects the playing entry.
  virtual void RefreshAdvancedPlayList() = 0;
  // The playlist grid selects this entry alone.
  virtual void SelectOnlyInGrid(int index) = 0;
  // The caption of the file-open dialog, only while that dialog exists.
  virtual void SetOpenDialogCaption(const QString &text) = 0;
  // Lets pending events run during long additions.
  virtual void ProcessEvents() = 0;
  // False only while the core reads the kept playlist at start.
  virtual bool StartupPlaylistLoaded() = 0;
  virtual void Log(const QString &text) = 0;
  virtual QString Translate(const QString &key) = 0;
  // When the scheduler window shows: brings it to the front and returns true (clearing and
  // deleting then leave the list as it is).
  virtual bool RaiseSchedulerWindow() = 0;
};
