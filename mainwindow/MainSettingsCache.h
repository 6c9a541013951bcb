#pragma once
// TMainSettingsCache: the main window's checked copies of the settings its handlers read many
// times a second (mouse moves, the 200 ms tick, key presses). Apply() reads every key of one
// table (key, type, default, bounds), corrects values outside their bounds, writes back the
// corrections the table marks as stored, and derives a few values (timings in ms, area texts,
// pen styles, the scroll factor, the audio/video skin pair, the minimum window size).
//
// A key missing from the settings document reads as false, 0 or "" (then corrected like any
// other value); without a settings store every key takes the table's default.
//
// Wiring by the main form: one member `settings_`; ApplySettings() calls
//   settings_.Apply(Core->Prefs.get(), inputs)
// at window creation, after every options-page store and from the mouse-area window.
// Handlers read settings_.Bool("FrontEnd.Sticky"), settings_.Int("Mouse.TimeOut"), ... or
// the derived fields. GUI thread only.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class CXMLPrefs;

// How a key is read and held.
enum class TCacheKind { Bool, Int, Text, IntFromText, FlagFromInt, InvertedBool };

// One row of the table. For integers outside [lo, hi]: below lo becomes `below`, above hi
// becomes `above` (a clamp has below = lo, above = hi). `lowByte` keeps only the low byte
// before the test. `stored` writes a corrected value back.
struct TCacheKey {
  const char *key;
  TCacheKind kind;
  int def = 0;
  const char *textDef = "";
  bool bounded = false;
  int lo = 0, hi = 0, below = 0, above = 0;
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

  // Values by settings key (case ignored); keys not in the table give false / 0 / "".
  bool Bool(const QString &key) const { return Int(key) != 0; }
  int Int(const QString &key) const { return ints_.value(key.toLower(), 0); }
  QString Text(const QString &key) const { return texts_.value(key.toLower()); }
  // Changes one cached value (handlers that also store the setting, e.g. the expert toggle).
  void SetInt(const QString &key, int value) { ints_[key.toLower()] = value; }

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
  void store(CXMLPrefs *prefs, const QString &key, const QString &value);

  QHash<QString, int> ints_;
  QHash<QString, QString> texts_;
};
