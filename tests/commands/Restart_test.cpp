// Command 2002 asks for a restart: the program ends, saves its state, and a new copy of the
// program starts. The new copy here is this test program started again by the core; it
// reports what it found and ends before the tests run.
#include "CommandRig.h"

#include "core/LanguageManager.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace rig;

namespace {

// In the restarted copy: write whether the kept playlist and the settings were already saved
// when it started, then end at once.
const bool kRestartedCopy = [] {
  const char *marker = std::getenv("QX_TEST_RESTART_MARKER");
  if (!marker || !*marker) return false;
  const std::string data = std::getenv("QX_TEST_RESTART_DATA") ? std::getenv("QX_TEST_RESTART_DATA") : "";
  std::ofstream out(marker);
  out << "started\n";
  out << "playlist=" << (std::ifstream(data + "QX.qxp").good() ? 1 : 0) << "\n";
  out << "settings=" << (std::ifstream(data + "QX.xml").good() ? 1 : 0) << "\n";
  out.close();
  _exit(0);
}();

class Restart : public CommandRig {};

TEST_F(Restart, RestartCommandEndsSavesAndStartsANewCopy) {
  Modules().makePlaybackFacade = []() -> std::unique_ptr<PlaybackFacadeModule> {
    return std::make_unique<TDirectShowHelper>();
  };
  startUp(false, [](CXMLPrefs &p) { p.SetBool(QStringLiteral("OSD.Info.AlertMsg"), true); });
  ASSERT_TRUE(pl()->AddEntry(qxtest::media(QStringLiteral("short2.mkv")), QString(), false, true));
  const QString data = Core->GetDataDir();
  QFile::remove(data + QStringLiteral("QX.qxp"));
  QFile::remove(data + QStringLiteral("QX.xml"));

  send(2002);
  EXPECT_TRUE(RestartOnExit);
  // The alert is a window even though alerts normally go to the on-screen display.
  EXPECT_TRUE(window->log.contains(QStringLiteral("alert ") + Translate("Core.Alert.Restart.String1") +
                                   QStringLiteral("\r\n") + Translate("Core.Alert.Restart.String2")));
  // The message loop ends.
  QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  // The program body's end: state saved, then the core frees the rest and starts a new copy.
  const QString marker = qxtest::freshDir(QStringLiteral("restart")) + QStringLiteral("/marker.txt");
  qputenv("QX_TEST_RESTART_MARKER", marker.toUtf8());
  qputenv("QX_TEST_RESTART_DATA", data.toUtf8());
  AppClosing = true;
  Core->FreeModules();
  Core->Destroy(false);
  delete Core;
  Core = nullptr;
  qunsetenv("QX_TEST_RESTART_MARKER");
  qunsetenv("QX_TEST_RESTART_DATA");
  RestartOnExit = false;

  ASSERT_TRUE(SpinUntil([&] { return QFileInfo(marker).size() > 0 && qxtest::readFile(marker).contains("settings="); }, 20000))
      << "no new copy started";
  const QByteArray report = qxtest::readFile(marker);
  EXPECT_TRUE(report.contains("playlist=1")) << report.constData();
  EXPECT_TRUE(report.contains("settings=1")) << report.constData();
}

}  // namespace
