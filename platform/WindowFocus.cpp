/*
 * Raises and activates a window through Qt, then on X11 also asks the server itself for the focus.
 */
#include "platform/WindowFocus.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace qx::platform {

void takeKeyboardFocus(QWidget *window) {
  if (!window) return;
  window->raise();
  window->activateWindow();
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  // The X server answers a focus request for an unviewable window with an error.
  if (!connection || !window->isVisible()) return;
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
  xcb_flush(connection);
}

}  // namespace qx::platform
