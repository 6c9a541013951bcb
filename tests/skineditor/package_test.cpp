// Skin packages: write and read back (folder and archive), the archive's shape as Info-ZIP
// sees it, the reader's attribute rules, and the writer's escaping and refusals.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <sys/stat.h>

#include "SkinFixture.h"
#include "TestEnv.h"
#include "skineditor/OptiFont.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "skineditor/TraceLog.h"
#include "skineditor/XmlWriter.h"
#include "skin/ZipFixture.h"
#include "skin/ZipWriter.h"

using namespace qx::skineditor;
using namespace skinfixture;

namespace {

// Runs an outside program and returns what it printed, standard output first and error output
// after it, whatever the order in time. It waits for at most 30 seconds.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Saves into a folder made for the purpose and returns the path. A failed save is reported with
// the writer's reason, but the path comes back all the same.
QString saveArchive(const SkinModel &m, const QString &name = QStringLiteral("skin.qxs")) {
  const QString path = qxtest::freshDir(QStringLiteral("pkg")) + QLatin1Char('/') + name;
  QString error;
  EXPECT_TRUE(SkinPackageWriter(m).SaveSkin(path, false, &error)) << error.toStdString();
  return path;
}

// An archive of the given members, written by our own writer.
QString archiveOf(const std::vector<std::pair<QString, QByteArray>> &members) {
  // The members are packed as they are, in the given order. Nothing checks them as a skin, so
  // broken descriptions can be packed too.
  TZipWriter z;
  for (const auto &[n, d] : members) z.Add(n, d);
  return qxtest::writeFile(qxtest::freshDir(QStringLiteral("bad")) + QStringLiteral("/s.qxs"), z.Finish());
}

QByteArray skinXml(const QByteArray &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKIN id=\"t\" preview=\"\" ver=\"1\">\n"
         " <AUTHOR name=\"a\" hp=\"\" comments=\"\"/>\n" +
         body + "</SKIN>\n";
}

// The bytes of the picture as a BMP file, the form in which packages hold their pictures.
QByteArray bmpOf(const Bitmap &pic) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  pic->save(&b, "BMP");
  return out;
}

}  // namespace

TEST(SkinPackage, FullSkinRoundTripsThroughArchiveAndFolder) {
  const TLng lng = englishLng();
  SkinModel written;
  fillFullSkin(written);

  const QString archive = saveArchive(written);
  SkinModel fromArchive;
  const LoadResult ra = SkinPackageReader(fromArchive, lng).loadArchive(archive);
  ASSERT_TRUE(ra.ok) << ra.messages.join(QLatin1Char('|')).toStdString();
  // The comparison covers the whole model, so a field that the writer or the reader forgets shows
  // up here as soon as fillFullSkin() sets it to something other than its default.
  EXPECT_TRUE(fromArchive == written);
  EXPECT_FALSE(fromArchive.SkinModified);
  // Equal file names share one picture object after reading.
  EXPECT_EQ(fromArchive.Images[8].bitmap.get(), fromArchive.Images[9].bitmap.get());

  const QString folder = qxtest::freshDir(QStringLiteral("folder"));
  QString error;
  ASSERT_TRUE(SkinPackageWriter(written).SaveSkin(folder, true, &error)) << error.toStdString();
  SkinModel fromFolder;
  ASSERT_TRUE(SkinPackageReader(fromFolder, lng).loadFolder(folder).ok);
  EXPECT_TRUE(fromFolder == written);
  // A folder save writes to temporary members first and renames them. Their names begin with a
  // dot, so hidden files must be listed to find any that were left.
  EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.qxse-tmp")}, QDir::Hidden | QDir::Files).isEmpty());

  // Written again from what was read: the same bytes.
  const QString again = saveArchive(fromArchive);
  // Reading must lose nothing and writing must add nothing that changes from one save to the next,
  // such as the current time.
  EXPECT_EQ(qxtest::readFile(archive), qxtest::readFile(again));
}

TEST(SkinPackage, TextsWithoutBackgroundLoseTheirFontSettings) {
  const TLng lng = englishLng();
  SkinModel m;
  fillFullSkin(m);
  // The three changed texts show who may carry font settings: only a text that lies directly in a
  // container and has a background. For the others the writer leaves the settings out, so 14 comes
  // back as the default 8, and the cleared bold of the panel's text as 1.
  m.ControlTables.Texts[3].FontSize = 14;  // own text, no background
  m.ControlTables.Texts[0].Bold = 0;        // panel text with a background
  SkinModel back;
  ASSERT_TRUE(SkinPackageReader(back, lng).loadArchive(saveArchive(m)).ok);
  EXPECT_EQ(back.ControlTables.Texts[3].FontSize, 8);
  EXPECT_EQ(back.ControlTables.Texts[0].Bold, 1);
  // Slot 2 is a container's own text with a background, so its size, offset and cleared bold all
  // survive.
  EXPECT_EQ(back.ControlTables.Texts[2].FontSize, 12);
  EXPECT_EQ(back.ControlTables.Texts[2].TopDelta, -3);
  EXPECT_EQ(back.ControlTables.Texts[2].Bold, 0);
}

TEST(SkinPackage, ArchivePassesInfoZipWithDeflateAndNoDataDescriptor) {
  SkinModel m;
  fillFullSkin(m);
  const QString archive = saveArchive(m);
  int rc = -1;
  // An independent tool tests the archive, so an error that our writer and our reader have in
  // common would still be noticed.
  const QString test = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &rc);
  EXPECT_EQ(rc, 0) << test.toStdString();
  EXPECT_TRUE(test.contains(QStringLiteral("No errors detected"))) << test.toStdString();

  const QString info = run(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive});
  // interface.xml, 9 distinct pictures, preview.png, SkinInfo.txt
  const int members = 12;
  // There are ten picture slots but nine files, because two slots share one. Together with the
  // description, the preview and the information file that makes 1 + 9 + 1 + 1 = 12.
  EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("compression method:\\s+deflated"))), members)
      << info.toStdString();
  // This is how zipinfo names a data descriptor. "No" for each member means that sizes and CRC
  // stand in the local header, ahead of the data.
  EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("extended local header:\\s+no"))), members);
  EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("extended local header:\\s+yes"))), 0);
  EXPECT_FALSE(info.contains(QStringLiteral("Zip64"), Qt::CaseInsensitive) &&
               info.contains(QStringLiteral("Zip64 end"), Qt::CaseInsensitive));

  // Every member lies at the top level; the pictures are BMP files.
  const QString list = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
  // The option -Z1 prints just the names, one to a line.
  const QStringList names = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(names.size(), members);
  // A slash would put the member in a folder inside the package.
  for (const QString &n : names) EXPECT_FALSE(n.contains(QLatin1Char('/'))) << n.toStdString();
  const QString out = qxtest::freshDir(QStringLiteral("unz"));
  run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out});
  EXPECT_TRUE(qxtest::readFile(out + QStringLiteral("/pic3.bmp")).startsWith("BM"));
  // The information file is plain text and not XML: markup characters stay as they are, lines end
  // in CR LF, and a line break within the comment is written as a backslash and an n so that each
  // key keeps to one line.
  EXPECT_EQ(qxtest::readFile(out + QStringLiteral("/SkinInfo.txt")),
            QByteArray("SkinTitle=Test <skin> & \"co\" > 'x'\r\nSkinAuthor=Автор 'A'\r\nSkinVer=1.0\r\n"
                       "SkinWWW=http://x.example/?a=1&b=2\r\nSkinCmt=line1\\nline2\r\n"));
}

TEST(SkinPackage, SecondSaveDropsRemovedMembers) {
  SkinModel m;
  fillFullSkin(m);
  const QString archive = saveArchive(m);
  m.freeSlot({KindImage, 3});
  QString error;
  // Saved over the same path. The archive is made anew from the model, so the picture that was
  // freed must not be carried over from the old file.
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(archive, false, &error));
  const auto members = archiveMembers(archive);
  // With an empty member list the next check would pass without proving anything.
  ASSERT_FALSE(members.empty());
  EXPECT_FALSE(members.count(QStringLiteral("pic3.bmp")));
  EXPECT_TRUE(members.count(QStringLiteral("pic4.bmp")));
}

TEST(SkinPackage, ReadsForeignArchivesWithDataDescriptors) {
  // Python's zipfile writing to a pipe defers sizes to data descriptors.
  const QString dir = qxtest::freshDir(QStringLiteral("py"));
  // The member is called Interface.XML, so the same archive also shows that the description is
  // found whatever its letter case. The program goes to standard output, which is a pipe here and
  // cannot be rewound to fill in sizes afterwards.
  const QString script = QStringLiteral(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)\n"
      "z.writestr('Interface.XML', open(sys.argv[1], 'rb').read())\n"
      "z.close()\n");
  qxtest::writeFile(dir + QStringLiteral("/i.xml"),
                    skinXml(" <WNDDEF id=\"Main\" size=\"320,200\" align=\"center\"/>\n"));
  QProcess p;
  p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, dir + QStringLiteral("/i.xml")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QByteArray bytes = p.readAllStandardOutput();
  ASSERT_GT(bytes.size(), 0);
  // Offset 6 of the local header holds the flags, and bit 3 (0x08) announces a data descriptor.
  // Should Python stop setting it, the test would no longer cover its subject and says so.
  ASSERT_NE(bytes.at(6) & 0x08, 0) << "expected a data descriptor";
  const QString path = qxtest::writeFile(dir + QStringLiteral("/py.qxs"), bytes);
  SkinModel m;
  const LoadResult r = SkinPackageReader(m, englishLng()).loadArchive(path);
  ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(m.WndDefMain.Width, 320);
  EXPECT_EQ(m.WndDefMain.Height, 200);
}

TEST(SkinPackage, AttributeCountsDecideOptionalAttributes) {
  // The reader goes by how many attributes an element has. The text "eight" has eight of them,
  // without a background, and its font settings are ignored; the text "ten" has ten and they
  // count. In the same way a container's bgsplit is read from five attributes, and is 0 for the
  // one with four.
  const QByteArray body =
      " <CTLDEF id=\"WndAbout\" type=\"Panel\" bg=\"I.A\" size=\"350,200\">\n"
      "  <CONTROL type=\"Text\" pos=\"1,2\" size=\"3,4\" font=\"F\" fontsz=\"12\" top_delta=\"3\" bold=\"0\" text=\"eight\"/>\n"
      " </CTLDEF>\n"
      " <CTLDEF id=\"WndBorder\" type=\"Panel\" bg=\"I.A\" size=\"400,300\" bgsplit=\"14,24\">\n"
      "  <CONTROL type=\"Text\" pos=\"1,2\" size=\"3,4\" font=\"F\" fontsz=\"\" top_delta=\"-2\" bold=\"\" bg=\"I.B\" bgsplit=\"1,1\" text=\"ten\"/>\n"
      "  <CONTROL type=\"GfxBtn\" pos=\"-94,0\" size=\"10,10\" img=\"CP.Btn.Play\" link=\"playback.play\"/>\n"
      "  <CONTROL type=\"GfxBtn\" pos=\"0,0\" size=\"70000,-70000\" img=\"NoDot\" link=\"Playback.Play\"/>\n"
      "  <CONTROL type=\"Dummy\" pos=\"0,0\"/>\n"
      " </CTLDEF>\n"
      " <CTLDEF id=\"Other\" type=\"Panel\"/>\n"
      " <IMAGE id=\"I\" file=\"\">\n"
      "  <area id=\"lower\" pos=\"1,1\" size=\"2,2\"/>\n"
      " </IMAGE>\n"
      " <image id=\"skipped\" file=\"\"/>\n";
  const QString path = archiveOf({{QStringLiteral("interface.xml"), skinXml(body)}});
  SkinModel m;
  const LoadResult r = SkinPackageReader(m, englishLng()).loadArchive(path);
  ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
  const auto &ct = m.ControlTables;
  EXPECT_EQ(ct.CtlDefs[0].ID, QStringLiteral("WndAbout"));
  // Four attributes and no bgsplit: the split stays 0.
  EXPECT_EQ(ct.CtlDefs[0].SplitX, 0);
  EXPECT_EQ(ct.CtlDefs[1].SplitX, 14);
  EXPECT_EQ(ct.CtlDefs[1].SplitY, 24);
  EXPECT_FALSE(ct.CtlDefs[2].Used);  // unknown container id skipped
  const st_InfText &eight = ct.Texts[0], &ten = ct.Texts[1];
  // The element says 12, 3 and 0, yet the defaults 8, 0 and 1 are kept, since a text of eight
  // attributes has no font settings of its own.
  EXPECT_EQ(eight.FontSize, 8);
  EXPECT_EQ(eight.TopDelta, 0);
  EXPECT_EQ(eight.Bold, 1);
  EXPECT_TRUE(eight.BgImageID.isEmpty());
  // An empty value falls back to the default, so size and bold become 8 and 1, while the offset
  // given beside them is used.
  EXPECT_EQ(ten.FontSize, 8);
  EXPECT_EQ(ten.TopDelta, -2);
  EXPECT_EQ(ten.Bold, 1);
  EXPECT_EQ(ten.BgAreaID, QStringLiteral("B"));
  const st_GfxBtn &b0 = ct.GfxBtns[0], &b1 = ct.GfxBtns[1];
  // A reference is divided at its first dot: CP.Btn.Play is the area Btn.Play of the picture CP.
  EXPECT_EQ(b0.AreaID, QStringLiteral("Btn.Play"));
  EXPECT_EQ(b0.PosX, -94);
  EXPECT_EQ(b0.Link, -1);  // link names compare with case
  EXPECT_EQ(b0.UnknownLink, QStringLiteral("playback.play"));
  // Without a dot the whole reference is taken as the area, and the picture stays empty.
  EXPECT_TRUE(b1.ImageID.isEmpty());
  EXPECT_EQ(b1.AreaID, QStringLiteral("NoDot"));
  // Sizes are kept in 16 bits and wrap around instead of being refused: 70000 becomes 4464 and
  // -70000 becomes -4464.
  EXPECT_EQ(b1.Width, int16_t(70000 - 65536));
  EXPECT_EQ(b1.Height, int16_t(-70000 + 65536));
  // The control of type Dummy took no slot among the buttons.
  EXPECT_FALSE(ct.GfxBtns[2].Used);
  // Inside IMAGE the tag area is accepted in small letters, whereas the top-level tag image is
  // not, as the unused second slot shows.
  EXPECT_TRUE(m.Areas[0].Used);
  EXPECT_EQ(m.Areas[0].ID, QStringLiteral("lower"));
  EXPECT_FALSE(m.Images[1].Used);

  // The unknown link is written back as it was read.
  EXPECT_TRUE(SkinPackageWriter(m).interfaceXml().contains("link=\"playback.play\""));
}

// What a full table cannot hold is left out (a picture, container or panel with what it
// holds) and named at the open, table by table, before a save can lose it.
TEST(SkinPackage, FullTablesSkipFurtherElementsAndNameThemAtTheOpen) {
  QByteArray body;
  // Twelve pictures of ten areas each. Ten pictures fit and their 100 areas fill the area table
  // exactly. The 20 areas of the other two go with their pictures and get no line of their own in
  // the message.
  for (int i = 0; i < 12; ++i) {
    body += " <IMAGE id=\"I" + QByteArray::number(i) + "\" file=\"\">\n";
    for (int j = 0; j < 10; ++j)
      body += "  <AREA id=\"A" + QByteArray::number(j) + "\" pos=\"0,0\" size=\"1,1\"/>\n";
    body += " </IMAGE>\n";
  }
  for (int i = 0; i < 6; ++i)
    body += " <FONT id=\"F" + QByteArray::number(i) + "\" img=\"I0.A0\" chars=\"\"/>\n";
  body += " <CTLDEF id=\"CtlPanel\" type=\"Panel\" bg=\"I0.A0\" size=\"1,1\" bgsplit=\"0,0\">\n";
  // Seven panels with a button in each. Five panels fit; the buttons in the other two are left out
  // with them and are not counted as skipped buttons.
  for (int i = 0; i < 7; ++i)
    body += "  <CONTROL type=\"Panel\" bg=\"I0.A0\" pos=\"0,0\" size=\"1,1\">\n"
            "   <CONTROL type=\"GfxBtn\" pos=\"0,0\" size=\"1,1\" img=\"I0.A0\" link=\"App.Exit\"/>\n"
            "  </CONTROL>\n";
  // 5 buttons in the panels, 47 here: 52.
  for (int i = 0; i < 47; ++i)
    body += "  <CONTROL type=\"GfxBtn\" pos=\"0,0\" size=\"1,1\" img=\"I0.A0\" link=\"App.Exit\"/>\n";
  // One text more than the table holds.
  for (int i = 0; i < 6; ++i)
    body += "  <CONTROL type=\"Text\" pos=\"0,0\" size=\"1,1\" font=\"F\" text=\"t\"/>\n";
  body += " </CTLDEF>\n";
  // With CtlPanel above this makes six containers for five places, so the last one, the second
  // Caption, is left out.
  for (const char *id : {"WndBorder", "Caption", "PListPanel", "WndAbout", "Caption"})
    body += " <CTLDEF id=\"" + QByteArray(id) + "\" type=\"Panel\" bg=\"I0.A0\" size=\"1,1\" bgsplit=\"0,0\"/>\n";
  const TLng lng = englishLng();
  SkinModel m;
  const QString package = archiveOf({{QStringLiteral("interface.xml"), skinXml(body)}});
  const LoadResult r = SkinPackageReader(m, lng).loadArchive(package);
  // A skin that is too big still opens. The loss is told in one message and is no reason to refuse
  // the package.
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.messages.size(), 1) << r.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(r.messages[0], QStringLiteral("The editor's tables cannot hold all of this skin: what did not fit was "
                                          "skipped, with what it holds, and will be lost on saving.\n"
                                          "Pictures at most: 10, skipped: 2\n"
                                          "Fonts at most: 5, skipped: 1\n"
                                          "Containers at most: 5, skipped: 1\n"
                                          "Buttons at most: 50, skipped: 2\n"
                                          "Texts at most: 5, skipped: 1\n"
                                          "Panels at most: 5, skipped: 2"));
  EXPECT_EQ(m.firstFree(KindImage), -1);
  EXPECT_EQ(m.firstFree(KindArea), -1);
  // The last area slot belongs to I9, the tenth picture, so the areas of the pictures kept are
  // complete.
  EXPECT_EQ(m.Areas[99].ImageID, QStringLiteral("I9"));
  EXPECT_EQ(m.firstFree(KindPanel), -1);
  EXPECT_EQ(m.firstFree(KindGfxBtn), -1);
  // A package the tables hold opens without a word.
  SkinModel again;
  // What was left out the first time is no longer in the saved package, so reading that one gives
  // no message.
  const LoadResult saved = SkinPackageReader(again, lng).loadArchive(saveArchive(m));
  ASSERT_TRUE(saved.ok);
  EXPECT_TRUE(saved.messages.isEmpty()) << saved.messages.join(QLatin1Char('|')).toStdString();
}

// Two pictures of one id (letter case aside): the player uses the last one and its own areas.
// The editor takes the same one, names the one it ignores, and can save the skin.
TEST(SkinPackage, PicturesOfOneIdTakeTheLastAsThePlayerDoesAndNameTheOthers) {
  const Bitmap first = picture(1, 8, 8), last = picture(2, 8, 8);
  // Bg and BG are one id to the player. The first has an area that the second lacks, and X lies
  // elsewhere in each, so it can be told which picture was used and that the two were not merged.
  const QByteArray body =
      " <IMAGE id=\"Bg\" file=\"a.bmp\">\n"
      "  <AREA id=\"X\" pos=\"0,0\" size=\"4,4\"/>\n"
      "  <AREA id=\"OnlyFirst\" pos=\"0,0\" size=\"2,2\"/>\n"
      " </IMAGE>\n"
      " <IMAGE id=\"Other\" file=\"a.bmp\"><AREA id=\"Y\" pos=\"0,0\" size=\"1,1\"/></IMAGE>\n"
      " <IMAGE id=\"BG\" file=\"b.bmp\"><AREA id=\"X\" pos=\"2,3\" size=\"4,4\"/></IMAGE>\n"
      " <CTLDEF id=\"CtlPanel\" type=\"Panel\" bg=\"Bg.X\" size=\"4,4\" bgsplit=\"0,0\"/>\n";
  const QString package = archiveOf({{QStringLiteral("interface.xml"), skinXml(body)},
                                     {QStringLiteral("a.bmp"), bmpOf(first)},
                                     {QStringLiteral("b.bmp"), bmpOf(last)}});
  const TLng lng = englishLng();
  SkinModel m;
  const LoadResult r = SkinPackageReader(m, lng).loadArchive(package);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.messages.size(), 1);
  // The ignored picture is named by its own spelling of the id and by its file, so the author can
  // find it in the description.
  EXPECT_EQ(r.messages[0], lng.get("Error.IgnoredImages") + QStringLiteral("\nBg (a.bmp)"));
  // Lists the used pictures as id:file and then the used areas as picture.area, both in the order
  // of their slots.
  const auto pictures = [](const SkinModel &model) {
    QStringList out;
    for (const auto &img : model.Images)
      if (img.Used) out << img.ID + QLatin1Char(':') + img.FileName;
    for (const auto &a : model.Areas)
      if (a.Used) out << a.ImageID + QLatin1Char('.') + a.ID;
    return out;
  };
  // BG stands in front of Other although it came later in the description. OnlyFirst is gone, as
  // it belonged to the ignored picture.
  EXPECT_EQ(pictures(m), (QStringList{QStringLiteral("BG:b.bmp"), QStringLiteral("Other:a.bmp"), QStringLiteral("BG.X"),
                                      QStringLiteral("Other.Y")}));
  // The container's picture is cut from the last picture (the player's view of it: tests/skin).
  QImage editor;
  // The id is asked for in the container's spelling, Bg, and must find BG.
  CopyAreaToBitmap(m, &editor, QStringLiteral("Bg"), QStringLiteral("X"));
  ASSERT_EQ(editor.size(), QSize(4, 4));
  // X begins at 2,3 in the last picture, so the corner of the cut equals that pixel. In the first
  // picture X begins at 0,0.
  EXPECT_EQ(editor.pixel(0, 0), last->pixel(2, 3));
  // Saved, it holds the picture the player used, which still shares its file with "Other".
  SkinModel again;
  const LoadResult reread = SkinPackageReader(again, lng).loadArchive(saveArchive(m));
  ASSERT_TRUE(reread.ok);
  EXPECT_TRUE(reread.messages.isEmpty());
  EXPECT_EQ(pictures(again), pictures(m));
}

// The system font of the player's texts: per attribute, the first text of the containers it
// builds (window border, caption, control panel, playlist panel; in each, a panel's texts
// first) that carries it, as the writer writes the texts. The preview draws in it.
TEST(SkinPackage, PlayerTextFontIsTakenFromTheFirstTextsAsWritten) {
  // Fills one text slot. The offset is a quarter of the size in whole numbers, 11 giving 2, 14
  // giving 3 and 20 giving 5, so the result shows which text the offset was taken from.
  auto text = [](SkinModel &m, int slot, SlotRef parent, const char *font, int size, int bold, bool bg) {
    st_InfText &t = m.ControlTables.Texts[slot];
    t.Kind = KindText;
    t.Used = 1;
    t.Parent = parent;
    t.FontID = QString::fromLatin1(font);
    t.FontSize = int16_t(size);
    t.TopDelta = int16_t(size / 4);
    t.Bold = int16_t(bold);
    t.Text = QStringLiteral("%TITLE%");
    if (bg) t.BgImageID = t.BgAreaID = QStringLiteral("I");
  };
  // Makes a container in the given slot and returns the reference that its texts use as their
  // parent.
  auto container = [](SkinModel &m, int slot, const char *id) {
    m.ControlTables.CtlDefs[slot] = {KindCtlDef, 1, QString::fromLatin1(id), {}, {}, 10, 10, 0, 0};
    return SlotRef{KindCtlDef, slot};
  };
  // fill builds the skin in an empty model, and want is the font expected from it.
  struct Case {
    const char *what;
    std::function<void(SkinModel &)> fill;
    PlayerTextFont want;
  };
  const Case cases[] = {
      {"no text", [](SkinModel &) {}, {}},
      {"the caption's text before the control panel's, whatever the slots",
       [&](SkinModel &m) {
         // The control panel gets the lower slot on purpose: the order of the containers must come
         // from their ids and not from their slots.
         const SlotRef panel = container(m, 0, "CtlPanel"), caption = container(m, 1, "Caption");
         text(m, 0, panel, "Verdana", 14, 0, true);
         text(m, 1, caption, "Arial", 11, 1, true);
       },
       {QStringLiteral("Arial"), QStringLiteral("11"), QStringLiteral("2"), QStringLiteral("1")}},
      {"a text without background gives its font name only",
       [&](SkinModel &m) {
         // The first text has no background and so carries no size, offset or bold. Each of these
         // is looked for further on, and the result mixes Arial with the 14, 3 and 0 of the second
         // text.
         const SlotRef caption = container(m, 0, "Caption");
         text(m, 0, caption, "Arial", 11, 1, false);
         text(m, 1, caption, "Verdana", 14, 0, true);
       },
       {QStringLiteral("Arial"), QStringLiteral("14"), QStringLiteral("3"), QStringLiteral("0")}},
      {"a panel's text first, and it gives its font name only",
       [&](SkinModel &m) {
         const SlotRef caption = container(m, 0, "Caption");
         m.ControlTables.Panels[0] = {};
         m.ControlTables.Panels[0].Kind = KindPanel;
         m.ControlTables.Panels[0].Used = 1;
         m.ControlTables.Panels[0].Parent = caption;
         // The container's own text has the lower slot, yet the panel's text is written before it
         // and gives the name. A panel's text carries no font settings even with a background, so
         // its size of 20 appears nowhere.
         text(m, 0, caption, "Verdana", 14, 0, true);
         text(m, 1, SlotRef{KindPanel, 0}, "Arial", 20, 1, true);
       },
       {QStringLiteral("Arial"), QStringLiteral("14"), QStringLiteral("3"), QStringLiteral("0")}},
      {"the about box is not built by the player",
       [&](SkinModel &m) { text(m, 0, container(m, 0, "WndAbout"), "Arial", 11, 1, true); },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SkinModel m;
    c.fill(m);
    const PlayerTextFont f = SkinPackageWriter(m).playerTextFont();
    // The values are compared as the strings found in the description, before any default takes
    // the place of an empty one.
    EXPECT_EQ(f.name, c.want.name);
    EXPECT_EQ(f.size, c.want.size);
    EXPECT_EQ(f.topDelta, c.want.topDelta);
    EXPECT_EQ(f.bold, c.want.bold);
  }
  // Empty values are the player's defaults.
  const PlayerTextFont none;
  // The accessors turn the strings into usable values. Empty ones become Tahoma, 8, bold and no
  // offset.
  EXPECT_EQ(none.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(none.pointSize(), 8);
  EXPECT_EQ(none.boldFlag(), 1);
  EXPECT_EQ(none.top(), 0);
  // An empty bold means 1, but a value that is present and is neither empty nor 1, such as 2, must
  // not count as bold.
  EXPECT_EQ((PlayerTextFont{{}, QStringLiteral("x"), QStringLiteral("-3"), QStringLiteral("2")}).boldFlag(), 0);
}

TEST(SkinPackage, WriterEscapesForTheBytewisePlayerReader) {
  EXPECT_EQ(XmlElement::escape(QStringLiteral("a&b<c>d\"e'f")),
            QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;f"));
  // CR LF and a lone LF each become one backslash and n. The other control characters, the tab
  // among them, are dropped.
  EXPECT_EQ(XmlElement::escape(QStringLiteral("x\r\ny\nz\x01\x1f\tw")), QStringLiteral("x\\ny\\nzw"));
  SkinModel m;
  fillFullSkin(m);
  const QByteArray xml = SkinPackageWriter(m).interfaceXml();
  // Characters must not be written as numeric references.
  EXPECT_FALSE(xml.contains("&#"));
  // The description must not begin with a byte order mark.
  EXPECT_FALSE(xml.startsWith("\xEF\xBB\xBF"));
  // A tag ends at its first ">": every line holds exactly one, at its end.
  for (const QByteArray &line : xml.split('\n')) {
    // Lines end in CR LF and are divided at LF here, so trimming also takes away the CR that is
    // left.
    if (line.trimmed().isEmpty()) continue;
    EXPECT_EQ(line.count('>'), 1) << line.constData();
    EXPECT_TRUE(line.trimmed().endsWith('>')) << line.constData();
  }
  // The about box is written without bgsplit, which the reader then takes as no split.
  EXPECT_TRUE(xml.contains("<CTLDEF id=\"WndAbout\" type=\"Panel\" bg=\"IMG2.Area.24\" size=\"104,24\">"));
  // This text lies in a panel. It has a background, but its size, offset and bold are left out, as
  // the reader expects.
  EXPECT_TRUE(xml.contains(
      "<CONTROL type=\"Text\" pos=\"5,2\" size=\"-20,14\" font=\"F1\" bg=\"IMG4.Area.40\" "
      "bgsplit=\"3,4\" text=\"{TIME} / {DUR} &lt;0&gt; &amp; &quot;q&quot;\"/>"));
  EXPECT_TRUE(xml.contains("<CONTROL type=\"Text\" pos=\"8,2\" size=\"-20,14\" font=\"Tahoma\" "
                           "text=\"{TIME} / {DUR} &lt;3&gt; &amp; &quot;q&quot;\"/>"));
  EXPECT_TRUE(xml.contains("<WNDDEF id=\"Main\" size=\"640,480\" align=\"center\">\r\n"
                           "  <CONTROL def=\"CtlPanel\" pos=\"0,-99\" size=\"0,99\"/>"));
}

TEST(SkinPackage, WriterRefusesPackagesThePlayerCannotTellApart) {
  // Each case spoils a valid full skin in one way. expected is the beginning of the reason.
  struct Case {
    const char *what;
    std::function<void(SkinModel &)> change;
    QString expected;
  };
  const TLng lng = englishLng();
  // Where a message goes on with figures, only the part before the bracket or the colon is
  // compared. The single large picture takes 4800 x 4800 x 3 bytes, about 69.1 million, where 64
  // MB are 67,108,864.
  const Case cases[] = {
      {"duplicate picture id", [](SkinModel &m) { m.Images[3].ID = m.Images[4].ID; },
       lng.get("Error.DuplicateImageID")},
      {"case twins", [](SkinModel &m) { m.Images[3].FileName = QStringLiteral("PIC4.bmp"); },
       lng.get("Error.FileNameClash")},
      {"clash with SkinInfo.txt", [](SkinModel &m) { m.Images[3].FileName = QStringLiteral("skininfo.TXT"); },
       lng.get("Error.FileNameClash")},
      {"path", [](SkinModel &m) { m.Images[3].FileName = QStringLiteral("../evil.bmp"); },
       lng.get("Error.BadFileName")},
      // Over the player's reader's limits: a 24-bit bitmap over 64 MB, or 256 MB in all.
      {"picture over 64 MB",
       [](SkinModel &m) { m.Images[3].bitmap = std::make_shared<QImage>(4800, 4800, QImage::Format_RGB32); },
       lng.get("Error.MemberTooLarge").section(QLatin1Char('('), 0, 0)},
      {"pictures over 256 MB together",
       [](SkinModel &m) {
         // One such picture takes about 66.3 million bytes and is allowed by itself. Five slots, 3
         // to 7, each have a file of their own, so together they come to about 331 million, over
         // the 268,435,456 bytes of 256 MB.
         const Bitmap big = std::make_shared<QImage>(4700, 4700, QImage::Format_RGB32);
         for (int i = 3; i < 8; ++i) m.Images[std::size_t(i)].bitmap = big;
       },
       lng.get("Error.SkinTooLarge").section(QLatin1Char(':'), 0, 0)},
  };
  for (const Case &c : cases) {
    SkinModel m;
    fillFullSkin(m);
    // Saved while the skin is still valid, so there is an older package that the refused save must
    // leave alone.
    const QString archive = saveArchive(m);
    const QByteArray before = qxtest::readFile(archive);
    c.change(m);
    QString error;
    EXPECT_FALSE(SkinPackageWriter(m).SaveSkin(archive, false, &error, &lng)) << c.what;
    EXPECT_TRUE(error.startsWith(c.expected)) << c.what << ": " << error.toStdString();
    EXPECT_EQ(qxtest::readFile(archive), before) << c.what;
    const QString folder = qxtest::freshDir(QStringLiteral("refuse"));
    EXPECT_FALSE(SkinPackageWriter(m).SaveSkin(folder, true, &error, &lng)) << c.what;
    // Hidden files are listed as well, because temporary members begin with a dot: the check must
    // come before the first of them is written.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
  }
}

// The editor opens archives with the player's reader and tests every member: a wrong CRC, a
// member cut short, an unknown method and a file that is no archive are bad packages.
TEST(SkinPackage, ArchiveReaderRejectsDamage) {
  TZipWriter w;
  w.Add(QStringLiteral("interface.xml"), skinXml(" <WNDDEF id=\"Main\" size=\"320,200\" align=\"center\"/>\n"));
  // The skin does not use this member. It is there so that the archive can be cut inside a second
  // one, after a complete description.
  w.Add(QStringLiteral("pad.bin"), QByteArray(5000, 'x'));
  const QByteArray good = w.Finish();
  const TLng lng = englishLng();
  // Writes the bytes to a file, loads it into a model that is thrown away and returns only the
  // outcome.
  auto load = [&](const QByteArray &bytes) {
    const QString path = qxtest::writeFile(qxtest::freshDir(QStringLiteral("dmg")) + QStringLiteral("/s.qxs"), bytes);
    SkinModel m;
    return SkinPackageReader(m, lng).loadArchive(path);
  };
  // The undamaged archive must load; only then do the failures below come from the damage done to
  // it.
  const LoadResult ok = load(good);
  EXPECT_TRUE(ok.ok) << ok.messages.join(QLatin1Char('|')).toStdString();
  QByteArray badCrc = good;
  const int central = badCrc.indexOf("PK\x01\x02");
  for (int at : {14, central + 16}) badCrc[at] = char(badCrc[at] ^ 0x55);  // both copies of the CRC
  // The method is stored twice, at offset 8 of the local header and at offset 10 of the central
  // entry. Both are changed, so the refusal is for the method and not for two copies that differ.
  QByteArray unknownMethod = good;
  for (int at : {8, central + 10}) unknownMethod[at] = 12;  // bzip2
  // The search starts at 4 to pass over the signature of the first member.
  const int second = good.indexOf("PK\x03\x04", 4);
  // The cut leaves 40 bytes of the second member: 30 of header, 7 of the name pad.bin and at most
  // 3 of data. The central directory at the end of the file is lost with the rest.
  const struct {
    const char *what;
    QByteArray bytes;
  } bad[] = {
      {"CRC", badCrc},
      {"cut inside a member", good.left(second + 40)},
      {"unknown method", unknownMethod},
      {"no archive", QByteArray("not a zip at all, really not")},
      {"empty", QByteArray()},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.what);
    const LoadResult r = load(c.bytes);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1);
    // The fixed text has to be followed by a line break, after which the details stand.
    EXPECT_TRUE(r.messages[0].startsWith(lng.get("Error.BadQXS") + QLatin1Char('\n'))) << r.messages[0].toStdString();
  }
}

// Sizes are capped as in the player: a small package whose members inflate to far more than
// the reader's total limit is refused after at most that limit, and a file over the archive
// limit is refused before it is read. The process's peak memory shows it.
// A load that fails inside the element loop closes every level of the trace it opened: the
// lines after it are not indented one level more.
TEST(SkinPackage, FailedLoadLeavesTheTraceAtItsLevel) {
  const TLng lng = englishLng();
  const QString dir = qxtest::freshDir(QStringLiteral("trace"));
  const QString path = qxtest::writeFile(dir + QStringLiteral("/log.txt"), "");
  TraceLog log;
  log.open(path);
  // The size is no pair of numbers, so reading stops in the middle of the element loop, with trace
  // levels still open.
  const QString bad = archiveOf({{QStringLiteral("interface.xml"),
                                  skinXml(" <WNDDEF id=\"Main\" size=\"ten\" align=\"center\"/>\n")}});
  // Two failed loads, so that a level left open by each would add up and be plain to see.
  for (int i = 0; i < 2; ++i) {
    SkinModel m;
    EXPECT_FALSE(SkinPackageReader(m, lng, &log).loadArchive(bad).ok);
  }
  log.trace(QStringLiteral("after"));
  log.close();
  const QList<QByteArray> lines = qxtest::readFile(path).trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  // After the 13 characters at the start of a line comes one space and then the text. Any level
  // still open would add spaces between them.
  EXPECT_EQ(lines.last().mid(13), QByteArray(" after")) << qxtest::readFile(path).constData();
}

// The largest picture a package may hold: its 24-bit bitmap within the player's 64 MB.
TEST(SkinPackage, PictureSizeLimitIsThePlayersMemberLimit) {
  const TLng lng = englishLng();
  // A row is 4800 x 3 = 14400 bytes, already a multiple of 4. With 4800 rows and 54 bytes of
  // headers that makes 69,120,054.
  EXPECT_EQ(SkinPackageWriter::BitmapBytes(QSize(4800, 4800)), 69120054);
  // Rows are padded to a multiple of 4: 3 pixels need 9 bytes and take 12.
  EXPECT_EQ(SkinPackageWriter::BitmapBytes(QSize(3, 2)), 54 + 2 * 12);
  // The largest square: 4729 pixels need 14187 bytes and take 14188, which makes 67,095,106 in
  // all, just under 67,108,864. A side of 4730 would be over it.
  EXPECT_TRUE(SkinPackageWriter::pictureTooLarge(QSize(4729, 4729), &lng).isEmpty());
  // The limit goes by the bytes and not by the length of a side, so a long narrow picture is
  // accepted.
  EXPECT_TRUE(SkinPackageWriter::pictureTooLarge(QSize(32767, 1), &lng).isEmpty());
  // 6000 x 18000 + 54 bytes are 108,000,054, shown as 103.0 MB because a MB is counted as
  // 1,048,576 bytes.
  EXPECT_EQ(SkinPackageWriter::pictureTooLarge(QSize(6000, 6000), &lng),
            QStringLiteral("The picture is too large for a skin: 6000 x 6000 pixels make a 103.0 MB bitmap, and a "
                           "skin's file may be at most 64 MB (a square picture about 4729 x 4729 pixels)."));
}

TEST(SkinPackage, ArchiveLimitsBoundTheEditorsMemory) {
  // The highest resident memory of this process so far in kB, from the VmHWM line that Linux keeps
  // in its status file. The 6 skips the label.
  auto peakKb = [] {
    const QByteArray status = qxtest::readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmHWM:");
    return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
  };
  // Writing 5 to this file makes Linux start the peak again from the present use. Otherwise the 60
  // MB buffers used for building the package, or an earlier test, could hide what the load takes.
  auto resetPeak = [] {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
  };
  const TLng lng = englishLng();
  const QString dir = qxtest::freshDir(QStringLiteral("limits"));
  // Twelve members of 60 MB of zeros: about 720 MB inflated from a package of under 1 MB.
  const QString bomb = qxtest::writeFile(dir + QStringLiteral("/bomb.qxs"), [] {
    // Each member stays under the 64 MB allowed for one file, so it is the total limit that must
    // stop the load.
    const QByteArray zeros(60 << 20, '\0');
    // Compressed once and used for all twelve members, which saves time and memory. The CRC is
    // that of the zeros, so the members are sound.
    const QByteArray packed = skintest::RawDeflate(zeros, 9);
    const quint32 crc = skintest::ZCrc(zeros);
    std::vector<skintest::TZipMember> members{{"interface.xml", skinXml("")}};
    for (int i = 0; i < 12; ++i) {
      members.emplace_back("bomb" + QByteArray::number(i) + ".bmp", zeros, 8, false, packed);
      members.back().Crc = crc;
    }
    return skintest::MakeZip(members);
  }());
  // Shows the premise: the package itself is small, and only its contents are large.
  ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
  const QString huge = dir + QStringLiteral("/huge.qxs");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is only given its length and takes hardly any room on disk.
    ASSERT_TRUE(f.resize(2ll << 30));
  }
  for (const QString &path : {bomb, huge}) {
    SCOPED_TRACE(path.toStdString());
    // Where the kernel does not allow the reset, the measurement would mean nothing, so the test
    // is skipped instead of failing.
    if (!resetPeak()) GTEST_SKIP() << "the peak memory cannot be reset";
    const qint64 before = peakKb();
    SkinModel m;
    const LoadResult r = SkinPackageReader(m, lng).loadArchive(path);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].startsWith(lng.get("Error.TooLargeQXS") + QLatin1Char('\n'))) << r.messages[0].toStdString();
    // Both sides are in kB. The bound of 320 MB is the total limit of 256 MB with 64 MB to spare,
    // far below the 720 MB the package would inflate to.
    EXPECT_LT(peakKb() - before, 320 * 1024);
  }
  QFile::remove(huge);
}

TEST(SkinPackage, NamedPictureFileWithoutPictureIsWrittenAsAReadableBitmap) {
  SkinModel m;
  m.reset();
  // A used slot that names a file but holds no picture, filled by hand because this is the state
  // under test.
  auto &img = m.Images[0];
  img.Kind = KindImage;
  img.Used = 1;
  img.ID = QStringLiteral("I");
  img.FileName = QStringLiteral("x.bmp");
  ASSERT_FALSE(img.bitmap);
  for (const bool toFolder : {true, false}) {
    SCOPED_TRACE(toFolder ? "folder" : "archive");
    const QString dir = qxtest::freshDir(QStringLiteral("nopic"));
    const QString logPath = qxtest::writeFile(dir + QStringLiteral("/log.txt"), {});
    // The folder package gets a folder of its own, apart from the one with the log.
    const QString target = toFolder ? qxtest::freshDir(QStringLiteral("nopicpkg"))
                                    : dir + QStringLiteral("/s.qxs");
    TraceLog log;
    log.open(logPath);
    QString error;
    ASSERT_TRUE(SkinPackageWriter(m, &log).SaveSkin(target, toFolder, &error)) << error.toStdString();
    log.close();
    // The substitution must not be silent: the trace names the file concerned.
    EXPECT_TRUE(qxtest::readFile(logPath).contains("x.bmp"));

    QByteArray member;
    if (toFolder) {
      member = qxtest::readFile(target + QStringLiteral("/x.bmp"));
    } else {
      const auto members = archiveMembers(target);
      ASSERT_TRUE(members.count(QStringLiteral("x.bmp")));
      member = members.at(QStringLiteral("x.bmp"));
    }
    // The written member has to be a real bitmap. A member that is empty or missing would make the
    // reader refuse the package the editor had just saved.
    EXPECT_FALSE(QImage::fromData(member, "BMP").isNull());

    SkinModel back;
    SkinPackageReader reader(back, englishLng());
    const LoadResult r = toFolder ? reader.loadFolder(target) : reader.loadArchive(target);
    ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(back.Images[0].bitmap);
    // The substitute is a single pixel.
    EXPECT_EQ(back.Images[0].bitmap->size(), QSize(1, 1));
  }
}

TEST(SkinPackage, PicturesWithoutFileNameLoadWithoutPicture) {
  struct Case {
    const char *what;
    QStringList files;  // the IMAGE entries' file names, in order
  };
  // An empty name in the last slot of a full table is a case of its own, since a search for an
  // earlier slot with the same file name then runs to the very end of the table. Several empty
  // names must not be taken for one shared file.
  const Case cases[] = {
      {"several empty names among named ones",
       {QString(), QStringLiteral("p0.bmp"), QString(), QString()}},
      {"full table, empty name last",
       {QStringLiteral("p0.bmp"), QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp"),
        QStringLiteral("p3.bmp"), QStringLiteral("p4.bmp"), QStringLiteral("p5.bmp"),
        QStringLiteral("p6.bmp"), QStringLiteral("p7.bmp"), QStringLiteral("p8.bmp"), QString()}},
      {"full table, empty names first and last",
       {QString(), QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp"), QStringLiteral("p3.bmp"),
        QStringLiteral("p4.bmp"), QStringLiteral("p5.bmp"), QStringLiteral("p6.bmp"),
        QStringLiteral("p7.bmp"), QStringLiteral("p8.bmp"), QString()}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray body;
    std::vector<std::pair<QString, QByteArray>> members;
    for (int i = 0; i < c.files.size(); ++i) {
      body += " <IMAGE id=\"I" + QByteArray::number(i) + "\" file=\"" + c.files[i].toUtf8() + "\">\n"
              "  <AREA id=\"A\" pos=\"0,0\" size=\"1,1\"/>\n </IMAGE>\n";
      // Only named pictures get a member. A reader that looked for a file under an empty name
      // would find none.
      if (!c.files[i].isEmpty()) members.emplace_back(c.files[i], bmpOf(picture(i, 4, 3)));
    }
    // The description is packed last, so the pictures stand before it in the archive and must
    // still be found.
    members.emplace_back(QStringLiteral("interface.xml"), skinXml(body));
    SkinModel m;
    const LoadResult r = SkinPackageReader(m, englishLng()).loadArchive(archiveOf(members));
    ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < c.files.size(); ++i) {
      EXPECT_TRUE(m.Images[i].Used) << i;
      EXPECT_EQ(m.Images[i].FileName, c.files[i]) << i;
      // A picture is there exactly when a file was named. The slot itself is used either way and
      // keeps its empty name.
      EXPECT_EQ(bool(m.Images[i].bitmap), !c.files[i].isEmpty()) << i;
    }
  }
}

TEST(SkinPackage, UnknownElementsAreSkippedWithOneMessageCountingThem) {
  struct Case {
    const char *what;
    QByteArray body;
    int skipped;
  };
  // The second case counts three: the container Foo, the control Dummy and the element EXTRA. The
  // button in Foo goes with its container and is not counted again, and comments are not counted
  // at all.
  const Case cases[] = {
      {"none", " <!-- a comment is no element -->\n <WNDDEF id=\"Main\" size=\"1,1\"/>\n", 0},
      {"container id, control type, top-level element",
       " <CTLDEF id=\"Foo\" type=\"Panel\" bg=\"I.A\" size=\"1,1\">\n"
       "  <CONTROL type=\"GfxBtn\" pos=\"0,0\" size=\"1,1\" img=\"I.A\" link=\"App.Exit\"/>\n"
       " </CTLDEF>\n"
       " <CTLDEF id=\"CtlPanel\" type=\"Panel\" bg=\"I.A\" size=\"1,1\" bgsplit=\"0,0\">\n"
       "  <CONTROL type=\"Dummy\" pos=\"0,0\"/>\n"
       "  <CONTROL type=\"Text\" pos=\"1,2\" size=\"3,4\" font=\"F\" text=\"t\"/>\n"
       " </CTLDEF>\n"
       " <!-- comment -->\n"
       " <EXTRA/>\n",
       3},
  };
  const TLng lng = englishLng();
  // If the text were missing, the comparison below would check little more than the number.
  ASSERT_FALSE(lng.get("Error.SkippedElements").isEmpty());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString dir = qxtest::freshDir(QStringLiteral("unknown"));
    const QString logPath = qxtest::writeFile(dir + QStringLiteral("/log.txt"), {});
    TraceLog log;
    log.open(logPath);
    SkinModel m;
    const LoadResult r = SkinPackageReader(m, lng, &log)
                             .loadArchive(archiveOf({{QStringLiteral("interface.xml"), skinXml(c.body)}}));
    log.close();
    ASSERT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
    if (c.skipped == 0) {
      EXPECT_TRUE(r.messages.isEmpty());
      continue;
    }
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0], lng.get("Error.SkippedElements") + QStringLiteral(" %1").arg(c.skipped));
    // The trace must also hold the count, on exactly one line that ends in a colon, a space and
    // the number.
    int countLines = 0;
    for (const QByteArray &line : qxtest::readFile(logPath).split('\n'))
      if (line.trimmed().endsWith(": " + QByteArray::number(c.skipped))) ++countLines;
    EXPECT_EQ(countLines, 1);
    // The known elements around the unknown ones are kept.
    EXPECT_EQ(m.ControlTables.CtlDefs[0].ID, QStringLiteral("CtlPanel"));
    EXPECT_TRUE(m.ControlTables.Texts[0].Used);
    // The unknown container took no slot: CtlPanel came after it in the description and still
    // stands first.
    EXPECT_FALSE(m.ControlTables.CtlDefs[1].Used);
    EXPECT_FALSE(m.ControlTables.GfxBtns[0].Used);
  }
}

// A folder skin's description and pictures are read only as regular files within the
// player's caps: a link to a device, a FIFO or a 2 GB file is refused before it is read,
// with a message naming the file.
TEST(SkinPackage, FolderMembersThatAreNoRegularFileOrTooLargeAreRefusedUnread) {
  const TLng lng = englishLng();
  QImage pic(4, 4, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  const QByteArray bmp = bmpOf(std::make_shared<QImage>(pic));
  // The description is valid and so is the picture, so each case fails only because of the one
  // member it replaces.
  const QByteArray xml = skinXml(" <IMAGE id=\"I\" file=\"p.bmp\">\n  <AREA id=\"A\" pos=\"0,0\" size=\"4,4\"/>\n </IMAGE>\n");
  enum Make { Link, Fifo, Huge };
  const struct {
    const char *what;
    const char *member;
    Make make;
    const char *why;
  } cases[] = {
      {"description linked to /dev/zero", "interface.xml", Link, "is not a regular file"},
      {"description a FIFO", "interface.xml", Fifo, "is not a regular file"},
      {"description of 2 GB", "interface.xml", Huge, "is too large (more than 64 MB)"},
      {"picture linked to /dev/zero", "p.bmp", Link, "is not a regular file"},
      {"picture a FIFO", "p.bmp", Fifo, "is not a regular file"},
      {"picture of 2 GB", "p.bmp", Huge, "is too large (more than 64 MB)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString dir = qxtest::freshDir(QStringLiteral("hostile"));
    qxtest::writeFile(dir + QStringLiteral("/interface.xml"), xml);
    qxtest::writeFile(dir + QStringLiteral("/p.bmp"), bmp);
    const QString member = dir + QLatin1Char('/') + QLatin1String(c.member);
    // The good file goes first: neither a link nor a FIFO can be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(member));
    if (c.make == Link) {
      // Reading /dev/zero never comes to an end, so a size check made while reading would be too
      // late to spare the work.
      ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), member));
    } else if (c.make == Fifo) {
      // Opening a FIFO for reading waits until somebody writes to it. Nobody does here, so a
      // reader that opened it in the usual way would hang the test.
      ASSERT_EQ(::mkfifo(QFile::encodeName(member).constData(), 0600), 0);
    } else {
      QFile f(member);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(2ll << 30));  // sparse: takes no room on disk
    }
    SkinModel m;
    const LoadResult r = SkinPackageReader(m, lng).loadFolder(dir);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1);
    // Too large and damaged are two different messages, and of the six cases only the 2 GB files
    // get the first.
    EXPECT_TRUE(r.messages[0].startsWith(lng.get(c.make == Huge ? "Error.TooLargeQXS" : "Error.BadQXS") + QLatin1Char('\n'))) << r.messages[0].toStdString();
    // The message gives the member's name in quotes and right after it the reason.
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("\"%1\" %2").arg(QLatin1String(c.member), QLatin1String(c.why))))
        << r.messages[0].toStdString();
    QFile::remove(member);
  }
}

// A save cut off half-way never leaves a mix of old and new members: temporary members
// written before the journal are dropped (the old skin stays), and renames that a journal
// lists are finished by the next open or save (the new skin is whole).
TEST(SkinPackage, FolderSaveCutOffIsUndoneOrFinishedNeverMixed) {
  const TLng lng = englishLng();
  SkinModel oldSkin, newSkin;
  fillFullSkin(oldSkin);
  fillFullSkin(newSkin);
  // The new skin differs from the old one in the description and in each picture file, so a
  // mixture of the two could equal neither.
  newSkin.SkinInfoData.Ver = QStringLiteral("2.0");
  newSkin.WndDefMain.Width = 777;
  // The last slot is left out because it shares its file with the one before. Each picture is
  // copied before a pixel is changed, so that nothing else holding the same object is altered, and
  // the colour depends on the slot.
  for (int i = 0; i < kMaxImages - 1; ++i) {
    auto &img = newSkin.Images[std::size_t(i)];
    img.bitmap = std::make_shared<QImage>(img.bitmap->copy());
    img.bitmap->setPixel(0, 0, qRgb(1, 2, i));
  }
  // The last two slots name one file and must hold one picture again, or the skin would contradict
  // itself.
  newSkin.Images[9].bitmap = newSkin.Images[8].bitmap;
  auto load = [&](const QString &folder, SkinModel *m) {
    const LoadResult r = SkinPackageReader(*m, lng).loadFolder(folder);
    EXPECT_TRUE(r.ok) << r.messages.join(QLatin1Char('|')).toStdString();
  };
  // Finds temporary members and the journal alike. Their names begin with a dot, so hidden files
  // must be asked for.
  auto leftovers = [](const QString &folder) {
    return QDir(folder).entryList({QStringLiteral(".*qxse*")}, QDir::Hidden | QDir::Files);
  };
  QString error;

  // Cut off before the journal: only temporary members exist besides the old skin.
  const QString before = qxtest::freshDir(QStringLiteral("cutbefore"));
  ASSERT_TRUE(SkinPackageWriter(oldSkin).SaveSkin(before, true, &error)) << error.toStdString();
  // Two temporary members are put there by hand and no journal, which is how a save looks when it
  // was stopped while still writing.
  qxtest::writeFile(before + QStringLiteral("/.interface.xml.qxse-tmp"), "<SKIN half written");
  qxtest::writeFile(before + QStringLiteral("/.pic0.bmp.qxse-tmp"), "BM");
  const QStringList removed = SkinPackageWriter::RemoveLeftovers(before, true);
  // The names of what was removed are returned, so the caller can report them.
  EXPECT_EQ(removed.size(), 2);
  EXPECT_TRUE(leftovers(before).isEmpty()) << leftovers(before).join(QLatin1Char(' ')).toStdString();
  SkinModel read;
  load(before, &read);
  EXPECT_TRUE(read == oldSkin);

  // Cut off during the renames: a member that cannot be replaced (a folder stands in its way)
  // stops the save after the description and the first pictures are in place.
  const QString during = qxtest::freshDir(QStringLiteral("cutduring"));
  ASSERT_TRUE(SkinPackageWriter(oldSkin).SaveSkin(during, true, &error)) << error.toStdString();
  ASSERT_TRUE(QFile::remove(during + QStringLiteral("/pic3.bmp")));
  // The folder has something in it, so a rename cannot simply replace it.
  ASSERT_TRUE(QDir().mkpath(during + QStringLiteral("/pic3.bmp/blocker")));
  // The save gets as far as the renames and fails at pic3.bmp. From here on the journal says which
  // renames are still to be made.
  EXPECT_FALSE(SkinPackageWriter(newSkin).SaveSkin(during, true, &error));
  EXPECT_FALSE(error.isEmpty());
  // The way is cleared; opening the folder finishes the save.
  ASSERT_TRUE(QDir(during + QStringLiteral("/pic3.bmp")).removeRecursively());
  // The same call that dropped the members above now finishes the renames, because this time a
  // journal is present.
  SkinPackageWriter::RemoveLeftovers(during, true);
  EXPECT_TRUE(leftovers(during).isEmpty()) << leftovers(during).join(QLatin1Char(' ')).toStdString();
  load(during, &read);
  // Equal to the new skin in full: the description, the pictures renamed before the stop and those
  // renamed after it.
  EXPECT_TRUE(read == newSkin);
}

// An archive save killed between writing and renaming leaves "<package>.tmp-XXXXXX": the
// next save of that package removes its own old ones and nothing else.
TEST(SkinPackage, ArchiveSaveRemovesItsOwnLeftoverTemporaryFiles) {
  SkinModel m;
  fillFullSkin(m);
  const QString dir = qxtest::freshDir(QStringLiteral("leftover"));
  const QString path = dir + QStringLiteral("/skin.qxs");
  // An hour back, old enough for the writer to take a temporary file as abandoned.
  const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
  // Makes a file in the package's folder. An aged one gets its modification time set back, which
  // is what tells a save that was killed from one still running.
  auto make = [&](const QString &name, bool aged) {
    const QString p = qxtest::writeFile(dir + QLatin1Char('/') + name, "PK half an archive");
    if (aged) {
      QFile f(p);
      EXPECT_TRUE(f.open(QIODevice::ReadWrite));
      EXPECT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
  };
  // A file is removed only if it carries this package's name, then .tmp- and six characters, and
  // is old. The last name has seven characters after the dash and therefore stays.
  const struct {
    const char *name;
    bool aged, removed;
  } cases[] = {
      {"skin.qxs.tmp-Ab12Cd", true, true},    // a save of this package, killed an hour ago
      {"skin.qxs.tmp-Zz99Yy", false, false},  // perhaps another editor saving right now
      {"other.qxs.tmp-Ab12Cd", true, false},  // another package's
      {"skin.qxs.tmp-Ab12Cde", true, false},  // not the pattern
  };
  for (const auto &c : cases) make(QLatin1String(c.name), c.aged);
  QString error;
  ASSERT_TRUE(SkinPackageWriter(m).SaveSkin(path, false, &error)) << error.toStdString();
  // The good save itself must not remove too much: three of the four files have to be there still.
  for (const auto &c : cases)
    EXPECT_EQ(QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(c.name)), !c.removed) << c.name;
}

// Each font cuts its glyphs as the package is read: too few glyphs for its characters is said
// at once; the skin still opens with the font, so the author can mend it.
TEST(SkinPackage, FontWithTooFewGlyphsIsReportedAtReading) {
  const TLng lng = englishLng();
  // The bottom row marks the glyphs: each run of one colour is the width of one. Ten red and ten
  // blue pixels give two glyphs.
  auto strip = std::make_shared<QImage>(20, 6, QImage::Format_RGB32);
  strip->fill(qRgb(250, 250, 250));
  for (int x = 0; x < 20; ++x) strip->setPixel(x, 5, x < 10 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));  // two runs
  // Two characters match the two glyphs and give no message. Four characters for two glyphs give
  // the message with 4 and 2, in that order.
  const struct {
    const char *chars;
    QStringList messages;
  } cases[] = {
      {"01", {}},
      {"0123", {TOptiFont::mismatchMessage(&lng, 4, 2)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chars);
    const QString path = archiveOf(
        {{QStringLiteral("interface.xml"),
          skinXml(" <IMAGE id=\"D\" file=\"d.bmp\">\n  <AREA id=\"All\" pos=\"0,0\" size=\"20,6\"/>\n </IMAGE>\n"
                  " <FONT id=\"Dig\" img=\"D.All\" chars=\"" + QByteArray(c.chars) + "\"/>\n")},
         {QStringLiteral("d.bmp"), bmpOf(strip)}});
    SkinModel m;
    const LoadResult r = SkinPackageReader(m, lng).loadArchive(path);
    // The mismatch is a warning: the package opens in both cases.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_TRUE(m.Fonts[0].Used);
    // The characters are kept as written and not cut down to the number of glyphs.
    EXPECT_EQ(m.Fonts[0].Chars, QLatin1String(c.chars));
  }
}
