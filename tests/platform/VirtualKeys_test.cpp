#include "platform/VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace qx::platform;

TEST(VirtualKeys, EveryMappedCodeRoundTrips) {
  int mapped = 0;
  for (int vk = 0; vk < 256; ++vk) {
    const int qt = qtKeyFromVk(vk);
    if (!qt) continue;
    if (vk == 0x5C) continue;  // right Windows key: Qt has only one Meta key
    ++mapped;
    const Qt::KeyboardModifiers mods = vkIsKeypad(vk) ? Qt::KeypadModifier : Qt::NoModifier;
    EXPECT_EQ(vkFromQtKey(qt, mods), vk) << "vk " << vk;
    if (vk != 0x10 && vk != 0x11 && vk != 0x12) EXPECT_FALSE(vkName(vk).isEmpty()) << "vk " << vk;
  }
  // Letters, digits, F1-F24, keypad, navigation, media, browser and punctuation keys.
  EXPECT_GE(mapped, 26 + 10 + 24 + 16 + 14 + 8 + 7 + 11);
}

TEST(VirtualKeys, QtKeysOfAUsKeyboard) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers mods;
    int vk;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 0x41},
      {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},       // Shift+1
      {Qt::Key_AsciiTilde, Qt::ShiftModifier, 0xC0},   // Shift+`
      {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},         // Shift+=
      {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},        // NP+
      {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
      {Qt::Key_Asterisk, Qt::ShiftModifier, 0x38},     // Shift+8
      {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
      {Qt::Key_Slash, Qt::NoModifier, 0xBF},
      {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_Period, Qt::KeypadModifier, 0x6E},
      {Qt::Key_Home, Qt::KeypadModifier, 0x24},        // keypad with Num Lock off
      {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
      {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
      {Qt::Key_MediaPlay, Qt::NoModifier, 0xB3},
      {Qt::Key_VolumeUp, Qt::NoModifier, 0xAF},
      {Qt::Key_F24, Qt::NoModifier, 0x87},
      {Qt::Key_Backslash, Qt::NoModifier, 0xDC},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(vkFromQtKey(c.qtKey, c.mods), c.vk) << std::hex << c.qtKey;
}

TEST(VirtualKeys, NamesAndShiftState) {
  struct Case {
    int vk;
    const char *name;
  } cases[] = {{0x20, "Space"}, {0x7A, "F11"}, {0x25, "Left"}, {0x6F, "NP/"}, {0x08, "BkSp"},
               {0x22, "PageDown"}, {0xC0, "`"}, {0xDC, "\\"}, {0x6C, "NP sep"}, {0xAC, "Web/Home"},
               {0x10, ""}, {0xFF, ""}};
  for (const Case &c : cases) EXPECT_EQ(vkName(c.vk), QString::fromLatin1(c.name)) << c.vk;
  EXPECT_EQ(shiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier), ssShift | ssCtrl);
  EXPECT_EQ(shiftStateFromQt(Qt::AltModifier | Qt::MetaModifier), ssAlt);
  EXPECT_EQ(shiftStateFromQt(Qt::NoModifier), 0);
}

TEST(VirtualKeys, KeyPositionsGiveLatinCodesUnderAnyLayout) {
  // X11 key codes (evdev + 8) of the US keyboard.
  struct Case {
    quint32 scan;
    int vk;
  } cases[] = {{10, '1'}, {19, '0'}, {20, 0xBD}, {21, 0xBB}, {24, 'Q'}, {33, 'P'}, {34, 0xDB},
               {35, 0xDD}, {38, 'A'}, {39, 'S'}, {47, 0xBA}, {48, 0xDE}, {49, 0xC0}, {51, 0xDC},
               {52, 'Z'}, {58, 'M'}, {59, 0xBC}, {60, 0xBE}, {61, 0xBF}, {94, 0xE2},
               {0, 0}, {9, 0}, {36, 0}, {65, 0}, {50, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(vkFromScanCode(c.scan), c.vk) << c.scan;
    // Back from the code to the key that carries it (where global chords are grabbed).
    if (c.vk) EXPECT_EQ(scanCodeOfVk(c.vk), c.scan) << c.vk;
  }
  EXPECT_EQ(scanCodeOfVk(0x20), 0u) << "Space is no character key of the table";
  // A key event: its Qt key, else its place.
  const QKeyEvent yeru(QEvent::KeyPress, 0x042B, Qt::NoModifier, 39, 0, 0, QStringLiteral("\u042B"));
  EXPECT_EQ(vkFromKeyEvent(yeru), 'S');
  const QKeyEvent latin(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, 39, 0, 0);
  EXPECT_EQ(vkFromKeyEvent(latin), 'M') << "the layout's Latin letter comes first";
  // A Cyrillic letter has no Latin Qt key, its position does.
  EXPECT_EQ(vkFromQtKey(0x042B), 0);  // CYRILLIC CAPITAL LETTER YERU, on the S key
  EXPECT_EQ(vkFromScanCode(39), 'S');
}
