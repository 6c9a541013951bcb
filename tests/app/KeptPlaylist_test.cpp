// The kept playlist across runs of the player: entries, titles, bookmarks and the current
// entry survive a restart, and a player killed at any moment leaves a list that reads back.
#include "QxRun.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

namespace {


// The blocks of a kept playlist as (path, tag lines) in order; empty when it does not parse.
QList<QStringList> blocks(const QByteArray &bytes, bool *ok) {
  *ok = bytes.startsWith("\xFF\xFE") && bytes.size() % 2 == 0;
  QList<QStringList> out;
  if (!*ok) return out;
  const QString text = qx::platform::decodeText(bytes);
  *ok = text.endsWith(QStringLiteral("\r\n"));
  QStringList current;
  for (const QString &line : text.split(QStringLiteral("\r\n"))) {
    if (line.isEmpty()) {
      if (!current.isEmpty()) out << current;
      current.clear();
    } else {
      current << line;
    }
  }
  return out;
}

TEST(KeptPlaylist, SurvivesARestart) {
  const qxapp::Install app = qxapp::Install::make();
  const QString a = qxtest::media(QStringLiteral("short1.mkv"));
  const QString b = qxtest::media(QStringLiteral("clip ünï 'q\" name.mkv"));
  const QString c = qxtest::media(QStringLiteral("short3.mkv"));
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  const QString text = a + "\r\n>N First\r\n>D 1500\r\n\r\n" +
                       b + QString::fromUtf8("\r\n>N Второй ✓\r\n>H 0123456789ABCDEF0123456789ABCDEF\r\n"
                                             ">D 1500\r\n>B 00:00:01.000 [ 00:00:01 ]\r\n>L\r\n\r\n") +
                       c + "\r\n>N Third\r\n>D 1500\r\n\r\n";
  qxtest::writeFile(kept, qxtest::utf16File(text));
  ASSERT_TRUE(app.startAndStop());
  ASSERT_TRUE(app.startAndStop());  // twice: what one run writes, the next reads
  bool ok = false;
  const QList<QStringList> got = blocks(qxtest::readFile(kept), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[0].value(0), a);
  EXPECT_EQ(got[1].value(0), b);
  EXPECT_EQ(got[2].value(0), c);
  EXPECT_TRUE(got[1].contains(QString::fromUtf8(">N Второй ✓")));
  EXPECT_TRUE(got[1].contains(QStringLiteral(">H 0123456789ABCDEF0123456789ABCDEF")));
  EXPECT_TRUE(got[1].contains(QStringLiteral(">B 00:00:01.000 [ 00:00:01 ]")));
  EXPECT_TRUE(got[1].contains(QStringLiteral(">L")));
  EXPECT_FALSE(got[0].contains(QStringLiteral(">L")));
}

// A kept playlist that cannot be read is not lost to the next save: its bytes stay beside it
// as "QX.qxp.broken", the log says so, and the player goes on with an empty list.
TEST(KeptPlaylist, AnUnreadableListIsKeptAside) {
  const qxapp::Install app = qxapp::Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  QByteArray broken;
  for (int i = 0; i < 2048; ++i) broken += char(i * 13 % 256);
  qxtest::writeFile(kept, broken);
  ASSERT_TRUE(app.startAndStop());
  EXPECT_EQ(qxtest::readFile(kept + QStringLiteral(".broken")), broken);
  EXPECT_TRUE(app.hasLogLine(QStringLiteral("Core.LoadModules: Unreadable playlist kept as ") + kept +
                             QStringLiteral(".broken")));
  bool ok = false;
  EXPECT_TRUE(blocks(qxtest::readFile(kept), &ok).isEmpty());
  EXPECT_TRUE(ok) << "the list written at the end reads back";
}

TEST(KeptPlaylist, KilledPlayerLeavesAReadableList) {
  const qxapp::Install app = qxapp::Install::make();
  QFile::copy(qxtest::binDir() + QStringLiteral("/libKMRenderer.so"),
              app.programDir + QStringLiteral("/libKMRenderer.so"));
  const QStringList clips = {qxtest::media(QStringLiteral("short1.mkv")), qxtest::media(QStringLiteral("short2.mkv")),
                             qxtest::media(QStringLiteral("short3.mkv"))};
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  // A first run that ends normally leaves a kept list for the killed runs to write over.
  ASSERT_TRUE(app.startAndStop({clips[0]}));
  ASSERT_TRUE(QFileInfo::exists(kept));
  for (int round = 0; round < 6; ++round) {
    QProcess proc;
    app.start(proc, {clips[round % 3]});
    ASSERT_TRUE(proc.waitForStarted());
    // Kill it somewhere between start-up and the saves that follow the end of each clip.
    QThread::msleep(300 + QRandomGenerator::global()->bounded(1700));
    ::kill(pid_t(proc.processId()), SIGKILL);
    proc.waitForFinished();
    bool ok = false;
    const QList<QStringList> got = blocks(qxtest::readFile(kept), &ok);
    ASSERT_TRUE(ok) << "round " << round;
    for (const QStringList &block : got) EXPECT_TRUE(clips.contains(block.value(0))) << block.join('|').toStdString();
  }
}

// A stop of playback leaves the list to the delayed save, and a save of a list that has not
// changed since it was written writes nothing: a clip played to its end is written once, and
// neither its stop nor the exit writes the same list again.
TEST(KeptPlaylist, AnUnchangedListIsNotWrittenAgain) {
  const qxapp::Install app = qxapp::Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  // The clip lies alone in its folder: at its end the player would otherwise add the folder's
  // next file, and the list would change again while the test ends the player.
  QTemporaryDir alone;
  const QString clip = alone.filePath(QStringLiteral("short1.mkv"));
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("short1.mkv")), clip));
  qxtest::writeFile(app.logPath(), QByteArray());
  const auto lines = [&app] {
    QStringList out;
    for (const QString &l : app.logLines()) out << l.trimmed();
    return out;
  };
  QProcess proc;
  app.start(proc, {clip});
  ASSERT_TRUE(proc.waitForStarted());
  // The clip ends; its stop leaves the list to the delayed save, which follows.
  ASSERT_TRUE(qxtest::spinUntil([&] {
    const QStringList l = lines();
    const qsizetype done = l.indexOf(QRegularExpression(QStringLiteral("^OnPlayerDone\\(.*")));
    const qsizetype left = done < 0 ? -1 : l.indexOf(QStringLiteral("Kept playlist left to the delayed save"), done);
    const qsizetype saved = left < 0 ? -1 : l.indexOf(QStringLiteral("-TCore.SavePlayList"), left);
    // The delayed save writes on a worker thread and logs once it is done: the list is written,
    // or, when an earlier delayed save (on a slow machine, one before the clip's end) already
    // wrote the same list, found unchanged.
    return saved >= 0 && (l.indexOf(QStringLiteral("Written in the background: ") + kept, saved) >= 0 ||
                          l.indexOf(QStringLiteral("Unchanged since the last save: not written again"), saved) >= 0);
  }, 20000)) << lines().join('\n').toStdString();
  const qsizetype writesBefore = lines().filter(QStringLiteral("Written in the background: ")).size();
  ASSERT_GE(writesBefore, 1);
  const auto unchanged = [&lines] { return lines().count(QStringLiteral("Unchanged since the last save: not written again")); };
  const qsizetype unchangedBefore = unchanged();
  const QFileInfo before(kept);
  ASSERT_TRUE(before.exists());
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const ino_t written = inode(kept);
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_GT(unchanged(), unchangedBefore) << "the exit found the list unchanged\n" << lines().join('\n').toStdString();
  EXPECT_EQ(inode(kept), written) << "the exit wrote the unchanged list again";
  EXPECT_EQ(lines().filter(QStringLiteral("Written in the background: ")).size(), writesBefore);
  bool ok = false;
  const QList<QStringList> got = blocks(qxtest::readFile(kept), &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(got.isEmpty());
  EXPECT_EQ(got[0].value(0), clip);
}

// The exit tells its own kept list by what the file holds: one rewritten behind the player's back
// with another list of the same size and modification time is written over with the player's.
TEST(KeptPlaylist, AListRewrittenWithTheSameSizeAndTimeIsWrittenOverAtTheExit) {
  const qxapp::Install app = qxapp::Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  const QString a = qxtest::media(QStringLiteral("short1.mkv")), b = qxtest::media(QStringLiteral("short3.mkv"));
  const auto entry = [](const QString &path) {
    return path + QStringLiteral("\r\n>N ") + QFileInfo(path).fileName() + QStringLiteral("\r\n>D 0\r\n\r\n");
  };
  // The player reads the list whole at its start: it holds that list.
  qxtest::writeFile(kept, qxtest::utf16File(entry(a) + entry(b)));
  const QString reference = qxtest::freshDir(QStringLiteral("ref")) + QStringLiteral("/time");
  QProcess proc;
  app.start(proc, {});
  ASSERT_TRUE(proc.waitForStarted());
  ASSERT_TRUE(app.waitForLogLine(QStringLiteral("=== Application is responsible"))) << app.logLines().join('\n').toStdString();
  // The same entries the other way round: the same size; then the time it had.
  ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), kept, reference}), 0);
  const QByteArray other = qxtest::utf16File(entry(b) + entry(a));
  ASSERT_EQ(other.size(), QFileInfo(kept).size());
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_EQ(file.write(other), other.size());
  file.close();
  ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), reference, kept}), 0);
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(20000));
  EXPECT_EQ(proc.exitCode(), 0);
  bool ok = false;
  const QList<QStringList> got = blocks(qxtest::readFile(kept), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[0].value(0), a) << "the exit left the other list in place";
  EXPECT_EQ(got[1].value(0), b);
}

// The delayed save writes the list on a worker thread, not on the GUI thread: the added entry
// is on the disk a few seconds after it was added, and a player killed after that loses
// nothing of it.
TEST(KeptPlaylist, TheDelayedSaveWritesInTheBackgroundAndSurvivesAKill) {
  const qxapp::Install app = qxapp::Install::make();
  const QString kept = app.dataDir() + QStringLiteral("/QX.qxp");
  const QString clip = qxtest::media(QStringLiteral("short2.mkv"));
  qxtest::writeFile(app.logPath(), QByteArray());
  QProcess proc;
  app.start(proc, {clip});
  ASSERT_TRUE(proc.waitForStarted());
  const QString written = QStringLiteral("Written in the background: ") + kept;
  ASSERT_TRUE(qxtest::spinUntil([&] { return app.hasLogLine(written); }, 20000)) << app.logLines().join('\n').toStdString();
  ::kill(pid_t(proc.processId()), SIGKILL);
  proc.waitForFinished();
  bool ok = false;
  const QList<QStringList> got = blocks(qxtest::readFile(kept), &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(got.isEmpty());
  EXPECT_EQ(got[0].value(0), clip);  // the next file of its folder may follow it
}

}  // namespace
