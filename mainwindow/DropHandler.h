#pragma once
// TDropHandler: files dropped on the main window. Depending on where they land (video panel,
// playlist panel, control panel), what they are and what plays, a drop loads an external
// subtitle or audio track into the playing media, or adds the paths to the playlist
// (replacing it, inserting at a chosen place, or starting the first of them). On the playlist
// panel the drop-position menu (pmDragToPL) can ask where to insert.
//
// The handler first works out what the drop does and only then clears the playlist, so a drop
// that only loads a subtitle or audio track never loses the playlist. Paths have no length
// limit.
//
// Wiring by the main form: a member TDropHandler built over a TPlayListDropAdapter (the
// playlist), a TDropEnvironment implemented by the form (player, buttons, settings) and a
// TDragToPLMenu (the form's pmDragToPL). dragEnterEvent accepts when DroppedPaths() is not
// empty; dropEvent:
//   TDropMarks m{QCursor::pos(), videoPanel visible && hit, pnPlayList visible && hit,
//                pnControl visible && hit};
//   handler_.HandleDrop(DroppedPaths(event->mimeData()), m);
// setAcceptDrops(true) at Initialize and again when full screen ends.
#include "mainwindow/DroppedPaths.h"

#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

class CXMLPrefs;
class TPlayList;
class QWidget;
class QMenu;

// What a drop needs of the playlist.
class TDropPlaylist {
 public:
  virtual ~TDropPlaylist() = default;
  // Kind by the file-type table: 0 playlist file, 2 video, 3 audio, others not media.
  virtual int FileKind(const QString &path) const = 0;
  virtual bool IsSubtitleFile(const QString &path) const = 0;
  // The fixed-list audio test (used for track drops).
  virtual bool IsAudioFile(const QString &path) const = 0;
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  // place: -1 single add at the end, 0 after the grid cursor, 1 end, 2 start.
  virtual void AddList(const QStringList &paths, int place) = 0;
  // AddList, then `then` once: when the add is done, or, where a list file is read on a worker
  // thread, as soon as the first entry the add placed is in (the rest follows while the window
  // answers).
  virtual void AddListThen(const QStringList &paths, int place, std::function<void()> then) {
    AddList(paths, place);
    then();
  }
  virtual int IndexOfPath(const QString &path) const = 0;
  virtual void PlayIndex(int index) = 0;
  virtual int PlayingIndex() const = 0;
  virtual void SetCurrentIndex(int index) = 0;
};

// The real playlist.
class TPlayListDropAdapter : public TDropPlaylist {
 public:
  explicit TPlayListDropAdapter(TPlayList &list) : list_(list) {}
  int FileKind(const QString &path) const override;
  bool IsSubtitleFile(const QString &path) const override;
  bool IsAudioFile(const QString &path) const override;
  int Count() const override;
  void Clear() override;
  void AddList(const QStringList &paths, int place) override;
  // Paths with a list file among them, or dropped while a background add runs, are added as
  // the command line's are: a list is read and parsed on a worker thread and its entries come
  // in slices with the progress on the display; the adds join in the order they came.
  void AddListThen(const QStringList &paths, int place, std::function<void()> then) override;
  int IndexOfPath(const QString &path) const override;
  void PlayIndex(int index) override;
  int PlayingIndex() const override;
  void SetCurrentIndex(int index) override;

 private:
  TPlayList &list_;
};

// What a drop needs of the window and the player.
class TDropEnvironment {
 public:
  virtual ~TDropEnvironment() = default;
  virtual CXMLPrefs *Prefs() = 0;
  // The loaded media file; empty when none.
  virtual QString CurrentFileName() = 0;
  virtual bool HasVideo() = 0;
  virtual void LoadExternalAudio(const QString &path) = 0;
  virtual void LoadExternalSubs(const QString &path) = 0;
  virtual int AudioStreamCount() = 0;
  virtual void SetAudioStream(int index) = 0;
  // The built-in playlist button (slot 8) is latched.
  virtual bool PlaylistButtonDown() = 0;
  // Lets pending events run (a chosen menu item's handler) after the menu.
  virtual void ProcessEvents() = 0;
  virtual void Log(const QString &text);
};

// The drop-position menu: shows itself at a screen point and returns when it closed; a chosen
// item has stored "Playlist.DragToPL" by then.
class TDropMenu {
 public:
  virtual ~TDropMenu() = default;
  virtual void Popup(const QPoint &at) = 0;
};

// pmDragToPL: "Add to current pos", "Add to pl end", "Add to pl start", a separator and the
// check item "Do not ask anymore" (which stores the opposite of its mark as
// "Playlist.AskOnDropFiles" and shows the menu again at the same place).
class TDragToPLMenu : public TDropMenu {
 public:
  TDragToPLMenu(QWidget *parent, CXMLPrefs *prefs);
  ~TDragToPLMenu() override;
  void Popup(const QPoint &at) override;
  QMenu *Menu() const { return menu_; }

 private:
  void onAboutToShow();
  QMenu *menu_;
  CXMLPrefs *prefs_;
  QPoint at_;
};

// Where a drop landed (screen position and the hit panels).
struct TDropMarks {
  QPoint at;
  bool onVideo = false;
  bool onPlaylist = false;
  bool onControl = false;
};

// What HandleDrop did, for the log and tests.
enum class TDropOutcome {
  Nothing, ExternalAudio, ExternalSubs, AddedToPlaylist, ReplacedPlaylist
};

class TDropHandler {
 public:
  TDropHandler(TDropPlaylist &list, TDropEnvironment &env, TDropMenu *menu)
      : list_(list), env_(env), menu_(menu) {}
  TDropOutcome HandleDrop(const QStringList &paths, const TDropMarks &marks);

 private:
  TDropPlaylist &list_;
  TDropEnvironment &env_;
  TDropMenu *menu_;
};
