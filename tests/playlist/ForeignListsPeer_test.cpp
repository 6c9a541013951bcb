// The M3U and PLS files this player writes, played by another player: mpv plays every entry
// in order, and the paths it names are those of the playlist.
#include "PlaylistFakes.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Plays a written list in a real mpv process and takes the order of entries from its "Playing: "
// lines, which the test compares with the files it put in the playlist. The test is skipped where
// mpv is not installed.
QStringList mpvPlays(const QString &list) {
  QProcess mpv;
  mpv.setProcessChannelMode(QProcess::MergedChannels);
  // Null outputs and untimed playback need no screen or sound device and do not wait for real
  // time.
  mpv.start("mpv", {"--no-config", "--vo=null", "--ao=null", "--untimed", "--msg-level=all=info", list});
  if (!mpv.waitForFinished(60000)) {
    mpv.kill();
    mpv.waitForFinished();
  }
  QStringList played;
  for (const QString &line : QString::fromUtf8(mpv.readAll()).split('\n'))
    if (line.startsWith("Playing: ")) played << line.mid(9).trimmed();
  return played;
}

TEST(ForeignListsPeer, MpvPlaysWrittenListsInOrder) {
  if (QStandardPaths::findExecutable("mpv").isEmpty()) GTEST_SKIP() << "needs mpv";
  const QString dir = qxtest::freshDir("peer");
  const QString outside = qxtest::freshDir("peer-outside");
  QDir().mkpath(dir + "/sub folder");
  // The names cover Cyrillic letters, a space, a leading '#' and a file outside the list's folder.
  const QStringList files = {dir + QString::fromUtf8("/Один два.mkv"), dir + "/sub folder/#hash.mkv", outside + "/far.mkv",
                             dir + "/three.mkv"};
  for (int i = 0; i < files.size(); ++i)
    ASSERT_TRUE(QFile::copy(qxtest::media(QString("short%1.mkv").arg(i % 3 + 1)), files[i])) << files[i].toStdString();

  FakePlaylistHost host;
  TPlayList list(host, nullptr);
  list.AddList(files, dplEnd);
  ASSERT_EQ(list.Count(), files.size());
  for (const char *name : {"list.m3u", "list.pls"}) {
    SCOPED_TRACE(name);
    const QString path = dir + "/" + name;
    ASSERT_TRUE(QString(name).endsWith("m3u") ? list.SaveToM3U(path) : list.SaveToPLS(path));
    QStringList played;
    // Relative names are resolved against the list's folder; absolute ones pass through unchanged,
    // so both compare with the original paths.
    for (const QString &p : mpvPlays(path)) played << QDir::cleanPath(QDir(dir).absoluteFilePath(p));
    EXPECT_EQ(played, files);
  }
}

}  // namespace
