// The proxy probe of the real player runs once per process: the about box starts it, and the
// address dialog opened afterwards finds it started.
#include "XProgram.h"

using namespace xprogram;

namespace proxy_probe_once {

class ProxyProbeOnce : public ProgramTest {};

TEST_F(ProxyProbeOnce, TheAboutBoxAndTheAddressDialogShareOneProbe) {
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));
  const QString started = QStringLiteral("Starting Auto Find Proxy Server");
  const auto probes = [&] {
    int n = 0;
    for (const QString &line : sessionLogLines(log)) n += line.trimmed() == started ? 1 : 0;
    return n;
  };
  xsession::waitForFocus(w);
  key(w, QStringLiteral("F1"));
  const quint64 about = findWindow(QStringLiteral("About Velvane"));
  ASSERT_NE(about, 0u) << "F1 opened no about box";
  ASSERT_TRUE(waitFor([&] { return probes() >= 1; }, 10000)) << "the about box started no probe";
  key(about, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("About Velvane"), 200) == 0; }, 10000));
  xsession::waitForFocus(w);
  key(w, QStringLiteral("u"));
  const quint64 address = findWindow(QStringLiteral("Open URL"));
  ASSERT_NE(address, 0u) << "U opened no address dialog";
  // Closed again: its showing (and the probe start that goes with it) is over by then.
  xsession::waitForFocus(address);
  key(address, QStringLiteral("Escape"));
  ASSERT_TRUE(waitFor([] { return findWindow(QStringLiteral("Open URL"), 200) == 0; }, 10000));
  EXPECT_EQ(probes(), 1) << "the proxy probe ran again for the address dialog";
}

}  // namespace proxy_probe_once
