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

}  // namespace
