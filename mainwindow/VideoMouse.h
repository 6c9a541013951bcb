#pragma once
// The mouse on the video panel: clicks become player commands ("Mouse.Left", "Mouse.Middle",
// "Mouse.Right", "Mouse.LeftDbl"); dragging moves the window, shifts or zooms the picture; and
// the six screen areas along the panel's edges (left, top and right bands, the bottom band,
// the left-top and right-top corners) show their frames when the pointer rests in them,
// change their value while dragged with the left button, jump to preset values on a double
// click and are stepped by the wheel (TestArea).
//
// Area geometry: each area is four layout texts ("n%" of the panel's extent, or pixels; a
// leading "-" counts from the right or bottom edge). Hovering and the wheel take the first
// area (1..6) holding the point, presses and double clicks the last.
//
// Nothing here sleeps: the pauses the frames needed are left to their own timers.
//
// Wiring by the main form: one instance over the form's TInputHost, TInputState, settings
// cache and area frames; the form's event filter hands it the press, move, release and
// double-click events of the video panel (and the moves of the control panel) with screen
// positions. GUI thread only.
#include "mainwindow/InputHost.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class COSDPanel;
class TMainSettingsCache;

// Screen areas are active when they are on and either full screen is on or they are not
// limited to full screen.
bool AreasActive(const TMainSettingsCache &settings, bool fullScreen);

// The edge a layout text stands for: from `nearEdge` (or `farEdge` for a leading "-") plus the
// pixels or the percentage of `extent`.
int AreaEdge(const QString &text, int nearEdge, int farEdge, int extent);

// The last point inside `area` on the straight way from `from` (inside) to `to`; `from` when
// `to` is inside too or `from` is not.
QPoint LastPointInside(const QRect &area, const QPoint &from, const QPoint &to);

struct TAreaHit {
  int area = 0;       // 0 none, 1..6
  int code = 0;       // 0, the band action 1..6, 11 seek, 12 zoom reset, 13 settings window
  int zoneKind = 0;   // zone lines of the frame (COSDPanel::Zones)
  bool hint = false;  // the frame is shown on hover
  QRect frame;        // the area's rectangle relative to the panel
  int hPercent = -1;  // pointer position in the area, 0..100 left to right
  int vPercent = -1;  // 0..100 bottom to top
};

// The areas and their settings.
class TScreenAreas {
 public:
  // `actions`: the values of "Mouse.Area.AreaLeft", "Mouse.Area.AreaTop", "Mouse.Area.AreaReight".
  TScreenAreas(const TMainSettingsCache &settings, const int actions[3]);
  // The first (or, with `last`, the last) area that is on and holds `p`, in panel coordinates
  // of a panel of `size`.
  TAreaHit Test(const QPoint &p, const QSize &size, bool last = false) const;
  // The rectangle of area `n` (1..6) in panel coordinates.
  QRect Rect(int n, const QSize &size) const;
  bool On(int n) const;

 private:
  const TMainSettingsCache &settings_;
  int actions_[3];
  QStringList texts_;
};

class TVideoMouse {
 public:
  struct Hooks {
    std::function<QRect()> panelRect;                 // the video panel on the screen
    std::function<QPoint()> framesOrigin;             // the frames' parent on the screen
    std::function<bool()> fullScreen;
    std::function<bool()> maximized;
    std::function<bool()> controlPanelVisible;
    std::function<QRect()> windowRect;                // the window on the screen
    std::function<void(const QPoint &)> moveWindow;   // top-left
    std::function<QRect()> workArea;                  // of the monitor holding the window
    std::function<void(const QPoint &)> contextMenu;  // the right-click menu at a screen point
    std::function<bool()> playListVisible;
    std::function<void()> showPlayList;
    std::function<void()> openAreaSettings;           // the mouse-area settings window
    std::function<void()> resetMouseHide;
  };

  TVideoMouse(TInputHost &host, TInputState &state, const TMainSettingsCache &settings, COSDPanel *frames,
              Hooks hooks);

  // Buttons: Qt::LeftButton, Qt::RightButton, Qt::MiddleButton; modifiers as Qt's.
  void Press(int button, int modifiers, const QPoint &global);
  void Move(int buttons, const QPoint &global, bool fromVideo);
  void Release(int button, const QPoint &global);
  void DoubleClick();

  // The area code under a screen point (for the wheel); 0 when none or areas are off.
  int TestArea(const QPoint &global);
  TAreaHit LastHit() const { return hit_; }
  int DragMode() const { return dragMode_; }
  int PressedArea() const { return pressedArea_; }

 private:
  TScreenAreas areas() const;
  TAreaHit hitAt(const QPoint &global, bool last) const;
  bool areasActive() const;
  void hoverFrames(const QPoint &global);
  void requestFrame(const QPoint &global);
  void hideFrames(const char *why);
  bool dragArea(const QPoint &global);
  void doubleClick(const QPoint &global);
  void leftDouble();
  void rightClick(const QPoint &global);
  void nextWheelMode();
  void moveWindow(const QPoint &global);
  void applySpeedRate(int rate);

  TInputHost &host_;
  TInputState &state_;
  const TMainSettingsCache &settings_;
  COSDPanel *frames_;
  Hooks hooks_;

  int dragMode_ = 0;
  bool doubleMark_ = false;
  QPoint press_, last_, windowAtPress_, framePoint_{-10000, -10000};
  int pressedArea_ = 0, framedArea_ = 0;
  TAreaHit hit_;
  int startVolume_ = 0, startB_ = 0, startC_ = 100, startS_ = 150, startRate_ = 10, startShift_ = 0;
  std::int64_t startPos_ = 0;
  int lastSeekX_ = -100000;
  bool buttonDown_[3] = {false, false, false};
};
