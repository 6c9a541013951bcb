/*
 * Feeds stored preferences through the settings cache's Apply and checks what comes out in three
 * places: the cached values, the values derived from them, and the store itself. A correction may
 * live in the cache alone or also be written back, in which case StoredKeys names the key, so many
 * tests read both sides. Some derived values depend on the Apply before, which is why certain
 * tests call it repeatedly on one cache while the row-driven ones build a new cache per row. The
 * last two tests cover running without a store and the table's agreement with the settings schema.
 */
#include "mainwindow/MainSettingsCache.h"

#include "TestEnv.h"
#include "core/XMLPrefs.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so values the cache carries from one Apply to the
// next never leak between tests.
class SettingsCacheTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test runs on preferences that failed to
  // load.
  void SetUp() override { ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"))); }
  CXMLPrefs prefs;
  TMainSettingsCache cache;
};

TEST_F(SettingsCacheTest, DefaultsPassUnchanged) {
  cache.Apply(&prefs);
  EXPECT_EQ(cache.Int(QStringLiteral("Zarar.Size.MinWidthPL")), 160);
  EXPECT_EQ(cache.Int(QStringLiteral("history.playtimehistory")), 30);  // case ignored
  // The setting counts minutes and the cache holds milliseconds: 5 minutes become 300000.
  EXPECT_EQ(cache.MinDurationMs, 5 * 60000);
  EXPECT_DOUBLE_EQ(cache.ScrollFactor, 1.0);
  EXPECT_EQ(cache.AreaTexts, (QStringList{"10%", "15%", "-10%", "-15%", "0", "0", "-1", "-1"}));
  EXPECT_TRUE(cache.Bool(QStringLiteral("FrontEnd.Sticky")));
  EXPECT_FALSE(cache.StoredKeys.contains(QStringLiteral("Zarar.Size.MinWidthPL")));
}

// Each row: key, stored text, the cached value, whether the correction is written back.
TEST_F(SettingsCacheTest, CorrectionsTable) {
  // The flag separates two kinds of correction. With true the store receives the corrected number;
  // with false only the cache differs and the user's text stays. Out of range does not always mean
  // the nearest bound: a width of 600 is cut to 250, but a SizeSleep of 20000 falls to 1000, the
  // same result as for 0.
  struct Row {
    const char *key;
    const char *text;
    int cached;
    bool stored;
  } rows[] = {
      {"Zarar.Size.MinWidthPL", "40", 160, true},
      {"Zarar.Size.MinWidthPL", "600", 250, true},
      {"History.PlayTimeHistory", "5", 10, true},
      {"History.PlayTimeHistory", "9000", 3600, true},
      {"Zarar.Size.InitWidth", "1000", 800, true},
      {"Zarar.Size.InitHeightA", "10", 30, true},
      {"Zarar.SizeSleep", "0", 1000, false},
      {"Zarar.SizeSleep", "20000", 1000, false},
      {"Zarar.Size.DeltaH170", "-5", 0, false},
      {"Zarar.Size.DeltaH220", "0", 1, false},
      {"ExtHotKey.HotKeySpeed.delta1", "50", 10, false},
      {"ExtHotKey.HotKeyJump.delta2", "5", 100, false},
      {"ExtHotKey.HotKeyVolume.delta1", "0", 1, false},
      {"Zarar.Pl.PlayListAudioFontSize", "261", 7, false},  // low byte 5, then at least 7
      {"Zarar.PL.PlayListTypLoad", "9", 2, false},
      {"Mouse.Area.AreaLeft", "5", 1, false},
      {"Mouse.Area.AllRejim", "1", 0, false},  // held inverted
      {"OnOpen.MaxWidthResize", "abc", 0, false},
      {"OnOpen.MaxWidthResize", "1280", 1280, false},
  };
  for (const Row &r : rows) {
    // Several keys fill more than one row, so each row needs its own store and cache; otherwise a
    // key in StoredKeys could come from an earlier row.
    CXMLPrefs p;
    ASSERT_TRUE(p.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    p.SetString(QLatin1String(r.key), QLatin1String(r.text));
    TMainSettingsCache c;
    c.Apply(&p);
    EXPECT_EQ(c.Int(QLatin1String(r.key)), r.cached) << r.key << "=" << r.text;
    EXPECT_EQ(c.StoredKeys.contains(QLatin1String(r.key)), r.stored) << r.key;
    // The uncorrected side is compared as text, since an entry such as "abc" must survive exactly
    // and a numeric read could not show that.
    if (r.stored) EXPECT_EQ(p.GetInteger(QLatin1String(r.key)), r.cached) << r.key;
    else EXPECT_EQ(p.GetString(QLatin1String(r.key)), QLatin1String(r.text)) << r.key;
  }
}

TEST_F(SettingsCacheTest, DerivedValues) {
  // Zero minutes is raised to one, giving 60000 ms.
  prefs.SetInteger(QStringLiteral("OSD.Info.MinDuration"), 0);
  prefs.SetInteger(QStringLiteral("FrontEnd.DeltaScroll"), 2);
  prefs.SetInteger(QStringLiteral("Mouse.AreaStyle.StyleArea"), 0);
  prefs.SetInteger(QStringLiteral("Mouse.AreaStyle.StyleZonaArea"), 2);
  prefs.SetInteger(QStringLiteral("Mouse.AreaTL.Shema"), 1);
  // This bound comes from another key: 20 is lifted to the default MinWidthPL of 160.
  prefs.SetInteger(QStringLiteral("Zarar.Size.WidthPLOkno"), 20);
  cache.Apply(&prefs);
  EXPECT_EQ(cache.MinDurationMs, 60000);
  EXPECT_DOUBLE_EQ(cache.ScrollFactor, 1.0 / 3.0);
  EXPECT_EQ(cache.PenStyleArea, 1);
  EXPECT_EQ(cache.PenStyleZona, 0);
  EXPECT_EQ(cache.AreaTLDelta[2], 300);
  EXPECT_EQ(cache.Int(QStringLiteral("Zarar.Size.WidthPLOkno")), 160);  // at least MinWidthPL

  // Values outside the tables keep the previous derived values; a huge duration never wraps.
  prefs.SetInteger(QStringLiteral("OSD.Info.MinDuration"), 100000);
  // 42 has no scroll factor of its own, so the 1/3 from the first Apply must remain. This works
  // only because the same cache is applied again.
  prefs.SetInteger(QStringLiteral("FrontEnd.DeltaScroll"), 42);
  prefs.SetInteger(QStringLiteral("Mouse.AreaStyle.StyleArea"), 7);
  cache.Apply(&prefs);
  // 100000 minutes would be 6,000,000,000 ms, beyond a 32-bit int; the result is held at 60
  // minutes.
  EXPECT_EQ(cache.MinDurationMs, 3600000);
  EXPECT_DOUBLE_EQ(cache.ScrollFactor, 1.0 / 3.0);
  EXPECT_EQ(cache.PenStyleArea, 1);
}

TEST_F(SettingsCacheTest, MultiInstanceForcesAudioListOff) {
  prefs.SetBool(QStringLiteral("FrontEnd.MultiInstance"), true);
  // Switched on first, so that the false read from both cache and store can only come from the
  // multi-instance rule.
  prefs.SetBool(QStringLiteral("Zarar.Skin.MinAudioList"), true);
  cache.Apply(&prefs);
  EXPECT_FALSE(cache.Bool(QStringLiteral("Zarar.Skin.MinAudioList")));
  EXPECT_FALSE(prefs.GetBool(QStringLiteral("Zarar.Skin.MinAudioList")));
}

TEST_F(SettingsCacheTest, SkinPairRules) {
  const QString skins = qxtest::freshDir(QStringLiteral("skins"));
  // The content is a mere placeholder; these rules need the files to be present under their names.
  // Gone.qxs is deliberately not created, to stand for a vanished skin.
  qxtest::writeFile(QDir(skins).filePath(QStringLiteral("AudioAmp.qxs")), "zip");
  qxtest::writeFile(QDir(skins).filePath(QStringLiteral("Dark.qxs")), "zip");
  const QString emptySkins = qxtest::freshDir(QStringLiteral("noskins"));
  struct Row {
    const char *v, *a, *current;
    bool audioFile;
    const char *expectV, *expectA;
  } rows[] = {
      // The audio skin chosen as the video skin, no audio skin: they swap into place.
      {"AudioAmp.qxs", "", "AudioAmp.qxs", true, "<DX-47>", "AudioAmp.qxs"},
      // Both built-in: the audio skin becomes the bundled one.
      {"<DX-47>", "<DX-47>", "<DX-47>", true, "<DX-47>", "AudioAmp.qxs"},
      // An empty or vanished video skin becomes the built-in one.
      {"", "AudioAmp.qxs", "<DX-47>", true, "<DX-47>", "AudioAmp.qxs"},
      {"Gone.qxs", "AudioAmp.qxs", "<DX-47>", true, "<DX-47>", "AudioAmp.qxs"},
      // No audio skin while another skin is in use: that skin is the audio skin.
      {"Dark.qxs", "", "AudioAmp.qxs", true, "Dark.qxs", "AudioAmp.qxs"},
      // The same skin for both: the audio skin becomes the bundled one.
      {"Dark.qxs", "dark.QXS", "Dark.qxs", true, "Dark.qxs", "AudioAmp.qxs"},
  };
  for (const Row &r : rows) {
    CXMLPrefs p;
    ASSERT_TRUE(p.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
    p.SetString(QStringLiteral("Zarar.Skin.SkinV"), QLatin1String(r.v));
    p.SetString(QStringLiteral("Zarar.Skin.SkinA"), QLatin1String(r.a));
    // The skin in use takes part in the decision: with Dark.qxs as video skin and no audio skin,
    // AudioAmp.qxs in use becomes the audio skin.
    p.SetString(QStringLiteral("FrontEnd.Skin"), QLatin1String(r.current));
    TMainSettingsCache c;
    c.Apply(&p, {r.audioFile ? skins : emptySkins, QString(), {}});
    EXPECT_EQ(c.SkinV, QLatin1String(r.expectV)) << r.v << " / " << r.a;
    EXPECT_EQ(c.SkinA, QLatin1String(r.expectA)) << r.v << " / " << r.a;
    // The repaired pair must also reach the store, or the next Apply would start from the old
    // names.
    EXPECT_EQ(p.GetString(QStringLiteral("Zarar.Skin.SkinV")), c.SkinV);
    EXPECT_EQ(p.GetString(QStringLiteral("Zarar.Skin.SkinA")), c.SkinA);
  }
  // Both built-in without the bundled audio skin on disk: the audio list goes off.
  CXMLPrefs p;
  ASSERT_TRUE(p.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  p.SetString(QStringLiteral("Zarar.Skin.SkinA"), QStringLiteral("<DX-47>"));
  p.SetBool(QStringLiteral("Zarar.Skin.MinAudioList"), true);
  TMainSettingsCache c;
  // With no AudioAmp.qxs in this folder the usual replacement is impossible, so the audio list is
  // switched off instead.
  c.Apply(&p, {emptySkins, QString(), {}});
  EXPECT_FALSE(p.GetBool(QStringLiteral("Zarar.Skin.MinAudioList")));
}

TEST_F(SettingsCacheTest, MinimumWindowSizeIsOnlyLowered) {
  prefs.SetString(QStringLiteral("FrontEnd.Skin"), QStringLiteral("<DX-47>"));
  cache.Apply(&prefs);
  EXPECT_EQ(cache.MinWidth, 430);  // InitWidth 615 does not raise it
  EXPECT_EQ(cache.MinHeight, 467);
  prefs.SetInteger(QStringLiteral("Zarar.Size.InitWidth"), 300);
  cache.Apply(&prefs);
  EXPECT_EQ(cache.MinWidth, 300);
  // 700 lies within the accepted widths, yet the minimum stays at the 300 reached before: it
  // follows the smaller value and never climbs back on the same cache.
  prefs.SetInteger(QStringLiteral("Zarar.Size.InitWidth"), 700);
  cache.Apply(&prefs);
  EXPECT_EQ(cache.MinWidth, 300);
}

TEST(SettingsCacheNoStore, TableDefaultsWithoutStore) {
  TMainSettingsCache c;
  // A null store is valid input: reads give the table's defaults, an unknown key reads as 0, and
  // no key is reported as written back.
  c.Apply(nullptr);
  EXPECT_EQ(c.Int(QStringLiteral("Zarar.SkinHotKey")), 122);
  EXPECT_EQ(c.Int(QStringLiteral("ExtHotKey.KodRejim.Rejim10")), 48);
  EXPECT_EQ(c.Int(QStringLiteral("ExtHotKey.KodNumPad.Key9")), 105);
  EXPECT_EQ(c.Int(QStringLiteral("ExtHotKey.HotKeyS.delta1")), 15);
  EXPECT_TRUE(c.Bool(QStringLiteral("GlobalKeys.UseNumberBook")));
  EXPECT_EQ(c.Int(QStringLiteral("Not.A.Key")), 0);
  EXPECT_TRUE(c.StoredKeys.isEmpty());
}

// The table reads schema rows only: each row the window caches is one the window's refresh
// group re-reads, and each corrected row has its range in the schema. Typed and named reads
// agree.
TEST(SettingsCacheTable, RowsComeFromTheSchema) {
  // Rows are compared by address, so a repeated setting is caught however its key is spelled.
  QSet<const qx::settings::Row *> seen;
  for (const TCacheKey &k : MainSettingsTable()) {
    // Fatal because the following lines dereference the row.
    ASSERT_NE(k.row, nullptr);
    const std::string key = k.row->key;
    EXPECT_FALSE(seen.contains(k.row)) << "twice: " << key;
    seen.insert(k.row);
    // Refresh is a set of flags; a cached row without the Window bit would keep a stale value
    // after a settings change.
    EXPECT_TRUE(k.row->refresh & qx::settings::Refresh::Window) << key;
    if (k.bounded) EXPECT_TRUE(k.row->hasRange) << key;
  }
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml")));
  prefs.SetInteger(QStringLiteral("Mouse.TimeOut"), 7);
  TMainSettingsCache c;
  c.Apply(&prefs);
  // The same value is read through the schema constant and then by a lower-case name, so both
  // lookups must reach one entry.
  EXPECT_EQ(c.Int(qx::settings::Mouse_TimeOut), 7);
  EXPECT_EQ(c.Int(QStringLiteral("mouse.timeout")), 7);
  EXPECT_TRUE(c.Bool(qx::settings::FrontEnd_Sticky));
  EXPECT_EQ(c.Text(qx::settings::Mouse_AreaSize_DyB), QStringLiteral("15"));
}

}  // namespace
