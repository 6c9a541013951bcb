#pragma once
// The skin being edited: fixed-size tables, one per element kind, plus the skin's single
// records and the constant command-link table. Slot order is the order the writer emits.
// A new element takes the first free slot; a slot is freed only by freeSlot().
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace qx::skineditor {

enum Kind : uint8_t {
  KindNone = 0,
  KindImage = 5,
  KindArea = 6,
  KindFont = 7,
  KindCtlDef = 8,
  KindGfxBtn = 9,
  KindText = 10,
  KindPanel = 11,
  KindSeeker = 12,
  KindSlider = 13,
};

// Which slot of which table; the owner of a control (a container or a panel).
struct SlotRef {
  Kind kind = KindNone;
  int index = -1;
  bool isNull() const { return kind == KindNone || index < 0; }
  bool operator==(const SlotRef &) const = default;
};

using Bitmap = std::shared_ptr<QImage>;

struct st_FilesName {
  uint8_t Kind = 0, Used = 0;
  QString ID;
  QString FileName;
  Bitmap bitmap;  // two slots with equal FileName share one object; null: no picture
  bool operator==(const st_FilesName &) const = default;
};

struct st_InputArea {
  uint8_t Kind = 0, Used = 0;
  QString ImageID;
  QString ID;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  bool operator==(const st_InputArea &) const = default;
};

struct st_SkinFont {
  uint8_t Kind = 0, Used = 0;
  QString ID;
  QString ImageID, AreaID;
  QString Chars;
  bool operator==(const st_SkinFont &) const = default;
};

struct st_CTLDEF {
  uint8_t Kind = 0, Used = 0;
  QString ID;
  QString BgImageID, BgAreaID;
  int16_t Width = 0, Height = 0;
  int16_t SplitX = 0, SplitY = 0;
  bool operator==(const st_CTLDEF &) const = default;
};

struct st_GfxBtn {
  uint8_t Kind = 0, Used = 0;
  SlotRef Parent;
  QString ImageID, AreaID;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  int16_t Link = 0;      // index into commandTable(); -1 when the package named no entry
  QString UnknownLink;   // the name read when Link is -1, written back unchanged
  bool operator==(const st_GfxBtn &) const = default;
};

struct st_Panel {
  uint8_t Kind = 0, Used = 0;
  SlotRef Parent;
  QString ID;  // editor-only name; the package carries none
  QString BgImageID, BgAreaID;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  bool operator==(const st_Panel &) const = default;
};

struct st_InfText {
  uint8_t Kind = 0, Used = 0;
  SlotRef Parent;
  QString FontID;
  int32_t FontSize = 0, TopDelta = 0, Bold = 0;  // the reader's defaults are 8, 0, 1
  QString Text;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  QString BgImageID, BgAreaID;
  int16_t SplitX = 0, SplitY = 0;
  bool operator==(const st_InfText &) const = default;
};

struct st_Seeker {
  uint8_t Kind = 0, Used = 0;
  SlotRef Parent;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  int16_t SplitX = 0, SplitY = 0;
  int16_t Link = 0;
  QString UnknownLink;
  QString BgImageID, BgAreaID, FillImageID, FillAreaID, ThumbImageID, ThumbAreaID;
  QString LoTickImageID, LoTickAreaID, HiTickImageID, HiTickAreaID;
  QString FontID;
  bool operator==(const st_Seeker &) const = default;
};

struct st_Slider {
  uint8_t Kind = 0, Used = 0;
  SlotRef Parent;
  int16_t PosX = 0, PosY = 0, Width = 0, Height = 0;
  int16_t SplitX = 0, SplitY = 0;
  int16_t Link = 0;
  QString UnknownLink;
  QString BgImageID, BgAreaID, FillImageID, FillAreaID, ThumbImageID, ThumbAreaID;
  bool operator==(const st_Slider &) const = default;
};

struct st_SKINinfo {
  QString ID, Preview, Ver, Author, HomePage, Comments;
  bool operator==(const st_SKINinfo &) const = default;
};

struct st_WndDefMain {
  QString ID = QStringLiteral("Main");
  int16_t Width = 400, Height = 300;
  bool operator==(const st_WndDefMain &) const = default;
};

// One player command a button may link to.
struct st_CommandControl {
  uint8_t Number;
  uint8_t Group;  // 0-9, the button dialog's menu group
  uint8_t Fixed;  // 1: the player's button latches
  const char *Name;
  const char *Description;  // fixed Russian phrase (UTF-8)
};

constexpr int kCommandCount = 66;
const std::array<st_CommandControl, kCommandCount> &commandTable();
// Index of the entry whose Name equals `name` exactly (case-sensitive); -1 when none.
int FindCommandIndex(const QString &name);

constexpr int kMaxImages = 10, kMaxAreas = 100, kMaxFonts = 5, kMaxCtlDefs = 5, kMaxGfxBtns = 50,
              kMaxPanels = 5, kMaxTexts = 5, kMaxSeekers = 1, kMaxSliders = 1;

// The six control tables, in the order the writer and the player know them.
struct st_ControlSkinImage {
  std::array<st_CTLDEF, kMaxCtlDefs> CtlDefs;
  std::array<st_GfxBtn, kMaxGfxBtns> GfxBtns;
  std::array<st_Panel, kMaxPanels> Panels;
  std::array<st_InfText, kMaxTexts> Texts;
  std::array<st_Seeker, kMaxSeekers> Seekers;
  std::array<st_Slider, kMaxSliders> Sliders;
  bool operator==(const st_ControlSkinImage &) const = default;
};

// The five container ids the package knows.
bool isContainerId(const QString &id);

// A window's bounds in screen pixels, as the settings keep them.
struct FormRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The editor's settings (registry "Software\QXSE"); EditorSettingsStore loads and saves them.
struct st_Settings {
  static constexpr int kForms = 14;
  uint8_t NumLastFiles = 3;
  std::array<QString, 10> LastFiles;
  uint32_t BackgroundFaceColor = 0x808080;
  uint8_t ZoomLevel = 4;
  QString SkinCaption;
  int32_t FilmHour = 9, FilmMin = 59, FilmSec = 59;
  bool RandBookmark = false, SevePosSize = false, AssociationQXS = false, AssociationQXZ = false;
  QString Language, EditorBMP, QXpath;
  std::array<QString, kForms> FormNames;
  std::array<FormRect, kForms> FormRects;
  std::array<uint8_t, kForms> FormStates{};
  int32_t PanelLeftWidth = 200, PanelZoomHeight = 190, Darkness = 80;
};

class SkinModel {
 public:
  SkinModel();

  std::array<st_FilesName, kMaxImages> Images;
  std::array<st_InputArea, kMaxAreas> Areas;
  std::array<st_SkinFont, kMaxFonts> Fonts;
  st_ControlSkinImage ControlTables;
  st_SKINinfo SkinInfoData;
  st_WndDefMain WndDefMain;
  QByteArray PreviewStream;  // bytes of the preview picture, kept from loading to saving
  bool SkinModified = false;

  // Cursors: the slot an operation last picked or added; -1 after a reset.
  int CurImage = -1, CurArea = -1, CurFont = -1, CurPanel = -1, CurGfxBtn = -1, CurText = -1,
      CurSeeker = -1, CurSlider = -1;
  SlotRef CurParent;

  // Empties every table, record and stream, clears the cursors and the modified flag.
  // The main window's size record returns to "Main" 400 x 300.
  void reset();

  // First free slot of the table of `kind`, or -1 when the table is full.
  int firstFree(Kind kind) const;
  static int capacity(Kind kind);
  // The language key naming the table of `kind` in the full-table message.
  static const char *noSpaceKey(Kind kind);
  // Frees a slot: kind, used, texts, numbers cleared. An IMAGE's picture stays alive for the
  // other slots that share it. Sets SkinModified.
  void freeSlot(SlotRef slot);
  bool isUsed(SlotRef slot) const;

  // First used AREA of IMAGE `imageId` named `areaId`, compared without letter case; on a hit
  // CurArea and CurImage are moved there.
  bool FindImageArea(const QString &imageId, const QString &areaId);
  // First used container whose ID equals `id` exactly, else the first such panel; null if none.
  SlotRef FindParent(const QString &id) const;
  // Index of the first used IMAGE whose ID equals `id` exactly; -1 when none.
  int findImage(const QString &id) const;
  // The main window's containers ("WndBorder", "Caption", "CtlPanel", "PListPanel", in that
  // order) that no used container slot has, ids compared without ASCII letter case as the
  // player compares them: the player does not use a skin that lacks one of them.
  QStringList missingMainContainers() const;

  bool operator==(const SkinModel &o) const;  // tables, records, preview and picture pixels
};

// The full-table message: Error.NoSpace, a line break, the table's key, a blank, the capacity.
template <class Lng>
QString noSpaceMessage(const Lng &lng, Kind kind) {
  return lng.get("Error.NoSpace") + QLatin1Char('\n') + lng.get(SkinModel::noSpaceKey(kind)) +
         QLatin1Char(' ') + QString::number(SkinModel::capacity(kind));
}

}  // namespace qx::skineditor
