#pragma once
// The player's taskbar button in minimise-to-tray mode 3: the main window carries the desktop's
// tool-window style, so the taskbar shows no button for it. On X11 this is the window's
// _NET_WM_STATE_SKIP_TASKBAR state, set before each mapping of the window (Qt keeps states it
// does not handle itself when it maps a window) and asked of the window manager for a window
// that is shown already, or that the toolkit made anew while showing it. Elsewhere it does
// nothing. GUI thread only.
#include <QObject>

class QWidget;

class TSkipTaskbar : public QObject {
 public:
  // Watches `window` (a top-level widget, its parent as QObject) from now on; a window visible
  // already gets the state at once, without being unmapped.
  explicit TSkipTaskbar(QWidget *window);
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *window_;
};
