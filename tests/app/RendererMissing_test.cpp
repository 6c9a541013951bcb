// A copy of the player without its renderer library says so in a message box and an alert,
// then closes its window as the exit command does and ends with exit code 1.
#include "QxRun.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using qxapp::Install;
using qxapp::indexFrom;

// The index of the first line from `from` on that contains every one of `parts`; -1 when none.
int lineWith(const QStringList &lines, const QStringList &parts, int from = 0) {
  for (int i = from; i < lines.size(); ++i) {
    bool all = true;
    for (const QString &p : parts) all = all && lines[i].contains(p);
    if (all) return i;
  }
  return -1;
}

TEST(RendererMissing, MessageAlertThenTheWindowClosesWithCode1) {
  const Install app = Install::make(/*withLanguages=*/true, /*withLog=*/true, /*withRenderer=*/false);
  ASSERT_FALSE(QFile::exists(app.programDir + QStringLiteral("/libKMRenderer.so")));
  EXPECT_EQ(app.runToEnd({}), 1);
  const QStringList lines = app.logLines();
  const QString joined = lines.join(QLatin1Char('\n'));
  const int box = lineWith(lines, {QStringLiteral("Dialog (auto)"), QStringLiteral("Unable to initialize the renderer library")});
  EXPECT_GE(box, 0) << joined.toStdString();
  EXPECT_GT(lineWith(lines, {QStringLiteral("Core.Alert(Unable to initialize KMRenderer.dll!)")}, box), box);
  // Start-up ends, then the window's close runs the exit command and the modules are freed.
  const int responsive = indexFrom(lines, QStringLiteral("=== Application is responsible"));
  EXPECT_GT(responsive, box);
  EXPECT_GT(lineWith(lines, {QStringLiteral("TfrMain.OnAppMessage: Terminate")}, responsive), responsive);
  EXPECT_GT(lineWith(lines, {QStringLiteral("-Core.FreeModules")}, responsive), responsive);
}

}  // namespace
