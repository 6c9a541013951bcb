// Help in the real player without a help file: the message names the file it looked for.
#include "XProgram.h"

using namespace xprogram;

namespace {

using HelpMessage = ProgramTest;

TEST_F(HelpMessage, MissingHelpFileIsNamedInTheMessage) {
  const QString log = enableSessionLog(xdg);
  start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  key(w, QStringLiteral("ctrl+F1"));
  const QString wanted = qxtest::binDir() + QStringLiteral("/Help/");
  EXPECT_TRUE(waitFor([&] {
    for (const QString &line : sessionLogLines(log))
      if (line.contains(wanted) && line.contains(QLatin1String(".chm"))) return true;
    return false;
  }, 10000)) << "the message does not name " << wanted.toStdString() << "<language>.chm";
}

}  // namespace
