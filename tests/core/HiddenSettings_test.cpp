// The built-in hidden-settings table, its file layout and the editor's model without a window.
#include "core/DefaultPrefs.h"
#include "core/HiddenIni.h"
#include "core/HiddenSettings.h"
#include "core/XMLPrefs.h"

#include "TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

namespace {

// These tests check the built-in hidden-settings table, its file format and the editor's model
// against a settings store loaded from the default document. The model works in two modes. After
// fill() it shows the table, and an accepted edit goes straight into the store. After load() of a
// file it shows that file, and edits stay on the file side until fileToPlayer() copies them over,
// while playerToFile() goes the other way and save() writes to disk. The tests run filter() after
// changing switches or text and before they count visible rows.
std::unique_ptr<CXMLPrefs> defaultPrefs() {
  auto prefs = std::make_unique<CXMLPrefs>();
  prefs->LoadFromData(DefaultPrefsDocument());
  return prefs;
}

// The comparison is exact, letter case included, and an absent key gives -1. An index holds only
// for the current row list, so look the key up again after fill(), load() or a deletion.
int findRow(const HiddenSettings &m, const QString &key) {
  for (int i = 0; i < m.rows().size(); ++i)
    if (m.rows()[i].key == key) return i;
  return -1;
}

TEST(HiddenTable, HoldsTheListedEntriesWithTheDefaultsValues) {
  const HiddenIni table = HiddenSettings::BuiltinTable();
  const QStringList keys = table.Sections();
  ASSERT_EQ(keys.size(), 393);
  std::map<QString, int> types, categories;
  int comments = 0;
  QSet<QString> seen;
  auto prefs = defaultPrefs();
  // These exceptions are checked in both directions: a listed key must differ from the default
  // document and an unlisted one must match it, so changing either side means revisiting this set.
  const QSet<QString> differFromDefaults = {"App.Portable", "Zarar.PL.ShowPlExt", "Zarar.ShowExpertMode"};
  for (const QString &key : keys) {
    // Keys are compared in lower case because lookups ignore letter case; two spellings of one key
    // would be the same section.
    EXPECT_FALSE(seen.contains(key.toLower())) << key.toStdString();
    seen.insert(key.toLower());
    for (const char *line : {"Type", "Value", "Comment", "UserFilter"})
      EXPECT_TRUE(table.HasValue(key, QLatin1String(line))) << key.toStdString() << " lacks " << line;
    ++types[table.Type(key)];
    ++categories[table.Value(key, "UserFilter")];
    comments += table.Value(key, "Comment").isEmpty() ? 0 : 1;
    EXPECT_TRUE(prefs->KeyExists(key)) << key.toStdString();
    if (differFromDefaults.contains(key))
      EXPECT_NE(table.Value(key, "Value"), prefs->GetString(key)) << key.toStdString();
    else
      EXPECT_EQ(table.Value(key, "Value"), prefs->GetString(key)) << key.toStdString();
  }
  // 184 + 207 + 2 is 393, the number of sections, so no entry has a fourth type. The categories
  // add up the same way: 50 + 24 + 319. Adding a setting changes the section count and one number
  // in each group.
  EXPECT_EQ(types["WRITEBOOL"], 184);
  EXPECT_EQ(types["WRITEINTEGER"], 207);
  EXPECT_EQ(types["WRITEINT"], 2);
  EXPECT_EQ(categories["1"], 50);
  EXPECT_EQ(categories["2"], 24);
  EXPECT_EQ(categories["3"], 319);
  EXPECT_EQ(categories.count("4"), 0u);
  EXPECT_EQ(comments, 95);
}

// The generator writes into a fresh directory, never over the checked-in file, and the two results
// must agree byte for byte. Without python3 the test is skipped, not failed.
TEST(HiddenTable, CheckedInTableIsWhatTheGeneratorWrites) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "no python3";
  const QString out = qxtest::freshDir(QStringLiteral("hidden")) + QStringLiteral("/HiddenSettings.ini");
  QProcess p;
  p.start(python, {qxtest::sourceDir() + QStringLiteral("/scripts/hidden-settings/gen_hidden_settings.py"),
                   qxtest::sourceDir(), out});
  // The wait, at most 60000 ms, has to come before the exit code is read; it also returns false
  // when the process could not start.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(qxtest::readFile(out) == qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/hidden/HiddenSettings.ini")))
      << "run scripts/hidden-settings/gen_hidden_settings.py";
}

TEST(HiddenIni, ReadsTheLayoutLeniently) {
  // The line before the first section is dropped, "[a.b]" continues "[A.B]" under the first
  // spelling, the line starting with ";" leaves Value at 1, and "[E.F" without its bracket opens
  // no section.
  const HiddenIni ini = HiddenIni::FromBytes(
      "junk before=1\r\n"
      "[A.B]\r\n  type = writebool \r\nValue=1\r\n;Value=9\r\n"
      "[a.b]\nComment=second half\n"
      "[C.D]\nUserFilter=x\n"
      "[E.F\n=novalue\n");
  EXPECT_EQ(ini.Sections(), (QStringList{"A.B", "C.D"}));
  EXPECT_EQ(ini.Type("A.B"), "WRITEBOOL");
  EXPECT_EQ(ini.Value("a.B", "value"), "1");
  EXPECT_EQ(ini.Value("A.B", "Comment"), "second half");
  EXPECT_EQ(ini.Type("C.D"), "WRITEINTEGER");  // missing type
  EXPECT_EQ(ini.Category("C.D"), 1);           // no number
  // The third argument comes back when the section has no such line.
  EXPECT_EQ(ini.Value("C.D", "Value", "#"), "#");
  // Writing keeps the order, new sections go last; reading it back gives the same.
  HiddenIni copy = ini;
  // Setting a value in an unknown section creates it, and erasing finds "A.B" by its other
  // spelling.
  copy.SetValue("New.Key", "Value", "5");
  copy.EraseSection("a.b");
  EXPECT_EQ(HiddenIni::FromBytes(copy.ToBytes()).Sections(), (QStringList{"C.D", "New.Key"}));
  EXPECT_TRUE(copy.ToBytes().startsWith("[C.D]\r\nUserFilter=x\r\n\r\n[New.Key]\r\nValue=5\r\n"));
  // Binary input gives nothing, not a crash.
  QByteArray binary(4096, '\0');
  // 37 is odd, so multiplying by it runs through all 256 byte values before repeating, brackets,
  // "=" and line ends among them.
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 37) & 0xff);
  EXPECT_LE(HiddenIni::FromBytes(binary).Sections().size(), 3);
}

class HiddenModel : public ::testing::Test {
 protected:
  // The store must stay declared before the model: members are built in this order and destroyed
  // in reverse, and the model is given a bare pointer to the store.
  std::unique_ptr<CXMLPrefs> prefs = defaultPrefs();
  HiddenSettings model{prefs.get()};
};

TEST_F(HiddenModel, TableModeSortsAndFiltersByCategoryAndText) {
  model.fill();
  ASSERT_EQ(model.rows().size(), 393);
  // The order is by UTF-8 bytes, so capitals come before small letters: "PlayList" sorts ahead of
  // "Playlist" because L is 0x4C and l is 0x6C.
  for (int i = 1; i < model.rows().size(); ++i)
    EXPECT_LT(model.rows()[i - 1].key.toUtf8(), model.rows()[i].key.toUtf8());
  EXPECT_LT(findRow(model, "PlayList.UseSkinColor"), findRow(model, "Playlist.NotDeletePlayFile"));
  for (const auto &row : model.rows()) EXPECT_EQ(row.file, row.player) << row.key.toStdString();

  // Element n - 1 of the array is the switch of category n. With the first two on, 50 + 24 gives
  // 74 rows; the text then narrows what the switches let through.
  struct Case { std::array<bool, 4> on; QString text; int visible; };
  const Case cases[] = {
      {{true, false, false, false}, "", 50}, {{false, true, false, false}, "", 24},
      {{false, false, true, false}, "", 319}, {{false, false, false, true}, "", 0},
      {{true, true, true, true}, "", 393},     {{true, true, false, false}, "", 74},
      {{true, true, true, true}, "kodnumpad", 12}, {{false, false, true, false}, "MOUSE.AREA", 36},
  };
  for (const Case &c : cases) {
    for (int n = 1; n <= 4; ++n) model.setCategory(n, c.on[n - 1]);
    model.setFilterText(c.text);
    model.filter();
    EXPECT_EQ(model.visibleCount(), c.visible) << c.text.toStdString();
  }
}

TEST_F(HiddenModel, TypedValuesReachTheLiveSettingsAndBadOnesAreRefused) {
  model.fill();
  const int boolRow = findRow(model, "Zarar.StopFile");
  const int intRow = findRow(model, "Zarar.SizeSleep");
  const int int64Row = findRow(model, "OSD.Info.Pos");
  ASSERT_GE(boolRow, 0);
  ASSERT_GE(intRow, 0);
  ASSERT_GE(int64Row, 0);
  // "2" is a number but not 1: false.
  EXPECT_EQ(model.setValue(boolRow, "2"), HiddenSettings::Result::Done);
  EXPECT_FALSE(prefs->GetBool("Zarar.StopFile"));
  // The row is refreshed from the store after an edit, so it shows the stored form of the value.
  EXPECT_EQ(model.rows()[boolRow].file, prefs->GetString("Zarar.StopFile"));
  EXPECT_TRUE(model.liveChanged());
  EXPECT_EQ(model.setValue(intRow, " 2500 "), HiddenSettings::Result::Done);
  EXPECT_EQ(prefs->GetInteger("Zarar.SizeSleep"), 2500);
  // 5000000000 is above 2147483647, the 32-bit maximum, so this row takes it while the integer row
  // below refuses the same text.
  EXPECT_EQ(model.setValue(int64Row, "5000000000"), HiddenSettings::Result::Done);
  EXPECT_EQ(prefs->GetInt64("OSD.Info.Pos"), 5000000000LL);
  // Not numbers, or too wide for 32 bits: refused, the store keeps its value.
  for (const QString &bad : {QString("abc"), QString("12x"), QString(""), QString("5000000000")}) {
    EXPECT_EQ(model.setValue(intRow, bad), HiddenSettings::Result::NotNumber) << bad.toStdString();
    EXPECT_EQ(prefs->GetInteger("Zarar.SizeSleep"), 2500);
  }
  EXPECT_EQ(model.setValue(boolRow, "yes"), HiddenSettings::Result::NotNumber);
  bool told = false, bookmarks = true;
  // The flag starts as true, so finding it false later proves that the callback passed on the new
  // value.
  model.onBookmarksChanged = [&](bool on) { told = true; bookmarks = on; };
  model.setAllCategories(true);
  model.fill();
  EXPECT_EQ(model.setValue(findRow(model, "Playlist.ShowBookmarks"), "0"), HiddenSettings::Result::Done);
  EXPECT_TRUE(told);
  EXPECT_FALSE(bookmarks);
}

TEST_F(HiddenModel, FileModeComparesCopiesAndSkipsUnknownKeys) {
  const QString dir = qxtest::freshDir(QStringLiteral("hs"));
  const QString file = qxtest::writeFile(dir + "/UserSet.ini",
                                         "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=777\nUserFilter=1\n\n"
                                         "[Zarar.StopFile]\nType=WRITEBOOL\nValue=1\nUserFilter=1\n\n"
                                         "[No.Such.Key]\nType=WRITEINTEGER\nValue=5\nUserFilter=1\n\n"
                                         "[Odd.Category]\nValue=1\nUserFilter=7\n");
  // All switches go off first so that the effect of load() can be seen alone. The rows have
  // categories 1, 1, 1 and 7, hence none is visible.
  model.setAllCategories(false);
  model.load(file);
  EXPECT_FALSE(model.tableMode());
  ASSERT_EQ(model.rows().size(), 4);
  EXPECT_TRUE(model.rows()[findRow(model, "No.Such.Key")].missing);
  EXPECT_TRUE(model.rows()[findRow(model, "Zarar.SizeSleep")].differs());
  EXPECT_EQ(model.visibleCount(), 0);  // only category 3 switched on by loading
  model.setAllCategories(true);
  model.filter();
  EXPECT_EQ(model.visibleCount(), 4);  // category 7 shows with every switch on
  model.setOnlyDifferent(true);
  model.filter();
  EXPECT_EQ(model.visibleCount(), 3);  // StopFile is 1 in both; the missing key differs

  // An empty row list means all rows. Keys the store does not know are passed over without being
  // created, and the result is still Done.
  EXPECT_EQ(model.fileToPlayer({}), HiddenSettings::Result::Done);
  EXPECT_EQ(prefs->GetInteger("Zarar.SizeSleep"), 777);
  EXPECT_FALSE(prefs->KeyExists("No.Such.Key"));
  EXPECT_TRUE(model.liveChanged());

  // A value that does not convert stops the whole copy before any write.
  const int sleep = findRow(model, "Zarar.SizeSleep");
  // In file mode this changes only the file side, and even "zero" stays there until a copy tries
  // to convert it. The 900 is valid, yet it must not reach the store while another row fails.
  model.setValue(sleep, "900");
  model.setValue(findRow(model, "Zarar.StopFile"), "zero");
  EXPECT_TRUE(model.unsaved());
  EXPECT_EQ(model.fileToPlayer({}), HiddenSettings::Result::NotNumber);
  EXPECT_EQ(prefs->GetInteger("Zarar.SizeSleep"), 777);

  // Player to file, save, reload: the file holds the live values.
  model.playerToFile({});
  // The copy just made replaced 900 and "zero" with the live values, which is why the saved file
  // holds 777.
  ASSERT_TRUE(model.save());
  EXPECT_FALSE(model.unsaved());
  const HiddenIni saved = [&] { HiddenIni i; i.Load(file); return i; }();
  EXPECT_EQ(saved.Value("Zarar.SizeSleep", "Value"), "777");
  EXPECT_EQ(saved.Value("Zarar.StopFile", "Type"), "WRITEBOOL");  // type kept

  // Delete the rows equal to the player: only the two unknown keys stay.
  ASSERT_TRUE(model.deleteEqualRows());
  QStringList left;
  for (const auto &row : model.rows()) left << row.key;
  EXPECT_EQ(left, (QStringList{"No.Such.Key", "Odd.Category"}));
}

TEST_F(HiddenModel, UpdateFromTheTableAddsOnlyMissingSections) {
  const QString dir = qxtest::freshDir(QStringLiteral("upd"));
  const QString file =
      qxtest::writeFile(dir + "/UserSet.ini", "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=4321\nComment=mine\nUserFilter=2\n");
  model.load(file);
  HiddenSettings::UpdateWhat what;
  what.newSections = true;
  what.comments = false;
  // The file's only section is also in the table, so 392 are added to reach 393. No save()
  // follows: reading the file again shows that update() wrote it.
  ASSERT_TRUE(model.update(QString(), what));
  EXPECT_EQ(model.rows().size(), 393);
  HiddenIni after;
  after.Load(file);
  EXPECT_EQ(after.Value("Zarar.SizeSleep", "Value"), "4321");
  EXPECT_EQ(after.Value("Zarar.SizeSleep", "Comment"), "mine");
  // This key is one of those whose table value differs from the default document, so the added
  // section carries the table's value.
  EXPECT_EQ(after.Value("App.Portable", "Value"), "1");
  // The file may not update from itself; table mode does not update at all.
  EXPECT_FALSE(model.update(file, what));
  model.load(HiddenSettings::TableMarker());
  EXPECT_FALSE(model.update(QString(), what));
}

TEST_F(HiddenModel, SaveAsInTableModeWritesEverythingAndStaysLive) {
  model.fill();
  const QString out = qxtest::freshDir(QStringLiteral("sa")) + "/Copy.ini";
  ASSERT_TRUE(model.saveAs(out));
  // Saving a copy records the new path but does not switch to file mode, so the edit below still
  // reaches the store.
  EXPECT_TRUE(model.tableMode());
  EXPECT_EQ(model.currentFile(), out);
  HiddenIni written;
  written.Load(out);
  EXPECT_EQ(written.Sections().size(), 393);
  // The export takes the live value, unlike update(), which takes the table's.
  EXPECT_EQ(written.Value("App.Portable", "Value"), prefs->GetString("App.Portable"));
  EXPECT_EQ(written.Value("Mouse.TimeOut", "Type"), "WRITEINT");
  EXPECT_EQ(model.setValue(findRow(model, "Zarar.SizeSleep"), "1234"), HiddenSettings::Result::Done);
  EXPECT_EQ(prefs->GetInteger("Zarar.SizeSleep"), 1234);
  EXPECT_FALSE(model.save());  // file-only action
  EXPECT_FALSE(model.deleteRows({0}));
  // Only the file name counts, in any letter case; the folder does not matter.
  EXPECT_TRUE(HiddenSettings::IsForbiddenFile("/x/FAVORITE.INI"));
  EXPECT_TRUE(HiddenSettings::IsForbiddenFile("history.ini"));
  EXPECT_FALSE(HiddenSettings::IsForbiddenFile("UserSet.ini"));
}

}  // namespace
