#pragma once
// What the X server knows about the user's idleness: the time after which it blanks or powers
// off the monitor, and how long no key or pointer input reached it; and the hold on the X
// server's own screen saver while a film plays.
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
  // Keeps the X server's screen saver (and its DPMS blanking) from starting while `suspend` is
  // true, and lets it start again when false (MIT-SCREEN-SAVER 1.1). The hold belongs to this
  // object's connection, so it also ends when the object or the program goes. False when the
  // server offers no such hold. Each call with `suspend` true (a file starts playing) also
  // resets the saver, as input would: one already on goes off, with or without the hold.
  bool suspendScreenSaver(bool suspend);

 private:
  _XDisplay *display_ = nullptr;
  bool hasIdleInfo_ = false;
  bool canSuspend_ = false;
  bool suspended_ = false;
};

}  // namespace qx::platform
