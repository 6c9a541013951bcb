// Partial export and import of the hidden settings, the template export and the ".dat" import.
#include "core/DefaultPrefs.h"
#include "core/HiddenIni.h"
#include "core/SettingsTransfer.h"
#include "core/XMLPrefs.h"

#include "platform/MediaReadPool.h"
#include "ReadGate.h"
#include "TestEnv.h"

#include <QFile>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace T = qx::transfer;

namespace {

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    dir = qxtest::freshDir(QStringLiteral("transfer"));
  }
  // The whole store as text, to show an import changed nothing.
  QByteArray snapshot() const { return prefs.ToXml(); }
  CXMLPrefs prefs;
  QString dir;
};

// While every media-read thread is held (a share that stopped answering), an import or an export
// does not end in time: it is refused with "does not answer", nothing of the settings changes,
// and an export does not write over the file it could not read.
TEST_F(Transfer, AFileThatDoesNotAnswerIsRefusedAndNotWrittenOver) {
  const QString ini = qxtest::writeFile(dir + "/UserSet.ini", "[Mine]\nValue=keep me\n\n");
  const QString dat = qxtest::writeFile(dir + "/Export.dat", "WRITEINTEGER\r\nZarar.SizeSleep\r\n77\r\n");
  const QByteArray before = snapshot();
  qxtest::ReadGate gate;
  const auto release = qScopeGuard([&] { gate.release(); });
  ASSERT_TRUE(qxtest::holdEveryReader(gate));
  const struct {
    const char *name;
    T::Outcome out;
  } cases[] = {{"partial import", T::ImportPartial(&prefs, ini)},
               {".dat import", T::ImportDat(&prefs, dat)},
               {"partial export", T::ExportPartial(&prefs, ini)}};
  for (const auto &c : cases) {
    EXPECT_FALSE(c.out.ok) << c.name;
    EXPECT_TRUE(c.out.error.contains(QStringLiteral("does not answer"))) << c.name << ": " << c.out.error.toStdString();
  }
  EXPECT_EQ(snapshot(), before);
  gate.release();
  EXPECT_EQ(qxtest::readFile(ini), QByteArray("[Mine]\nValue=keep me\n\n"));
}

TEST_F(Transfer, PartialExportThenImportRestoresTheValues) {
  prefs.SetInteger("Zarar.SizeSleep", 2345);
  prefs.SetBool("Zarar.StopFile", false);
  prefs.SetInt64("OSD.Info.Pos", 7000000000LL);
  const QString file = qxtest::writeFile(dir + "/UserSet.ini", "[Mine]\nValue=keep me\n\n");
  int lastProgress = 0, total = 0;
  const T::Outcome exported = T::ExportPartial(&prefs, file, [&](int row, int rows) { lastProgress = row; total = rows; });
  ASSERT_TRUE(exported.ok) << exported.error.toStdString();
  // The 393 rows of the table, then the carried groups (bindings, remote, global keys, subtitles).
  EXPECT_GT(exported.stored, 393);
  EXPECT_EQ(lastProgress, 393);
  EXPECT_EQ(total, 393);
  HiddenIni ini;
  ini.Load(file);
  EXPECT_EQ(ini.Value("Mine", "Value"), "keep me");  // other sections are kept
  EXPECT_EQ(ini.Value("Zarar.SizeSleep", "Value"), "2345");
  EXPECT_EQ(ini.Value("Zarar.SizeSleep", "Type"), "WRITEINTEGER");
  EXPECT_EQ(ini.Sections().size(), exported.stored + 2);  // "Mine" and the global-key list

  prefs.SetInteger("Zarar.SizeSleep", 1);
  prefs.SetBool("Zarar.StopFile", true);
  prefs.SetInt64("OSD.Info.Pos", 3);
  // Of the five an import withholds (program path, server start, agent start, portable mode,
  // power off), the one whose value changed since the export is named, and none is taken.
  const bool autoLoad = prefs.GetBool("Modules.WinLIRC.AutoLoad");
  prefs.SetBool("Modules.WinLIRC.AutoLoad", !autoLoad);
  bool bookmarksTold = false;
  const T::Outcome imported = T::ImportPartial(&prefs, file, [&](bool) { bookmarksTold = true; });
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  ASSERT_EQ(imported.refused.size(), 1) << imported.refused.join('\n').toStdString();
  EXPECT_TRUE(imported.refused[0].startsWith("[Modules.WinLIRC.AutoLoad]: Modules.WinLIRC.AutoLoad starts a program"))
      << imported.refused[0].toStdString();
  EXPECT_EQ(prefs.GetBool("Modules.WinLIRC.AutoLoad"), !autoLoad);
  // All but those five, and the global-key list.
  EXPECT_EQ(imported.stored, exported.stored - 5 + 1);
  EXPECT_EQ(imported.skipped, QStringList{"Mine"});
  EXPECT_TRUE(bookmarksTold);
  EXPECT_EQ(prefs.GetInteger("Zarar.SizeSleep"), 2345);
  EXPECT_FALSE(prefs.GetBool("Zarar.StopFile"));
  EXPECT_EQ(prefs.GetInt64("OSD.Info.Pos"), 7000000000LL);

  // The export imported into the profile it came from names nothing.
  prefs.SetBool("Modules.WinLIRC.AutoLoad", autoLoad);
  const T::Outcome again = T::ImportPartial(&prefs, file);
  ASSERT_TRUE(again.ok) << again.error.toStdString();
  EXPECT_TRUE(again.refused.isEmpty()) << again.refused.join('\n').toStdString();
}

// What a user sets by hand beyond the hidden-settings table comes back in a fresh profile:
// key bindings, the remote control, the global keys with their list and the subtitles' look.
TEST_F(Transfer, PartialExportGivesAFreshProfileBindingsRemoteGlobalKeysAndSubtitleLook) {
  prefs.SetString("Command.c250", "Alt+N|KEY_FORWARD");
  prefs.SetInteger("Modules.WinLIRC.Port", 8799);
  prefs.SetString("Modules.WinLIRC.Server", "localhost");
  prefs.SetBool("Modules.GlobalKeys.enabled", true);
  prefs.SetInteger("Subtitles.View.Font.Size", 33);
  prefs.SetString("Subtitles.View.Font.Name", "Liberation Serif");
  prefs.WithDocument([](pugi::xml_node root) {
    for (pugi::xml_node row : root.child("GlobalKeys").children("Keys"))
      if (QByteArray(row.attribute("Name").value()) == "250") row.attribute("Key").set_value("Ctrl+Alt+N");
    pugi::xml_node extra = root.child("GlobalKeys").append_child("Keys");
    extra.append_attribute("Name").set_value("201");
    extra.append_attribute("Key").set_value("Ctrl+Alt+= %");
  });
  const QString file = dir + "/UserSet.ini";
  ASSERT_TRUE(T::ExportPartial(&prefs, file).ok);

  CXMLPrefs fresh;
  ASSERT_TRUE(fresh.LoadFromData(DefaultPrefsDocument()));
  const T::Outcome imported = T::ImportPartial(&fresh, file);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  EXPECT_TRUE(imported.skipped.isEmpty()) << imported.skipped.join(", ").toStdString();
  EXPECT_EQ(fresh.GetString("Command.c250"), "Alt+N|KEY_FORWARD");
  EXPECT_EQ(fresh.GetInteger("Modules.WinLIRC.Port"), 8799);
  EXPECT_EQ(fresh.GetString("Modules.WinLIRC.Server"), "localhost");
  EXPECT_TRUE(fresh.GetBool("Modules.GlobalKeys.enabled"));
  EXPECT_EQ(fresh.GetInteger("Subtitles.View.Font.Size"), 33);
  EXPECT_EQ(fresh.GetString("Subtitles.View.Font.Name"), "Liberation Serif");
  const auto keys = [](const CXMLPrefs &p) {
    return p.WithDocument([](pugi::xml_node root) {
      QStringList out;
      for (pugi::xml_node row : root.child("GlobalKeys").children("Keys"))
        out << QString::fromUtf8(row.attribute("Name").value()) + "=" + QString::fromUtf8(row.attribute("Key").value());
      return out;
    });
  };
  EXPECT_EQ(keys(fresh), keys(prefs));
  EXPECT_TRUE(keys(fresh).contains("201=Ctrl+Alt+= %"));
}

// A global-key list that is not pairs of a command number and a chord is refused whole.
TEST_F(Transfer, MalformedGlobalKeyListIsRefusedWithNothingWritten) {
  const QString file = qxtest::writeFile(dir + "/UserSet.ini",
                                         "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=77\n\n"
                                         "[GlobalKeys]\nType=WRITELIST\nValue=play=Ctrl+P\n\n");
  const QByteArray before = snapshot();
  EXPECT_FALSE(T::ImportPartial(&prefs, file).ok);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Transfer, BadImportFilesLeaveTheSettingsUntouched) {
  QByteArray binary(3000, '\0');
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 131 + 7) & 0xff);
  struct Case { const char *name; QByteArray bytes; bool ok; int stored; };
  const Case cases[] = {
      {"bad-value", "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=100\n[Zarar.PlusDelay]\nType=WRITEINTEGER\nValue=4x\n", false, 0},
      {"too-wide", "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=99999999999\n", false, 0},
      {"bool-word", "[Zarar.StopFile]\nType=WRITEBOOL\nValue=true\n", false, 0},
      {"binary", binary, false, 0},
      {"empty", "", false, 0},
      {"truncated", "[Zarar.SizeSleep]\nType=WRITEINTEGER\nVal", false, 0},
      {"unknown-only", "[Hacker.Key]\nType=WRITEINTEGER\nValue=1\n[..]\nValue=2\n", true, 0},
      {"binary-with-section", QByteArray("[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=5\n") + binary, false, 0},
  };
  const QByteArray before = snapshot();
  for (const Case &c : cases) {
    const QString file = qxtest::writeFile(dir + "/" + c.name + ".ini", c.bytes);
    const T::Outcome out = T::ImportPartial(&prefs, file);
    EXPECT_EQ(out.ok, c.ok) << c.name;
    EXPECT_EQ(out.stored, c.stored) << c.name;
    EXPECT_EQ(snapshot(), before) << c.name;
  }
  // Forbidden names and files that are not there.
  for (const QString &name : {QString("Favorite.ini"), QString("HISTORY.INI")}) {
    const QString file = qxtest::writeFile(dir + "/" + name, "[Zarar.SizeSleep]\nValue=5\n");
    EXPECT_FALSE(T::ImportPartial(&prefs, file).ok);
    EXPECT_FALSE(T::ExportPartial(&prefs, file).ok);
    EXPECT_EQ(qxtest::readFile(file), QByteArray("[Zarar.SizeSleep]\nValue=5\n"));
  }
  EXPECT_FALSE(T::ImportPartial(&prefs, dir + "/missing.ini").ok);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Transfer, UnknownKeysAreSkippedAndReported) {
  const QString file = qxtest::writeFile(
      dir + "/UserSet.ini",
      "[Zarar.SizeSleep]\nType=WRITEINTEGER\nValue=4444\n[Not.A.Setting]\nType=WRITEBOOL\nValue=1\n");
  const T::Outcome out = T::ImportPartial(&prefs, file);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.stored, 1);
  EXPECT_EQ(out.skipped, QStringList{"Not.A.Setting"});
  EXPECT_EQ(prefs.GetInteger("Zarar.SizeSleep"), 4444);
  EXPECT_FALSE(prefs.KeyExists("Not.A.Setting"));
}

TEST_F(Transfer, TemplateExportWritesTriplesOfTheNamedSettings) {
  prefs.SetInt64("OSD.Info.Pos", 12);
  const QString templ = qxtest::writeFile(dir + "/ShablonExport37.txt",
                                          "OSD.Info.Pos-writeint\r\n"
                                          "OSD.Info.Pos=WRITEINT\r\n"      // no hyphen: skipped
                                          "Zarar.StopFile-WRITEBOOL\r\n"
                                          "Zarar.SizeSleep-WRITESTRING\r\n"  // other type: skipped
                                          "Missing.Key-WRITEINTEGER\r\n");
  const QString out = dir + "/Export37.dat";
  ASSERT_TRUE(T::ExportByTemplate(&prefs, templ, out).ok);
  EXPECT_EQ(qxtest::readFile(out),
            QByteArray("WRITEINT\r\nOSD.Info.Pos\r\n12\r\nWRITEBOOL\r\nZarar.StopFile\r\n1\r\n"
                       "WRITEINTEGER\r\nMissing.Key\r\n\r\n"));
}

// Every line of a ".dat" file is taken or the file is refused with the reason: a text setting
// does not end the import, and neither a binary file nor an unknown type "succeeds" quietly.
TEST_F(Transfer, DatImportTakesEveryTripleOrRefusesTheFile) {
  const QByteArray before = snapshot();
  QByteArray binary(3000, '\0');
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 131 + 7) & 0xff);
  struct Case { const char *name; QByteArray bytes; bool ok; int stored; int sleep; const char *error; };
  const Case cases[] = {
      {"fourth-is-string",
       "WRITEINTEGER\r\nZarar.SizeSleep\r\n 3000 \r\nwritebool\r\nZarar.StopFile\r\n0\r\nWRITEINT\r\nOSD.Info.Pos\r\n-5\r\n"
       "WRITESTRING\r\nSubtitles.View.Font.Name\r\nDejaVu Serif\r\nWRITEINTEGER\r\nZarar.PlusDelay\r\n9\r\n",
       true, 5, 3000, ""},
      {"two-lines", "WRITEINTEGER\r\nZarar.SizeSleep\r\n", false, 0, 1000, "line 1"},
      {"cut-short", "WRITEINTEGER\r\nZarar.SizeSleep\r\n3000\r\nWRITEBOOL\r\n", false, 0, 1000, "line 4"},
      {"unknown-type", "WRITEINTEGER\r\nZarar.SizeSleep\r\n3000\r\nWRITEFLOAT\r\nZarar.PlusDelay\r\n9\r\n", false, 0,
       1000, "line 4: unknown type \"WRITEFLOAT\""},
      {"bad-value-last", "WRITEINTEGER\r\nZarar.SizeSleep\r\n3000\r\nWRITEINTEGER\r\nZarar.PlusDelay\r\nnine\r\n", false, 0, 1000, "nine"},
      {"unknown-key", "WRITEINTEGER\r\nEvil.Key\r\n1\r\nWRITEINTEGER\r\nZarar.SizeSleep\r\n3000\r\n", true, 1, 3000, ""},
      {"binary", binary, false, 0, 1000, "not a settings file"},
      {"empty", "", false, 0, 1000, "no settings"},
      {"blank-lines", "\r\n\r\n  \r\n", false, 0, 1000, "no settings"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    const QString file = qxtest::writeFile(dir + "/" + c.name + ".dat", c.bytes);
    const T::Outcome out = T::ImportDat(&prefs, file);
    EXPECT_EQ(out.ok, c.ok) << c.name;
    EXPECT_EQ(out.stored, c.stored) << c.name;
    EXPECT_EQ(prefs.GetInteger("Zarar.SizeSleep"), c.sleep) << c.name;
    EXPECT_TRUE(out.error.contains(QLatin1String(c.error))) << c.name << ": " << out.error.toStdString();
    if (!c.ok) EXPECT_EQ(snapshot(), before) << c.name;
    if (QByteArray(c.name) == "fourth-is-string") {
      EXPECT_EQ(prefs.GetString("Subtitles.View.Font.Name"), QStringLiteral("DejaVu Serif"));
      EXPECT_EQ(prefs.GetInteger("Zarar.PlusDelay"), 9);
    }
  }
  EXPECT_FALSE(prefs.KeyExists("Evil.Key"));
}

// An imported file may come from anyone. Both imports take only the settings an export carries,
// each with a value of its kind; an entry that would make the player start a program or write
// elsewhere is left out and named with its line, and the rest is stored.
TEST_F(Transfer, ImportsTakeOnlyWhatAnExportCarries) {
  struct Case { const char *type; const char *key; QString value; const char *why; };
  const QString longName(256, QLatin1Char('A'));
  const Case cases[] = {
      {"WRITEBOOL", "Modules.WinLIRC.Enabled", "1", nullptr},
      {"WRITEBOOL", "Modules.WinLIRC.AutoLoad", "1", "starts a program"},
      {"WRITESTRING", "Modules.WinLIRC.Server.Path", "/bin/touch", "names a program"},
      {"WRITEBOOL", "App.Portable", "1", "moves the data folder"},
      {"WRITEBOOL", "Scheduler.PowerOff.Enabled", "1", "turns the computer off"},
      {"WRITESTRING", "Modules.AviSynth.Enabled", "1", "not a setting an export carries"},
      {"WRITESTRING", "FrontEnd.Skin", "Evil", "not a setting an export carries"},
      {"WRITESTRING", "Modules.WinLIRC.Focus", "1", "takes a number"},    // text for a switch
      {"WRITESTRING", "Zarar.SizeSleep", "5", "takes a number"},          // text for a number
      {"WRITEINTEGER", "Subtitles.View.Font.Spacing", "5", "takes text"},
      {"WRITESTRING", "Subtitles.View.Timing.Delay", "soon", "takes a number"},
      {"WRITESTRING", "Subtitles.View.Font.Angle", longName, "longer than 255"},
      {"WRITESTRING", "Subtitles.View.Font.Name", "DejaVu Serif", nullptr},
      {"WRITEINTEGER", "Modules.WinLIRC.Port", "8799", nullptr},
      {"WRITESTRING", "Command.c250", "Alt+N", nullptr},
  };
  QByteArray dat, ini;
  int taken = 0;
  for (const Case &c : cases) {
    dat += QByteArray(c.type) + "\r\n" + c.key + "\r\n" + c.value.toUtf8() + "\r\n";
    ini += QByteArray("[") + c.key + "]\r\nType=" + c.type + "\r\nValue=" + c.value.toUtf8() + "\r\n";
    if (!c.why) ++taken;
  }
  const QString datFile = qxtest::writeFile(dir + "/evil.dat", dat);
  const QString iniFile = qxtest::writeFile(dir + "/evil.ini", ini);
  for (const bool partial : {false, true}) {
    ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
    CXMLPrefs defaults;
    ASSERT_TRUE(defaults.LoadFromData(DefaultPrefsDocument()));
    const T::Outcome out = partial ? T::ImportPartial(&prefs, iniFile) : T::ImportDat(&prefs, datFile);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.stored, taken) << partial;
    EXPECT_EQ(out.refused.size(), int(std::size(cases)) - taken) << out.refused.join('\n').toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
      const Case &c = cases[i];
      if (!c.why) {
        EXPECT_EQ(prefs.GetString(c.key), c.value) << c.key;
        continue;
      }
      EXPECT_EQ(prefs.GetString(c.key), defaults.GetString(c.key)) << c.key << (partial ? " (ini)" : " (dat)");
      // Named by its line (the key's line of the triple) or its section, with the reason.
      const QString where = partial ? QStringLiteral("[%1]").arg(c.key) : QStringLiteral("line %1").arg(3 * i + 2);
      const QString line = out.refused.filter(QLatin1String(c.key)).value(0);
      EXPECT_TRUE(line.startsWith(where + ": " + c.key) && line.contains(QLatin1String(c.why)))
          << c.key << ": " << line.toStdString();
    }
  }
}

// The remote-control client runs the commands bound to the buttons its server reports, so no
// imported file points it away from this machine: a server elsewhere is withheld with its port
// (the file's port, or any port while the stored server is elsewhere), the agent is never set,
// and a server on this machine comes with its port.
TEST_F(Transfer, ImportsPointTheRemoteControlOnlyAtThisMachine) {
  struct Case {
    const char *name;
    const char *stored;  // the server before the import
    QList<QPair<QString, QString>> entries;  // key, value (the port and the agent as numbers)
    const char *server, *port;  // after the import
    QStringList refused;  // each "<key> <reason part>"
  };
  const Case cases[] = {
      {"a host elsewhere", "127.0.0.1",
       {{"Modules.WinLIRC.Enabled", "1"}, {"Modules.WinLIRC.Server", "lirc.example.net"}, {"Modules.WinLIRC.Port", "9999"},
        {"Command.c250", "Alt+N|KEY_POWER"}},
       "127.0.0.1", "8765",
       {"Modules.WinLIRC.Server names a host other than this machine",
        "Modules.WinLIRC.Port goes with the server \"lirc.example.net\", not this machine"}},
      {"an address elsewhere", "127.0.0.1", {{"Modules.WinLIRC.Server", "10.0.0.5"}, {"Modules.WinLIRC.Port", "9999"}},
       "127.0.0.1", "8765", {"Modules.WinLIRC.Server names a host", "Modules.WinLIRC.Port goes with the server \"10.0.0.5\""}},
      {"the agent", "127.0.0.1", {{"Modules.WinLIRC.Agent", "1"}}, "127.0.0.1", "8765",
       {"Modules.WinLIRC.Agent starts a program"}},
      {"loopback address with its port", "127.0.0.1",
       {{"Modules.WinLIRC.Server", "127.0.0.2"}, {"Modules.WinLIRC.Port", "9000"}}, "127.0.0.2", "9000", {}},
      {"localhost", "127.0.0.1", {{"Modules.WinLIRC.Server", "localhost"}, {"Modules.WinLIRC.Port", "9000"}},
       "localhost", "9000", {}},
      {"IPv6 loopback", "127.0.0.1", {{"Modules.WinLIRC.Server", "::1"}}, "::1", "8765", {}},
      {"a port for the user's own server elsewhere", "10.1.2.3", {{"Modules.WinLIRC.Port", "9000"}}, "10.1.2.3", "8765",
       {"Modules.WinLIRC.Port goes with the server \"10.1.2.3\""}},
      {"a port with a server on this machine", "10.1.2.3",
       {{"Modules.WinLIRC.Port", "9000"}, {"Modules.WinLIRC.Server", "127.0.0.1"}}, "127.0.0.1", "9000", {}},
  };
  const auto typeOf = [](const QString &key) {
    return key.endsWith(QLatin1String(".Port")) ? QByteArray("WRITEINTEGER")
           : key.endsWith(QLatin1String(".Enabled")) || key.endsWith(QLatin1String(".Agent")) ? QByteArray("WRITEBOOL")
                                                                                             : QByteArray("WRITESTRING");
  };
  for (const Case &c : cases) {
    QByteArray dat, ini;
    for (const auto &[key, value] : c.entries) {
      dat += typeOf(key) + "\r\n" + key.toUtf8() + "\r\n" + value.toUtf8() + "\r\n";
      ini += "[" + key.toUtf8() + "]\r\nType=" + typeOf(key) + "\r\nValue=" + value.toUtf8() + "\r\n";
    }
    for (const bool partial : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (partial ? " (ini)" : " (dat)"));
      ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
      prefs.SetString("Modules.WinLIRC.Server", c.stored);
      const QString file = qxtest::writeFile(dir + (partial ? "/remote.ini" : "/remote.dat"), partial ? ini : dat);
      const T::Outcome out = partial ? T::ImportPartial(&prefs, file) : T::ImportDat(&prefs, file);
      ASSERT_TRUE(out.ok) << out.error.toStdString();
      EXPECT_EQ(prefs.GetString("Modules.WinLIRC.Server"), QLatin1String(c.server));
      EXPECT_EQ(prefs.GetString("Modules.WinLIRC.Port"), QLatin1String(c.port));
      EXPECT_FALSE(prefs.GetBool("Modules.WinLIRC.Agent"));
      EXPECT_EQ(out.refused.size(), c.refused.size()) << out.refused.join('\n').toStdString();
      for (const QString &part : c.refused)
        EXPECT_FALSE(out.refused.filter(part).isEmpty()) << part.toStdString() << "\n" << out.refused.join('\n').toStdString();
      EXPECT_EQ(out.stored, int(c.entries.size() - c.refused.size()));
    }
  }

  // The user's own server elsewhere coming back with its port (an export of this profile):
  // withheld still, but left out without a word, since nothing would change.
  ASSERT_TRUE(prefs.LoadFromData(DefaultPrefsDocument()));
  prefs.SetString("Modules.WinLIRC.Server", "10.1.2.3");
  const QString own = qxtest::writeFile(dir + "/own.ini", "[Modules.WinLIRC.Server]\r\nType=WRITESTRING\r\nValue=10.1.2.3\r\n"
                                                          "[Modules.WinLIRC.Port]\r\nType=WRITEINTEGER\r\nValue=" +
                                                              prefs.GetString("Modules.WinLIRC.Port").toUtf8() + "\r\n");
  const T::Outcome out = T::ImportPartial(&prefs, own);
  ASSERT_TRUE(out.ok) << out.error.toStdString();
  EXPECT_TRUE(out.refused.isEmpty()) << out.refused.join('\n').toStdString();
  EXPECT_EQ(prefs.GetString("Modules.WinLIRC.Server"), QStringLiteral("10.1.2.3"));
}

// The hosts an import may point the remote-control client at: this machine only.
TEST(TransferHosts, OnlyLoopbackNamesAndAddressesAreThisMachine) {
  const struct Case { const char *host; bool local; } cases[] = {
      {"127.0.0.1", true},   {"127.8.9.10", true},  {"127.255.255.254", true}, {"::1", true},
      {"0:0:0:0:0:0:0:1", true}, {"localhost", true}, {"LocalHost", true},
      {"128.0.0.1", false},  {"10.0.0.5", false},   {"192.168.1.1", false},  {"0.0.0.0", false},
      {"::", false},         {"::2", false},        {"lirc.example.net", false}, {"localhost.example.net", false},
      {"127.0.0.1.example.net", false}, {"", false},
  };
  for (const Case &c : cases) EXPECT_EQ(T::IsLoopbackHost(QString::fromLatin1(c.host)), c.local) << c.host;
}

// A FIFO or a device chosen as the file is refused before it is opened; a link is followed to
// what it names. Opened without that care, the FIFO (no writer) would hang the import.
TEST_F(Transfer, ImportsRefuseAFifoOrDeviceUnopened) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo.dat").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir + "/fifo.dat", dir + "/UserSet.ini"));
  const QByteArray before = snapshot();
  for (const QString &file : {dir + "/fifo.dat", dir + "/UserSet.ini", QStringLiteral("/dev/zero")}) {
    for (const bool partial : {false, true}) {
      const T::Outcome out = partial ? T::ImportPartial(&prefs, file) : T::ImportDat(&prefs, file);
      EXPECT_FALSE(out.ok) << file.toStdString();
      EXPECT_TRUE(out.error.contains(QLatin1String("not a regular file"))) << out.error.toStdString();
    }
  }
  EXPECT_EQ(snapshot(), before);
  // An export into such a file does not read the FIFO first (which would hang): it returns.
  T::ExportPartial(&prefs, dir + "/UserSet.ini");
}

}  // namespace
