#pragma once
// The mouse on the main window's control panel (pnControl and its button rows), its playlist
// panel and its playlist grid: window drags with sticky screen edges, the middle button (full
// screen, the playlist, the wide playlist), the position text's double click (elapsed or
// remaining time), the right button (the playlist extension column, hiding the playlist, the
// playlist hints).
//
// The main window owns one and passes it the events of those widgets; what it changes of the
// window goes through Hooks. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class CXMLPrefs;
class TMainSettingsCache;
class QEvent;
class QMouseEvent;
class QWidget;

// Where a window dragged to `proposed` lands. With `sticky`, an edge closer than `snap` pixels
// to the same edge of `work` jumps onto it (left, top, right, bottom, each test on what the
// previous left); with `noCross` as well, an edge beyond the area is pulled onto it; with only
// `noCross`, the window is kept inside the area. Neither: `proposed`.
QPoint DraggedWindowPosition(QPoint proposed, QSize size, const QRect &work, int snap, bool sticky,
                             bool noCross);

class TPanelMouse {
 public:
  struct Hooks {
    std::function<QWidget *()> window;
    std::function<CXMLPrefs *()> prefs;
    // The full-screen button is latched or the window is maximised: no drag.
    std::function<bool()> noDrag;
    // The work area of the monitor nearest to the window (empty when unknown) and the width
    // of the screen that sets the snap distance.
    std::function<QRect()> workArea;
    std::function<int()> screenWidth;
    std::function<void(int command)> execute;
    std::function<void()> hidePlayList;
    std::function<void()> repaintGrid;
    // Where the skin put its position text, in the control panel's coordinates.
    std::function<QRect()> posTextRect;
    // The window's settings cache (read and flipped by the handlers).
    TMainSettingsCache *settings = nullptr;
    std::function<void()> resetMouseHide;
    // The playlist panel's width and the window's, and full screen.
    std::function<int()> playListWidth;
    std::function<void(int)> setPlayListWidth;
    std::function<int()> windowWidth;
    std::function<bool()> fullScreen;
    std::function<int()> minPlayListWidth;
    // For the audio-list mode of the wide playlist: the panel is shown, the open media has
    // video, the audio skin is the current one, the loaded file (empty when none) and the
    // playlist's audio masks ("*.mp3;*.ogg;...").
    std::function<bool()> playListVisible;
    std::function<bool()> hasVideo;
    std::function<bool()> audioSkin;
    std::function<QString()> loadedFile;
    std::function<QString()> audioMasks;
  };

  explicit TPanelMouse(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Events of pnControl, pnStandard and pnAdvanced (`panel` is the one they reached first).
  // Never consumes them.
  void ControlPanelEvent(QWidget *panel, QEvent *e);
  // Events of the playlist panel outside its grid.
  void PlayListPanelEvent(QEvent *e);
  // The grid's press and release, run before the grid's own handling. A release that
  // toggled the hints returns true (nothing else answers it).
  void GridMouseDown(QMouseEvent *e);
  bool GridMouseUp(QMouseEvent *e);

  // The window drag that a press started (on the control panel, the playlist panel or below
  // the grid's rows).
  void StartDrag(const QPoint &global);
  bool Dragging() const { return dragging_; }
  void DragTo(const QPoint &global);
  void EndDrag() { dragging_ = false; }

  bool WidePlayList() const { return wide_; }

 private:
  void toggleWide();

  Hooks hooks_;
  bool dragging_ = false;
  QPoint dragStart_, dragOrigin_;
  bool dblClickMark_ = false;
  bool gridPressed_ = false;
  bool wide_ = false;
  int savedWidth_ = 0;
};
