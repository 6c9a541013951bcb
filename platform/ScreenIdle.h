#pragma once
// What the X server knows about the user's idleness: the time after which it blanks or powers
// off the monitor, and how long no key or pointer input reached it.
#include <optional>

struct _XDisplay;

namespace qx::platform {

class XScreenIdle {
 public:
  // Opens a connection of its own to $DISPLAY; without one every query answers "unknown".
  XScreenIdle();
  ~XScreenIdle();
  XScreenIdle(const XScreenIdle &) = delete;
  XScreenIdle &operator=(const XScreenIdle &) = delete;

  // Seconds until the server switches the monitor off: the DPMS "off" time-out where the
  // server has DPMS enabled with one, otherwise its screen saver time-out. 0 when none is set
  // or there is no X server.
  int monitorTimeOutSeconds();
  // Milliseconds since the last input anywhere on the display (MIT-SCREEN-SAVER extension);
  // empty without the extension or a server.
  std::optional<long long> idleMilliseconds();

 private:
  _XDisplay *display_ = nullptr;
  bool hasIdleInfo_ = false;
};

}  // namespace qx::platform
