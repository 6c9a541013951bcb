#pragma once
// The imitation of the player's context menu on the preview: a real pop-up menu whose items
// are measured and drawn in the skin's menu colours (Colors[20..26]) with its background strip
// and icons. The drawing rules are pure functions so they can be checked on an image; the
// style applies them to the menu. GUI thread only.
#include <QImage>
#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <array>

class QFontMetrics;
class QMenu;
class QPainter;

namespace qx::skineditor {

// One item as the draw rule sees it.
struct MenuItemLook {
  QString caption;  // "-" for a separator
  QImage picture;   // drawn at left + 2, top + 2 when not empty
  bool selected = false;
  bool enabled = true;
};

// Width: the caption's width + 42; height: 3 for a separator, else the text height + 7.
QSize measureMenuItem(const QFontMetrics &fm, const QString &caption);
// Draws one item over `r` with the menu colours `colors` (indices 20 to 26 are used) and the
// background strip `bg` (cut or padded to 20 x 20, stretched over the left 20 pixels).
void drawMenuItem(QPainter &p, const QRect &r, const MenuItemLook &item, const std::array<QRgb, 80> &colors,
                  const QImage &bg);
// Icon `n` of the menu icon picture: 16 x 16 at x = 17 * (n / 5), y = 17 * (n % 5), with pure
// green made transparent. Empty when the cell lies outside the picture.
QImage menuIcon(const QImage &pics, int n);

// Draws the menus it is set on with the rules above; the colours and strip are read at each
// paint from the owner's arrays, so a rebuilt preview shows at the next showing.
class PreviewMenuStyle : public QProxyStyle {
 public:
  PreviewMenuStyle(const std::array<QRgb, 80> &colors, const QImage &bg) : m_colors(colors), m_bg(bg) {}
  void drawControl(ControlElement element, const QStyleOption *opt, QPainter *p,
                   const QWidget *w = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption *opt, QPainter *p,
                     const QWidget *w = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption *opt, const QSize &size,
                         const QWidget *w = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption *opt = nullptr, const QWidget *w = nullptr) const override;

 private:
  const std::array<QRgb, 80> &m_colors;
  const QImage &m_bg;
};

}  // namespace qx::skineditor
