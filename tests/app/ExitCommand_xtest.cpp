// The Exit command ends the player with a line in its session log, whichever way it was given
// (its key, the context menu, the remote's button), so such an end is told apart from a crash.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace xprogram;
namespace S = qx::settings;

struct ExitWay {
  const char *name;
  // Gives the command to the player of window `w` (pid `pid`), whose remote connects to `remote`.
  std::function<void(quint64 w, qint64 pid, QTcpServer &remote)> give;
};

void PrintTo(const ExitWay &c, std::ostream *os) { *os << c.name; }

class ExitCommand : public ProgramTest, public ::testing::WithParamInterface<ExitWay> {};

TEST_P(ExitCommand, EndsThePlayerWithALineInItsLog) {
  QTcpServer remote;
  ASSERT_TRUE(remote.listen(QHostAddress::LocalHost, 0));
  prepareSettings([&](CXMLPrefs &p) {
    S::Modules_WinLIRC_Enabled.set(&p, true);
    S::Modules_WinLIRC_Port.set(&p, remote.serverPort());
  });
  ASSERT_FALSE(HasFatalFailure());
  QString log;
  quint64 w = 0;
  startResponsive(&log, &w);
  ASSERT_FALSE(HasFatalFailure());
  QProcess *p = procs.last();
  ASSERT_TRUE(remote.waitForNewConnection(20000)) << "the player did not connect to the remote";
  GetParam().give(w, p->processId(), remote);
  ASSERT_TRUE(p->waitForFinished(20000)) << "the player did not end";
  EXPECT_EQ(p->exitCode(), 0);
  const QStringList lines = sessionLogLines(log);
  EXPECT_TRUE(lines.contains(QStringLiteral("Exit command: the player ends"))) << lines.join(u'\n').toStdString();
}

const ExitWay kWays[] = {
    {"Key", [](quint64 w, qint64, QTcpServer &) { key(w, QStringLiteral("Escape")); }},
    {"ContextMenu",
     [](quint64 w, qint64 pid, QTcpServer &) {
       // The caption's title text has no control of its own: the full menu, whose last entry is
       // Exit (Up from none chosen).
       const QRect g = windowGeometry(w);
       ASSERT_TRUE(clickOpensWindow(pid, g.x() + g.width() / 2, g.y() + 12, 3)) << "no menu";
       xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
     }},
    {"RemoteButton",
     [](quint64, qint64, QTcpServer &remote) {
       QTcpSocket *button = remote.nextPendingConnection();
       ASSERT_NE(button, nullptr);
       button->write("0000000000000009 00 Power exit\n");
       button->flush();
     }},
};

INSTANTIATE_TEST_SUITE_P(  // no prefix: the names stay "ExitCommand.*", as the file's filter has them
    , ExitCommand, ::testing::ValuesIn(kWays),
    [](const ::testing::TestParamInfo<ExitWay> &i) { return std::string(i.param.name); });

}  // namespace
