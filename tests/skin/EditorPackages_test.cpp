// What the skin editor writes, the player reads: every member of an editor-written package,
// as an archive and as a folder, comes back byte for byte through the player's own readers,
// its description parses to the same elements and attributes, and the builder builds from it.
#include "skin/OptiBuilder.h"
#include "skin/SkinPackage.h"
#include "skin/SkinXml.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/SkinPackageReader.h"
#include "skineditor/SkinPackageWriter.h"
#include "skin/ZipWriter.h"
#include "SkinFixture.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// Element names and attributes of a tree, in document order, as read by pugixml.
void flattenPugi(const pugi::xml_node &node, QStringList &out) {
  // Lists elements in pre-order, one line each with the attributes after the name, so `<A
  // x="1"><B/></A>` below `node` gives "A x=1" and then "B". `node` itself is not listed.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    // Text, comments and other non-element nodes are passed over, here and in the walk below, so
    // that both lists hold elements only.
    if (c.type() != pugi::node_element) continue;
    QString line = QString::fromUtf8(c.name());
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    out << line;
    flattenPugi(c, out);
  }
}

// Walks both trees in step: names of elements and values of attributes come from the player's
// tree, while `shape` only says which attributes to ask for. The lines must be formatted exactly
// as in flattenPugi, since the two lists are compared as text.
void flattenOurs(const TXMLNode *node, const pugi::xml_node &shape, QStringList &out) {
  // Attribute order follows the file; the pugixml walk gives the names to ask for.
  pugi::xml_node s = shape.first_child();
  // The player's child count drives the loop. If `shape` runs out first, `s` becomes a null
  // pugixml node, which has no attributes or siblings, so the extra child still adds a line with
  // its bare name and the lists differ.
  for (int i = 0; i < node->ChildCount(); ++i, s = s.next_sibling()) {
    while (s && s.type() != pugi::node_element) s = s.next_sibling();
    const TXMLNode *c = node->Child(i);
    QString line = c->Name;
    for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
      line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(a.name()), c->GetAttr(QString::fromUtf8(a.name())));
    out << line;
    flattenOurs(c, s, out);
  }
}

TEST(EditorPackages, PlayerReadsEveryMemberAndAttribute) {
  qx::skineditor::SkinModel model;
  skinfixture::fillFullSkin(model);
  const qx::skineditor::SkinPackageWriter writer(model);
  // The members built in memory are the reference; both saved forms below come from the same
  // writer and are compared with these bytes.
  std::vector<std::pair<QString, QByteArray>> members;
  QString error;
  ASSERT_TRUE(writer.buildMembers(&members, &error)) << error.toStdString();

  const QString dir = qxtest::freshDir("editor-pkg");
  const QString archive = dir + "/full.qxs";
  const QString folder = dir + "/full";
  QDir().mkpath(folder);
  // The second argument picks the form: false writes a single archive, true writes into the folder
  // created above.
  ASSERT_TRUE(writer.SaveSkin(archive, false, &error)) << error.toStdString();
  ASSERT_TRUE(writer.SaveSkin(folder, true, &error)) << error.toStdString();

  auto file = std::make_unique<QFile>(archive);
  // The zip reader takes the file over, so `file` must not be used after this line.
  TZIPStrPack zip(std::move(file));
  TDirStrPack dirPack(folder);
  // The casts give both readers one type, which the braced list needs, and every check below then
  // runs through the common interface.
  for (TStreamPack *pack : {static_cast<TStreamPack *>(&zip), static_cast<TStreamPack *>(&dirPack)}) {
    for (const auto &[name, bytes] : members) {
      EXPECT_EQ(pack->ReadMember(name), bytes) << name.toStdString();
      // Members must also be found by an upper-case name, in the folder as well, even where the
      // file system tells letter case apart.
      EXPECT_EQ(pack->ReadMember(name.toUpper()), bytes) << "case-blind " << name.toStdString();
    }
    const QByteArray xml = pack->ReadMember("interface.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    TXMLTree tree;
    tree.LoadFromBytes(xml);
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Root()->Name.toUpper(), "SKIN");
    QStringList expected, got;
    // Both walks start below the root element, whose name is checked on its own just above.
    flattenPugi(doc.document_element(), expected);
    flattenOurs(tree.Root(), doc.document_element(), got);
    EXPECT_EQ(got, expected);
  }
}

TEST(EditorPackages, BuilderBuildsAnEditorSkin) {
  qx::skineditor::SkinModel model;
  skinfixture::fillFullSkin(model);
  const QString archive = qxtest::freshDir("editor-pkg") + "/built.qxs";
  QString error;
  ASSERT_TRUE(qx::skineditor::SkinPackageWriter(model).SaveSkin(archive, false, &error));
  TOptiBuilder builder;
  ASSERT_NO_THROW(builder.Load(archive));
  QWidget host;
  for (const char *id : {"CtlPanel", "Caption", "PListPanel"}) {
    // Declared outside the macro so that the result outlives the no-throw check. If the build
    // throws, it stays null and the next check reports that too. It is released at the end of each
    // round, before `host` goes.
    std::unique_ptr<TOptiWrapper> built;
    EXPECT_NO_THROW(built = builder.BuildCtlDef(QString::fromLatin1(id), &host)) << id;
    EXPECT_NE(built, nullptr) << id;
  }
  EXPECT_FALSE(builder.GetBitmap("IMG2.Area.20").isNull());
}

}  // namespace

namespace {

// Two pictures of one id (letter case aside): the editor cuts every area from the picture the
// player cuts it from, the last one, whose own areas alone count.
TEST(EditorPackages, PicturesOfOneIdAreCutFromThePictureThePlayerUses) {
  // Red follows x, green follows y and blue follows the seed, so a cut from the wrong place or the
  // wrong picture changes the pixels. No channel overflows: the largest red is 7 * 30 + 2 = 212.
  auto bmp = [](int seed) {
    QImage pic(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pic.setPixel(x, y, qRgb(x * 30 + seed, y * 30, seed * 50));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    pic.save(&b, "BMP");
    return out;
  };
  TZipWriter z;
  // The ids differ in letter case only. Area X is in both pictures at different places, and
  // OnlyFirst is in the first alone. X cut from a.bmp starts with the colour (1, 0, 50), and from
  // b.bmp at 2,3 with (62, 90, 100).
  z.Add("interface.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKIN id=\"t\" preview=\"\" ver=\"1\">\n"
        " <AUTHOR name=\"a\" hp=\"\" comments=\"\"/>\n"
        " <IMAGE id=\"Bg\" file=\"a.bmp\"><AREA id=\"X\" pos=\"0,0\" size=\"4,4\"/>"
        "<AREA id=\"OnlyFirst\" pos=\"0,0\" size=\"2,2\"/></IMAGE>\n"
        " <IMAGE id=\"BG\" file=\"b.bmp\"><AREA id=\"X\" pos=\"2,3\" size=\"4,4\"/></IMAGE>\n"
        "</SKIN>\n");
  z.Add("a.bmp", bmp(1));
  z.Add("b.bmp", bmp(2));
  const QString package = qxtest::writeFile(qxtest::freshDir("twin-pictures") + "/twins.qxs", z.Finish());

  TOptiBuilder player;
  player.Load(package);
  qx::skineditor::SkinModel model;
  ASSERT_TRUE(qx::skineditor::SkinPackageReader(model, skinfixture::englishLng()).loadArchive(package).ok);
  for (const char *ref : {"Bg.X", "bg.x", "BG.OnlyFirst"}) {
    SCOPED_TRACE(ref);
    QString image, area;
    qx::skineditor::SkinPackageReader::SplitImageArea(QString::fromLatin1(ref), &image, &area);
    QImage editor;
    // `editor` starts out null and must still be null afterwards when the area is one the player
    // does not find.
    qx::skineditor::CopyAreaToBitmap(model, &editor, image, area);
    TOptiArea played;
    // Without an area in the player there is no cut to compare, so the only demand is that the
    // editor has none either.
    if (!player.Resource().GetArea(QString::fromLatin1(ref), played)) {
      EXPECT_TRUE(editor.isNull()) << "the editor shows an area the player does not have";
      continue;
    }
    const QImage cut = player.GetBitmap(QString::fromLatin1(ref));
    // Sizes must agree before the loop, because it reads both images by the coordinates of `cut`.
    ASSERT_EQ(editor.size(), cut.size());
    for (int y = 0; y < cut.height(); ++y)
      for (int x = 0; x < cut.width(); ++x) EXPECT_EQ(editor.pixel(x, y), cut.pixel(x, y)) << x << "," << y;
  }
}

}  // namespace
