// The favourite folders of the own open window: "Favorite.ini" and the settings, the row
// height, and going to a favourite.
#include "core/SettingsSchema.h"
#include "openwindows/FavoriteFolders.h"
#include "openwindows/OpenWin.h"
#include "openwindows/Zakladki.h"
#include "tests/openwindows/FakeHost.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace S = qx::settings;
using namespace qx::openwindows;

namespace {

// All three values fit one and a half times the argument: 16.5 goes down to 16, while 19.5 goes up
// to 20. Both odd sizes are needed, since cutting the fraction would pass for 11 but give 19 for
// 13.
TEST(FavoriteFolders, RowHeightRoundsHalvesToEven) {
  EXPECT_EQ(FavoriteRowHeight(11), 16);
  EXPECT_EQ(FavoriteRowHeight(13), 20);
  EXPECT_EQ(FavoriteRowHeight(12), 18);
}

class ZakladkiTest : public ::testing::Test {
 protected:
  QString ini() const { return host.data + QStringLiteral("/Favorite.ini"); }
  FakeHost host;
  // Declared after host because it is built from it; members are destroyed in reverse order, so
  // the window goes first.
  TfrmOpenWin win{host, nullptr};
};

TEST_F(ZakladkiTest, WithoutAFileListsTheSettingsAndTheFirstCloseWritesAllTenKeys) {
  TfrmZakladki z(host, win, nullptr);
  z.Activate();
  EXPECT_EQ(z.Folders(), QStringList(10, QDir::homePath()));
  // Activating only reads: the file must still be absent here, so the text checked below can come
  // only from accept().
  EXPECT_FALSE(QFile::exists(ini()));
  z.accept();
  const QString text = QString::fromUtf8(qxtest::readFile(ini()));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Favorites]\r\n")));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(text.contains(QStringLiteral("Path%1=").arg(i))) << i;
}

TEST_F(ZakladkiTest, MissingKeyShowsHomeOtherSectionsStayAndCloseAddsTheKey) {
  const QString films = qxtest::freshDir(QStringLiteral("films"));
  QByteArray file = "[Other]\r\nKeep=yes\r\n\r\n[Favorites]\r\n";
  // Path4 alone is left out and the other nine name the films folder, so row 4 showing the home
  // folder can only be the fallback for a missing key.
  for (int i = 0; i < 10; ++i)
    if (i != 4) file += "Path" + QByteArray::number(i) + "=" + films.toUtf8() + "\r\n";
  file += "\r\n";
  qxtest::writeFile(ini(), file);
  TfrmZakladki z(host, win, nullptr);
  z.Activate();
  EXPECT_EQ(z.Folders().value(4), QDir::homePath());
  EXPECT_EQ(z.Folders().value(5), films);
  EXPECT_FALSE(qxtest::readFile(ini()).contains("Path4="));  // the write-back adds nothing
  z.accept();
  const QByteArray after = qxtest::readFile(ini());
  EXPECT_TRUE(after.contains("Path4=" + QDir::homePath().toUtf8()));
  EXPECT_TRUE(after.contains("[Other]\r\nKeep=yes\r\n"));
  // The test put this folder into the file only, so finding it in the settings shows that the
  // file's values were carried over.
  EXPECT_EQ(S::OpenWin_Favorites_Path5.get(&host.prefs), films);
}

TEST_F(ZakladkiTest, GoShowsTheFolderInTheOpenWindowAndItStaysThere) {
  const QString films = qxtest::freshDir(QStringLiteral("go"));
  S::OpenWin_Favorites_Path2.set(&host.prefs, films);
  S::OpenWin_Favorites_Path3.set(&host.prefs, QStringLiteral("/no/such/folder"));
  win.Activate();
  TfrmZakladki z(host, win, nullptr);
  z.Activate();
  z.SelectRow(3);
  z.GoClick();  // a folder that is gone: nothing
  EXPECT_NE(win.Folder(), QStringLiteral("/no/such/folder"));
  z.SelectRow(2);
  z.GoClick();
  EXPECT_EQ(win.Folder(), films);
  win.Activate();  // the open window's activation on the way back keeps it
  EXPECT_EQ(win.Folder(), films);
  // Replace puts the open window's folder into the chosen row.
  z.Activate();
  // Row 7 was given no folder above, unlike row 2, so the films folder can reach it only through
  // ReplaceClick.
  z.SelectRow(7);
  z.ReplaceClick();
  EXPECT_EQ(z.Folders().value(7), films);
}

}  // namespace
