/*
 * Drives the first-start dialog through its real controls and checks the choices it hands back,
 * without entering a modal loop. FillSkins comes first in the tests about skins and choices: it
 * builds the list from the Skins folder under the given program folder and presets the radio
 * buttons. A click, key or close then ends the dialog, and the result is read from its public
 * fields. Controls are found by object name, so those names are part of what is tested. The last
 * test compares the list rows with the options page's own skin readers.
 */
#include "mainwindow/FrmStartOpts.h"

#include "TestEnv.h"
#include "core/DefaultPrefs.h"
#include "skin/SkinListInfo.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The list is expected to hold both packages, although one is no zip and the other is empty, and
// folder1. folder2, which has no SkinInfo.txt, and readme.txt must stay out.
QString makeProgramDir() {
  const QString dir = qxtest::freshDir(QStringLiteral("prog"));
  const QDir skins(QDir(dir).filePath(QStringLiteral("Skins")));
  qxtest::writeFile(skins.filePath(QStringLiteral("b.qxs")), "not really a zip");
  qxtest::writeFile(skins.filePath(QStringLiteral("A.ZIP")), "");
  qxtest::writeFile(skins.filePath(QStringLiteral("folder1/interface.xml")), "<x/>");
  qxtest::writeFile(skins.filePath(QStringLiteral("folder1/SkinInfo.txt")),
                    "SkinTitle=Folder One\nSkinAuthor=Me\n");
  qxtest::writeFile(skins.filePath(QStringLiteral("folder2/interface.xml")), "<x/>");  // no info
  qxtest::writeFile(skins.filePath(QStringLiteral("readme.txt")), "");
  return dir;
}

// Searches the whole widget tree below w. The object name goes into the failure message, so a
// renamed control can be told from a changed state.
template <class T>
T *child(QWidget *w, const char *name) {
  T *c = w->findChild<T *>(QLatin1String(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

}  // namespace

TEST(FrmStartOpts, ListsSkinsAndPreselectsTheCurrentOne) {
  TfrmStartOpts dlg;
  // The current skin's path lies in another folder and is written B.qxs, yet it has to select
  // b.qxs: only the file name counts, ignoring case. With the built-in entry at row 0 and A.ZIP at
  // row 1, that is row 2.
  dlg.FillSkins(false, true, QStringLiteral("/somewhere/Skins/B.qxs"), makeProgramDir());
  EXPECT_EQ(dlg.SkinNames(), (QStringList{QStringLiteral("<DX-47>"), QStringLiteral("A.ZIP"),
                                          QStringLiteral("b.qxs"), QStringLiteral("folder1")}));
  EXPECT_EQ(dlg.CurrentSkinRow(), 2);
  // The first FillSkins argument picks the rgOpts button and the second the rgCodecs button: false
  // gives _0, true gives _1.
  EXPECT_TRUE(child<QRadioButton>(&dlg, "rgOpts_0")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(&dlg, "rgCodecs_1")->isChecked());
  EXPECT_TRUE(child<QListWidget>(&dlg, "SkinList")->item(3)->text().startsWith(QStringLiteral("Folder One\nby Me")));

  // With no skins to list, the built-in entry remains, and a current skin that matches no entry
  // leaves no row selected (-1) instead of falling back to row 0.
  TfrmStartOpts none;
  none.FillSkins(true, false, QStringLiteral("nothing"), qxtest::freshDir());
  EXPECT_EQ(none.SkinNames(), QStringList{QStringLiteral("<DX-47>")});
  EXPECT_EQ(none.CurrentSkinRow(), -1);
  EXPECT_TRUE(child<QRadioButton>(&none, "rgOpts_1")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(&none, "rgCodecs_0")->isChecked());
}

TEST(FrmStartOpts, PortableMarkerInWritableFolderPreselectsProgramFolder) {
  const QString dir = qxtest::freshDir();
  qxtest::writeFile(QDir(dir).filePath(QStringLiteral("QX.portable")), "");
  TfrmStartOpts dlg;
  // The first argument is false here, so only the marker file can be what selects rgOpts_1.
  dlg.FillSkins(false, true, QString(), dir);
  EXPECT_TRUE(child<QRadioButton>(&dlg, "rgOpts_1")->isChecked());
  // No tmp.tmp may be left behind in the program folder.
  EXPECT_FALSE(QFile::exists(QDir(dir).filePath(QStringLiteral("tmp.tmp"))));
}

TEST(FrmStartOpts, ReadyTakesTheChoices) {
  TfrmStartOpts dlg;
  // Preset to the opposite of what is chosen below, so the results can only come from the controls
  // at the time of the click.
  dlg.FillSkins(false, true, QString(), makeProgramDir());
  child<QRadioButton>(&dlg, "rgOpts_1")->setChecked(true);
  child<QRadioButton>(&dlg, "rgCodecs_0")->setChecked(true);
  child<QListWidget>(&dlg, "SkinList")->setCurrentRow(3);
  child<QPushButton>(&dlg, "btnGo")->click();
  EXPECT_TRUE(dlg.Accepted);
  EXPECT_FALSE(dlg.Defaulted);
  EXPECT_TRUE(dlg.Portable);
  EXPECT_FALSE(dlg.InternalCodecs);
  // Row 3 shows the title "Folder One", but the result is the entry's folder name.
  EXPECT_EQ(dlg.SkinName, QStringLiteral("folder1"));
}

TEST(FrmStartOpts, EscapeCloseAndDefaultAllGiveTheDefaults) {
  enum Way { DefaultButton, Escape, Close };
  for (Way way : {DefaultButton, Escape, Close}) {
    SCOPED_TRACE(int(way));
    TfrmStartOpts dlg;
    // Both presets are the opposite of the defaults expected below, so a value merely carried over
    // from the controls would fail.
    dlg.FillSkins(true, false, QString(), makeProgramDir());
    dlg.show();
    if (way == DefaultButton) {
      child<QPushButton>(&dlg, "btnDefault")->click();
    } else if (way == Escape) {
      // sendEvent delivers the key straight to the dialog before returning, so the test needs
      // neither keyboard focus nor an event loop.
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &esc);
    } else {
      dlg.close();
    }
    EXPECT_TRUE(dlg.Defaulted);
    EXPECT_FALSE(dlg.Accepted);
    EXPECT_FALSE(dlg.Portable);
    EXPECT_TRUE(dlg.InternalCodecs);
    // The spaces at both ends belong to the value, and it differs from the list's built-in entry
    // "<DX-47>".
    EXPECT_EQ(dlg.SkinName, QStringLiteral(" <GI_skin> "));
    EXPECT_FALSE(dlg.isVisible());
  }
}

TEST(FrmStartOpts, TextsGoToTheirControls) {
  TfrmStartOpts dlg;
  QStringList texts;
  // Twelve distinct texts, t0 to t11, so that two swapped controls show up. The order is not that
  // of the button numbers: rgCodecs_1 takes t7 and rgCodecs_0 t8, rgOpts_1 takes t10 and rgOpts_0
  // t11.
  for (int i = 0; i < 12; ++i) texts << QStringLiteral("t%1").arg(i);
  dlg.SetTexts(texts);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("t0"));
  EXPECT_EQ(child<QGroupBox>(&dlg, "rgOpts")->title(), QStringLiteral("t1"));
  EXPECT_EQ(child<QLabel>(&dlg, "lblLater2")->text(), QStringLiteral("t2"));
  EXPECT_EQ(child<QLabel>(&dlg, "lblLater")->text(), QStringLiteral("t3"));
  EXPECT_EQ(child<QPushButton>(&dlg, "btnDefault")->text(), QStringLiteral("t4"));
  EXPECT_EQ(child<QPushButton>(&dlg, "btnGo")->text(), QStringLiteral("t5"));
  EXPECT_EQ(child<QGroupBox>(&dlg, "gbSkins")->title(), QStringLiteral("t6"));
  EXPECT_EQ(child<QRadioButton>(&dlg, "rgCodecs_1")->text(), QStringLiteral("t7"));
  EXPECT_EQ(child<QRadioButton>(&dlg, "rgCodecs_0")->text(), QStringLiteral("t8"));
  EXPECT_EQ(child<QGroupBox>(&dlg, "rgCodecs")->title(), QStringLiteral("t9"));
  EXPECT_EQ(child<QRadioButton>(&dlg, "rgOpts_1")->text(), QStringLiteral("t10"));
  EXPECT_EQ(child<QRadioButton>(&dlg, "rgOpts_0")->text(), QStringLiteral("t11"));
}

// The first-start dialog shows of a skin what the options page's skin list reads of it: the same
// information file, in a folder skin and in a package, gives the same fields (the first line of
// a key wins, a folder skin's title in brackets, the file's encoding).
TEST(FrmStartOpts, SkinTextsAreTheOptionsPageOnes) {
  const QString dir = qxtest::freshDir(QStringLiteral("prog"));
  const QDir skins(QDir(dir).filePath(QStringLiteral("Skins")));
  // The author's four bytes are "Иван" in Windows-1251 and are not valid UTF-8. The keys vary in
  // case, and "SKINVER = 1.2 " has to lose the spaces around its value.
  const QByteArray info = "SkinTitle=Skin [ Blue Night ] v2\r\nskintitle=Second\r\nSkinAuthor=\xc8\xe2\xe0\xed\r\n"
                          "SKINVER = 1.2 \r\nSkinWWW=https://x.org/\r\nSkinCmt=first\r\nSkinCmt=second\r\n";
  qxtest::writeFile(skins.filePath(QStringLiteral("night/interface.xml")), "<x/>");
  qxtest::writeFile(skins.filePath(QStringLiteral("night/SkinInfo.txt")), info);
  const QString packed = qxtest::freshDir(QStringLiteral("packed"));
  qxtest::writeFile(packed + QStringLiteral("/SkinInfo.txt"), info);
  QImage red(32, 18, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(packed + QStringLiteral("/preview.png")));
  QProcess zip;
  // Running zip inside the folder stores both files at the top level of the package, without a
  // path before their names.
  zip.setWorkingDirectory(packed);
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), skins.filePath(QStringLiteral("night.qxs")),
                                    QStringLiteral("SkinInfo.txt"), QStringLiteral("preview.png")});
  // waitForFinished is also false when the zip program could not be started, so the exit code is
  // looked at only after a finished run.
  ASSERT_TRUE(zip.waitForFinished(20000) && zip.exitCode() == 0);

  TfrmStartOpts dlg;
  dlg.FillSkins(false, true, QString(), dir);
  // Stops the test on a mismatch, because the rows are read by index below: 1 is the folder, 2 the
  // package.
  ASSERT_EQ(dlg.SkinNames(), (QStringList{QStringLiteral("<DX-47>"), QStringLiteral("night"), QStringLiteral("night.qxs")}));
  // Builds a row's expected text, one field to a line. It does not deal with empty fields; the
  // information file above fills all five.
  const auto shown = [](const qx::options::SkinListTexts &t) {
    return QStringList{t.title, QStringLiteral("by ") + t.author, t.version, t.www, t.comment}.join(u'\n');
  };
  QListWidget *list = child<QListWidget>(&dlg, "SkinList");
  EXPECT_EQ(list->item(1)->text(), shown(qx::options::ParseSkinInfo(info, true)));
  QFile package(skins.filePath(QStringLiteral("night.qxs")));
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  const qx::options::SkinPackageInfo read = qx::options::ReadSkinPackage(&package);
  ASSERT_TRUE(read.listed);
  EXPECT_EQ(list->item(2)->text(), shown(read.texts));
  // What both read: the folder's title from its brackets, the first of each key.
  EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("Blue Night\nby Иван\n1.2\nhttps://x.org/\nfirst"));
}
