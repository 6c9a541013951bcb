// The options dialog and the windows around it in the real player on an X server, used as a
// new user would: the file-open choices open what their labels name, the skin-editor button
// starts the editor, no start or page prints a wiring warning, the category list's right click applies the settings pack, the remote page's start says when
// there is no server, and the playlist report tells real sizes in the interface's language.
#include "XProgram.h"
#include "core/SettingsSchema.h"

#include <QDir>
#include <QRegularExpression>

#include <csignal>

namespace S = qx::settings;
using namespace xprogram;

namespace {

// The remote page's "Start" button sits at the page's right edge: placed from the dialog's right.
constexpr int kUseRemoteStartFromRight = 152, kUseRemoteStartY = 90;

class OptionsUse : public ProgramTest {
 protected:
  // Starts the player with its session log on; its window once it takes input (0 when not).
  quint64 startReady(const QStringList &args = {}, bool shownDialogs = false) {
    log = enableSessionLog(xdg);
    start(args, shownDialogs);
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    if (w && !waitForLog(log, QStringLiteral("=== Application is responsible"))) return 0;
    return w;
  }
  // Opens the options dialog by its key; its window once drawn and focused (0 when none).
  quint64 openOptions(quint64 w) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (d) {
      xsession::waitForFocus(d);
      xsession::peekUntil(d, QString(), QString(), dialogDrawn);
    }
    return d;
  }
  // Starts the player as start() does, with its error output going into the file `errors`.
  QProcess *startCapturingErrors(const QString &errors) {
    auto *p = new QProcess;
    p->setProcessEnvironment(programEnvironment());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(errors);
    p->start(program, {});
    p->waitForStarted();
    procs << p;
    return p;
  }
  // Ends the last started player, which asked for a restart, and the copy it starts again;
  // false when it did not end.
  bool endRestartingPlayer(quint64 w) {
    key(w, QStringLiteral("Escape"));
    if (!procs.last()->waitForFinished(20000)) return false;
    qint64 pid = 0;
    return liveWindow(QStringLiteral("Velvane"), &pid) && endProcess(pid);
  }
  // Ends the last started player.
  void endPlayer() {
    QProcess *p = procs.last();
    p->terminate();
    if (!p->waitForFinished(15000)) p->kill();
    p->waitForFinished();
  }
  QString log;
};

// Each value of the file-open choice: the words its label must hold, and what the add-files key
// (Insert) then opens.
TEST_F(OptionsUse, FileOpenChoicesOpenWhatTheirLabelsName) {
  struct Case {
    int value;
    const char *labelSays;
    const char *opens;  // a window title, or a session-log line start ("log:")
  } cases[] = {
      {0, "player's dialog", "Open media"},
      {1, "open window", "Open media"},
      {2, "large chooser", "log:Chooser: shown at"},
      {3, "system dialog", "log:Dialog (auto): Add files"},
      {4, "folder", "log:Dialog (auto): Select a folder"},
  };
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    const QString label = english(QStringLiteral("PopupAdd.%1").arg(c.value + 1));
    EXPECT_TRUE(label.contains(QLatin1String(c.labelSays), Qt::CaseInsensitive))
        << "value " << c.value << " is labelled \"" << label.toStdString() << '"';
    editSettings([&](CXMLPrefs &p) {
      S::Zarar_GlobalOpenWinNew.set(&p, c.value);
      // The open window and the player's dialog differ in size.
      S::OpenWin_OpenWinW.set(&p, 777);
      S::OpenWin_OpenWinH.set(&p, 555);
    });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = startReady();
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("Insert"));
    const QString opens = QLatin1String(c.opens);
    if (opens.startsWith(QLatin1String("log:"))) {
      EXPECT_TRUE(waitForSessionLine(log, opens.mid(4))) << "nothing logged " << opens.mid(4).toStdString();
    } else {
      const quint64 win = findWindow(opens);
      ASSERT_NE(win, 0u) << "no window " << opens.toStdString();
      const QSize size = windowGeometry(win).size();
      if (c.value == 1) EXPECT_EQ(size, QSize(777, 555)) << "the open window has its kept size";
      else EXPECT_NE(size, QSize(777, 555)) << "the player's dialog, not the open window";
    }
    endPlayer();
  }
}

// The skins tab shows "Start the skin editor" at the first visit; it starts the editor below
// the player's folder.
TEST_F(OptionsUse, SkinEditorButtonStartsTheEditor) {
  ASSERT_TRUE(QFile::exists(qxtest::binDir() + QStringLiteral("/SkinEditor/QXSE"))) << "build the QXSE target";
  prepareSettings([](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 0);
    S::Config_ActiveTabInterface.set(&p, 0);
  });
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startReady();
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  grab(d, QStringLiteral("use_skins_tab"));
  // The button fills the bottom row between Defaults and OK.
  const QRect g = windowGeometry(d);
  click(d, QPoint(g.width() / 2, g.height() - 16));
  const quint64 editor = findWindow(QStringLiteral("Velvane Skin Editor"), 20000);
  ASSERT_NE(editor, 0u) << "the skin editor did not start";
  EXPECT_TRUE(waitForSessionLine(log, QStringLiteral("Skin editor started: ")));
  const qint64 pid = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(editor)}).toLongLong();
  ASSERT_GT(pid, 0);
  EXPECT_NE(pid, procs.last()->processId()) << "a program of its own";
  ::kill(pid_t(pid), SIGTERM);
  EXPECT_TRUE(waitForNoWindow(QStringLiteral("Velvane Skin Editor")));
}

// A start and a walk over every category print no wiring warning ("QObject::connect: ...
// invalid nullptr parameter") on the error output.
TEST_F(OptionsUse, EveryPageShowsWithoutWiringWarnings) {
  prepareSettings([](CXMLPrefs &p) { S::Config_ActivePage.set(&p, 0); });
  ASSERT_FALSE(HasFatalFailure());
  const QString errorsFile = xdg + QStringLiteral("/stderr.txt");
  startCapturingErrors(errorsFile);
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  click(d, QPoint(60, 16));  // the first category, then down through all of them
  for (int i = 0; i < 13; ++i) {
    const QImage before = xsession::peek(d);
    key(d, QStringLiteral("Down"));
    // The title above the page changes with the category.
    xsession::peekUntil(d, QStringLiteral("use_page_"), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                        [&](const QImage &s) { return changed(before, s, QRect(185, 8, 300, 30)) > 30; });
  }
  key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings")));
  endPlayer();
  const QString errors = QString::fromUtf8(qxtest::readFile(errorsFile));
  EXPECT_FALSE(errors.contains(QLatin1String("QObject::connect"))) << errors.toStdString();
}

// A right click on the category list applies the settings pack "Zarar.txt" beside the program:
// its entries are stored, the dialog closes and the player starts again.
TEST_F(OptionsUse, RightClickOnTheCategoriesAppliesTheSettingsPack) {
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  program = copy + QStringLiteral("/QX");
  qxtest::writeFile(copy + QStringLiteral("/Zarar.txt"),
                    "WRITEINTEGER\r\nThumbnails.Quality\r\n37\r\nWRITEBOOL\r\nFrontEnd.Sticky\r\n0\r\n"
                    "WRITESTRING\r\nFrontEnd.MediaDir\r\n/media/films\r\n");
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  const quint64 w = startReady();
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  const QRect g = windowGeometry(d);
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(g.x() + 60), QString::number(g.y() + 120),
                                  QStringLiteral("click"), QStringLiteral("3")});
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings"))) << "the dialog stays open";
  EXPECT_TRUE(waitForSessionLine(log, QStringLiteral("Settings pack applied: ")));
  ASSERT_TRUE(endRestartingPlayer(w));
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_EQ(S::Thumbnails_Quality.get(prefs), 37);
  EXPECT_FALSE(S::FrontEnd_Sticky.get(prefs));
  EXPECT_EQ(S::FrontEnd_MediaDir.get(prefs), QStringLiteral("/media/films"));
}

// "Start" on the remote page with no server program anywhere says so on screen.
TEST_F(OptionsUse, RemoteStartWithoutServerProgramSaysSo) {
  prepareSettings([&](CXMLPrefs &p) {
    S::Config_ActivePage.set(&p, 11);
    S::Modules_WinLIRC_Server_Path.set(&p, xdg + QStringLiteral("/no/lircd"));
  });
  ASSERT_FALSE(HasFatalFailure());
  // No system lircd either: the player's search path leaves out every folder that holds one.
  const QByteArray path = qgetenv("PATH");
  QStringList kept;
  for (const QString &dir : QString::fromLocal8Bit(path).split(QLatin1Char(':')))
    if (!QFileInfo(dir + QStringLiteral("/lircd")).isExecutable()) kept << dir;
  qputenv("PATH", kept.join(QLatin1Char(':')).toLocal8Bit());
  const quint64 w = startReady();
  qputenv("PATH", path);
  ASSERT_NE(w, 0u);
  const quint64 d = openOptions(w);
  ASSERT_NE(d, 0u);
  grab(d, QStringLiteral("use_remote"));
  click(d, QPoint(windowGeometry(d).width() - kUseRemoteStartFromRight, kUseRemoteStartY));
  // Under unattended dialogs the message box is answered and noted in the session log.
  const QString text = english(QStringLiteral("Config.WIRC.NoServer")).section(QLatin1Char('%'), 0, 0);
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(waitFor([&] {
    for (const QString &l : sessionLogLines(log))
      if (l.startsWith(QLatin1String("Dialog (auto): ")) && l.contains(text)) return true;
    return false;
  })) << "no message on screen";
}

// The playlist report of a real clip: its size from the file, no empty brackets, and the totals
// line in English.
TEST_F(OptionsUse, PlaylistReportTellsSizesAndEnglishTotals) {
  const QString clip = qxtest::freshDir(QStringLiteral("clips")) + QStringLiteral("/one.mkv");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("clip.mkv")), clip));
  const QString out = xdg + QStringLiteral("/report.html");
  // The report is opened afterwards: a stand-in "xdg-open" first on the search path notes it.
  const QString bin = qxtest::freshDir(QStringLiteral("bin"));
  const QString opened = bin + QStringLiteral("/opened.txt");
  qxtest::writeFile(bin + QStringLiteral("/xdg-open"), QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(opened).toUtf8());
  QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ':' + path);
  const quint64 w = startReady({clip}, true);
  qputenv("PATH", path);
  ASSERT_NE(w, 0u);
  waitForTitle(w, QStringLiteral("one.mkv"));
  key(findWindow(QStringLiteral("one.mkv")), QStringLiteral("ctrl+r"));
  const quint64 save = findWindow(english(QStringLiteral("Core.Title.Dialog.Report")));
  ASSERT_NE(save, 0u) << "no save dialog";
  ASSERT_TRUE(xsession::waitForFocus(save));
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
  run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), out});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  ASSERT_TRUE(waitFor([&] { return QFile::exists(opened); }, 20000)) << "no report written and opened";
  const QString report = QString::fromUtf8(qxtest::readFile(out));
  EXPECT_FALSE(report.contains(QLatin1String(">0 B<"))) << report.toStdString();
  EXPECT_FALSE(report.contains(QLatin1String("()"))) << "empty fields";
  EXPECT_TRUE(report.contains(english(QStringLiteral("Report.TotalDuration")))) << report.toStdString();
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  EXPECT_FALSE(report.contains(cyrillic)) << "a Russian text in the English interface";
}

}  // namespace
