#include "platform/HotKeyGrabber.h"
#include "platform/VirtualKeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace qx::platform {
namespace {

struct VkSym {
  int vk;
  unsigned keysym;
};

// Windows virtual-key codes and their X key symbols (US layout for the punctuation keys).
// Letters and digits are computed below.
const VkSym kSyms[] = {
    {0x08, 0xff08},      // BackSpace
    {0x09, 0xff09},      // Tab
    {0x0C, 0xff0b},      // Clear
    {0x0D, 0xff0d},      // Return
    {0x13, 0xff13},      // Pause
    {0x14, 0xffe5},      // Caps_Lock
    {0x1B, 0xff1b},      // Escape
    {0x20, 0x0020},      // space
    {0x21, 0xff55},      // Prior (Page Up)
    {0x22, 0xff56},      // Next (Page Down)
    {0x23, 0xff57},      // End
    {0x24, 0xff50},      // Home
    {0x25, 0xff51},      // Left
    {0x26, 0xff52},      // Up
    {0x27, 0xff53},      // Right
    {0x28, 0xff54},      // Down
    {0x29, 0xff60},      // Select
    {0x2A, 0xff61},      // Print
    {0x2B, 0xff62},      // Execute
    {0x2C, 0xff61},      // Print (the print-screen key)
    {0x2D, 0xff63},      // Insert
    {0x2E, 0xffff},      // Delete
    {0x2F, 0xff6a},      // Help
    {0x5B, 0xffeb},      // Super_L
    {0x5C, 0xffec},      // Super_R
    {0x5D, 0xff67},      // Menu
    {0x5F, 0x1008ff2f},  // XF86Sleep
    {0x6A, 0xffaa},      // KP_Multiply
    {0x6B, 0xffab},      // KP_Add
    {0x6C, 0xffac},      // KP_Separator
    {0x6D, 0xffad},      // KP_Subtract
    {0x6E, 0xffae},      // KP_Decimal
    {0x6F, 0xffaf},      // KP_Divide
    {0x90, 0xff7f},      // Num_Lock
    {0x91, 0xff14},      // Scroll_Lock
    {0xA6, 0x1008ff26},  // XF86Back
    {0xA7, 0x1008ff27},  // XF86Forward
    {0xA9, 0x1008ff28},  // XF86Stop
    {0xAA, 0x1008ff1b},  // XF86Search
    {0xAB, 0x1008ff30},  // XF86Favorites
    {0xAC, 0x1008ff18},  // XF86HomePage
    {0xAD, 0x1008ff12},  // XF86AudioMute
    {0xAE, 0x1008ff11},  // XF86AudioLowerVolume
    {0xAF, 0x1008ff13},  // XF86AudioRaiseVolume
    {0xB0, 0x1008ff17},  // XF86AudioNext
    {0xB1, 0x1008ff16},  // XF86AudioPrev
    {0xB2, 0x1008ff15},  // XF86AudioStop
    {0xB3, 0x1008ff14},  // XF86AudioPlay
    {0xB4, 0x1008ff19},  // XF86Mail
    {0xB6, 0x1008ff33},  // XF86MyComputer
    {0xB7, 0x1008ff1d},  // XF86Calculator
    {0xBA, 0x003b},      // semicolon
    {0xBB, 0x003d},      // equal
    {0xBC, 0x002c},      // comma
    {0xBD, 0x002d},      // minus
    {0xBE, 0x002e},      // period
    {0xBF, 0x002f},      // slash
    {0xC0, 0x0060},      // grave
    {0xDB, 0x005b},      // bracketleft
    {0xDC, 0x005c},      // backslash
    {0xDD, 0x005d},      // bracketright
    {0xDE, 0x0027},      // apostrophe
    {0xE2, 0x003c},      // less (the extra key of European keyboards)
};

// X modifier masks.
constexpr std::uint16_t kShiftMask = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kLockMask = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kControlMask = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kAltMask = XCB_MOD_MASK_1;
constexpr std::uint16_t kNumLockMask = XCB_MOD_MASK_2;
constexpr std::uint16_t kLockVariants[] = {0, kLockMask, kNumLockMask, kLockMask | kNumLockMask};
constexpr std::uint8_t kBadAccess = 10;

std::uint16_t xModifiers(int modifiers) {
  std::uint16_t m = 0;
  if (modifiers & hkAlt) m |= kAltMask;
  if (modifiers & hkControl) m |= kControlMask;
  if (modifiers & hkShift) m |= kShiftMask;
  return m;
}

class X11HotKeyGrabber final : public HotKeyGrabber, public QAbstractNativeEventFilter {
 public:
  X11HotKeyGrabber(xcb_connection_t *connection, xcb_window_t root) : connection_(connection), root_(root) {
    qGuiApp->installNativeEventFilter(this);
  }
  ~X11HotKeyGrabber() override {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    for (const Held &g : grabs_)
      for (std::uint16_t lock : kLockVariants) xcb_ungrab_key(connection_, g.keycode, root_, g.mods | lock);
    xcb_flush(connection_);
  }

  Result Grab(int id, int virtualKey, int modifiers) override {
    QList<xcb_keycode_t> codes = keycodesOf(x11KeySymOfVk(virtualKey));
    // A layout without Latin letters (Russian alone) has no key for the letter's symbol: the
    // chord is grabbed on the key at the letter's place, which is where Windows finds it.
    if (codes.isEmpty())
      if (const quint32 code = scanCodeOfVk(virtualKey); code > 0 && code < 256) codes << xcb_keycode_t(code);
    if (codes.isEmpty()) return Result::NoSuchKey;
    const std::uint16_t mods = xModifiers(modifiers);
    bool taken = false;
    for (xcb_keycode_t code : codes) {
      // A chord this grabber holds already answers to both ids.
      bool held = false;
      for (const Held &g : grabs_) held = held || (g.keycode == code && g.mods == mods);
      if (!held) {
        bool refused = false;
        for (std::uint16_t lock : kLockVariants) {
          const xcb_void_cookie_t c = xcb_grab_key_checked(connection_, 1, root_, mods | lock, code,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
          if (xcb_generic_error_t *e = xcb_request_check(connection_, c)) {
            refused = refused || e->error_code == kBadAccess;
            std::free(e);
          }
        }
        if (refused) {
          // Release the variants that were granted: the chord is another program's.
          for (std::uint16_t lock : kLockVariants) xcb_ungrab_key(connection_, code, root_, mods | lock);
          taken = true;
          continue;
        }
      }
      grabs_ << Held{id, code, mods};
    }
    xcb_flush(connection_);
    return taken ? Result::Taken : Result::Grabbed;
  }

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
    if (eventType != "xcb_generic_event_t") return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != root_) return false;
    const std::uint16_t mods = press->state & (kShiftMask | kControlMask | kAltMask);
    QList<int> ids;
    for (const Held &g : grabs_)
      if (g.keycode == press->detail && g.mods == mods && !ids.contains(g.id)) ids << g.id;
    if (ids.isEmpty()) return false;
    for (int id : ids)
      if (Pressed) Pressed(id);
    return true;
  }

 private:
  struct Held {
    int id;
    xcb_keycode_t keycode;
    std::uint16_t mods;
  };

  // The key codes carrying the key symbol in their first group (unshifted or shifted).
  QList<xcb_keycode_t> keycodesOf(unsigned keysym) const {
    QList<xcb_keycode_t> out;
    if (!keysym) return out;
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
    if (!map) return out;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    // Letters are listed lower case in the first column and upper case in the second.
    const unsigned lower = (keysym >= 'A' && keysym <= 'Z') ? keysym + 32 : keysym;
    for (int i = 0; i < count; ++i)
      for (int col = 0; col < per && col < 2; ++col) {
        const unsigned s = syms[i * per + col];
        if ((s == keysym || s == lower) && !out.contains(xcb_keycode_t(first + i))) out << xcb_keycode_t(first + i);
      }
    std::free(map);
    return out;
  }

  xcb_connection_t *connection_;
  xcb_window_t root_;
  QList<Held> grabs_;
};

}  // namespace

unsigned x11KeySymOfVk(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return unsigned(vk);
  if (vk >= 0x60 && vk <= 0x69) return 0xffb0 + unsigned(vk - 0x60);  // KP_0 .. KP_9
  if (vk >= 0x70 && vk <= 0x87) return 0xffbe + unsigned(vk - 0x70);  // F1 .. F24
  for (const VkSym &s : kSyms)
    if (s.vk == vk) return s.keysym;
  return 0;
}

std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber() {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Qt's offscreen platform answers with an interface whose connection is null.
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection) return nullptr;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return nullptr;
  return std::make_unique<X11HotKeyGrabber>(connection, screen->root);
}

}  // namespace qx::platform
