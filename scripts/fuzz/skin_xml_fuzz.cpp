// libFuzzer target: the skin description reader and the resource lookups built on it. The
// input is the description; every picture it names is the same small bitmap, so arbitrary
// areas, fonts and colour sets are resolved and painted.
#include "skin/SkinPackage.h"
#include "skin/SkinResources.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// The exact name "interface.xml" gets the fuzz input and any other name the bitmap, so no picture
// lookup fails for want of a member.
class TFuzzPack : public TStreamPack {
public:
  explicit TFuzzPack(const QByteArray &desc) : FDesc(desc) {
    // Encoded once per process and then shared by each pack, which spares every run the BMP
    // encoding.
    static const QByteArray bmp = [] {
      QImage img(16, 8, QImage::Format_RGB32);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) img.setPixel(x, y, qRgb(x * 16, y * 32, (x / 3) % 2 ? 255 : 0));
      QByteArray bytes;
      QBuffer b(&bytes);
      b.open(QIODevice::WriteOnly);
      img.save(&b, "BMP");
      return bytes;
    }();
    FBmp = bmp;
  }
  std::unique_ptr<QIODevice> OpenMember(const QString &name) override {
    auto b = std::make_unique<QBuffer>();
    b->setData(name == QStringLiteral("interface.xml") ? FDesc : FBmp);
    b->open(QIODevice::ReadOnly);
    return b;
  }

private:
  QByteArray FDesc, FBmp;
};

void Walk(const TOptiResource &res, const TXMLNode *node, QPainter &p, int depth) {
  for (const QString &attr : {QStringLiteral("img"), QStringLiteral("bg"), QStringLiteral("thumb")}) {
    TOptiArea a;
    // An attribute that resolves to no area is skipped, so the drawing calls below only see areas
    // the resource accepted.
    if (res.GetArea(node->GetAttr(attr), a)) {
      DrawArea(a, p, ParseSkinPoint(node->GetAttr(u"pos")));
      const QPoint size = ParseSkinPoint(node->GetAttr(u"size"));
      // The remainder bounds each side to -199..199, so a huge size cannot stall the run: 1000
      // becomes 0 and 250 becomes 50. Negative sizes stay negative (-250 becomes -50) and reach
      // the drawing code.
      DrawAreaNineSlice(a, p, QRect(QPoint(0, 0), QSize(size.x() % 200, size.y() % 200)),
                        ParseSkinPoint(node->GetAttr(u"bgsplit")));
      res.GetColorSet(node->GetAttr(attr));
    }
  }
  if (std::unique_ptr<TOptiFont> f = res.GetFont(node->GetAttr(u"font"))) f->DrawText(node->GetAttr(u"text"), p, QRect(0, 0, 50, 10));
  for (const auto &c : node->Children()) Walk(res, c.get(), p, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray desc(reinterpret_cast<const char *>(data), qsizetype(size));
  TXMLTree tree;
  tree.LoadFromBytes(desc);
  TFuzzPack pack(desc);
  TOptiResource res;
  try {
    res.Load(pack);
  } catch (const ESkinError &) {
    return 0;
  }
  QImage canvas(64, 64, QImage::Format_RGB32);
  // Declared after the canvas so that it is destroyed first; a painter must end before its image
  // goes.
  QPainter p(&canvas);
  Walk(res, res.Root(), p, 0);
  return 0;
}
