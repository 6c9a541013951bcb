// The player program's copy of the playing file into the RAM disk ("Zarar.RamVirtual", the
// folder "Zarar.RamFolder"), on a real X server: the playing clip is copied, the copy is
// inserted after the playing entry and played ("[2/3]" in the window title); the next clip
// deletes the previous copy with its entry and is copied in turn; at exit the last copy goes
// and the kept playlist does not list it. Screenshot: ramcopy_playing.png beside the test.
#include "XProgram.h"

#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

using namespace xprogram;

namespace {

class RamCopyProgram : public ProgramTest {};

QString keptPlaylist(const QString &path) {
  QStringDecoder decode(QStringDecoder::Utf16);
  return decode(qxtest::readFile(path));
}

TEST_F(RamCopyProgram, PlayingClipIsCopiedInsertedAndPlayedAndRemovedAgain) {
  const QString src = qxtest::freshDir(QStringLiteral("src"));
  const QString ram = qxtest::freshDir(QStringLiteral("ram"));
  QStringList files;
  for (const char *name : {"rama.mp4", "ramb.mp4"}) {
    files << src + QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), files.last()));
  }
  const qint64 size = QFileInfo(files[0]).size();
  ASSERT_GT(size, 1000000) << "the clip is too small to copy in blocks";
  prepareSettings([&](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Zarar.RamVirtual"), true);
    p.SetString(QStringLiteral("Zarar.RamFolder"), ram);
    p.SetBool(QStringLiteral("Zarar.ShowRamProgres"), true);
  });
  if (HasFatalFailure()) return;
  const QString copyA = ram + QStringLiteral("/TMP.QX/rama.mp4"), copyB = ram + QStringLiteral("/TMP.QX/ramb.mp4");

  const QString log = enableSessionLog(xdg);
  QProcess *p = start(files);
  const quint64 w = findWindow(QStringLiteral("rama.mp4"));
  ASSERT_NE(w, 0u);
  // The copy is complete, listed after the playing entry and played.
  QString title = waitForTitle(w, QStringLiteral("[2/3] rama.mp4"), 15000);
  EXPECT_TRUE(title.startsWith(QStringLiteral("[2/3] rama.mp4"))) << title.toStdString();
  EXPECT_EQ(QFileInfo(copyA).size(), size);
  EXPECT_EQ(qxtest::readFile(copyA), qxtest::readFile(files[0]));
  pause(800);
  grab(w, QStringLiteral("ramcopy_playing"));

  // The next clip: the copy of the first goes with its entry, the second is copied and played.
  key(w, QStringLiteral("Next"));
  title = waitForTitle(w, QStringLiteral("ramb.mp4"), 10000);
  ASSERT_TRUE(title.contains(QStringLiteral("ramb.mp4"))) << title.toStdString();
  EXPECT_TRUE(qxtest::spinUntil([&] { return !QFileInfo::exists(copyA); }, 5000)) << "the first copy stayed";
  // The original also shows "[3/3]" for a moment, while the first copy's entry is still listed:
  // the copy's own play is the one looked for.
  EXPECT_GE(waitForLogLine(log, QStringLiteral("+TPlayer.PlayFile(") + copyB + u')'), 0) << "the second copy was not played";
  title = waitForTitle(w, QStringLiteral("[3/3] ramb.mp4"), 15000);
  EXPECT_TRUE(title.startsWith(QStringLiteral("[3/3] ramb.mp4"))) << title.toStdString();
  EXPECT_EQ(qxtest::readFile(copyB), qxtest::readFile(files[1]));
  EXPECT_TRUE(QFileInfo::exists(files[0]) && QFileInfo::exists(files[1])) << "a source was touched";

  // Exit: the last copy is deleted and the kept playlist lists the two clips only.
  key(w, QStringLiteral("Escape"));
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_FALSE(QFileInfo::exists(copyB)) << "the copy outlived the player";
  const QString kept = keptPlaylist(dataFile(QStringLiteral("QX.qxp")));
  EXPECT_TRUE(kept.contains(QStringLiteral("rama.mp4")) && kept.contains(QStringLiteral("ramb.mp4"))) << kept.toStdString();
  EXPECT_FALSE(kept.contains(QStringLiteral("TMP.QX"))) << kept.toStdString();
}

// A shared RAM folder where another user made the copy folder first (open to all) and put a link
// under the film's name to the victim's file: the player refuses the folder, says so, plays
// the film from where it is, and the victim's file keeps its text.
TEST_F(RamCopyProgram, CopyFolderOfAnotherUserIsRefusedAndTheLinkNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const QString shared = qxtest::freshDir(QStringLiteral("shared"));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QString folder = shared + QStringLiteral("/TMP.QX");
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  const QString victim = qxtest::writeFile(qxtest::freshDir(QStringLiteral("victim")) + QStringLiteral("/notes.txt"), "notes");
  ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/film.mp4")));
  for (const QString &path : {folder, folder + QStringLiteral("/film.mp4")})
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 4243, 4243), 0);
  const QString film = qxtest::freshDir(QStringLiteral("src")) + QStringLiteral("/film.mp4");
  ASSERT_TRUE(QFile::copy(qxtest::media(QStringLiteral("longgop.mp4")), film));
  prepareSettings([&](CXMLPrefs &p) {
    p.SetBool(QStringLiteral("Zarar.RamVirtual"), true);
    p.SetString(QStringLiteral("Zarar.RamFolder"), shared);
  });
  if (HasFatalFailure()) return;
  const QString log = enableSessionLog(xdg);
  useEngineSocket();
  start({film});
  const quint64 w = findWindow(QStringLiteral("film.mp4"));
  ASSERT_NE(w, 0u);
  EXPECT_GE(waitForLogLine(log, QStringLiteral("!TRamCopy: no folder ") + folder + QStringLiteral(": owned by another user")), 0);
  EXPECT_TRUE(waitForPosition(ipc, 0.5)) << "the film did not play";
  EXPECT_EQ(mpvProperty(ipc, QStringLiteral("path")).toString(), film);
  EXPECT_EQ(qxtest::readFile(victim), QByteArray("notes"));
  EXPECT_FALSE(windowTitle(w).contains(QStringLiteral("[2/"))) << "a copy was listed";
}

}  // namespace
