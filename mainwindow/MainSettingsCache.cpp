/*
 * Loads a fixed table of settings into two hash maps and works out the values that depend on
 * several of them. A static table pairs schema rows with a reading kind and an optional range
 * rule; Apply walks it, fills the integer and text maps, and sends marked corrections back through
 * store. Derived fields are computed only after that loop, because they read the corrected numbers
 * from the maps. The audio and video skin pair is resolved last, and its outcome picks which
 * cached size may lower the minimum window size.
 */
#include "mainwindow/MainSettingsCache.h"

#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace S = qx::settings;

namespace {

using qx::settings::Row;
using qx::settings::Setting;

template <class T>
TCacheKey B(const Setting<T> &s) { return {s.row(), TCacheKind::Bool}; }
template <class T>
TCacheKey I(const Setting<T> &s) { return {s.row(), TCacheKind::Int}; }
template <class T>
TCacheKey T_(const Setting<T> &s) { return {s.row(), TCacheKind::Text}; }
// Integer kept in the schema's range: below it -> below, above it -> above.
TCacheKey R(const Setting<int> &s, int below, int above, bool stored = false) {
  // `below` and `above` are replacement values and need not be the range's ends: with 1000 for
  // both, a number off either side of the range becomes 1000.
  TCacheKey k{s.row(), TCacheKind::Int};
  k.bounded = true;
  k.below = below;
  k.above = above;
  k.stored = stored;
  return k;
}
// Integer clamped into the schema's range.
TCacheKey C(const Setting<int> &s, bool stored = false) {
  // The schema holds its limits as 64-bit numbers. The upper one is cut to INT_MAX so that the
  // cast to int cannot overflow.
  const Row &r = *s.row();
  return R(s, int(r.lo), int(std::min<qint64>(r.hi, INT_MAX)), stored);
}

// Only keys built by R() and C() are checked against the schema's range. Those built by I() are
// cached with whatever integer the settings hold, so their readers must cope with odd values.
QVector<TCacheKey> buildTable() {
  QVector<TCacheKey> t = {
      R(S::Zarar_SizeSleep, 1000, 1000),
      I(S::OSD_Info_MinDuration),
      T_(S::Mouse_AreaSize_DxL), T_(S::Mouse_AreaSize_DyT),
      T_(S::Mouse_AreaSize_DxR), T_(S::Mouse_AreaSize_DyB),
      {S::Mouse_Area_AllRejim.row(), TCacheKind::InvertedBool},
      I(S::Mouse_AreaStyle_StyleArea), I(S::Mouse_AreaStyle_StyleZonaArea),
      I(S::Mouse_AreaTL_Shema),
  };
  for (const auto &m : S::Mouse_AreaTL_Shema1_Delta) t << I(m.setting);
  for (const auto &m : S::Mouse_AreaTL_Shema0_Delta) t << I(m.setting);
  t += {
      {S::Mouse_Area_AreaLeft.row(), TCacheKind::FlagFromInt},
      {S::Mouse_Area_AreaReight.row(), TCacheKind::FlagFromInt},
      {S::Mouse_Area_AreaTop.row(), TCacheKind::FlagFromInt},
      {S::OnOpen_MaxWidthResize.row(), TCacheKind::IntFromText},
      {S::OnOpen_MaxHeightResize.row(), TCacheKind::IntFromText},
  };
  // The step pairs of the expert hot keys.
  for (const char *name : {"Volume", "Move", "Size", "Zoom", "B", "C", "S", "Jump", "ADelay", "SDelay", "Speed"}) {
    // Both steps are clamped in the cache only. Without the stored flag the settings document
    // keeps the number it had.
    t << C(S::ExtHotKey_Step1.find(QLatin1String(name)));
    t << C(S::ExtHotKey_Step2.find(QLatin1String(name)));
  }
  t += {
      B(S::Zarar_Skin_MinAudioList),
      C(S::Zarar_Size_InitWidth, true),
      C(S::Zarar_Size_InitHeight, true),
      C(S::Zarar_Size_InitWidthA, true),
      C(S::Zarar_Size_InitHeightA, true),
      C(S::Zarar_Size_DeltaH170),
      C(S::Zarar_Size_DeltaH220),
      R(S::Zarar_Size_MinWidthPL, 160, 250, true),
      I(S::Zarar_Size_WidthPLOkno), I(S::Zarar_Size_WidthPLFS),
      C(S::History_PlayTimeHistory, true),
  };
  // These two need a flag that C() does not take, so they are built as named keys before they join
  // the table.
  TCacheKey font = C(S::Zarar_PL_PlayListAudioFontSize);
  font.lowByte = true;
  TCacheKey typLoad = C(S::Zarar_PL_PlayListTypLoad);
  typLoad.lowByte = true;
  t << font << typLoad << I(S::FrontEnd_DeltaScroll) << B(S::OSD_ShowChapterPos);
  t += {
      // FrontEnd
      B(S::FrontEnd_DoNotAcrossWorkArea), B(S::FrontEnd_LargeFontTimeLine),
      B(S::FrontEnd_AspectRatioVF), B(S::FrontEnd_Sticky), B(S::FrontEnd_RemoveZerosOfTime),
      B(S::FrontEnd_ReversePlayTime), B(S::FrontEnd_BrandBorder),
      B(S::FrontEnd_NeverFullScrCaption), B(S::FrontEnd_AlwaysWindowCaption),
      I(S::FrontEnd_RememberPanelsState), B(S::FrontEnd_CaptionFromTags),
      B(S::FrontEnd_CaptionShowNumbs), B(S::FrontEnd_HideLogo), B(S::FrontEnd_ShowPLEnd),
      B(S::FrontEnd_Mute),
      // Mouse
      I(S::Mouse_TimeOut), I(S::Mouse_TimeOutPlus), B(S::Mouse_HoverCCaption),
      B(S::Mouse_HoverCPanel), B(S::Mouse_Area_AreaLetfTop),
      I(S::Mouse_WheelChange_MaxZoom), I(S::Mouse_WheelChange_MinZoom),
      B(S::Mouse_Area_Global), B(S::Mouse_Area_ShowFrame), I(S::Mouse_Area_DeltaShow),
      I(S::Mouse_AreaStyle_ColorArea), I(S::Mouse_AreaStyle_WidthArea),
      I(S::Mouse_AreaStyle_ColorZonaArea), I(S::Mouse_AreaStyle_WidthZonaArea),
      B(S::Mouse_AreaStyle_RamkaArea), B(S::Mouse_AreaStyle_ZonaArea),
      B(S::Mouse_AreaHint_HintLeft), B(S::Mouse_AreaHint_HintTop),
      B(S::Mouse_AreaHint_HintRight), B(S::Mouse_AreaHint_HintBottom),
      B(S::Mouse_AreaHint_HintLeftTop), B(S::Mouse_AreaHint_HintRightTop),
      B(S::Mouse_AreaTL_MoveMin), I(S::Mouse_AreaSpeed_Delta1),
      I(S::Mouse_AreaSpeed_Delta2), I(S::Mouse_AreaSpeed_Delta3),
      B(S::Mouse_Area_AreaBottom), B(S::Mouse_Area_AreaLeftTop),
      B(S::Mouse_Area_AreaRightTop), B(S::Mouse_Area_ShowAreaRC),
      B(S::Mouse_Area_RejimWheel), B(S::Mouse_ShowMouseFSp),
      B(S::Mouse_Area_RejimWheelSlider), B(S::Mouse_TrayVolumeWheel),
      // Keyboard, OSD, Video
      B(S::Keyboard_MMKeys), B(S::OSD_ShowSize), B(S::OSD_ShowPosDurInfo),
      B(S::OSD_ShowTotalTime), I(S::Video_OnTop_Index), B(S::Video_OnTop_Keep),
      I(S::Video_MonitorForFullScr),
      // OnOpen, OnStart
      B(S::OnOpen_CoverResize), B(S::OnOpen_FullScreen), B(S::OnOpen_HidePanels),
      B(S::OnOpen_NumberSearch), B(S::OnStart_Center), I(S::OnStart_Monitor),
      B(S::OnStart_AlwaysPrMonitor), I(S::OnStart_Resize),
      // Playlist, Sound, Seek
      B(S::Playlist_ShowOnMouseEnter), T_(S::Playlist_BackgroundColor),
      B(S::Playlist_External), B(S::Playlist_NotDeletePlayFile), I(S::Sound_VolumeStep),
      B(S::Sound_RememberStreamSwitch), B(S::Sound_VolumeMaster), B(S::Seek_KeyFrame),
      I(S::Seek_KeySeek), B(S::Seek_KeyDouble), B(S::Seek_AdvancedKey),
      // Zarar
      B(S::Zarar_StopFile), B(S::Zarar_SpeedPopMin), B(S::Zarar_ShowHintPL),
      B(S::Zarar_NotInfo), B(S::Zarar_BakQxp), B(S::Zarar_ReloadDeleteStatus),
      B(S::Zarar_ShowNamePause), I(S::Zarar_PlusDelay), B(S::Zarar_NotMoveVideo),
      B(S::Zarar_SessionZoom), B(S::Zarar_DeltaActive), B(S::Zarar_Skin_ResizePlayMp3),
      B(S::Zarar_MyExpert), B(S::Zarar_PL_ShowPlExt), B(S::Zarar_PL_EnableExt),
      B(S::Zarar_PL_ShowNum), B(S::Zarar_PL_ShowDur), B(S::Zarar_PL_bold),
      I(S::Zarar_PL_color), B(S::Zarar_Size_DisableCheckSize),
      B(S::Zarar_PL_CompactHeight), B(S::Zarar_PL_PlayListAudioFontBold),
      B(S::Zarar_PopapSubOneGroupOnly), B(S::Zarar_SkinHotKeyEnable),
      I(S::Zarar_SkinHotKey), B(S::Zarar_ShowTackBarState), B(S::Zarar_RamVirtual),
      // ExtHotKey
      B(S::ExtHotKey_ExpertHotKey), I(S::ExtHotKey_RejimNumKey),
      I(S::ExtHotKey_HotKeyEnableExpert), I(S::ExtHotKey_KodNumPad_KeyMinus),
      I(S::ExtHotKey_KodNumPad_KeyPlus), I(S::ExtHotKey_HotkeyRejimsInc),
      I(S::ExtHotKey_HotkeyRejimsDec),
      // History, others
      B(S::History_EnableHistory), I(S::History_SortTyp), B(S::History_ChekFileExist),
      I(S::HiddenSet_ColorDifferent), B(S::GlobalKeys_UseNumberBook),
  };
  // The user and mode keys are numbered 1 to 10, while the number pad keys below run from 0 to 9.
  for (int n = 1; n <= 10; ++n) t << I(S::ExtHotKey_User.at(n)) << I(S::ExtHotKey_KodRejim_Rejim.at(n));
  for (int n = 0; n <= 9; ++n) t << I(S::ExtHotKey_KodNumPad_Key.at(n));
  return t;
}

// An empty folder makes every name count as missing. Applying with default inputs and a real
// settings store therefore replaces a named video skin with the built-in one, and stores that.
bool skinFileExists(const QString &skinsDir, const QString &name) {
  if (name.isEmpty() || skinsDir.isEmpty()) return false;
  return !qx::platform::findFileNoCase(skinsDir, name).isEmpty();
}

}  // namespace

// Built on the first call and shared by all caches afterwards. The maps are keyed by the row
// pointers in it, so a lookup depends on the same row object, not on the key's text.
const QVector<TCacheKey> &MainSettingsTable() {
  static const QVector<TCacheKey> table = buildTable();
  return table;
}

// Without a settings store nothing is written or logged. A key is listed once per write, so it can
// appear twice after one Apply, as the video skin does when steps 1 and 5 both store it.
void TMainSettingsCache::store(CXMLPrefs *prefs, const qx::settings::Row &row, const QString &value) {
  if (!prefs) return;
  StoredKeys << qx::settings::KeyOf(row);
  qx::settings::WriteText(prefs, row, value);
}

void TMainSettingsCache::Apply(CXMLPrefs *prefs, const TMainSettingsInputs &inputs) {
  namespace Q = qx::settings;
  StoredKeys.clear();
  const int oldPenArea = PenStyleArea, oldPenZona = PenStyleZona;
  const double oldScroll = ScrollFactor;
  // Each row of the table is assigned again on every run, so a value changed through SetInt lasts
  // only until the next Apply unless the handler stored the setting too.
  for (const TCacheKey &k : MainSettingsTable()) {
    const Row &row = *k.row;
    const bool present = Q::Exists(prefs, row);
    switch (k.kind) {
      case TCacheKind::Text:
        texts_[&row] = prefs ? Q::ReadText(prefs, row) : Q::DefaultText(row);
        break;
      case TCacheKind::IntFromText: {
        const QString text = prefs ? Q::ReadText(prefs, row) : Q::DefaultText(row);
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // Text that is not a whole number gives 0: " 720 " becomes 720, but "720px" becomes 0.
        ints_[&row] = ok ? v : 0;
        break;
      }
      case TCacheKind::Bool:
        ints_[&row] = (prefs ? Q::ReadBool(prefs, row) : Q::DefaultBool(row)) ? 1 : 0;
        break;
      case TCacheKind::InvertedBool:
        // The cached flag is the opposite of the setting, so Bool() on this key returns true when
        // the stored value is false. The schema default is inverted as well.
        ints_[&row] = (prefs ? Q::ReadBool(prefs, row) : Q::DefaultBool(row)) ? 0 : 1;
        break;
      case TCacheKind::FlagFromInt:
        // Any number from 1 up counts as on: 3 gives 1, while 0 and -2 give 0.
        ints_[&row] = (prefs ? Q::ReadInt(prefs, row) : int(Q::DefaultInt64(row))) >= 1 ? 1 : 0;
        break;
      case TCacheKind::Int: {
        int v = prefs ? Q::ReadInt(prefs, row) : int(Q::DefaultInt64(row));
        // The mask comes before the range test, so the test sees 0 to 255: 268 turns into 12, and
        // -1 into 255.
        if (k.lowByte) v &= 0xFF;
        if (k.bounded) {
          const qint64 lo = row.lo, hi = row.hi;
          int c = v;
          if (v < lo) c = k.below;
          else if (v > hi) c = k.above;
          // A key absent from the document is written even when its value needed no correction, so
          // it exists from then on. The comparison uses the value after the low-byte mask.
          if (k.stored && (c != v || !present) && prefs) store(prefs, row, QString::number(c));
          v = c;
        }
        ints_[&row] = v;
        break;
      }
    }
  }

  // Derived values.
  MinDurationMs = int(std::clamp<qint64>(qint64(Int(S::OSD_Info_MinDuration)) * 60000, 60000, 3600000));
  AreaTexts = {Text(S::Mouse_AreaSize_DxL) + QLatin1Char('%'), Text(S::Mouse_AreaSize_DyT) + QLatin1Char('%'),
               QLatin1Char('-') + Text(S::Mouse_AreaSize_DxR) + QLatin1Char('%'),
               QLatin1Char('-') + Text(S::Mouse_AreaSize_DyB) + QLatin1Char('%'),
               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-1")};
  // A style outside 0 to 2 keeps the pen from the previous Apply, or the field's initial value on
  // the first run.
  auto pen = [](int v, int previous) {
    switch (v) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 0;
      default: return previous;
    }
  };
  PenStyleArea = pen(Int(S::Mouse_AreaStyle_StyleArea), oldPenArea);
  PenStyleZona = pen(Int(S::Mouse_AreaStyle_StyleZonaArea), oldPenZona);
  // Any nonzero scheme selects the second set of steps. The keys are numbered from 1, hence the
  // shift by one.
  const auto &deltas = Int(S::Mouse_AreaTL_Shema) ? S::Mouse_AreaTL_Shema1_Delta : S::Mouse_AreaTL_Shema0_Delta;
  for (int i = 0; i < 3; ++i) AreaTLDelta[i] = Int(deltas.at(i + 1));

  static const double kScroll[] = {0.2, 0.25, 1.0 / 3.0, 0.5, 1, 2, 3, 4, 5};
  const int ds = Int(S::FrontEnd_DeltaScroll);
  // Index 0 gives 0.2, 4 gives 1 and 8 gives 5. An index outside the table leaves the previous
  // factor in force.
  ScrollFactor = ds >= 0 && ds <= 8 ? kScroll[ds] : oldScroll;

  const int minPL = Int(S::Zarar_Size_MinWidthPL);
  // Neither playlist width may be under the minimum: with a minimum of 160, a width of 120 is
  // cached as 160. The settings keep 120.
  for (const auto &s : {S::Zarar_Size_WidthPLOkno, S::Zarar_Size_WidthPLFS}) SetInt(s, std::max(Int(s), minPL));

  // Allowing several instances switches this option off both in the cache and in the settings, so
  // turning multi-instance off later does not bring it back.
  if (S::FrontEnd_MultiInstance.get(prefs) && Bool(S::Zarar_Skin_MinAudioList)) {
    SetInt(S::Zarar_Skin_MinAudioList, 0);
    store(prefs, *S::Zarar_Skin_MinAudioList.row(), QStringLiteral("0"));
  }
  PosChapterTimer = Bool(S::OSD_ShowChapterPos);
  // Applying the settings drops any history filter that was in force.
  HistoryFilterMinutes = 0;
  HistoryFilterMode = -1;
  // An empty folder stays empty; adding a slash would turn it into the root directory.
  HistoryDir = inputs.dataDir.isEmpty() || inputs.dataDir.endsWith(QLatin1Char('/'))
                   ? inputs.dataDir
                   : inputs.dataDir + QLatin1Char('/');
  ExtHotKeyNames.clear();
  // The list has 12 entries even without a translator, when they are all empty, so it can be
  // indexed by key number.
  for (int i = 0; i < 12; ++i)
    ExtHotKeyNames << (inputs.translate ? inputs.translate(QStringLiteral("ExtHotKey.%1").arg(i))
                                        : QString());
  // Must follow the table loop, since it reads the cached window sizes and may switch off the
  // cached audio list option.
  resolveSkinPair(prefs, inputs);
}

// The steps depend on their order, as each one works on the names left by the one before. The skin
// in use is only read here, never changed.
void TMainSettingsCache::resolveSkinPair(CXMLPrefs *prefs, const TMainSettingsInputs &in) {
  const QString builtin = QString::fromLatin1(kBuiltinSkinName);
  const QString audio = QString::fromLatin1(kAudioSkinName);
  // Skin names compare without their padding: the settings keep the built-in one as " <DX-47> ".
  QString a = prefs ? S::Zarar_Skin_SkinA.get(prefs).trimmed() : QString();
  QString v = prefs ? S::Zarar_Skin_SkinV.get(prefs).trimmed() : builtin;
  const QString current = prefs ? S::FrontEnd_Skin.get(prefs).trimmed() : builtin;
  // 1. The video skin must name a file of "Skins" (or the built-in skin).
  if (v.isEmpty() || (v != builtin && !skinFileExists(in.skinsDir, v))) {
    // The built-in skin is exempt from the file check, which makes it a fallback that needs no
    // file.
    v = builtin;
    store(prefs, *S::Zarar_Skin_SkinV.row(), v);
  }
  // 2. Both built-in: the audio skin is the bundled one.
  if (a == builtin && v == builtin) {
    a = audio;
    store(prefs, *S::Zarar_Skin_SkinA.row(), a);
    // The bundled name is kept even if its file is absent, but the option is then turned off.
    if (!skinFileExists(in.skinsDir, audio)) {
      SetInt(S::Zarar_Skin_MinAudioList, 0);
      store(prefs, *S::Zarar_Skin_MinAudioList.row(), QStringLiteral("0"));
    }
  }
  // 3. A missing audio skin.
  if (a.isEmpty() || !skinFileExists(in.skinsDir, a)) {
    // When the skin in use is not the video skin, it is taken as the audio skin: with video
    // "A.qxs" and current "B.qxs", a missing audio skin becomes "B.qxs".
    if (v.compare(current, Qt::CaseInsensitive) != 0) {
      a = current;
    } else if (v.compare(audio, Qt::CaseInsensitive) == 0) {
      v = builtin;
      a = audio;
    }
  }
  // 4. The same skin for both.
  if (a.compare(v, Qt::CaseInsensitive) == 0) {
    // The pair must differ. If both are "A.qxs", only the audio skin changes, to the bundled one;
    // if both are the bundled one, the video skin moves to the built-in.
    if (v.compare(audio, Qt::CaseInsensitive) == 0) v = builtin;
    a = audio;
  }
  // 5. Both stored.
  store(prefs, *S::Zarar_Skin_SkinA.row(), a);
  store(prefs, *S::Zarar_Skin_SkinV.row(), v);
  SkinA = a;
  SkinV = v;
  // 6. The minimum window size, only ever lowered.
  const bool audioInUse = v.compare(current, Qt::CaseInsensitive) != 0;
  // A skin in use that differs from the resolved video skin counts as the audio one and selects
  // the sizes with the A suffix.
  const int w = Int(audioInUse ? S::Zarar_Size_InitWidthA : S::Zarar_Size_InitWidth);
  const int h = Int(audioInUse ? S::Zarar_Size_InitHeightA : S::Zarar_Size_InitHeight);
  // Starting from 430, a cached width of 400 lowers the minimum to 400, and a later 500 leaves it
  // there for the life of this object.
  MinWidth = std::min(MinWidth, w);
  MinHeight = std::min(MinHeight, h);
}
