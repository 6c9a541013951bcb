#pragma once
// Geometry of the main window as pure functions over rectangles and a monitor list: where
// the window goes at start and after a stop, where it goes when a file opens, the minimum
// sizes and the aspect rule while the user resizes it, the full-screen target, the scaled
// and fitted sizes, the panel toggle's shift near the taskbar, and the monitor queries.
//
// Rectangles are QRect; "right" and "bottom" in the comments are exclusive edges
// (x() + width(), y() + height()). A failing monitor query is an empty TMonitorList; every
// function states its fallback for it.
//
// Wiring by the main form: it gathers the inputs (cached settings, panel heights, the
// monitor list from SystemMonitors()) and applies the results:
//   PoseWindow(afterStop)   -> SetVideoRect(PoseWindow(in, monitors).videoRect)
//   SetVideoRect/GetVideoRect -> VideoRectToWindow / WindowToVideoRect
//   CenterForm              -> CenterFormTarget (a TCenterFormState member keeps the count)
//   the brand border's edge drag -> AdjustSizing; every programmatic resize -> AdjustCanResize
//   EnterFullScreen         -> FullScreenTarget;  LeaveFullScreen -> PlaylistWidthAfterFullScreen
//   ResizeScaled            -> ResizeScaledSize;  TogglePanels -> AdjustVideoRectForPanels
//   UpdateCaptionVisibility -> CaptionVisible;    ToggleMaximize -> MaximizeTarget
// ToggleMaximize from full screen: leave full screen first, then SaveNormalBounds of the
// restored window bounds, so the next 206 restores real bounds (never stale or zero ones).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <optional>

struct TMonitor {
  QRect bounds;  // the whole monitor
  QRect work;    // its work area (without panels and docks)
  bool primary = false;
};
using TMonitorList = QVector<TMonitor>;

// The monitors of the running system, in QGuiApplication::screens() order (empty when there
// is no screen).
TMonitorList SystemMonitors();
// The bounding rectangle of all monitors (empty for an empty list).
QRect VirtualDesktop(const TMonitorList &monitors);

// The monitor whose centre is nearest to the window's centre, the distance measured in
// fractions of each monitor's size; on a tie the first one wins. -1 for an empty list.
int NearestMonitor(const QRect &window, const TMonitorList &monitors);
// The first monitor that contains the point, -1 when none.
int MonitorAt(const QPoint &point, const TMonitorList &monitors);
// The primary monitor (the first when none is marked), -1 for an empty list.
int PrimaryMonitor(const TMonitorList &monitors);

// Video rectangle <-> window bounds: the window is the video rectangle with the visible
// caption above and the visible control panel below (pass 0 for a hidden one).
QRect VideoRectToWindow(const QRect &video, int captionHeight, int panelHeight);
QRect WindowToVideoRect(const QRect &window, int captionHeight, int panelHeight);

// The caption shows with the control panel, except always in a window with
// "FrontEnd.AlwaysWindowCaption" and never in full screen with "FrontEnd.NeverFullScrCaption".
bool CaptionVisible(bool panelVisible, bool fullScreen, bool alwaysWindowCaption,
                    bool neverFullScrCaption);

// ---- Start-up and after-stop placement ----
struct TPoseInputs {
  QSize defaultSize{615, 467};   // the default window size in use (video or audio pair)
  QRect saved{332, 272, 615, 368};  // "FrontEnd.Pos.*" as a rectangle
  int onStartMonitor = 0;        // 1-based, 0 = first
  bool alwaysPrimary = true;     // "OnStart.AlwaysPrMonitor"
  int onStartResize = 1;         // 0, 1, 2
  bool onStartCenter = true;
  bool afterStop = false;
  int captionHeight = 20;        // the skin caption's height
  int panelHeight = 99;          // the control panel's height
  QSize screen{1024, 768};       // the primary screen's size (used when the monitor query fails)
};
struct TPoseResult {
  QRect videoRect;
  bool showPanels = false;  // caption and control panel must be shown
  QStringList log;          // the "PosingWindow..." lines
};
TPoseResult PoseWindow(const TPoseInputs &in, const TMonitorList &monitors);

// ---- Placement after a file opened ----
struct TCenterFormInputs {
  int mode = 1;                // "OnOpen.Center" 0..5
  bool opening = false;        // called while a file opens
  bool centerExpert = false;   // "OnOpen.CenterExpert"
  bool onlyOneOpenFile = true; // "OnOpen.OnlyOneOpenFile"
  int posOpenFileOnly = 1;     // "OnOpen.PosOpenFileOnly"
  bool audioSkinInUse = false;
  bool audioPosEnable = false; // "OnOpen.AudioPosEnable"
  QPoint audioPos{350, 50};    // "OnOpen.AudioPosLeft" / "OnOpen.AudioPosTop"
};
struct TCenterFormState {
  int placedFiles = 0;  // files placed since the program started
};
// The window's new top-left, or nothing when it stays. `work` is the work area of the
// window's monitor (nothing: the query failed and the affected coordinates are 0).
std::optional<QPoint> CenterFormTarget(const TCenterFormInputs &in, TCenterFormState &state,
                                       const QRect &window, const std::optional<QRect> &work);

// ---- Tool windows ----
// Where a tool window of `size` that changes the picture goes, so that it hides as little of
// `picture` as the monitor's `work` area allows: right of the main `window`, left of it, below
// it, above it, each moved inside `work`; the first of these that covers the least of the
// picture wins. Nothing when the work area is empty or smaller than the tool window.
std::optional<QPoint> ToolWindowPlace(const QRect &window, const QRect &picture, const QSize &size,
                                      const QRect &work);
// The top-left that puts the whole of `frame` (a window with its window manager's borders and
// title bar) inside `work`; where `frame` does not fit, its top-left edge stays inside.
QPoint FrameInside(const QRect &frame, const QRect &work);

// ---- Sizing ----
// Windows sizing edges.
enum TSizingEdge : int {
  edgeLeft = 1, edgeRight = 2, edgeTop = 3, edgeTopLeft = 4, edgeTopRight = 5,
  edgeBottom = 6, edgeBottomLeft = 7, edgeBottomRight = 8
};
// Top, top-right and bottom make the height drive the aspect rule; every other edge the width.
bool HeightDrives(int edge);

struct TSizingState {
  bool playlistVisible = false;
  int playlistWidth = 160;
  int playlistBottomHeight = 48;
  bool captionVisible = true;
  int captionHeight = 20;
  bool panelVisible = true;
  int panelHeight = 99;
  int panelMinWidth = 430;
  bool audioSkin = false;   // the audio skin is in use
  int deltaH170 = 170;      // "Zarar.Size.DeltaH170"
  int deltaH220 = 220;      // "Zarar.Size.DeltaH220"
};
struct TSizingResult {
  QRect rect;
  int playlistWidth = -1;  // a new playlist width (audio skin), -1 unchanged
};
// The edge-drag rule: each minimum moves the edge being dragged (left edges for 1, 4, 7,
// top edges for 3, 4, 5), so the opposite edge stays fixed.
TSizingResult AdjustSizing(int edge, const QRect &proposed, const TSizingState &s);

struct TCanResizeInputs {
  QSize proposed;
  bool fullScreen = false, resizeInProgress = false, leavingFullScreen = false, hasPrefs = true;
  // Snap: the left button was not pressed on the control panel and the caption is hidden.
  bool leftPressedOnPanel = false;
  int windowTop = 0;
  bool snapRequest = false;
  // Aspect rule.
  bool aspectVF = false, aspectVFPList = false, playerActive = false;
  QSize videoSize;
  bool heightDrives = false;
  // Panels.
  bool playlistVisible = false;
  int playlistWidth = 160, playlistBottomHeight = 48;
  bool captionVisible = true;
  int captionHeight = 20;
  bool panelVisible = true;
  int panelHeight = 99, panelMinWidth = 430;
  bool minAudioList = false, hasDShow = false, hasVideo = true;
  // Monitor limit.
  std::optional<QRect> monitor;  // the window's monitor; nothing: the query failed
  int monitorCount = 1;
  int monitorForFullScr = 0;     // "Video.MonitorForFullScr" as stored
  bool disableCheckSize = false;
};
struct TCanResizeResult {
  QSize size;
  bool snapToTop = false;  // the window's top goes to 0 (the snap request was used)
};
TCanResizeResult AdjustCanResize(const TCanResizeInputs &in);

// ---- Window modes ----
// Full-screen target: "Video.MonitorForFullScr" (1-based, 0 = the window's own monitor);
// with fewer than two monitors the virtual desktop; a target whose top-left lies on no
// monitor falls back to the window's monitor, then the first monitor.
QRect FullScreenTarget(const TMonitorList &monitors, int windowMonitor, int monitorForFullScr,
                       QStringList *log = nullptr);

// The playlist width when full screen ends: the windowed width when 200 pixels remain for the
// video; else window width - 200 (window wider than 200); the audio skin: window width - 15.
int PlaylistWidthAfterFullScreen(int windowWidth, int windowedWidth, bool audioSkinPlaylist);

// The work area of the monitor nearest to the window (the maximised bounds); nothing when
// the query failed.
std::optional<QRect> MaximizeTarget(const QRect &window, const TMonitorList &monitors);

struct TScaledInputs {
  int percent = -1;            // -1: the fitted default size
  QSize video;                 // the native video size
  QSize margins;               // window size minus video panel size
  bool applyMaxLimits = true;  // false when called outside file opening with CenterExpert
  int maxWidth = 0, maxHeight = 0;  // "OnOpen.MaxWidthResize" / "OnOpen.MaxHeightResize"
  bool limitToWork = true;     // "OnOpen.ResizeMaxInDesktop" or "FrontEnd.DoNotAcrossWorkArea"
  std::optional<QRect> work;   // the window's monitor's work area
  std::optional<QRect> monitor;  // the window's monitor
};
// The window size for ResizeScaled. A failed work-area query counts as 800 wide and 600 high.
QSize ResizeScaledSize(const TScaledInputs &in);

// Remembered shift of the panel toggle near the bottom of the work area.
struct TCompactShift {
  bool on = false;
  QRect remembered;
};
struct TPanelToggleInputs {
  bool showing = true;
  QRect video;                  // the video rectangle before the toggle
  int panelHeight = 99, captionHeight = 20;
  std::optional<QRect> work;    // the window's monitor's work area
  bool aspectVF = false, alwaysWindowCaption = false, maximized = false;
  bool captionVisibleAfter = true, panelVisibleAfter = true;  // for the maximised case
};
// The video rectangle after the panels were shown or hidden in a window. Updates the
// compact shift; raises `snapRequest` when the top had to move below the caption.
QRect AdjustVideoRectForPanels(const TPanelToggleInputs &in, TCompactShift &shift, bool &snapRequest);
