// The programs as installed: a copy of the build's program folder in a folder of the test's own,
// started as a user starts them, reaches every file and built-in resource it uses through its
// own layout and its own links, not through anything a test program links: the click sound of a
// remote button and of a choice in the own open window reaches the sound server, the built-in
// skin is drawn, the defaults document fills the settings, the hidden-settings table opens, the
// language file names the windows, the Logo folder gives the picture, the renderer library
// beside it loads, and the skin editor below it reads its own language file.
#include "XProgram.h"

#include "core/SettingsSchema.h"
#include "skineditor/EditorProcess.h"
#include "support/PulseServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <pugixml.hpp>

#include <set>
#include <string>

namespace {

using namespace xprogram;
namespace S = qx::settings;

// The element paths of an XML document ("APP/OpenDialog/ShellTree"); empty when unreadable.
std::set<std::string> elementPaths(const QByteArray &xml) {
  pugi::xml_document doc;
  std::set<std::string> out;
  if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return out;
  const std::function<void(const pugi::xml_node &, const std::string &)> walk = [&](const pugi::xml_node &n,
                                                                                   const std::string &above) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const std::string path = above.empty() ? c.name() : above + '/' + c.name();
      out.insert(path);
      walk(c, path);
    }
  };
  walk(doc, std::string());
  return out;
}

class InstalledProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    copy = useProgramCopy();
    ASSERT_TRUE(QFile::exists(program));
  }
  QString copy;
};

// The click is heard on the sound server's default output after a remote button and after the
// add button of the own open window; with it, everything else the player reaches by its layout.
TEST_F(InstalledProgram, PlayerCopyClicksAndReachesEveryFileItUses) {
  if (!qxtest::PulseServer::available()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  requireTools({"parec"});
  if (IsSkipped()) return;
  qxtest::PulseServer pulse;
  ASSERT_TRUE(pulse.start({{QStringLiteral("qxmain"), QStringLiteral("QX Main")}})) << pulse.output().toStdString();
  QTcpServer remote;
  ASSERT_TRUE(remote.listen(QHostAddress::LocalHost, 0));
  const QString clips = qxtest::freshDir(QStringLiteral("clips"));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), clips + QStringLiteral("/one.mkv")));
  prepareSettings([&](CXMLPrefs &p) {
    S::Modules_WinLIRC_Enabled.set(&p, true);
    S::Modules_WinLIRC_Port.set(&p, remote.serverPort());
    S::Zarar_GlobalOpenWinNew.set(&p, 1);
    S::OpenWin_LastOpenDir.set(&p, clips);
    S::FrontEnd_ShowSkinLogo.set(&p, false);  // the picture of the Logo folder instead
  });
  ASSERT_FALSE(HasFatalFailure());
  // The settings written at the first start hold every element of the defaults document.
  const std::set<std::string> defaults = elementPaths(qxtest::readFile(qxtest::sourceDir() + QStringLiteral("/resources/defaults/QX.xml")));
  ASSERT_GT(defaults.size(), 100u);
  const std::set<std::string> saved = elementPaths(qxtest::readFile(dataFile(QStringLiteral("QX.xml"))));
  for (const std::string &path : defaults) EXPECT_TRUE(saved.count(path)) << path << " of the defaults is not in the settings";

  qxtest::SinkRecorder heard;
  ASSERT_TRUE(heard.start(pulse, QStringLiteral("qxmain"))) << "the recorder gives nothing";
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(showsBuiltInSkin(xsession::grabUntil(w, QString(), QStringLiteral("installed_skin"), showsBuiltInSkin)))
      << "the built-in skin is not drawn";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("CoverFileName = ") + copy + QStringLiteral("/Logo/QX.png")), 0)
      << "the Logo folder beside the copy was not used";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("Set logo!")), 0) << "its picture was not read";
  EXPECT_GE(waitForLogLine(log, QStringLiteral("KMRenderer.dll loaded SUCCESSFULLY")), 0) << "the renderer beside the copy";

  // A remote button: the click follows the button's command.
  ASSERT_TRUE(remote.waitForNewConnection(20000)) << "the player did not connect to the remote";
  std::unique_ptr<QTcpSocket> button(remote.nextPendingConnection());
  qsizetype from = heard.size();
  ASSERT_EQ(heard.peak(0), 0) << "sound before any click";
  button->write("0000000000000003 00 Vol_+ installed\n");
  button->flush();
  EXPECT_TRUE(heard.waitForSound(from, 300, 20000)) << "no click after the remote button";
  ASSERT_TRUE(heard.waitForQuiet(0, 300, 20000)) << "the click does not end";

  // The own open window (its title from the language file): its add button clicks.
  from = heard.size();
  key(w, QStringLiteral("Insert"));
  const quint64 open = findWindow(QStringLiteral("Open media"));
  ASSERT_NE(open, 0u) << "the own open window did not show";
  EXPECT_EQ(heard.peak(from), 0) << "a click before the choice";
  const QRect g = windowGeometry(open);
  xdo({QStringLiteral("mousemove"), QString::number(g.x() + 20), QString::number(g.y() + g.height() - 17),
       QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(heard.waitForSound(from, 300, 20000)) << "no click after the add button";
  // Under the X test driver the open command can come a second time once the window closes.
  waitFor([&] {
    const quint64 again = findWindow(QStringLiteral("Open media"), 100);
    if (again) key(again, QStringLiteral("Escape"));
    return again == 0;
  }, 10000);

  const quint64 hidden = openHiddenSettings(w);
  EXPECT_NE(hidden, 0u) << "the hidden settings editor did not open: no table of hidden settings";
  if (hidden) key(hidden, QStringLiteral("Escape"));
  // Gone first: a look for "Settings" matches the editor's own title while it closes.
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Hidden settings")));
  if (const quint64 d = findWindow(QStringLiteral("Settings"), 5000)) key(d, QStringLiteral("Escape"));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings")));
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(procs.last()->waitForFinished(20000));
  EXPECT_FALSE(sessionLogLines(log).join(u'\n').contains(QStringLiteral("no click sound")))
      << sessionLogLines(log).join(u'\n').toStdString();
}

// The editor below the copy reads its language file beside itself: the tree's root, renamed
// there, is found by that name and leads to its size dialog (titled from the same file).
TEST_F(InstalledProgram, EditorCopyReadsItsLanguageFile) {
  const QString english = copy + QStringLiteral("/SkinEditor/Langs/english.txt");
  QString text = QString::fromUtf8(qxtest::readFile(english));
  ASSERT_TRUE(text.contains(QStringLiteral("\nMain.MainWindow=")));
  text.replace(QRegularExpression(QStringLiteral("\n(Main.MainWindow|Main.List.MainWnd)=[^\r\n]*")),
               QStringLiteral("\n\\1=Installed root"));
  qxtest::writeFile(english, text.toUtf8());
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);

  editorprocess::Editor ed({skin}, copy);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u) << "the editor did not show\n" << ed.output().toStdString();
  editorprocess::nodeMenu(e, QStringLiteral("Installed root"), 2);
  const quint64 d = xsession::focusedWindow(QStringLiteral("^Main window$"));
  EXPECT_NE(d, 0u) << "no root named from the language file beside the copy\n" << ed.output().toStdString();
  if (d) xdo({QStringLiteral("key"), QStringLiteral("Escape")});
}

}  // namespace
