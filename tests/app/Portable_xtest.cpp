// The portable switch of the System page in the real player: turning it on moves the settings
// and the kept playlist into the program's folder; the player starts again by itself and reads
// them from there (nothing is made anew in the local folder, the playlist is still there).
#include "XProgram.h"

#include "core/SettingsSchema.h"
#include "platform/Files.h"

#include <QProcessEnvironment>

namespace {

using namespace xprogram;
namespace S = qx::settings;

class PortableProgram : public ProgramTest {};


TEST_F(PortableProgram, TurningItOnMovesSettingsAndPlaylistAndTheRestartReadsThemThere) {
  // A copy of the program, so the marker and the files land in a folder of the test's own.
  const QString copy = qxtest::freshDir(QStringLiteral("program"));
  run(QStringLiteral("cp"), {QStringLiteral("-a"), qxtest::binDir() + QStringLiteral("/."), copy});
  QFile::remove(copy + QStringLiteral("/QX.portable"));
  program = copy + QStringLiteral("/QX");

  prepareSettings([](CXMLPrefs &prefs) {
    S::Config_ActivePage.set(prefs, 7);
    S::FrontEnd_Expert.set(prefs, false);
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString media = qxtest::media(QStringLiteral("clip.mkv"));
  qxtest::writeFile(dataFile(QStringLiteral("QX.qxp")), qxtest::utf16File(media + QStringLiteral("\r\n>N Kept\r\n\r\n")));

  // The session log goes with the user's files: the switch moves it beside the program, where
  // the restarted player writes its own.
  qxtest::writeFile(dataFile(QStringLiteral("QX.log")), QByteArray());
  const QString movedLog = copy + QStringLiteral("/QX.log");
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(dataFile(QStringLiteral("QX.log")), QStringLiteral("=== Application is responsible")));
  key(w, QStringLiteral("F10"));
  const quint64 d = findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u);
  grab(d, QStringLiteral("system_page_before"));
  // The portable box is the first one of the page (the others above it are expert options).
  click(d, QPoint(300, 61));
  grab(d, QStringLiteral("system_page_portable"));
  const QRect dg = windowGeometry(d);
  click(d, QPoint(dg.width() - 130, dg.height() - 16));
  ASSERT_TRUE(waitForNoWindow(QStringLiteral("Settings")));

  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.portable")));
  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.xml")));
  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("QX.xml"))));
  EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/QX.qxp")));

  // Leaving asks for the restart: the player starts again from the copy by itself.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  qint64 againPid = 0;
  const quint64 again = liveWindow(QStringLiteral("Velvane"), &againPid);
  ASSERT_NE(again, 0u) << "the player started again";
  // The restarted player empties the moved log at its start: its own log has no options dialog
  // in it. It takes input once it says so, and has stored everything when it is destroyed.
  const auto restartedLogs = [&](const QString &line) {
    return waitFor([&] {
      const QStringList lines = sessionLogLines(movedLog);
      return lines.contains(line) && !lines.contains(QStringLiteral("TfrConfig.FormCreate"));
    }, 20000);
  };
  EXPECT_TRUE(restartedLogs(QStringLiteral("=== Application is responsible")));
  key(again, QStringLiteral("Escape"));
  if (!restartedLogs(QStringLiteral("-Core.Destroy"))) endProcess(againPid);
  waitForNoWindow(QStringLiteral("Velvane"));

  EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("QX.xml")))) << "the restart did not make settings in the old place";
  CXMLPrefs prefs;
  ASSERT_TRUE(prefs.LoadPrefsFromFile(copy + QStringLiteral("/QX.xml")));
  EXPECT_TRUE(S::App_Portable.get(prefs));
  EXPECT_EQ(S::Config_ActivePage.get(prefs), 7) << "the settings of the first run";
  const QString kept = qx::platform::decodeText(qxtest::readFile(copy + QStringLiteral("/QX.qxp")));
  EXPECT_TRUE(kept.contains(media)) << "the restart read the playlist from the new place: " << kept.toStdString();
}

}  // namespace
