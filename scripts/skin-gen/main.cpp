// Draws the built-in skin of the player into a resources folder:
//   skin/DEFNEWSKIN.qxs   the built-in package skin (ZIP: interface.xml, BMP pictures,
//                         SkinInfo.txt, preview.png)
//   skin/DefaultSkin.bmp  the built-in button picture (button columns, volume track, colours)
//   skin/MainBrd.bmp      the program's own window border (grey, tinted at run time)
//   skin/LogoDefault.png  the video panel's own logo
//   skin/Scroll.bmp       the large-type lists' scroll bar (5 columns of 15, 2 rows of 17)
//   Logo/QX.png           the picture of the "Logo" folder beside the program
//   skin.qrc              the resource list compiled into the player
// Usage: qx_skin_gen <resources folder>
#include "SkinArt.h"
#include "skin/ZipWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace art;

namespace {

// The conversion drops any alpha channel, so the pictures mark transparency with key colours
// instead.
QByteArray bmpBytes(const QImage &img) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.convertToFormat(QImage::Format_RGB888).save(&buf, "BMP");
  return out;
}

QByteArray pngBytes(const QImage &img) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

// Creates missing parent folders and replaces an existing file. A failed open or a short write is
// reported on stderr and returned as false, so the caller can still go on with its other files.
bool writeFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Shelf packer: areas of one picture, one pixel apart.
struct Atlas {
  // The id is the prefix of area references in the XML, as in "CP.Bg"; the file name is used both
  // in the XML and in the archive, so the two agree.
  QString id;
  QString file;
  QImage img;
  // The cursor (x, y) is where the next area goes; rowH is the tallest area on the current shelf
  // and decides where the next shelf starts.
  int x = 0, y = 0, rowH = 0, maxW;
  int usedW = 0, usedH = 0;
  std::vector<std::pair<QString, QRect>> areas;

  Atlas(const QString &imageId, const QString &fileName, int width)
      : id(imageId), file(fileName), img(width, 1024, QImage::Format_RGB32), maxW(width) {
    img.fill(Qt::black);
  }
  // Places the area at the cursor, or on a new shelf when it would cross maxW. In the 256-wide
  // control panel picture, PosBg (120 wide) arrives with x at 154; 274 is too much, so it moves to
  // x 0, y 59, just under the 58-pixel-high Bg. Neither an area wider than maxW nor one below row
  // 1024 is caught here, so callers must keep within both.
  QRect alloc(const QString &areaId, int w, int h) {
    if (x + w > maxW) {
      x = 0;
      y += rowH + 1;
      rowH = 0;
    }
    QRect r(x, y, w, h);
    x += w + 1;
    rowH = std::max(rowH, h);
    usedW = std::max(usedW, r.right() + 1);
    usedH = std::max(usedH, r.bottom() + 1);
    // An empty id reserves the space without listing an area in the XML.
    if (!areaId.isEmpty()) areas.push_back({areaId, r});
    return r;
  }
  // Crops only at the right and bottom, so the positions handed out by alloc stay valid in the
  // saved picture.
  QImage finished() const { return img.copy(0, 0, usedW, usedH); }
  QString ref(const QString &areaId) const { return id + "." + areaId; }
};

// A skin button: 3 looks (normal, hovered, pressed) of W x H, one column per state (off, on).
void skinButton(Atlas &a, const QString &areaId, int w, int h, const QString &iconOff,
                const QString &iconOn, const QColor &bg, int u, const QColor &hoverBg = kHoverBg,
                const QColor &hoverIcon = kIconHover) {
  // The extra pixels are the gaps between cells: a 22 x 22 button takes 45 x 68, with cells at a
  // pitch of 23. The gaps keep the plain background colour.
  const QRect area = a.alloc(areaId, 2 * w + 1, 3 * h + 2);
  QPainter p(&a.img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(area, bg);
  for (int col = 0; col < 2; ++col) {
    for (int row = 0; row < 3; ++row) {
      const QRect cell(area.x() + col * (w + 1), area.y() + row * (h + 1), w, h);
      // Row 0 gets no plate of its own, so a button at rest shows just its icon on the bar's
      // background, which is why bg must match the surface the button sits on.
      if (row == 1) fillRounded(p, cell, hoverBg, 2);
      if (row == 2) fillRounded(p, cell, kPressBg, 2);
      // In the off column the icon goes from grey to the hover colour to light accent; in the on
      // column it is accent at rest and light accent otherwise, so hoverIcon affects only the off
      // state.
      QColor c = col == 0 ? (row == 0 ? kIcon : row == 1 ? hoverIcon : kAccentLight)
                          : (row == 0 ? kAccent : kAccentLight);
      drawIcon(p, col == 0 ? iconOff : iconOn, cell, u, c);
    }
  }
}

// The round play button: an accent disc with the play (off) or pause (on) icon.
void playButton(Atlas &a, const QString &areaId, int s, const QColor &bg) {
  // Same cell layout as skinButton, two columns by three rows with one-pixel gaps, so the skin can
  // describe both as the same control type.
  const QRect area = a.alloc(areaId, 2 * s + 1, 3 * s + 2);
  QPainter p(&a.img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(area, bg);
  const QColor discs[3] = {kAccent, kAccentLight, QColor(0x2a, 0x7c, 0xd8)};
  for (int col = 0; col < 2; ++col)
    for (int row = 0; row < 3; ++row) {
      const QRect cell(area.x() + col * (s + 1), area.y() + row * (s + 1), s, s);
      p.setPen(Qt::NoPen);
      p.setBrush(discs[row]);
      // The half-pixel inset keeps the smoothed edge of the disc inside its own cell instead of
      // bleeding into the gap.
      p.drawEllipse(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
      QRect iconBox = cell;
      // Only the play icon is moved, one pixel to the right of the disc's centre; the pause icon
      // stays centred.
      if (col == 0) iconBox.translate(1, 0);
      drawIcon(p, col == 0 ? "play" : "pause", iconBox, 11, Qt::white);
    }
}

// A bitmap font area: glyphs side by side over `bg`, the last row marks the glyph runs.
void fontArea(Atlas &a, const QString &areaId, const QString &chars, bool big, const QColor &fg,
              const QColor &bg, int padTop, int height) {
  // The first pass adds up the glyph widths, because the area must be allocated at its final size
  // before anything is drawn. Each character in chars must have a glyph in the chosen font, since
  // the pointer is used directly.
  int total = 0;
  for (QChar ch : chars) {
    const Glyph *g = big ? bigGlyph(ch.toLatin1()) : smallGlyph(ch.toLatin1());
    total += g->width + 1;
  }
  // The extra row at the bottom holds the run marks, so the glyphs must fit above it: padTop plus
  // 7 or 5 rows may not exceed height. The big digits use 1 + 7 of 9 rows and the mark row is row
  // 9.
  const QRect area = a.alloc(areaId, total, height + 1);
  QPainter p(&a.img);
  p.fillRect(area, bg);
  int x = area.x();
  int n = 0;
  const int rows = big ? 7 : 5;
  for (QChar ch : chars) {
    const Glyph *g = big ? bigGlyph(ch.toLatin1()) : smallGlyph(ch.toLatin1());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < g->width; ++c)
        if (g->rows[r][c] == '1') a.img.setPixelColor(x + c, area.y() + padTop + r, fg);
    // Red and blue alternate, starting with red, so two neighbouring glyphs of equal width still
    // show where one ends and the next begins. A run includes the blank column after the glyph.
    const QColor mark = (n++ % 2) ? QColor(0, 0, 255) : QColor(255, 0, 0);
    p.fillRect(QRect(x, area.y() + height, g->width + 1, 1), mark);
    x += g->width + 1;
  }
}

// A track of a bar: flat background with a rounded groove.
void groove(QPainter &p, const QRect &r, const QColor &c) { fillRounded(p, r, c, 1); }

QImage logoPicture(int w, int h, const QColor &bg, bool withTagline) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(bg);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The sizes below scale with s, two fifths of the height. For 320 x 180, s is 72 and the mark's
  // left edge is 124 - 64.8 = 59.2, which leaves room for the letters to its right. With a tagline
  // the mark also moves up by h / 12, here from 54 to 39.
  const int s = h * 2 / 5;
  const QRectF mark((w - s) / 2.0 - s * 0.9, (h - s) / 2.0 - (withTagline ? h / 12.0 : 0), s, s);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRoundedRect(mark, s * 0.22, s * 0.22);
  p.setBrush(Qt::white);
  const QPointF c = mark.center();
  QPolygonF tri;
  // The base lies 0.16 s left of the centre and the tip 0.26 s right of it, which puts the
  // triangle's centre of gravity within 0.02 s of the middle of the mark.
  tri << QPointF(c.x() - s * 0.16, c.y() - s * 0.24) << QPointF(c.x() - s * 0.16, c.y() + s * 0.24)
      << QPointF(c.x() + s * 0.26, c.y());
  p.drawPolygon(tri);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(int(s * 0.78));
  p.setFont(f);
  p.setPen(QColor(0xe8, 0xeb, 0xef));
  // The box starts s above the mark and is 3 s high, so its vertical centre is that of the mark
  // and the letters line up with it whatever the font's metrics.
  p.drawText(QRectF(mark.right() + s * 0.28, mark.top() - s, w, s * 3),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QX"));
  if (withTagline) {
    QFont t(QStringLiteral("DejaVu Sans"));
    // The floor of 9 pixels keeps the line legible in small pictures; at a height of 180 the size
    // is 11.
    t.setPixelSize(std::max(9, h / 16));
    p.setFont(t);
    p.setPen(QColor(0x6b, 0x72, 0x7d));
    p.drawText(QRectF(0, mark.bottom() + h / 14.0, w, h / 8.0), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("media player"));
  }
  return img;
}

// The built-in button picture: 35 button columns with six looks each, the volume track and
// thumb, and the colour pixels read by the skin loader.
QImage defaultSkin() {
  // The height is six looks of 21 pixels. The key colour is laid down first, so whatever is not
  // drawn over later stays transparent.
  QImage img(794, 126, QImage::Format_RGB32);
  img.fill(kKey);
  QPainter p(&img);
  // Smoothed edges would blend with the magenta key into colours that no longer equal it and would
  // show as a pink fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  struct Col {
    // The x position is also the button's place in the picture, so entries can't be moved without
    // changing what the loader finds there. The second icon is used for the three down looks, for
    // example pause for play.
    int x, size;
    const char *icon, *iconDown;
  };
  // Positions step by 21 and then by 15 for the window buttons. There is no entry at 294, so that
  // column stays in the key colour.
  const Col cols[] = {
      {0, 21, "open", "open"},        {21, 21, "stop", "stop"},
      {42, 21, "framestep", "framestep"}, {63, 21, "play", "pause"},
      {84, 21, "speed", "speed"},      {105, 21, "fullscreen", "windowed"},
      {126, 21, "original", "original"}, {147, 21, "prev", "prev"},
      {168, 21, "playlist", "playlist"}, {189, 21, "next", "next"},
      {210, 21, "mute", "muted"},      {231, 21, "audio", "audio"},
      {252, 21, "video", "video"},     {273, 21, "screenshot", "screenshot"},
      {315, 21, "subtitles", "subtitles"}, {336, 21, "filters", "filters"},
      {357, 21, "info", "info"},       {378, 21, "prefs", "prefs"},
      {399, 21, "play", "play"},       {420, 21, "repeat", "repeat"},
      {441, 21, "add", "add"},         {462, 21, "adddir", "adddir"},
      {483, 21, "remove", "remove"},   {504, 21, "clear", "clear"},
      {525, 21, "up", "up"},           {546, 21, "down", "down"},
      {567, 21, "shuffle", "shuffle"}, {588, 21, "report", "report"},
      {609, 21, "marks", "marks"},     {630, 21, "save", "save"},
      {651, 15, "about", "about"},     {666, 15, "pin", "pin"},
      {681, 15, "minimize", "minimize"}, {696, 15, "maximize", "maximize"},
      {711, 15, "close", "close"},
  };
  for (const Col &c : cols) {
    // Odd extents in odd cells leave equal margins: 5 pixels around an 11-pixel icon in 21, 4
    // around a 7-pixel one in 15.
    const int u = c.size == 21 ? 11 : 7;
    for (int row = 0; row < 6; ++row) {
      // Rows are as high as the button itself, so the looks of a 15-pixel button end at y 90 and
      // the rest of its column stays transparent.
      const QRect cell(c.x, row * c.size, c.size, c.size);
      // Rows 0 to 2 are the normal, hovered and disabled looks of the button when up, rows 3 to 5
      // the same three when down.
      const bool down = row >= 3;
      const bool hover = row == 1 || row == 4;
      const bool disabled = row == 2 || row == 5;
      QColor icon = disabled ? kIconDisabled : hover ? kIconHover : kIcon;
      if (down && !disabled) {
        // The plate is inset by one pixel, so a transparent rim remains between neighbouring
        // buttons.
        fillRounded(p, cell.adjusted(1, 1, -1, -1), hover ? QColor(0x2a, 0x46, 0x68) : kPressBg, 2);
        icon = hover ? Qt::white : kAccentLight;
      } else if (down) {
        // Down and disabled: a dim blue icon without a plate still tells it from the grey of a
        // disabled button that is up.
        icon = QColor(0x2f, 0x4a, 0x6a);
      } else if (hover) {
        // The column at 711 is the close button, which turns red under the mouse.
        fillRounded(p, cell.adjusted(1, 1, -1, -1),
                    c.x == 711 ? QColor(0xc4, 0x2b, 0x1c) : kHoverBg, 2);
      }
      drawIcon(p, down ? c.iconDown : c.icon, cell, u, icon);
    }
  }
  // Volume track (727,37) 60x17 and thumb (788,37) 5x17, drawn over the transparent key.
  p.fillRect(QRect(727, 37, 60, 17), kKey);
  for (int x = 0; x < 60; ++x) {
    // The height runs from 2 pixels at x 0 to 11 at x 59. The bars stand on a common base line,
    // with row 49 as their last row, and alternate between two greys.
    const int hgt = 2 + x * 9 / 59;  // a wedge: louder to the right
    p.fillRect(QRect(727 + x, 37 + 13 - hgt, 1, hgt), x % 2 ? kGroove : QColor(0x3c, 0x41, 0x4a));
  }
  // The thumb is 15 pixels high and starts one row down, leaving a transparent row above and below
  // it in its 17-pixel cell.
  fillRounded(p, QRect(788, 37 + 1, 5, 15), QColor(0xe8, 0xeb, 0xef), 1);
  // Colour pixels.
  p.fillRect(QRect(761, 103, 13, 19), kKey);
  // Written straight into the image so that the exact colour is stored, with no blending by the
  // painter.
  auto px = [&](int x, int y, const QColor &c) { img.setPixelColor(x, y, c); };
  px(761, 114, kPanel);                    // control panel, button rows, playlist bottom
  px(761, 107, QColor(0, 0, 0));           // video panel
  px(773, 109, QColor(0x15, 0x17, 0x1b));  // playlist grid background
  px(771, 104, QColor(0xaa, 0xb1, 0xbb));  // playlist grid text, inactive caption text
  px(762, 104, QColor(0x8c, 0xc4, 0xff));  // playing entry, active caption text
  px(761, 103, QColor(0x2a, 0x2e, 0x36));  // active border tint, active caption fill
  px(770, 103, QColor(0x16, 0x18, 0x1c));  // inactive border tint, caption text shadow
  px(771, 121, kKey);                      // transparent key
  return img;
}

// The program's own border: a grey pattern, tinted with the skin's colours at run time.
QImage mainBorder() {
  QImage img(24, 53, QImage::Format_RGB32);
  img.fill(QColor(200, 200, 200));
  QPainter p(&img);
  const QColor outer(40, 40, 40), edge(255, 255, 255), face(200, 200, 200);
  p.fillRect(img.rect(), face);
  for (int y = 5; y < 25; ++y) {  // caption zone: a soft vertical ramp
    // The ramp falls from 235 at row 5 to 178 at row 24. It spans the full width, so the frame
    // lines are drawn after it.
    const int g = 235 - (y - 5) * 3;
    p.fillRect(QRect(0, y, 24, 1), QColor(g, g, g));
  }
  p.fillRect(QRect(0, 0, 24, 1), outer);
  p.fillRect(QRect(0, 52, 24, 1), outer);
  p.fillRect(QRect(0, 0, 1, 53), outer);
  p.fillRect(QRect(23, 0, 1, 53), outer);
  // The light line runs along the top and left only, just inside the dark outline, which gives the
  // frame a raised look.
  p.fillRect(QRect(1, 1, 22, 1), edge);
  p.fillRect(QRect(1, 1, 1, 51), edge);
  return img;
}

QString xmlEscape(QString s) {
  // The ampersand must be replaced first; otherwise the entities put in by the later steps would
  // be escaped again, turning "<" into "&amp;lt;". The argument is a copy because replace changes
  // the string in place.
  return s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

struct Xml {
  QString out;
  // Number of elements currently open, which is also the indentation in spaces.
  int depth = 0;
  // Attributes are written in the order given, with their values escaped. An empty element closes
  // itself and leaves the depth alone; any other needs a matching close with the same name, which
  // nothing here checks.
  void open(const QString &name, const QList<QPair<QString, QString>> &attrs, bool empty = false) {
    out += QString(depth, ' ') + "<" + name;
    for (const auto &a : attrs) out += " " + a.first + "=\"" + xmlEscape(a.second) + "\"";
    out += empty ? "/>\n" : ">\n";
    if (!empty) ++depth;
  }
  void close(const QString &name) {
    // The depth drops first, so the end tag lines up with its start tag.
    --depth;
    out += QString(depth, ' ') + "</" + name + ">\n";
  }
  void leaf(const QString &name, const QList<QPair<QString, QString>> &attrs) { open(name, attrs, true); }
};

using Attrs = QList<QPair<QString, QString>>;

// Describes each picture and its named areas from what alloc recorded, so it must run after the
// last area has been allocated; an area added later would be in the picture but not in the XML.
void images(Xml &x, const std::vector<const Atlas *> &atlases) {
  for (const Atlas *a : atlases) {
    x.open("IMAGE", {{"id", a->id}, {"file", a->file}});
    for (const auto &area : a->areas)
      x.leaf("AREA", {{"id", area.first},
                      {"pos", QString("%1,%2").arg(area.second.x()).arg(area.second.y())},
                      {"size", QString("%1,%2").arg(area.second.width()).arg(area.second.height())}});
    x.close("IMAGE");
  }
}

QString pair(int a, int b) { return QString("%1,%2").arg(a).arg(b); }

// The size is that of one cell, not of the whole area: BtnOpen is 22 x 22 here while its area is
// 45 x 68. A negative x places the button from the right edge of its panel.
Attrs btn(int x, int y, int w, int h, const QString &img, const QString &link) {
  return {{"type", "GfxBtn"}, {"pos", pair(x, y)}, {"size", pair(w, h)}, {"img", img}, {"link", link}};
}

// The built-in package skin. Returns the archive bytes and the preview picture.
QByteArray defNewSkin(QImage *previewOut) {
  // The widths only limit the shelves; the saved files are cropped to what was used. The ids must
  // match the prefixes written by hand in the XML part below.
  Atlas cp("CP", "Main.bmp", 256), cap("Cap", "title.bmp", 128), pl("PL", "Playlist.bmp", 160),
      color("Color", "Color.bmp", 8), menu("Menu", "Rclick.bmp", 64), logo("Logo", "Logo.bmp", 320),
      about("About", "about.bmp", 300);

  // --- Control panel --------------------------------------------------------------------
  const int ctlH = 58;
  {
    // The painter lives in its own block because a QPainter must end before the next one can start
    // on the same picture, and the button helpers open their own.
    QRect r = cp.alloc("Bg", 8, ctlH);
    QPainter p(&cp.img);
    p.fillRect(r, kPanel);
    p.fillRect(QRect(r.x(), r.y(), r.width(), 1), kShadowLine);
    p.fillRect(QRect(r.x(), r.y() + 1, r.width(), 1), kPanelLine);
  }
  {
    // SeekBg and SeekFill share size and groove position, so the filled part covers the empty one
    // exactly. The groove is centred 18 pixels down, which with the seek bar at y 3 gives the row
    // centre of 21.
    QRect r = cp.alloc("SeekBg", 30, 24);
    QPainter p(&cp.img);
    p.fillRect(r, kPanel);
    groove(p, QRect(r.x() + 2, r.y() + 16, 26, 5), kGroove);
    r = cp.alloc("SeekFill", 30, 24);
    p.fillRect(r, kPanel);
    groove(p, QRect(r.x() + 2, r.y() + 16, 26, 5), kAccent);
    // The groove goes on through the thumb, accent up to the knob's centre at 14 and grey after
    // it. Its rows 4 to 8 meet rows 16 to 20 of the 24-pixel bar when the 12-pixel thumb sits on
    // the bar's lower edge.
    r = cp.alloc("SeekThumb", 25, 12);
    p.fillRect(r, kPanel);
    p.fillRect(QRect(r.x(), r.y() + 4, 14, 5), kAccent);
    p.fillRect(QRect(r.x() + 14, r.y() + 4, 11, 5), kGroove);
    // Smoothing is on only for the round knob and goes off again for the flat shapes that follow.
    // The smaller light disc over the dark one leaves a one-pixel ring.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x0d, 0x10));
    p.drawEllipse(QPointF(r.x() + 14.0, r.y() + 6.5), 5.5, 5.5);
    p.setBrush(QColor(0xf2, 0xf4, 0xf7));
    p.drawEllipse(QPointF(r.x() + 14.0, r.y() + 6.5), 4.5, 4.5);
    p.setRenderHint(QPainter::Antialiasing, false);
    r = cp.alloc("LoTick", 1, 2);
    p.fillRect(r, QColor(0x3e, 0x43, 0x4c));
    r = cp.alloc("HiTick", 1, 3);
    p.fillRect(r, kLabel);
    // The three slider pictures are 14 high with the groove in rows 5 to 8, so they line up
    // without an offset.
    r = cp.alloc("SlideBg", 20, 14);
    p.fillRect(r, kPanel);
    groove(p, QRect(r.x() + 1, r.y() + 5, 18, 4), kGroove);
    r = cp.alloc("SlideFill", 20, 14);
    p.fillRect(r, kPanel);
    groove(p, QRect(r.x() + 1, r.y() + 5, 18, 4), kAccent);
    r = cp.alloc("SlideThumb", 10, 14);
    p.fillRect(r, kPanel);
    p.fillRect(QRect(r.x(), r.y() + 5, 5, 4), kAccent);
    p.fillRect(QRect(r.x() + 5, r.y() + 5, 5, 4), kGroove);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(0x0c, 0x0d, 0x10));
    p.drawEllipse(QPointF(r.x() + 5.0, r.y() + 7.0), 5.0, 5.0);
    p.setBrush(QColor(0xf2, 0xf4, 0xf7));
    p.drawEllipse(QPointF(r.x() + 5.0, r.y() + 7.0), 4.0, 4.0);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Three layers make a one-pixel frame: the panel colour shows at the cut corners, the edge
    // colour around the rim and the inset colour inside.
    r = cp.alloc("PosBg", 120, 18);
    p.fillRect(r, kPanel);
    fillRounded(p, r, kInsetEdge, 2);
    fillRounded(p, r.adjusted(1, 1, -1, -1), kInset, 1);
    // Plain tiles used as text backgrounds: Inset for the digits in the position box, Flat for the
    // clock on the panel.
    r = cp.alloc("Inset", 4, 4);
    p.fillRect(r, kInset);
    r = cp.alloc("Flat", 4, 4);
    p.fillRect(r, kPanel);
  }
  // The characters and their order must equal the "chars" value of the matching FONT element
  // below, since that string says which glyph each run is.
  fontArea(cp, "Digits", " 0123456789>:<", true, kText, kInset, 1, 9);
  fontArea(cp, "SeekDgts", " 0123456789:", false, kLabel, kPanel, 0, 5);
  playButton(cp, "BtnPlay", 26, kPanel);
  skinButton(cp, "BtnOpen", 22, 22, "open", "open", kPanel, 11);
  skinButton(cp, "BtnPrev", 22, 22, "prev", "prev", kPanel, 11);
  skinButton(cp, "BtnNext", 22, 22, "next", "next", kPanel, 11);
  skinButton(cp, "BtnStep", 22, 22, "framestep", "framestep", kPanel, 11);
  skinButton(cp, "BtnSpeed", 22, 22, "speed", "speed", kPanel, 11);
  // Drawn on the inset colour, unlike its neighbours, because this button sits inside the position
  // box.
  skinButton(cp, "BtnFull", 16, 16, "fullscreen", "windowed", kInset, 9);
  skinButton(cp, "BtnMute", 20, 20, "mute", "muted", kPanel, 11);
  skinButton(cp, "BtnAudio", 20, 20, "audio", "audio", kPanel, 9);
  skinButton(cp, "BtnSubs", 20, 20, "subtitles", "subtitles", kPanel, 9);
  skinButton(cp, "BtnVideo", 20, 20, "video", "video", kPanel, 9);
  skinButton(cp, "BtnTimer", 20, 20, "scheduler", "scheduler", kPanel, 9);
  skinButton(cp, "BtnPrefs", 20, 20, "prefs", "prefs", kPanel, 9);
  skinButton(cp, "BtnList", 22, 22, "playlist", "playlist", kPanel, 11);

  // --- Caption and border -----------------------------------------------------------------
  const int capH = 22;
  {
    QRect r = cap.alloc("Bg", 8, capH);
    QPainter p(&cap.img);
    p.fillRect(r, kCaption);
    p.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), kShadowLine);
    r = cap.alloc("Flat", 4, 4);
    p.fillRect(r, kCaption);
    // The caption colour fills rows 3 to 24 of the border picture. The frame lines are drawn last
    // so that they run unbroken past that band.
    r = cap.alloc("Border", 29, 52);
    p.fillRect(r, kPanel);
    p.fillRect(QRect(r.x(), r.y() + 3, r.width(), 22), kCaption);
    p.setPen(QColor(0x08, 0x09, 0x0b));
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle's size, hence the
    // extra -1 on the right and bottom.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(kPanelLine);
    p.drawRect(r.adjusted(1, 1, -2, -2));
  }
  skinButton(cap, "BtnAbout", 16, 16, "about", "about", kCaption, 9);
  skinButton(cap, "BtnTop", 16, 16, "pin", "pin", kCaption, 9);
  skinButton(cap, "BtnMin", 16, 16, "minimize", "minimize", kCaption, 9);
  skinButton(cap, "BtnMax", 16, 16, "maximize", "maximize", kCaption, 9);
  // The only button with its own hover colours, the same red as the close button in defaultSkin.
  skinButton(cap, "BtnClose", 16, 16, "close", "close", kCaption, 9, QColor(0xc4, 0x2b, 0x1c), Qt::white);

  // --- Playlist bar ---------------------------------------------------------------------
  const int plH = 28;
  {
    QRect r = pl.alloc("Bg", 8, plH);
    QPainter p(&pl.img);
    p.fillRect(r, kPanel);
    p.fillRect(QRect(r.x(), r.y(), r.width(), 1), kShadowLine);
    p.fillRect(QRect(r.x(), r.y() + 1, r.width(), 1), kPanelLine);
  }
  // These area names are repeated in plLinks below, where each is joined to the "PL." prefix.
  skinButton(pl, "BtnPlay", 20, 20, "play", "play", kPanel, 9);
  skinButton(pl, "BtnAdd", 20, 20, "add", "add", kPanel, 9);
  skinButton(pl, "BtnRemove", 20, 20, "remove", "remove", kPanel, 9);
  skinButton(pl, "BtnRepeat", 20, 20, "repeat", "repeat", kPanel, 9);
  skinButton(pl, "BtnShuffle", 20, 20, "shuffle", "shuffle", kPanel, 9);
  skinButton(pl, "BtnMarks", 20, 20, "marks", "marks", kPanel, 9);
  skinButton(pl, "BtnSave", 20, 20, "save", "save", kPanel, 9);

  // --- Colour sets ----------------------------------------------------------------------
  auto colorSet = [&](const QString &id, const std::vector<QRgb> &rgbs) {
    // A set is a column one pixel wide, read by position, so the order of the values matters and
    // not just their presence. In the 8-pixel-wide picture four sets fit side by side; the fifth
    // starts a new shelf at y 13, under the 12 values of PL.
    QRect r = color.alloc(id, 1, int(rgbs.size()));
    for (int i = 0; i < int(rgbs.size()); ++i) color.img.setPixel(r.x(), r.y() + i, rgbs[i]);
  };
  colorSet("PL", {0x15171b, 0xc9ced6, 0x8cc4ff, 0x24364d, 0x9fd28a, 0xd06a6a, 0xe0b050, 0xc08ae0,
                  0xe0a0ff, 0x0c0d10, 0x808894, 0x8fc0e8});
  colorSet("QXCaption", {0xe6e9ee, 0x7d8591});
  colorSet("OSD", {0xffffff, 0x101216, 0x000000, 0x000000});
  colorSet("Menu", {0x1e2127, 0xd7dbe0, 0x6a707a, 0x3d9bff, 0xffffff, 0x24364d, 0x33373f});
  const std::vector<QRgb> tv = {0xffffff, 0xe0c070, 0xc9ced6, 0x3d9bff, 0x3a4250, 0x15171b,
                                0x1b1e23, 0x121418, 0x16181c, 0x0e0f12, 0x262a31, 0xd7dbe0,
                                0x3d9bff, 0x1b1e23, 0xe6e9ee, 0x9fb4cc, 0x9fd28a, 0xe0a0ff};
  // Both sets get the same 18 colours but stay separate areas, so either can be changed on its
  // own.
  colorSet("FOD_TV", tv);
  colorSet("SOD_TV", tv);

  // --- Menu pictures ----------------------------------------------------------------------
  {
    QRect r = menu.alloc("BG", 24, 8);
    QPainter p(&menu.img);
    p.fillRect(r, QColor(0x23, 0x27, 0x2e));
    p.fillRect(QRect(r.right(), r.y(), 1, r.height()), kPanelLine);
    // Icons of the ten submenus: 16x16 cells at a 17-pixel pitch, five down each column.
    r = menu.alloc("Pics", 33, 84);
    p.fillRect(r, kGreen);
    const char *icons[] = {"open", "play", "speed", "fullscreen", "playlist",
                           "video", "subtitles", "audio", "marks", "prefs"};
    // The list fills the first column downwards, then the second: entry 7, audio, lands in column
    // 1, row 2, at offset (17, 34). An 11-pixel icon in a 17-pixel box has 3 pixels on each side.
    for (int n = 0; n < 10; ++n)
      drawIcon(p, icons[n], QRect(r.x() + (n / 5) * 17, r.y() + (n % 5) * 17, 17, 17), 11, kIcon);
    r = menu.alloc("Checked", 12, 12);
    p.fillRect(r, kGreen);
    // Without smoothing the tick's pixels are either pure accent or pure key colour, so no
    // greenish edge is left.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kAccent, 1));
    // The tick is drawn twice, the second time one row lower, which makes its strokes two pixels
    // thick.
    for (int i = 0; i < 2; ++i) {
      p.drawLine(r.x() + 2, r.y() + 6 + i, r.x() + 4, r.y() + 8 + i);
      p.drawLine(r.x() + 4, r.y() + 8 + i, r.x() + 9, r.y() + 3 + i);
    }
    r = menu.alloc("Bookmark", 9, 9);
    p.fillRect(r, kGreen);
    QPolygon d;
    d << QPoint(r.x() + 4, r.y()) << QPoint(r.x() + 8, r.y() + 4) << QPoint(r.x() + 4, r.y() + 8)
      << QPoint(r.x(), r.y() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xb0, 0x50));
    p.drawPolygon(d);
  }

  // --- Logo and about ---------------------------------------------------------------------
  {
    // The area is as wide as its atlas, so the cropped file is exactly the 320 x 180 picture.
    QRect r = logo.alloc("Splash", 320, 180);
    QPainter p(&logo.img);
    p.drawImage(r.topLeft(), logoPicture(320, 180, Qt::black, true));
    // Must keep the size given to WndAbout in the XML, 300 x 160.
    r = about.alloc("Bg", 300, 160);
    QPainter q(&about.img);
    q.drawImage(r.topLeft(), logoPicture(300, 160, kPanel, true));
  }

  // --- interface.xml ------------------------------------------------------------------------
  Xml x;
  // The XML comes after the drawing because images() lists the areas recorded by then.
  x.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x.open("SKIN", {{"id", "QX Dark"}, {"preview", "preview.png"}, {"ver", "1.0"}});
  x.leaf("AUTHOR", {{"name", "QX"}, {"hp", ""}, {"comments", "The built-in skin"}});
  images(x, {&about, &logo, &cp, &cap, &menu, &color, &pl});
  x.leaf("FONT", {{"id", "Digits"}, {"img", "CP.Digits"}, {"chars", " 0123456789>:<"}});
  x.leaf("FONT", {{"id", "SeekDgts"}, {"img", "CP.SeekDgts"}, {"chars", " 0123456789:"}});

  // Backgrounds are named as picture id, dot, area id. These are plain strings, so renaming an
  // atlas or an area means changing them here too.
  x.open("CTLDEF", {{"id", "WndAbout"}, {"type", "Panel"}, {"bg", "About.Bg"}, {"size", "300,160"}});
  x.close("CTLDEF");
  // The split point lies inside the picture: column 14 is the middle one of 29, and row 24 is the
  // last row of the caption band.
  x.open("CTLDEF", {{"id", "WndBorder"}, {"type", "Panel"}, {"bg", "Cap.Border"}, {"size", "29,52"},
                    {"bgsplit", "14,24"}});
  x.close("CTLDEF");

  x.open("CTLDEF", {{"id", "Caption"}, {"type", "Panel"}, {"bg", "Cap.Bg"}, {"size", pair(640, capH)},
                    {"bgsplit", "4,10"}});
  // The title is centred on the window: equal room left and right of it.
  x.leaf("CONTROL", {{"type", "Text"}, {"pos", "84,0"}, {"size", pair(-84, capH - 1)},
                     {"font", "Tahoma"}, {"fontsz", "9"}, {"top_delta", "4"}, {"bold", "1"},
                     {"bg", "Cap.Flat"}, {"bgsplit", "2,2"}, {"text", "{TITLE}"}});
  x.leaf("CONTROL", btn(5, 3, 16, 16, "Cap.BtnAbout", "App.About"));
  // The four window buttons stand 20 pixels apart, and the last ends 5 pixels from the right edge,
  // as far as the about button is from the left. The title ends at -84, 3 pixels before the first
  // of them.
  x.leaf("CONTROL", btn(-81, 3, 16, 16, "Cap.BtnTop", "App.StayOnTop"));
  x.leaf("CONTROL", btn(-61, 3, 16, 16, "Cap.BtnMin", "App.Minimize"));
  x.leaf("CONTROL", btn(-41, 3, 16, 16, "Cap.BtnMax", "App.Maximize"));
  x.leaf("CONTROL", btn(-21, 3, 16, 16, "Cap.BtnClose", "App.Exit"));
  x.close("CTLDEF");

  x.open("CTLDEF", {{"id", "CtlPanel"}, {"type", "Panel"}, {"bg", "CP.Bg"}, {"size", pair(640, ctlH)},
                    {"bgsplit", "4,30"}});
  // Two rows that fit from the narrowest panel (426 pixels inside the window border) up:
  //   top:    seek bar (stretched) | position / duration box | clock       (right-anchored)
  //   bottom: open, prev, play, next, step, speed (left) ... mute, volume, the five
  //           property buttons, playlist (right-anchored)
  // The groups of a row never meet: the left group ends at 162, the right one needs 232.
  // Row centres: the seek groove, the position digits and the clock at y 21; the buttons at 44.
  x.open("CONTROL", {{"type", "Panel"}, {"bg", "CP.PosBg"}, {"pos", "-196,12"}, {"size", "120,18"}});
  // Placed within the position box. The height of 9 is the font area without its mark row, and the
  // text ends at 99, 3 pixels before the full-screen button.
  x.leaf("CONTROL", {{"type", "Text"}, {"pos", "7,4"}, {"size", "92,9"}, {"font", "Digits"},
                     {"bg", "CP.Inset"}, {"bgsplit", "2,2"}, {"text", "{POS}>{DUR}"}});
  x.leaf("CONTROL", btn(102, 1, 16, 16, "CP.BtnFull", "Window.FullScreen"));
  x.close("CONTROL");
  // The position box ends at -196 + 120 = -76, so 4 pixels remain before the clock, and the clock
  // ends 4 pixels from the edge.
  x.leaf("CONTROL", {{"type", "Text"}, {"pos", "-72,10"}, {"size", "68,19"}, {"font", "Tahoma"},
                     {"fontsz", "9"}, {"top_delta", "4"}, {"bold", "1"}, {"bg", "CP.Flat"},
                     {"bgsplit", "2,2"}, {"text", "{TIME}"}});
  x.leaf("CONTROL", btn(6, 33, 22, 22, "CP.BtnOpen", "PlayList.OpenFiles"));
  x.leaf("CONTROL", btn(32, 33, 22, 22, "CP.BtnPrev", "PlayList.Prev"));
  // The play button is 26 high instead of 22, so it starts 2 pixels higher to share the centre at
  // 44. The buttons in this group are 4 pixels apart.
  x.leaf("CONTROL", btn(58, 31, 26, 26, "CP.BtnPlay", "App.SuperPlay"));
  x.leaf("CONTROL", btn(88, 33, 22, 22, "CP.BtnNext", "PlayList.Next"));
  x.leaf("CONTROL", btn(114, 33, 22, 22, "CP.BtnStep", "Player.FrameStep"));
  x.leaf("CONTROL", btn(140, 33, 22, 22, "CP.BtnSpeed", "Player.SpeedPlay"));
  // Mute ends at -212, the volume slider takes -210 to -154, and the property buttons follow from
  // -144 at a pitch of 22. In a panel 426 wide this group starts at 194, 32 pixels after the speed
  // button.
  x.leaf("CONTROL", btn(-232, 34, 20, 20, "CP.BtnMute", "Audio.Mute"));
  x.leaf("CONTROL", btn(-144, 34, 20, 20, "CP.BtnAudio", "Window.AudioProps"));
  x.leaf("CONTROL", btn(-122, 34, 20, 20, "CP.BtnSubs", "Window.SubProps"));
  x.leaf("CONTROL", btn(-100, 34, 20, 20, "CP.BtnVideo", "Window.VideoProps"));
  x.leaf("CONTROL", btn(-78, 34, 20, 20, "CP.BtnTimer", "Application.Scheduler"));
  x.leaf("CONTROL", btn(-56, 34, 20, 20, "CP.BtnPrefs", "App.Prefs"));
  x.leaf("CONTROL", btn(-28, 33, 22, 22, "CP.BtnList", "Window.PlayList"));
  // The negative width sets the right edge from the panel's right side, so the bar stretches with
  // the window and stops 6 pixels before the position box at -196.
  x.leaf("CONTROL", {{"type", "Seeker"}, {"pos", "6,3"}, {"size", "-202,24"}, {"bg", "CP.SeekBg"},
                     {"bgsplit", "14,12"}, {"bgfill", "CP.SeekFill"}, {"thumb", "CP.SeekThumb"},
                     {"font", "SeekDgts"}, {"lotick", "CP.LoTick"}, {"hitick", "CP.HiTick"},
                     {"link", "Player.Seeker"}});
  // At y 37 the groove, centred 7 pixels down, lies on the button row's centre line of 44.
  x.leaf("CONTROL", {{"type", "Slider"}, {"pos", "-210,37"}, {"size", "56,14"}, {"bg", "CP.SlideBg"},
                     {"bgsplit", "10,7"}, {"bgfill", "CP.SlideFill"}, {"thumb", "CP.SlideThumb"},
                     {"link", "Audio.Volume"}});
  x.close("CTLDEF");

  x.open("CTLDEF", {{"id", "PListPanel"}, {"type", "Panel"}, {"bg", "PL.Bg"}, {"size", pair(180, plH)},
                    {"bgsplit", "4,14"}});
  // Each pair is an area of the playlist picture and the command it triggers. The order is that of
  // plX, so the two arrays and the loop count must change together.
  const char *plLinks[][2] = {{"BtnPlay", "PList.Play"},     {"BtnAdd", "PList.AddFiles"},
                              {"BtnRemove", "PList.Remove"}, {"BtnRepeat", "PList.Repeat"},
                              {"BtnShuffle", "PList.Shuffle"}, {"BtnMarks", "PList.ShowMarks"},
                              {"BtnSave", "PList.Save"}};
  // Three groups (play, add, remove | repeat, shuffle, marks | save) within the playlist's
  // default minimum width of 160 pixels.
  const int plX[] = {4, 24, 44, 68, 88, 108, 132};
  // Buttons in a group touch, and 4 pixels separate the groups. The last one ends at 132 + 20 =
  // 152, inside the 160 pixels.
  for (int i = 0; i < 7; ++i)
    x.leaf("CONTROL", btn(plX[i], 5, 20, 20, QString("PL.") + plLinks[i][0], plLinks[i][1]));
  x.close("CTLDEF");

  x.open("WNDDEF", {{"id", "Main"}, {"size", "640,420"}, {"align", "center"}});
  x.leaf("CONTROL", {{"def", "CtlPanel"}, {"pos", "0,-99"}, {"size", "0,99"}});
  x.close("WNDDEF");
  x.close("SKIN");

  // --- Preview: a small picture of the skinned window -----------------------------------------
  QImage preview(200, 150, QImage::Format_RGB32);
  {
    preview.fill(Qt::black);
    QPainter p(&preview);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage capImg = cap.finished(), cpImg = cp.finished();
    p.fillRect(QRect(0, 0, 200, 14), kCaption);
    p.fillRect(QRect(0, 13, 200, 1), kShadowLine);
    // Scaled down from the full logo; the tagline is left out because its 11-pixel letters would
    // shrink to about 3.
    p.drawImage(QRect(50, 35, 100, 56), logoPicture(320, 180, Qt::black, false));
    p.fillRect(QRect(0, 112, 200, 38), kPanel);
    p.fillRect(QRect(0, 112, 200, 1), kPanelLine);
    // The panel as the skin lays it out: seek bar and time box above, the play controls at
    // the left and the volume at the right below.
    fillRounded(p, QRect(6, 121, 140, 3), kGroove, 1);
    // The coloured part ends at 6 + 60 = 66, where the knob is centred further down; the volume
    // bar likewise ends at 168 under its own knob. A bar and its knob have to be moved together.
    fillRounded(p, QRect(6, 121, 60, 3), kAccent, 1);
    fillRounded(p, QRect(152, 117, 42, 11), kInsetEdge, 2);
    fillRounded(p, QRect(153, 118, 40, 9), kInset, 1);
    p.fillRect(QRect(157, 122, 30, 1), kLabel);
    fillRounded(p, QRect(150, 138, 30, 2), kGroove, 1);
    fillRounded(p, QRect(150, 138, 18, 2), kAccent, 1);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(66, 122.5), 3.5, 3.5);
    p.drawEllipse(QPointF(168, 139), 2.5, 2.5);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(40, 139), 8, 8);
    // Drawn after the disc, which would cover it; the 15-pixel box is centred on the disc at (40,
    // 139).
    drawIcon(p, "play", QRect(33, 132, 15, 15), 7, Qt::white);
    drawIcon(p, "prev", QRect(14, 132, 15, 15), 7, kIcon);
    drawIcon(p, "next", QRect(52, 132, 15, 15), 7, kIcon);
    drawIcon(p, "playlist", QRect(182, 132, 15, 15), 7, kIcon);
    drawIcon(p, "close", QRect(186, 0, 14, 14), 7, kIcon);
    drawIcon(p, "minimize", QRect(172, 0, 14, 14), 7, kIcon);
  }
  *previewOut = preview;

  TZipWriter zip;
  zip.Add("interface.xml", x.out.toUtf8());
  zip.Add(about.file, bmpBytes(about.finished()));
  zip.Add(logo.file, bmpBytes(logo.finished()));
  zip.Add(cp.file, bmpBytes(cp.finished()));
  zip.Add(cap.file, bmpBytes(cap.finished()));
  zip.Add(menu.file, bmpBytes(menu.finished()));
  zip.Add(color.file, bmpBytes(color.finished()));
  zip.Add(pl.file, bmpBytes(pl.finished()));
  zip.Add("SkinInfo.txt", QByteArray("SkinTitle=QX Dark\r\nSkinAuthor=QX\r\nSkinVer=1.0\r\n"
                                     "SkinCmt=The built-in skin\r\n"));
  zip.Add("preview.png", pngBytes(preview));
  return zip.Finish();
}

}  // namespace

// The scroll bar of the large-type lists: 75 x 34, five columns of 15 by two rows of 17 (up and
// down arrows, the same pressed, the thumb's grip, the thumb's body with 3-pixel caps, the
// track). Black is the colour the bar's own background shows through.
QImage scrollSkin() {
  const int w = 15, h = 17;
  QImage img(5 * w, 2 * h, QImage::Format_RGB32);
  // Whatever the shapes below leave uncovered stays black and so shows the bar's background, such
  // as the one-pixel rim around the arrow buttons.
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor face(0x3a, 0x40, 0x4a), pressed(0x5c, 0x8d, 0xc8), arrow(0xd7, 0xdb, 0xe0);
  const QColor body(0x6b, 0x74, 0x80), bodyDrag(0x5c, 0x8d, 0xc8), grip(0xd7, 0xdb, 0xe0), track(0x1e, 0x21, 0x27);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const QRect cell(col * w, row * h, w, h);
      p.setPen(Qt::NoPen);
      p.setBrush(col ? pressed : face);
      p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
      p.setBrush(arrow);
      // QRectF gives the true middle, (7.5, 8.5) for the first cell, where the integer QRect
      // centre would be half a pixel off.
      const QPointF c = QRectF(cell).center();
      const double d = row ? 1 : -1;  // row 0 points up, row 1 down
      // For row 0, d is -1, which puts the base at y 11 and the tip at y 6, an arrow pointing up;
      // row 1 mirrors it.
      const QPointF tri[3] = {QPointF(c.x() - 4.5, c.y() - d * 2.5), QPointF(c.x() + 4.5, c.y() - d * 2.5),
                              QPointF(c.x(), c.y() + d * 2.5)};
      p.drawPolygon(tri, 3);
    }
  for (int row = 0; row < 2; ++row) {
    // In the thumb columns the two rows are the normal and the dragged look, and two black columns
    // are left at each side.
    const QRect thumb(3 * w, row * h, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(row ? bodyDrag : body);
    p.drawRect(thumb.adjusted(2, 3, -2, -3));
    p.drawRoundedRect(thumb.adjusted(2, 0, -2, 0), 3, 3);
    const QRect g(2 * w, row * h, w, h);
    p.fillRect(g.adjusted(2, 0, -2, 0), row ? bodyDrag : body);
    p.setPen(QPen(grip, 1));
    // Three grip lines at y 5, 8 and 11 of the cell, running from 4 pixels inside the left edge to
    // 4 inside the right.
    for (int i = -1; i <= 1; ++i) p.drawLine(g.left() + 4, g.center().y() + 3 * i, g.right() - 4, g.center().y() + 3 * i);
  }
  p.fillRect(QRect(4 * w, 0, w, h), track);
  // The lighter stripe is the middle 3 of the 15 columns, with 6 on each side. The track has only
  // this one look, so the cell below it stays black.
  p.fillRect(QRect(4 * w + 6, 0, 3, h), track.lighter(140));
  return img;
}

int main(int argc, char **argv) {
  // Has to be set before the application object, which picks its platform plugin when constructed.
  // With "offscreen" the tool runs without a display; a value already set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Needed although no window is shown, because drawing the logo's text uses Qt's font system.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qx_skin_gen <resources folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QImage preview;
  bool ok = writeFile(out + "/skin/DEFNEWSKIN.qxs", defNewSkin(&preview));
  // The files are joined with &= and not &&, so each one is still written after an earlier
  // failure, and the exit code is 1 if any failed.
  ok &= writeFile(out + "/skin/DefaultSkin.bmp", bmpBytes(defaultSkin()));
  ok &= writeFile(out + "/skin/MainBrd.bmp", bmpBytes(mainBorder()));
  ok &= writeFile(out + "/skin/LogoDefault.png", pngBytes(logoPicture(320, 180, Qt::black, true)));
  ok &= writeFile(out + "/skin/Scroll.bmp", bmpBytes(scrollSkin()));
  ok &= writeFile(out + "/Logo/QX.png", pngBytes(logoPicture(480, 270, QColor(0x0b, 0x0c, 0x0e), true)));
  // Paths in a .qrc file are relative to that file, so it must stay next to the skin folder. The
  // aliases give resource names without extensions, such as :/skin/MainBrd. The Logo picture is
  // not listed, as it is used from a folder beside the program.
  ok &= writeFile(out + "/skin.qrc",
                  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n"
                  "  <file alias=\"DEFNEWSKIN\">skin/DEFNEWSKIN.qxs</file>\n"
                  "  <file alias=\"DefaultSkin\">skin/DefaultSkin.bmp</file>\n"
                  "  <file alias=\"MainBrd\">skin/MainBrd.bmp</file>\n"
                  "  <file alias=\"LogoDefault\">skin/LogoDefault.png</file>\n"
                  "  <file alias=\"Scroll\">skin/Scroll.bmp</file>\n"
                  "</qresource>\n</RCC>\n");
  return ok ? 0 : 1;
}
