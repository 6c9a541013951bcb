// The renderer library loads on a worker while the player makes its window: the load holds the
// dynamic loader's locks, and nothing the window's making does may wait for them.
#include "XProgram.h"

#include "platform/Files.h"

namespace {

using namespace xprogram;

class RendererLoadAheadProgram : public ProgramTest {};

TEST_F(RendererLoadAheadProgram, WindowIsMadeWhileTheRendererLibraryLoads) {
  // A copy of the program whose renderer library loads until the test lets it end (its load
  // gives up waiting after about 15 s).
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  const QString library = copy + QStringLiteral("/libKMRenderer.so");
  QFile::remove(library);
  ASSERT_TRUE(QFile::copy(QStringLiteral(KM_STUB_SLOW_APP_FILE), library));
  program = copy + QStringLiteral("/QX");
  const QString release = QStringLiteral(KM_STUB_SLOW_APP_RELEASE_FILE);
  QFile::remove(release);

  QDir().mkpath(xdg + QStringLiteral("/Velvane"));
  const QString log = qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());  // the session log on
  const auto logHas = [&](const char *line) {
    return qx::platform::decodeText(qxtest::readFile(log)).contains(QLatin1String(line));
  };
  start({});
  // The built-in skin's texts (its clock among them) are made before the window is shown.
  // The window is made and shown; it reaches the screen once the GUI thread is back in its event
  // loop, after the player has waited for the library.
  const bool shown = qxtest::spinUntil([&] { return logHas("=== Application has been shown"); }, 10000);
  qxtest::writeFile(release, QByteArray());
  EXPECT_TRUE(shown) << "the window's making waited for the renderer library's load";
  // The player then takes the library loaded ahead.
  EXPECT_TRUE(qxtest::spinUntil([&] { return logHas("Renderer loaded ahead"); }, 20000));
  QFile::remove(release);
}

}  // namespace
