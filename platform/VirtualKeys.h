#pragma once
// Key codes of chords and settings stay Windows virtual-key codes; this is the one table
// between Qt keys and those codes.
#include <QString>
#include <Qt>

namespace qx::platform {

// Modifier bits as the chords store them (Shift, Ctrl, Alt) beside the key code.
enum ShiftState : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The virtual-key code of a Qt key (Qt::Key_*; keypad keys with Qt::KeypadModifier), 0 if none.
int vkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual-key code, 0 if none.
int qtKeyFromVk(int vk);
int shiftStateFromQt(Qt::KeyboardModifiers modifiers);
// A short English name of the key ("Space", "F11", "Left", "NP/"), empty if unknown.
QString vkName(int vk);

}  // namespace qx::platform
