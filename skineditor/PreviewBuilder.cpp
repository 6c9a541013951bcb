/*
 * Turns the skin model into live preview widgets and keeps them in step with it. BuildPreview is
 * the way in: syncControls cuts the fonts and creates, moves or deletes one widget per slot, then
 * the Layout steps set sizes and pictures, and the Load steps fill the colour tables. Containers
 * come before the controls in them, since positions are worked out from the parent's width.
 * Widgets sit in QPointer slots, which turn null when a widget is deleted. Colour sets missing
 * from the skin, save for OSD, get built-in values, and setColorButton, if set, learns which sets
 * the skin has.
 */
#include "skineditor/PreviewBuilder.h"

#include "skineditor/PreviewControls.h"
#include "skineditor/PreviewPaint.h"
#include "skineditor/PreviewWindows.h"
#include "skineditor/SkinPackageWriter.h"

namespace qx::skineditor {

namespace {

// Built-in colours of the sets the skin may lack (TColor values: red in the low byte).
constexpr uint32_t kPLDefaults[12] = {0x000000, 0xFFFF00, 0xFFFFFF, 0xFF0000, 0x00FFFF, 0x000080,
                                      0x808080, 0xFFFF00, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xFF0000};
constexpr uint32_t kMenuDefaults[7] = {0xFFFFFF, 0x000000, 0x808080, 0x9F563D, 0x000000, 0xF3D1C5, 0xD2D2D2};
// Serves two sets: the FOD set reads it from entry 0, the SOD set from entry 2, which leaves 18
// colours for it.
constexpr uint32_t kFodDefaults[20] = {0x000000, 0xFFFFFF, 0x808080, 0xF0CAA6, 0xF0CAA6, 0x786553, 0x786553,
                                       0x353535, 0x786553, 0x808080, 0xF0CAA6, 0x353535, 0x808080, 0x000000,
                                       0x808080, 0x808080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000};

// For example 0xFFFF00 gives red 0, green 255, blue 255, which is cyan, not yellow.
QRgb fromTColor(uint32_t c) { return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }

void fillDefaults(QRgb *dst, const uint32_t *src, int n, int total, uint32_t rest) {
  for (int i = 0; i < total; ++i) dst[i] = fromTColor(i < n ? src[i] : rest);
}

}  // namespace

// The main window's colours share one array in blocks of 20: playlist from 0, menu from 20,
// caption from 40, OSD from 60. main is used at once and must not be null.
PreviewBuilder::PreviewBuilder(SkinModel &model, PreviewHost *host, TFormQxSkin *main, TFormQxAbout *about)
    : m_model(model), m_host(host), m_main(main), m_about(about) {
  fillDefaults(m_main->Colors.data(), kPLDefaults, 12, 20, 0xFFFFFF);
  fillDefaults(m_main->Colors.data() + 20, kMenuDefaults, 7, 20, 0xFFFFFF);
  fillDefaults(FodColors.data(), kFodDefaults, 20, 20, 0);
  fillDefaults(SodColors.data(), kFodDefaults + 2, 18, 20, 0);
}

// Maps a container ID, matched with its letter case, to the widget its controls sit in. WndBorder
// gives the main window itself; an unknown ID gives null, and syncControls then falls back to the
// main window.
QWidget *PreviewBuilder::hostOf(const QString &id) const {
  if (id == QLatin1String("Caption")) return m_main->pnCaption;
  if (id == QLatin1String("CtlPanel")) return m_main->pnControl;
  if (id == QLatin1String("PListPanel")) return m_main->pnPlayListBottom;
  if (id == QLatin1String("WndAbout")) return m_about->pnAbout;
  if (id == QLatin1String("WndBorder")) return m_main;
  return nullptr;
}

QWidget *PreviewBuilder::hostImageOf(const QString &id) const {
  if (id == QLatin1String("Caption")) return m_main->imCaption;
  if (id == QLatin1String("CtlPanel")) return m_main->imControl;
  if (id == QLatin1String("PListPanel")) return m_main->imPlayListBottom;
  if (id == QLatin1String("WndAbout")) return m_about->imAbout;
  return nullptr;
}

QWidget *PreviewBuilder::parentWidget(SlotRef parent) const {
  if (parent.kind == KindCtlDef && parent.index >= 0 && parent.index < kMaxCtlDefs) {
    const st_CTLDEF &c = m_model.ControlTables.CtlDefs[std::size_t(parent.index)];
    return c.Used ? hostOf(c.ID) : nullptr;
  }
  if (parent.kind == KindPanel && parent.index >= 0 && parent.index < kMaxPanels)
    return m_panels[std::size_t(parent.index)].data();
  return nullptr;
}

OptiControl *PreviewBuilder::control(SlotRef s) const {
  switch (s.kind) {
    case KindGfxBtn: return s.index >= 0 && s.index < kMaxGfxBtns ? m_btns[std::size_t(s.index)].data() : nullptr;
    case KindPanel: return s.index >= 0 && s.index < kMaxPanels ? m_panels[std::size_t(s.index)].data() : nullptr;
    case KindText: return s.index >= 0 && s.index < kMaxTexts ? m_texts[std::size_t(s.index)].data() : nullptr;
    case KindSeeker: return s.index == 0 ? m_seeker.data() : nullptr;
    case KindSlider: return s.index == 0 ? m_slider.data() : nullptr;
    default: return nullptr;
  }
}

SlotRef PreviewBuilder::slotOf(const QWidget *w) const {
  // Needed because an empty slot's QPointer compares equal to null, so a null w would match the
  // first empty slot.
  if (!w) return {};
  for (int i = 0; i < kMaxPanels; ++i)
    if (m_panels[std::size_t(i)] == w) return {KindPanel, i};
  for (int i = 0; i < kMaxGfxBtns; ++i)
    if (m_btns[std::size_t(i)] == w) return {KindGfxBtn, i};
  for (int i = 0; i < kMaxTexts; ++i)
    if (m_texts[std::size_t(i)] == w) return {KindText, i};
  if (m_seeker == w) return {KindSeeker, 0};
  if (m_slider == w) return {KindSlider, 0};
  return {};
}

// Returns a pointer into m_fonts, whose slots syncFonts rewrites, so syncControls asks again after
// it. Both the model entry and the cut slot must be in use; with equal IDs the first one wins.
const TOptiFont *PreviewBuilder::FindFont(const QString &id) const {
  for (int i = 0; i < kMaxFonts; ++i)
    if (m_model.Fonts[std::size_t(i)].Used && m_model.Fonts[std::size_t(i)].ID == id && m_fonts[std::size_t(i)].used)
      return &m_fonts[std::size_t(i)].font;
  return nullptr;
}

void PreviewBuilder::syncFonts() {
  for (int i = 0; i < kMaxFonts; ++i) {
    const st_SkinFont &f = m_model.Fonts[std::size_t(i)];
    FontSlot &s = m_fonts[std::size_t(i)];
    if (!f.Used) {
      s = FontSlot();
      continue;
    }
    QImage pic;
    // The model's current image and area are put back after the copy, so syncing fonts doesn't
    // move the selection.
    const int ci = m_model.CurImage, ca = m_model.CurArea;
    CopyAreaToBitmap(m_model, &pic, f.ImageID, f.AreaID);
    m_model.CurImage = ci;
    m_model.CurArea = ca;
    // Comparing the picture as well as the characters catches a redrawn image under the same ID;
    // an unchanged font isn't cut again.
    if (s.used && s.chars == f.Chars && s.font.Picture == pic) continue;
    s.used = true;
    s.chars = f.Chars;
    s.font.Chars = f.Chars;
    s.font.Picture = pic;
    s.font.CutGlyphs();  // a mismatch was reported when the package was read or the font edited
  }
}

void PreviewBuilder::syncControls() {
  syncFonts();
  // Brings one slot in line with its record: unused deletes the widget, used but empty makes one,
  // and a changed parent moves it. make builds the widget type that belongs to the slot.
  auto follow = [this](QPointer<OptiControl> &w, bool used, SlotRef parent, auto make) {
    if (!used) {
      if (w) {
        // Children that still sit in this widget move out before it goes.
        for (QObject *o : w->children())
          if (auto *c = qobject_cast<OptiControl *>(o)) c->setParent(m_main), c->hide();
        // The QPointer turns null here, so a slot used again later gets a new widget.
        delete w.data();
      }
      return;
    }
    QWidget *p = parentWidget(parent);
    if (!p) p = m_main;  // a control whose parent is gone stays visible on the window
    if (!w) {
      w = make(p);
      w->show();
    } else if (w->parentWidget() != p) {
      // setParent hides a widget, so it has to be shown again.
      w->setParent(p);
      w->show();
    }
  };
  auto &t = m_model.ControlTables;
  // Panels first, so the controls inside them find their parent widget.
  for (int i = 0; i < kMaxPanels; ++i)
    follow(m_panels[std::size_t(i)], t.Panels[std::size_t(i)].Used, t.Panels[std::size_t(i)].Parent,
           [this](QWidget *p) { return new TOptiPanel(m_host, p); });
  for (int i = 0; i < kMaxGfxBtns; ++i)
    follow(m_btns[std::size_t(i)], t.GfxBtns[std::size_t(i)].Used, t.GfxBtns[std::size_t(i)].Parent,
           [this](QWidget *p) { return new TOptiBtn(m_host, p); });
  // The player draws every text without a skin font in one font, which the first texts give.
  const PlayerTextFont systemFont = SkinPackageWriter(m_model).playerTextFont();
  for (int i = 0; i < kMaxTexts; ++i) {
    const st_InfText &r = t.Texts[std::size_t(i)];
    follow(m_texts[std::size_t(i)], r.Used, r.Parent, [this](QWidget *p) { return new TOptiText(m_host, p); });
    // Null for an unused slot. These values are set on each sync, since a text widget outlives
    // edits to its record; BitmapFont is null when no used font has that ID.
    if (auto *w = static_cast<TOptiText *>(m_texts[std::size_t(i)].data())) {
      w->Text = r.Text;
      w->BitmapFont = FindFont(r.FontID);
      w->FontName = systemFont.family();
      w->FontSize = systemFont.pointSize();
      w->Bold = systemFont.boldFlag();
      w->TopDelta = systemFont.top();
      w->SplitX = r.SplitX;
      w->SplitY = r.SplitY;
    }
  }
  // Only entry 0 of the seekers and of the sliders is previewed.
  const st_Seeker &sk = t.Seekers[0];
  follow(m_seeker, sk.Used, sk.Parent, [this](QWidget *p) { return new TOptiSeeker(m_host, p); });
  if (auto *w = static_cast<TOptiSeeker *>(m_seeker.data())) {
    w->SplitX = sk.SplitX;
    w->SplitY = sk.SplitY;
    w->Font = FindFont(sk.FontID);
  }
  const st_Slider &sl = t.Sliders[0];
  // Must be worked out before follow, which fills m_slider and would make this false.
  const bool newSlider = sl.Used && !m_slider;
  follow(m_slider, sl.Used, sl.Parent, [this](QWidget *p) { return new TOptiSlider(m_host, p); });
  if (auto *w = static_cast<TOptiSlider *>(m_slider.data())) {
    w->SplitX = sl.SplitX;
    w->SplitY = sl.SplitY;
    // The builder never places the slider: it keeps the place its reader or dialog gave it,
    // with negative values resolved against the parent as the player does.
    if (newSlider) {
      const int pw = w->parentWidget() ? w->parentWidget()->width() : 0;
      const int left = placeLeft(sl.PosX, pw);
      w->setGeometry(left, sl.PosY, qMax(0, stretchWidth(sl.Width, pw, left)), sl.Height);
    }
    CopyAreaToBitmap(m_model, &w->BgPicture, sl.BgImageID, sl.BgAreaID);
    CopyAreaToBitmap(m_model, &w->FillPicture, sl.FillImageID, sl.FillAreaID);
    CopyAreaToBitmap(m_model, &w->ThumbPicture, sl.ThumbImageID, sl.ThumbAreaID);
  }
}

// syncControls has to come first, as the later steps place only widgets that exist. Panels are
// placed before the buttons, seeker and texts that may sit in them and read their width. Only the
// result of LayoutContainers is looked at.
bool PreviewBuilder::BuildPreview() {
  syncControls();
  m_main->placeMainPanel();
  if (!LayoutContainers()) return false;
  LayoutPanels();
  LayoutButtons();
  LoadLogo();
  LayoutSeeker();
  LayoutTexts();
  LoadPlaylistColors();
  LoadMenuColors();
  LoadFileDialogColors();
  LoadCaptionColors();
  LoadOsdColors();
  return true;
}

bool PreviewBuilder::LayoutContainers() {
  // A container whose background is missing is laid out without a picture, and the others
  // still are, as the player draws them.
  for (const st_CTLDEF &c : m_model.ControlTables.CtlDefs) {
    if (!c.Used) continue;
    // Read afresh on each turn: setPanelHeights takes the three heights together, so the two that
    // aren't being set must be passed as they stand after the previous containers.
    const int capH = m_main->pnCaption->height(), ctlH = m_main->pnControl->height(),
              plH = m_main->pnPlayListBottom->height();
    if (c.ID == QLatin1String("Caption")) m_main->setPanelHeights(c.Height, ctlH, plH);
    else if (c.ID == QLatin1String("CtlPanel")) m_main->setPanelHeights(capH, c.Height, plH);
    else if (c.ID == QLatin1String("PListPanel")) m_main->setPanelHeights(capH, ctlH, c.Height);
    else if (c.ID == QLatin1String("WndAbout")) m_about->setClientSize(c.Width, c.Height);
    if (c.ID == QLatin1String("WndBorder")) {
      m_main->BorderSplitX = c.SplitX;
      m_main->BorderSplitY = c.SplitY;
      QImage b;
      CopyAreaToBitmap(m_model, &b, c.BgImageID, c.BgAreaID);
      if (b != m_main->BorderBitmap) {
        m_main->BorderBitmap = b;
        m_main->update();
      }
      continue;
    }
    auto *img = static_cast<PictureBox *>(hostImageOf(c.ID));
    QWidget *host = hostOf(c.ID);
    if (!img || !host) continue;
    QImage pic;
    CopyAreaToBitmap(m_model, &pic, c.BgImageID, c.BgAreaID);
    // Takes the host's size, so it has to follow the resizing above.
    GrowSplit(host->width(), host->height(), pic, c.SplitX, c.SplitY);
    if (pic != img->picture()) img->setPicture(pic);
  }
  return true;
}

bool PreviewBuilder::LayoutPanels() {
  for (int i = 0; i < kMaxPanels; ++i) {
    const st_Panel &r = m_model.ControlTables.Panels[std::size_t(i)];
    auto *w = static_cast<TOptiPanel *>(m_panels[std::size_t(i)].data());
    if (!r.Used || !w) continue;
    const int pw = w->parentWidget() ? w->parentWidget()->width() : 0;
    // Negative stored sizes become 0. Unlike the seeker and the texts, panels keep their stored
    // width and don't go through stretchWidth.
    w->setGeometry(placeLeft(r.PosX, pw), r.PosY, qMax(0, int(r.Width)), qMax(0, int(r.Height)));
    CopyAreaToBitmap(m_model, &w->Picture, r.BgImageID, r.BgAreaID);
  }
  return true;
}

bool PreviewBuilder::LayoutButtons() {
  for (int i = 0; i < kMaxGfxBtns; ++i) {
    const st_GfxBtn &r = m_model.ControlTables.GfxBtns[std::size_t(i)];
    auto *w = static_cast<TOptiBtn *>(m_btns[std::size_t(i)].data());
    if (!r.Used || !w) continue;
    const int pw = w->parentWidget() ? w->parentWidget()->width() : 0;
    w->setGeometry(placeLeft(r.PosX, pw), r.PosY, qMax(0, int(r.Width)), qMax(0, int(r.Height)));
    // A Link outside 0 to kCommandCount - 1 means no command: the hint is cleared, Toggle is
    // false, and the table isn't indexed.
    const bool linked = r.Link >= 0 && r.Link < kCommandCount;
    const QString hint = linked ? QString::fromUtf8(commandTable()[std::size_t(r.Link)].Description) : QString();
    if (w->toolTip() != hint) w->setToolTip(hint);
    CopyAreaToBitmap(m_model, &w->Picture, r.ImageID, r.AreaID);
    w->Toggle = linked && commandTable()[std::size_t(r.Link)].Fixed;
  }
  return true;
}

// Without a Logo/Splash area the picture box is left untouched and false comes back, which
// BuildPreview ignores.
bool PreviewBuilder::LoadLogo() {
  if (!m_model.FindImageArea(QStringLiteral("Logo"), QStringLiteral("Splash"))) return false;
  QImage pic;
  CopyAreaToBitmap(m_model, &pic, QStringLiteral("Logo"), QStringLiteral("Splash"));
  if (pic != m_main->imLogo->picture()) m_main->imLogo->setPicture(pic);
  return true;
}

bool PreviewBuilder::LayoutSeeker() {
  const st_Seeker &r = m_model.ControlTables.Seekers[0];
  auto *w = static_cast<TOptiSeeker *>(m_seeker.data());
  if (!r.Used || !w) return true;
  const int pw = w->parentWidget() ? w->parentWidget()->width() : 0;
  const int left = placeLeft(r.PosX, pw);
  // Set on each build, unlike the slider, which is placed only when created.
  w->setGeometry(left, r.PosY, qMax(0, stretchWidth(r.Width, pw, left)), qMax(0, int(r.Height)));
  CopyAreaToBitmap(m_model, &w->BgPicture, r.BgImageID, r.BgAreaID);
  CopyAreaToBitmap(m_model, &w->FillPicture, r.FillImageID, r.FillAreaID);
  CopyAreaToBitmap(m_model, &w->ThumbPicture, r.ThumbImageID, r.ThumbAreaID);
  CopyAreaToBitmap(m_model, &w->HiTickPicture, r.HiTickImageID, r.HiTickAreaID);
  CopyAreaToBitmap(m_model, &w->LoTickPicture, r.LoTickImageID, r.LoTickAreaID);
  return true;
}

bool PreviewBuilder::LayoutTexts() {
  for (int i = 0; i < kMaxTexts; ++i) {
    const st_InfText &r = m_model.ControlTables.Texts[std::size_t(i)];
    auto *w = static_cast<TOptiText *>(m_texts[std::size_t(i)].data());
    if (!r.Used || !w) continue;
    const int pw = w->parentWidget() ? w->parentWidget()->width() : 0;
    const int left = placeLeft(r.PosX, pw);
    w->setGeometry(left, r.PosY, qMax(0, stretchWidth(r.Width, pw, left)), qMax(0, int(r.Height)));
    CopyAreaToBitmap(m_model, &w->Picture, r.BgImageID, r.BgAreaID);
  }
  return true;
}

// Reads a colour set from the leftmost pixel column of its area, top to bottom. An area at x 5, y
// 10 with height 3 fills dst[0] to dst[2] from (5,10), (5,11) and (5,12); later entries keep their
// value. Up to max rows are read, so dst needs that much room.
bool PreviewBuilder::readColorSet(const char *set, QRgb *dst, int max) {
  if (!m_model.FindImageArea(QStringLiteral("Color"), QLatin1String(set))) return false;
  // FindImageArea leaves its find in CurArea and CurImage, so they are read before another lookup
  // can move them.
  const st_InputArea &a = m_model.Areas[std::size_t(m_model.CurArea)];
  const Bitmap &bmp = m_model.Images[std::size_t(m_model.CurImage)].bitmap;
  for (int i = 0; i < a.Height && i < max; ++i) {
    const int x = a.PosX, y = a.PosY + i;
    // Alpha is forced to opaque; a row outside the picture, or a missing picture, gives black.
    dst[i] = bmp && bmp->valid(x, y) ? (bmp->pixel(x, y) | 0xff000000u) : qRgb(0, 0, 0);
  }
  return true;
}

// The first argument of setColorButton is the set number: 0 playlist, 1 menu, 2 FOD_TV, 3 SOD_TV,
// 4 caption, 5 OSD. defaultColor counts the sets the same way.
void PreviewBuilder::LoadPlaylistColors() {
  const bool has = readColorSet("PL", m_main->Colors.data(), 20);
  if (!has) fillDefaults(m_main->Colors.data(), kPLDefaults, 12, 20, 0xFFFFFF);
  if (setColorButton) setColorButton(0, has);
  CopyAreaToBitmap(m_model, &m_main->BookmarkBitmap, QStringLiteral("Menu"), QStringLiteral("Bookmark"));
}

void PreviewBuilder::LoadMenuColors() {
  const bool has = readColorSet("Menu", m_main->Colors.data() + 20, 20);
  // Refilled on each build without the set, or the colours of the skin shown before would stay.
  if (!has) fillDefaults(m_main->Colors.data() + 20, kMenuDefaults, 7, 20, 0xFFFFFF);
  if (setColorButton) setColorButton(1, has);
  CopyAreaToBitmap(m_model, &m_main->MenuBgBitmap, QStringLiteral("Menu"), QStringLiteral("bg"));
  CopyAreaToBitmap(m_model, &m_main->MenuPicsBitmap, QStringLiteral("Menu"), QStringLiteral("pics"));
  QImage checked;
  CopyAreaToBitmap(m_model, &checked, QStringLiteral("Menu"), QStringLiteral("Checked"));
  m_main->setCheckedPicture(checked);
}

void PreviewBuilder::LoadFileDialogColors() {
  const bool fod = readColorSet("FOD_TV", FodColors.data(), 20);
  if (!fod) fillDefaults(FodColors.data(), kFodDefaults, 20, 20, 0);
  if (setColorButton) setColorButton(2, fod);
  const bool sod = readColorSet("SOD_TV", SodColors.data(), 20);
  if (!sod) fillDefaults(SodColors.data(), kFodDefaults + 2, 18, 20, 0);
  if (setColorButton) setColorButton(3, sod);
}

void PreviewBuilder::LoadCaptionColors() {
  const bool has = readColorSet("QXCaption", m_main->Colors.data() + 40, 20);
  // Only the first two entries of the block are reset, to black.
  if (!has) m_main->Colors[40] = m_main->Colors[41] = qRgb(0, 0, 0);
  if (setColorButton) setColorButton(4, has);
}

void PreviewBuilder::LoadOsdColors() {
  // No built-in colours stand behind this set: without it the entries keep their value, and
  // defaultColor returns false for set 5.
  const bool has = readColorSet("OSD", m_main->Colors.data() + 60, 20);
  if (setColorButton) setColorButton(5, has);
}

}  // namespace qx::skineditor

namespace qx::skineditor {

// Gives the built-in colour of one row: menu row 3 is 0x9F563D, so red 0x3D, green 0x56, blue
// 0x9F, and from row 7 on the answer is white. A negative row or an unknown set returns false and
// leaves *out as it was.
bool PreviewBuilder::defaultColor(int set, int row, QRgb *out) {
  if (row < 0) return false;
  switch (set) {
    case 0: *out = fromTColor(row < 12 ? kPLDefaults[row] : 0xFFFFFF); return true;
    case 1: *out = fromTColor(row < 7 ? kMenuDefaults[row] : 0xFFFFFF); return true;
    case 2: *out = fromTColor(row < 20 ? kFodDefaults[row] : 0); return true;
    case 3: *out = fromTColor(row < 18 ? kFodDefaults[row + 2] : 0); return true;
    case 4: *out = qRgb(0, 0, 0); return true;
    default: return false;
  }
}

}  // namespace qx::skineditor
