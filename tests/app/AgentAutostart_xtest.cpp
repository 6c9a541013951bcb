// The remote-control agent's start at logon, switched on in the options dialog of the real
// player: the desktop entry it writes names the agent program beside the player, its path
// joined with single slashes.
#include "OptionsPageIndex.h"
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace S = qx::settings;
using namespace xprogram;

namespace {

class AgentAutostart : public ProgramTest {};

TEST_F(AgentAutostart, EntryNamesTheAgentBesideThePlayer) {
  // A settings folder of this case's own, where the desktop's autostart folder lies.
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", config); });
  const QString mine = qxtest::freshDir(QStringLiteral("config"));
  qputenv("XDG_CONFIG_HOME", mine.toUtf8());
  const QString entry = mine + QStringLiteral("/autostart/velvane-qx-agent.desktop");

  prepareSettings([](CXMLPrefs &p) { S::Config_ActivePage.set(&p, optionsPage("WinLIRC")); });
  ASSERT_FALSE(HasFatalFailure());
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "the options dialog did not open";
  xsession::waitForFocus(d);
  xsession::peekUntil(d, QString(), QString(), dialogDrawn);
  // "Start the remote-control agent at logon", the page's last switch; then OK.
  const QPoint agentBox(211, 466);
  const QImage before = xsession::peek(d);
  click(d, agentBox);
  const auto ticked = [&](const QImage &s) { return changed(before, s, QRect(agentBox - QPoint(8, 8), QSize(17, 17))) > 5; };
  ASSERT_TRUE(ticked(xsession::peekUntil(d, QString(), QStringLiteral("agent_ticked"), ticked)))
      << "the switch did not change (see agent_ticked.png)";
  const QRect g = windowGeometry(d);
  click(d, QPoint(g.width() - 130, g.height() - 16));
  ASSERT_TRUE(waitFor([&] { return QFile::exists(entry); }, 10000)) << "no autostart entry (see agent_ticked.png)";

  const QString text = QString::fromUtf8(qxtest::readFile(entry));
  const QString agent = QFileInfo(program).absolutePath() + QStringLiteral("/REZodiz");
  EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(QStringLiteral("Exec=\"") + agent + QLatin1Char('"')))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("//"))) << text.toStdString();
  key(w, QStringLiteral("Escape"));
}

}  // namespace
