// Skin resources: loading a package's description and pictures, area and font lookups, colour
// sets, the value syntax, and the two area painters.
#include "ZipFixture.h"

#include "skin/SkinPackage.h"
#include "skin/SkinResources.h"

using namespace skintest;

namespace {

// A picture whose every pixel tells its own position: red = x, green = y.
QImage PositionImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, y, 100));
  return img;
}

// A 48 x 10 font picture: glyph rows 0-8 hold the glyph index in blue, row 9 is the marker
// row changing colour every 8 pixels over the first 40 columns, then one colour to the edge.
QImage FontImage() {
  QImage img(48, 10, QImage::Format_RGB32);
  for (int x = 0; x < 48; ++x) {
    for (int y = 0; y < 9; ++y) img.setPixel(x, y, qRgb(0, 0, x / 8 * 40));
    const bool odd = x < 40 ? (x / 8) % 2 : true;
    img.setPixel(x, 9, odd ? qRgb(255, 0, 255) : qRgb(0, 255, 0));
  }
  return img;
}

std::map<QString, QByteArray> SkinFiles() {
  std::map<QString, QByteArray> m;
  m["interface.xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SKIN id=\"T\">\n"
      " <IMAGE Id=\"CP\" file=\"main.BMP\">\n"
      "  <AREA id=\"Btn\" pos=\"2,3\" size=\"10,5\"/>\n"
      "  <AREA id=\"Btn.Play\" pos=\"20,1\" size=\"4,4\"/>\n"
      "  <AREA id=\"Bad\" pos=\"x,1\" size=\"4\"/>\n"
      " </IMAGE>\n"
      " <image id=\"Fnt\" file=\"font.bmp\"><area id=\"All\" pos=\"0,0\" size=\"40,10\"/>"
      "<area id=\"Wide\" pos=\"32,0\" size=\"16,10\"/></image>\n"
      " <IMAGE id=\"Color\" file=\"color.bmp\"><AREA id=\"PL\" pos=\"0,0\" size=\"1,12\"/></IMAGE>\n"
      " <IMAGE id=\"cp\" file=\"second.bmp\"><AREA id=\"Only\" pos=\"0,0\" size=\"1,1\"/></IMAGE>\n"
      " <FONT id=\"Digits\" img=\"Fnt.All\" chars=\"01230\"/>\n"
      " <FONT id=\"Edge\" img=\"Fnt.Wide\" chars=\"abc\"/>\n"
      " <FONT id=\"Lost\" img=\"Nope.All\" chars=\"01\"/>\n"
      "</SKIN>\n";
  m["Main.bmp"] = BmpBytes(PositionImage(64, 32));
  m["font.bmp"] = BmpBytes(FontImage());
  QImage color(1, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y) color.setPixel(0, y, qRgb(y, 2 * y, 3 * y));
  m["color.bmp"] = BmpBytes(color);
  m["second.bmp"] = BmpBytes(PositionImage(3, 3));
  return m;
}

// The skin as a folder and as an archive.
struct TLoaded {
  TLoaded() {
    dir = WriteFolder(SkinFiles(), qxtest::freshDir("res") + "/skin");
    std::vector<TZipMember> members;
    for (const auto &[n, d] : SkinFiles()) members.push_back({n.toUtf8(), d});
    zipBytes = MakeZip(members);
  }
  QString dir;
  QByteArray zipBytes;
};

}  // namespace

TEST(SkinResources, ParseSkinPoint) {
  struct TCase {
    const char *Text;
    QPoint Point;
  };
  const TCase cases[] = {{"12,-5", {12, -5}}, {" 7,3", {7, 3}}, {"7, 3", {7, 3}}, {"+4,0", {4, 0}},
                         {"7", {0, 0}},       {"7;3", {0, 0}},  {"a,3", {0, 0}}, {"3,", {0, 0}},
                         {",3", {0, 0}},      {"7 ,3", {0, 0}}, {"1,2,3", {0, 0}},
                         {"99999999999,1", {0, 0}}, {"-2147483648,2147483647", {INT_MIN, INT_MAX}}};
  for (const TCase &c : cases) EXPECT_EQ(ParseSkinPoint(c.Text), c.Point) << c.Text;
}

TEST(SkinResources, FolderAndArchiveLoadTheSamePictures) {
  TLoaded fx;
  TDirStrPack folder(fx.dir);
  QBuffer buf;
  buf.setData(fx.zipBytes);
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack zip(&buf);
  for (TStreamPack *pack : {static_cast<TStreamPack *>(&folder), static_cast<TStreamPack *>(&zip)}) {
    TOptiResource res;
    res.Load(*pack);
    ASSERT_EQ(res.Images().size(), 4u);
    EXPECT_EQ(res.Root()->Name, "SKIN");
    const TOptiImage *cp = res.Images()[0].get();
    EXPECT_EQ(cp->Id, "CP");
    EXPECT_EQ(cp->Bitmap.size(), QSize(64, 32));
    EXPECT_EQ(cp->Bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(cp->Bitmap.pixel(5, 7), qRgb(5, 7, 100));
  }
}

TEST(SkinResources, AreaReferences) {
  TLoaded fx;
  TDirStrPack pack(fx.dir);
  TOptiResource res;
  res.Load(pack);
  const TOptiImage *first = res.Images()[0].get();

  TOptiArea a;
  // "CP" and "cp" name two pictures: the later one wins, so "CP.Btn" is not found there.
  EXPECT_EQ(res.FindImage("CP"), res.Images()[3].get());
  EXPECT_FALSE(res.GetArea("CP.Btn", a));
  EXPECT_TRUE(res.GetArea("cp.only", a));
  EXPECT_EQ(a.Bitmap, &res.Images()[3]->Bitmap);

  ASSERT_TRUE(first->GetArea("btn", a));
  EXPECT_EQ(a.Bitmap, &first->Bitmap);
  EXPECT_EQ(QRect(a.Left, a.Top, a.Width(), a.Height()), QRect(2, 3, 10, 5));
  EXPECT_EQ(a.Right, 12);
  EXPECT_EQ(a.Bottom, 8);
  ASSERT_TRUE(first->GetArea("Btn.Play", a));  // the area id keeps its dots
  EXPECT_EQ(a.Left, 20);
  ASSERT_TRUE(first->GetArea("Bad", a));  // unparsable pairs read as 0,0
  EXPECT_EQ(QRect(a.Left, a.Top, a.Width(), a.Height()), QRect(0, 0, 0, 0));

  // Unresolved references leave the area exactly as it was.
  const TOptiArea before{&first->Bitmap, 1, 2, 3, 4};
  for (const char *ref : {"CPBtn", "Nope.Btn", "Color.Missing", ""}) {
    TOptiArea x = before;
    EXPECT_FALSE(res.GetArea(ref, x)) << ref;
    EXPECT_TRUE(x.Bitmap == before.Bitmap && x.Left == 1 && x.Top == 2 && x.Right == 3 && x.Bottom == 4);
  }

  const QVector<QRgb> colors = res.GetColorSet("color.pl");
  ASSERT_EQ(colors.size(), 12);
  EXPECT_EQ(colors[0], qRgb(0, 0, 0));
  EXPECT_EQ(colors[10], qRgb(10, 20, 30));
  EXPECT_TRUE(res.GetColorSet("Color.OSD").isEmpty());
}

TEST(SkinResources, BitmapFonts) {
  TLoaded fx;
  TDirStrPack pack(fx.dir);
  TOptiResource res;
  res.Load(pack);

  // 40 pixels, marker changing every 8, five characters: widths 8 at offsets 0..32; the
  // repeated "0" keeps its last cell.
  std::unique_ptr<TOptiFont> f = res.GetFont("DIGITS");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->MarkRow, 9);
  EXPECT_EQ(f->Chars, "01230");
  const TOptiFont::TGlyph *one = f->Glyph('1');
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Offset, 8);
  EXPECT_EQ(one->Width, 8);
  EXPECT_EQ(QRect(QPoint(one->SrcLeft, one->SrcTop), QPoint(one->SrcRight - 1, one->SrcBottom - 1)),
            QRect(8, 0, 8, 9));  // the marker row is never part of a glyph
  EXPECT_EQ(f->Glyph('0')->Offset, 32);
  EXPECT_EQ(f->Glyph('3')->Offset, 24);
  EXPECT_EQ(f->Glyph('x'), nullptr);
  EXPECT_EQ(f->TextWidth("10x2"), 24);

  // A run reaching the picture's edge ends there; later characters get one-pixel cells.
  std::unique_ptr<TOptiFont> edge = res.GetFont("Edge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->Glyph('a')->Width, 8);   // 32..39
  EXPECT_EQ(edge->Glyph('b')->Width, 8);   // 40..47, stops at the edge
  EXPECT_EQ(edge->Glyph('c')->Width, 1);
  EXPECT_EQ(edge->Glyph('c')->Offset, 16);

  // An unresolved font area gives a font without a picture; an unknown id no font.
  std::unique_ptr<TOptiFont> lost = res.GetFont("Lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->Bitmap, nullptr);
  EXPECT_EQ(lost->Glyph('0'), nullptr);
  EXPECT_EQ(res.GetFont("Nothing"), nullptr);

  // Drawing: glyph after glyph from the left, each stretched to the rectangle's height.
  QImage canvas(40, 18, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    f->DrawText("1x2", p, QRect(4, 0, 10, 18));  // wider than the rectangle: not clipped
  }
  EXPECT_EQ(canvas.pixel(3, 5), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(4, 0), qRgb(0, 0, 40));
  EXPECT_EQ(canvas.pixel(11, 17), qRgb(0, 0, 40));
  EXPECT_EQ(canvas.pixel(12, 17), qRgb(0, 0, 80));  // "x" took no room
  EXPECT_EQ(canvas.pixel(19, 9), qRgb(0, 0, 80));
  EXPECT_EQ(canvas.pixel(20, 9), qRgb(255, 255, 255));
}

TEST(SkinResources, AreaPainters) {
  QImage src = PositionImage(30, 20);
  TOptiArea area{&src, 5, 5, 15, 15};  // 10 x 10
  QImage canvas(40, 20, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    DrawArea(area, p, QPoint(1, 2));
  }
  EXPECT_EQ(canvas.pixel(1, 2), qRgb(5, 5, 100));
  EXPECT_EQ(canvas.pixel(10, 11), qRgb(14, 14, 100));
  EXPECT_EQ(canvas.pixel(11, 2), qRgb(0, 0, 0));

  // Split (4, 4) into 30 x 10: columns 0-3 and 5-9 keep their size, column 4 fills 21 pixels.
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    DrawAreaNineSlice(area, p, QRect(0, 0, 30, 10), QPoint(4, 4));
  }
  auto srcX = [&](int x) { return qRed(canvas.pixel(x, 0)) - 5; };
  for (int x = 0; x < 4; ++x) EXPECT_EQ(srcX(x), x);
  for (int x = 4; x < 25; ++x) EXPECT_EQ(srcX(x), 4) << x;
  for (int x = 25; x < 30; ++x) EXPECT_EQ(srcX(x), x - 20);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(qGreen(canvas.pixel(0, y)) - 5, y);
  EXPECT_EQ(canvas.pixel(30, 0), qRgb(0, 0, 0));

  // Split (0, 0) stretches column 0 and row 0; a rectangle smaller than the area paints
  // only what fits and never crashes; an area partly outside its picture pads with black.
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    DrawAreaNineSlice(area, p, QRect(0, 0, 20, 12), QPoint(0, 0));
    DrawAreaNineSlice(area, p, QRect(25, 0, 3, 3), QPoint(4, 4));
    TOptiArea outside{&src, 25, 15, 35, 25};
    DrawArea(outside, p, QPoint(30, 10));
    DrawArea(TOptiArea{}, p, QPoint(0, 0));
  }
  EXPECT_EQ(qRed(canvas.pixel(10, 0)) - 5, 0);
  EXPECT_EQ(qRed(canvas.pixel(19, 0)) - 5, 9);
  EXPECT_EQ(qGreen(canvas.pixel(0, 2)) - 5, 0);
  EXPECT_EQ(canvas.pixel(30, 10), qRgb(25, 15, 100));
  EXPECT_EQ(canvas.pixel(36, 16), qRgb(0, 0, 0));
  EXPECT_EQ(AreaImage(TOptiArea{&src, 28, 0, 32, 2}).pixel(3, 1), qRgb(0, 0, 0));
  EXPECT_TRUE(AreaImage(TOptiArea{}).isNull());
}

TEST(SkinResources, LoadFailures) {
  const QString base = qxtest::freshDir("fail");
  auto loadFolder = [](const QString &dir) {
    TDirStrPack pack(dir);
    TOptiResource res;
    res.Load(pack);
  };
  // No description, or one without a root element.
  EXPECT_THROW(loadFolder(WriteFolder({{"Main.bmp", "x"}}, base + "/a")), ESkinError);
  EXPECT_THROW(loadFolder(WriteFolder({{"interface.xml", "<?xml version=\"1.0\"?>"}}, base + "/b")), ESkinError);
  // A picture missing from a folder, or not a picture at all.
  const QByteArray desc = "<SKIN><IMAGE id=\"A\" file=\"a.bmp\"/></SKIN>";
  EXPECT_THROW(loadFolder(WriteFolder({{"interface.xml", desc}}, base + "/c")), ESkinError);
  EXPECT_THROW(loadFolder(WriteFolder({{"interface.xml", desc}, {"a.bmp", "not a picture"}}, base + "/d")),
               ESkinError);
  // A bitmap header declaring a gigantic picture is refused, not allocated.
  QByteArray giant = BmpBytes(PositionImage(2, 2));
  for (int offset : {18, 22}) {
    giant[offset] = '\x00';
    giant[offset + 1] = '\x00';
    giant[offset + 2] = '\x01';  // 65536 x 65536
    giant[offset + 3] = '\x00';
  }
  EXPECT_THROW(loadFolder(WriteFolder({{"interface.xml", desc}, {"a.bmp", giant}}, base + "/g")), ESkinError);
  // A picture outside the package is refused like a missing one.
  qxtest::writeFile(base + "/outside.bmp", BmpBytes(PositionImage(2, 2)));
  EXPECT_THROW(loadFolder(WriteFolder({{"interface.xml", "<SKIN><IMAGE id=\"A\" file=\"../outside.bmp\"/></SKIN>"}},
                                      base + "/e")),
               ESkinError);
  // PNG pictures are read too.
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    PositionImage(4, 4).save(&b, "PNG");
  }
  {
    TDirStrPack pack(WriteFolder({{"interface.xml", desc}, {"a.bmp", png}}, base + "/f"));
    TOptiResource res;
    res.Load(pack);
    EXPECT_EQ(res.FindImage("a")->Bitmap.pixel(3, 2), qRgb(3, 2, 100));
  }
  // In an archive a missing picture is an empty picture, and its areas copy nothing.
  QBuffer buf;
  buf.setData(MakeZip({{"interface.xml", "<SKIN><IMAGE id=\"A\" file=\"a.bmp\"><AREA id=\"x\" pos=\"0,0\" "
                                         "size=\"5,5\"/></IMAGE></SKIN>"}}));
  buf.open(QIODevice::ReadOnly);
  TZIPStrPack zip(&buf);
  TOptiResource res;
  res.Load(zip);
  ASSERT_NE(res.FindImage("A"), nullptr);
  EXPECT_TRUE(res.FindImage("A")->Bitmap.isNull());
  TOptiArea a;
  ASSERT_TRUE(res.GetArea("A.x", a));
  QImage canvas(8, 8, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    DrawArea(a, p, QPoint(0, 0));
    DrawAreaNineSlice(a, p, canvas.rect(), QPoint(1, 1));
  }
  EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 255, 255));

  // A second load replaces the first skin entirely.
  TLoaded fx;
  TDirStrPack good(fx.dir);
  res.Load(good);
  EXPECT_EQ(res.FindImage("A"), nullptr);
  EXPECT_EQ(res.Images().size(), 4u);
  res.Clear();
  EXPECT_EQ(res.Root(), nullptr);
  EXPECT_TRUE(res.Images().empty());
}
