#include "mainwindow/MainSettingsCache.h"

#include "core/SessionLog.h"
#include "core/XMLPrefs.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

TCacheKey B(const char *key, int def) { return {key, TCacheKind::Bool, def}; }
TCacheKey I(const char *key, int def) { return {key, TCacheKind::Int, def}; }
TCacheKey T(const char *key, const char *def) { return {key, TCacheKind::Text, 0, def}; }
// Integer with bounds: below lo -> below, above hi -> above.
TCacheKey R(const char *key, int def, int lo, int hi, int below, int above, bool stored = false) {
  TCacheKey k{key, TCacheKind::Int, def};
  k.bounded = true;
  k.lo = lo;
  k.hi = hi;
  k.below = below;
  k.above = above;
  k.stored = stored;
  return k;
}
TCacheKey C(const char *key, int def, int lo, int hi, bool stored = false) {
  return R(key, def, lo, hi, lo, hi, stored);
}

QVector<TCacheKey> buildTable() {
  QVector<TCacheKey> t = {
      R("Zarar.SizeSleep", 1000, 1, 10000, 1000, 1000),
      I("OSD.Info.MinDuration", 5),
      T("Mouse.AreaSize.DxL", "10"), T("Mouse.AreaSize.DyT", "15"),
      T("Mouse.AreaSize.DxR", "10"), T("Mouse.AreaSize.DyB", "15"),
      {"Mouse.Area.AllRejim", TCacheKind::InvertedBool, 0},
      I("Mouse.AreaStyle.StyleArea", 1), I("Mouse.AreaStyle.StyleZonaArea", 0),
      I("Mouse.AreaTL.Shema", 0),
      I("Mouse.AreaTL.Shema1_Delta1", 60), I("Mouse.AreaTL.Shema1_Delta2", 150),
      I("Mouse.AreaTL.Shema1_Delta3", 300),
      I("Mouse.AreaTL.Shema0_Delta1", 5), I("Mouse.AreaTL.Shema0_Delta2", 30),
      I("Mouse.AreaTL.Shema0_Delta3", 60),
      {"Mouse.Area.AreaLeft", TCacheKind::FlagFromInt, 1},
      {"Mouse.Area.AreaReight", TCacheKind::FlagFromInt, 0},
      {"Mouse.Area.AreaTop", TCacheKind::FlagFromInt, 0},
      {"OnOpen.MaxWidthResize", TCacheKind::IntFromText, 0, "0"},
      {"OnOpen.MaxHeightResize", TCacheKind::IntFromText, 0, "0"},
  };
  struct Pair { const char *name; int d1, d2, lo, hi; };
  const Pair pairs[] = {
      {"Volume", 10, 1, 1, 50},     {"Move", 10, 1, 1, 50},      {"Size", 10, 1, 1, 50},
      {"Zoom", 10, 1, 1, 50},       {"B", 10, 2, 1, 50},         {"C", 10, 2, 1, 50},
      {"S", 15, 3, 1, 50},          {"Jump", 10000, 30000, 100, 300000},
      {"ADelay", 1000, 100, 100, 300000}, {"SDelay", 1000, 100, 100, 300000},
      {"Speed", 10, 1, 1, 10},
  };
  static QList<QByteArray> names;  // keeps the generated key texts alive
  for (const Pair &p : pairs) {
    for (int n = 1; n <= 2; ++n) {
      names << QByteArray("ExtHotKey.HotKey") + p.name + ".delta" + QByteArray::number(n);
      t << C(names.last().constData(), n == 1 ? p.d1 : p.d2, p.lo, p.hi);
    }
  }
  t += {
      B("Zarar.Skin.MinAudioList", 0),
      C("Zarar.Size.InitWidth", 615, 220, 800, true),
      C("Zarar.Size.InitHeight", 467, 260, 600, true),
      C("Zarar.Size.InitWidthA", 220, 60, 800, true),
      C("Zarar.Size.InitHeightA", 500, 30, 600, true),
      R("Zarar.Size.DeltaH170", 170, 0, INT_MAX, 0, INT_MAX),
      R("Zarar.Size.DeltaH220", 220, 1, INT_MAX, 1, INT_MAX),
      R("Zarar.Size.MinWidthPL", 160, 50, 500, 160, 250, true),
      I("Zarar.Size.WidthPLOkno", 160), I("Zarar.Size.WidthPLFS", 160),
      C("History.PlayTimeHistory", 30, 10, 3600, true),
  };
  TCacheKey font = C("Zarar.Pl.PlayListAudioFontSize", 9, 7, 30);
  font.lowByte = true;
  TCacheKey typLoad = C("Zarar.PL.PlayListTypLoad", 1, 0, 2);
  typLoad.lowByte = true;
  t << font << typLoad << I("FrontEnd.DeltaScroll", 4) << B("OSD.ShowChapterPos", 0);
  t += {
      // FrontEnd
      B("FrontEnd.DoNotAcrossWorkArea", 0), B("FrontEnd.LargeFontTimeLine", 1),
      B("FrontEnd.AspectRatioVF", 0), B("FrontEnd.Sticky", 1), B("FrontEnd.RemoveZerosOfTime", 0),
      B("FrontEnd.ReversePlayTime", 0), B("FrontEnd.BrandBorder", 1),
      B("FrontEnd.NeverFullScrCaption", 0), B("FrontEnd.AlwaysWindowCaption", 0),
      I("FrontEnd.RememberPanelsState", 0), B("FrontEnd.CaptionFromTags", 0),
      B("FrontEnd.CaptionShowNumbs", 1), B("FrontEnd.HideLogo", 1), B("FrontEnd.ShowPLEnd", 1),
      B("FrontEnd.Mute", 0),
      // Mouse
      I("Mouse.TimeOut", 1), I("Mouse.TimeOutPlus", 2), B("Mouse.HoverCCaption", 1),
      B("Mouse.HoverCPanel", 1), B("Mouse.Area.AreaLetfTop", 0),
      I("Mouse.WheelChange.MaxZoom", 300), I("Mouse.WheelChange.MinZoom", 100),
      B("Mouse.Area.Global", 0), B("Mouse.Area.ShowFrame", 0), I("Mouse.Area.DeltaShow", 1),
      I("Mouse.AreaStyle.ColorArea", 65535), I("Mouse.AreaStyle.WidthArea", 1),
      I("Mouse.AreaStyle.ColorZonaArea", 16776960), I("Mouse.AreaStyle.WidthZonaArea", 1),
      B("Mouse.AreaStyle.RamkaArea", 1), B("Mouse.AreaStyle.ZonaArea", 1),
      B("Mouse.AreaHint.HintLeft", 1), B("Mouse.AreaHint.HintTop", 1),
      B("Mouse.AreaHint.HintRight", 1), B("Mouse.AreaHint.HintBottom", 1),
      B("Mouse.AreaHint.HintLeftTop", 1), B("Mouse.AreaHint.HintRightTop", 1),
      B("Mouse.AreaTL.MoveMin", 1), I("Mouse.AreaSpeed.Delta1", 10),
      I("Mouse.AreaSpeed.Delta2", 13), I("Mouse.AreaSpeed.Delta3", 20),
      B("Mouse.Area.AreaBottom", 1), B("Mouse.Area.AreaLeftTop", 1),
      B("Mouse.Area.AreaRightTop", 1), B("Mouse.Area.ShowAreaRC", 0),
      B("Mouse.Area.RejimWheel", 1), B("Mouse.ShowMouseFSp", 0),
      B("Mouse.Area.RejimWheelSlider", 0), B("Mouse.TrayVolumeWheel", 0),
      // Keyboard, OSD, Video
      B("Keyboard.MMKeys", 0), B("OSD.ShowSize", 0), B("OSD.ShowPosDurInfo", 0),
      B("OSD.ShowTotalTime", 0), I("Video.OnTop.Index", 0), B("Video.OnTop.Keep", 0),
      I("Video.MonitorForFullScr", 0),
      // OnOpen, OnStart
      B("OnOpen.CoverResize", 1), B("OnOpen.FullScreen", 0), B("OnOpen.HidePanels", 0),
      B("OnOpen.NumberSearch", 0), B("OnStart.Center", 1), I("OnStart.Monitor", 0),
      B("OnStart.AlwaysPrMonitor", 1), I("OnStart.Resize", 1),
      // Playlist, Sound, Seek
      B("Playlist.ShowOnMouseEnter", 0), T("PlayList.BackgroundColor", "0"),
      B("Playlist.External", 0), B("Playlist.NotDeletePlayFile", 1), I("Sound.VolumeStep", 5),
      B("Sound.RememberStreamSwitch", 1), B("Sound.VolumeMaster", 0), B("Seek.KeyFrame", 0),
      I("Seek.KeySeek", 5), B("Seek.KeyDouble", 1), B("Seek.AdvancedKey", 0),
      // Zarar
      B("Zarar.StopFile", 1), B("Zarar.SpeedPopMin", 0), B("Zarar.ShowHintPL", 0),
      B("Zarar.NotInfo", 0), B("Zarar.BakQxp", 0), B("Zarar.ReloadDeleteStatus", 0),
      B("Zarar.ShowNamePause", 0), I("Zarar.PlusDelay", 4), B("Zarar.NotMoveVideo", 0),
      B("Zarar.SessionZoom", 0), B("Zarar.DeltaActive", 0), B("Zarar.Skin.ResizePlayMp3", 0),
      B("Zarar.MyExpert", 0), B("Zarar.Pl.ShowPlExt", 1), B("Zarar.Pl.EnableExt", 0),
      B("Zarar.Pl.ShowNum", 1), B("Zarar.Pl.ShowDur", 1), B("Zarar.Pl.bold", 1),
      I("Zarar.Pl.Color", 16776960), B("Zarar.Size.DisableCheckSize", 0),
      B("Zarar.Pl.CompactHeight", 0), B("Zarar.Pl.PlayListAudioFontBold", 0),
      B("Zarar.PopapSubOneGroupOnly", 0), B("Zarar.SkinHotKeyEnable", 0),
      I("Zarar.SkinHotKey", 122), B("Zarar.ShowTackBarState", 1), B("Zarar.RamVirtual", 0),
      // ExtHotKey
      B("ExtHotKey.ExpertHotKey", 0), I("ExtHotKey.RejimNumKey", 1),
      I("ExtHotKey.HotKeyEnableExpert", 0), I("ExtHotKey.KodNumPad.KeyMinus", 109),
      I("ExtHotKey.KodNumPad.KeyPlus", 107), I("ExtHotKey.HotkeyRejimsInc", 0),
      I("ExtHotKey.HotkeyRejimsDec", 0),
      // History, others
      B("History.EnableHistory", 0), I("History.SortTyp", 1), B("History.ChekFileExist", 0),
      I("HiddenSet.ColorDifferent", 12058623), B("GlobalKeys.UseNumberBook", 1),
  };
  for (int n = 1; n <= 10; ++n) {
    names << "ExtHotKey.User" + QByteArray::number(n);
    t << I(names.last().constData(), n);
    names << "ExtHotKey.KodRejim.Rejim" + QByteArray::number(n);
    t << I(names.last().constData(), n == 10 ? 48 : 48 + n);
  }
  for (int n = 0; n <= 9; ++n) {
    names << "ExtHotKey.KodNumPad.Key" + QByteArray::number(n);
    t << I(names.last().constData(), 96 + n);
  }
  return t;
}

bool skinFileExists(const QString &skinsDir, const QString &name) {
  if (name.isEmpty() || skinsDir.isEmpty()) return false;
  return !qx::platform::findFileNoCase(skinsDir, name).isEmpty();
}

}  // namespace

const QVector<TCacheKey> &MainSettingsTable() {
  static const QVector<TCacheKey> table = buildTable();
  return table;
}

void TMainSettingsCache::store(CXMLPrefs *prefs, const QString &key, const QString &value) {
  if (!prefs) return;
  StoredKeys << key;
  prefs->SetString(key, value);
}

void TMainSettingsCache::Apply(CXMLPrefs *prefs, const TMainSettingsInputs &inputs) {
  StoredKeys.clear();
  const int oldPenArea = PenStyleArea, oldPenZona = PenStyleZona;
  const double oldScroll = ScrollFactor;
  for (const TCacheKey &k : MainSettingsTable()) {
    const QString key = QString::fromLatin1(k.key);
    const QString lower = key.toLower();
    const bool present = prefs && prefs->KeyExists(key);
    switch (k.kind) {
      case TCacheKind::Text:
        texts_[lower] = prefs ? prefs->GetString(key) : QString::fromLatin1(k.textDef);
        break;
      case TCacheKind::IntFromText: {
        const QString text = prefs ? prefs->GetString(key) : QString::fromLatin1(k.textDef);
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        ints_[lower] = ok ? v : 0;
        break;
      }
      case TCacheKind::Bool:
        ints_[lower] = prefs ? (prefs->GetBool(key) ? 1 : 0) : (k.def ? 1 : 0);
        break;
      case TCacheKind::InvertedBool:
        ints_[lower] = (prefs ? prefs->GetBool(key) : k.def != 0) ? 0 : 1;
        break;
      case TCacheKind::FlagFromInt:
        ints_[lower] = (prefs ? prefs->GetInteger(key) : k.def) >= 1 ? 1 : 0;
        break;
      case TCacheKind::Int: {
        int v = prefs ? prefs->GetInteger(key) : k.def;
        if (k.lowByte) v &= 0xFF;
        if (k.bounded) {
          int c = v;
          if (v < k.lo) c = k.below;
          else if (v > k.hi) c = k.above;
          if (k.stored && (c != v || !present) && prefs) store(prefs, key, QString::number(c));
          v = c;
        }
        ints_[lower] = v;
        break;
      }
    }
  }

  // Derived values.
  MinDurationMs = int(std::clamp<qint64>(qint64(Int(QStringLiteral("OSD.Info.MinDuration"))) * 60000,
                                         60000, 3600000));
  AreaTexts = {Text(QStringLiteral("Mouse.AreaSize.DxL")) + QLatin1Char('%'),
               Text(QStringLiteral("Mouse.AreaSize.DyT")) + QLatin1Char('%'),
               QLatin1Char('-') + Text(QStringLiteral("Mouse.AreaSize.DxR")) + QLatin1Char('%'),
               QLatin1Char('-') + Text(QStringLiteral("Mouse.AreaSize.DyB")) + QLatin1Char('%'),
               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-1")};
  auto pen = [](int v, int previous) {
    switch (v) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 0;
      default: return previous;
    }
  };
  PenStyleArea = pen(Int(QStringLiteral("Mouse.AreaStyle.StyleArea")), oldPenArea);
  PenStyleZona = pen(Int(QStringLiteral("Mouse.AreaStyle.StyleZonaArea")), oldPenZona);
  const char *schema = Int(QStringLiteral("Mouse.AreaTL.Shema")) ? "Mouse.AreaTL.Shema1_Delta%1"
                                                                 : "Mouse.AreaTL.Shema0_Delta%1";
  for (int i = 0; i < 3; ++i) AreaTLDelta[i] = Int(QString::fromLatin1(schema).arg(i + 1));

  static const double kScroll[] = {0.2, 0.25, 1.0 / 3.0, 0.5, 1, 2, 3, 4, 5};
  const int ds = Int(QStringLiteral("FrontEnd.DeltaScroll"));
  ScrollFactor = ds >= 0 && ds <= 8 ? kScroll[ds] : oldScroll;

  const int minPL = Int(QStringLiteral("Zarar.Size.MinWidthPL"));
  for (const char *k : {"zarar.size.widthplokno", "zarar.size.widthplfs"})
    ints_[QLatin1String(k)] = std::max(ints_.value(QLatin1String(k)), minPL);

  if (prefs && prefs->GetBool(QStringLiteral("FrontEnd.MultiInstance")) &&
      Bool(QStringLiteral("Zarar.Skin.MinAudioList"))) {
    ints_[QStringLiteral("zarar.skin.minaudiolist")] = 0;
    store(prefs, QStringLiteral("Zarar.Skin.MinAudioList"), QStringLiteral("0"));
  }
  PosChapterTimer = Bool(QStringLiteral("OSD.ShowChapterPos"));
  HistoryFilterMinutes = 0;
  HistoryFilterMode = -1;
  HistoryDir = inputs.dataDir.isEmpty() || inputs.dataDir.endsWith(QLatin1Char('/'))
                   ? inputs.dataDir
                   : inputs.dataDir + QLatin1Char('/');
  ExtHotKeyNames.clear();
  for (int i = 0; i < 12; ++i)
    ExtHotKeyNames << (inputs.translate ? inputs.translate(QStringLiteral("ExtHotKey.%1").arg(i))
                                        : QString());
  resolveSkinPair(prefs, inputs);
}

void TMainSettingsCache::resolveSkinPair(CXMLPrefs *prefs, const TMainSettingsInputs &in) {
  const QString builtin = QString::fromLatin1(kBuiltinSkinName);
  const QString audio = QString::fromLatin1(kAudioSkinName);
  // Skin names compare without their padding: the settings keep the built-in one as " <DX-47> ".
  QString a = prefs ? prefs->GetString(QStringLiteral("Zarar.Skin.SkinA")).trimmed() : QString();
  QString v = prefs ? prefs->GetString(QStringLiteral("Zarar.Skin.SkinV")).trimmed() : builtin;
  const QString current =
      prefs ? prefs->GetString(QStringLiteral("FrontEnd.Skin")).trimmed() : builtin;
  // 1. The video skin must name a file of "Skins" (or the built-in skin).
  if (v.isEmpty() || (v != builtin && !skinFileExists(in.skinsDir, v))) {
    v = builtin;
    store(prefs, QStringLiteral("Zarar.Skin.SkinV"), v);
  }
  // 2. Both built-in: the audio skin is the bundled one.
  if (a == builtin && v == builtin) {
    a = audio;
    store(prefs, QStringLiteral("Zarar.Skin.SkinA"), a);
    if (!skinFileExists(in.skinsDir, audio)) {
      ints_[QStringLiteral("zarar.skin.minaudiolist")] = 0;
      store(prefs, QStringLiteral("Zarar.Skin.MinAudioList"), QStringLiteral("0"));
    }
  }
  // 3. A missing audio skin.
  if (a.isEmpty() || !skinFileExists(in.skinsDir, a)) {
    if (v.compare(current, Qt::CaseInsensitive) != 0) {
      a = current;
    } else if (v.compare(audio, Qt::CaseInsensitive) == 0) {
      v = builtin;
      a = audio;
    }
  }
  // 4. The same skin for both.
  if (a.compare(v, Qt::CaseInsensitive) == 0) {
    if (v.compare(audio, Qt::CaseInsensitive) == 0) v = builtin;
    a = audio;
  }
  // 5. Both stored.
  store(prefs, QStringLiteral("Zarar.Skin.SkinA"), a);
  store(prefs, QStringLiteral("Zarar.Skin.SkinV"), v);
  SkinA = a;
  SkinV = v;
  // 6. The minimum window size, only ever lowered.
  const bool audioInUse = v.compare(current, Qt::CaseInsensitive) != 0;
  const int w = Int(audioInUse ? QStringLiteral("Zarar.Size.InitWidthA") : QStringLiteral("Zarar.Size.InitWidth"));
  const int h = Int(audioInUse ? QStringLiteral("Zarar.Size.InitHeightA") : QStringLiteral("Zarar.Size.InitHeight"));
  MinWidth = std::min(MinWidth, w);
  MinHeight = std::min(MinHeight, h);
}
