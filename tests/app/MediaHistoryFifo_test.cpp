// The real player with a FIFO where its media history "MH.txt" should be: neither the history's
// load nor the context menu's reader waits on it; the player starts, plays, ends and leaves the
// FIFO as it was.
#include "QxRun.h"

#include "core/XMLPrefs.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

using qxapp::Install;

namespace {

TEST(MediaHistoryFifo, IsRefusedUnread) {
  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  // The media history is kept (it is off by default).
  ASSERT_TRUE(app.startAndStop());
  {
    CXMLPrefs prefs;
    ASSERT_TRUE(prefs.LoadPrefsFromFile(app.dataDir() + QStringLiteral("/QX.xml")));
    prefs.SetBool(QStringLiteral("MediaHistory.Enabled"), true);
    ASSERT_TRUE(prefs.Save(app.dataDir() + QStringLiteral("/QX.xml")));
  }
  const QString mh = app.dataDir() + QStringLiteral("/MH.txt");
  QFile::remove(mh);
  ASSERT_EQ(::mkfifo(QFile::encodeName(mh).constData(), 0600), 0);
  qxtest::writeFile(app.logPath(), QByteArray());

  QProcess proc;
  app.start(proc, {qxtest::media(QStringLiteral("short1.mkv"))});
  ASSERT_TRUE(proc.waitForStarted());
  const auto logHas = [&](const QString &part) {
    for (const QString &l : app.logLines())
      if (l.contains(part)) return true;
    return false;
  };
  // The history is added to once playback has started.
  const bool played = qxtest::spinUntil(
      [&] { return logHas(QStringLiteral("TPlayer.PlayFile: PostponedPlay - Misc")) || proc.state() == QProcess::NotRunning; },
      20000);
  proc.terminate();
  const bool ended = proc.waitForFinished(20000);
  if (!ended) {
    proc.kill();
    proc.waitForFinished();
  }
  EXPECT_TRUE(played && logHas(QStringLiteral("TPlayer.PlayFile: PostponedPlay - Misc"))) << "the clip did not play";
  EXPECT_TRUE(ended) << "the player hung";
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_TRUE(logHas(QStringLiteral("!MediaHistory: ") + mh + QStringLiteral(" is not a regular file, not read")))
      << app.logLines().join(u'\n').toStdString();
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(mh).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
