#pragma once
// Giving the keyboard back to a window of this program after another program's window had it.
class QWidget;

namespace qx::platform {

// Raises and activates `window` and gives it the keyboard focus. On X11 the focus request
// carries the server's current time: one stamped with the time of this program's last event
// (as Qt stamps it) is ignored by the server once another program's window took the focus
// since, which is the case right after a child program's window went away. GUI thread only.
void takeKeyboardFocus(QWidget *window);

}  // namespace qx::platform
