// The player program on a real X server, started with folders on its command line: each folder
// is listed on a worker while the player starts up, its walk takes that listing, and the list
// holds the folders' files in natural order, the first playing once its folder is in.
#include "XProgram.h"

#include <QDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace xprogram;

namespace {

class FolderAtStart : public ProgramTest {
 protected:
  // A folder of links named `names` (below it; "a/b" makes the subfolder) to a short clip,
  // last changed a minute ago, as a folder of media usually is: a folder changed in the last
  // seconds is read by its walk instead.
  static QString folder(const QString &tag, const QStringList &names) {
    const QString dir = qxtest::freshDir(tag);
    for (const QString &name : names) {
      const QString path = dir + u'/' + name;
      QDir().mkpath(path.left(path.lastIndexOf(u'/')));
      if (!QFile::link(qxtest::media(QStringLiteral("short1.mkv")), path)) return QString();
    }
    const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), past, 0) == 0 ? dir : QString();
  }
  QStringList keptPaths() const {
    const QByteArray bytes = qxtest::readFile(dataFile(QStringLiteral("QX.qxp")));
    if (bytes.size() < 2) return {};
    QStringList paths;
    for (const QString &line : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                                  (bytes.size() - 2) / 2)
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      if (!line.startsWith(u'>')) paths << line;
    return paths;
  }
};

TEST_F(FolderAtStart, FoldersOnTheCommandLineAreListedAheadInNaturalOrder) {
  const QString series = folder(QStringLiteral("series"),
                                {QStringLiteral("Ep 10.mkv"), QStringLiteral("Ep 2.mkv"), QStringLiteral("ep 1.mkv"),
                                 QStringLiteral("Extra/Ep 3.mkv")});
  const QString more = folder(QStringLiteral("more"), {QStringLiteral("b 1.mkv")});
  ASSERT_FALSE(series.isEmpty());
  ASSERT_FALSE(more.isEmpty());
  const QString log = enableSessionLog(xdg);
  QProcess *p = start({series, more});
  for (const QString &walked : {QStringLiteral("Folder walked: %1 (4 files in 2 folders, listed ahead)").arg(series),
                                QStringLiteral("Folder walked: %1 (1 files in 1 folders, listed ahead)").arg(more)})
    EXPECT_GE(waitForLogLine(log, walked), 0) << walked.toStdString() << "\n"
                                             << sessionLogLines(log).join(u'\n').toStdString();
  const int played = waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(%1/ep 1.mkv)").arg(series));
  EXPECT_GE(played, 0) << "the folder's first file in natural order did not play";
  // A walk that ends within its first batch is taken whole before its first file plays.
  EXPECT_LT(waitForLogLine(log, QStringLiteral("Folder walked: %1 ").arg(series), 0, 0), played);
  // Ended by the system (the window's title follows the files played): the list is kept.
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(keptPaths(), (QStringList{series + QStringLiteral("/ep 1.mkv"), series + QStringLiteral("/Ep 2.mkv"),
                                      series + QStringLiteral("/Ep 10.mkv"), series + QStringLiteral("/Extra/Ep 3.mkv"),
                                      more + QStringLiteral("/b 1.mkv")}));
}

// Folders handed over together to a playing copy ("/ADD", as ten starts at once) all join its
// list, each walked whole and in the order the copy received them; none cancels another.
TEST_F(FolderAtStart, FoldersHandedOverTogetherAllJoinTheListInTheirOrder) {
  constexpr int kFolders = 10, kFiles = 2000;
  QStringList names;
  for (int i = 0; i < kFiles; ++i) names << QStringLiteral("c%1.mkv").arg(i, 4, 10, QLatin1Char('0'));
  QStringList folders;
  for (int f = 0; f < kFolders; ++f) {
    folders << folder(QStringLiteral("add%1").arg(f), names);
    ASSERT_FALSE(folders.last().isEmpty());
  }
  const QString clip = qxtest::media(QStringLiteral("clip.mkv"));
  const QString log = enableSessionLog(xdg);
  rendererOptions = QStringLiteral("ao=null loop-file=inf");
  QProcess *p = start({clip});
  ASSERT_NE(liveWindow(QStringLiteral("clip.mkv"), nullptr, 30000), 0u);

  QList<QProcess *> senders;
  for (const QString &f : folders) senders << start({f, QStringLiteral("/ADD")});
  for (QProcess *s : senders) {
    EXPECT_TRUE(s->waitForFinished(60000));
    EXPECT_EQ(s->exitCode(), 0) << "a sender was not answered";
  }
  // Every walk ends (a cancelled one would never say it was walked).
  const auto walked = [&] {
    const QStringList lines = sessionLogLines(log);
    int n = 0;
    for (const QString &f : folders) {
      const QString whole = QStringLiteral("Folder walked: %1 (%2 files in 1 folders").arg(f).arg(kFiles);
      n += std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(whole); });
    }
    return n;
  };
  EXPECT_TRUE(waitFor([&] { return walked() == kFolders; }, 180000))
      << walked() << " of " << kFolders << " folders walked\n"
      << sessionLogLines(log).filter(QStringLiteral("Folder walk")).join(u'\n').toStdString();
  // The order in which the copy took the hand-offs.
  QStringList arrived;
  for (const QString &line : sessionLogLines(log))
    if (line.startsWith(QStringLiteral("Core.PlayParam(")))
      for (const QString &f : folders)
        if (line.contains(f + QStringLiteral(" /ADD"))) arrived << f;
  ASSERT_EQ(arrived.size(), kFolders);

  p->terminate();
  ASSERT_TRUE(p->waitForFinished(60000));
  QStringList expected{clip};
  for (const QString &f : arrived)
    for (const QString &n : names) expected << f + u'/' + n;
  const QStringList kept = keptPaths();
  EXPECT_EQ(kept.size(), expected.size());
  EXPECT_TRUE(kept == expected) << "the kept list's entries are not the folders' files in the order they came";
}

}  // namespace
