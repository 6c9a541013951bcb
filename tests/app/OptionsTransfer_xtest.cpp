// Settings export and import through the options dialog of the real player, as a user does it
// with the program's own file choosers: an export from one profile imported into a fresh one
// gives back key bindings, remote control, global keys and the subtitles' look, and they act
// after the restart the import asks for (of the entries an import withholds, only those whose
// value differs from the profile's are named); a file that is no settings file is refused
// aloud; a ".dat" import keeps the remote control on this machine.
#include "XProgram.h"

#include "core/VersionInfo.h"

#include <csignal>

using namespace xprogram;

namespace {

class OptionsTransfer : public ProgramTest {
 protected:
  // Starts the player with its dialogs shown (the file choosers wait for input); its window
  // once it takes input (0 when not).
  quint64 startShown() {
    log = enableSessionLog(xdg);
    start({}, true);
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    if (w && !waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    return w;
  }
  // Opens the options dialog with `chord` and goes to the System page; the dialog's window (0
  // when it did not open).
  quint64 systemPage(quint64 w, const QString &chord) {
    key(w, chord);
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (!d) return 0;
    xsession::waitForFocus(d);
    xsession::peekUntil(d, QString(), QString(), dialogDrawn);
    click(d, QPoint(60, 16));  // the first category, then down to System
    for (int i = 0; i < 7; ++i) key(d, QStringLiteral("Down"));
    return d;
  }
  // systemPage, then its expert buttons shown (F9).
  quint64 systemPageExpert(quint64 w, const QString &chord) {
    const quint64 d = systemPage(w, chord);
    if (d) key(d, QStringLiteral("F9"));
    return d;
  }
  // Waits for a file chooser titled `title`, types `path` into its name field and accepts it.
  bool chooseFile(const QString &title, const QString &path) {
    const quint64 chooser = findWindow(title);
    if (!chooser || !xsession::waitForFocus(chooser)) return false;
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path});
    focusedKeyTo(chooser, QStringLiteral("Return"));
    return waitFor([&] { return findWindow(title, 200) == 0; }, 10000);
  }
  static void focusedKeyTo(quint64 id, const QString &k) { xsession::focusedKey(id, k); }
  // The pid of the player that owns window `w`.
  static qint64 pidOf(quint64 w) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(w)}).trimmed().toLongLong();
  }
  QString log;
};

// Button places on the System page in expert mode: the three buttons share the row from the
// page's left edge (192) to 13 pixels before the dialog's right edge.
QPoint exportButton(quint64 d) { return QPoint(192 + (windowGeometry(d).width() - 205) / 6, 291); }
QPoint importButton(quint64 d) { return QPoint(192 + (windowGeometry(d).width() - 205) / 2, 291); }
// Outside expert mode the template pair takes that row, two buttons sharing it: "Import
// settings of this build".
QPoint templateImportButton(quint64 d) { return QPoint(192 + (windowGeometry(d).width() - 205) * 3 / 4, 291); }

// The window that has the keyboard focus once it is another than `other` (0 when none came).
// Unless `rootCounts`, the root window does not count: without a window manager the focus rests
// on it between a chooser that closed and the box that comes next.
quint64 focusMovedFrom(quint64 other, bool rootCounts = false) {
  quint64 now = 0;
  const bool moved = waitFor([&] {
    now = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong();
    return now != 0 && now != other && (rootCounts || !windowTitle(now).isEmpty());
  }, 10000);
  return moved ? now : 0;
}

bool logHas(const QString &log, const QString &part) {
  return waitFor([&] {
    for (const QString &line : sessionLogLines(log))
      if (line.contains(part)) return true;
    return false;
  }, 15000);
}

TEST_F(OptionsTransfer, ExportedSettingsComeBackInAFreshProfileAndAct) {
  const QString dir = qxtest::freshDir(QStringLiteral("transfer"));
  const QString exported = dir + QStringLiteral("/Mine.ini");
  QByteArray binary(4000, '\0');
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 131 + 7) & 0xff);
  // A binary file with one line that reads as a section, as real binaries have.
  const QString junk = qxtest::writeFile(dir + QStringLiteral("/Junk.ini"),
                                         binary + "\n[Zarar.SizeSleep]\nType=\x01\x02\n" + binary);
  const QString first = xdg;

  // Profile A: the options dialog is bound to another key, and the remote, global keys and
  // subtitle look are the user's own.
  prepareSettings([](CXMLPrefs &prefs) {
    prefs.SetString(QStringLiteral("Command.c450"), QStringLiteral("Ctrl+Alt+O|"));
    prefs.SetInteger(QStringLiteral("Modules.WinLIRC.Port"), 8799);
    prefs.SetInteger(QStringLiteral("Subtitles.View.Font.Size"), 33);
    prefs.SetBool(QStringLiteral("Modules.GlobalKeys.enabled"), true);
    // A server program of the user's own: an import never takes it.
    prefs.SetString(QStringLiteral("Modules.WinLIRC.Server.Path"), QStringLiteral("/opt/lirc/sbin/lircd"));
  });
  ASSERT_FALSE(HasFatalFailure());
  quint64 w = startShown();
  ASSERT_NE(w, 0u);
  quint64 d = systemPageExpert(w, QStringLiteral("ctrl+alt+o"));
  ASSERT_NE(d, 0u) << "the rebound key does not open the options dialog";
  click(d, exportButton(d));
  ASSERT_TRUE(chooseFile(QStringLiteral("Save settings file"), exported)) << "no save chooser";
  ASSERT_TRUE(waitFor([&] { return qxtest::readFile(exported).contains("Command.c450"); }, 15000))
      << "nothing exported";
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(15000));

  // Profile B, fresh: a binary file is refused aloud, then the export is taken.
  xdg = qxtest::freshDir(QStringLiteral("xdg-fresh"));
  ASSERT_NE(xdg, first);
  w = startShown();
  ASSERT_NE(w, 0u);
  d = systemPageExpert(w, QStringLiteral("F10"));
  ASSERT_NE(d, 0u);
  click(d, importButton(d));
  ASSERT_TRUE(chooseFile(QStringLiteral("Import settings from"), junk)) << "no open chooser";
  EXPECT_TRUE(logHas(log, QStringLiteral("not a settings file"))) << "the binary file is not refused aloud";
  const quint64 box = focusMovedFrom(d);
  ASSERT_NE(box, 0u) << "no message box";
  // Captioned as the player's other messages (the window system adds the program's name after).
  EXPECT_TRUE(windowTitle(box).startsWith(QStringLiteral("Velvane message"))) << windowTitle(box).toStdString();
  focusedKeyTo(box, QStringLiteral("Return"));
  ASSERT_NE(focusMovedFrom(box, true), 0u) << "the message box stays";
  click(d, importButton(d));
  ASSERT_TRUE(chooseFile(QStringLiteral("Import settings from"), exported));
  // The export carries the remote server's program and start, which an import never takes:
  // a message names the one whose value differs from this profile's (those that hold its
  // value change nothing), and the rest is taken once it is answered.
  EXPECT_TRUE(logHas(log, QStringLiteral("Modules.WinLIRC.Server.Path"))) << "the withheld entries are not named";
  for (const QString &message : sessionLogLines(log).filter(QStringLiteral("Modules.WinLIRC.Server.Path")))
    for (const char *same : {"Modules.WinLIRC.AutoLoad", "Modules.WinLIRC.Agent", "App.Portable", "Scheduler.PowerOff.Enabled"})
      EXPECT_FALSE(message.contains(QLatin1String(same))) << "named though it holds this profile's value: " << message.toStdString();
  const quint64 withheld = focusMovedFrom(d);
  ASSERT_NE(withheld, 0u) << "no message naming the withheld entries";
  EXPECT_TRUE(windowTitle(withheld).startsWith(QStringLiteral("Velvane message"))) << windowTitle(withheld).toStdString();
  focusedKeyTo(withheld, QStringLiteral("Return"));
  ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000))
      << "the import did not close the options dialog";
  const qint64 firstPid = procs.last()->processId();
  key(w, QStringLiteral("Escape"));
  if (const quint64 alert = focusMovedFrom(w, true)) focusedKeyTo(alert, QStringLiteral("Return"));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(20000)) << "the player did not end";

  CXMLPrefs fresh;
  ASSERT_TRUE(fresh.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(fresh.GetString(QStringLiteral("Command.c450")), QStringLiteral("Ctrl+Alt+O|"));
  EXPECT_EQ(fresh.GetInteger(QStringLiteral("Modules.WinLIRC.Port")), 8799);
  EXPECT_EQ(fresh.GetInteger(QStringLiteral("Subtitles.View.Font.Size")), 33);
  EXPECT_TRUE(fresh.GetBool(QStringLiteral("Modules.GlobalKeys.enabled")));

  // The restarted player takes the imported key binding.
  quint64 again = 0;
  ASSERT_TRUE(waitFor([&] {
    again = findWindow(QStringLiteral("Velvane"), 500);
    return again != 0 && pidOf(again) != firstPid;
  }, 20000)) << "the player did not start again";
  const qint64 againPid = pidOf(again);
  xsession::waitForFocus(again);
  key(again, QStringLiteral("ctrl+alt+o"));
  EXPECT_NE(findWindow(QStringLiteral("Settings")), 0u) << "the imported binding does not open the options dialog";
  if (againPid > 0) ::kill(pid_t(againPid), SIGTERM);
  waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(againPid)); }, 15000);
}

// An imported ".dat" may come from anyone: it never points the remote control at another host
// (a server there is withheld with its port) nor sets the agent program, and the user is told
// which entries were left out; a server on this machine comes with its port.
TEST_F(OptionsTransfer, DatImportKeepsTheRemoteControlOnThisMachine) {
  // The System page offers the ".dat" import where this build's export template lies beside
  // the program: a copy of the program folder with one.
  const QString prog = qxtest::freshDir(QStringLiteral("prog"));
  for (const QString &f : {QStringLiteral("/QX"), QStringLiteral("/libQXPlayer.so"), QStringLiteral("/libKMRenderer.so")}) {
    ASSERT_TRUE(QFile::copy(qxtest::binDir() + f, prog + f)) << f.toStdString();
    QFile::setPermissions(prog + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  qxtest::copyTree(qxtest::binDir() + QStringLiteral("/Langs"), prog + QStringLiteral("/Langs"));
  qxtest::writeFile(prog + QStringLiteral("/ShablonExport%1.txt").arg(CVersionInfo().Build), "Sound.Volume-WRITEINTEGER\n");
  program = prog + QStringLiteral("/QX");
  const QString dir = qxtest::freshDir(QStringLiteral("dat"));
  const QString hostile = qxtest::writeFile(dir + QStringLiteral("/hostile.dat"),
                                            "WRITEBOOL\r\nModules.WinLIRC.Enabled\r\n1\r\n"
                                            "WRITESTRING\r\nModules.WinLIRC.Server\r\nlirc.example.net\r\n"
                                            "WRITEINTEGER\r\nModules.WinLIRC.Port\r\n9999\r\n"
                                            "WRITEBOOL\r\nModules.WinLIRC.Agent\r\n1\r\n"
                                            "WRITESTRING\r\nCommand.c250\r\n|KEY_POWER\r\n");
  const QString local = qxtest::writeFile(dir + QStringLiteral("/local.dat"),
                                          "WRITESTRING\r\nModules.WinLIRC.Server\r\nlocalhost\r\n"
                                          "WRITEINTEGER\r\nModules.WinLIRC.Port\r\n8799\r\n");
  const quint64 w = startShown();
  ASSERT_NE(w, 0u);
  const auto import = [&](const QString &file) {
    const quint64 d = systemPage(w, QStringLiteral("F10"));
    if (!d) return quint64(0);
    click(d, templateImportButton(d));
    return chooseFile(QStringLiteral("Import settings"), file) ? d : quint64(0);
  };

  // A server on this machine first, then the hostile file, which leaves it as it is.
  quint64 d = import(local);
  ASSERT_NE(d, 0u) << "no options dialog or no file chooser";
  ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000))
      << "the import did not close the options dialog";
  d = import(hostile);
  ASSERT_NE(d, 0u);
  for (const char *line : {"line 5: Modules.WinLIRC.Server names a host other than this machine",
                           "line 8: Modules.WinLIRC.Port goes with the server \"lirc.example.net\", not this machine",
                           "line 11: Modules.WinLIRC.Agent starts a program"})
    EXPECT_TRUE(logHas(log, QLatin1String(line))) << "the message does not name: " << line;
  const quint64 withheld = focusMovedFrom(d);
  ASSERT_NE(withheld, 0u) << "no message naming the withheld entries";
  EXPECT_TRUE(windowTitle(withheld).startsWith(QStringLiteral("Velvane message"))) << windowTitle(withheld).toStdString();
  focusedKeyTo(withheld, QStringLiteral("Return"));
  ASSERT_TRUE(waitFor([&] { return findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000))
      << "the second import did not close the options dialog";
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(20000)) << "the player did not end";

  CXMLPrefs saved;
  ASSERT_TRUE(saved.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(saved.GetBool(QStringLiteral("Modules.WinLIRC.Enabled")));
  EXPECT_EQ(saved.GetString(QStringLiteral("Command.c250")), QStringLiteral("|KEY_POWER"));
  EXPECT_FALSE(saved.GetBool(QStringLiteral("Modules.WinLIRC.Agent")));
  EXPECT_EQ(saved.GetString(QStringLiteral("Modules.WinLIRC.Server")), QStringLiteral("localhost"));
  EXPECT_EQ(saved.GetInteger(QStringLiteral("Modules.WinLIRC.Port")), 8799);
}

}  // namespace
