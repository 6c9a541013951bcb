// The player program's life from start to end, seen from outside: settings, log, halts.
#include "QxRun.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using qxapp::indexFrom;
using qxapp::Install;

namespace {

// Runs the program once with no arguments and checks what it leaves behind: the settings with
// their version and build stamps, LP.txt, and the log.
TEST(Lifecycle, StartAndStopSavesStampedSettingsAndLogsNestedSteps) {
  const Install app = Install::make();
  // Starts at a value other than the expected 0, so an exit code that is never filled in fails the
  // check below.
  int code = -1;
  ASSERT_TRUE(app.startAndStop({}, &code));
  EXPECT_EQ(code, 0);

  EXPECT_TRUE(QFileInfo::exists(app.dataDir() + QStringLiteral("/QX.xml")));
  EXPECT_EQ(app.rootAttribute(QStringLiteral("version")), QStringLiteral("4.6.5"));
  EXPECT_EQ(app.rootAttribute(QStringLiteral("build")), QStringLiteral("37"));
  EXPECT_TRUE(QFileInfo::exists(app.dataDir() + QStringLiteral("/LP.txt")));

  // The steps in their order, each with the indent of its nesting.
  const QStringList lines = app.logLines();
  // The leading spaces are part of each string. The list is a selection: the loop below lets other
  // log lines stand between two of these.
  const QStringList expected = {
      QStringLiteral("= Session Start ="),
      QStringLiteral("+Core.Create"),
      QStringLiteral("   ==== Velvane v4.6.5 (build 37) ===="),
      QStringLiteral("    Core.Create: LoadPrefs"),
      QStringLiteral("    Core.Create: ReloadLang"),
      QStringLiteral("-Core.Create"),
      QStringLiteral("+TCore.PostCreate"),
      QStringLiteral("    TCore.PostCreate: MdlMgr"),
      QStringLiteral("-TCore.PostCreate"),
      QStringLiteral("+TCore.ShowGUI"),
      QStringLiteral("-TCore.ShowGUI"),
      QStringLiteral("=== Application has been shown"),
      QStringLiteral("+Core.LoadModules"),
      QStringLiteral("   Core.LoadModules: Main.Initialize"),
      QStringLiteral("   Core.LoadModules: PlayList"),
      QStringLiteral("   Core.LoadModules: Models Linkage2"),
      QStringLiteral("-Core.LoadModules"),
      QStringLiteral("=== Application is responsible"),
      QStringLiteral("=== Application has been hidden"),
      QStringLiteral("+Core.FreeModules"),
      QStringLiteral("   Core.FreeModules: Player.Stop"),
      QStringLiteral("   Core.FreeModules: Save some settings..."),
      QStringLiteral("   Core.Destroy: Prefs.Free"),
      QStringLiteral("-Core.FreeModules"),
      QStringLiteral("+Core.Destroy"),
      QStringLiteral("-Core.Destroy"),
  };
  // Where the next search begins. It moves one past each hit, so a line found at 5 makes the next
  // search start at 6: one log line cannot serve two entries, and an entry logged too early counts
  // as missing.
  int at = 0;
  for (const QString &line : expected) {
    const int found = indexFrom(lines, line, at);
    // This has to stop the test. With found at -1, the next line would set the position back to 0,
    // and later entries would be searched from the top again, without regard to order.
    ASSERT_GE(found, 0) << "missing or out of order: [" << line.toStdString() << "]\n"
                        << lines.join(QLatin1Char('\n')).toStdString();
    at = found + 1;
  }
  // A normal end terminates at once: no orderly closing line.
  EXPECT_FALSE(app.hasLogLine(QStringLiteral("= Session End =")));
}

// Two runs of one install: the first makes real settings, which are then moved beside the program
// together with the marker, and the second must work from there.
TEST(Lifecycle, PortableMarkerKeepsTheDataBesideTheProgram) {
  const Install app = Install::make();
  ASSERT_TRUE(app.startAndStop());  // settings made in the user's data folder
  // A move, not a copy: the user's data folder must be without QX.xml before the second run, or
  // its absence at the end would prove nothing.
  ASSERT_TRUE(QFile::rename(app.dataDir() + QStringLiteral("/QX.xml"), app.programDir + QStringLiteral("/QX.xml")));
  qxtest::writeFile(app.programDir + QStringLiteral("/QX.portable"), QByteArray());
  // The first run left this file here. If it stayed, the check below that the second run writes
  // none in this folder would fail whatever that run did.
  QFile::remove(app.dataDir() + QStringLiteral("/LP.txt"));

  ASSERT_TRUE(app.startAndStop());
  // Root counts as administrator, and the folder is writable for anyone else: either way the
  // program folder holds the data.
  EXPECT_TRUE(QFileInfo::exists(app.programDir + QStringLiteral("/QX.portable")));
  EXPECT_TRUE(QFileInfo::exists(app.programDir + QStringLiteral("/LP.txt")));
  EXPECT_FALSE(QFileInfo::exists(app.dataDir() + QStringLiteral("/QX.xml")));
  EXPECT_FALSE(QFileInfo::exists(app.dataDir() + QStringLiteral("/LP.txt")));
  EXPECT_FALSE(QFileInfo::exists(app.programDir + QStringLiteral("/QX.temp")));
  // QStringList::contains compares whole lines, so the four leading spaces count here too.
  EXPECT_FALSE(app.logLines().contains(QStringLiteral("    Unable to Load Prefs: File is not exists")));
}

// Unlike the test above, there are no settings in either folder before the start, so the empty
// marker alone has to decide where the new ones go.
TEST(Lifecycle, FirstStartOfAPortableCopyKeepsItsMarker) {
  const Install app = Install::make();
  qxtest::writeFile(app.programDir + QStringLiteral("/QX.portable"), QByteArray());
  ASSERT_TRUE(app.startAndStop());  // first start, answered with the defaults
  EXPECT_TRUE(QFileInfo::exists(app.programDir + QStringLiteral("/QX.portable")));
  EXPECT_TRUE(QFileInfo::exists(app.programDir + QStringLiteral("/QX.xml")));
  EXPECT_FALSE(QFileInfo::exists(app.dataDir() + QStringLiteral("/QX.xml")));
}

TEST(Lifecycle, InstallAndUninstallEndAfterTheSettings) {
  struct Case {
    const char *name;
    QStringList args;
    bool settingsBefore;
  } cases[] = {
      {"install in an empty data folder", {QStringLiteral("/INSTALL")}, false},
      {"uninstall, any letter case", {QStringLiteral("/uninstall")}, true},
  };
  // Each case gets its own install, so the settings checked for /INSTALL can only come from that
  // run, while /uninstall finds those of an earlier one.
  for (const Case &c : cases) {
    const Install app = Install::make();
    if (c.settingsBefore) ASSERT_TRUE(app.startAndStop());
    // Emptied after the preparing run. That full start logs "-Core.Create" and
    // "+TCore.PostCreate", which the checks below require to be absent.
    qxtest::writeFile(app.logPath(), QByteArray());
    EXPECT_EQ(app.runToEnd(c.args), 0) << c.name;
    EXPECT_EQ(app.rootAttribute(QStringLiteral("version")), QStringLiteral("4.6.5")) << c.name;
    EXPECT_EQ(app.rootAttribute(QStringLiteral("build")), QStringLiteral("37")) << c.name;
    const QStringList lines = app.logLines();
    EXPECT_TRUE(app.hasLogLine(QStringLiteral("= Session End ="))) << c.name;  // orderly halt
    EXPECT_TRUE(lines.contains(QStringLiteral("+Core.Create"))) << c.name;
    // The step was entered but not left: the program ended inside Core.Create, so the later steps
    // never began.
    EXPECT_FALSE(lines.contains(QStringLiteral("-Core.Create"))) << c.name;
    EXPECT_FALSE(lines.contains(QStringLiteral("+TCore.PostCreate"))) << c.name;
  }
}

TEST(Lifecycle, MissingLanguageFileIsFatalAfterStartUp) {
  const Install app = Install::make(/*withLanguages=*/false);
  // runToEnd and not startAndStop, since nothing from outside asks the program to close here.
  EXPECT_EQ(app.runToEnd({}), 0);  // ends by itself
  const QStringList lines = app.logLines();
  const QString joined = lines.join(QLatin1Char('\n'));
  // The two pieces are sought separately in the joined log, so the wording between them is left
  // open.
  EXPECT_TRUE(joined.contains(QStringLiteral("Dialog (auto)")) && joined.contains(QStringLiteral("language file")))
      << joined.toStdString();
  // Start-up goes on to its end and the player then closes normally.
  const int responsive = indexFrom(lines, QStringLiteral("=== Application is responsible"));
  EXPECT_GE(responsive, 0);
  // A missing line gives -1, which is never greater than the other index, so this fails both when
  // the closing step is absent and when it comes too early.
  EXPECT_GT(indexFrom(lines, QStringLiteral("-Core.FreeModules")), responsive);
  EXPECT_EQ(app.rootAttribute(QStringLiteral("build")), QStringLiteral("37"));
}

// The skin named here does not exist in the install. The name is stored all the same, while the
// log shows the path that was tried: a bare name is looked up in the program's Skins folder.
TEST(Lifecycle, SkinSwitchIsStoredAndAMissingSkinFallsBack) {
  const Install app = Install::make();
  ASSERT_TRUE(app.startAndStop({QStringLiteral("/SKIN=Blue Night.qxs")}));
  EXPECT_EQ(app.setting(QStringLiteral("FrontEnd.Skin")), QStringLiteral("Blue Night.qxs"));
  // The main window's video skin must name a skin that exists: it falls back to the built-in one.
  EXPECT_EQ(app.setting(QStringLiteral("Zarar.Skin.SkinV")), QStringLiteral("<DX-47>"));
  const QStringList lines = app.logLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("   Skin=<Blue Night.qxs>")));
  EXPECT_TRUE(lines.contains(QStringLiteral("    Skin - \"") + app.programDir +
                             QStringLiteral("/Skins/Blue Night.qxs\" does not exists")))
      << lines.join(QLatin1Char('\n')).toStdString();
  // The user is told which skin is missing.
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("Core.Alert(Unable to open the file: ") + app.programDir +
                             QStringLiteral("/Skins/Blue Night.qxs)")))
      << lines.join(QLatin1Char('\n')).toStdString();
}

// Settings that cannot be read give the defaults; the unreadable file is kept as "QX.xml.old"
// and the user is told (after the window and the language are there).
TEST(Lifecycle, UnreadableSettingsAreKeptAndSaid) {
  const Install app = Install::make();
  const QString file = app.dataDir() + QStringLiteral("/QX.xml");
  // Cut off inside the FrontEnd tag, with APP never closed, so no XML parser can accept it as a
  // whole document.
  const QByteArray broken("<?xml version=\"1.0\"?><APP build=\"37\"><FrontEnd Skin=\"x\"");
  qxtest::writeFile(file, broken);
  ASSERT_TRUE(app.startAndStop());
  // Compared byte for byte: the kept file must be the user's original, not a repaired or rewritten
  // form.
  EXPECT_EQ(qxtest::readFile(file + QStringLiteral(".old")), broken);
  EXPECT_FALSE(app.setting(QStringLiteral("FrontEnd.Skin")).isEmpty()) << "the defaults were saved";
  // filter keeps each line that contains the text, so the count of 1 checks that the message is
  // there and that it is not repeated.
  const QStringList said = app.logLines().filter(QStringLiteral("Core.Alert(Unable to open the file: ") + file);
  EXPECT_EQ(said.size(), 1) << app.logLines().join(QLatin1Char('\n')).toStdString();
}

TEST(Lifecycle, SkinGivenByFullPathIsLoadedFromThere) {
  const Install app = Install::make();
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Tried Out.qxs");
  // A real skin under a new name, outside the program's folder. Were the copy to fail, the checks
  // below would blame the program for a file that was never there.
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  ASSERT_TRUE(app.startAndStop({QStringLiteral("/SKIN=") + skin}));
  // The full path is stored as given, not cut down to the file name.
  EXPECT_EQ(app.setting(QStringLiteral("FrontEnd.Skin")), skin);
  const QString log = app.logLines().join(QLatin1Char('\n'));
  EXPECT_FALSE(log.contains(QStringLiteral("does not exists"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Skin not found"))) << log.toStdString();
}

// Run once to get a settings file, change it from outside, run again and see what the second run
// saved. The same values go in both times; only Scheduler.SaveState differs.
TEST(Lifecycle, SchedulerStateIsResetUnlessKept) {
  for (const bool keep : {false, true}) {
    const Install app = Install::make();
    ASSERT_TRUE(app.startAndStop());
    {
      // Saved, and the object gone at the end of the block, before the program starts again and
      // reads the same file.
      CXMLPrefs prefs;
      prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml"));
      prefs.SetBool(QStringLiteral("Scheduler.SaveState"), keep);
      prefs.SetBool(QStringLiteral("Scheduler.PowerOff.Enabled"), true);
      prefs.SetBool(QStringLiteral("Scheduler.Alarma.Enabled"), true);
      prefs.SetBool(QStringLiteral("Scheduler.PowerOff.OnFileEnd"), true);
      prefs.SetInteger(QStringLiteral("Playlist.OnPlayListEnd"), 3);
      ASSERT_TRUE(prefs.Save());
    }
    ASSERT_TRUE(app.startAndStop());
    const char *flag = keep ? "1" : "0";
    EXPECT_EQ(app.setting(QStringLiteral("Scheduler.PowerOff.Enabled")), QLatin1String(flag)) << keep;
    EXPECT_EQ(app.setting(QStringLiteral("Scheduler.Alarma.Enabled")), QLatin1String(flag)) << keep;
    EXPECT_EQ(app.setting(QStringLiteral("Scheduler.PowerOff.OnFileEnd")), QLatin1String(flag)) << keep;
    // The reset value is -1, not 0. With the state kept, the 3 written above must come back.
    EXPECT_EQ(app.setting(QStringLiteral("Playlist.OnPlayListEnd")), keep ? QStringLiteral("3") : QStringLiteral("-1"));
  }
}

// The backup and the old playlist name different clips, so the content left at the end tells which
// of the two won.
TEST(Lifecycle, PlaylistBackupRestoredOnlyWhenCopied) {
  struct Case {
    const char *name;
    QStringList args;
    bool qxpIsFolder;
    bool restored;
  } cases[] = {
      {"backup present", {}, false, true},
      {"IgnorePlaylist leaves both", {QStringLiteral("IgnorePlaylist")}, false, false},
      {"copy fails: backup kept", {}, true, false},
  };
  for (const Case &c : cases) {
    const Install app = Install::make();
    const QString qxp = app.dataDir() + QStringLiteral("/QX.qxp");
    const QString bak = qxp + QStringLiteral(".bak");
    const QString backupEntry = qxtest::media(QStringLiteral("short1.mkv"));
    const QString oldEntry = qxtest::media(QStringLiteral("short2.mkv"));
    const QByteArray backup = (backupEntry + QStringLiteral("\r\n>N backup\r\n\r\n")).toUtf8();
    const QByteArray old = (oldEntry + QStringLiteral("\r\n>N old\r\n\r\n")).toUtf8();
    qxtest::writeFile(bak, backup);
    // A folder in the playlist's place makes the copy fail. The subfolder keeps it from being
    // empty, so a plain remove cannot clear it away either.
    if (c.qxpIsFolder)
      QDir().mkpath(qxp + QStringLiteral("/sub"));
    else
      qxtest::writeFile(qxp, old);
    // A kept playlist that cannot be written at the end (a folder in its place) is said and
    // kept for the next start: the run still ends with exit code 0.
    int code = -1;
    // The result is not asserted, so the checks on the files and the log below still run; the exit
    // code is judged on the next line.
    app.startAndStop(c.args, &code);
    EXPECT_EQ(code, 0) << c.name;
    if (c.qxpIsFolder) EXPECT_FALSE(qx::platform::keptWriteOf(qxp).isEmpty()) << c.name << ": the list was not kept";
    const QStringList lines = app.logLines();
    // The kept playlist is written back (UTF-16) at the end of the run.
    const QString kept = qx::platform::decodeText(qxtest::readFile(qxp));
    if (c.restored) {
      EXPECT_TRUE(kept.contains(backupEntry)) << c.name;
      EXPECT_FALSE(kept.contains(oldEntry)) << c.name;
      // The backup goes once it is restored; otherwise the next start would restore it again over
      // newer changes.
      EXPECT_FALSE(QFileInfo::exists(bak)) << c.name;
      EXPECT_TRUE(lines.contains(QStringLiteral("   Core.LoadModules: Playlist has been restored from backup"))) << c.name;
    } else {
      // With no restore the backup must stay intact to the byte, whether it was ignored or could
      // not be copied.
      EXPECT_EQ(qxtest::readFile(bak), backup) << c.name;
      // IgnorePlaylist neither reads nor writes the kept playlist.
      if (!c.qxpIsFolder) EXPECT_EQ(qxtest::readFile(qxp), old) << c.name;
    }
    if (c.qxpIsFolder) {
      EXPECT_TRUE(lines.contains(QStringLiteral("   Core.LoadModules: Unable to restore playlist from backup"))) << c.name;
      // Sought in the joined log, because this is only part of a line, whereas the check above
      // needs a whole one.
      EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Dialog (auto): Velvane: Unable to save the file: ") + qxp))
          << c.name;
    }
  }
}

}  // namespace
