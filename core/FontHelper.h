#pragma once
// Fonts as the settings and skins describe them: a Qt font plus the colour (a TColor integer)
// and the character set that the stored descriptions carry beside it.
#include "core/Setting.h"

#include <QFont>
#include <QString>

class CXMLPrefs;

struct TFontSpec {
  QFont Font;
  int Color = 0;    // TColor (0x00BBGGRR)
  int Charset = 1;  // DEFAULT_CHARSET
};

class TFontHelper {
 public:
  // Copies name, size, colour and character set, and of the styles only bold.
  static void AssignFont(const TFontSpec &source, TFontSpec &target);
  // Reads the description's name (set even when empty), size, character set, colour (each only
  // when its text is not empty) and bold flag from the settings (S::Playlist_Font_Keys ...).
  // Integers follow the settings store (decimal, or hexadecimal as "$00FFFF" / "0x..."); a
  // size, character set or colour that is not an integer is logged ("!") and leaves the
  // previous value.
  static void LoadFont(TFontSpec &font, const qx::settings::FontKeys &keys, const CXMLPrefs &prefs);
};
