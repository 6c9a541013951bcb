// The player program at the end of a clip followed by a long run of entries whose files are
// gone: the search for the next entry that is there goes on in slices between the window's
// events, and ends on the clip after the run, which then plays; nothing of the run is opened.
#include "QxRun.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QThread>
#include <gtest/gtest.h>

using qxapp::Install;

namespace {

TEST(MissingRun, TheClipAfterTheRunPlays) {
  Install app = Install::make();
  ASSERT_TRUE(app.addRenderer());
  qputenv("QX_RENDERER_OPTIONS", "ao=null");
  const int run = 200000;  // many slices of the search
  const QString first = qxtest::media(QStringLiteral("short1.mkv"));
  const QString after = qxtest::media(QStringLiteral("short2.mkv"));
  QByteArray m3u = "#EXTM3U\n" + first.toUtf8() + '\n';
  for (int i = 0; i < run; ++i)
    m3u += QStringLiteral("/nonexistent/dir%1/file%2.mkv\n").arg(i % 1000).arg(i, 7, 10, QLatin1Char('0')).toUtf8();
  m3u += after.toUtf8() + '\n';
  const QString list = qxtest::writeFile(qxtest::freshDir(QStringLiteral("missingrun")) + QStringLiteral("/run.m3u"), m3u);

  QProcess proc;
  app.start(proc, {QStringLiteral("IgnorePlaylist"), list});
  ASSERT_TRUE(proc.waitForStarted());
  const QString opened = QStringLiteral("+TPlayer.PlayFile(");
  const auto hasLine = [&](const QString &start) {
    for (const QString &line : app.logLines())
      if (line.trimmed().startsWith(start)) return true;
    return false;
  };
  QElapsedTimer t;
  t.start();
  bool played = false;
  while (!played && t.elapsed() < 120000 && proc.state() != QProcess::NotRunning) {
    QThread::msleep(50);
    played = hasLine(opened + after);
  }
  EXPECT_TRUE(played) << "the clip after the run of missing files did not play; the log ends:\n"
                      << app.logLines().mid(std::max<qsizetype>(0, app.logLines().size() - 40)).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(hasLine(opened + first));
  EXPECT_FALSE(hasLine(opened + QStringLiteral("/nonexistent/"))) << "an entry of the run was opened";
  proc.terminate();
  if (!proc.waitForFinished(60000)) {
    proc.kill();
    proc.waitForFinished();
  }
}

}  // namespace
