/*
 * Builds the mouse page of the options dialog as three tabs: buttons and hovering, screen areas,
 * and wheel. Controls added through Binder() are tied to a setting row and left to the base class,
 * while the colours, line styles and radio groups are loaded and stored here by hand. Object names
 * connect the parts: the building code assigns them, and the translating and enabling code looks
 * them up again, so a rename must be made in both places. Loading has to end with the enabling
 * rules, because signals alone do not cover values that did not change.
 */
#include "options/MousePage.h"

#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/OptionsForm.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

QStringList keys(const char *prefix, std::initializer_list<int> values) {
  QStringList out;
  for (int v : values) out << QString::fromLatin1(prefix) + QString::number(v);
  return out;
}

// Builds text keys counting from 0: "Config.Mouse.LeftDbl." with 3 gives the keys ending in 0, 1
// and 2. A key's number is thus also its position in the list.
QStringList numbered(const char *prefix, int count) {
  QStringList out;
  for (int n = 0; n < count; ++n) out << QString::fromLatin1(prefix) + QString::number(n);
  return out;
}

// The group boxes whose caption carries one blank on each side.
const char *const kPaddedGroups[] = {"gbMouseLeft", "gbMouseLeftDbl", "gbMouseMiddle", "gbAdditionalKeys", "gbMouseRight",
                                     "gbMouseWheel"};

// Pairs the object name of a group box with the text key of its title.
struct Group {
  const char *name;
  const char *key;
};

// TranslateTexts() walks this table, so a new group box gets its title by an entry here. Names
// beginning with "lbl" or "rg" also belong to group boxes. The order has no effect, and the
// spelling must match the name used when building.
const Group kGroups[] = {
    {"gbMouseLeft", "Config.Mouse.Left"},
    {"gbMouseLeftDbl", "Config.Mouse.LeftDbl"},
    {"gbMouseMiddle", "Config.Mouse.Middle"},
    {"gbAdditionalKeys", "Config.Mouse.AdditionalKeys"},
    {"gbMouseRight", "Config.Mouse.Right"},
    {"gbMouseWheel", "Config.Mouse.Wheel"},
    {"gbWheelAlt", "Config.Mouse.gbWheelAlt"},
    {"gbWheelCtrl", "Config.Mouse.gbWheelCtrl"},
    {"gbWheelShift", "Config.Mouse.gbWheelShift"},
    {"gbWheelAltCtrl", "Config.Mouse.gbWheelAltCtrl"},
    {"gbWheelAltShift", "Config.Mouse.gbWheelAltShift"},
    {"gbWheelCtrlShift", "Config.Mouse.gbWheelCtrlShift"},
    {"gbWheelAltCtrlShift", "Config.Mouse.gbWheelAltCtrlShift"},
    {"gbFuncSwitch", "Config.Mouse.gbFuncSwitch"},
    {"gbAreaTop", "Config.Mouse.Area.gbAreaTop"},
    {"gbAreaLeft", "Config.Mouse.Area.gbAreaLeft"},
    {"gbAreaReight", "Config.Mouse.Area.gbAreaReight"},
    {"gbPeremotka", "Config.Mouse.Area.gbPeremotka"},
    {"gbSizeArea", "Config.Mouse.Area.gbSizeArea"},
    {"gbMouseVideoFrame", "Config.Mouse.Area.gbMouseVideoFrame"},
    {"lblRamka", "Config.Mouse.Area.lblRamka"},
    {"lblZoni", "Config.Mouse.Area.lblZoni"},
    {"rgShema", "Config.Mouse.Area.rgShema"},
};

// Makes a box without a title, which TranslateTexts() supplies later, and leaves it to the caller
// to give the box a layout.
QGroupBox *group(const char *name, QBoxLayout *into) {
  auto *box = new QGroupBox;
  box->setObjectName(QLatin1String(name));
  into->addWidget(box);
  return box;
}

}  // namespace

// --- MousePage -----------------------------------------------------------------------------

MousePage::MousePage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPMouse")), dialog_(dialog) {
  // The page's own layout has no margins, so the tab widget fills the page to its edges.
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("pcTabs"));
  outer->addWidget(tabs_);

  // Buttons, cursor and hovering.
  auto *tsMain = new QWidget;
  tsMain->setObjectName(QStringLiteral("tsMain"));
  auto *main = new QVBoxLayout(tsMain);
  auto *buttons = new QGridLayout;
  // One row per button list: its box, its combo box, the setting behind it and the text keys of
  // its items.
  struct ListRow {
    const char *group, *name;
    const S::Setting<int> *setting;
    QStringList items;
  };
  // The last text of the double-click list is reused as the closing item of the other four lists.
  // It follows their numbered keys, so in the middle-button list, with keys 0 to 6, it stands at
  // index 7.
  const QString nothing = QStringLiteral("Config.Mouse.LeftDbl.2");
  // Inserting an item in the middle would shift the positions after it, and applyRules() relies on
  // position 4 of the middle-button list.
  const ListRow lists[] = {
      {"gbMouseLeft", "cbMouseLeft", &S::Mouse_Left, numbered("Config.Mouse.Left.", 6) << nothing},
      {"gbMouseLeftDbl", "cbMouseLeftDbl", &S::Mouse_LeftDbl, numbered("Config.Mouse.LeftDbl.", 3)},
      {"gbMouseMiddle", "cbMouseMiddle", &S::Mouse_Middle, numbered("Config.Mouse.Middle.", 7) << nothing},
      {"gbAdditionalKeys", "cbAdditionalkeys", &S::Mouse_Additional, numbered("Config.Mouse.AdditionalKeys.", 5) << nothing},
      {"gbMouseRight", "cbMouseRight", &S::Mouse_Right, numbered("Config.Mouse.Right.", 2) << nothing},
  };
  int n = 0;
  for (const ListRow &l : lists) {
    auto *box = new QGroupBox;
    box->setObjectName(QLatin1String(l.group));
    Binder().Add({l.name, l.setting->row(), Kind::Choice, nullptr, nullptr, l.items}, new QVBoxLayout(box));
    // Two boxes per row: the fifth one, n = 4, goes to row 2, column 0.
    buttons->addWidget(box, n / 2, n % 2);
    ++n;
  }
  main->addLayout(buttons);
  auto *timeout = new QHBoxLayout;
  auto *lbHide = new QLabel;
  lbHide->setObjectName(QStringLiteral("lbHideMouse"));
  timeout->addWidget(lbHide);
  // Accepts 0 to 30. The number has no label of its own because it stands between two separate
  // labels, one before and one after it, which TranslateTexts() fills.
  Binder().Add({"udMouseTimeout", S::Mouse_TimeOut.row(), Kind::Number, nullptr, nullptr, {}, 0, 30}, timeout);
  auto *lbInactive = new QLabel;
  lbInactive->setObjectName(QStringLiteral("lbMouseInactivity"));
  timeout->addWidget(lbInactive);
  timeout->addStretch();
  main->addLayout(timeout);
  Binder().Add({"cbShowMouseFSp", S::Mouse_ShowMouseFSp.row(), Kind::Check, "Config.Mouse.ShowMouseFSp", "Config.Mouse.ShowMouseFSp.Hint"}, main);
  Binder().Add({"cbHoverCPanel", S::Mouse_HoverCPanel.row(), Kind::Check, "Config.Mouse.HoverCPanel", "Config.Mouse.HoverCPanel.Hint"}, main);
  Binder().Add({"cbHoverCCaption", S::Mouse_HoverCCaption.row(), Kind::Check, "Config.Mouse.HoverCCaption", "Config.Mouse.HoverCCaption.Hint"}, main);
  Binder().Add({"cbShowOnMouse", S::Playlist_ShowOnMouseEnter.row(), Kind::Check, "Config.Playlist.ShowOnMouseEnter"}, main);
  Binder().Add({"cbSaveWidthOnShow", S::Playlist_SaveWidthOnMouseEnter.row(), Kind::Check, "Config.Playlist.SaveWidth"}, main);
  Binder().Add({"cbShowOnMouseRClick", S::Playlist_ShowOnMouseRClick.row(), Kind::Check, "Config.Playlist.ShowOnMouseRClick",
                "Config.Playlist.ShowOnMouseRClick.Hint"},
               main);
  Binder().Add({"cbNotMoveVideo", S::Zarar_NotMoveVideo.row(), Kind::Check, "Config.Mouse.NotMoveVideo", "Config.Mouse.NotMoveVideo.Hint"}, main);
  main->addStretch();
  tabs_->addTab(tsMain, QString());

  // The order of the tabs matters: TranslateTexts() sets the captions of tabs 0 and 1 by index,
  // and the destructor recognises this tab as index 1. The wheel tab comes third and takes its
  // caption where it is added.
  addAreasTab();

  auto *wheel = new QWidget;
  wheel->setObjectName(QStringLiteral("TabSheet1"));
  addWheelTab(wheel);
  tabs_->addTab(wheel, QStringLiteral("Wheel"));

  // Only the first two tabs are restored; any other stored number leaves the first tab in front.
  const int tab = S::Config_ActiveTabMouse.get(Prefs());
  if (tab == 0 || tab == 1) tabs_->setCurrentIndex(tab);

  // Looks controls up by the name given to Binder().Add(), so these connections have to come after
  // all three tabs are built.
  auto check = [this](const char *name) { return qobject_cast<QCheckBox *>(Binder().Control(QLatin1String(name))); };
  connect(check("cbHoverCPanel"), &QCheckBox::toggled, this, &MousePage::applyRules);
  connect(check("cbShowMouseFSp"), &QCheckBox::toggled, this, &MousePage::applyRules);
  connect(check("cbShowOnMouse"), &QCheckBox::toggled, this, &MousePage::applyRules);
  for (const char *name : {"cbMouseMiddle", "cbAreaTop", "cbWheelAlt", "cbWheelCtrlShift", "cbWheelAltCtrlShift"})
    connect(qobject_cast<QComboBox *>(Binder().Control(QLatin1String(name))), &QComboBox::currentIndexChanged, this,
            &MousePage::applyRules);
  // The new state of the box is passed straight on as the argument, so the area controls follow
  // the master switch at once.
  connect(check("cbGlobal"), &QCheckBox::toggled, this, &MousePage::EnableAreaControls);
}

// A control of the areas tab: switched on and off with the master switch.
QWidget *MousePage::addAreaControl(const ControlDef &def, QBoxLayout *layout) {
  QWidget *w = Binder().Add(def, layout);
  areaControls_ << w;
  return w;
}

void MousePage::addAreasTab() {
  auto *tsArea = new QWidget;
  tsArea->setObjectName(QStringLiteral("tsArea"));
  auto *area = new QVBoxLayout(tsArea);
  // Added directly and not through addAreaControl(): if the master switch were in areaControls_,
  // turning it off would disable it too and it could not be turned on again.
  QWidget *global = Binder().Add({"cbGlobal", S::Mouse_Area_Global.row(), Kind::Check, "Config.Mouse.MouseVideoFrame",
                                  "Config.Mouse.MouseVideoFrame.Hint"},
                                 area);
  // Font and palette are changed as copies and set back, which leaves the rest of the page with
  // its normal look. WindowText is the palette role of a check box's caption.
  QFont bold = global->font();
  bold.setBold(true);
  global->setFont(bold);
  QPalette maroon = global->palette();
  maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
  global->setPalette(maroon);
  auto *top = new QHBoxLayout;
  addAreaControl({"cbAllRejim", S::Mouse_Area_AllRejim.row(), Kind::Check, "Config.Mouse.Area.AllRejim"}, top);
  addAreaControl({"cbAreaLeftTop", S::Mouse_Area_AreaLeftTop.row(), Kind::Check, "Config.Mouse.Area.cbAreaLeftTop"}, top);
  addAreaControl({"cbAreaRightTop", S::Mouse_Area_AreaRightTop.row(), Kind::Check, "Config.Mouse.Area.cbAreaRightTop"}, top);
  // Until a layout is attached to one that belongs to a widget, its controls have no parent. Qt
  // gives them the tab as parent when this row is added.
  area->addLayout(top);

  // The three strips offer the same seven actions, with keys ending in 0 to 6.
  const QStringList regimes = numbered("Config.Mouse.Area.Deystvie.", 7);
  auto *strips = new QHBoxLayout;
  struct Strip {
    const char *group, *name;
    const S::Setting<int> *setting;
  };
  // The spelling "Reight" is part of the object names, and the box name also appears in kGroups,
  // so it has to be changed everywhere or nowhere.
  for (const Strip &s : {Strip{"gbAreaTop", "cbAreaTop", &S::Mouse_Area_AreaTop}, Strip{"gbAreaLeft", "cbAreaLeft", &S::Mouse_Area_AreaLeft},
                         Strip{"gbAreaReight", "cbAreaReight", &S::Mouse_Area_AreaReight}}) {
    auto *box = group(s.group, strips);
    addAreaControl({s.name, s.setting->row(), Kind::Choice, nullptr, nullptr, regimes}, new QVBoxLayout(box));
  }
  area->addLayout(strips);

  area->addLayout(areaSeekAndSizeRow());
  addAreaFrameGroup(area);
  addAreaControl({"cbShowAreaRC", S::Mouse_Area_ShowAreaRC.row(), Kind::Check, "Config.Mouse.Area.cbShowAreaRC"}, area);
  addAreaControl({"cbRejimWheel", S::Mouse_Area_RejimWheel.row(), Kind::Check, "Config.Mouse.Area.cbRejimWheel", "Config.Mouse.Area.cbRejimWheel.Hint"}, area);
  area->addStretch();
  tabs_->addTab(tsArea, QString());
}

// The bottom area's seeking beside the areas' sizes.
QHBoxLayout *MousePage::areaSeekAndSizeRow() {
  auto *row2 = new QHBoxLayout;
  auto *gbPeremotka = group("gbPeremotka", row2);
  auto *seek = new QVBoxLayout(gbPeremotka);
  addAreaControl({"cbAreaBottom", S::Mouse_Area_AreaBottom.row(), Kind::Check, "Config.Mouse.Area.cbAreaBottom"}, seek);
  // The ids are the link to the setting: 0 is the frame choice and 1 the Min choice, which
  // LoadSettings() and ApplyChanges() translate to false and true. These buttons are not bound
  // through Binder().
  bottom_ = new QButtonGroup(this);
  auto *rbFrame = new QRadioButton;
  rbFrame->setObjectName(QStringLiteral("rbAreaBottomFrame"));
  auto *rbMin = new QRadioButton;
  rbMin->setObjectName(QStringLiteral("rbAreaBottomMin"));
  bottom_->addButton(rbFrame, 0);
  bottom_->addButton(rbMin, 1);
  seek->addWidget(rbFrame);
  seek->addWidget(rbMin);
  areaControls_ << rbFrame << rbMin;
  auto *rgShema = new QGroupBox;
  rgShema->setObjectName(QStringLiteral("rgShema"));
  auto *shemaLayout = new QHBoxLayout(rgShema);
  // A button group of its own keeps this choice independent of the pair above. The ids 0 and 1 are
  // the values stored for the scheme.
  shema_ = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    auto *rb = new QRadioButton;
    rb->setObjectName(QStringLiteral("rgShema%1").arg(i));
    shema_->addButton(rb, i);
    shemaLayout->addWidget(rb);
  }
  seek->addWidget(rgShema);
  // The box alone is enough here, since Qt disables the radio buttons inside a disabled box along
  // with it.
  areaControls_ << rgShema;

  auto *gbSize = group("gbSizeArea", row2);
  auto *sizes = new QFormLayout(gbSize);
  // Each size is limited to 5 to 20 percent. These go through Binder().Add() because
  // addAreaControl() takes a box layout and this is a form layout; for that reason they are also
  // entered in areaControls_ by hand.
  for (const ControlDef &def :
       {ControlDef{"UpDownDxL", S::Mouse_AreaSize_DxL.row(), Kind::Number, "Config.Mouse.Area.lbl1DxL", nullptr, {}, 5, 20},
        ControlDef{"UpDownDxR", S::Mouse_AreaSize_DxR.row(), Kind::Number, "Config.Mouse.Area.lbl1DxR", nullptr, {}, 5, 20},
        ControlDef{"UpDownDyT", S::Mouse_AreaSize_DyT.row(), Kind::Number, "Config.Mouse.Area.lbl1DyT", nullptr, {}, 5, 20},
        ControlDef{"UpDownDyB", S::Mouse_AreaSize_DyB.row(), Kind::Number, "Config.Mouse.Area.lbl1DyB", nullptr, {}, 5, 20}}) {
    QWidget *w = Binder().Add(def, sizes);
    qobject_cast<QSpinBox *>(w)->setSuffix(QStringLiteral(" %"));
    areaControls_ << w;
  }
  return row2;
}

// The video frame: its showing, the hints and the looks of the frame and the zones.
void MousePage::addAreaFrameGroup(QBoxLayout *area) {
  auto *gbFrame = group("gbMouseVideoFrame", area);
  auto *frames = new QVBoxLayout(gbFrame);
  auto *show = new QHBoxLayout;
  addAreaControl({"cbFrame", S::Mouse_Area_ShowFrame.row(), Kind::Check, "Config.Mouse.Area.cbFrame"}, show);
  // Accepts 1 to 3; the label after it carries the text that follows the number.
  addAreaControl({"UpDownDeltaShow", S::Mouse_Area_DeltaShow.row(), Kind::Number, "Config.Mouse.Area.lbl1DeltaShow", nullptr, {}, 1, 3}, show);
  auto *secs = new QLabel;
  secs->setObjectName(QStringLiteral("lbl2DeltaShow"));
  show->addWidget(secs);
  show->addStretch();
  frames->addLayout(show);
  frames->addLayout(areaHintsGrid());
  frames->addLayout(areaLooksRow());
}

// Which areas show a hint, placed round a small picture of the video.
QGridLayout *MousePage::areaHintsGrid() {
  auto *hints = new QGridLayout;
  auto *lblShowSelect = new QLabel;
  lblShowSelect->setObjectName(QStringLiteral("lblShowSelect"));
  // The label takes column 0 over all three rows, leaving columns 1 to 3 for the boxes and the
  // picture.
  hints->addWidget(lblShowSelect, 0, 0, 3, 1);
  struct Hint {
    const char *name;
    const S::Setting<bool> *setting;
    const char *hint;
    int row, col;
  };
  // Row and column give the place around the picture at row 1, column 2. The lower edge has one
  // box, in the middle, and none in its corners.
  const Hint hintBoxes[] = {
      {"cbHintLeftTop", &S::Mouse_AreaHint_HintLeftTop, "Config.Mouse.Area.cbHintLeftTop.Hint", 0, 1},
      {"cbHintTop", &S::Mouse_AreaHint_HintTop, "Config.Mouse.Area.cbHintTop.Hint", 0, 2},
      {"cbHintRightTop", &S::Mouse_AreaHint_HintRightTop, "Config.Mouse.Area.cbHintRightTop.Hint", 0, 3},
      {"cbHintLeft", &S::Mouse_AreaHint_HintLeft, "Config.Mouse.Area.cbHintLeft.Hint", 1, 1},
      {"cbHintRight", &S::Mouse_AreaHint_HintRight, "Config.Mouse.Area.cbHintRight.Hint", 1, 3},
      {"cbHintBottom", &S::Mouse_AreaHint_HintBottom, "Config.Mouse.Area.cbHintBottom.Hint", 2, 2},
  };
  for (const Hint &h : hintBoxes) {
    auto *cellLayout = new QHBoxLayout;
    // The boxes have no caption, only a hint, so their position tells which area they mean. The
    // small layout around each one is there because addAreaControl() needs a box layout.
    addAreaControl({h.name, h.setting->row(), Kind::Check, nullptr, h.hint}, cellLayout);
    hints->addLayout(cellLayout, h.row, h.col);
  }
  auto *picture = new QLabel;
  picture->setFixedSize(30, 18);
  picture->setStyleSheet(QStringLiteral("background: navy"));
  hints->addWidget(picture, 1, 2);
  // The empty column 4 takes up the spare width, which keeps the boxes close to the picture.
  hints->setColumnStretch(4, 1);
  hints->setHorizontalSpacing(4);
  return hints;
}

// The pens of the frame and of the zones: colour, style, width, and whether each is drawn.
QHBoxLayout *MousePage::areaLooksRow() {
  const QStringList styles = numbered("Config.Mouse.Area.cbStyleArea.", 3);
  auto *looks = new QHBoxLayout;
  // One row describes one pen: the names of its controls, its two bound settings and the texts of
  // its draw box. Colour and style settings are missing here because they are handled by hand.
  struct Look {
    const char *group, *swatch, *style, *width, *draw, *drawHint;
    const S::Setting<int> *widthSetting;
    const S::Setting<bool> *drawSetting;
    const char *drawKey;
  };
  const Look lookRows[] = {
      {"lblRamka", "sColorArea", "cbStyleArea", "UpDownWidthArea", "cbRamkaArea", nullptr, &S::Mouse_AreaStyle_WidthArea,
       &S::Mouse_AreaStyle_RamkaArea, "Config.Mouse.Area.cbRamkaArea"},
      {"lblZoni", "sColorZonaArea", "cbStyleZonaArea", "UpDownWidthZonaArea", "cbZonaArea", "Config.Mouse.Area.cbZonaArea.hint",
       &S::Mouse_AreaStyle_WidthZonaArea, &S::Mouse_AreaStyle_ZonaArea, "Config.Mouse.Area.cbZonaArea"},
  };
  for (const Look &l : lookRows) {
    auto *box = group(l.group, looks);
    auto *grid = new QGridLayout(box);
    auto *swatch = new ColorSwatch(QLatin1String(l.swatch));
    auto *style = new QComboBox;
    style->setObjectName(QLatin1String(l.style));
    // The items start out empty so that an index can be selected at any time; TranslateTexts()
    // fills in the texts.
    for (int i = 0; i < 3; ++i) style->addItem(QString());
    auto *lColor = new QLabel;
    // The label names are put together from the box name, for example "lblRamkaColor", and
    // TranslateTexts() builds the same names to find them.
    lColor->setObjectName(QLatin1String(l.group) + QStringLiteral("Color"));
    auto *lStyle = new QLabel;
    lStyle->setObjectName(QLatin1String(l.group) + QStringLiteral("Style"));
    auto *lWidth = new QLabel;
    lWidth->setObjectName(QLatin1String(l.group) + QStringLiteral("Width"));
    grid->addWidget(lColor, 0, 0);
    grid->addWidget(swatch, 0, 1);
    grid->addWidget(lStyle, 1, 0);
    grid->addWidget(style, 1, 1);
    grid->addWidget(lWidth, 2, 0);
    auto *widthLayout = new QHBoxLayout;
    addAreaControl({l.width, l.widthSetting->row(), Kind::Number, nullptr, nullptr, {}, 1, 3}, widthLayout);
    grid->addLayout(widthLayout, 2, 1);
    auto *drawLayout = new QHBoxLayout;
    addAreaControl({l.draw, l.drawSetting->row(), Kind::Check, l.drawKey, l.drawHint}, drawLayout);
    grid->addLayout(drawLayout, 3, 0, 1, 2);
    // Neither of these is added through addAreaControl(), so they are entered here to follow the
    // master switch as well.
    areaControls_ << swatch << style;
    // The swatch shows the line style too, so a change in the list is passed to it directly.
    // LoadSettings() does the same by hand for the initial value.
    connect(style, &QComboBox::currentIndexChanged, swatch, &ColorSwatch::SetLineStyle);
    connect(swatch, &ColorSwatch::clicked, this, [this, swatch] { ChooseColor(swatch); });
    (l.swatch == QLatin1String("sColorArea") ? sColorArea_ : sColorZonaArea_) = swatch;
    (l.swatch == QLatin1String("sColorArea") ? cbStyleArea_ : cbStyleZonaArea_) = style;
  }
  return looks;
}

void MousePage::addWheelTab(QWidget *tab) {
  auto *wheel = new QVBoxLayout(tab);
  // Sixteen functions, keys 0 to 15, offered for every combination of modifier keys.
  const QStringList functions = numbered("Config.Mouse.WheelType.", 16);
  struct WheelList {
    const char *group, *name;
    const S::Setting<int> *setting;
    QColor caption;
  };
  // The caption colour tells how many modifiers are held: blue for none, green for one, black for
  // two or three.
  const WheelList lists[] = {
      {"gbMouseWheel", "cbMouseWheel", &S::Mouse_Wheel, Qt::blue},
      {"gbWheelAlt", "cbWheelAlt", &S::Mouse_WheelAlt, QColor(0, 128, 0)},
      {"gbWheelCtrl", "cbWheelCtrl", &S::Mouse_WheelCtrl, QColor(0, 128, 0)},
      {"gbWheelShift", "cbWheelShift", &S::Mouse_WheelShift, QColor(0, 128, 0)},
      {"gbWheelAltCtrl", "cbWheelAltCtrl", &S::Mouse_WheelAltCtrl, Qt::black},
      {"gbWheelAltShift", "cbWheelAltShift", &S::Mouse_WheelAltShift, Qt::black},
      {"gbWheelCtrlShift", "cbWheelCtrlShift", &S::Mouse_WheelCtrlShift, Qt::black},
      {"gbWheelAltCtrlShift", "cbWheelAltCtrlShift", &S::Mouse_WheelAltCtrlShift, Qt::black},
  };
  auto *grid = new QGridLayout;
  int n = 0;
  for (const WheelList &l : lists) {
    auto *box = new QGroupBox;
    box->setObjectName(QLatin1String(l.group));
    // The colour goes into the style sheet as hexadecimal text; QColor(0, 128, 0) becomes
    // "#008000".
    box->setStyleSheet(QStringLiteral("QGroupBox { color: %1; }").arg(l.caption.name()));
    auto *combo = qobject_cast<QComboBox *>(
        Binder().Add({l.name, l.setting->row(), Kind::Choice, nullptr, nullptr, functions}, new QVBoxLayout(box)));
    // Lets the opened list show all sixteen functions without scrolling.
    combo->setMaxVisibleItems(16);
    grid->addWidget(box, n / 2, n % 2);
    ++n;
  }
  wheel->addLayout(grid);
  Binder().Add({"cbMouseWheelInvert", S::Mouse_WheelInvert.row(), Kind::Check, "Config.Mouse.Wheel.Invert", "Config.Mouse.Wheel.Invert.Hint"}, wheel);
  auto *gbFunc = new QGroupBox;
  gbFunc->setObjectName(QStringLiteral("gbFuncSwitch"));
  auto *func = new QGridLayout(gbFunc);
  auto *lbl = new QLabel;
  lbl->setObjectName(QStringLiteral("lblFuncSwitch"));
  func->addWidget(lbl, 0, 0, 1, 3);
  // This array and the two after it are parallel: index i names the box, its text and its setting,
  // so an entry must be added to or removed from all three. applyRules() also counts on the names
  // cbWheel0 to cbWheel14.
  static const char *const kBoxes[15] = {"cbWheel0",  "cbWheel1",  "cbWheel2",  "cbWheel3",  "cbWheel4",
                                         "cbWheel5",  "cbWheel6",  "cbWheel7",  "cbWheel8",  "cbWheel9",
                                         "cbWheel10", "cbWheel11", "cbWheel12", "cbWheel13", "cbWheel14"};
  // These are the texts of the first fifteen wheel functions; the sixteenth, number 15, has no
  // box.
  static const char *const kTexts[15] = {
      "Config.Mouse.WheelType.0",  "Config.Mouse.WheelType.1",  "Config.Mouse.WheelType.2",  "Config.Mouse.WheelType.3",
      "Config.Mouse.WheelType.4",  "Config.Mouse.WheelType.5",  "Config.Mouse.WheelType.6",  "Config.Mouse.WheelType.7",
      "Config.Mouse.WheelType.8",  "Config.Mouse.WheelType.9",  "Config.Mouse.WheelType.10", "Config.Mouse.WheelType.11",
      "Config.Mouse.WheelType.12", "Config.Mouse.WheelType.13", "Config.Mouse.WheelType.14"};
  static const S::Setting<bool> *const kWheelOpts[15] = {
      &S::Mouse_WheelOpts_Wheel0,  &S::Mouse_WheelOpts_Wheel1,  &S::Mouse_WheelOpts_Wheel2,  &S::Mouse_WheelOpts_Wheel3,
      &S::Mouse_WheelOpts_Wheel4,  &S::Mouse_WheelOpts_Wheel5,  &S::Mouse_WheelOpts_Wheel6,  &S::Mouse_WheelOpts_Wheel7,
      &S::Mouse_WheelOpts_Wheel8,  &S::Mouse_WheelOpts_Wheel9,  &S::Mouse_WheelOpts_Wheel10, &S::Mouse_WheelOpts_Wheel11,
      &S::Mouse_WheelOpts_Wheel12, &S::Mouse_WheelOpts_Wheel13, &S::Mouse_WheelOpts_Wheel14};
  for (int i = 0; i < 15; ++i) {
    auto *cell = new QHBoxLayout;
    Binder().Add({kBoxes[i], kWheelOpts[i]->row(), Kind::Check, kTexts[i]}, cell);
    // Three boxes per row below the label in row 0: box 3 goes to row 2, column 0, and box 14 to
    // row 5, column 2.
    func->addLayout(cell, 1 + i / 3, i % 3);
  }
  wheel->addWidget(gbFunc);
  Binder().Add({"cbRejimWheelSlider", S::Mouse_Area_RejimWheelSlider.row(), Kind::Check, "Config.Mouse.Area.cbRejimWheelSlider",
                "Config.Mouse.Area.cbRejimWheelSlider.Hint"},
               wheel);
  wheel->addStretch();
}

// Remembers the tab even when the dialog is closed without applying, so Prefs() must still be
// usable now. The wheel tab is stored as 0, so leaving the page there brings back the first tab
// next time. The tab widget still exists, because Qt deletes child widgets only after this body.
MousePage::~MousePage() {
  const int tab = tabs_->currentIndex() == 1 ? 1 : 0;
  if (S::Config_ActiveTabMouse.get(Prefs()) != tab) S::Config_ActiveTabMouse.set(Prefs(), tab);
}

// Adds the seven settings that this class writes itself: the active tab from the destructor and
// six from ApplyChanges(). Another setting stored by hand needs an entry here too.
QStringList MousePage::WrittenKeys() const {
  return OptionsPage::WrittenKeys() << S::Config_ActiveTabMouse.key() << S::Mouse_AreaStyle_ColorArea.key()
                                    << S::Mouse_AreaStyle_ColorZonaArea.key() << S::Mouse_AreaStyle_StyleArea.key()
                                    << S::Mouse_AreaStyle_StyleZonaArea.key() << S::Mouse_AreaTL_MoveMin.key()
                                    << S::Mouse_AreaTL_Shema.key();
}

// Works out the dependent controls anew from the current state, so it can be called at any time
// and in any order. It touches none of the controls in areaControls_, and so does not interfere
// with the master switch.
void MousePage::applyRules() {
  auto check = [this](const char *name) { return qobject_cast<QCheckBox *>(Binder().Control(QLatin1String(name))); };
  check("cbHoverCCaption")->setEnabled(check("cbHoverCPanel")->isChecked());
  check("cbSaveWidthOnShow")->setEnabled(check("cbShowOnMouse")->isChecked());
  // Index 4 is the item with the key "Config.Mouse.Middle.4". Only with that choice can the
  // fifteen wheel functions be ticked.
  const bool rotation = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbMouseMiddle")))->currentIndex() == 4;
  for (int i = 0; i < 15; ++i) Binder().Control(QStringLiteral("cbWheel%1").arg(i))->setEnabled(rotation);
}

// Changes only whether the controls can be used; their values stay and are still stored while they
// are disabled.
void MousePage::EnableAreaControls(bool on) {
  for (QWidget *w : areaControls_) w->setEnabled(on);
}

// Does nothing when the platform dialogs are not interactive, since a modal chooser would wait for
// a user.
void MousePage::ChooseColor(ColorSwatch *swatch) {
  if (!qx::platform::dialogs().interactive()) return;
  // A topmost window could lie over the colour chooser, so that state is switched off before it
  // opens.
  if (dialog_) dialog_->SetWindowTopMost(window(), false);
  const QColor chosen = QColorDialog::getColor(qx::platform::colorFromTColor(swatch->ColorValue()), this);
  // Cancelling the chooser gives an invalid colour, which leaves the swatch as it was. The new
  // colour stays in the swatch until ApplyChanges().
  if (chosen.isValid()) swatch->SetColorValue(qx::platform::tcolorFromColor(chosen));
}

void MousePage::LoadSettings() {
  OptionsPage::LoadSettings();
  // Called directly because toggled is sent only on a change: if the master box is already
  // unticked and the setting is off, no signal comes and the area controls would stay enabled.
  EnableAreaControls(S::Mouse_Area_Global.get(Prefs()));
  bottom_->button(S::Mouse_AreaTL_MoveMin.get(Prefs()) ? 1 : 0)->setChecked(true);
  sColorArea_->SetColorValue(S::Mouse_AreaStyle_ColorArea.get(Prefs()));
  sColorZonaArea_->SetColorValue(S::Mouse_AreaStyle_ColorZonaArea.get(Prefs()));
  // A style outside 0 to 2 falls back to the first item, so both 5 and -1 select index 0.
  for (auto [combo, setting] : {std::pair{cbStyleArea_, &S::Mouse_AreaStyle_StyleArea}, std::pair{cbStyleZonaArea_, &S::Mouse_AreaStyle_StyleZonaArea}}) {
    const int style = setting->get(Prefs());
    combo->setCurrentIndex(style >= 0 && style <= 2 ? style : 0);
  }
  // Passed on by hand because the combo box sends no signal when its index stays the same, as when
  // the stored style is 0 and the first item is already current.
  sColorArea_->SetLineStyle(cbStyleArea_->currentIndex());
  sColorZonaArea_->SetLineStyle(cbStyleZonaArea_->currentIndex());
  // A scheme above 1 takes the last item; a negative one chooses none.
  const int shema = S::Mouse_AreaTL_Shema.get(Prefs());
  // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
  // while both are cleared. Without this a negative scheme would leave the earlier choice
  // standing.
  shema_->setExclusive(false);
  for (QAbstractButton *b : shema_->buttons()) b->setChecked(false);
  shema_->setExclusive(true);
  if (shema >= 0) shema_->button(std::min(shema, 1))->setChecked(true);
  // Comes last, when the boxes it reads hold the loaded values, and covers those whose loading
  // caused no signal.
  applyRules();
}

// Can run again after a language change, since it only replaces texts and finds its widgets by
// name.
void MousePage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  for (const Group &g : kGroups) {
    // A name without a matching group box is passed over, unlike the labels and radio buttons
    // below, which are used without a test and so must exist under exactly these names.
    auto *box = findChild<QGroupBox *>(QLatin1String(g.name));
    if (!box) continue;
    QString text = Translate(QLatin1String(g.key));
    for (const char *padded : kPaddedGroups)
      if (qstrcmp(padded, g.name) == 0) text = QLatin1Char(' ') + text + QLatin1Char(' ');
    box->setTitle(text);
  }
  // The tab numbers follow the order in which the constructor added the tabs.
  tabs_->setTabText(0, Translate("Config.Mouse.tsMain"));
  tabs_->setTabText(1, Translate("Config.Mouse.tsArea"));
  findChild<QLabel *>(QStringLiteral("lbHideMouse"))->setText(Translate("Config.Mouse.HideMouse"));
  findChild<QLabel *>(QStringLiteral("lbMouseInactivity"))->setText(Translate("Config.Mouse.Inactivity"));
  findChild<QLabel *>(QStringLiteral("lblFuncSwitch"))->setText(Translate("Config.Mouse.lblFuncSwitch"));
  findChild<QLabel *>(QStringLiteral("lbl2DeltaShow"))->setText(Translate("Config.Mouse.Area.lbl2DeltaShow"));
  findChild<QLabel *>(QStringLiteral("lblShowSelect"))->setText(Translate("Config.Mouse.Area.lblShowSelect"));
  findChild<QRadioButton *>(QStringLiteral("rbAreaBottomFrame"))->setText(Translate("Config.Mouse.Area.rbAreaBottomFrame"));
  findChild<QRadioButton *>(QStringLiteral("rbAreaBottomMin"))->setText(Translate("Config.Mouse.Area.rbAreaBottomMin"));
  findChild<QRadioButton *>(QStringLiteral("rgShema0"))->setText(Translate("Config.Mouse.Area.rgShema.0"));
  findChild<QRadioButton *>(QStringLiteral("rgShema1"))->setText(Translate("Config.Mouse.Area.rgShema.1"));
  // Both pens use the same three texts; only the first part of the label name differs.
  for (const char *g : {"lblRamka", "lblZoni"}) {
    findChild<QLabel *>(QLatin1String(g) + QStringLiteral("Color"))->setText(Translate("Config.Mouse.Area.lblAreaColor"));
    findChild<QLabel *>(QLatin1String(g) + QStringLiteral("Style"))->setText(Translate("Config.Mouse.Area.lblAreaStyle"));
    findChild<QLabel *>(QLatin1String(g) + QStringLiteral("Width"))->setText(Translate("Config.Mouse.Area.lblAreaWidth"));
  }
  // Both style lists share one set of texts. Changing the text of an item keeps the selected
  // index, so a translation does not disturb the choice.
  for (QComboBox *combo : {cbStyleArea_, cbStyleZonaArea_})
    for (int i = 0; i < 3; ++i) {
      const QString key = QStringLiteral("Config.Mouse.Area.cbStyleArea.%1").arg(i);
      combo->setItemText(i, Translate(key));
    }
  // A long caption of the right-top corner stands left of its box.
  auto *rightTop = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbAreaRightTop")));
  // Depends on the length of the translated caption, so it has to follow the translation: 24
  // characters keep the normal side, 25 move the box to the other one.
  rightTop->setLayoutDirection(rightTop->text().size() > 24 ? Qt::RightToLeft : Qt::LeftToRight);
}

// The four boxes for two or three modifiers are shown only in expert mode. Hiding them does not
// touch the values in their lists.
void MousePage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  for (const char *g : {"gbWheelAltCtrl", "gbWheelAltShift", "gbWheelCtrlShift", "gbWheelAltCtrlShift"})
    findChild<QGroupBox *>(QLatin1String(g))->setVisible(Expert);
}

// The base class goes first, and if it fails nothing below is written and the main window is not
// told.
bool MousePage::ApplyChanges(QString *error) {
  LogMsg("TCPMouse.ApplyChanges");
  if (!OptionsPage::ApplyChanges(error)) return false;
  // Writes only a value that differs from the stored one, so applying an unchanged page causes no
  // writes here. It takes integer settings, which is why the boolean one below has its own test.
  auto store = [this](const S::Setting<int> &setting, int value) {
    if (setting.get(Prefs()) != value) setting.set(Prefs(), value);
  };
  store(S::Mouse_AreaStyle_ColorArea, sColorArea_->ColorValue());
  store(S::Mouse_AreaStyle_StyleArea, cbStyleArea_->currentIndex());
  store(S::Mouse_AreaStyle_ColorZonaArea, sColorZonaArea_->ColorValue());
  store(S::Mouse_AreaStyle_StyleZonaArea, cbStyleZonaArea_->currentIndex());
  const bool moveMin = bottom_->checkedId() == 1;
  if (S::Mouse_AreaTL_MoveMin.get(Prefs()) != moveMin) S::Mouse_AreaTL_MoveMin.set(Prefs(), moveMin);
  // With no button checked the id is -1, so a negative scheme remains negative. A stored 5 was
  // shown as the last item and is now written as 1.
  store(S::Mouse_AreaTL_Shema, shema_->checkedId());
  // Comes after all the writes so that the main window reads the complete new settings. There may
  // be no main window, hence the test.
  if (frMain) frMain->ApplySettings();
  return true;
}

}  // namespace qx::options
