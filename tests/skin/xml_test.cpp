// The skin description reader: the subset of XML the skin editor writes, the lenient rules it
// applies to everything else, and its bounds on hostile input.
#include "skin/SkinLoader.h"
#include "skin/SkinLog.h"
#include "skin/SkinPackage.h"
#include "skin/SkinXml.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace {

std::unique_ptr<TXMLTree> Load(const QByteArray &xml) {
  auto tree = std::make_unique<TXMLTree>();
  tree->LoadFromBytes(xml);
  return tree;
}

QStringList ChildNames(const TXMLNode *n) {
  QStringList names;
  for (const auto &c : n->Children()) names << c->Name;
  return names;
}

// The tree as one text: names, attributes and children, in order.
QString Dump(const TXMLNode *n) {
  if (!n) return QStringLiteral("(none)");
  QString out = QLatin1Char('<') + n->Name;
  for (const auto &a : n->Attributes) out += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + a.second + QLatin1Char('"');
  out += QLatin1Char('>');
  for (const auto &c : n->Children()) out += Dump(c.get());
  return out + QStringLiteral("</>");
}

}  // namespace

TEST(SkinXml, ReadsTheDescriptionTheEditorWrites) {
  const QByteArray xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE skin>\n<!-- made by hand > with a bracket -->\n"
      "<SKIN id=\"Night &amp; Day\" preview=\"preview.png\" ver=\"2\">\n"
      " <AUTHOR name=\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\" hp=\"\" comments=\"a\\nb\"/>\n"
      " <IMAGE id=\"CP\" file=\"Main.bmp\">\n"
      "  <AREA id=\"BtnPlay\" pos=\"0,0\" size=\"20,62\"/>\n"
      "  <AREA id=\"Btn.Stop\" pos=\"21,0\" size=\"20,62\"/>\n"
      " </IMAGE>\n"
      " <FONT id=\"Digits\" img=\"CP.Digits\" chars=\" 0123456789&gt;:&lt;\"/>\n"
      " <CTLDEF id=\"CtlPanel\" type=\"Panel\" bg=\"CP.Bg\" size=\"400,99\" bgsplit=\"14,24\">\n"
      "  <CONTROL type=\"Text\" pos=\"10,5\" size=\"80,12\" font=\"Digits\" text=\"{POS}\"/>\n"
      " </CTLDEF>\n"
      "</SKIN>\n<trailing/>";
  auto tree = Load(xml);
  TXMLNode *root = tree->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name, "SKIN");
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_EQ(ChildNames(root), QStringList({"AUTHOR", "IMAGE", "FONT", "CTLDEF"}));
  EXPECT_EQ(root->GetAttr(u"id"), "Night & Day");
  EXPECT_EQ(root->Child(0)->GetAttr(u"name"), QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"));
  EXPECT_EQ(root->Child(0)->GetAttr(u"comments"), "a\\nb");

  TXMLNode *image = root->FindChild(u"image", u"cp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parent, root);
  ASSERT_EQ(image->ChildCount(), 2);  // self-closing AREAs hold no children
  const TXMLNode *area = image->Child(0);
  EXPECT_EQ(area->Attributes.size(), 3);
  EXPECT_EQ(area->ChildCount(), 0);
  EXPECT_EQ(image->FindChild(u"AREA", u"btn.stop"), image->Child(1));
  EXPECT_EQ(root->FindChild(u"FONT", u"digits")->GetAttr(u"chars"), " 0123456789>:<");
  EXPECT_EQ(root->FirstChild(u"ctldef")->Child(0)->GetAttr(u"TEXT"), "{POS}");
  EXPECT_EQ(root->FindChild(u"CTLDEF", u"Caption"), nullptr);
}

TEST(SkinXml, AttributeRules) {
  struct TCase {
    const char *Xml;
    const char *Name;
    const char *Value;
  };
  const TCase cases[] = {
      {"<A id=\"x\"/>", "ID", "x"},
      {"<A id=\"x\"/>", "Id", "x"},
      {"<A Id=\"x\"/>", "id", "x"},
      {"<A v=\"&amp;lt;\"/>", "v", "&lt;"},  // one pass: an escaped "&lt;" stays text
      {"<A v=\"&AMP;&Quot;&apos;&GT;\"/>", "v", "&\"'>"},
      {"<A v=\"&#65;&unknown;\"/>", "v", "&#65;&unknown;"},
      {"<A x='1' y=\"2\"/>", "x", "2"},  // single quotes are not delimiters
      {"<A x='1' y=\"2\"/>", "y", ""},
      {"<A v=\"1\" v=\"2\"/>", "v", "2"},  // the later value, one pair
      {"<A v=\"1\" w=\"open/>", "w", ""},
      {"<A empty=\"\"/>", "empty", ""},
      {"<A spaced = \"yes\"/>", "spaced", "yes"},
      {"<A v=\"a>b\"/>", "v", "a>b"},  // a quoted ">" does not end the tag
      {"<A v=\"1\" w=\"x>y/>", "w", ""},   // an unpaired quote: the tag ends at its ">"
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Xml);
    auto tree = Load(c.Xml);
    ASSERT_NE(tree->Root(), nullptr);
    EXPECT_EQ(tree->Root()->GetAttr(QString::fromLatin1(c.Name)), QString::fromUtf8(c.Value));
  }
  // A quoted ">" keeps the element open for its children; an unpaired quote in a later
  // tag leaves the earlier ones as they were.
  struct TChildCase {
    const char *Xml;
    int Children;
  };
  const TChildCase childCases[] = {
      {"<A v=\"x>y\"><B/></A>", 1},
      {"<A v=\"x>y\"><B w=\"<>\"/><C/></A>", 2},
      {"<A><B/><C w=\"open></C></A>", 2},
  };
  for (const TChildCase &c : childCases) {
    SCOPED_TRACE(c.Xml);
    auto tree = Load(c.Xml);
    ASSERT_NE(tree->Root(), nullptr);
    EXPECT_EQ(tree->Root()->ChildCount(), c.Children);
  }
  auto dup = Load("<A v=\"1\" V=\"2\"/>");
  EXPECT_EQ(dup->Root()->Attributes.size(), 1);
}

TEST(SkinXml, LenientRulesForMalformedInput) {
  // An end tag in another case does not close: it becomes a child with an empty name.
  auto t1 = Load("<A><B></b></A><C/>");
  ASSERT_NE(t1->Root(), nullptr);
  TXMLNode *b = t1->Root()->Child(0);
  EXPECT_EQ(b->Name, "B");
  ASSERT_EQ(b->ChildCount(), 1);
  EXPECT_EQ(b->Child(0)->Name, "");

  // A ">" in the text between tags ends the element's child list early.
  auto t2 = Load("<R><A>x > y<B/></A><C/></R>");
  ASSERT_NE(t2->Root(), nullptr);
  EXPECT_EQ(t2->Root()->Child(0)->ChildCount(), 0);
  EXPECT_EQ(t2->Root()->Child(1)->Name, "B");

  // A missing end tag closes at the end of the input.
  auto t3 = Load("<R><A><B/>");
  ASSERT_NE(t3->Root(), nullptr);
  EXPECT_EQ(t3->Root()->Child(0)->Child(0)->Name, "B");

  // The text between a start tag and the next tag, raw.
  auto t4 = Load("<R>  one &amp; two <A/></R>");
  EXPECT_EQ(t4->Root()->Text, "  one &amp; two ");

  for (const char *none : {"", "no tags at all", "<?xml version=\"1.0\"?>", "<!-- only a comment -->", "<>"}) {
    EXPECT_EQ(Load(none)->Root(), nullptr) << none;
  }
}

TEST(SkinXml, DeepNestingIsCutAndLogged) {
  QStringList log;
  auto previous = SetSkinLogSink([&](const QString &l) { log << l; });
  QByteArray xml;
  for (int i = 0; i < 200000; ++i) xml += "<a>";
  auto tree = Load(xml);
  SetSkinLogSink(previous);
  int depth = 0;
  for (const TXMLNode *n = tree->Root(); n; n = n->ChildCount() ? n->Child(0) : nullptr) ++depth;
  EXPECT_EQ(depth, TXMLTree::MaxDepth);
  EXPECT_EQ(log.size(), 1);
}

TEST(SkinXml, RandomInputNeverBreaksTheReader) {
  std::mt19937 rng(99);
  const char alphabet[] = "<>/!-?\"'= aAbB&;\n";
  for (int round = 0; round < 3000; ++round) {
    QByteArray xml;
    const int n = int(rng() % 300);
    for (int i = 0; i < n; ++i) xml += alphabet[rng() % (sizeof alphabet - 1)];
    auto tree = Load(xml);
    if (tree->Root()) tree->Root()->FindChild(u"a", u"b");
  }
}

TEST(SkinXml, StreamIsReadFromItsPosition) {
  QBuffer buf;
  buf.setData("<X/><R a=\"1\"/>");
  buf.open(QIODevice::ReadOnly);
  buf.seek(4);
  TXMLTree tree;
  tree.LoadFromStream(buf);
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(tree.Root()->Name, "R");
  tree.Clear();
  EXPECT_EQ(tree.Root(), nullptr);
}

TEST(SkinXml, NodeEditing) {
  TXMLNode n(QStringLiteral("CONTROL"));
  n.AddAttr("pos", "1,1");
  n.AddAttr("POS", "2,2");
  n.SetAttr("Pos", "3,3");  // every attribute of that name
  EXPECT_EQ(n.Attributes.size(), 2);
  EXPECT_EQ(n.Attributes[1].second, "3,3");
  n.SetAttr("size", "4,4");
  EXPECT_EQ(n.Attributes.size(), 3);
  EXPECT_TRUE(n.HasAttr(u"SIZE"));
  EXPECT_FALSE(n.HasAttr(u"bg"));
  TXMLNode *child = n.AddChild(std::make_unique<TXMLNode>(QStringLiteral("AREA")));
  EXPECT_EQ(child->Parent, &n);
  n.Clear();
  EXPECT_EQ(n.ChildCount(), 0);
  EXPECT_EQ(n.Attributes.size(), 3);
}

TEST(SkinXml, NamesCompareWithoutAsciiCaseOnly) {
  EXPECT_TRUE(SameSkinName(u"Player.Seeker", u"player.SEEKER"));
  EXPECT_FALSE(SameSkinName(u"\u00C4", u"\u00E4"));
  EXPECT_FALSE(SameSkinName(u"ab", u"abc"));
  EXPECT_TRUE(SameSkinName(QByteArray("INTERFACE.XML"), QByteArray("interface.xml")));
  EXPECT_FALSE(SameSkinName(QByteArray("a@"), QByteArray("a`")));  // 0x40 and 0x60 are not letters
}

// A document type declaration with an internal subset is passed over whole: the subset's
// declarations may hold ">", quotes, comments and processing instructions, and the entities it
// declares are neither defined nor expanded. The built-in skin's description reads the same
// with any of these subsets in front of it.
TEST(SkinXml, DoctypeWithInternalSubsetIsSkipped) {
  QBuffer zip;
  zip.setData(BuiltinSkinArchive());
  zip.open(QIODevice::ReadOnly);
  TZIPStrPack builtin(&zip);
  QByteArray description = builtin.ReadMember(QStringLiteral("interface.xml"));
  ASSERT_FALSE(description.isEmpty());
  if (description.startsWith("\xEF\xBB\xBF")) description.remove(0, 3);
  qsizetype body = 0;
  if (description.startsWith("<?xml")) body = description.indexOf("?>") + 2;
  const QByteArray declaration = description.left(body), rest = description.mid(body);
  const QString expected = Dump(Load(description)->Root());
  ASSERT_TRUE(expected.startsWith(QStringLiteral("<SKIN"))) << expected.left(80).toStdString();

  const char *const subsets[] = {
      "<!DOCTYPE SKIN [\n<!ENTITY name \"a > b\">\n<!ELEMENT SKIN ANY>\n]>",
      "<!DOCTYPE SKIN [<!ENTITY q '\"'><!ATTLIST IMAGE id CDATA #IMPLIED>]>",
      "<!DOCTYPE SKIN SYSTEM \"skin.dtd\" [ <!-- it's ] > here --> <?pi a > b ?> ]>",
      "<!doctype SKIN [<!ENTITY % p \"<!ENTITY x 'y'>\"> %p; ]  >",
      "<!-- before --><!DOCTYPE SKIN [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
      "<!-- after -->",
  };
  for (const char *subset : subsets) {
    SCOPED_TRACE(subset);
    const QByteArray doc = declaration + "\n" + subset + "\n" + rest;
    EXPECT_EQ(Dump(Load(doc)->Root()), expected);
  }
  // An entity reference is not expanded: it stays text.
  auto t = Load("<!DOCTYPE R [<!ENTITY e \"expanded\">]><R v=\"&e;\"/>");
  ASSERT_NE(t->Root(), nullptr);
  EXPECT_EQ(t->Root()->GetAttr(u"v"), "&e;");
  // A subset that never ends leaves no document.
  EXPECT_EQ(Load("<!DOCTYPE R [<!ENTITY e \"x\"> <R/>")->Root(), nullptr);
}
