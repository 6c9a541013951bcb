// What the real player's windows show where a user looks, on a real X server: the options
// dialog's Interface tab puts the control-panel, tray and file-open choices each under a titled
// group, the display page's two spins name their units, a "QX.portable" marker in the data folder
// shows the System page's portable box ticked, and the advanced playlist's time label gives the
// position (with "FrontEnd.ReversePlayTime" the time left) over the duration. Screenshots are
// written beside the test (shown_*.png).
#include "XProgram.h"

#include "core/OptionsServices.h"
#include "core/SettingsSchema.h"

namespace S = qx::settings;
using namespace xprogram;

namespace {

class ShownTexts : public ProgramTest {
 protected:
  // Starts the player on `args` with its session log on; its window once it takes input. With
  // `ordinaryUser`, a test run as root starts it in a user namespace of its own, where it is not
  // root: root takes a "QX.portable" marker in the data folder for a portable copy and keeps its
  // files beside the program.
  quint64 startReady(const QStringList &args = {}, bool ordinaryUser = false) {
    const QString log = enableSessionLog(xdg);
    if (ordinaryUser && ::geteuid() == 0) {
      const QString player = program;
      program = QStringLiteral("unshare");
      start(QStringList{QStringLiteral("--user"), player} + args);
      program = player;
    } else {
      start(args);
    }
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    return w && waitForLog(log, QStringLiteral("=== Application is responsible")) ? w : 0;
  }
  void endPlayer() {
    QProcess *p = procs.last();
    p->terminate();
    if (!p->waitForFinished(15000)) p->kill();
    p->waitForFinished();
  }
};

// One options page as the dialog opens on it, and what it must show: each picture somewhere, and
// where a second picture is named, that one below the first, inside its group (a list's shown
// choice under the group's title).
TEST_F(ShownTexts, OptionsPagesGroupTheirChoicesNameTheirUnitsAndShowThePortableMarker) {
  struct Look {
    QImage picture, below;
    QString what;
  };
  const auto text = [](const char *key) { return textPicture(english(QLatin1String(key))); };
  const auto group = [&](const char *title, const char *choice) {
    return Look{text(title), text(choice), QLatin1String(title)};
  };
  const auto spin = [](int value, const char *unit) {
    const QString shown = QString::number(value) + QLatin1Char(' ') + english(QLatin1String(unit));
    return Look{textPicture(shown), QImage(), shown};
  };
  struct Case {
    const char *tag;
    int page;
    std::vector<Look> looks;
  };
  const Case cases[] = {
      {"interface", kInterfacePage,
       {group("CPInterface.RememberPanels", "CPInterface.RememberPanels.0"), group("CPInterface.Tray", "CPInterface.Tray.0"),
        group("CPInterface.TypeOpenFile", "PopupAdd.4")}},
      {"osd", kOSDPage,
       {spin(S::OSD_Info_MinDuration.def(), "Config.OSD.Minutes"),
        spin(S::OSD_Info_Duration.def(), "Config.OSD.TimeName")}},
      {"system", kSystemPage,
       {Look{checkBoxPicture(english(QStringLiteral("Config.MultiUser")), true), QImage(), QStringLiteral("portable box ticked")}}},
  };
  if (::geteuid() == 0 && QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")}) != 0)
    GTEST_SKIP() << "run as root, and no user namespace to start the player in as an ordinary user";
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  // The marker in the data folder, not beside the program.
  qxtest::writeFile(dataFile(QStringLiteral("QX.portable")), "");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    editSettings([&](CXMLPrefs &p) {
      S::Config_ActivePage.set(&p, c.page);
      S::Config_ActiveTabInterface.set(&p, 1);
      S::Config_ActiveTabOSD.set(&p, 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = startReady({}, true);
    ASSERT_NE(w, 0u);
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    ASSERT_NE(d, 0u);
    // The page once it shows all it should, or the last look.
    std::vector<QPoint> at;
    const QImage shot = xsession::peekUntil(d, QString(), QStringLiteral("shown_") + QLatin1String(c.tag), [&](const QImage &s) {
      at.clear();
      for (const Look &l : c.looks) at.push_back(xsession::findPicture(s, l.picture));
      return std::all_of(at.begin(), at.end(), [](const QPoint &p) { return p.x() >= 0; });
    }, 30000);
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      const Look &l = c.looks[i];
      EXPECT_GE(at[i].x(), 0) << l.what.toStdString() << " does not show";
      if (at[i].x() < 0 || l.below.isNull()) continue;
      // The first choice shows under the title: inside the group's frame, a list's height below.
      const QPoint under = xsession::findPicture(shot.copy(at[i].x(), at[i].y(), l.below.width() + 40, 70), l.below);
      EXPECT_GE(under.x(), 0) << l.what.toStdString() << ": its choice is not in the group under the title";
    }
    endPlayer();
  }
}

// The advanced playlist's time label of a clip paused at 1.2 s of its 4: the position, or with
// reverse time on the time left, then "/" and the duration.
TEST_F(ShownTexts, AdvancedPlaylistLabelGivesPositionOrTimeLeftOverTheDuration) {
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  prepareSettings([](CXMLPrefs &) {});
  ASSERT_FALSE(HasFatalFailure());
  // The clip loops: on a busy machine its 4 s could run out before the pause, and a stopped
  // player rightly shows no time.
  useEngineSocket(QStringLiteral("loop-file=inf"));
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    editSettings([&](CXMLPrefs &p) { S::FrontEnd_ReversePlayTime.set(&p, reverse); });
    ASSERT_FALSE(HasFatalFailure());
    const quint64 w = startReady({clip});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForPositionMoved(ipc));
    ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("set_property"), QStringLiteral("pause"), true}));
    ASSERT_TRUE(mpvCommand(ipc, {QStringLiteral("seek"), 1.2, QStringLiteral("absolute+exact")}));
    ASSERT_TRUE(waitForSeekEnd(ipc));
    key(w, QStringLiteral("alt+p"));
    const quint64 adv = findWindow(QStringLiteral("Advanced Playlist"), 10000);
    ASSERT_NE(adv, 0u);
    // With the label's three leading blanks, which place its digits between whole pixels.
    const QString label = reverse ? QStringLiteral("   0:00:03/0:00:04") : QStringLiteral("   0:00:01/0:00:04");
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    EXPECT_GE(waitForText(adv, QStringLiteral("shown_advpl_%1").arg(reverse), label, bold, 30000).x(), 0)
        << label.toStdString() << " does not show";
    endPlayer();
  }
}

}  // namespace
