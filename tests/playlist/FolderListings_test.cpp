// Existence answers from folder listings must equal the file system's, name by name, once a
// folder is listed as well as before.
#include "playlist/FolderListings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using qx::playlist::FolderListings;

TEST(FolderListings, AnswersAsTheFileSystemBeforeAndAfterAFolderIsListed) {
  const QString dir = qxtest::freshDir(QStringLiteral("listings"));
  const int files = FolderListings::kListAfter * 2;
  QStringList paths;
  for (int i = 0; i < files; ++i)
    paths << qxtest::writeFile(dir + QStringLiteral("/Episode %1.mkv").arg(i), "x");
  // Gone before the questions: early ones (asked of the file system) and late ones (answered
  // from the listing).
  for (int i : {1, 3, files - 2}) ASSERT_TRUE(QFile::remove(paths[i]));
  ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Extras")));
  ASSERT_TRUE(QFile::link(paths[0], dir + QStringLiteral("/to present.mkv")));
  ASSERT_TRUE(QFile::link(paths[1], dir + QStringLiteral("/to gone.mkv")));
  QStringList asked = paths;
  asked << dir + QStringLiteral("/to present.mkv") << dir + QStringLiteral("/to gone.mkv")
        << dir + QStringLiteral("/Extras") << dir + QStringLiteral("/Extras/") << dir + QStringLiteral("/.")
        << dir + QStringLiteral("/..") << dir + QStringLiteral("/episode 0.mkv")  // letter case counts
        << dir + QStringLiteral("/never there.mkv") << dir + QStringLiteral("-gone/x.mkv") << QStringLiteral("relative.mkv");
  FolderListings listings;
  for (const QString &p : asked) {
    EXPECT_EQ(listings.Exists(p), QFileInfo::exists(p)) << p.toStdString();
    EXPECT_EQ(listings.IsFile(p), QFileInfo(p).isFile()) << p.toStdString();
  }
  // A file made after its folder was listed is not in the listing: answers are of that moment.
  const QString late = qxtest::writeFile(dir + QStringLiteral("/late.mkv"), "x");
  EXPECT_FALSE(listings.Exists(late));
  EXPECT_TRUE(FolderListings().Exists(late));
}

// A list made on another machine names thousands of folders of a disk that is not here: once one
// of them is found gone, the folders above it are looked at up to one that is there, and every
// name below a gone one is answered from that, without a look (a folder made below it afterwards
// is not seen: answers are of that moment). Names beside the gone folder are still asked.
TEST(FolderListings, AFolderGoneAnswersForTheFoldersBelowIt) {
  const QString root = qxtest::freshDir(QStringLiteral("gone-root"));
  const QString beside = qxtest::writeFile(root + QStringLiteral("/here/a.mkv"), "x");
  FolderListings listings;
  EXPECT_FALSE(listings.Exists(root + QStringLiteral("/disk/Music/Album 1/01.flac")));
  // Made after: the disk was found gone with its first folder.
  const QString late = qxtest::writeFile(root + QStringLiteral("/disk/Music/Album 2/01.flac"), "x");
  EXPECT_FALSE(listings.Exists(late));
  EXPECT_FALSE(listings.IsFile(root + QStringLiteral("/disk/Other/x.mkv")));
  EXPECT_TRUE(listings.Exists(beside));
  EXPECT_TRUE(listings.IsFile(beside));
  EXPECT_TRUE(FolderListings().Exists(late));
}

}  // namespace
