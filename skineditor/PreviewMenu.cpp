/*
 * Gives a Qt pop-up menu the look of the skin's menu. Qt calls sizeFromContents for an item's size
 * and drawControl for its painting, and both hand the work to measureMenuItem and drawMenuItem,
 * passing a separator as the caption "-" so that size and drawing agree. The colours and the
 * background strip are references held by the style, so their owner must outlive it. Elements that
 * do not belong to a menu fall through to the base style.
 */
#include "skineditor/PreviewMenu.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace qx::skineditor {

QSize measureMenuItem(const QFontMetrics &fm, const QString &caption) {
  // The text starts 22 pixels in, so 42 leaves 20 free at its right: a caption 60 wide gives 102.
  const int w = fm.horizontalAdvance(caption) + 42;
  if (caption == QLatin1String("-")) return {w, 3};
  return {w, fm.height() + 7};
}

void drawMenuItem(QPainter &p, const QRect &r, const MenuItemLook &item, const std::array<QRgb, 80> &colors,
                  const QImage &bg) {
  const auto c = [&colors](int i) { return QColor(colors[std::size_t(i)]); };
  p.fillRect(r, c(20));
  QColor text = c(21);
  // The strip: the top-left 20 x 20 of the background (padded with nothing), stretched.
  if (!bg.isNull()) {
    QImage strip(20, 20, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
      // The inner block ends this painter before the strip is itself drawn as a source. Where the
      // background is smaller than 20 x 20 the strip stays transparent and colour 20 shows
      // through.
      QPainter sp(&strip);
      sp.drawImage(0, 0, bg, 0, 0, qMin(20, bg.width()), qMin(20, bg.height()));
    }
    p.drawImage(QRect(r.left(), r.top(), 20, r.height()), strip);
  }
  const bool separator = item.caption == QLatin1String("-");
  if (item.selected && item.enabled && !separator) {
    p.setPen(c(23));
    p.setBrush(c(25));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    text = c(24);
  }
  if (!item.picture.isNull()) p.drawImage(r.left() + 2, r.top() + 2, item.picture);
  if (separator) {
    // A QRect built from two points includes both, so an item 3 high gets a single line, in its
    // middle row.
    p.fillRect(QRect(QPoint(r.left() + 20, r.top() + 1), QPoint(r.right(), r.bottom() - 1)), c(26));
    return;
  }
  p.setPen(item.enabled ? text : c(22));
  p.drawText(QRect(r.left() + 22, r.top() + 3, r.width() - 22, r.height() - 3), Qt::AlignLeft | Qt::AlignTop,
             item.caption);
}

QImage menuIcon(const QImage &pics, int n) {
  // Cells run down the columns with a one-pixel gap: n = 7 is column 1, row 2, so x = 17, y = 34.
  const QRect cell(17 * (n / 5), 17 * (n % 5), 16, 16);
  if (pics.isNull() || !pics.rect().contains(cell)) return {};
  QImage icon = pics.copy(cell).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x)
      if ((icon.pixel(x, y) & 0xffffff) == 0x00ff00) icon.setPixel(x, y, 0);
  return icon;
}

void PreviewMenuStyle::drawControl(ControlElement element, const QStyleOption *opt, QPainter *p,
                                   const QWidget *w) const {
  const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
  if (element != CE_MenuItem || !mi) {
    QProxyStyle::drawControl(element, opt, p, w);
    return;
  }
  MenuItemLook item;
  item.caption = mi->menuItemType == QStyleOptionMenuItem::Separator ? QStringLiteral("-") : mi->text;
  item.selected = mi->state & State_Selected;
  item.enabled = mi->state & State_Enabled;
  if (!mi->icon.isNull()) {
    const QList<QSize> sizes = mi->icon.availableSizes();
    if (!sizes.isEmpty()) item.picture = mi->icon.pixmap(sizes.first()).toImage();
  }
  // drawMenuItem leaves its pen and brush set, so the painter's state is put back for whatever Qt
  // draws next.
  p->save();
  drawMenuItem(*p, mi->rect, item, m_colors, m_bg);
  p->restore();
}

void PreviewMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *opt, QPainter *p,
                                     const QWidget *w) const {
  if (element == PE_PanelMenu || element == PE_FrameMenu) {
    p->fillRect(opt->rect, QColor(m_colors[20]));
    return;
  }
  QProxyStyle::drawPrimitive(element, opt, p, w);
}

QSize PreviewMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *opt, const QSize &size,
                                         const QWidget *w) const {
  const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
  if (type != CT_MenuItem || !mi) return QProxyStyle::sizeFromContents(type, opt, size, w);
  const bool sep = mi->menuItemType == QStyleOptionMenuItem::Separator;
  return measureMenuItem(QFontMetrics(mi->font), sep ? QStringLiteral("-") : mi->text);
}

int PreviewMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *opt, const QWidget *w) const {
  switch (metric) {
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, opt, w);
  }
}

}  // namespace qx::skineditor
