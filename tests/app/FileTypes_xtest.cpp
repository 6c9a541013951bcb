// The file types page of the real player in a private XDG environment: checking ".mkv" and
// pressing OK makes the player's desktop entry the type's default as the desktop's own tool
// (xdg-mime) reports it; a second OK that stores the type again and a third that unchecks it
// give the type back to the program that had it before.
#include "XProgram.h"

#include "core/SettingsSchema.h"

#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

using namespace xprogram;
namespace S = qx::settings;

class FileTypesProgram : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    config = qxtest::freshDir(QStringLiteral("config"));
    dataDirs = qxtest::freshDir(QStringLiteral("sysdata")) + QStringLiteral(":/usr/share");
    // The player is started with the test's environment.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_DIRS", dataDirs.toUtf8());
  }
  QString queryDefault(const QString &mime) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Opens the options dialog (on the file types page, the remembered one), lets `act` work on
  // it and presses OK; false when the dialog did not open or close.
  bool storeInDialog(quint64 w, const QString &tag, const std::function<void(quint64)> &act) {
    key(w, QStringLiteral("F10"));
    const quint64 d = findWindow(QStringLiteral("Settings"));
    if (!d) return false;
    act(d);
    grab(d, tag);
    const QRect dg = windowGeometry(d);
    click(d, QPoint(dg.width() - 130, dg.height() - 16));
    return waitForNoWindow(QStringLiteral("Settings"));
  }
  // Toggles the check of the type whose item begins with `ext`: a click in the list gives it
  // the focus, typing (into the window that has the keyboard) finds the item, the space bar
  // toggles it. The dialog takes the input in order.
  void toggle(quint64 d, const QString &ext) {
    waitForFocus(d);
    click(d, QPoint(330, 120));
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), ext});
    key(d, QStringLiteral("space"));
  }
  QString config, dataDirs;
};

TEST_F(FileTypesProgram, CheckingMkvMakesThePlayerItsDefaultAndUncheckingGivesItBack) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
  const QString mkv = QStringLiteral("video/x-matroska");
  // The program that opens Matroska files before.
  qxtest::writeFile(xdg + QStringLiteral("/applications/other-player.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\nMimeType=video/x-matroska;\n");
  qxtest::writeFile(config + QStringLiteral("/mimeapps.list"),
                    "# the user's own\n[Default Applications]\nvideo/x-matroska=other-player.desktop;\n");
  ASSERT_EQ(queryDefault(mkv), QStringLiteral("other-player.desktop"));

  prepareSettings([](CXMLPrefs &prefs) { S::Config_ActivePage.set(prefs, 9); });
  ASSERT_FALSE(HasFatalFailure());
  const QString log = dataFile(QStringLiteral("QX.log"));
  qxtest::writeFile(log, QByteArray());
  QProcess *p = start({});
  const quint64 w = findWindow(QStringLiteral("Velvane"));
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(waitForLog(log, QStringLiteral("=== Application is responsible")));

  ASSERT_TRUE(storeInDialog(w, QStringLiteral("filetypes_mkv_checked"), [&](quint64 d) { toggle(d, QStringLiteral("mkv")); }));
  EXPECT_EQ(queryDefault(mkv), QStringLiteral("velvane-qx.desktop"));
  const QByteArray entry = qxtest::readFile(xdg + QStringLiteral("/applications/velvane-qx.desktop"));
  EXPECT_TRUE(entry.contains("Exec=" + program.toUtf8() + " %f")) << entry.constData();

  // A second OK stores the type again (with AVI checked as well).
  ASSERT_TRUE(storeInDialog(w, QStringLiteral("filetypes_avi_checked"), [&](quint64 d) { toggle(d, QStringLiteral("avi")); }));
  EXPECT_EQ(queryDefault(mkv), QStringLiteral("velvane-qx.desktop"));
  const QString avi = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.avi"), QMimeDatabase::MatchExtension).name();
  EXPECT_EQ(queryDefault(avi), QStringLiteral("velvane-qx.desktop")) << avi.toStdString();

  ASSERT_TRUE(storeInDialog(w, QStringLiteral("filetypes_mkv_unchecked"), [&](quint64 d) { toggle(d, QStringLiteral("mkv")); }));
  EXPECT_EQ(queryDefault(mkv), QStringLiteral("other-player.desktop")) << "the previous default is back";
  EXPECT_EQ(queryDefault(avi), QStringLiteral("velvane-qx.desktop"));
  EXPECT_TRUE(qxtest::readFile(config + QStringLiteral("/mimeapps.list")).startsWith("# the user's own\n"));

  key(w, QStringLiteral("Escape"));
  EXPECT_TRUE(p->waitForFinished(15000));
}

}  // namespace
