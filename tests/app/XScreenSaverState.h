#pragma once
// The X server's own screen saver as the MIT-SCREEN-SAVER extension reports it, asked over a
// connection of the test's own to $DISPLAY (Xlib stays inside XScreenSaverState.cpp).
#include <optional>

namespace xsaver {

enum class State { Off, On, Disabled };

struct Info {
  State state = State::Off;
  long long idleMs = 0;  // since the last key or pointer input anywhere on the display
};

// Empty without a display or the extension.
std::optional<Info> query();

}  // namespace xsaver
