// System helpers: time and size texts, value-text routines, processes, battery, grid text,
// files, and the power and folder actions through their replaceable interfaces.
#include "core/PowerControl.h"
#include "core/SystemHelper.h"
#include "platform/Dialogs.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The third field is the raw time and `ms` tells its unit. 3725000 ms is 3725 s = 1 h + 2 min + 5
// s, hence "1:02:05": {H} and {m} are unpadded, {M} and {S} padded to two digits. Rounding comes
// before the split into fields, so 59999 ms becomes 60 s and carries into the minute. With {MS} in
// the template the fraction is printed instead: 61234 ms gives 01.234.
TEST(SystemHelper, FormatTime) {
  struct Case {
    const char *templ;
    bool ms;
    std::int64_t value;
    const char *expected;
  } cases[] = {
      {"{H}:{M}:{S}", true, 3725000, "1:02:05"},
      {"{M}:{S}", true, 59999, "01:00"},            // rounded up
      {"{H}:{M}:{S}", true, 0, "0:00:00"},          // zero and negative ignore the template
      {"{M}", true, -5, "0:00:00"},
      {"{m}m {S}.{MS}", true, 61234, "1m 01.234"},
      {"{H}:{M}:{S}", false, 36000000, "1:00:00"},  // 100-ns units
      {"{h}{s}", true, 5000, "{h}{s}"},             // macros are case-sensitive
      {"{S}", true, 2500, "02"},                    // halves to even
      {"{S}", true, 3500, "04"},
  };
  // Template and value go into the failure text because the rows share one assertion.
  for (const Case &c : cases)
    EXPECT_EQ(TSystemHelper::FormatTime(QLatin1String(c.templ), c.ms, c.value), QLatin1String(c.expected))
        << c.templ << " " << c.value;
}

// Units step by 1024, and anything below that, zero and negatives included, stays a whole count of
// bytes. Larger sizes get two decimals: 1536 / 1024 = 1.50 KB, and 5 MB plus 512 KB is 5.50 MB.
TEST(SystemHelper, FormatSize) {
  EXPECT_EQ(TSystemHelper::FormatSize(1023), QStringLiteral("1023 Byte(s)"));
  EXPECT_EQ(TSystemHelper::FormatSize(0), QStringLiteral("0 Byte(s)"));
  EXPECT_EQ(TSystemHelper::FormatSize(-7), QStringLiteral("-7 Byte(s)"));
  EXPECT_EQ(TSystemHelper::FormatSize(1536), QStringLiteral("1.50 KB"));
  EXPECT_EQ(TSystemHelper::FormatSize(5 * 1024 * 1024 + 512 * 1024), QStringLiteral("5.50 MB"));
  // The cast must come before the shift: 3 << 30 is 3221225472, which does not fit a 32-bit int.
  EXPECT_EQ(TSystemHelper::FormatSize(std::int64_t(3) << 30), QStringLiteral("3.00 GB"));
}

// Parsing is lenient but not symmetric. A missing or unreadable y becomes 0 and x is kept ("12,x"
// gives 12,0), while an unreadable x drops the whole point, so "x,5" gives 0,0 and not 0,5.
TEST(SystemHelper, PointTexts) {
  EXPECT_EQ(TSystemHelper::PointToStr(QPoint(-3, 40)), QStringLiteral("-3,40"));
  struct Case {
    const char *text;
    QPoint expected;
  } cases[] = {{"12,34", {12, 34}}, {"12", {12, 0}},   {"12,x", {12, 0}},
               {"x,5", {0, 0}},     {"", {0, 0}},      {"-1,-2", {-1, -2}}};
  for (const Case &c : cases)
    EXPECT_EQ(TSystemHelper::StrToPoint(QLatin1String(c.text)), c.expected) << c.text;
}

// Both routines count fields from 0 and answer 0 for a field past the end, so a caller cannot tell
// a missing field from a real zero.
TEST(SystemHelper, NumberAndCommaFields) {
  EXPECT_EQ(TSystemHelper::GetNumberField(QStringLiteral("01:02:03"), 0), 1);
  EXPECT_EQ(TSystemHelper::GetNumberField(QStringLiteral("01:02:03"), 2), 3);
  EXPECT_EQ(TSystemHelper::GetNumberField(QStringLiteral("1::3"), 1), 0);  // empty field
  // The empty field between the two colons still takes an index, which keeps 3 at index 2.
  EXPECT_EQ(TSystemHelper::GetNumberField(QStringLiteral("1::3"), 2), 3);
  EXPECT_EQ(TSystemHelper::GetNumberField(QStringLiteral("1:2"), 5), 0);
  // Comma fields are read by dropping the characters that do not belong to a number: "a1b" leaves
  // 1, "-2x3" leaves -23, and "zz" leaves nothing and counts as 0.
  EXPECT_EQ(TSystemHelper::GetCommaField(QStringLiteral("a1b,-2x3,zz"), 0), 1);
  EXPECT_EQ(TSystemHelper::GetCommaField(QStringLiteral("a1b,-2x3,zz"), 1), -23);
  EXPECT_EQ(TSystemHelper::GetCommaField(QStringLiteral("a1b,-2x3,zz"), 2), 0);
  EXPECT_EQ(TSystemHelper::GetCommaField(QStringLiteral("1"), 4), 0);
}

// A text survives normalizing only if it reads as a signed 64-bit integer. The lowest such value
// is kept as it is, while a fraction, an empty text, a word or the twenty-digit number, which is
// beyond the range, all turn into "0".
TEST(SystemHelper, ValueTextRoutines) {
  struct Norm {
    const char *text, *expected;
  } norms[] = {{"42", "42"}, {"-9223372036854775808", "-9223372036854775808"}, {"1.5", "0"},
               {"", "0"},    {"abc", "0"}, {"99999999999999999999", "0"}};
  for (const Norm &n : norms) EXPECT_EQ(NormalizeValueText(QLatin1String(n.text)), QLatin1String(n.expected)) << n.text;

  // Words are not interpreted: "False" counts as true because it is not a zero. "00" is false, so
  // comparing with the single text "0" would not be enough.
  EXPECT_FALSE(TextToBool(QString()));
  EXPECT_FALSE(TextToBool(QStringLiteral("0")));
  EXPECT_FALSE(TextToBool(QStringLiteral("00")));
  EXPECT_TRUE(TextToBool(QStringLiteral("-1")));
  EXPECT_TRUE(TextToBool(QStringLiteral("False")));

  // Fields are counted from 1 here, unlike GetNumberField and GetCommaField above, and asking past
  // the last one gives an empty text.
  EXPECT_EQ(ExtractField(QStringLiteral("a|b"), 2, QLatin1Char('|')), QStringLiteral("b"));
  EXPECT_EQ(ExtractField(QStringLiteral("a|b"), 3, QLatin1Char('|')), QString());
  EXPECT_EQ(ExtractField(QStringLiteral("a|b|c"), 1, QLatin1Char('|')), QStringLiteral("a"));
}

TEST(SystemHelper, IsoDateTimes) {
  // A date without a time means midnight. The 29th of February is valid in 2024 but must be
  // refused for 2023 in the list below.
  EXPECT_EQ(StrToDateTimeISO(QStringLiteral("2024-02-29")), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_EQ(StrToDateTimeISO(QStringLiteral("2024-02-29 13:45:07.250")),
            QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)));
  // Seconds and milliseconds that are not numbers become 0; a bad date or hour gives an
  // invalid value, never an exception.
  EXPECT_EQ(StrToDateTimeISO(QStringLiteral("2024-02-29 13:45:xx.yyy")),
            QDateTime(QDate(2024, 2, 29), QTime(13, 45, 0, 0)));
  // The rows fail for different reasons: a year or hour that is not a number, a day or month the
  // calendar lacks, an hour past 23, and texts with no date at all.
  for (const char *bad : {"20x4-02-29", "2024-02-29 ab:45:07", "2023-02-29", "2024-13-01",
                          "2024-02-29 25:00:00", "", "garbage text here"}) {
    // Declared outside the macro so that the validity check after it can see the result.
    QDateTime t;
    EXPECT_NO_THROW(t = StrToDateTimeISO(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(t.isValid()) << bad;
  }
}

// The last argument picks the bar: true asks for 6.1, false for 6.0. Major and minor must be
// weighed together, since testing minor >= 1 on its own would reject 10.0.
TEST(SystemHelper, WindowsVersionComparedAsPair) {
  EXPECT_TRUE(TSystemHelper::VersionAtLeast(10, 0, true));  // 10.0 is later than 7 (6.1)
  EXPECT_TRUE(TSystemHelper::VersionAtLeast(6, 0, false));
  EXPECT_FALSE(TSystemHelper::VersionAtLeast(6, 0, true));
  EXPECT_FALSE(TSystemHelper::VersionAtLeast(5, 1, false));
  TSystemHelper h;
  EXPECT_TRUE(h.IsVistaOrLater(true));
}

// The set has one bit for each value from 0 to 255, and both lookups must turn their character
// into an index within that range.
TEST(SystemHelper, CharacterSets) {
  std::bitset<256> set;
  set.set('a');
  set.set(0xE9);
  EXPECT_TRUE(TSystemHelper::CharInSet('a', set));
  // Where char is signed, 0xE9 is -23, so it has to pass through unsigned char before it can serve
  // as an index.
  EXPECT_TRUE(TSystemHelper::CharInSet(char(0xE9), set));
  EXPECT_TRUE(TSystemHelper::WideCharInSet(QChar(0xE9), set));
  // The low byte of 0x1E9 is 0xE9, which is in the set, so cutting the character down to a byte
  // would give a false match.
  EXPECT_FALSE(TSystemHelper::WideCharInSet(QChar(0x1E9), set));  // above 255: never
}

// After the grid come the number of fixed columns (1, the names) and fixed rows (0), then two
// corners of the selection, each as row and column. A fixed cell supplies the label, so a row
// reads label, colon, value, tab and a CR LF line end.
TEST(SystemHelper, GridTextClampsBoundsToNonFixedCells) {
  QStandardItemModel grid(3, 2);
  const char *names[] = {"Format", "Width", "Height"};
  const char *values[] = {"AVC", "320", "240"};
  for (int r = 0; r < 3; ++r) {
    // The model takes ownership of the items, so nothing here deletes them.
    grid.setItem(r, 0, new QStandardItem(QLatin1String(names[r])));
    grid.setItem(r, 1, new QStandardItem(QLatin1String(values[r])));
  }
  // Only the first row selected.
  EXPECT_EQ(TSystemHelper::GridText(grid, 1, 0, 0, 1, 0, 1), QStringLiteral("Format: AVC\t\r\n"));
  // Bounds out of range become the whole non-fixed area.
  EXPECT_EQ(TSystemHelper::GridText(grid, 1, 0, 99, -1, -4, 7),
            QStringLiteral("Format: AVC\t\r\nWidth: 320\t\r\nHeight: 240\t\r\n"));
  TSystemHelper h;
  // Both corners are row 1, column 1, so only the Width row is copied. This text also serves as
  // the marker for the empty-text check that follows.
  h.CopyGridToClipboard(grid, 1, 0, 1, 1, 1, 1);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Width: 320\t\r\n"));
  h.PutStringIntoClipboard(QString());  // only logged: the clipboard keeps its text
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Width: 320\t\r\n"));
}

TEST(SystemHelper, FilesBySizeAndName) {
  const QString dir = qxtest::freshDir(QStringLiteral("same"));
  qxtest::writeFile(dir + QStringLiteral("/Movie.SRT"), "12345");
  qxtest::writeFile(dir + QStringLiteral("/other.txt"), "");
  TSystemHelper h;
  EXPECT_EQ(h.GetFileSize(dir + QStringLiteral("/Movie.SRT")), 5);
  // -1 stands for both a missing file and a folder, which keeps them apart from an empty file of
  // size 0.
  EXPECT_EQ(h.GetFileSize(dir + QStringLiteral("/none")), -1);
  EXPECT_EQ(h.GetFileSize(dir), -1);
  // The match ignores letter case and extension, yet the result carries the name as it is spelled
  // on disk, which matters on a case-sensitive file system.
  EXPECT_EQ(TSystemHelper::FindSameNameFile(dir, QStringLiteral("movie.mkv")), dir + QStringLiteral("/Movie.SRT"));
  EXPECT_EQ(TSystemHelper::FindSameNameFile(dir + QLatin1Char('/'), QStringLiteral("missing.mkv")), QString());
  EXPECT_TRUE(TSystemHelper::IsURL(QStringLiteral("http://x")));
  EXPECT_FALSE(TSystemHelper::IsURL(QStringLiteral("/home/x")));
}

TEST(SystemHelper, FindsARunningProcessByExecutableName) {
  const QString dir = qxtest::freshDir(QStringLiteral("proc"));
  // A copy of sleep under a name of its own keeps the search from hitting some unrelated process,
  // and the 30 seconds leave time to look it up.
  const QString sleeper = dir + QStringLiteral("/QxAgentProbe.exe");
  ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), sleeper));
  QFile::setPermissions(sleeper, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  QProcess proc;
  proc.start(sleeper, {QStringLiteral("30")});
  ASSERT_TRUE(proc.waitForStarted());
  TSystemHelper h;
  // The name is asked for in another letter case on purpose: the comparison must ignore case.
  EXPECT_EQ(h.FindProcess(QStringLiteral("qxagentprobe.EXE")), static_cast<std::uint32_t>(proc.processId()));
  proc.kill();
  // Waiting also reaps the child. A killed process that nobody has waited for keeps its entry in
  // /proc and could still be found.
  proc.waitForFinished();
  EXPECT_EQ(h.FindProcess(QStringLiteral("QxAgentProbe.exe")), 0u);
  EXPECT_EQ(h.FindProcess(QString()), 0u);

  // A program inside its exec: no arguments yet, the kernel's name still the parent's, the link set.
  const QString root = qxtest::freshDir(QStringLiteral("fakeproc"));
  qxtest::writeFile(root + QStringLiteral("/4242/cmdline"), "");
  qxtest::writeFile(root + QStringLiteral("/4242/comm"), "core_tests\n");
  ASSERT_TRUE(QFile::link(sleeper, root + QStringLiteral("/4242/exe")));
  // From here on the search reads the made-up tree, whose only process is 4242.
  h.ProcRoot = root;
  // With an empty cmdline the name can come only from the link's target. The kernel's name must
  // match as well, as the next check shows, but "sleep" must not: the program was copied under
  // another name.
  EXPECT_EQ(h.FindProcess(QStringLiteral("QxAgentProbe.exe")), 4242u);
  EXPECT_EQ(h.FindProcess(QStringLiteral("core_tests")), 4242u);
  EXPECT_EQ(h.FindProcess(QStringLiteral("sleep")), 0u);
}

TEST(SystemHelper, BatteryPercentFromPowerSupplies) {
  struct Supply {
    const char *name, *type, *file, *value;
  };
  // Builds a folder laid out like the kernel's power supply tree: one subfolder for each supply,
  // holding its `type` and one more file with the reading. The result is the root to hand to
  // PowerSupplyRoot.
  auto make = [](std::initializer_list<Supply> supplies) {
    const QString root = qxtest::freshDir(QStringLiteral("power"));
    for (const Supply &s : supplies) {
      qxtest::writeFile(root + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral("/type"), s.type);
      qxtest::writeFile(root + QLatin1Char('/') + QLatin1String(s.name) + QLatin1Char('/') + QLatin1String(s.file), s.value);
    }
    return root;
  };
  TSystemHelper h;
  // The root is replaced on the same helper between checks, so the reading has to be taken anew on
  // each call and not remembered.
  h.PowerSupplyRoot = make({{"AC", "Mains\n", "online", "0\n"}, {"BAT0", "Battery\n", "capacity", "57\n"}});
  EXPECT_EQ(h.GetBatteryPercent(), 57);
  h.PowerSupplyRoot = make({{"AC", "Mains\n", "online", "1\n"}, {"BAT0", "Battery\n", "capacity", "57\n"}});
  EXPECT_EQ(h.GetBatteryPercent(), -1);  // on mains power
  // With no mains entry the battery is considered, but 255 lies outside 0 to 100 and must not be
  // returned as a percentage.
  h.PowerSupplyRoot = make({{"BAT0", "Battery\n", "capacity", "255\n"}});
  EXPECT_EQ(h.GetBatteryPercent(), -1);  // no charge value
  h.PowerSupplyRoot = qxtest::freshDir() + QStringLiteral("/none");
  EXPECT_EQ(h.GetBatteryPercent(), -1);
}

TEST(SystemHelper, OwnProcessTimes) {
  // volatile keeps the compiler from removing the loop, whose result is not used; without that
  // work the user time could still read 0.
  volatile double x = 0;
  for (int i = 0; i < 20000000; ++i) x = x + i * 0.5;  // some user time
  std::vector<TProcess> list;
  // Must be an ASSERT: the lines below index the first element, which an empty list would not
  // have.
  ASSERT_EQ(GetOwnProcessTimes(list), 1);
  EXPECT_EQ(list[0].ProcessId, static_cast<std::uint32_t>(QCoreApplication::applicationPid()));
  EXPECT_GT(list[0].UserTime, 0);
  EXPECT_GT(ProcessorCount(), 0);
}

// Stands in for the real power control and notes each power-off, hibernate and monitor request in
// order, so a test can run these actions without touching the machine. The screen saver and idle
// timer calls are answered but leave no trace in `calls`.
class RecordingPower : public PowerControl {
 public:
  QStringList calls;
  bool powerOff() override { calls << QStringLiteral("off"); return true; }
  bool hibernate() override { calls << QStringLiteral("hibernate"); return true; }
  bool setMonitorPower(bool on) override { calls << (on ? QStringLiteral("mon-on") : QStringLiteral("mon-off")); return true; }
  bool inhibitScreenSaver(bool) override { return true; }
  bool resetIdleTimer() override { return false; }
};

TEST(SystemHelper, PowerActionsGoThroughThePowerControl) {
  RecordingPower power;
  // Installed as a plain pointer to a local object, so it has to be taken out again before the
  // test returns.
  setPowerControl(&power);
  TSystemHelper h;
  h.Hibernate();
  h.ShutdownComputer();
  // The recorder offers no way to ask for the monitor's state, so the helper has to remember its
  // last switch for the second call to turn the monitors on.
  h.ToggleMonitorPower();  // the first toggle switches the monitors off
  h.ToggleMonitorPower();
  setPowerControl(nullptr);
  EXPECT_EQ(power.calls, (QStringList{QStringLiteral("hibernate"), QStringLiteral("off"),
                                      QStringLiteral("mon-off"), QStringLiteral("mon-on")}));
}

// Answers dialogs without showing any: a message gets its default button and the file dialogs an
// empty result. Only choosing a folder does more, keeping what it was asked and whether the helper
// reported an open chooser at that moment.
class FolderDialogs : public qx::platform::Dialogs {
 public:
  QString caption, dir;
  bool openDuringCall = false;
  qx::platform::DialogButton message(QWidget *, const QString &, const QString &, qx::platform::DialogIcon,
                                     QList<qx::platform::DialogButton>, qx::platform::DialogButton d) override {
    return d;
  }
  QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  QString chooseFolder(QWidget *, const QString &c, const QString &d) override {
    caption = c;
    dir = d;
    // The flag has to be sampled here, inside the call, because it is cleared again by the time
    // SelectFolder returns.
    openDuringCall = TSystemHelper::FolderChooserOpen();
    return QStringLiteral("/chosen");
  }
};

TEST(SystemHelper, SelectFolderAsksTheDialogsAndClearsItsFlag) {
  FolderDialogs dialogs;
  qx::platform::setDialogs(&dialogs);
  TSystemHelper h;
  EXPECT_EQ(h.SelectFolder(QStringLiteral("/home/user/")), QStringLiteral("/chosen"));
  // Uninstalled before the stub goes out of scope; the checks below read the local object directly
  // and do not need it installed.
  qx::platform::setDialogs(nullptr);
  EXPECT_EQ(dialogs.dir, QStringLiteral("/home/user"));  // trailing separator removed
  EXPECT_EQ(dialogs.caption, QStringLiteral("{Forms.SelectFolder}"));  // no core: key in braces
  EXPECT_TRUE(dialogs.openDuringCall);
  EXPECT_FALSE(TSystemHelper::FolderChooserOpen());
}

TEST(SystemHelper, SpecialFolders) {
  TSystemHelper h;
  // The expected path is built from XDG_DATA_HOME, so the test relies on its environment setting
  // that variable.
  EXPECT_EQ(h.GetSpecialFolder(SpecialFolder::LocalAppData, true),
            QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velvane"));
  // These folders come with a closing slash, unlike the one SelectFolder passes to the dialog, so
  // a file name can be appended directly.
  EXPECT_TRUE(h.GetTempDir().endsWith(QLatin1Char('/')));
  EXPECT_TRUE(h.GetMyPicturesDir().endsWith(QLatin1Char('/')));
}

}  // namespace

// The monitors' power goes through xset, which ends with success even where the display has
// no power control: that display is reported as a refusal instead of a monitor switched off.
TEST(LogindPowerControlTest, MonitorPowerOnADisplayWithoutPowerControlIsRefused) {
  const QString bin = qxtest::freshDir(QStringLiteral("bin"));
  const QString calls = bin + QStringLiteral("/calls.txt");
  struct Case {
    const char *query;  // what "xset q" prints about DPMS
    bool switched;
  } cases[] = {{"DPMS (Energy Star):\n  Server does not have the DPMS Extension\n", false},
               {"DPMS (Energy Star):\n  Standby: 600    Suspend: 600    Off: 600\n  DPMS is Enabled\n", true}};
  const QByteArray oldPath = qgetenv("PATH"), oldDisplay = qgetenv("DISPLAY");
  // The stub's folder goes first so that its xset is found ahead of an installed one.
  qputenv("PATH", bin.toUtf8() + ':' + oldPath);
  // Gives the run a display name when there is none, as on a machine without a screen; the stub
  // does not connect to it.
  if (oldDisplay.isEmpty()) qputenv("DISPLAY", ":99");
  for (const Case &c : cases) {
    // The stub appends to this file, so the first case's calls would otherwise still be there in
    // the second.
    QFile::remove(calls);
    // The script logs its arguments, prints the prepared text when the first one is `q`, and ends
    // with 0 whatever it was asked, so the exit code cannot reveal a refusal. Line breaks in the
    // text are written as \n for the shell's printf to turn back.
    qxtest::writeFile(bin + QStringLiteral("/xset"),
                      QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n[ \"$1\" = q ] && printf '%2'\nexit 0\n")
                          .arg(calls, QString::fromLatin1(c.query).replace(QLatin1String("\n"), QLatin1String("\\n")))
                          .toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/xset"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    LogindPowerControl power;
    // Success may be reported only when the query shows power control. The log is checked too:
    // without it, the switching command must not even be sent.
    EXPECT_EQ(power.setMonitorPower(false), c.switched) << c.query;
    const QString made = QString::fromUtf8(qxtest::readFile(calls));
    EXPECT_EQ(made.contains(QLatin1String("dpms force off")), c.switched) << made.toStdString();
  }
  // Both variables belong to the whole process, so later tests would otherwise pick up the stub
  // and the made-up display.
  qputenv("PATH", oldPath);
  if (oldDisplay.isEmpty()) qunsetenv("DISPLAY");
}
