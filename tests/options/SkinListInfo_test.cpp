// What the skin list reads of a skin: the information file's texts (keys without regard to
// case, the first line of a key wins, a folder skin's title in brackets, the file's encoding),
// and skin packages made by Info-ZIP: listed with their texts and preview, or skipped with the
// reason when a member is missing or the file is no archive; the built-in package lists too.
#include "skin/SkinListInfo.h"

#include "TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qx::options;

namespace {

// Two readers are under test: one turns raw bytes into texts, the other takes an open device and
// gives back texts, a preview and a reason. Both are driven by tables of cases. The package test
// builds its archives by running the external zip program in one scratch folder, so what lies on
// disk at the moment of each call decides what is packed, and the renames between the calls must
// stay where they are.
TEST(SkinInfoText, KeysEncodingsAndTheFolderTitle) {
  struct Case {
    const char *what;
    // Raw bytes, not a QString, because the encoding is part of the input. For example c8 e2 e0 ed
    // is not valid UTF-8 and has to be read as Windows-1251.
    QByteArray bytes;
    // Decides how the title is cut: with true "Skin [ Blue Night ] v2" gives "Blue Night", with
    // false "[x]" stays whole.
    bool folder;
    SkinListTexts want;
  };
  const Case cases[] = {
      {"all five, CR LF", "SkinTitle=Night\r\nSkinAuthor=Ann\r\nSkinVer=1.2\r\nSkinWWW=https://x.org/\r\nSkinCmt=a\\nb\r\n", false,
       {"Night", "Ann", "1.2", "https://x.org/", "a\\nb"}},
      {"case and blanks, first wins", "skintitle = One \nSKINTITLE=Two\n=x\nnoequals\n", false, {"One", "", "", "", ""}},
      {"folder title in brackets", "SkinTitle=Skin [ Blue Night ] v2\n", true, {"Blue Night", "", "", "", ""}},
      {"folder title without brackets", "SkinTitle= Plain \n", true, {"Plain", "", "", "", ""}},
      {"package title keeps brackets", "SkinTitle=[x]\n", false, {"[x]", "", "", "", ""}},
      {"Windows-1251", "SkinAuthor=\xc8\xe2\xe0\xed\n", false, {"", QString::fromUtf8("Иван"), "", "", ""}},
      {"UTF-8 with BOM", "\xef\xbb\xbfSkinAuthor=\xc3\xa9t\xc3\xa9\n", false, {"", QString::fromUtf8("été"), "", "", ""}},
      {"empty", "", false, {}},
  };
  // The comment of the first case holds a backslash and an n, not a line break, and has to come
  // back unchanged.
  for (const Case &c : cases) {
    const SkinListTexts t = ParseSkinInfo(c.bytes, c.folder);
    EXPECT_EQ(t.title, c.want.title) << c.what;
    EXPECT_EQ(t.author, c.want.author) << c.what;
    EXPECT_EQ(t.version, c.want.version) << c.what;
    EXPECT_EQ(t.www, c.want.www) << c.what;
    EXPECT_EQ(t.comment, c.want.comment) << c.what;
  }
}

// A failed open is only recorded and the read still runs, since ASSERT cannot be used in a
// function that returns a value. The file closes on return, so the result must not depend on it.
SkinPackageInfo readFile(const QString &path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return ReadSkinPackage(&f);
}

TEST(SkinPackageList, ListedWithTextsAndPreviewOrSkippedWithTheReason) {
  const QString dir = qxtest::freshDir(QStringLiteral("skins"));
  // The odd size and the plain colour identify this picture again in the preview that is read
  // back.
  QImage red(32, 18, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir + QStringLiteral("/preview.png")));
  // The member name is upper case on purpose: it has to be found although the reader's own message
  // spells it skinInfo.txt.
  qxtest::writeFile(dir + QStringLiteral("/SKININFO.TXT"), "SkinTitle=Red\r\nSkinAuthor=Bo\r\n");
  qxtest::writeFile(dir + QStringLiteral("/broken.png"), "not a picture");
  // Runs in the folder so that members are stored under their bare names. zip adds to an archive
  // that already exists, so each call needs a new name.
  auto zip = [&](const QString &name, const QStringList &members) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), name} + members);
    EXPECT_TRUE(p.waitForFinished(20000) && p.exitCode() == 0) << name.toStdString();
    return dir + QLatin1Char('/') + name;
  };
  const SkinPackageInfo good = readFile(zip(QStringLiteral("good.qxs"), {QStringLiteral("preview.png"), QStringLiteral("SKININFO.TXT")}));
  EXPECT_TRUE(good.listed);
  EXPECT_TRUE(good.why.isEmpty()) << good.why.toStdString();
  EXPECT_EQ(good.texts.title, QStringLiteral("Red"));
  EXPECT_EQ(good.texts.author, QStringLiteral("Bo"));
  EXPECT_EQ(good.preview.size(), QSize(32, 18));
  EXPECT_EQ(good.preview.pixel(3, 3), qRgb(255, 0, 0));

  struct Case {
    const char *what;
    QString path;
    bool listed;
    const char *why;
  };
  // From here on preview.png is the text that is no picture, and the good one is keep.png. This
  // must come after good.qxs is packed and before the archives below.
  QFile::rename(dir + QStringLiteral("/preview.png"), dir + QStringLiteral("/keep.png"));
  QFile::rename(dir + QStringLiteral("/broken.png"), dir + QStringLiteral("/preview.png"));
  const QString badPreview = zip(QStringLiteral("badpreview.zip"), {QStringLiteral("preview.png"), QStringLiteral("SKININFO.TXT")});
  // The reasons are compared exactly, with their two leading blanks. A missing information file is
  // reported ahead of the unreadable preview, as "preview only" packs the broken one. A reason
  // does not mean skipped: the unreadable preview is still listed.
  const Case cases[] = {
      {"no preview", zip(QStringLiteral("nopreview.zip"), {QStringLiteral("SKININFO.TXT")}), false, "  Unable to open archive"},
      {"no information", zip(QStringLiteral("noinfo.zip"), {QStringLiteral("keep.png")}), false, "  Unable to open archive"},
      {"preview only", zip(QStringLiteral("previewonly.zip"), {QStringLiteral("preview.png")}), false,
       "  Unable to find skinInfo.txt in archive"},
      {"preview that does not read", badPreview, true, "  Unable to load preview.png from archive"},
      {"no archive", qxtest::writeFile(dir + QStringLiteral("/text.qxs"), "SkinTitle=x\n"), false, "  Unable to open archive"},
  };
  for (const Case &c : cases) {
    const SkinPackageInfo info = readFile(c.path);
    EXPECT_EQ(info.listed, c.listed) << c.what;
    EXPECT_EQ(info.why, QLatin1String(c.why)) << c.what;
    if (c.listed) {
      EXPECT_EQ(info.texts.title, QStringLiteral("Red")) << c.what;
    }
  }
  // An empty stream and a null one.
  QBuffer empty;
  // Open but without a byte, so the reader meets the end of the data at once.
  empty.open(QIODevice::ReadOnly);
  EXPECT_FALSE(ReadSkinPackage(&empty).listed);
  EXPECT_FALSE(ReadSkinPackage(nullptr).listed);
}

TEST(SkinPackageList, TheBuiltInPackageListsWithItsPreview) {
  const SkinPackageInfo info = readFile(qxtest::sourceDir() + QStringLiteral("/resources/skin/DEFNEWSKIN.qxs"));
  EXPECT_TRUE(info.listed) << info.why.toStdString();
  EXPECT_FALSE(info.preview.isNull());
}

}  // namespace
