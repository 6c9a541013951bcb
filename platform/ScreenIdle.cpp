/*
 * Queries idle time and blanking time-outs and holds off the screen saver over one private Xlib
 * connection. The constructor opens it and records what the server supports; the other methods
 * check those results before calling Xlib. The remembered suspension state keeps suspend and
 * resume requests paired, up to the destructor.
 */
#include "platform/ScreenIdle.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>

namespace qx::platform {

XScreenIdle::XScreenIdle() {
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  display_ = XOpenDisplay(name);
  if (!display_) return;
  int event = 0, error = 0;
  hasIdleInfo_ = XScreenSaverQueryExtension(display_, &event, &error);
  int major = 0, minor = 0;
  // Suspending needs extension version 1.1: 1.0 fails this test, 1.1 and 2.0 pass.
  canSuspend_ = hasIdleInfo_ && XScreenSaverQueryVersion(display_, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 1));
}

XScreenIdle::~XScreenIdle() {
  if (display_) {
    if (suspended_) suspendScreenSaver(false);
    XCloseDisplay(display_);
  }
}

bool XScreenIdle::suspendScreenSaver(bool suspend) {
  if (!display_) return false;
  // The hold only keeps a saver from starting; one that is on already stays on without this.
  if (suspend) {
    XResetScreenSaver(display_);
    // No reply is awaited, so without the flush the reset could sit in Xlib's buffer.
    XFlush(display_);
  }
  if (!canSuspend_) return false;
  // The server counts a client's suspensions: one call per change.
  if (suspend == suspended_) return true;
  XScreenSaverSuspend(display_, suspend ? True : False);
  XFlush(display_);
  suspended_ = suspend;
  return true;
}

int XScreenIdle::monitorTimeOutSeconds() {
  if (!display_) return 0;
  int event = 0, error = 0;
  if (DPMSQueryExtension(display_, &event, &error) && DPMSCapable(display_)) {
    CARD16 level = 0;
    BOOL enabled = False;
    CARD16 standby = 0, suspend = 0, off = 0;
    // An off time-out of 0 means DPMS never powers off, so the saver's time-out below answers
    // instead.
    if (DPMSInfo(display_, &level, &enabled) && enabled &&
        DPMSGetTimeouts(display_, &standby, &suspend, &off) && off > 0)
      return off;
  }
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
  return timeout > 0 ? timeout : 0;
}

std::optional<long long> XScreenIdle::idleMilliseconds() {
  if (!display_ || !hasIdleInfo_) return std::nullopt;
  XScreenSaverInfo *info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<long long> idle;
  // A failed query leaves the result empty, and info is freed either way.
  if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info)) idle = info->idle;
  XFree(info);
  return idle;
}

}  // namespace qx::platform
