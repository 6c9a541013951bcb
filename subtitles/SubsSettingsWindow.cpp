/*
 * Runs the dialog for the look and timing of subtitles, with a small live preview. The constructor
 * places the controls at fixed positions and gives them object names; on showing, applyTexts finds
 * them by those names to set the captions and LoadSettings fills them from the preferences. Edits
 * stay in the controls, subFont_ and subCharset_ until OK, when StoreSettings writes them and
 * tells the host. Closing the dialog otherwise stores nothing. The preview asks the dialog for its
 * colours while painting, but has a font of its own that LoadSettings and chooseFont must keep in
 * step.
 */
#include "subtitles/SubsSettingsWindow.h"

#include "core/CommandCatalogue.h"
#include "core/LanguageManager.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "platform/Colors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QFontDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace S = qx::settings;
namespace pf = qx::platform;

// The preview: the sample text in the chosen colours over silver, shadow and outline softened.
class TSubsPreview : public QWidget {
 public:
  // The owner is also the source of the colours. It is kept in its own pointer because the dialog
  // later moves this widget into a panel, after which parentWidget() is no longer the dialog.
  explicit TSubsPreview(TfrSubtitles *owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("pbSubs1Preview"));
    previewFont.setFamily(QStringLiteral("Microsoft Sans Serif"));
    previewFont.setPixelSize(24);
  }
  // Set from outside by the dialog. Only size and weight follow the chosen subtitle font; the
  // family stays the one set above.
  QFont previewFont;

 protected:
  // Paints into an image first, since the softening works on pixels. The order makes the layers:
  // shadow, softening, outline and face on top, then a weaker softening over everything. The
  // shadow is thus softened twice and the letters once.
  void paintEvent(QPaintEvent *) override {
    QImage bmp(size(), QImage::Format_RGB32);
    bmp.fill(QColor(192, 192, 192));
    {
      QPainter p(&bmp);
      p.setFont(previewFont);
      const QString sample = QStringLiteral("Subtitles AaBbCc 123");
      const QFontMetrics fm(previewFont);
      const int w = fm.horizontalAdvance(sample), h = fm.height();
      // A sample 200 wide in 366 pixels starts at 83. Text that is too wide gets a negative x and
      // is cut evenly on both sides, while y is held at 0 or more so the top stays visible. The
      // ascent is added because drawText takes the baseline.
      const int x = int(std::lround((width() - w) / 2.0));
      const int y = std::max(0, int(std::lround((height() - h) / 2.0))) + fm.ascent();
      // One step in each of the eight directions: drawing the text at all of them gives a rim one
      // pixel wide. The shadow uses the same ring, moved 3 pixels right and down.
      static const QPoint around[] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      p.setPen(pf::colorFromTColor(owner_->Color(2)));
      for (const QPoint &d : around) p.drawText(QPoint(x + 3, y + 3) + d, sample);
      // The painter must let go of the image before its pixels are changed directly. Beginning
      // again resets the painter's state, which is why the font is set a second time.
      p.end();
      TfrSubtitles::SmoothPreview(bmp, 20);
      p.begin(&bmp);
      p.setFont(previewFont);
      p.setPen(pf::colorFromTColor(owner_->Color(1)));
      for (const QPoint &d : around) p.drawText(QPoint(x, y) + d, sample);
      p.setPen(pf::colorFromTColor(owner_->Color(0)));
      p.drawText(QPoint(x, y), sample);
    }
    TfrSubtitles::SmoothPreview(bmp, 10);
    QPainter(this).drawImage(0, 0, bmp);
  }

 private:
  TfrSubtitles *owner_;
};

namespace {

// The colours the boxes list by name; any other colour is a custom one.
const char *const kListed[] = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple",
                               "clTeal", "clGray", "clSilver", "clRed", "clLime", "clYellow",
                               "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen",
                               "clSkyBlue", "clCream", "clMedGray"};
constexpr int kCustomItem = -1;  // the item data of "Custom..."

QIcon swatch(std::int32_t value) {
  QPixmap pm(14, 14);
  pm.fill(pf::colorFromTColor(value));
  return QIcon(pm);
}

// The range also limits what LoadSettings can show: with 0..1000, a stored 2000 appears as 1000,
// and OK then writes 1000 back.
QSpinBox *spin(QWidget *parent, const char *name, QRect at, int lo, int hi) {
  auto *s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setGeometry(at);
  s->setRange(lo, hi);
  return s;
}

// Made without text; applyTexts fills it in by object name, so `name` has to match the entry
// there.
QLabel *label(QWidget *parent, const char *name, QRect at) {
  auto *l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(at);
  return l;
}

// Keypad code of each radio button rb1..rb9 (rb1 is the top left one).
constexpr int kPositionCode[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};

}  // namespace

TfrSubtitles::TfrSubtitles(CXMLPrefs &prefs, SubsSettingsHost &host, QWidget *parent)
    : QDialog(parent), prefs_(prefs), host_(host) {
  setObjectName(QStringLiteral("frSubtitles"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setFixedSize(420, 512);
  // Sized in pixels because the geometry below is in fixed pixels too; a point size would grow
  // with the screen resolution and overflow the controls.
  QFont windowFont(QStringLiteral("Tahoma"));
  windowFont.setPixelSize(11);
  setFont(windowFont);

  auto *previewPanel = new QFrame(this);
  previewPanel->setObjectName(QStringLiteral("pSubs1Preview"));
  previewPanel->setGeometry(7, 3, 370, 65);
  previewPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  previewPanel->setLineWidth(2);
  preview_ = new TSubsPreview(this);
  // Created as a child of the dialog to get its owner, then moved into the panel. The inset of 2
  // on each side leaves the panel's frame free: 370 - 4 = 366 and 65 - 4 = 61.
  preview_->setParent(previewPanel);
  preview_->setGeometry(2, 2, 366, 61);

  auto *fontButton = new QPushButton(QStringLiteral("F"), this);
  fontButton->setObjectName(QStringLiteral("bSubs1Font"));
  fontButton->setGeometry(385, 3, 30, 30);
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter would press
  // whichever has the focus. Turned off here and on the other buttons so that Enter means OK.
  fontButton->setAutoDefault(false);
  connect(fontButton, &QPushButton::clicked, this, &TfrSubtitles::chooseFont);

  // The row number is the box number used by Color, SetColor and the preview: 0 for the letters, 1
  // for the outline, 2 for the shadow.
  const char *const boxNames[3][2] = {{"gbSubs1Color", "cbSubs1Color"},
                                      {"gbSubs1BorderColor", "cbSubs1BorderColor"},
                                      {"gbSubs1ShadowColor", "cbSubs1ShadowColor"}};
  const QRect boxPlaces[3] = {{8, 70, 131, 43}, {145, 70, 131, 43}, {282, 70, 132, 43}};
  for (int b = 0; b < 3; ++b) {
    auto *group = new QGroupBox(this);
    group->setObjectName(QLatin1String(boxNames[b][0]));
    group->setGeometry(boxPlaces[b]);
    auto *combo = new QComboBox(group);
    combo->setObjectName(QLatin1String(boxNames[b][1]));
    combo->setGeometry(6, 16, boxPlaces[b].width() - 12, 22);
    // The item data holds the colour value, which is what SetColor searches for; the text is just
    // the name without "cl", such as "Navy".
    for (const char *name : kListed) {
      std::int32_t v = 0;
      pf::colorFromName(QLatin1String(name), &v);
      combo->addItem(swatch(v), QLatin1String(name).mid(2), v);
    }
    // Has to stay the last item: SetColor leaves the last one out of its search and inserts new
    // colours before it.
    combo->addItem(QStringLiteral("Custom..."), kCustomItem);
    colors_[b] = combo;
    // `activated` comes only from a choice by the user, not from setCurrentIndex, so SetColor can
    // be called from code without opening the colour dialog.
    connect(combo, &QComboBox::activated, this, [this, b](int index) {
      QComboBox *c = colors_[b];
      if (c->itemData(index).toInt() == kCustomItem && index == c->count() - 1) {
        const QColor chosen = QColorDialog::getColor(pf::colorFromTColor(Color(b)), this);
        SetColor(b, chosen.isValid() ? pf::tcolorFromColor(chosen) : Color(b));
      }
      preview_->update();
    });
  }
  SetColor(0, 0xFFFFFF);
  SetColor(1, 0);
  SetColor(2, 0);

  auto *scale = new QGroupBox(this);
  scale->setObjectName(QStringLiteral("gbScale"));
  scale->setGeometry(8, 116, 169, 85);
  label(scale, "lblScaleX", {8, 22, 60, 20});
  label(scale, "lblScaleY", {8, 52, 60, 20});
  scaleX_ = spin(scale, "edtScaleX", {80, 20, 80, 22}, 0, 1000);
  scaleY_ = spin(scale, "edtScaleY", {80, 50, 80, 22}, 0, 1000);

  auto *border = new QGroupBox(this);
  border->setObjectName(QStringLiteral("gbBorder"));
  border->setGeometry(184, 116, 230, 85);
  // These two need no button group, because radio buttons with the same parent exclude each other.
  outline_ = new QRadioButton(border);
  outline_->setObjectName(QStringLiteral("rbOutline"));
  outline_->setGeometry(8, 20, 100, 20);
  opaque_ = new QRadioButton(border);
  opaque_->setObjectName(QStringLiteral("rbOpaque"));
  opaque_->setGeometry(8, 50, 100, 20);
  label(border, "lblBrdW", {112, 22, 50, 20});
  label(border, "lblShadDep", {112, 52, 50, 20});
  borderWidth_ = spin(border, "edtBWidth", {164, 20, 60, 22}, 0, 10000);
  shadowDepth_ = spin(border, "edtShadDepth", {164, 50, 60, 22}, 0, 10000);

  auto *align = new QGroupBox(this);
  align->setObjectName(QStringLiteral("gbAlign"));
  align->setGeometry(8, 201, 406, 73);
  // Gives the nine buttons ids 0 to 8, which are also the indexes into positions_ and
  // kPositionCode.
  positionGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 9; ++i) {
    auto *rb = new QRadioButton(align);
    rb->setObjectName(QStringLiteral("rb%1").arg(i + 1));
    // Three to a row: button 7 is in column 1 of row 2, at x = 12 + 22 = 34 and y = 16 + 34 = 50,
    // and its code is 2.
    rb->setGeometry(12 + (i % 3) * 22, 16 + (i / 3) * 17, 18, 16);
    positions_[i] = rb;
    positionGroup_->addButton(rb, i);
  }
  label(align, "lblLeft", {90, 18, 50, 18});
  label(align, "lblRight", {90, 44, 50, 18});
  label(align, "lblTop", {245, 18, 50, 18});
  label(align, "lblBottom", {245, 44, 50, 18});
  left_ = spin(align, "edtLeft", {150, 16, 80, 22}, -10000, 10000);
  right_ = spin(align, "edtRight", {150, 42, 80, 22}, -10000, 10000);
  top_ = spin(align, "edtTop", {310, 16, 80, 22}, -10000, 10000);
  bottom_ = spin(align, "edtBottom", {310, 42, 80, 22}, -10000, 10000);

  auto *timing = new QGroupBox(this);
  timing->setObjectName(QStringLiteral("gbSubs1Delay"));
  timing->setGeometry(8, 275, 406, 166);
  label(timing, "lblDelay", {8, 22, 90, 20});
  delay_ = new QLineEdit(timing);
  delay_->setObjectName(QStringLiteral("eSubs1Delay"));
  delay_->setGeometry(100, 20, 90, 22);
  // Sends the key presses of this field through eventFilter, which decides what may be typed.
  delay_->installEventFilter(this);
  label(timing, "lblMSec", {196, 22, 40, 20});
  auto *delayDesc = label(timing, "Label2", {8, 46, 390, 30});
  delayDesc->setWordWrap(true);
  label(timing, "lblRatio", {8, 84, 90, 20});
  subsRatio_ = new QLineEdit(timing);
  subsRatio_->setObjectName(QStringLiteral("edtSubR"));
  subsRatio_->setGeometry(100, 82, 60, 22);
  auto *colon = label(timing, "lblColon", {164, 84, 10, 20});
  // Not in the list of applyTexts, so this text stays the same in every language.
  colon->setText(QStringLiteral("<b>:</b>"));
  videoRatio_ = new QLineEdit(timing);
  videoRatio_->setObjectName(QStringLiteral("edtVidR"));
  videoRatio_->setGeometry(176, 82, 60, 22);
  label(timing, "lblSubsVideo", {242, 84, 150, 20});
  auto *ratioDesc = label(timing, "Label3", {8, 108, 390, 30});
  ratioDesc->setWordWrap(true);
  useMediaFps_ = new QCheckBox(timing);
  useMediaFps_->setObjectName(QStringLiteral("cbUseMediaFPS"));
  useMediaFps_->setGeometry(8, 140, 390, 20);

  auto *load = new QPushButton(this);
  load->setObjectName(QStringLiteral("btnSubs1Load"));
  load->setGeometry(8, 448, 177, 57);
  load->setAutoDefault(false);
  // Once the host reports that subtitles were opened, the dialog closes without storing its edits;
  // otherwise it stays open with them.
  connect(load, &QPushButton::clicked, this, [this] {
    if (host_.OpenSubtitles()) reject();
  });
  auto *defaults = new QPushButton(this);
  defaults->setObjectName(QStringLiteral("btnDefaults"));
  defaults->setGeometry(192, 448, 113, 25);
  defaults->setAutoDefault(false);
  // Changes the controls only; the preferences stay as they are until OK.
  connect(defaults, &QPushButton::clicked, this, &TfrSubtitles::SetDefaults);
  auto *ok = new QPushButton(this);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setGeometry(192, 480, 113, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    StoreSettings();
    accept();
  });
  auto *close = new QPushButton(this);
  close->setObjectName(QStringLiteral("btnClose"));
  close->setGeometry(312, 480, 103, 25);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfrSubtitles::~TfrSubtitles() = default;

// Texts and values are fetched when the dialog is shown, not when it is built. A dialog object
// shown again therefore picks up a changed language and drops edits that were cancelled before.
void TfrSubtitles::showEvent(QShowEvent *event) {
  applyTexts();
  LoadSettings();
  if (auto *ok = findChild<QPushButton *>(QStringLiteral("btnOk"))) ok->setFocus();
  QDialog::showEvent(event);
}

// A name that finds no control is passed over silently, since the casts of a null pointer give
// null. After renaming an object in the constructor, rename it here too, or its caption stays
// empty.
void TfrSubtitles::applyTexts() {
  setWindowTitle(Translate(CommandLangKey(Cmd::SubtitleSettings)));
  const std::pair<const char *, QString> texts[] = {
      {"btnOk", Translate("SubsProps.Ok")},
      {"btnClose", Translate("SubsProps.Close")},
      {"btnDefaults", Translate("SubsProps.Default")},
      {"btnSubs1Load", Translate("SubsProps.Load")},
      {"gbSubs1Color", Translate("SubsProps.Primary")},
      {"gbSubs1BorderColor", Translate("SubsProps.Outline")},
      {"gbSubs1ShadowColor", Translate("SubsProps.Shadow")},
      {"gbScale", Translate("SubsProps.Scale")},
      {"lblScaleX", Translate("SubsProps.Scale.X")},
      {"lblScaleY", Translate("SubsProps.Scale.Y")},
      {"gbBorder", Translate("SubsProps.Border")},
      {"lblBrdW", Translate("SubsProps.Border.Width")},
      {"lblShadDep", Translate("SubsProps.Border.Depth")},
      {"rbOutline", Translate("SubsProps.Border.0")},
      {"rbOpaque", Translate("SubsProps.Border.1")},
      {"gbAlign", Translate("SubsProps.Align")},
      {"lblLeft", Translate("SubsProps.Align.Left")},
      {"lblRight", Translate("SubsProps.Align.Right")},
      {"lblTop", Translate("SubsProps.Align.Top")},
      {"lblBottom", Translate("SubsProps.Align.Bottom")},
      {"gbSubs1Delay", Translate("SubsProps.Delay")},
      {"lblDelay", Translate("SubsProps.Timing.Delay")},
      {"lblMSec", Translate("SubsProps.Timing.Delay.MS")},
      {"Label2", Translate("SubsProps.Timing.Delay.Desc")},
      {"lblRatio", Translate("SubsProps.Timing.Ratio")},
      {"lblSubsVideo", Translate("SubsProps.Timing.Ratio.lbl")},
      {"Label3", Translate("SubsProps.Timing.Ratio.Desc")},
      {"cbUseMediaFPS", Translate("Config.Subs.UseMediaFPS")},
  };
  for (const auto &[name, text] : texts) {
    QObject *o = findChild<QObject *>(QLatin1String(name));
    // Labels, buttons and group boxes share no common call for their caption. The QAbstractButton
    // case covers push buttons, radio buttons and check boxes alike.
    if (auto *l = qobject_cast<QLabel *>(o)) l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(o)) b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o)) g->setTitle(text);
  }
  // This button keeps its "F" as caption; only the hint is translated.
  if (auto *f = findChild<QPushButton *>(QStringLiteral("bSubs1Font"))) f->setToolTip(Translate("SubsProps.SubsFont.Hint"));
}

// The value of the selected item, or 0 when nothing is selected. This item data is the only place
// where the chosen colour is kept.
std::int32_t TfrSubtitles::Color(int box) const {
  const QComboBox *c = colors_[box];
  return c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
}

// Selects the item with this value, adding one if there is none. Colours added earlier are
// searched too, so setting the same value twice does not list it twice.
void TfrSubtitles::SetColor(int box, std::int32_t value) {
  QComboBox *c = colors_[box];
  int index = -1;
  for (int i = 0; i < c->count() - 1; ++i)
    if (c->itemData(i).toInt() == value) index = i;
  if (index < 0) {
    // A custom colour gets its own item before "Custom...".
    index = c->count() - 1;
    // The 20 named colours have indexes 0 to 19, so the first colour added takes 20 and moves
    // "Custom..." to 21. The new item then gets selected by the index it was inserted at.
    c->insertItem(index, swatch(value), pf::colorSettingText(value), value);
  }
  c->setCurrentIndex(index);
  if (preview_) preview_->update();
}

// Overwrites every control with the stored value, so unsaved edits are lost.
void TfrSubtitles::LoadSettings() {
  SetColor(0, pf::colorFromSettingText(S::Subtitles_View_Colors_Primary.get(prefs_), nullptr));
  SetColor(1, pf::colorFromSettingText(S::Subtitles_View_Colors_Outline.get(prefs_), nullptr));
  SetColor(2, pf::colorFromSettingText(S::Subtitles_View_Colors_Shadow.get(prefs_), nullptr));
  // Any stored value other than 0 counts as opaque; StoreSettings writes it back as 1.
  const bool opaque = S::Subtitles_View_Border_Type.get(prefs_) != 0;
  opaque_->setChecked(opaque);
  outline_->setChecked(!opaque);
  borderWidth_->setValue(S::Subtitles_View_Border_BWidth.get(prefs_));
  shadowDepth_->setValue(S::Subtitles_View_Border_SDepth.get(prefs_));
  const int code = S::Subtitles_View_Align_Pos.get(prefs_);
  // An exclusive group refuses to uncheck its checked button. Without lifting the rule, a stored
  // code outside 1 to 9 would leave the previous button checked; this way none is, and
  // StoreSettings can tell.
  positionGroup_->setExclusive(false);
  for (int i = 0; i < 9; ++i) positions_[i]->setChecked(kPositionCode[i] == code);
  positionGroup_->setExclusive(true);
  left_->setValue(S::Subtitles_View_Align_Left.get(prefs_));
  right_->setValue(S::Subtitles_View_Align_Right.get(prefs_));
  top_->setValue(S::Subtitles_View_Align_Top.get(prefs_));
  bottom_->setValue(S::Subtitles_View_Align_Bottom.get(prefs_));
  scaleX_->setValue(S::Subtitles_View_Font_ScaleX.get(prefs_));
  scaleY_->setValue(S::Subtitles_View_Font_ScaleY.get(prefs_));
  subFont_ = QFont(S::Subtitles_View_Font_Name.get(prefs_));
  // No control shows the charset. It is only carried from here to StoreSettings, and choosing
  // another font does not change it.
  subCharset_ = S::Subtitles_View_Font_Charset.get(prefs_);
  // QFont accepts only point sizes above 0, so a stored 0 or negative size is raised to 1.
  subFont_.setPointSize(std::max(1, S::Subtitles_View_Font_Size.get(prefs_)));
  subFont_.setBold(S::Subtitles_View_Font_Bold.get(prefs_));
  preview_->previewFont.setPointSize(subFont_.pointSize());
  preview_->previewFont.setBold(subFont_.bold());
  // Italic, underline and strike-out are not among the settings, so the preview never shows them.
  preview_->previewFont.setItalic(false);
  preview_->previewFont.setUnderline(false);
  preview_->previewFont.setStrikeOut(false);
  delay_->setText(S::Subtitles_View_Timing_Delay.text(prefs_));
  subsRatio_->setText(S::Subtitles_View_Timing_SpdSubs.text(prefs_));
  videoRatio_->setText(S::Subtitles_View_Timing_SpdVid.text(prefs_));
  useMediaFps_->setChecked(S::Subtitles_UseMediaFPS.get(prefs_));
  preview_->update();
}

// Writes every control to the preferences. The host is told last, so that it finds the complete
// new set and not a mixture of old and new values.
void TfrSubtitles::StoreSettings() {
  S::Subtitles_View_Colors_Primary.set(prefs_, pf::colorSettingText(Color(0)));
  S::Subtitles_View_Colors_Outline.set(prefs_, pf::colorSettingText(Color(1)));
  S::Subtitles_View_Colors_Shadow.set(prefs_, pf::colorSettingText(Color(2)));
  S::Subtitles_View_Border_Type.set(prefs_, opaque_->isChecked() ? 1 : 0);
  S::Subtitles_View_Border_BWidth.set(prefs_, borderWidth_->value());
  S::Subtitles_View_Border_SDepth.set(prefs_, shadowDepth_->value());
  const int checked = positionGroup_->checkedId();
  // checkedId() is -1 when no button is checked, which happens after loading an unknown code; the
  // stored position is then left alone.
  if (checked >= 0) S::Subtitles_View_Align_Pos.set(prefs_, kPositionCode[checked]);
  S::Subtitles_View_Align_Left.set(prefs_, left_->value());
  S::Subtitles_View_Align_Right.set(prefs_, right_->value());
  S::Subtitles_View_Align_Top.set(prefs_, top_->value());
  S::Subtitles_View_Align_Bottom.set(prefs_, bottom_->value());
  S::Subtitles_View_Font_ScaleX.set(prefs_, scaleX_->value());
  S::Subtitles_View_Font_ScaleY.set(prefs_, scaleY_->value());
  S::Subtitles_View_Font_Name.set(prefs_, subFont_.family());
  S::Subtitles_View_Font_Charset.set(prefs_, std::clamp(subCharset_, 0, 255));
  S::Subtitles_View_Font_Size.set(prefs_, subFont_.pointSize());
  S::Subtitles_View_Font_Bold.set(prefs_, subFont_.bold());
  // Text that is not a number is stored as 0, unlike the ratios below, which keep their old value.
  S::Subtitles_View_Timing_Delay.set(prefs_, DelayValue(delay_->text()));
  // A speed ratio of 0 or no number is refused: the stored one stays.
  bool okS = false, okV = false;
  const int subs = subsRatio_->text().trimmed().toInt(&okS);
  const int video = videoRatio_->text().trimmed().toInt(&okV);
  // The two sides are judged separately: with "25" and "abc" the first is stored and the second
  // keeps its old value. Only whole numbers pass, so "23.976" is refused.
  if (okS && subs > 0) S::Subtitles_View_Timing_SpdSubs.set(prefs_, subs);
  if (okV && video > 0) S::Subtitles_View_Timing_SpdVid.set(prefs_, video);
  S::Subtitles_UseMediaFPS.set(prefs_, useMediaFps_->isChecked());
  host_.ApplySubsPrefs();
}

// Puts fixed values into the controls without storing them. The font, the speed ratio and the
// media frame rate box are not touched and keep what they show.
void TfrSubtitles::SetDefaults() {
  SetColor(0, 0xFFFFFF);
  SetColor(1, 0);
  SetColor(2, 0);
  scaleX_->setValue(100);
  scaleY_->setValue(100);
  delay_->setText(QStringLiteral("0"));
  borderWidth_->setValue(2);
  shadowDepth_->setValue(3);
  outline_->setChecked(true);
  positions_[7]->setChecked(true);  // bottom centre
  left_->setValue(20);
  right_->setValue(20);
  top_->setValue(20);
  bottom_->setValue(20);
}

// Cancelling leaves both fonts as they were. A chosen font is taken without italic, underline and
// strike-out, since only name, size, weight and charset are stored. The preview takes over size
// and weight but not the family.
void TfrSubtitles::chooseFont() {
  QFont start = subFont_;
  start.setPointSize(preview_->previewFont.pointSize());
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, this);
  if (!ok) return;
  subFont_ = chosen;
  subFont_.setItalic(false);
  subFont_.setUnderline(false);
  subFont_.setStrikeOut(false);
  preview_->previewFont.setPointSize(chosen.pointSize());
  preview_->previewFont.setBold(chosen.bold());
  preview_->update();
}

// Returns the text as it would be after the key, or unchanged with *accepted false. A comma counts
// as a point, so "," typed into "1.5" is refused as a second point. Each sign may occur once, but
// its place is not checked: "5-" can be typed, and DelayValue reads it as 0.
QString TfrSubtitles::TypeIntoDelay(const QString &text, int cursor, QChar typed, bool *accepted) {
  if (typed == u',') typed = u'.';
  // The line below limits digits to codes under 128 because isDigit() also accepts the digits of
  // other scripts.
  const bool sign = typed == u'-' || typed == u'+' || typed == u'.';
  *accepted = typed.isDigit() ? typed.unicode() < 128 : sign && !text.contains(typed);
  if (!*accepted) return text;
  QString out = text;
  out.insert(std::clamp(cursor, 0, int(text.size())), typed);
  return out;
}

double TfrSubtitles::DelayValue(const QString &text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

// Takes over printable keys in the delay field. Pasted text does not pass through here, so
// DelayValue still has to cope with any content.
bool TfrSubtitles::eventFilter(QObject *watched, QEvent *event) {
  if (watched == delay_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const QString t = key->text();
    // Editing and moving keys (Backspace, Delete, arrows, Enter, Escape) keep their work.
    if (t.size() != 1 || !t[0].isPrint()) return false;
    bool accepted = false;
    // A typed key replaces the selection, as usual in an edit field. With "5" selected in "250",
    // typing 7 first leaves "20" and then gives "270". The work is done on a copy, so a refused
    // key leaves text and selection as they were.
    QString withSelection = delay_->text();
    int cursor = delay_->cursorPosition();
    if (delay_->hasSelectedText()) {
      cursor = delay_->selectionStart();
      withSelection.remove(cursor, delay_->selectedText().size());
    }
    const QString out = TypeIntoDelay(withSelection, cursor, t[0], &accepted);
    if (accepted) {
      delay_->setText(out);
      // setText moves the cursor to the end, so it is put back right after the new character.
      delay_->setCursorPosition(cursor + 1);
    }
    // Returned for refused keys as well; with false the field would insert the character itself.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Softens the image in place by letting each pixel pull its four neighbours towards its own
// colour. As later pixels already see changed neighbours, colour is carried on to the right and
// downwards, and the result depends on the order of the loops.
void TfrSubtitles::SmoothPreview(QImage &image, int strength) {
  if (image.isNull() || image.width() < 2) return;
  // The access below treats a row as 32-bit pixels, which holds only after this conversion.
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // The share a neighbour keeps of its own colour: 50/60 for strength 10, 50/70 for 20, and all of
  // it for 0. Next to a black pixel, a channel of 192 drops to 160 at strength 10 and to 137 at
  // 20.
  const double factor = 50.0 / (strength + 50.0);
  auto at = [&](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(image.scanLine(y))[x]; };
  auto blend = [&](QRgb &n, QRgb c) {
    if (n == c) return;
    auto ch = [&](int cv, int nv) { return int(std::lround(cv + (nv - cv) * factor)); };
    n = qRgb(ch(qRed(c), qRed(n)), ch(qGreen(c), qGreen(n)), ch(qBlue(c), qBlue(n)));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 1; x < w; ++x) {
      // Column 0 is never a source, as x starts at 1, but it is still changed by its right
      // neighbour and by the last column.
      const QRgb c = at(x, y);
      blend(at(x - 1, y), c);
      // Neighbours beyond an edge wrap round to the opposite side, so no index leaves the image.
      // With a single row, the upper and lower neighbours are the pixel itself, and blend returns
      // at once.
      blend(at(x == w - 1 ? 0 : x + 1, y), c);
      blend(at(x, y == 0 ? h - 1 : y - 1), c);
      blend(at(x, y == h - 1 ? 0 : y + 1), c);
    }
}
