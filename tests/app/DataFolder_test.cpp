// The real player and its data folder. A data folder that is not the user's alone (others can
// write in it or in a folder above it, it is another user's, or it is reached through another
// user's link) receives none of the player's files and the user is told; in the user's own
// folder the player's logs and its recent-folder list are private (0600), and the first start
// makes no pictures folder.
#include "QxRun.h"

#include "core/LanguageManager.h"
#include "core/XMLPrefs.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using qxapp::Install;

namespace {

mode_t modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// The text of the alert the player showed (answered unattended), or "" when none.
QString alertContaining(const Install &app, const QString &part) {
  for (const QString &l : app.logLines())
    if (l.contains(QLatin1String("Core.Alert(")) && l.contains(part)) return l;
  return QString();
}

TEST(DataFolder, NotTheUsersAloneIsNotWrittenAndTold) {
  ASSERT_EQ(::geteuid(), 0u) << "the cases of another user's folder and link need root";
  const uid_t other = 4243;
  struct Case { const char *name; const char *why; };
  const Case cases[] = {{"writable by all", "can be written by other users"},
                        {"another user's", "belongs to another user"},
                        {"another user's link", "is a link of another user"},
                        {"inside another user's writable folder", "is inside %1, which belongs to another user"}};
  for (const Case &c : cases) {
    const Install app = Install::make();
    const QString data = app.dataDir();
    const QByteArray dataName = QFile::encodeName(data);
    if (QLatin1String(c.name) == QLatin1String("inside another user's writable folder")) {
      // The user's own private folder, in XDG_DATA_HOME that another user can write (no sticky
      // bit): they could rename it and put a link in its place.
      ASSERT_TRUE(QDir().mkpath(data));
      ASSERT_EQ(::chmod(dataName.constData(), 0700), 0);
      ASSERT_EQ(::chown(QFile::encodeName(app.xdgData).constData(), other, other), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(app.xdgData).constData(), 0777), 0);
    } else if (QLatin1String(c.name) == QLatin1String("writable by all")) {
      ASSERT_TRUE(QDir().mkpath(data));
      ASSERT_EQ(::chmod(dataName.constData(), 0777), 0);
    } else if (QLatin1String(c.name) == QLatin1String("another user's")) {
      ASSERT_TRUE(QDir().mkpath(data));
      ASSERT_EQ(::chown(dataName.constData(), other, other), 0);
      ASSERT_EQ(::chmod(dataName.constData(), 0755), 0);
    } else {
      // XDG_DATA_HOME in a shared place; the other user put "Velvane" there, a link to a
      // folder the link's target could be anyone's (here, one of this user's own).
      const QString target = qxtest::freshDir(QStringLiteral("target"));
      ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
      ASSERT_TRUE(QFile::link(target, data));
      ASSERT_EQ(::lchown(dataName.constData(), other, other), 0);
    }
    const QStringList before = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    int code = -1;
    app.startAndStop({}, &code);
    const QString log = app.logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("=== Application is responsible"))) << c.name;
    EXPECT_EQ(code, 1) << c.name << ": the settings were not saved, and the exit says so";
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
        << c.name << ": the player wrote there";
    const QString told = alertContaining(app, QStringLiteral("so nothing is saved there"));
    EXPECT_TRUE(told.contains(QStringLiteral("The data folder ") + data + QLatin1Char(' ') +
                              QString::fromLatin1(c.why).arg(app.xdgData)))
        << c.name << "\n" << log.toStdString();
  }
}

// A data folder in a shared folder of root's with the sticky bit (as /tmp) is the user's own:
// no one else may rename it there.
TEST(DataFolder, InsideASharedStickyFolderIsTheUsers) {
  const Install app = Install::make();
  ASSERT_EQ(::chmod(QFile::encodeName(app.xdgData).constData(), 01777), 0);
  int code = -1;
  EXPECT_TRUE(app.startAndStop({}, &code)) << code;
  EXPECT_EQ(alertContaining(app, QStringLiteral("so nothing is saved there")), QString());
  EXPECT_TRUE(QFileInfo::exists(app.dataDir() + QStringLiteral("/QX.xml")));
  EXPECT_EQ(modeOf(app.dataDir()), mode_t(0700));
}

TEST(DataFolder, OwnFilesArePrivateAndTheFirstStartMakesNoPicturesFolder) {
  Install app = Install::make();
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home));
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  ASSERT_EQ(modeOf(app.logPath()) & 077, mode_t(044)) << "the test's log starts readable by all";

  // First start: settings, the recent-folder list; the session log beside the program.
  ASSERT_TRUE(app.startAndStop());
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Pictures"))) << "made at start";
  EXPECT_EQ(modeOf(app.dataDir()), mode_t(0700));
  EXPECT_EQ(modeOf(app.dataDir() + QStringLiteral("/LP.txt")), mode_t(0600));
  EXPECT_EQ(modeOf(app.dataDir() + QStringLiteral("/QX.xml")), mode_t(0600));
  EXPECT_EQ(modeOf(app.logPath()), mode_t(0600));

  // Logs on: the next start makes the data folder's log; playing writes the renderer's log.
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    prefs.SetBool(QStringLiteral("Core.EnableLogs"), true);
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml")));
  }
  QProcess proc;
  qxtest::writeFile(app.logPath(), QByteArray());
  app.start(proc, {qxtest::media(QStringLiteral("short1.mkv"))});
  ASSERT_TRUE(proc.waitForStarted());
  const QString videoLog = app.dataDir() + QStringLiteral("/QX_video.log");
  const bool logged = qxtest::spinUntil(
      [&] { return QFileInfo(videoLog).size() > 0 || proc.state() == QProcess::NotRunning; }, 20000);
  proc.terminate();
  if (!proc.waitForFinished(20000)) {
    proc.kill();
    proc.waitForFinished();
  }
  qputenv("HOME", oldHome);
  ASSERT_TRUE(logged && QFileInfo(videoLog).size() > 0) << "no renderer log";
  EXPECT_EQ(modeOf(videoLog), mode_t(0600));
  EXPECT_EQ(modeOf(app.dataDir() + QStringLiteral("/QX.log")), mode_t(0600));
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Pictures")));
}

}  // namespace
