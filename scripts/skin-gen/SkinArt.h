#pragma once
// Drawing primitives of the built-in skin: the palette, the button icons and the two pixel
// fonts. Everything is drawn on whole pixels so the pictures stay crisp at 1x.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace art {

// Palette of the dark theme.
inline const QColor kPanel{0x1b, 0x1e, 0x23};
inline const QColor kPanelLine{0x2b, 0x2f, 0x37};
inline const QColor kShadowLine{0x0c, 0x0d, 0x10};
inline const QColor kInset{0x10, 0x12, 0x15};
inline const QColor kInsetEdge{0x2a, 0x2e, 0x35};
inline const QColor kCaption{0x16, 0x18, 0x1c};
inline const QColor kIcon{0xb4, 0xba, 0xc3};
inline const QColor kIconHover{0xff, 0xff, 0xff};
inline const QColor kIconDisabled{0x4d, 0x52, 0x5a};
inline const QColor kHoverBg{0x2d, 0x32, 0x3a};
inline const QColor kPressBg{0x22, 0x3a, 0x58};
inline const QColor kAccent{0x3d, 0x9b, 0xff};
inline const QColor kAccentLight{0x7c, 0xbc, 0xff};
inline const QColor kGroove{0x34, 0x38, 0x40};
inline const QColor kLabel{0x80, 0x88, 0x94};
inline const QColor kText{0xd7, 0xdb, 0xe0};
inline const QColor kKey{0xff, 0x00, 0xff};  // transparent key of the built-in button picture
inline const QColor kGreen{0x00, 0xff, 0x00};  // transparent colour of menu pictures

// Draws the icon `name` centred in `box` with the given colour; `u` is the icon's nominal
// extent in pixels. Unknown names draw nothing.
void drawIcon(QPainter &p, const QString &name, const QRect &box, int u, const QColor &color);

// A rectangle with its four corner pixels cut off (a crisp rounded rectangle at 1x).
void fillRounded(QPainter &p, const QRect &r, const QColor &color, int radius = 1);

// Pixel fonts. Glyph bitmaps are rows of '0'/'1'; width is the glyph's own width (the cell adds
// one blank column).
struct Glyph {
  char ch;
  int width;
  const char *rows[7];
};
// 5x7 digits with ":", "/" (drawn for ">") and "-" (drawn for "<").
const Glyph *bigGlyph(char ch);
// 3x5 digits with ":".
const Glyph *smallGlyph(char ch);

}  // namespace art
