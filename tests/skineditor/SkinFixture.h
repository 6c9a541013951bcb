#pragma once
// A skin with every element kind and every table filled to its limit, laid out in the slots
// in the order a package is read back, plus small helpers shared by the editor's tests.
#include "TestEnv.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QString>

#include <map>

#include "skin/ZipReader.h"
#include "skineditor/Lng.h"
#include "skineditor/SkinModel.h"

namespace skinfixture {

using namespace qx::skineditor;

inline Bitmap picture(int seed, int w = 16, int h = 12) {
  auto img = std::make_shared<QImage>(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->setPixel(x, y, qRgb((x * 13 + seed * 31) & 0xff, (y * 29 + seed * 7) & 0xff, (x * y + seed) & 0xff));
  return img;
}

// The members of an archive file as the skin reader extracts them (name -> bytes); a member
// that fails extraction is left out. Empty when the file cannot be read as an archive.
inline std::map<QString, QByteArray> archiveMembers(const QString &path) {
  std::map<QString, QByteArray> out;
  QFile f(path);
  TPKZIP zip;
  if (!f.open(QIODevice::ReadOnly) || !zip.Scan(&f)) return out;
  for (int i = 0; i < int(zip.Entries().size()); ++i)
    if (zip.Extract(i)) out[QString::fromUtf8(zip.Entries()[std::size_t(i)].Name)] = zip.Entries()[std::size_t(i)].Data;
  return out;
}

inline QByteArray previewPng() {
  QImage img(200, 150, QImage::Format_RGB32);
  img.fill(qRgb(10, 200, 30));
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}

// Every table full; values that survive a write and a read unchanged.
inline void fillFullSkin(SkinModel &m) {
  m.reset();
  m.SkinInfoData = {QStringLiteral("Test <skin> & \"co\" > 'x'"), QStringLiteral("preview.png"),
                    QStringLiteral("1.0"), QStringLiteral("Автор 'A'"),
                    QStringLiteral("http://x.example/?a=1&b=2"), QStringLiteral("line1\\nline2")};
  m.PreviewStream = previewPng();
  m.WndDefMain = {QStringLiteral("Main"), 640, 480};
  for (int i = 0; i < kMaxImages; ++i) {
    auto &img = m.Images[i];
    img.Kind = KindImage;
    img.Used = 1;
    img.ID = i == 0 ? QStringLiteral("Color") : QStringLiteral("IMG%1").arg(i);
    // The last two slots name one file and share its picture.
    img.FileName = i == 9 ? QStringLiteral("pic8.bmp") : QStringLiteral("pic%1.bmp").arg(i);
    img.bitmap = i == 9 ? m.Images[8].bitmap : picture(i, 16 + i, 12);
  }
  for (int i = 0; i < kMaxAreas; ++i) {
    auto &a = m.Areas[i];
    a.Kind = KindArea;
    a.Used = 1;
    a.ImageID = m.Images[i / 10].ID;
    a.ID = i == 0 ? QStringLiteral("PL") : QStringLiteral("Area.%1").arg(i);
    a.PosX = int16_t(i);
    a.PosY = int16_t(-i);
    a.Width = i == 1 ? int16_t(32767) : int16_t(i + 1);
    a.Height = i == 1 ? int16_t(-32768) : int16_t(2 * i);
  }
  // The fonts' areas: all of IMG1 (17 x 12), whose last row has 16 runs of colour, one glyph
  // for each character of the fonts.
  for (int i = 10; i < 15; ++i) m.Areas[std::size_t(i)] = {KindArea, 1, QStringLiteral("IMG1"), QStringLiteral("Area.%1").arg(i), 0, 0, 16, 12};
  for (int i = 0; i < kMaxFonts; ++i) {
    auto &f = m.Fonts[i];
    f.Kind = KindFont;
    f.Used = 1;
    f.ID = QStringLiteral("F%1").arg(i);
    f.ImageID = QStringLiteral("IMG1");
    f.AreaID = QStringLiteral("Area.%1").arg(10 + i);
    f.Chars = QStringLiteral("0189:<>&\"' абв");
  }
  auto &ct = m.ControlTables;
  const char *const ids[kMaxCtlDefs] = {"WndBorder", "Caption", "CtlPanel", "PListPanel", "WndAbout"};
  for (int i = 0; i < kMaxCtlDefs; ++i) {
    auto &c = ct.CtlDefs[i];
    c.Kind = KindCtlDef;
    c.Used = 1;
    c.ID = QLatin1String(ids[i]);
    c.BgImageID = QStringLiteral("IMG2");
    c.BgAreaID = QStringLiteral("Area.%1").arg(20 + i);
    c.Width = int16_t(100 + i);
    c.Height = int16_t(20 + i);
    if (c.ID != QLatin1String("WndAbout")) {
      c.SplitX = int16_t(10 + i);
      c.SplitY = int16_t(5 + i);
    }
  }
  const SlotRef cd[kMaxCtlDefs] = {{KindCtlDef, 0}, {KindCtlDef, 1}, {KindCtlDef, 2}, {KindCtlDef, 3},
                                   {KindCtlDef, 4}};
  const int panelParent[kMaxPanels] = {0, 0, 2, 3, 4};
  for (int i = 0; i < kMaxPanels; ++i) {
    auto &p = ct.Panels[i];
    p.Kind = KindPanel;
    p.Used = 1;
    p.Parent = cd[panelParent[i]];
    p.ID = QStringLiteral("Panel%1").arg(i);
    p.BgImageID = QStringLiteral("IMG3");
    p.BgAreaID = QStringLiteral("Area.%1").arg(30 + i);
    p.PosX = int16_t(-40 - i);
    p.PosY = int16_t(i);
    p.Width = int16_t(-10);
    p.Height = int16_t(18);
  }
  auto text = [&](int i, SlotRef parent, bool bg, int size, int delta, int bold) {
    auto &t = ct.Texts[i];
    t.Kind = KindText;
    t.Used = 1;
    t.Parent = parent;
    t.FontID = i % 2 ? QStringLiteral("Tahoma") : QStringLiteral("F1");
    t.FontSize = size;
    t.TopDelta = delta;
    t.Bold = bold;
    t.Text = QStringLiteral("{TIME} / {DUR} <%1> & \"q\"").arg(i);
    t.PosX = int16_t(5 + i);
    t.PosY = int16_t(2);
    t.Width = int16_t(-20);
    t.Height = int16_t(14);
    if (bg) {
      t.BgImageID = QStringLiteral("IMG4");
      t.BgAreaID = QStringLiteral("Area.%1").arg(40 + i);
      t.SplitX = int16_t(3);
      t.SplitY = int16_t(4);
    }
  };
  text(0, {KindPanel, 0}, true, 8, 0, 1);   // in a panel: size, offset, bold are not written
  text(1, {KindPanel, 1}, false, 8, 0, 1);
  text(2, cd[0], true, 12, -3, 0);           // own text with a background keeps all three
  text(3, cd[1], false, 8, 0, 1);
  text(4, cd[4], true, 9, 2, 1);
  for (int i = 0; i < kMaxGfxBtns; ++i) {
    auto &b = ct.GfxBtns[i];
    b.Kind = KindGfxBtn;
    b.Used = 1;
    b.Parent = i < 10 ? SlotRef{KindPanel, 0}
               : i < 20 ? SlotRef{KindPanel, 1}
               : i < 30 ? cd[0]
               : i < 35 ? SlotRef{KindPanel, 2}
               : i < 40 ? cd[2]
                        : cd[3];
    b.ImageID = QStringLiteral("IMG%1").arg(5 + i % 4);
    b.AreaID = QStringLiteral("Area.%1").arg(50 + i);
    b.PosX = int16_t(i * 20 - 500);
    b.PosY = int16_t(1);
    b.Width = int16_t(19);
    b.Height = int16_t(18);
    b.Link = int16_t(i % kCommandCount);
  }
  ct.GfxBtns[49].Link = -1;
  ct.GfxBtns[49].UnknownLink = QStringLiteral("Custom.Thing");
  auto &s = ct.Seekers[0];
  s = {KindSeeker, 1, cd[2], 10, 10, -10, 21, 12, 6, 9, {}, QStringLiteral("IMG6"),
       QStringLiteral("Area.60"), QStringLiteral("IMG6"), QStringLiteral("Area.61"),
       QStringLiteral("IMG6"), QStringLiteral("Area.62"), QStringLiteral("IMG6"),
       QStringLiteral("Area.63"), QStringLiteral("IMG6"), QStringLiteral("Area.64"),
       QStringLiteral("F0")};
  auto &l = ct.Sliders[0];
  l = {KindSlider, 1, cd[2], -80, 0, 70, 10, 5, 5, 11, {}, QStringLiteral("IMG7"),
       QStringLiteral("Area.70"), QStringLiteral("IMG7"), QStringLiteral("Area.71"),
       QStringLiteral("IMG7"), QStringLiteral("Area.72")};
  m.SkinModified = true;
}

// A language table with the editor's own English file.
inline TLng englishLng() {
  TLng lng(qxtest::sourceDir() + QStringLiteral("/skineditor/Langs"));
  lng.Load(QStringLiteral("English"));
  return lng;
}

}  // namespace skinfixture
