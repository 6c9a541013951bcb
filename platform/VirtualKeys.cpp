/*
 * Translates key presses between Qt keys, Windows virtual-key codes and hardware scan codes, and
 * gives the codes their display names. Two constant arrays hold the facts; the first lookup turns
 * them into hashes, which are only read afterwards, so no set-up call is needed. A key event is
 * resolved by its Qt key first and by its physical position only when the Qt key is unknown. Zero
 * means "no such key" in both directions, while keypad keys share Qt keys with the main block and
 * differ only by the keypad modifier.
 */
#include "platform/VirtualKeys.h"

#include <QHash>
#include <QKeyEvent>

namespace qx::platform {
namespace {

// One virtual key. The row serves both directions: code to Qt key and name, and, where it has a Qt
// key, Qt key back to code.
struct VkEntry {
  // Unique in the array: a second row with the same code would replace the first in the hash by
  // code.
  int vk;
  int qtKey;     // 0: no Qt key
  bool keypad;   // the Qt key comes with Qt::KeypadModifier
  const char *name;
};

// Windows virtual-key codes, their Qt keys and names (US layout for the punctuation keys).
// Names are the chord names the command table shows where it has one.
const VkEntry kKeys[] = {
    {0x08, Qt::Key_Backspace, false, "BkSp"},
    {0x09, Qt::Key_Tab, false, "Tab"},
    {0x0C, Qt::Key_Clear, false, "Clear"},
    {0x0D, Qt::Key_Return, false, "Enter"},
    {0x10, Qt::Key_Shift, false, ""},
    {0x11, Qt::Key_Control, false, ""},
    {0x12, Qt::Key_Alt, false, ""},
    {0x13, Qt::Key_Pause, false, "Pause"},
    {0x14, Qt::Key_CapsLock, false, "CapsLock"},
    {0x1B, Qt::Key_Escape, false, "Esc"},
    {0x20, Qt::Key_Space, false, "Space"},
    {0x21, Qt::Key_PageUp, false, "PageUp"},
    {0x22, Qt::Key_PageDown, false, "PageDown"},
    {0x23, Qt::Key_End, false, "End"},
    {0x24, Qt::Key_Home, false, "Home"},
    {0x25, Qt::Key_Left, false, "Left"},
    {0x26, Qt::Key_Up, false, "Up"},
    {0x27, Qt::Key_Right, false, "Right"},
    {0x28, Qt::Key_Down, false, "Down"},
    {0x29, Qt::Key_Select, false, "Select"},
    {0x2A, Qt::Key_Printer, false, "Print"},
    {0x2B, Qt::Key_Execute, false, "Exec"},
    {0x2C, Qt::Key_Print, false, "PrintScreen"},
    {0x2D, Qt::Key_Insert, false, "Insert"},
    {0x2E, Qt::Key_Delete, false, "Delete"},
    {0x2F, Qt::Key_Help, false, "Help"},
    {0x30, Qt::Key_0, false, "0"}, {0x31, Qt::Key_1, false, "1"}, {0x32, Qt::Key_2, false, "2"},
    {0x33, Qt::Key_3, false, "3"}, {0x34, Qt::Key_4, false, "4"}, {0x35, Qt::Key_5, false, "5"},
    {0x36, Qt::Key_6, false, "6"}, {0x37, Qt::Key_7, false, "7"}, {0x38, Qt::Key_8, false, "8"},
    {0x39, Qt::Key_9, false, "9"},
    {0x41, Qt::Key_A, false, "A"}, {0x42, Qt::Key_B, false, "B"}, {0x43, Qt::Key_C, false, "C"},
    {0x44, Qt::Key_D, false, "D"}, {0x45, Qt::Key_E, false, "E"}, {0x46, Qt::Key_F, false, "F"},
    {0x47, Qt::Key_G, false, "G"}, {0x48, Qt::Key_H, false, "H"}, {0x49, Qt::Key_I, false, "I"},
    {0x4A, Qt::Key_J, false, "J"}, {0x4B, Qt::Key_K, false, "K"}, {0x4C, Qt::Key_L, false, "L"},
    {0x4D, Qt::Key_M, false, "M"}, {0x4E, Qt::Key_N, false, "N"}, {0x4F, Qt::Key_O, false, "O"},
    {0x50, Qt::Key_P, false, "P"}, {0x51, Qt::Key_Q, false, "Q"}, {0x52, Qt::Key_R, false, "R"},
    {0x53, Qt::Key_S, false, "S"}, {0x54, Qt::Key_T, false, "T"}, {0x55, Qt::Key_U, false, "U"},
    {0x56, Qt::Key_V, false, "V"}, {0x57, Qt::Key_W, false, "W"}, {0x58, Qt::Key_X, false, "X"},
    {0x59, Qt::Key_Y, false, "Y"}, {0x5A, Qt::Key_Z, false, "Z"},
    {0x5B, Qt::Key_Meta, false, "LWin"},
    {0x5C, 0, false, "RWin"},  // Qt does not tell the two apart
    {0x5D, Qt::Key_Menu, false, "Apps"},
    {0x5F, Qt::Key_Sleep, false, "Sleep"},
    {0x60, Qt::Key_0, true, "NP0"}, {0x61, Qt::Key_1, true, "NP1"}, {0x62, Qt::Key_2, true, "NP2"},
    {0x63, Qt::Key_3, true, "NP3"}, {0x64, Qt::Key_4, true, "NP4"}, {0x65, Qt::Key_5, true, "NP5"},
    {0x66, Qt::Key_6, true, "NP6"}, {0x67, Qt::Key_7, true, "NP7"}, {0x68, Qt::Key_8, true, "NP8"},
    {0x69, Qt::Key_9, true, "NP9"},
    {0x6A, Qt::Key_Asterisk, true, "NP*"},
    {0x6B, Qt::Key_Plus, true, "NP+"},
    {0x6C, Qt::Key_Comma, true, "NP sep"},
    {0x6D, Qt::Key_Minus, true, "NP-"},
    {0x6E, Qt::Key_Period, true, "NP."},
    {0x6F, Qt::Key_Slash, true, "NP/"},
    {0x70, Qt::Key_F1, false, "F1"}, {0x71, Qt::Key_F2, false, "F2"}, {0x72, Qt::Key_F3, false, "F3"},
    {0x73, Qt::Key_F4, false, "F4"}, {0x74, Qt::Key_F5, false, "F5"}, {0x75, Qt::Key_F6, false, "F6"},
    {0x76, Qt::Key_F7, false, "F7"}, {0x77, Qt::Key_F8, false, "F8"}, {0x78, Qt::Key_F9, false, "F9"},
    {0x79, Qt::Key_F10, false, "F10"}, {0x7A, Qt::Key_F11, false, "F11"},
    {0x7B, Qt::Key_F12, false, "F12"}, {0x7C, Qt::Key_F13, false, "F13"},
    {0x7D, Qt::Key_F14, false, "F14"}, {0x7E, Qt::Key_F15, false, "F15"},
    {0x7F, Qt::Key_F16, false, "F16"}, {0x80, Qt::Key_F17, false, "F17"},
    {0x81, Qt::Key_F18, false, "F18"}, {0x82, Qt::Key_F19, false, "F19"},
    {0x83, Qt::Key_F20, false, "F20"}, {0x84, Qt::Key_F21, false, "F21"},
    {0x85, Qt::Key_F22, false, "F22"}, {0x86, Qt::Key_F23, false, "F23"},
    {0x87, Qt::Key_F24, false, "F24"},
    {0x90, Qt::Key_NumLock, false, "NumLock"},
    {0x91, Qt::Key_ScrollLock, false, "ScrollLock"},
    {0xA6, Qt::Key_Back, false, "Back"},
    {0xA7, Qt::Key_Forward, false, "Forward"},
    {0xA8, Qt::Key_Refresh, false, "Refresh"},
    {0xA9, Qt::Key_Stop, false, "Stop"},
    {0xAA, Qt::Key_Search, false, "Search"},
    {0xAB, Qt::Key_Favorites, false, "Favorites"},
    {0xAC, Qt::Key_HomePage, false, "Web/Home"},
    {0xAD, Qt::Key_VolumeMute, false, "VolumeMute"},
    {0xAE, Qt::Key_VolumeDown, false, "VolumeDown"},
    {0xAF, Qt::Key_VolumeUp, false, "VolumeUp"},
    {0xB0, Qt::Key_MediaNext, false, "NextTrack"},
    {0xB1, Qt::Key_MediaPrevious, false, "PrevTrack"},
    {0xB2, Qt::Key_MediaStop, false, "MediaStop"},
    {0xB3, Qt::Key_MediaTogglePlayPause, false, "PlayPause"},
    {0xB4, Qt::Key_LaunchMail, false, "Mail"},
    {0xB5, Qt::Key_LaunchMedia, false, "MediaSelect"},
    {0xB6, Qt::Key_Launch0, false, "MyComputer"},
    {0xB7, Qt::Key_Calculator, false, "Calculator"},
    {0xBA, Qt::Key_Semicolon, false, ";"},
    {0xBB, Qt::Key_Equal, false, "="},
    {0xBC, Qt::Key_Comma, false, ","},
    {0xBD, Qt::Key_Minus, false, "-"},
    {0xBE, Qt::Key_Period, false, "."},
    {0xBF, Qt::Key_Slash, false, "/"},
    {0xC0, Qt::Key_QuoteLeft, false, "`"},
    {0xDB, Qt::Key_BracketLeft, false, "["},
    {0xDC, Qt::Key_Backslash, false, "\\"},
    {0xDD, Qt::Key_BracketRight, false, "]"},
    {0xDE, Qt::Key_Apostrophe, false, "'"},
    {0xE2, 0, false, "Macro"},
};

// Qt keys that reach the same virtual key: shifted characters of the US layout (Qt reports
// Shift+1 as '!'), alternative names, and keypad keys with Num Lock off.
struct Alias {
  int qtKey;
  int vk;
};
// These lead one way only, from Qt key to code. MediaPlay and MediaPause both give 0xB3, but 0xB3
// gives back MediaTogglePlayPause, the Qt key of its main row.
const Alias kAliases[] = {
    {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32}, {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34}, {Qt::Key_Percent, 0x35}, {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37}, {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Plus, 0xBB},
    {Qt::Key_Less, 0xBC}, {Qt::Key_Underscore, 0xBD}, {Qt::Key_Greater, 0xBE},
    {Qt::Key_Question, 0xBF}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Bar, 0xDC}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Enter, 0x0D}, {Qt::Key_Backtab, 0x09}, {Qt::Key_SysReq, 0x2C},
    {Qt::Key_MediaPlay, 0xB3}, {Qt::Key_MediaPause, 0xB3}, {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C}, {Qt::Key_AltGr, 0x12},
    {Qt::Key_Explorer, 0xB6},
};

// The lookup hashes, filled once by the constructor. Plain and keypad keys need separate maps
// because the same Qt key stands in both: Key_5 is 0x35 in the plain one and 0x65 in the keypad
// one.
struct Tables {
  // Points into kKeys, which lives as long as the program, so the pointers stay valid.
  QHash<int, const VkEntry *> byVk;
  QHash<int, int> plainQt;   // Qt key -> vk
  QHash<int, int> keypadQt;  // Qt key with KeypadModifier -> vk
  Tables() {
    for (const VkEntry &e : kKeys) {
      byVk.insert(e.vk, &e);
      // The row is already reachable by its code, so its name still works. Without this skip, 0x5C
      // and 0xE2 would both be entered under Qt key 0, and an event with no Qt key would find one
      // of them instead of going on to its scan code.
      if (!e.qtKey) continue;
      (e.keypad ? keypadQt : plainQt).insert(e.qtKey, e.vk);
    }
    // Run after the main rows, so an alias only fills a gap and cannot displace a main row.
    // Key_Asterisk has a row for the keypad alone (0x6A), so the alias makes the plain one 0x38,
    // the 8 key.
    for (const Alias &a : kAliases)
      if (!plainQt.contains(a.qtKey)) plainQt.insert(a.qtKey, a.vk);
    // Letters typed in lower case (some input paths report them so).
    for (int c = 'a'; c <= 'z'; ++c) plainQt.insert(c, c - 'a' + 'A');
  }
};

const Tables &tables() {
  // Built on the first call; the language makes that initialization happen once even when several
  // threads arrive together.
  static const Tables t;
  return t;
}

}  // namespace

// Gives the virtual key for a Qt key, or 0 when neither map has it. Of the modifiers only the
// keypad one matters here.
int vkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  const Tables &t = tables();
  if (modifiers & Qt::KeypadModifier) {
    auto it = t.keypadQt.find(qtKey);
    // Key_5 with the keypad modifier ends here as 0x65. Key_Home or Key_Enter with it is not in
    // this map and falls through to the plain one, giving 0x24 and 0x0D.
    if (it != t.keypadQt.end()) return it.value();
    // Keypad keys with Num Lock off are the navigation keys.
  }
  return t.plainQt.value(qtKey, 0);
}

// The keypad flag is lost here: 0x30 and 0x60 both give Key_0, and vkIsKeypad tells them apart.
int qtKeyFromVk(int vk) {
  const auto *e = tables().byVk.value(vk, nullptr);
  if (!e) return 0;
  // The right Windows key has no Qt key in its row, so it is answered as Key_Meta. The way back is
  // not symmetric: Key_Meta gives 0x5B, the left one.
  if (!e->qtKey && vk == 0x5C) return Qt::Key_Meta;
  return e->qtKey;
}

// True for the codes 0x60 to 0x6F that the array marks as keypad. Keypad Enter and the navigation
// keys share the codes of the main keys, so they count as not keypad, as does an unknown code.
bool vkIsKeypad(int vk) {
  const auto *e = tables().byVk.value(vk, nullptr);
  return e && e->keypad;
}

// Carries over Shift, Alt and Ctrl; other modifiers, such as Meta and the keypad one, are dropped.
int shiftStateFromQt(Qt::KeyboardModifiers modifiers) {
  int s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// Finds the virtual key by position on a US keyboard, whatever layout is active. Letters and
// digits are written as characters because their virtual-key codes equal their ASCII codes.
int vkFromScanCode(quint32 nativeScanCode) {
  // evdev key codes of the US keyboard's character keys, in evdev order from KEY_1 (2).
  static const unsigned char kRow1[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0xBB};
  static const unsigned char kRow2[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0xDB, 0xDD};
  static const unsigned char kRow3[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0xBA, 0xDE, 0xC0};
  static const unsigned char kRow4[] = {0xDC, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xBF};
  // The subtraction below is unsigned: a smaller value, such as the 0 of an event without a scan
  // code, would wrap to a huge number.
  if (nativeScanCode < 8) return 0;
  // X11 and xkb key codes are the evdev codes plus 8: code 24 becomes 16, the first of the second
  // row, Q.
  const quint32 evdev = nativeScanCode - 8;
  // Each range must match the length of its row, here 12 codes for 12 entries. Codes between the
  // ranges (14, 15, 28, 29, 42) are keys such as Backspace, Enter and left Shift, and give 0.
  if (evdev >= 2 && evdev <= 13) return kRow1[evdev - 2];
  if (evdev >= 16 && evdev <= 27) return kRow2[evdev - 16];
  if (evdev >= 30 && evdev <= 41) return kRow3[evdev - 30];
  if (evdev >= 43 && evdev <= 53) return kRow4[evdev - 43];
  if (evdev == 86) return 0xE2;  // the extra key of 102-key keyboards
  return 0;
}

// The Qt key goes first so that the active layout decides: A on a French keyboard is 0x41 though
// it sits where the US has Q. A Cyrillic letter has no entry, so its position decides: the key at
// scan code 24 gives 0x51, Q.
int vkFromKeyEvent(const QKeyEvent &event) {
  const int vk = vkFromQtKey(event.key(), event.modifiers());
  return vk ? vk : vkFromScanCode(event.nativeScanCode());
}

// The inverse of vkFromScanCode, found by trying each code, so the two cannot drift apart. It
// knows only the keys of those rows and the extra 102-key one; others, such as Enter, give 0.
quint32 scanCodeOfVk(int vk) {
  // Unmapped scan codes give 0, so without this check a vk of 0 would match the first code tried,
  // 8.
  if (vk <= 0) return 0;
  // Tries 8 to 97, which must include 94, the scan code of 0xE2 (86 + 8).
  for (quint32 code = 8; code < 8 + 90; ++code)
    if (vkFromScanCode(code) == vk) return code;
  return 0;
}

// An unknown code gives a null string.
QString vkName(int vk) {
  const auto *e = tables().byVk.value(vk, nullptr);
  return e ? QString::fromLatin1(e->name) : QString();
}

}  // namespace qx::platform
