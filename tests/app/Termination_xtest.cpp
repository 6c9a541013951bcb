// The real player asked to end by the system (SIGTERM, as a logout or shutdown asks) while one of
// its windows, dialogs or menus is open: it ends as its exit command ends it, having saved its
// settings (a volume changed in the session) and its kept list, however the open window answers
// a close and whatever loop of its own (a modal dialog's, a menu's) runs at that moment.
#include "XProgram.h"

#include "core/SettingsSchema.h"
#include "platform/Files.h"

using namespace xprogram;
namespace S = qx::settings;

namespace {

struct OpenWindow {
  const char *name;
  // The key that opens it, typed into the main window; none for the context menu (a right click).
  const char *key;
  // A visible window whose title holds this shows that it opened; none: one visible window more.
  const char *title;
};

void PrintTo(const OpenWindow &c, std::ostream *os) { *os << c.name; }

class Termination : public ProgramTest, public ::testing::WithParamInterface<OpenWindow> {};

TEST_P(Termination, EndsAndSavesWhateverIsOpen) {
  const OpenWindow &c = GetParam();
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  useEngineSocket(QStringLiteral("loop-file=inf"));
  const QString log = enableSessionLog(xdg);
  // The dialogs wait for a user, as outside tests.
  QProcess *p = start({clip}, true);
  const quint64 w = findWindow(QStringLiteral("clip.mkv"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForPositionMoved(ipc));
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));

  // A setting changed in the session, kept only by the exit: the volume, one step down.
  const double volume = mpvProperty(ipc, QStringLiteral("volume")).toDouble();
  key(w, QStringLiteral("Down"));
  ASSERT_TRUE(waitFor([&] { return mpvProperty(ipc, QStringLiteral("volume")).toDouble() < volume; }, 10000))
      << "the volume did not change";

  const qint64 pid = p->processId();
  const int before = visibleWindows(pid);
  if (c.key) {
    key(w, QString::fromLatin1(c.key));
  } else {
    // On the caption's title text: the full menu.
    const QRect g = windowGeometry(w);
    xdo({QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.y() + 12)});
    xdo({QStringLiteral("click"), QStringLiteral("3")});
  }
  if (c.title)
    ASSERT_NE(findWindow(QString::fromLatin1(c.title), 20000), 0u) << c.name << " did not open";
  else
    ASSERT_TRUE(waitFor([&] { return visibleWindows(pid) > before; }, 20000)) << c.name << " did not open";

  ::kill(pid_t(pid), SIGTERM);
  ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end with the " << c.name << " open";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("-Core.FreeModules"), 0, 1000), 0);
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_LT(S::Sound_Volume.get(&prefs), 50) << "the volume (50 at the start) was not kept";
  EXPECT_TRUE(qx::platform::decodeText(qxtest::readFile(dataFile(QStringLiteral("QX.qxp")))).contains(clip));
}

INSTANTIATE_TEST_SUITE_P(  // no prefix: the names stay "Termination.*", as the file's filter has them
    , Termination,
    ::testing::Values(OpenWindow{"advanced playlist", "alt+p", "Advanced Playlist"},
                      OpenWindow{"options window", "F10", "Settings"},
                      OpenWindow{"file chooser", "F2", nullptr},
                      OpenWindow{"context menu", nullptr, nullptr},
                      OpenWindow{"picture settings", "shift+v", "Picture settings"},
                      OpenWindow{"about box", "F1", "About Velvane"},
                      // The help command without a help file: the modal message window.
                      OpenWindow{"message window", "ctrl+F1", "Velvane message"}),
    [](const ::testing::TestParamInfo<OpenWindow> &info) {
      std::string name;
      for (const char *ch = info.param.name; *ch; ++ch)
        if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
      return name;
    });

}  // namespace
