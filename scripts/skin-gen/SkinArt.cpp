/*
 * Paints small pixel icons and holds two bitmap digit fonts as text patterns. An icon is chosen by
 * name and built from rectangles, polygons, lines and circles placed around the centre of its box,
 * so one description serves several sizes. The fonts are constant tables searched by character,
 * and drawing the glyphs is left to the caller. Nothing is kept between calls.
 */
#include "SkinArt.h"

#include <QPolygonF>
#include <cstring>

namespace art {

namespace {

// Shapes are given relative to the centre pixel (cx, cy). Pixel n covers n to n + 1, so a polygon
// filling pixels -h to h runs from -H to H + 1 and has its middle at 0.5, while a rectangle takes
// the start -h and the width 2 * h + 1.
struct Pen {
  QPainter &p;
  QColor c;
  int cx, cy;
  bool aa;

  void rect(int x, int y, int w, int h) const { p.fillRect(QRect(cx + x, cy + y, w, h), c); }
  void outline(int x, int y, int w, int h) const {
    rect(x, y, w, 1);
    rect(x, y + h - 1, w, 1);
    rect(x, y, 1, h);
    rect(x + w - 1, y, 1, h);
  }
  void poly(std::initializer_list<QPointF> pts) const {
    QPolygonF poly;
    for (const QPointF &pt : pts) poly << QPointF(cx + pt.x(), cy + pt.y());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly);
  }
  void line(int x1, int y1, int x2, int y2) const {
    p.setPen(QPen(c, 1));
    // With antialiasing on, a one-pixel line on whole coordinates would smear over two pixel rows;
    // half a pixel moves it onto the pixel centres.
    const double o = aa ? 0.5 : 0.0;
    p.drawLine(QPointF(cx + x1 + o, cy + y1 + o), QPointF(cx + x2 + o, cy + y2 + o));
  }
  void ring(int r) const {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    const double o = aa ? 0.5 : 0.0;
    p.drawEllipse(QPointF(cx + o, cy + o), r, r);
  }
};

}  // namespace

// Fills row by row with whole-pixel spans, so the edges stay crisp and the corners are cut at 45
// degrees. With height 10 and radius 2, rows 0 and 1 are inset by 2 and 1, rows 8 and 9 by 1 and
// 2. Radius 0 gives a plain rectangle.
void fillRounded(QPainter &p, const QRect &r, const QColor &color, int radius) {
  for (int y = 0; y < r.height(); ++y) {
    int inset = 0;
    if (y < radius) inset = radius - y;
    if (y >= r.height() - radius) inset = y - (r.height() - radius - 1);
    p.fillRect(QRect(r.x() + inset, r.y() + y, r.width() - 2 * inset, 1), color);
  }
}

// The box only supplies the centre; the size comes from u and nothing is clipped to the box. An
// unknown name paints nothing. Save and restore keep the pen and brush changes of the shapes from
// the caller.
void drawIcon(QPainter &p, const QString &name, const QRect &box, int u, const QColor &color) {
  p.save();
  const bool aa = p.testRenderHint(QPainter::Antialiasing);
  const Pen d{p, color, box.x() + box.width() / 2, box.y() + box.height() / 2, aa};
  // The usual extent is -h to h, which is an odd number of pixels: u = 10 and u = 11 both give h =
  // 5 and 11 pixels.
  const int h = u / 2;
  const double H = h;
  if (name == "play") {
    d.poly({{-H + 1.5, -H}, {-H + 1.5, H + 1}, {H + 1, 0.5}});
  } else if (name == "pause") {
    // A third of the width per bar, but at least two pixels. For h = 5 the bars are 3 wide, at
    // -4..-2 and 2..4, with a gap of 3.
    const int w = std::max(2, (2 * h + 1) / 3);
    d.rect(-h + 1, -h, w, 2 * h + 1);
    d.rect(h - w, -h, w, 2 * h + 1);
  } else if (name == "stop") {
    d.rect(-h + 1, -h + 1, 2 * h - 1, 2 * h - 1);
  } else if (name == "prev") {
    d.rect(-h, -h, 2, 2 * h + 1);
    // The tip lies at -H + 2, exactly the right edge of the two-pixel bar, so arrow and bar touch.
    d.poly({{H + 1, -H}, {H + 1, H + 1}, {-H + 2, 0.5}});
  } else if (name == "next") {
    d.rect(h - 1, -h, 2, 2 * h + 1);
    d.poly({{-H, -H}, {-H, H + 1}, {H - 1, 0.5}});
  } else if (name == "open") {
    d.poly({{-H, 1.5}, {H + 1, 1.5}, {0.5, -H}});
    d.rect(-h, h - 1, 2 * h + 1, 2);
  } else if (name == "framestep") {
    // A bar followed by an arrow: the mirror of "next", which ends in a bar.
    d.rect(-h, -h + 1, 2, 2 * h - 1);
    d.poly({{-H + 3, -H + 1}, {-H + 3, H}, {H + 1, 0.5}});
  } else if (name == "speed") {
    d.poly({{-H, -H + 1}, {-H, H}, {0.5, 0.5}});
    d.poly({{0.5, -H + 1}, {0.5, H}, {H + 1, 0.5}});
  } else if (name == "fullscreen") {
    // Arms of length h leave just the middle column and row open between the corners: for h = 5
    // the top edge covers -5..-1 and 1..5.
    const int a = h;
    d.rect(-h, -h, a, 1), d.rect(-h, -h, 1, a);
    d.rect(h - a + 1, -h, a, 1), d.rect(h, -h, 1, a);
    d.rect(-h, h, a, 1), d.rect(-h, h - a + 1, 1, a);
    d.rect(h - a + 1, h, a, 1), d.rect(h, h - a + 1, 1, a);
  } else if (name == "windowed") {
    // The same corners turned inwards, with their bends at 2 pixels from the centre and their arms
    // running out to h.
    const int a = h - 1;
    d.rect(-a - 1, -2, a, 1), d.rect(-2, -a - 1, 1, a);
    d.rect(2, -2, a, 1), d.rect(2, -a - 1, 1, a);
    d.rect(-a - 1, 2, a, 1), d.rect(-2, 2, 1, a);
    d.rect(2, 2, a, 1), d.rect(2, 2, 1, a);
  } else if (name == "original") {
    d.outline(-h, -h + 1, 2 * h + 1, 2 * h - 1);
    d.rect(-h / 2, -h / 2 + 1, h + 1, h - 1);
  } else if (name == "playlist") {
    // Rows are h - 1 apart. From h = 4 they are two pixels thick; at h = 3 the distance is only 2,
    // so they shrink to one pixel to keep a gap.
    for (int y : {-h + 1, 0, h - 1}) {
      d.rect(-h, y - 1 + (h > 3), 2, 2 - (h <= 3));
      d.rect(-h + 3, y - 1 + (h > 3), 2 * h - 2, 2 - (h <= 3));
    }
  } else if (name == "mute" || name == "muted") {
    d.rect(-h, -1, 2, 3);
    d.poly({{-H + 2, -1}, {-0.0, -H + 1}, {-0.0, H}, {-H + 2, 2}});
    // "mute" shows two sound waves and "muted" a cross. Both use fixed offsets that do not grow
    // with u.
    if (name == "mute") {
      d.rect(2, -1, 1, 3);
      d.rect(4, -3, 1, 7);
    } else {
      // Each diagonal is drawn twice, one pixel apart vertically, to make the cross thicker.
      d.line(2, -2, 5, 1);
      d.line(2, 1, 5, -2);
      d.line(2, -1, 5, 2);
      d.line(2, 2, 5, -1);
    }
  } else if (name == "audio") {
    // Three level bars with a pixel of space between them.
    d.rect(-h, -h + 3, 2, 2 * h - 2);
    d.rect(-1, -h, 2, 2 * h + 1);
    d.rect(h - 1, -1, 2, h + 2);
  } else if (name == "video") {
    d.outline(-h, -h + 1, 2 * h + 1, 2 * h - 2);
    d.rect(-2, h, 5, 1);
    d.poly({{-1, -2}, {-1, 3}, {3, 0.5}});
  } else if (name == "screenshot") {
    d.outline(-h, -h + 3, 2 * h + 1, 2 * h - 2);
    d.rect(-2, -h + 1, 5, 2);
    d.ring(h >= 5 ? 2 : 1);
  } else if (name == "subtitles") {
    // A screen with two text lines in its lower half, the upper one in two words.
    d.outline(-h, -h + 1, 2 * h + 1, 2 * h);
    d.rect(-h + 2, h - 4, h - 1, 1);
    // The first word always ends at column 0 and this one starts at 2, which leaves one pixel
    // between them. The minimum keeps a pixel of it when h is 3 or less.
    d.rect(2, h - 4, std::max(1, h - 3), 1);
    d.rect(-h + 2, h - 2, 2 * h - 3, 1);
  } else if (name == "filters") {
    d.poly({{-H, -H}, {H + 1, -H}, {1.5, 0.5}, {1.5, H + 1}, {-0.5, H}, {-0.5, 0.5}});
  } else if (name == "info") {
    d.ring(h);
    d.rect(0, -h + 2, 1, 1);
    d.rect(0, -1, 1, h);
  } else if (name == "prefs") {
    for (int i = 0; i < 3; ++i) {
      const int y = -h + 1 + i * (h - 1);
      d.rect(-h, y, 2 * h + 1, 1);
      const int kx = (i == 0 ? 1 : i == 1 ? -h + 2 : h - 3);
      d.rect(kx - 1, y - 1, 3, 3);
    }
  } else if (name == "repeat" || name == "repeat-on") {
    // Both names give the same shape, so nothing here shows the on state. The top bar stops at
    // column 0, where the arrowhead takes over, and the right side starts one row lower, leaving
    // the loop open.
    d.rect(-h, -h + 2, h + 1, 1);
    d.rect(-h, -h + 2, 1, 2 * h - 3);
    d.rect(-h, h - 1, 2 * h + 1, 1);
    d.rect(h, -h + 3, 1, 2 * h - 3);
    d.poly({{0.5, -H}, {0.5, -H + 5}, {3, -H + 2.5}});
  } else if (name == "add") {
    d.rect(-h, 0, 2 * h + 1, 1);
    d.rect(0, -h, 1, 2 * h + 1);
  } else if (name == "adddir") {
    d.rect(-h, -h + 1, h, 1);
    d.outline(-h, -h + 2, 2 * h + 1, 2 * h - 2);
    d.rect(-2, 1, 5, 1);
    d.rect(0, -1, 1, 5);
  } else if (name == "remove") {
    d.rect(-h, 0, 2 * h + 1, 1);
  } else if (name == "clear" || name == "close") {
    // Whole-pixel diagonals: crisp at 1x, whatever the painter's antialiasing.
    for (int k = -h + 1; k <= h - 1; ++k) {
      d.rect(k, k, 1, 1);
      d.rect(k, -k, 1, 1);
    }
  } else if (name == "up") {
    d.poly({{-H, 2.5}, {H + 1, 2.5}, {0.5, -H + 1.5}});
  } else if (name == "down") {
    // "up" mirrored about the middle of the centre row: y becomes 1 - y, so 2.5 turns into -1.5.
    d.poly({{-H, -1.5}, {H + 1, -1.5}, {0.5, H - 0.5}});
  } else if (name == "shuffle") {
    d.line(-h, h - 1, h - 2, -h + 1);
    d.line(-h, -h + 1, h - 2, h - 1);
    // The heads are centred on the rows where the lines end and reach one pixel above and below
    // the usual -h to h extent.
    d.poly({{H - 2, -H - 1}, {H + 1, -H + 1.5}, {H - 2, -H + 4}});
    d.poly({{H - 2, H - 3}, {H + 1, H - 0.5}, {H - 2, H + 2}});
  } else if (name == "report") {
    d.outline(-h + 1, -h, 2 * h - 1, 2 * h + 1);
    // Every second row carries a line, so larger icons get more of them: h = 5 gives rows -2, 0
    // and 2.
    for (int y = -h + 3; y <= h - 2; y += 2) d.rect(-h + 3, y, 2 * h - 5, 1);
  } else if (name == "marks") {
    d.poly({{-H + 2, -H}, {H - 1, -H}, {H - 1, H + 1}, {0.5, H - 2}, {-H + 2, H + 1}});
  } else if (name == "save") {
    d.outline(-h, -h, 2 * h + 1, 2 * h + 1);
    d.rect(-h + 2, -h, 2 * h - 3, h - 1);
    d.rect(-h + 2, 2, 2 * h - 3, 1);
  } else if (name == "about") {
    d.ring(h);
    d.poly({{-1.5, -2}, {-1.5, 3}, {3, 0.5}});
  } else if (name == "pin" || name == "pin-on") {
    d.rect(-2, -h, 5, 2);
    d.rect(-1, -h + 2, 3, 3);
    d.rect(-3, -h + 5, 7, 1);
    d.rect(0, -h + 6, 1, h);
  } else if (name == "minimize") {
    d.rect(-h + 1, h - 2, 2 * h - 1, 2);
  } else if (name == "maximize") {
    d.outline(-h + 1, -h + 1, 2 * h - 1, 2 * h - 1);
    d.rect(-h + 1, -h + 2, 2 * h - 1, 1);
  } else if (name == "scheduler") {
    d.ring(h);
    // This hand ends on the centre pixel, where the horizontal one begins.
    d.rect(0, -h + 2, 1, h - 1);
    d.rect(0, 0, h - 2, 1);
  }
  p.restore();
}

namespace {

// Each entry has the character, its width and seven rows of that many digits; width and row length
// must change together. The characters are lookup keys, not always the picture: '>' holds a slash
// and '<' a dash.
const Glyph kBig[] = {
    {' ', 3, {"000", "000", "000", "000", "000", "000", "000"}},
    {'0', 5, {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
    {'1', 5, {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
    {'2', 5, {"01110", "10001", "00001", "00110", "01000", "10000", "11111"}},
    {'3', 5, {"11110", "00001", "00001", "01110", "00001", "00001", "11110"}},
    {'4', 5, {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
    {'5', 5, {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
    {'6', 5, {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
    {'7', 5, {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
    {'8', 5, {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
    {'9', 5, {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
    {'>', 5, {"00001", "00010", "00010", "00100", "01000", "01000", "10000"}},
    {':', 1, {"0", "1", "0", "0", "0", "1", "0"}},
    {'<', 3, {"000", "000", "000", "111", "000", "000", "000"}},
};

// The same layout with five rows per glyph, limited to space, digits and colon.
const Glyph kSmall[] = {
    {' ', 2, {"00", "00", "00", "00", "00"}},
    {'0', 3, {"111", "101", "101", "101", "111"}},
    {'1', 3, {"010", "110", "010", "010", "111"}},
    {'2', 3, {"111", "001", "111", "100", "111"}},
    {'3', 3, {"111", "001", "011", "001", "111"}},
    {'4', 3, {"101", "101", "111", "001", "001"}},
    {'5', 3, {"111", "100", "111", "001", "111"}},
    {'6', 3, {"111", "100", "111", "101", "111"}},
    {'7', 3, {"111", "001", "001", "010", "010"}},
    {'8', 3, {"111", "101", "111", "101", "111"}},
    {'9', 3, {"111", "101", "111", "001", "111"}},
    {':', 1, {"0", "1", "0", "1", "0"}},
};

}  // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed. A
// character without an entry, such as a letter, gives null, so callers must check before reading
// the glyph.
const Glyph *bigGlyph(char ch) {
  for (const Glyph &g : kBig)
    if (g.ch == ch) return &g;
  return nullptr;
}

// '<' and '>' exist only in the big font and give null here.
const Glyph *smallGlyph(char ch) {
  for (const Glyph &g : kSmall)
    if (g.ch == ch) return &g;
  return nullptr;
}

}  // namespace art
