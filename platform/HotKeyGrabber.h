#pragma once
// System-wide hot keys: chords that reach this program while another program has the keyboard
// focus. On X11 each chord is a passive key grab on the root window, taken four times (plain,
// with CapsLock, with NumLock, with both) so the lock keys do not hide it; presses arrive
// through Qt's native event filter. Without an X11 display (pure Wayland, Qt's offscreen or
// minimal platform) there is no grabber at all.
//
// GUI thread only. Every grab is released when the grabber is destroyed.
#include <functional>
#include <memory>

namespace qx::platform {

// Modifier bits of a hot key, as the chords store them.
enum HotKeyModifier : int { hkAlt = 1, hkControl = 2, hkShift = 4 };

class HotKeyGrabber {
 public:
  enum class Result {
    Grabbed,    // the chord now reaches this program
    NoSuchKey,  // the key code has no key on this keyboard (or no X key symbol)
    Taken,      // another program holds the chord (the X server refused the grab)
  };
  virtual ~HotKeyGrabber() = default;
  // Grabs the chord (a Windows virtual-key code and hkAlt | hkControl | hkShift); a press of
  // it calls Pressed(id). Several grabs may share one chord or one id.
  virtual Result Grab(int id, int virtualKey, int modifiers) = 0;
  // Called on the GUI thread for each press (auto-repeat included) of a grabbed chord.
  std::function<void(int id)> Pressed;
};

// The grabber of the X11 display the application runs on; nullptr when there is none.
std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber();

// The X key symbol of a Windows virtual-key code (0 when the code has none): the one table
// between the chords' key codes and X11's keys.
unsigned x11KeySymOfVk(int virtualKey);

}  // namespace qx::platform
