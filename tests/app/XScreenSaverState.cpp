/*
 * Asks the X server for its screen saver's state and idle time over a connection opened and closed
 * within the one call, and returns an empty optional when any step fails.
 */
#include "XScreenSaverState.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace xsaver {

std::optional<Info> query() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<Info> result;
  int event = 0, error = 0;
  if (XScreenSaverQueryExtension(display, &event, &error)) {
    if (XScreenSaverInfo *info = XScreenSaverAllocInfo()) {
      if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        Info out;
        // Any state other than on or off becomes Disabled.
        out.state = info->state == ScreenSaverOn ? State::On : info->state == ScreenSaverOff ? State::Off : State::Disabled;
        out.idleMs = static_cast<long long>(info->idle);
        result = out;
      }
      XFree(info);
    }
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace xsaver
