// The AviSynth page of the real player's options dialog (expert mode) on an X server: a stored
// template name that is not among the templates beside the program selects the first one, and
// OK stores it.
#include "QxRun.h"
#include "XProgram.h"
#include "core/SettingsSchema.h"

namespace S = qx::settings;
using qxapp::Install;

namespace avisynth_choice {

TEST(AviSynthChoice, AnUnlistedTemplateNameSelectsTheFirstWhichOkStores) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  Install app = Install::make();
  QDir().mkpath(app.programDir + QStringLiteral("/Plugins/AviSynth"));
  qxtest::writeFile(app.programDir + QStringLiteral("/Plugins/AviSynth/Denoise.avs"), "Denoise({SOURCE})\n");
  qxtest::writeFile(app.programDir + QStringLiteral("/Plugins/AviSynth/Sharpen.avs"), "Sharpen({SOURCE})\n");
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    S::FrontEnd_Expert.set(prefs, true);
    S::Config_ActivePage.set(prefs, 14);
    S::Modules_AviSynth_Script.set(prefs, QStringLiteral("sharpen.AVS"));  // differs in letter case
    QString error;
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml"), &error)) << error.toStdString();
  }
  qxtest::writeFile(app.logPath(), QByteArray());
  QProcess proc;
  app.start(proc, {}, {}, QStringLiteral("xcb"));
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible")));
  const quint64 w = xsession::findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  xsession::waitForFocus(w);
  xsession::key(w, QStringLiteral("F10"));
  const quint64 d = xsession::findWindow(QStringLiteral("Settings"));
  ASSERT_NE(d, 0u) << "F10 opened no options dialog";
  xsession::waitForFocus(d);
  const QImage page = xsession::peekUntil(d, QString(), QStringLiteral("avisynth_page"), xprogram::dialogDrawn);
  const QRect g = xsession::windowGeometry(d);
  xprogram::click(d, QPoint(g.width() - 130, g.height() - 16));  // OK
  ASSERT_TRUE(xsession::waitFor([] { return xsession::findWindow(QStringLiteral("Settings"), 200) == 0; }, 10000));
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(app.setting(QStringLiteral("Modules.AviSynth.Script")), QStringLiteral("Denoise.avs"));
}

}  // namespace avisynth_choice
