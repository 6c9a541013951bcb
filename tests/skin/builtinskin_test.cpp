// The built-in resources: the package skin "DEFNEWSKIN" holds what the player and the skin
// lists expect of it, and the built-in pictures have the sizes and fixed pixels the layout
// reads.
#include "skin/SkinLoader.h"
#include "skin/SkinPackage.h"
#include "skin/SkinResources.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Checks the built-in skin as raw ZIP bytes, as a parsed description and as pictures. For the
// first two, the archive bytes go into a read-only QBuffer that TZIPStrPack reads members from;
// the description test then loads that pack into a TOptiResource and queries images, fonts, colour
// sets, areas and the XML tree. The last test reads single pixels of the button picture and opens
// two Qt resources directly. Each test builds its own objects, so none depends on another having
// run.
TEST(BuiltinSkin, ArchiveMembersAreLocalHeaderReadable) {
  const QByteArray zip = BuiltinSkinArchive();
  ASSERT_GT(zip.size(), 1000);
  // Every member carries its sizes in the local header: no data descriptor (flag bit 3).
  int members = 0;
  // Headers are found by signature rather than by stepping over member sizes, so the same four
  // bytes inside packed data would be counted too. A local header has 30 fixed bytes; the bound
  // keeps the reads at offsets 6 to 9 inside the archive.
  for (int at = zip.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= zip.size();
       at = zip.indexOf("PK\x03\x04", at + 4)) {
    // ZIP fields are little-endian. The uchar casts stop a byte of 0x80 or more from being
    // sign-extended into the high half; bytes 08 00 give 8.
    const auto flags = quint16(uchar(zip[at + 6]) | uchar(zip[at + 7]) << 8);
    const auto method = quint16(uchar(zip[at + 8]) | uchar(zip[at + 9]) << 8);
    EXPECT_EQ(flags & 8, 0);
    // Method 0 is stored and 8 is DEFLATE.
    EXPECT_TRUE(method == 0 || method == 8);
    ++members;
  }
  // Must equal the number of names in the list below, so adding a member to the skin means
  // changing both.
  EXPECT_EQ(members, 10);
  QBuffer buf;
  buf.setData(zip);
  buf.open(QIODevice::ReadOnly);
  // The pack works through a pointer to buf, so buf has to be open already and outlive it.
  TZIPStrPack pack(&buf);
  for (const char *name : {"interface.xml", "about.bmp", "Logo.bmp", "Main.bmp", "title.bmp",
                           "Rclick.bmp", "Color.bmp", "Playlist.bmp", "SkinInfo.txt", "preview.png"})
    EXPECT_FALSE(pack.ReadMember(name).isEmpty()) << name;
  EXPECT_TRUE(pack.ReadMember("SkinInfo.txt").startsWith("SkinTitle="));
  EXPECT_EQ(QImage::fromData(pack.ReadMember("preview.png")).size(), QSize(200, 150));
}

TEST(BuiltinSkin, DescriptionHasTheOutlinedPicturesFontsContainersAndLinks) {
  QBuffer buf;
  buf.setData(BuiltinSkinArchive());
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack pack(&buf);
  TOptiResource res;
  res.Load(pack);
  for (const char *id : {"About", "Logo", "CP", "Cap", "Menu", "Color", "PL"})
    EXPECT_NE(res.FindImage(id), nullptr) << id;
  const auto digits = res.GetFont("Digits");
  ASSERT_TRUE(digits && digits->Bitmap);
  // A character without a glyph gives a null pointer, so each character of the set is looked up on
  // its own.
  for (QChar c : QString(" 0123456789>:<")) EXPECT_NE(digits->Glyph(c), nullptr) << c.toLatin1();
  const auto seek = res.GetFont("SeekDgts");
  ASSERT_TRUE(seek && seek->Bitmap);
  // The exact string matters, leading space and order included; unlike the set tested on "Digits",
  // it has no ">" or "<".
  EXPECT_EQ(seek->Chars, " 0123456789:");

  const struct {
    const char *ref;
    int rows;
  } colours[] = {{"Color.PL", 12}, {"Color.QXCaption", 2}, {"Color.OSD", 4},
                 {"Color.Menu", 7}, {"Color.FOD_TV", 18}, {"Color.SOD_TV", 18}};
  // Compares only the number of entries in each set, not the colours themselves.
  for (const auto &c : colours) EXPECT_EQ(res.GetColorSet(c.ref).size(), c.rows) << c.ref;
  for (const char *ref : {"Menu.BG", "Menu.Pics", "Menu.Checked", "Menu.Bookmark", "Logo.Splash"}) {
    TOptiArea a;
    EXPECT_TRUE(res.GetArea(ref, a)) << ref;
  }
  TOptiArea pics;
  res.GetArea("Menu.Pics", pics);
  // The icons stand in two columns and five rows with one pixel between them: 2 * 16 + 1 = 33 wide
  // and 5 * 16 + 4 = 84 high.
  EXPECT_EQ(pics.Rect().size(), QSize(33, 84)) << "ten 16x16 icons at a 17-pixel pitch";

  TXMLNode *root = res.Root();
  ASSERT_NE(root, nullptr);
  TXMLNode *border = root->FindChild(u"CTLDEF", u"WndBorder");
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->GetAttr(u"bgsplit"), "14,24");
  TOptiArea borderArea;
  // The bg attribute holds an area reference, not a size, so it has to be resolved through the
  // resource first.
  ASSERT_TRUE(res.GetArea(border->GetAttr(u"bg"), borderArea));
  EXPECT_EQ(borderArea.Rect().size(), QSize(29, 52));
  ASSERT_NE(root->FindChild(u"CTLDEF", u"WndAbout"), nullptr);

  // Links of every button, by container (nested ones included).
  const auto links = [&](const char *id) {
    QStringList out;
    // A std::function is used because the lambda calls itself by name. It looks at the children of
    // the node it is given, so a link on the container itself is not collected.
    std::function<void(const TXMLNode &)> walk = [&](const TXMLNode &n) {
      for (const auto &c : n.Children()) {
        if (!c->GetAttr(u"link").isEmpty()) out << c->GetAttr(u"link");
        walk(*c);
      }
    };
    // An unknown container gives an empty list, which then fails the comparison instead of
    // dereferencing null.
    if (TXMLNode *n = root->FindChild(u"CTLDEF", QString::fromLatin1(id))) walk(*n);
    // Sorting makes the comparison independent of the order in the XML, while a link that occurs
    // twice still shows up as a difference.
    out.sort();
    return out;
  };
  auto sorted = [](QStringList l) {
    l.sort();
    return l;
  };
  EXPECT_EQ(links("PListPanel"), sorted({"PList.Play", "PList.AddFiles", "PList.Remove", "PList.Repeat",
                                         "PList.Shuffle", "PList.ShowMarks", "PList.Save"}));
  EXPECT_EQ(links("Caption"), sorted({"App.About", "App.StayOnTop", "App.Minimize", "App.Maximize", "App.Exit"}));
  EXPECT_EQ(links("CtlPanel"),
            sorted({"Window.FullScreen", "App.SuperPlay", "Player.FrameStep", "Player.SpeedPlay",
                    "PlayList.OpenFiles", "PlayList.Prev", "Window.PlayList", "PlayList.Next",
                    "Audio.Mute", "Window.AudioProps", "Window.SubProps", "Window.VideoProps",
                    "Application.Scheduler", "App.Prefs", "Player.Seeker", "Audio.Volume"}));
  // Every area reference of the description resolves.
  std::function<void(const TXMLNode &)> check = [&](const TXMLNode &n) {
    for (const char *attr : {"bg", "bgfill", "thumb", "lotick", "hitick", "img"}) {
      // Nodes lacking the attribute give an empty string and are skipped; only references that are
      // present must resolve.
      const QString ref = n.GetAttr(QString::fromLatin1(attr));
      TOptiArea a;
      if (!ref.isEmpty()) {
        EXPECT_TRUE(res.GetArea(ref, a)) << qPrintable(ref);
      }
    }
    for (const auto &c : n.Children()) check(*c);
  };
  check(*root);
}

TEST(BuiltinSkin, ButtonPictureAndBorderPictures) {
  const QImage pic = BuiltinButtonPicture();
  // These sizes cover every coordinate read below, the largest being x = 786 and y = 121. Reading
  // a pixel outside a QImage gives no usable colour, so the test stops here if the picture is
  // smaller.
  ASSERT_GE(pic.width(), 794);
  ASSERT_GE(pic.height(), 126);
  // The key colour is taken from the picture itself, so the checks hold whatever colour it uses.
  const QRgb key = pic.pixel(771, 121);
  // The built-in seek bar, video and panels must not fall back to the key colour.
  for (const QPoint &p : {QPoint(761, 114), QPoint(761, 107), QPoint(773, 109), QPoint(771, 104),
                          QPoint(762, 104), QPoint(761, 103), QPoint(770, 103)})
    EXPECT_NE(pic.pixel(p), key) << p.x() << "," << p.y();
  int trackPixels = 0;
  for (int x = 727; x < 787; ++x)
    for (int y = 37; y < 54; ++y) trackPixels += pic.pixel(x, y) != key;
  EXPECT_GT(trackPixels, 100) << "volume track drawn";
  EXPECT_EQ(QImage(":/skin/MainBrd").size(), QSize(24, 53));
  EXPECT_FALSE(QImage(":/skin/LogoDefault").isNull());
}

}  // namespace
