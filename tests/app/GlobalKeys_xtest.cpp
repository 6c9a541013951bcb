// The player program's system-wide hot keys on a real X server: while another program's window
// has the keyboard focus, Ctrl+Alt+PageDown plays the next entry and Ctrl+Alt+PageUp the
// previous one; a chord that is not a hot key still goes to the focused window. Screenshots of
// the screen are written beside the test (hotkeys_*.png).
#include "XProgram.h"
#include "core/SettingsSchema.h"

#include <QStandardPaths>

namespace S = qx::settings;
using namespace xprogram;

namespace {

class GlobalHotKeys : public ProgramTest {};

QString focusedWindow() { return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}); }

void screen(const QString &tag) {
  run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                 QDir::currentPath() + QStringLiteral("/hotkeys_") + tag + QStringLiteral(".png")});
}

TEST_F(GlobalHotKeys, ChordsPlayTheNextAndPreviousEntryWhileAnotherWindowHasTheFocus) {
  requireTools({"xdotool", "xev", "import"});
  if (IsSkipped()) return;
  const QString dir = qxtest::freshDir(QStringLiteral("three"));
  QStringList files;
  for (const char *name : {"one", "two", "three"}) {
    files << dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mp4");
    ASSERT_TRUE(QFile::link(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  prepareSettings([](CXMLPrefs &p) { S::Modules_GlobalKeys_enabled.set(p, true); });
  if (HasFatalFailure()) return;
  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, QByteArray());
  start(files);
  const quint64 w = findWindow(QStringLiteral("one.mp4"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForTitle(w, QStringLiteral("[1/3] one.mp4")).contains(QStringLiteral("[1/3] one.mp4")))
      << windowTitle(w).toStdString();

  // Another program's window takes the keyboard.
  QProcess other;
  other.setProcessChannelMode(QProcess::MergedChannels);
  other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("focus-target"), QStringLiteral("-geometry"),
                                      QStringLiteral("300x200+700+450")});
  const quint64 target = findWindow(QStringLiteral("focus-target"));
  ASSERT_NE(target, 0u);
  run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(target)});
  ASSERT_EQ(focusedWindow(), QString::number(target));

  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+Next")});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[2/3] two.mp4")).contains(QStringLiteral("[2/3] two.mp4")))
      << windowTitle(w).toStdString();
  // The player is through with opening the entry (whatever it would do to the focus, done).
  waitFor([&] {
    const QStringList lines = sessionLogLines(log);
    const int opened = int(lines.lastIndexOf(QStringLiteral("+TPlayer.PlayFile(") + files[1] + QLatin1Char(')')));
    return opened >= 0 && lines.indexOf(QStringLiteral("-TPlayer.PlayFile: PostponedPlay"), opened) > opened;
  }, 10000);
  screen(QStringLiteral("next"));
  EXPECT_EQ(focusedWindow(), QString::number(target)) << "the hot key took the focus away";

  // A chord that is no hot key reaches the focused window and leaves the player alone.
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+Prior")});
  EXPECT_TRUE(waitForTitle(w, QStringLiteral("[1/3] one.mp4")).contains(QStringLiteral("[1/3] one.mp4")))
      << windowTitle(w).toStdString();
  other.terminate();
  other.waitForFinished(5000);
  const QString seen = QString::fromUtf8(other.readAll());
  EXPECT_TRUE(seen.contains(QStringLiteral("(keysym 0x6e, n)"))) << "the focused window did not get Ctrl+Alt+N";
  EXPECT_FALSE(seen.contains(QStringLiteral("Next)"))) << "the focused window saw the hot key";
  EXPECT_FALSE(seen.contains(QStringLiteral("Prior)"))) << "the focused window saw the hot key";
}

}  // namespace
