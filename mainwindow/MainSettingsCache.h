#pragma once
// TMainSettingsCache: the main window's checked copies of the settings its handlers read many
// times a second (mouse moves, the 200 ms tick, key presses). Apply() reads every row of one
// table (a settings key of the schema, how it is held, how values outside the schema's range
// are corrected), writes back the corrections the table marks as stored, and derives a few
// values (timings in ms, area texts, pen styles, the scroll factor, the audio/video skin pair,
// the minimum window size).
//
// A key missing from the settings document reads as false, 0 or "" (then corrected like any
// other value); without a settings store every key takes the schema's default.
//
// Wiring by the main form: one member `settings_`; ApplySettings() calls
//   settings_.Apply(Core->Prefs.get(), inputs)
// at window creation, after every options-page store and from the mouse-area window.
// Handlers read settings_.Bool(S::FrontEnd_Sticky), settings_.Int(S::Mouse_TimeOut), ... or
// the derived fields. GUI thread only.
#include "core/SettingsSchema.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class CXMLPrefs;

// How a key is read and held.
enum class TCacheKind { Bool, Int, Text, IntFromText, FlagFromInt, InvertedBool };

// One row of the table. A bounded integer outside the schema row's range [lo, hi]: below lo
// becomes `below`, above hi becomes `above` (a clamp has below = lo, above = hi). `lowByte`
// keeps only the low byte before the test. `stored` writes a corrected value back.
struct TCacheKey {
  const qx::settings::Row *row;
  TCacheKind kind;
  bool bounded = false;
  int below = 0, above = 0;
  bool stored = false;
  bool lowByte = false;
};

// The table, in reading order.
const QVector<TCacheKey> &MainSettingsTable();

// Name of the built-in skin and the audio skin that goes with it.
inline constexpr const char kBuiltinSkinName[] = "<DX-47>";
inline constexpr const char kAudioSkinName[] = "AudioAmp.qxs";

struct TMainSettingsInputs {
  QString skinsDir;                          // "Skins" beside the program
  QString dataDir;                           // the data folder (history folder)
  std::function<QString(const QString &)> translate;  // language texts ("ExtHotKey.0" ...)
};

class TMainSettingsCache {
 public:
  void Apply(CXMLPrefs *prefs, const TMainSettingsInputs &inputs = {});

  // Cached values; keys not in the table give false / 0 / "".
  template <class T>
  bool Bool(const qx::settings::Setting<T> &s) const { return Int(s) != 0; }
  template <class T>
  int Int(const qx::settings::Setting<T> &s) const { return ints_.value(s.row(), 0); }
  template <class T>
  QString Text(const qx::settings::Setting<T> &s) const { return texts_.value(s.row()); }
  // Changes one cached value (handlers that also store the setting, e.g. the expert toggle).
  template <class T>
  void SetInt(const qx::settings::Setting<T> &s, int value) { ints_[s.row()] = value; }
  // The same by the key's name (letter case ignored), for tests and the hidden-settings editor.
  bool Bool(const QString &key) const { return Int(key) != 0; }
  int Int(const QString &key) const { return ints_.value(qx::settings::FindRow(key), 0); }
  QString Text(const QString &key) const { return texts_.value(qx::settings::FindRow(key)); }

  // --- Derived values ---
  int MinDurationMs = 300000;                 // "OSD.Info.MinDuration" in ms (60000..3600000)
  QStringList AreaTexts;                      // 8 texts: DxL%, DyT%, -DxR%, -DyB%, 0, 0, -1, -1
  // Pen styles of the area frames after the remap 0->1, 1->2, 2->0 (0 solid, 1 dash, 2 dot).
  int PenStyleArea = 2, PenStyleZona = 1;
  int AreaTLDelta[3] = {5, 30, 60};           // the three top-left steps
  double ScrollFactor = 1.0;                  // "FrontEnd.DeltaScroll"
  QString SkinA, SkinV;                       // the audio and the video skin
  int MinWidth = 430, MinHeight = 600;        // minimum window size (only ever lowered)
  QString HistoryDir;                         // data folder with a trailing "/"
  QStringList ExtHotKeyNames;                 // "ExtHotKey.0" .. "ExtHotKey.11"
  bool PosChapterTimer = false;               // "OSD.ShowChapterPos"
  int HistoryFilterMinutes = 0, HistoryFilterMode = -1;
  // Keys written back by the last Apply (for the log and tests).
  QStringList StoredKeys;

 private:
  void resolveSkinPair(CXMLPrefs *prefs, const TMainSettingsInputs &in);
  void store(CXMLPrefs *prefs, const qx::settings::Row &row, const QString &value);

  QHash<const qx::settings::Row *, int> ints_;
  QHash<const qx::settings::Row *, QString> texts_;
};
