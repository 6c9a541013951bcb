// The real editor on an X server refusing what it cannot use, in English and with the reason:
// a package over the player's size limits says "too large", not "damaged"; a description
// cut short names the line where reading stopped, in one box; a font with fewer glyphs than
// characters gives the counts; a picture whose bitmap would pass the player's 64 MB is
// refused in the picture dialog before it is taken in. Messages are answered by the
// unattended answerer (QX_DIALOGS=auto), which writes them to the editor's output.
// Screenshots: skineditor_refusals_*.png.
#include "EditorProcess.h"
#include "SkinFixture.h"
#include "skin/ZipWriter.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace refusals {

using namespace xsession;
using namespace skinfixture;
using editorprocess::Editor;

const QString kShots = QStringLiteral("skineditor_refusals_");

QString builtInSkin() { return qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"); }

// The built-in skin's members, with `extra` added (or replacing a member of its name).
QByteArray packageWith(const QString &name, const QByteArray &bytes) {
  TZipWriter zip;
  bool replaced = false;
  for (const auto &[member, data] : archiveMembers(builtInSkin())) {
    const bool same = member == name;
    replaced = replaced || same;
    zip.Add(member, same ? bytes : data);
  }
  if (!replaced) zip.Add(name, bytes);
  return zip.Finish();
}

// The header of a 24-bit BMP of `w` x `h` pixels, without its pixels: its size is all a
// reader learns before decoding.
QByteArray bmpHeader(int w, int h) {
  QByteArray b(54, '\0');
  auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
  };
  const quint32 image = quint32((qint64(w) * 3 + 3) / 4 * 4 * h);
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, quint32(w));
  put32(22, quint32(h));
  b[26] = 1;
  b[28] = 24;
  put32(34, image);
  return b;
}

int boxes(const QString &out) { return int(out.count(QStringLiteral("Dialog (auto):"))); }

TEST(EditorRefusals, PackagesOverTheLimitsOrBadlyWrittenSayWhyInEnglishInOneBox) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(builtInSkin(), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  QByteArray xml = archiveMembers(builtInSkin())[QStringLiteral("interface.xml")];
  // The description cut off after its fourth line: the parser stops at its end.
  QByteArray cut;
  for (int i = 0, at = 0; i < 4; ++i) at = int(xml.indexOf('\n', at)) + 1, cut = xml.left(at);
  // A font asking for more characters than its picture has glyphs.
  SkinModel font;
  const TLng lng = englishLng();
  ASSERT_TRUE(SkinPackageReader(font, lng).loadArchive(builtInSkin()).ok);
  ASSERT_TRUE(font.Fonts[0].Used);
  font.Fonts[0].Chars += QString(200, QLatin1Char('x'));
  const int chars = int(font.Fonts[0].Chars.size());
  const QString fontSkin = qxtest::freshDir(QStringLiteral("font")) + QStringLiteral("/f.qxs");
  QString error;
  ASSERT_TRUE(SkinPackageWriter(font).SaveSkin(fontSkin, false, &error)) << error.toStdString();

  const struct {
    const char *what;
    QByteArray package;
    QStringList said;  // all in the one box shown
  } cases[] = {
      {"a 4800 x 4800 picture", packageWith(QStringLiteral("big4800.bmp"), QByteArray(69120054, '\0')),
       {QStringLiteral("The skin package is too large for the player.\nmember too large: big4800.bmp (65.9 MB; a "
                       "skin's file may be at most 64 MB)")}},
      {"an 80 MB description", packageWith(QStringLiteral("interface.xml"), QByteArray(80 << 20, ' ')),
       {QStringLiteral("The skin package is too large for the player.\nmember too large: interface.xml (80.0 MB; a "
                       "skin's file may be at most 64 MB)")}},
      {"a description cut short", packageWith(QStringLiteral("interface.xml"), cut),
       {QStringLiteral("Loading failed!"), QStringLiteral("\nLine 5: (the end of the file)"),
        QStringLiteral("Unable to load the skin.")}},
      {"a font short of glyphs", qxtest::readFile(fontSkin),
       {QStringLiteral("The font has fewer glyphs than characters."),
        QStringLiteral("Characters: %1\nGlyphs: ").arg(chars)}},
  };
  Editor ed({skin});
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.package.isEmpty());
    qxtest::writeFile(skin, c.package);
    const int before = boxes(ed.output());
    // The first recent file: the package again.
    focusedKey(e, QStringLiteral("ctrl+1"));
    ASSERT_TRUE(waitFor([&] { return boxes(ed.output()) > before; }, 20000)) << ed.output().toStdString();
    // Every box for this open has been shown once the editor answers the next key.
    focusedKey(e, QStringLiteral("ctrl+i"));
    ASSERT_NE(focusedWindow(QStringLiteral("^Skin information$")), 0u);
    focusedKey(focusedWindow(QStringLiteral("^Skin information$")), QStringLiteral("Escape"));
    ASSERT_TRUE(waitForGone(QStringLiteral("^Skin information$")));
    const QString out = ed.output();
    EXPECT_EQ(boxes(out), before + 1) << out.toStdString();
    const QString box = out.mid(out.lastIndexOf(QStringLiteral("Dialog (auto):")));
    for (const QString &s : c.said) EXPECT_TRUE(box.contains(s)) << s.toStdString() << "\n" << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("damaged"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")))) << box.toStdString();
  }
}

// The picture of a skin, edited outside, comes back larger than a package may hold: refused
// with its size and the limit, and the skin keeps its picture.
TEST(EditorRefusals, PictureTooLargeForAPackageIsRefusedWithTheReason) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString dir = qxtest::freshDir(QStringLiteral("big"));
  const QString skin = dir + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(builtInSkin(), skin));
  QFile::setPermissions(skin, QFile::permissions(skin) | QFileDevice::WriteOwner);
  // The picture editor: a script that puts the picture named in "which" in the edited file's place.
  const QString which = dir + QStringLiteral("/which");
  const QString script = qxtest::writeFile(dir + QStringLiteral("/bmpeditor"),
                                           "#!/bin/sh\ncp \"$(cat '" + which.toUtf8() + "')\" \"$1\"\n");
  QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
  const QString home = qxtest::freshDir(QStringLiteral("home"));
  editorprocess::writeSettings(home, {{QStringLiteral("EditorBMP"), script}});

  Editor ed({skin}, qxtest::binDir(), home);
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  // The picture "CP" in its dialog: its node by the tree's type-ahead, then Properties.
  editorprocess::nodeMenu(e, QStringLiteral("ID: CP,"), 2);
  const quint64 d = focusedWindow(QStringLiteral("^Picture$"));
  ASSERT_NE(d, 0u) << "no picture dialog";
  const struct {
    int side;
    const char *said;
  } cases[] = {
      {4800, "The picture is too large for a skin: 4800 x 4800 pixels make a 65.9 MB bitmap"},
      {6000, "The picture is too large for a skin: 6000 x 6000 pixels make a 103.0 MB bitmap"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.side);
    const QString big = qxtest::writeFile(dir + QStringLiteral("/big%1.bmp").arg(c.side), bmpHeader(c.side, c.side));
    qxtest::writeFile(which, big.toUtf8());
    // "Edit in picture editor", just before the id field that has the keyboard.
    focusedKey(d, QStringLiteral("shift+Tab"));
    focusedKey(d, QStringLiteral("space"));
    EXPECT_TRUE(ed.says(QLatin1String(c.said))) << ed.output().toStdString();
    EXPECT_TRUE(ed.output().contains(QStringLiteral("at most 64 MB"))) << ed.output().toStdString();
    EXPECT_FALSE(ed.output().contains(englishLng().get("Error.EditorNoPicture"))) << ed.output().toStdString();
    focusedKey(d, QStringLiteral("Tab"));
  }
  grab(d, kShots, QStringLiteral("picture_kept"));
  focusedKey(d, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForGone(QStringLiteral("^Picture$")));
}

// The window border's dialog shows where the picture is really cut (the fixed bands, in blue)
// in place of split lines that nothing uses, and says so.
TEST(EditorRefusals, WindowBorderDialogShowsTheFixedBandsItIsCutAt) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  const QString skin = qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs");
  ASSERT_TRUE(QFile::copy(builtInSkin(), skin));
  Editor ed({skin});
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  editorprocess::nodeMenu(e, QStringLiteral("Container WndBorder"), 2);
  const quint64 d = focusedWindow(QStringLiteral("^Container properties$"));
  ASSERT_NE(d, 0u) << "no container dialog";
  // Two columns and three rows of blue over the border picture.
  const QImage shot = grabUntil(d, kShots, QStringLiteral("border_bands"), [](const QImage &s) {
    return pixelsNear(s, s.rect(), qRgb(0, 0, 255), 1) > 100;
  });
  EXPECT_GT(pixelsNear(shot, shot.rect(), qRgb(0, 0, 255), 1), 100) << "no fixed bands drawn";
  focusedKey(d, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForGone(QStringLiteral("^Container properties$")));
}

// A second container of an id the skin has, or a negative split point, is refused with a
// balloon and the dialog stays open; nothing is added.
TEST(EditorRefusals, ContainerDialogRefusesARepeatedIdAndANegativeSplit) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X";
  // The built-in skin without its window border, so the container table has a free slot.
  QString xml;
  for (const auto &[member, data] : archiveMembers(builtInSkin()))
    if (member == QStringLiteral("interface.xml")) xml = QString::fromUtf8(data);
  const QString without = QString(xml).remove(QRegularExpression(QStringLiteral("<CTLDEF id=\"WndBorder\"[^>]*>\\s*</CTLDEF>")));
  ASSERT_NE(without, xml);
  const QString skin = qxtest::writeFile(qxtest::freshDir(QStringLiteral("skin")) + QStringLiteral("/Def.qxs"),
                                         packageWith(QStringLiteral("interface.xml"), without.toUtf8()));
  Editor ed({skin});
  ASSERT_TRUE(ed.proc.waitForStarted());
  const quint64 e = ed.window(QStringLiteral("Def.qxs"));
  ASSERT_NE(e, 0u);
  const auto keys = [](const QString &seq) {
    xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} +
        seq.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  };
  const auto type = [](const QString &text) {
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
  };
  // "Add" on the main window's root.
  editorprocess::nodeMenu(e, QStringLiteral("Main window"), 1);
  const quint64 d = focusedWindow(QStringLiteral("^Add a container$"));
  ASSERT_NE(d, 0u) << "no container dialog";
  // The control panel's background again (it proposes its size and split), split X -5, and
  // the control panel's id, which the skin has.
  type(QStringLiteral("CP"));
  keys(QStringLiteral("Tab"));
  type(QStringLiteral("Bg"));
  keys(QStringLiteral("Tab Tab Tab"));
  type(QStringLiteral("-5"));
  keys(QStringLiteral("Tab Tab"));
  type(QStringLiteral("Ct"));
  const TLng lng = englishLng();
  const auto balloon = [&](const char *key) {
    return QStringLiteral("Balloon: %1: %2").arg(lng.get("BH.WrongParam"), lng.get(key));
  };
  keys(QStringLiteral("Return"));
  EXPECT_TRUE(ed.says(balloon("BH.NegativeSplit"))) << ed.output().toStdString();
  grab(d, kShots, QStringLiteral("container_split"));
  // The balloon gave split X the keyboard: 5 is taken, and the repeated id is refused next.
  keys(QStringLiteral("ctrl+a"));
  type(QStringLiteral("5"));
  keys(QStringLiteral("Return"));
  EXPECT_TRUE(ed.says(balloon("BH.ContIDUsed"))) << ed.output().toStdString();
  EXPECT_NE(findWindow(QStringLiteral("^Add a container$"), 2000), 0u) << "the dialog closed";
  focusedKey(d, QStringLiteral("Escape"));
  EXPECT_TRUE(waitForGone(QStringLiteral("^Add a container$")));
}

}  // namespace refusals
