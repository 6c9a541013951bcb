#pragma once
// What the command executor and the application logic use of windows that MainWindowServices
// does not describe: the subtitle windows, the main window's mode flags and tool windows, and
// the playlist grid. Each owner implements its interface; until it exists the commands that
// need it say so on the display and in the log (SayNotAvailableYet) and do nothing else.
//
//   - SubtitleWindows: registered by the subtitle subsystem (setSubtitleWindows).
//   - MainWindowExtras: implemented by the main window object itself (found from frMain).
//   - PlayGridServices: the main window's playlist grid (MainWindowExtras::Grid()).
#include <QRect>
#include <QString>

// The subtitle navigator and the subtitle display settings window.
class SubtitleWindows {
 public:
  virtual ~SubtitleWindows() = default;
  // The navigator: created when missing and shown without blocking; it initialises itself
  // once on its next activation when `reload` is set.
  virtual void ShowNavigator(bool reload) = 0;
  // The display settings window: shown modally (brought to the front when it exists), then
  // freed.
  virtual void ShowSettings() = 0;
};

SubtitleWindows *subtitleWindows();
void setSubtitleWindows(SubtitleWindows *windows);

// The main window's playlist grid.
class PlayGridServices {
 public:
  virtual ~PlayGridServices() = default;
  virtual int Cursor() const = 0;  // -1 none
  virtual void SetCursor(int row) = 0;
  virtual bool Visible() const = 0;
  // Plays the entry under the cursor.
  virtual void PlayCursor(bool restart) = 0;
  virtual void DeleteSelected() = 0;
  virtual void MoveSelectedUp() = 0;
  virtual void MoveSelectedDown() = 0;
  virtual void ScrollToCurrent() = 0;
  virtual void SetShowBookmarks(bool show) = 0;
  virtual bool ShowsBookmarks() const = 0;
  virtual void Repaint() = 0;
  virtual void TakeFocus() = 0;
};

// Main-window state and tool windows the commands set, swap and test.
class MainWindowExtras {
 public:
  virtual ~MainWindowExtras() = default;

  virtual PlayGridServices *Grid() = 0;

  // --- Mode flags ---
  bool VideoFillsForm = false;
  bool MinimalMode = false;
  bool PanelShownTemporarily = false;   // the control panel shows while hovered
  bool PlayListDockedFirst = false;     // the two playlist-docking flags swapped by 201
  bool PlayListDockedSecond = true;
  bool PlayListToggledByCommand = false;
  bool PanelOpenedByCommand = false;
  bool Maximized = false;
  bool StayOnTop = false;
  bool MinimizeByCommand = false;
  bool FullScreenPanelMarkA = false;    // the two full-screen panel markers
  bool FullScreenPanelMarkB = false;
  bool RememberedCPanelVisible = true;
  int FullScreenPlayListWidth = 0;
  int WindowedPlayListWidth = 0;
  // The window bounds before the first scale command (empty: none kept).
  QRect ScaleBounds;
  // Open-mode markers of the player's own open dialog.
  bool OpenModePlay = false;
  bool ReplaceOnNextAdd = false;
  bool AddedByDialog = false;

  // --- Window operations ---
  virtual void ToggleMinimalMode() = 0;
  virtual void RestoreSizableFrame() = 0;
  virtual int FormWidth() const = 0;
  virtual QRect Bounds() const = 0;
  virtual void SetBounds(const QRect &r) = 0;
  virtual void RaiseWindow() = 0;

  // --- Tool windows of the main window subsystem ---
  virtual void ClearMediaHistory() = 0;
  virtual void ShowDrivesWindow() = 0;
  virtual void ShowFilterGraph() = 0;
  virtual void ShowJumpToFile(const QString &caption) = 0;
  virtual void ShowCustomAspectWindow() = 0;
  virtual void ShowScheduler() = 0;
  // When the scheduler window shows: brings it to the front and returns true.
  virtual bool RaiseSchedulerIfShown() = 0;
  virtual void ShowAbout() = 0;
  // The shutdown countdown (modal, 30 s); DoShutdown performs it at once.
  virtual void ShowShutdownCountdown() = 0;
  virtual void DoShutdown() = 0;
  virtual bool AdvancedPlayListExists() const = 0;
  virtual int AdvancedPlayListSelectedIndex() const = 0;  // -1 none or hidden
  virtual void SetAdvancedPlayListVolume(int value) = 0;
  virtual void FlipAdvancedPlayListMute() = 0;
  virtual void FlipAdvancedPlayListShuffle() = 0;
};

// The main window's extras, nullptr when the window does not provide them.
MainWindowExtras *mainWindowExtras();
