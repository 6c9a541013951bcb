// Minimise-to-tray mode 3 in the real player on a real X server: the main window carries the
// desktop's skip-taskbar state (no taskbar button); mode 2 keeps its taskbar button.
#include "XProgram.h"

#include "core/SettingsSchema.h"

using namespace xprogram;

namespace S = qx::settings;

namespace {

class TrayModeProgram : public ProgramTest {};

QString netWmState(quint64 w) {
  return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("_NET_WM_STATE")});
}

TEST_F(TrayModeProgram, ModeThreeHasNoTaskbarButton) {
  const struct {
    int mode;
    bool skip;
  } cases[] = {{2, false}, {3, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    xdg = qxtest::freshDir(QStringLiteral("xdg"));
    prepareSettings([&](CXMLPrefs &p) { S::FrontEnd_MinimizeToTray.set(&p, c.mode); });
    if (HasFatalFailure()) return;
    const QString log = enableSessionLog(xdg);
    QProcess *p = start({});
    const quint64 w = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
    const quint64 shown = findWindow(QStringLiteral("Velvane"));
    ASSERT_NE(shown, 0u);
    QString state;
    const bool skip = waitFor([&] { return (state = netWmState(shown)).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); },
                              c.skip ? 10000 : 0);
    EXPECT_EQ(skip, c.skip) << state.toStdString();
    key(shown, QStringLiteral("Escape"));
    EXPECT_TRUE(p->waitForFinished(15000));
  }
}

}  // namespace
