#pragma once
// The settings pack "Zarar.txt" beside the program: entries of three lines each (a type word,
// a dotted settings key, a value) written into the settings without saving them. The type
// words are WRITEINTEGER (32-bit), WRITEINT (64-bit), WRITESTRING and WRITEBOOL ("1" is true);
// a key the settings do not hold is skipped, an incomplete last entry is ignored and any other
// type word ends the pack. Pure: the caller reads the file and acts on the result.
#include <QByteArray>
#include <QString>

class CXMLPrefs;

namespace qx::options {

inline constexpr char kSettingsPackName[] = "Zarar.txt";

// Applies the pack's bytes to `prefs`; the number of entries written.
int ApplySettingsPack(const QByteArray &bytes, CXMLPrefs *prefs);

}  // namespace qx::options
