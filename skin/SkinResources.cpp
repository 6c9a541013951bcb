/*
 * Turns a skin package into an element tree with decoded pictures, and serves areas, fonts and
 * colour sets from them. Load fills the tree first and then one picture per IMAGE element; each
 * lookup resolves a reference to a picture and reads the position and size from the tree on
 * demand. Areas and fonts carry raw pointers to the pictures, so they hold only until the next
 * Load or Clear. The drawing routines first cut an area to its picture, so areas reaching outside
 * are harmless to paint.
 */
#include "skin/SkinResources.h"

#include "skin/SkinPackage.h"

#include <QBuffer>

#include <algorithm>
#include <climits>

namespace {

// A signed decimal integer with optional leading blanks; false when the text is anything else.
bool ParseSkinInt(QStringView s, int &value) {
  qsizetype i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  // Refuses an empty text and a sign standing alone.
  if (i >= s.size()) return false;
  qint64 v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Tested after every digit, so v cannot overflow 64 bits. 2147483648 itself passes here
    // because it is valid after a minus sign; the check below refuses it when positive.
    if (v > 2147483648ll) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647ll) return false;
  value = int(v);
  return true;
}

// The part of `area` that lies inside its picture, and where that part sits in the area.
// Pixels of an area outside its picture are never drawn.
struct TAreaSource {
  const QImage *Image = nullptr;
  QRect Rect;     // in the picture
  QPoint Offset;  // of Rect's top-left corner from the area's
};

// Example: a 10 wide area with Left -2 gives a Rect starting at 0, 8 wide, and an Offset of (2,
// 0), so the visible pixels keep their place when drawn. Image stays null when nothing is visible.
TAreaSource AreaSource(const TOptiArea &area) {
  TAreaSource s;
  if (area.IsEmpty()) return s;
  const QRect r = area.Rect() & area.Bitmap->rect();
  if (r.isEmpty()) return s;
  s.Image = area.Bitmap;
  s.Rect = r;
  s.Offset = r.topLeft() - QPoint(area.Left, area.Top);
  return s;
}

}  // namespace

QPoint ParseSkinPoint(const QString &text) {
  const qsizetype comma = text.indexOf(u',');
  if (comma < 0) return {0, 0};
  int x = 0, y = 0;
  // One bad part voids the whole pair: "5,x" gives (0, 0), not (5, 0). Trailing blanks count as
  // bad.
  if (!ParseSkinInt(QStringView(text).left(comma), x) || !ParseSkinInt(QStringView(text).mid(comma + 1), y))
    return {0, 0};
  return {x, y};
}

// ---- TOptiImage -----------------------------------------------------------------------------
bool TOptiImage::GetArea(const QString &areaId, TOptiArea &area) const {
  if (!Node) return false;
  const TXMLNode *a = Node->FindChild(u"AREA", areaId);
  if (!a) return false;
  const QPoint pos = ParseSkinPoint(a->GetAttr(u"pos"));
  const QPoint size = ParseSkinPoint(a->GetAttr(u"size"));
  area.Bitmap = &Bitmap;
  area.Left = pos.x();
  area.Top = pos.y();
  // Added in 64 bits and clamped, because two valid ints from the description can overflow an int.
  area.Right = int(std::clamp<qint64>(qint64(pos.x()) + size.x(), INT_MIN, INT_MAX));
  area.Bottom = int(std::clamp<qint64>(qint64(pos.y()) + size.y(), INT_MIN, INT_MAX));
  return true;
}

// ---- TOptiFont ------------------------------------------------------------------------------
void TOptiFont::Load(const TXMLNode &node, const TOptiArea &area) {
  Chars = node.GetAttr(u"chars");
  Bitmap = area.Bitmap;
  AreaLeft = area.Left;
  AreaTop = area.Top;
  AreaRight = area.Right;
  AreaBottom = area.Bottom;
  // An area 10 rows high has its marker in row 9 and glyph pixels in rows 0 to 8. An empty area
  // gives -1 and the font stays without glyphs.
  MarkRow = AreaBottom - AreaTop - 1;
  FLatin.fill(TGlyph{});
  FOther.clear();
  if (!Bitmap || Bitmap->isNull() || MarkRow < 0) return;

  const int row = AreaTop + MarkRow;
  // A pixel outside the picture differs from every colour, itself included.
  auto inside = [&](int x) { return x >= 0 && x < Bitmap->width() && row >= 0 && row < Bitmap->height(); };
  auto pixel = [&](int x) { return Bitmap->pixel(x, row) | 0xFF000000u; };
  bool markerValid = inside(AreaLeft);
  QRgb marker = markerValid ? pixel(AreaLeft) : 0;
  int x = 0;
  for (const QChar ch : std::as_const(Chars)) {
    // Example: for "xy" over marker colours A A A B B and then another colour, x gets offset 0 and
    // width 3, y offset 3 and width 2. Every character takes at least one column, even when the
    // marker row has run out.
    int width = 1;
    while (markerValid && inside(AreaLeft + x + width) && pixel(AreaLeft + x + width) == marker) ++width;
    TGlyph g;
    g.Offset = x;
    g.Width = width;
    g.SrcLeft = AreaLeft + x;
    g.SrcTop = AreaTop;
    g.SrcRight = AreaLeft + x + width;
    g.SrcBottom = AreaBottom - 1;
    if (ch.unicode() < 256) {
      FLatin[ch.unicode()] = g;
    } else {
      auto it = std::find_if(FOther.begin(), FOther.end(), [&](const auto &p) { return p.first == ch.unicode(); });
      if (it != FOther.end())
        it->second = g;
      else
        FOther.emplace_back(ch.unicode(), g);
    }
    // The pixel that ended this run is the marker of the next glyph. Once it lies outside the
    // picture, the remaining characters get width 1.
    markerValid = inside(AreaLeft + x + width);
    if (markerValid) marker = pixel(AreaLeft + x + width);
    x += width;
  }
}

const TOptiFont::TGlyph *TOptiFont::Glyph(QChar c) const {
  const TGlyph *g = nullptr;
  if (c.unicode() < 256) {
    g = &FLatin[c.unicode()];
  } else {
    for (const auto &p : FOther)
      if (p.first == c.unicode()) g = &p.second;
  }
  // Width 0 is the mark of an unused slot in the Latin table, so callers can rely on a positive
  // width.
  return (g && g->Width > 0) ? g : nullptr;
}

int TOptiFont::TextWidth(const QString &text) const {
  int w = 0;
  for (const QChar c : text)
    if (const TGlyph *g = Glyph(c)) w += g->Width;
  return w;
}

void TOptiFont::DrawText(const QString &text, QPainter &painter, const QRect &rect) const {
  if (!Bitmap || Bitmap->isNull()) return;
  int x = 0;
  for (const QChar c : text) {
    const TGlyph *g = Glyph(c);
    if (!g) continue;
    const TAreaSource src = AreaSource(TOptiArea{Bitmap, g->SrcLeft, g->SrcTop, g->SrcRight, g->SrcBottom});
    // A glyph lying partly outside the picture is left out rather than drawn distorted, but x
    // still advances by its width, which keeps the drawn text in step with TextWidth.
    if (src.Image && rect.height() > 0 && src.Rect.size() == QSize(g->Width, g->SrcBottom - g->SrcTop))
      painter.drawImage(QRect(rect.left() + x, rect.top(), g->Width, rect.height()), *src.Image, src.Rect);
    x += g->Width;
  }
}

// ---- TOptiResource --------------------------------------------------------------------------
void TOptiResource::Clear() {
  FImages.clear();
  FTree.Clear();
}

void TOptiResource::Load(TStreamPack &pack) {
  // Pictures of a previous skin point into the old tree: they go with it.
  Clear();
  // A member over the package's size limit is told as such: the user can act on it.
  const auto refuseTooLarge = [&pack](const QString &name) {
    if (const qint64 limit = pack.MemberTooLarge(name))
      throw ESkinError(QStringLiteral("The skin's \"%1\" is over the limit of %2 bytes").arg(name).arg(limit),
                       ESkinError::Fault::TooLarge, name, limit);
  };
  std::unique_ptr<QIODevice> desc = pack.OpenMember(QStringLiteral("interface.xml"));
  // Must come before the null test: a folder gives no stream for an oversized file, which would
  // otherwise be reported as missing.
  refuseTooLarge(QStringLiteral("interface.xml"));
  if (!desc) throw ESkinError(QStringLiteral("The skin has no interface.xml"));
  if (pack.MemberDamaged(QStringLiteral("interface.xml")))
    throw ESkinError(QStringLiteral("The skin's interface.xml is damaged"));
  FTree.LoadFromStream(*desc);
  desc.reset();
  TXMLNode *root = FTree.Root();
  if (!root) throw ESkinError(QStringLiteral("The skin description has no root element"));

  constexpr qint64 MaxPictureBytes = 64ll << 20;
  for (const auto &child : root->Children()) {
    if (!SameSkinName(child->Name, u"IMAGE")) continue;
    const QString file = child->GetAttr(u"file");
    std::unique_ptr<QIODevice> member = pack.OpenMember(file);
    refuseTooLarge(file);
    if (!member) throw ESkinError(QStringLiteral("The skin picture \"%1\" cannot be opened").arg(file));
    // A member that exists but cannot be extracted is a damaged skin, not an empty picture.
    if (pack.MemberDamaged(file))
      throw ESkinError(QStringLiteral("The skin picture \"%1\" is damaged").arg(file));
    const QByteArray data = ReadBounded(*member, MaxPictureBytes);
    member.reset();
    auto image = std::make_unique<TOptiImage>();
    // An empty member keeps its entry with a null picture, so its areas still resolve but paint
    // nothing.
    if (!data.isEmpty()) {
      QImage picture;
      if (!picture.loadFromData(data, "BMP") && !picture.loadFromData(data))
        throw ESkinError(QStringLiteral("The skin picture \"%1\" is not a readable picture").arg(file));
      // One pixel format for all pictures; transparency in the source file is dropped.
      image->Bitmap = picture.convertToFormat(QImage::Format_RGB32);
    }
    image->Id = child->GetAttr(u"Id");
    // Points into FTree, so the picture and the tree have to be cleared together.
    image->Node = child.get();
    // Each picture is its own heap object, so growth of the vector does not move the Bitmap that
    // areas point to.
    FImages.push_back(std::move(image));
  }
}

TOptiImage *TOptiResource::FindImage(const QString &id) const {
  // Searched from the back so that the later of two pictures with the same identifier wins.
  for (auto it = FImages.rbegin(); it != FImages.rend(); ++it)
    if (SameSkinName((*it)->Id, id)) return it->get();
  return nullptr;
}

bool TOptiResource::GetArea(const QString &ref, TOptiArea &area) const {
  const qsizetype dot = ref.indexOf(u'.');
  if (dot < 0) return false;
  const TOptiImage *image = FindImage(ref.left(dot));
  // "CP.a.b" looks for area "a.b" in picture "CP".
  return image && image->GetArea(ref.mid(dot + 1), area);
}

std::unique_ptr<TOptiFont> TOptiResource::GetFont(const QString &id) const {
  const TXMLNode *root = FTree.Root();
  const TXMLNode *node = root ? root->FindChild(u"FONT", id) : nullptr;
  if (!node) return nullptr;
  TOptiArea area;
  // The result may be ignored: on failure the area keeps its null Bitmap, and the font loads
  // without glyphs.
  GetArea(node->GetAttr(u"img"), area);
  auto font = std::make_unique<TOptiFont>();
  font->Load(*node, area);
  return font;
}

QVector<QRgb> TOptiResource::GetColorSet(const QString &ref) const {
  QVector<QRgb> colors;
  TOptiArea area;
  if (!GetArea(ref, area) || !area.Bitmap) return colors;
  const QImage &img = *area.Bitmap;
  for (int y = area.Top; y < area.Bottom; ++y) {
    // Stops at the first row outside the picture instead of skipping it, so index i in the result
    // is still row i of the area.
    if (area.Left < 0 || area.Left >= img.width() || y < 0 || y >= img.height()) break;
    colors.append(img.pixel(area.Left, y) | 0xFF000000u);
  }
  return colors;
}

// ---- drawing --------------------------------------------------------------------------------
QImage AreaImage(const TOptiArea &area) {
  // An area larger than any sane picture is refused rather than allocated.
  constexpr qint64 MaxPixels = 1ll << 26;
  // Multiplied in 64 bits, since the product of two int sides can overflow an int.
  if (area.IsEmpty() || qint64(area.Width()) * area.Height() > MaxPixels) return {};
  QImage copy = area.Bitmap->copy(area.Rect());
  return copy.format() == QImage::Format_RGB32 ? copy : copy.convertToFormat(QImage::Format_RGB32);
}

void DrawArea(const TOptiArea &area, QPainter &painter, const QPoint &at) {
  const TAreaSource src = AreaSource(area);
  if (src.Image) painter.drawImage(at + src.Offset, *src.Image, src.Rect);
}

void DrawAreaNineSlice(const TOptiArea &area, QPainter &painter, const QRect &rect, const QPoint &split) {
  // An area reaching outside its picture is cut to the picture first.
  const TAreaSource src = AreaSource(area);
  if (!src.Image) return;
  const int w = src.Rect.width(), h = src.Rect.height();
  // The split is given relative to the whole area, so it is shifted by what was cut off and then
  // kept within the visible part.
  const int sx = std::clamp(split.x() - src.Offset.x(), 0, w - 1);
  const int sy = std::clamp(split.y() - src.Offset.y(), 0, h - 1);
  const int l = src.Rect.left(), t = src.Rect.top();
  const int srcX[4] = {l, l + sx, l + sx + 1, l + w};
  const int srcY[4] = {t, t + sy, t + sy + 1, t + h};
  const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
  // Example: a 10 wide area split at 4 and drawn into a rect from 0 to 30 has source edges 0, 4,
  // 5, 10 and target edges 0, 4, 25, 30. Column 4 is stretched over 21 pixels, while the 4 left
  // and 5 right columns keep their size.
  const int dstX[4] = {rect.left(), rect.left() + sx, right - (w - sx - 1), right};
  const int dstY[4] = {rect.top(), rect.top() + sy, bottom - (h - sy - 1), bottom};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const QRect s(srcX[c], srcY[r], srcX[c + 1] - srcX[c], srcY[r + 1] - srcY[r]);
      const QRect d(dstX[c], dstY[r], dstX[c + 1] - dstX[c], dstY[r + 1] - dstY[r]);
      // In a rect only 6 wide the same area has target edges 0, 4, 1, 6: the middle is negative
      // and skipped, and the right part, drawn later, covers some of the left.
      if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0) continue;
      painter.drawImage(d, *src.Image, s);
    }
}
