/*
 * Runs MarkMissingFiles over one playlist three times, while a file is deleted and then written
 * again, with a disk lookup passed in as the existence check. The passes share the list and build
 * on each other's marks, so their order matters. At(0) to At(4) follow the order of the add calls.
 */
#include "mainwindow/MissingFiles.h"
#include "playlist/PlayEntry.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(MissingFiles, VanishedFilesAreMarkedAddressesNeverAndMarksStay) {
  const QString dir = qxtest::freshDir();
  const QString here = qxtest::writeFile(dir + QStringLiteral("/here.mkv"), "x");
  const QString gone = qxtest::writeFile(dir + QStringLiteral("/gone.mkv"), "x");
  TPlayEntryList list;
  auto add = [&](const QString &path, bool address) {
    auto e = std::make_unique<TPlayEntry>();
    e->FullPath = path;
    e->IsAddress = address;
    list.Append(std::move(e));
  };
  add(here, false);
  add(gone, false);
  add(QStringLiteral("http://example.invalid/stream"), true);
  add(QStringLiteral("smb://server/share/film.mkv"), false);  // an address written as a path
  add(QStringLiteral("/media/usb-stick-removed/film.mkv"), false);  // its mount is gone

  auto exists = [](const QString &p) { return QFileInfo::exists(p); };
  EXPECT_EQ(MarkMissingFiles(list, exists), 1);  // the removed stick
  ASSERT_TRUE(QFile::remove(gone));
  // The result counts the entries newly marked by this pass. Two are missing by now, but the one
  // on the stick was counted before, so gone.mkv alone gives 1.
  EXPECT_EQ(MarkMissingFiles(list, exists), 1);
  EXPECT_FALSE(list.At(0)->Missing);
  EXPECT_TRUE(list.At(1)->Missing);
  EXPECT_FALSE(list.At(2)->Missing);
  EXPECT_FALSE(list.At(3)->Missing);
  EXPECT_TRUE(list.At(4)->Missing);
  // The file comes back: the mark stays (the check never clears it).
  qxtest::writeFile(gone, "x");
  EXPECT_EQ(MarkMissingFiles(list, exists), 0);
  EXPECT_TRUE(list.At(1)->Missing);
}

}  // namespace
