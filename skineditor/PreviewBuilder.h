#pragma once
// Lays out the preview from the skin tables: container panels and pictures, panels, buttons,
// logo, seek bar, texts and the colour sets. It also keeps one preview control per used
// control slot, so a control's widget lives exactly as long as its slot and always sits in
// the widget of its element's current parent. Runs on every repaint tick; GUI thread only.
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>

#include "skineditor/OptiFont.h"
#include "skineditor/SkinModel.h"

class QWidget;

namespace qx::skineditor {

class OptiControl;
class PreviewHost;
class TFormQxAbout;
class TFormQxSkin;
struct FormFODColors;

class PreviewBuilder {
 public:
  PreviewBuilder(SkinModel &model, PreviewHost *host, TFormQxSkin *main, TFormQxAbout *about);

  // The six colour-set buttons in the order PL, Menu, FOD_TV, SOD_TV, QXCaption, OSD.
  std::function<void(int set, bool exists)> setColorButton;
  // Colours of the two chooser previews (sets FOD_TV and SOD_TV).
  std::array<QRgb, 20> FodColors{}, SodColors{};

  // Creates, moves and frees preview controls to follow the tables.
  void syncControls();
  bool BuildPreview();
  bool LayoutContainers();
  bool LayoutPanels();
  bool LayoutButtons();
  bool LoadLogo();
  bool LayoutSeeker();
  bool LayoutTexts();
  void LoadPlaylistColors();
  void LoadMenuColors();
  void LoadFileDialogColors();
  void LoadCaptionColors();
  void LoadOsdColors();
  // The built-in colour of row `row` of set `set` (0 PL, 1 Menu, 2 FOD_TV, 3 SOD_TV,
  // 4 QXCaption: black); false for the on-screen display set, which has none.
  static bool defaultColor(int set, int row, QRgb *out);

  // The control showing a slot, or null.
  OptiControl *control(SlotRef slot) const;
  // The slot a control shows; a null ref for anything else.
  SlotRef slotOf(const QWidget *w) const;
  // The widget hosting a container's controls and the picture box showing its background.
  QWidget *hostOf(const QString &containerId) const;
  QWidget *hostImageOf(const QString &containerId) const;
  // The first used font slot whose ID equals `id` exactly; null when none.
  const TOptiFont *FindFont(const QString &id) const;

 private:
  QWidget *parentWidget(SlotRef parent) const;
  void syncFonts();
  // Reads set `set` of picture "Color" into `dst` (at most `max` rows). False when missing.
  bool readColorSet(const char *set, QRgb *dst, int max);

  SkinModel &m_model;
  PreviewHost *m_host;
  TFormQxSkin *m_main;
  TFormQxAbout *m_about;
  std::array<QPointer<OptiControl>, kMaxGfxBtns> m_btns;
  std::array<QPointer<OptiControl>, kMaxPanels> m_panels;
  std::array<QPointer<OptiControl>, kMaxTexts> m_texts;
  QPointer<OptiControl> m_seeker, m_slider;
  struct FontSlot {
    QString imageId, areaId, chars;
    TOptiFont font;
    bool used = false;
  };
  std::array<FontSlot, kMaxFonts> m_fonts;
};

}  // namespace qx::skineditor
