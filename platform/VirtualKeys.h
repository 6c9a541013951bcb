#pragma once
// Key codes of chords and settings stay Windows virtual-key codes; this is the one table
// between Qt keys and those codes.
#include <QString>
#include <Qt>

class QKeyEvent;

namespace qx::platform {

// Modifier bits as the chords store them (Shift, Ctrl, Alt) beside the key code.
enum ShiftState : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The virtual-key code of a Qt key (Qt::Key_*; keypad keys with Qt::KeypadModifier), 0 if none.
int vkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual-key code, 0 if none. Keypad codes (NP0..NP9, NP* ...) give the
// plain Qt key; vkIsKeypad tells that Qt::KeypadModifier belongs with it.
int qtKeyFromVk(int vk);
bool vkIsKeypad(int vk);
int shiftStateFromQt(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a letter, digit or punctuation key by its position on the keyboard
// (QKeyEvent::nativeScanCode() on X11 and Wayland: the evdev code + 8), 0 if none. Under a
// non-Latin layout (Russian) Qt reports the layout's character, yet the key's code must stay
// the Latin one, as Windows gives it: use this when vkFromQtKey() finds nothing.
int vkFromScanCode(quint32 nativeScanCode);
// The virtual-key code of a key event: by its Qt key, else by its position (vkFromScanCode), so
// a letter key acts by its place under a layout without Latin letters; 0 if neither gives one.
int vkFromKeyEvent(const QKeyEvent &event);
// The scan code (evdev code + 8) of the key that carries `vk` on the US keyboard, the inverse of
// vkFromScanCode; 0 if no character key carries it.
quint32 scanCodeOfVk(int vk);
// A short English name of the key ("Space", "F11", "Left", "BkSp", "NP/"), empty if unknown
// and for the modifier keys. Where the command table has a chord name for a key, this is it
// (except the keypad divide key, whose chord name is a plain "/").
QString vkName(int vk);

}  // namespace qx::platform
