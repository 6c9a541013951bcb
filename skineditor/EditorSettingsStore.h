#pragma once
// The editor's settings in the registry store: HKCU "Software\QXSE\Main" (with "LastFiles")
// and "Software\QXSE\FormPos". A layout version other than 4 wipes "Software\QXSE". A value
// that is missing or not a number takes its default, so a damaged key never stops the start.
#include "skineditor/SkinModel.h"

namespace qx::skineditor {

class TraceLog;

class EditorSettingsStore {
 public:
  static void setDefaults(st_Settings &s);
  static void load(st_Settings &s, TraceLog *log = nullptr);
  static void save(const st_Settings &s, TraceLog *log = nullptr);
  // The recent list as stored now, read again from the file (another editor may have written
  // it since the start); empty entries when no settings are stored.
  static std::array<QString, 10> storedLastFiles();
  // The 14 placement names, in their fixed order.
  static const char *formName(int i);
};

}  // namespace qx::skineditor
