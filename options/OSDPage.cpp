/*
 * Builds an options page with three tabs: the look of the on-screen text, subtitle settings and an
 * information template. Most controls are bound to setting rows through Binder(), and the base
 * class loads and stores those; swatches, radio groups, the font, the picture size and the
 * template are moved by hand in LoadSettings and ApplyChanges. Edits live in the controls and in
 * font_ and fontSize_ until ApplyChanges runs. Look() gathers them for PaintOSDPreview, so each
 * change needs only a repaint. applyRules, subsRules and enableInfo decide which controls are
 * enabled, and must run again after loading.
 */
#include "options/OSDPage.h"

#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/ColorSwatch.h"
#include "options/InfoTags.h"
#include "options/ListDialog.h"
#include "options/OptionsForm.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace S = qx::settings;
namespace P = qx::platform;

namespace qx::options {

namespace {

constexpr int kTransparentKey = 0xFF01FF;  // RGB(255, 1, 255) as a colour value
// One step of green away from the key, so a user who picks the key colour gets one that looks the
// same but no longer equals it.
constexpr int kKeyStandIn = 16711935;      // RGB(255, 0, 255)
const char kPreviewText[] = "OSD Text";

// The preview: paints the page's look on every repaint; a click offers the font.
class PreviewBox : public QWidget {
 public:
  // The box handles no mouse events itself. The page installs itself as event filter on it and
  // opens the font dialog from there.
  explicit PreviewBox(OSDPage *page) : page_(page) {
    setObjectName(QStringLiteral("pbSubs1Preview"));
    setMinimumSize(200, 60);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    // The look is read from the page's controls at paint time and nothing is cached, so calling
    // update() is enough to show a change.
    p.drawImage(0, 0, PaintOSDPreview(page_->Look(), size()));
  }

 private:
  // Not owned. The page creates the box and holds it in its own layout, so the page is the
  // longer-lived of the two.
  OSDPage *page_;
};

// Makes a radio button without text; TranslateTexts or nothing at all labels it. The id is what
// LoadSettings passes to button() and ApplyChanges gets from checkedId(), so renumbering the ids
// changes what is stored. The button has no parent until the caller puts it into a layout.
QRadioButton *radio(const QString &name, QButtonGroup *group, int id) {
  auto *rb = new QRadioButton;
  rb->setObjectName(name);
  group->addButton(rb, id);
  return rb;
}

}  // namespace

namespace osdpreview {

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4. std::round would give 3 for the first and shift the strengths computed below.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// Every other colour passes through unchanged, top byte included. For example 0xFF01FF becomes
// 0xFF00FF, while 0xFF02FF stays as it is.
int ChosenColor(int colorValue) { return (colorValue & 0xFFFFFF) == kTransparentKey ? kKeyStandIn : colorValue; }

// Draws the text once at (x, y) when offset is zero or less. Otherwise it draws eight copies
// shifted by offset to the corners and sides and none in the middle, so the caller has to draw the
// text itself on top afterwards.
void DrawTextBorderAndShadow(QImage &image, const QFont &font, int x, int y, int offset, const QString &text,
                             const QColor &color) {
  QPainter p(&image);
  p.setFont(font);
  p.setPen(color);
  const int ascent = QFontMetrics(font).ascent();
  // Callers give the top of the text, but drawText takes the baseline, so the ascent is added
  // here.
  auto at = [&](int px, int py) { p.drawText(px, py + ascent, text); };
  if (offset <= 0) {
    at(x, y);
    return;
  }
  // With x = 10, y = 10 and offset 2 the copies land on the corners and side midpoints of the
  // square from (8, 8) to (12, 12).
  const int o = offset;
  const QPoint places[] = {{x - o, y - o}, {x + o, y + o}, {x - o, y + o}, {x + o, y - o},
                           {x + o, y},     {x - o, y},     {x, y + o},     {x, y - o}};
  for (const QPoint &pt : places) at(pt.x(), pt.y());
}

// Softens edges by pulling the four neighbours of each pixel towards that pixel's colour. It works
// in place, so pixels visited later see values already changed; a different scan order or a
// separate target image would give another picture. Column 0 is never a centre, but it is changed
// as a neighbour.
void Antialiasing(QImage &image, int strength) {
  const int w = image.width(), h = image.height();
  if (w < 2 || h < 1) return;
  // Keeps 50 / (strength + 50) of the difference. Strength 0 leaves the neighbour as it was; with
  // strength 50, a neighbour of 200 beside a centre of 100 becomes 100 + 100 * 50 / 100 = 150.
  // Higher strengths bring it closer to the centre.
  auto pull = [strength](int n, int c) { return RoundHalfEven(c + (n - c) * 50.0 / (strength + 50)); };
  for (int r = 0; r < h; ++r) {
    for (int i = 1; i < w; ++i) {
      const QRgb c = image.pixel(i, r);
      // Neighbours wrap round the edges: the last column's right neighbour is column 0, and the
      // first and last rows are neighbours of each other. So no index leaves the image. In an
      // image one row high the upper and lower neighbours are the pixel itself, and the equality
      // test below drops them.
      const QPoint neighbours[] = {{i - 1, r}, {i == w - 1 ? 0 : i + 1, r}, {i, r == 0 ? h - 1 : r - 1}, {i, r == h - 1 ? 0 : r + 1}};
      for (const QPoint &n : neighbours) {
        const QRgb v = image.pixel(n);
        // Equal colours would come out of pull unchanged, so plain background costs only the
        // comparison. The mask leaves out the top byte, which carries no colour in an RGB32 image.
        if ((v & 0xFFFFFF) == (c & 0xFFFFFF)) continue;
        image.setPixel(n, qRgb(pull(qRed(v), qRed(c)), pull(qGreen(v), qGreen(c)), pull(qBlue(v), qBlue(c))));
      }
    }
  }
}

}  // namespace osdpreview

// Paints from back to front: background, shadow, outline, text. Each softening pass works on the
// whole image painted so far, so the shadow is blurred again by the outline's pass and by the last
// one. Changing the order changes the result, not only what covers what.
QImage PaintOSDPreview(const OSDLook &look, const QSize &size) {
  using namespace osdpreview;
  // An empty size would give a null image, on which QPainter cannot draw, so each side is at least
  // one pixel.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(P::colorFromTColor(look.background));
  const QString text = QString::fromLatin1(kPreviewText);
  const QFontMetrics fm(look.font);
  // Centres the text by its advance width. If the text is wider than the box, x goes negative and
  // both ends are cut off evenly.
  const int x = (size.width() - fm.horizontalAdvance(text)) / 2;
  const int y = (size.height() - fm.height()) / 2;
  if (look.useShadow) {
    DrawTextBorderAndShadow(image, look.font, x - 1, y, 2, text, P::colorFromTColor(look.shadow));
    // The strength grows with the font size: at 20 points the shadow gets 50 and the outline 10.
    // At 13 points the products are 32.5 and 6.5, which round to the even values 32 and 6.
    Antialiasing(image, RoundHalfEven(look.pointSize * 2.5));
  }
  if (look.useOutline) {
    DrawTextBorderAndShadow(image, look.font, x, y, 1, text, P::colorFromTColor(look.outline));
    Antialiasing(image, RoundHalfEven(look.pointSize * 0.5));
  }
  DrawTextBorderAndShadow(image, look.font, x, y, 0, text, P::colorFromTColor(look.fontColor));
  if (look.antialias) Antialiasing(image, look.pointSize);
  return image;
}

// Builds the controls only; their values come from LoadSettings and their captions from
// TranslateTexts. The tabs must be added in the order information, subtitles, template, because
// TranslateTexts names them by index 0, 1 and 2 and the saved tab is an index too.
OSDPage::OSDPage(CXMLPrefs *prefs, OptionsForm *dialog) : OptionsPage(prefs, QStringLiteral("CPOSD")), dialog_(dialog) {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("pcTabs"));
  outer->addWidget(tabs_);
  auto *gbInfo = new QWidget;
  gbInfo->setObjectName(QStringLiteral("gbInfo"));
  auto *info = new QGridLayout(gbInfo);

  // Preview with the text swatch beside it.
  auto *pnInfoPreview = new QWidget;
  pnInfoPreview->setObjectName(QStringLiteral("pnInfoPreview"));
  auto *previewRow = new QHBoxLayout(pnInfoPreview);
  previewRow->setContentsMargins(0, 0, 0, 0);
  preview_ = new PreviewBox(this);
  // Sends the box's mouse release to eventFilter, which opens the font dialog.
  preview_->installEventFilter(this);
  previewRow->addWidget(preview_, 1);
  text_ = new ColorSwatch(QStringLiteral("bgOSDColor"), ColorSwatch::Shape::Round);
  text_->setFixedSize(24, 24);
  previewRow->addWidget(text_);
  info->addWidget(pnInfoPreview, 0, 0, 1, 2);
  // The first field is the name by which Binder().Control() finds the box again. Several of those
  // lookups use the result without a null test, so a name changed here must be changed in all of
  // them.
  Binder().Add({"cbUseSkinColor", S::OSD_UseSkinColor.row(), Kind::Check, "Config.OSD.UseSkinColor"},
               static_cast<QBoxLayout *>(previewRow));
  auto *left = new QVBoxLayout;
  auto *right = new QVBoxLayout;
  info->addLayout(left, 1, 0);
  info->addLayout(right, 1, 1);

  auto *gbOSDType = new QGroupBox;
  gbOSDType->setObjectName(QStringLiteral("gbOSDType"));
  auto *typeLayout = new QVBoxLayout(gbOSDType);
  // Ids: 0 is drawn over, 1 with the video, 2 is off. Two boolean settings hold this one choice;
  // LoadSettings and ApplyChanges convert between them.
  type_ = new QButtonGroup(this);
  typeLayout->addWidget(radio(QStringLiteral("rbOSDOver"), type_, 0));
  typeLayout->addWidget(radio(QStringLiteral("rbOSDWith"), type_, 1));
  typeLayout->addWidget(radio(QStringLiteral("rbOSDOff"), type_, 2));
  left->addWidget(gbOSDType);

  auto *gbBackground = new QGroupBox;
  gbBackground->setObjectName(QStringLiteral("gbBackground"));
  auto *bgLayout = new QGridLayout(gbBackground);
  // Id 0 is the transparent background and 1 the coloured one. applyRules, ChooseColor and
  // pickColor test this id before they allow the shadow switch or a swatch to be used.
  bgKind_ = new QButtonGroup(this);
  bgLayout->addWidget(radio(QStringLiteral("rbBG0"), bgKind_, 0), 0, 0);
  bgLayout->addWidget(radio(QStringLiteral("rbBG1"), bgKind_, 1), 1, 0);
  bg_ = new ColorSwatch(QStringLiteral("bbBGColor"), ColorSwatch::Shape::Round);
  bg_->setFixedSize(22, 22);
  bgLayout->addWidget(bg_, 1, 1);
  auto *shadowRow = new QHBoxLayout;
  Binder().Add({"cbShadowColor", S::OSD_Shadow_Use.row(), Kind::Check, "Config.OSD.Shadow", "Config.OSD.Shadow.Hint"}, shadowRow);
  bgLayout->addLayout(shadowRow, 2, 0);
  shadow_ = new ColorSwatch(QStringLiteral("bgShadow"), ColorSwatch::Shape::Round);
  shadow_->setFixedSize(22, 22);
  bgLayout->addWidget(shadow_, 2, 1);
  auto *outlineRow = new QHBoxLayout;
  Binder().Add({"cbOutlineColor", S::OSD_Outline_Use.row(), Kind::Check, "Config.OSD.Outline", "Config.OSD.Outline.Hint"}, outlineRow);
  bgLayout->addLayout(outlineRow, 3, 0);
  outline_ = new ColorSwatch(QStringLiteral("bgOutline"), ColorSwatch::Shape::Round);
  outline_->setFixedSize(22, 22);
  bgLayout->addWidget(outline_, 3, 1);
  left->addWidget(gbBackground);

  auto *gbInfoPos = new QGroupBox;
  gbInfoPos->setObjectName(QStringLiteral("gbInfoPos"));
  auto *screen = new QWidget;
  screen->setObjectName(QStringLiteral("pnScreen"));
  screen->setStyleSheet(QStringLiteral("#pnScreen { background: white; border-top: 8px solid #87CEEB; border-bottom: 8px solid #87CEEB; }"));
  auto *posLayout = new QGridLayout(screen);
  pos_ = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    QRadioButton *rb = radio(QStringLiteral("rbOSDPos%1").arg(i), pos_, i);
    // Ids 0 to 2 fill the top row and 3 to 5 the bottom one, left to right. Id 4, for example,
    // goes to row 2, column 1, centred. Row 1 stays empty and only keeps the two rows apart.
    posLayout->addWidget(rb, i < 3 ? 0 : 2, i % 3, i % 3 == 0 ? Qt::AlignLeft : i % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight);
  }
  posLayout->setRowMinimumHeight(1, 24);
  (new QVBoxLayout(gbInfoPos))->addWidget(screen);
  left->addWidget(gbInfoPos);
  left->addStretch();

  auto *gbAddition = new QGroupBox;
  gbAddition->setObjectName(QStringLiteral("gbAddition"));
  auto *add = new QVBoxLayout(gbAddition);
  Binder().Add({"cbShowSize", S::OSD_ShowSize.row(), Kind::Check, "Config.OSD.ShowSize", "Config.OSD.ShowSize.Hint"}, add);
  Binder().Add({"cbShowPauseTime", S::OSD_ShowPauseTime.row(), Kind::Check, "Config.OSD.ShowPauseTime", "Config.OSD.ShowPauseTime.Hint"}, add);
  Binder().Add({"cbShowNamePause", S::Zarar_ShowNamePause.row(), Kind::Check, "Config.OSD.ShowNamePause"}, add);
  Binder().Add({"cbShowTotalTime", S::OSD_ShowTotalTime.row(), Kind::Check, "Config.OSD.ShowTotalTime", "Config.OSD.ShowTotalTime.Hint"}, add);
  Binder().Add({"cbShowPosDurInfo", S::OSD_ShowPosDurInfo.row(), Kind::Check, "Config.OSD.ShowPosDurInfo", "Config.OSD.ShowPosDurInfo.Hint"}, add);
  Binder().Add({"udMinDuration", S::OSD_Info_MinDuration.row(), Kind::Number, "Config.OSD.lbMinDuration", nullptr, {}, 1, 60}, add);
  Binder().Add({"cbShowChapterPos", S::OSD_ShowChapterPos.row(), Kind::Check, "Config.OSD.ShowChapterPos"}, add);
  Binder().Add({"cbAA", S::OSD_Info_Antialiasing.row(), Kind::Check, "Config.OSD.AA", "Config.OSD.AA.Hint"}, add);
  Binder().Add({"cbAlertMsg", S::OSD_Info_AlertMsg.row(), Kind::Check, "Config.OSD.Info.AlertMsg", "Config.OSD.Info.AlertMsg.Hint"}, add);
  Binder().Add({"udInfoDur", S::OSD_Info_Duration.row(), Kind::Number, "Config.OSD.Show", "Config.OSD.Time.Hint", {}, 1, 30}, add);
  right->addWidget(gbAddition);
  right->addStretch();
  tabs_->addTab(gbInfo, QString());
  addSubsTab();
  addInfoTab();

  // Read only after all three tabs exist, since the count is the upper limit. A stored index
  // outside it is ignored and the first tab stays in front.
  const int tab = S::Config_ActiveTabOSD.get(Prefs());
  if (tab >= 0 && tab < tabs_->count()) tabs_->setCurrentIndex(tab);

  auto repaint = [this] { preview_->update(); };
  for (const char *name : {"cbShadowColor", "cbOutlineColor", "cbAA", "cbShowChapterPos"})
    connect(qobject_cast<QCheckBox *>(Binder().Control(QLatin1String(name))), &QCheckBox::toggled, this, repaint);
  // The skin switch decides whether the four swatches can be used, so it needs the rules and not
  // just a repaint.
  connect(qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbUseSkinColor"))), &QCheckBox::toggled, this,
          &OSDPage::applyRules);
  // idClicked comes from the user's clicks, not from setChecked. That is why LoadSettings has to
  // call applyRules itself after it sets the radio buttons.
  connect(bgKind_, &QButtonGroup::idClicked, this, [this] {
    applyRules();
    preview_->update();
  });
  for (ColorSwatch *s : {text_, bg_, shadow_, outline_})
    connect(s, &ColorSwatch::clicked, this, [this, s] { pickColor(s); });
}

// The default information template (three lines).
const char kDefaultInfo[] =
    "{TITLE}{FORMAT} \n"
    "Video: {VIDEOFORMAT}, {VIDEOWIDTH}x{VIDEOHEIGHT} ({VIDEOASPECTRATIO}), {VIDEOFPS}, {VIDEOBITRATE} \n"
    "Audio: {AUDIOFORMAT}, {AUDIOSAMPLERATE}, {AUDIOCHANNELS}, {AUDIOBITRATE}, Streams: {AUDIOSTREAM} / {AUDIOSTREAMSCOUNT}";

// Builds the template editor, its three buttons and a read-only sample below. The sample is
// refreshed by the tag menu, the default button, a key release in the editor or a click on the
// sample itself.
void OSDPage::addInfoTab() {
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("lbInfoStr"));
  auto *layout = new QGridLayout(tab);
  auto *enabledRow = new QHBoxLayout;
  QWidget *enabled = Binder().Add({"cbInfoEnabled", S::OSD_InfoStrEnabled.row(), Kind::Check, "Config.OSD.InfoEnabled"}, enabledRow);
  layout->addLayout(enabledRow, 0, 0, 1, 2);
  mmInfoStr_ = new QPlainTextEdit;
  mmInfoStr_->setObjectName(QStringLiteral("mmInfoStr"));
  mmInfoStr_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont small = mmInfoStr_->font();
  // A font set in pixels reports a point size of -1; the lower limit of 6 covers that as well as
  // very small fonts.
  small.setPointSize(std::max(6, small.pointSize() - 1));
  mmInfoStr_->setFont(small);
  mmInfoStr_->installEventFilter(this);
  layout->addWidget(mmInfoStr_, 1, 0);
  // The tab is not yet part of the page, so the buttons are kept here rather than looked up.
  auto *buttons = new QVBoxLayout;
  // Filled in the order of the name list: 0 opens the tag menu, 1 puts the default template, 2
  // clears the editor. The connections below rely on these positions.
  QPushButton *made[3] = {};
  int n = 0;
  for (const char *name : {"InfoFill", "mmInfoDef", "mmInfoClear"}) {
    auto *b = new QPushButton(QString::fromLatin1(name == QLatin1String("InfoFill") ? "<" : name == QLatin1String("mmInfoDef") ? "D" : "X"));
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(24, 24);
    buttons->addWidget(b);
    made[n++] = b;
  }
  buttons->addStretch();
  layout->addLayout(buttons, 1, 1);
  mmInfoPreview_ = new QPlainTextEdit;
  mmInfoPreview_->setObjectName(QStringLiteral("mmInfoPreview"));
  mmInfoPreview_->setReadOnly(true);
  mmInfoPreview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A text edit gets its mouse events through its viewport, so the filter goes there. Key events
  // reach the edit itself, which is why mmInfoStr_ carries the filter directly.
  mmInfoPreview_->viewport()->installEventFilter(this);
  layout->addWidget(mmInfoPreview_, 2, 0);
  // The chosen tag goes in at the text cursor and replaces a selection if there is one. No key is
  // released in the editor then, so the sample must be refreshed here.
  tagMenu_ = MakeInfoTagMenu(this, [this](const QString &tag) {
    mmInfoStr_->insertPlainText(tag);
    RefreshInfoPreview();
  });
  connect(made[0], &QPushButton::pressed, this, [this] { tagMenu_->popup(QCursor::pos()); });
  connect(made[1], &QPushButton::clicked, this, &OSDPage::PutDefaultTemplate);
  connect(made[2], &QPushButton::clicked, mmInfoStr_, &QPlainTextEdit::clear);
  connect(qobject_cast<QCheckBox *>(enabled), &QCheckBox::toggled, this, &OSDPage::enableInfo);
  tabs_->addTab(tab, QString());
}

// Builds the subtitle tab. Controls that are not offered are still created and bound, then hidden.
// The four connections at the end keep subsRules up to date with the controls it reads.
void OSDPage::addSubsTab() {
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("gbSubs"));
  auto *layout = new QGridLayout(tab);
  auto *gbLoading = new QGroupBox;
  gbLoading->setObjectName(QStringLiteral("gbLoading"));
  auto *loading = new QVBoxLayout(gbLoading);
  Binder().Add({"cbLoad", S::Subtitles_Loading_Idx.row(), Kind::Choice, nullptr, "Config.Subs.Loading.Hint",
                {"Config.Subs.L.0", "Config.Subs.L.1"}},
               loading);
  Binder().Add({"cbExternal", S::Subtitles_Loading_External.row(), Kind::Check, "Config.Subs.External", "Config.Subs.External.Hint"}, loading);
  Binder().Add({"cbEmbedded", S::Subtitles_Loading_Embedded.row(), Kind::Check, "Config.Subs.Embedded", "Config.Subs.Embedded.Hint"}, loading);
  // The Reload flag is passed for this switch and for the resolution choice, the only two rows of
  // this tab that carry it.
  QWidget *show = Binder().Add({"cbShowSubs", S::Subtitles_Show.row(), Kind::Check, "Config.Subs.Show", "Config.Subs.Show.Hint", {}, 1, 0, Reload},
                               loading);
  QFont bold = show->font();
  bold.setBold(true);
  show->setFont(bold);
  Binder().Add({"cbRememberSubDir", S::Subtitles_RememberLastDir.row(), Kind::Check, "Config.Subs.RememberSubsDir",
                "Config.Subs.RememberSubsDir.Hint"},
               loading);
  layout->addWidget(gbLoading, 0, 0);
  auto *gbSubDir = new QGroupBox;
  gbSubDir->setObjectName(QStringLiteral("gbSubDir"));
  auto *dirs = new QVBoxLayout(gbSubDir);
  // Bound without a text key, so the caption has to be set by hand in TranslateTexts.
  Binder().Add({"cbSubDir", S::Subtitles_Folder_Use.row(), Kind::Check}, dirs);
  auto *btnSubsDirs = new QPushButton;
  btnSubsDirs->setObjectName(QStringLiteral("btnSubsDirs"));
  dirs->addWidget(btnSubsDirs);
  layout->addWidget(gbSubDir, 1, 0);
  connect(btnSubsDirs, &QPushButton::clicked, this, [this] {
    // The folder list opens only while the folder switch is on, the same condition subsRules uses
    // for enabling the button.
    if (!qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbSubDir")))->isChecked()) return;
    ListDialog dialog(Prefs(), kSubtitleFolders, window());
    dialog.exec();
    // The folder list is written when the dialog closes; the player reads it at start.
    if (dialog.Changed) NeedRestart = true;
  });

  auto *gbPicOut = new QGroupBox;
  gbPicOut->setObjectName(QStringLiteral("gbPicOut"));
  auto *out = new QVBoxLayout(gbPicOut);
  Binder().Add({"cbForcedOnly", S::Subtitles_ForcedOnly.row(), Kind::Check, "Config.Subs.ForcedOnly"}, out);
  // libass draws each subtitle when it is due: there are no subtitle pictures to prepare ahead,
  // so the pre-buffer switch is kept in the settings but not offered.
  Binder().Add({"cbPrebuf", S::Subtitles_PreBuf.row(), Kind::Check, "Config.Subs.PreBuf", "Config.Subs.PreBuf.Hint"}, out)->hide();
  layout->addWidget(gbPicOut, 2, 0);

  auto *gbPicSize = new QGroupBox;
  gbPicSize->setObjectName(QStringLiteral("gbPicSize"));
  auto *size = new QFormLayout(gbPicSize);
  Binder().Add({"cbVertPad", S::Subtitles_PicSize_Vert.row(), Kind::Choice, "Config.Subs.VertPadding", nullptr,
                {"Config.Subs.VertPadding.0", "Config.Subs.VertPadding.1", "Config.Subs.VertPadding.2", "Config.Subs.VertPadding.3",
                 "Config.Subs.VertPadding.4"}},
               size);
  Binder().Add({"cbResolution", S::Subtitles_PicSize_Resolution.row(), Kind::Choice, "Config.Subs.Resolution", nullptr,
                {"Config.Subs.Resolution.0", "Config.Subs.Resolution.1", "Config.Subs.Resolution.2"}, 1, 0, Reload},
               size);
  auto *wh = new QHBoxLayout;
  // Allows up to five digits and also an empty field, which ApplyChanges replaces by the default
  // size. One validator owned by the page serves both fields.
  const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this);
  edtW_ = new QLineEdit;
  edtW_->setObjectName(QStringLiteral("edtW"));
  edtH_ = new QLineEdit;
  edtH_->setObjectName(QStringLiteral("edtH"));
  for (QLineEdit *e : {edtW_, edtH_}) {
    e->setValidator(digits);
    e->setMaximumWidth(60);
  }
  wh->addWidget(edtW_);
  wh->addWidget(new QLabel(QStringLiteral("x")));
  wh->addWidget(edtH_);
  wh->addStretch();
  size->addRow(wh);
  // The MOD32 box under its label (what it pads), with how it pads below it: one line would
  // make the page wider than the dialog.
  auto *mod32Box = new QVBoxLayout;
  auto *lblHorizPadding = new QLabel;
  lblHorizPadding->setObjectName(QStringLiteral("lblHorizPadding"));
  auto *lblHorizCont = new QLabel;
  lblHorizCont->setObjectName(QStringLiteral("lblHorizCont"));
  lblHorizCont->setWordWrap(true);
  Binder().Add({"cbMOD32", S::Subtitles_PicSize_Horiz.row(), Kind::Check, "Config.Subs.MOD32", "Config.Subs.MOD32.Hint"},
               mod32Box);
  mod32Box->addWidget(lblHorizCont);
  size->addRow(lblHorizPadding, mod32Box);
  layout->addWidget(gbPicSize, 0, 1);

  auto *gbTx = new QGroupBox;
  gbTx->setObjectName(QStringLiteral("GroupBox1"));
  auto *tx = new QFormLayout(gbTx);
  Binder().Add({"cbEnableAnims", S::Subtitles_Texture_Anim.row(), Kind::Check, "Config.Subs.Anim", "Config.Subs.Anim.Hint"}, tx);
  Binder().Add({"cbPow2", S::Subtitles_Texture_Pow2.row(), Kind::Check, "Config.Subs.Pow2", "Config.Subs.Pow2.Hint"}, tx);
  // No outside subtitle filter can join the renderer's chain: the switch is kept, not offered.
  Binder().Add({"cbBlockVS", S::Subtitles_BlockVSFilter.row(), Kind::Check, "Config.OSD.BlockVS", "Config.OSD.BlockVS.Hint"}, tx)->hide();
  // Only the first item has a text key; the other nine are fixed sizes that need no translation.
  // They wait in the fixedItems property until TranslateTexts writes them into the list, so both
  // lists need the same length and order.
  QWidget *maxTex = Binder().Add({"cbMaxTexSz", S::Subtitles_Texture_MaxRes.row(), Kind::Choice, "Config.Subs.MaxTexSz", nullptr,
                                  {"Config.Subs.MaxTexSz.Desk", "", "", "", "", "", "", "", "", ""}},
                                 tx);
  maxTex->setProperty("fixedItems", QStringList{QString(), QStringLiteral("2560x1600"), QStringLiteral("1920x1080"),
                                                QStringLiteral("1320x900"), QStringLiteral("1280x720"), QStringLiteral("1024x768"),
                                                QStringLiteral("800x600"), QStringLiteral("640x480"), QStringLiteral("512x384"),
                                                QStringLiteral("384x288")});
  Binder().Add({"udBufSz", S::Subtitles_Texture_BufSz.row(), Kind::Number, "Config.Subs.BufSz", nullptr, {}, 0, 100}, tx);
  layout->addWidget(gbTx, 1, 1, 2, 1);
  // libass draws subtitles without textures of the player's: the group is kept, not offered.
  gbTx->hide();
  layout->setRowStretch(3, 1);
  tabs_->addTab(tab, QString());

  auto *load = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbLoad")));
  connect(load, &QComboBox::currentIndexChanged, this, &OSDPage::subsRules);
  connect(qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbExternal"))), &QCheckBox::toggled, this, &OSDPage::subsRules);
  connect(qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbSubDir"))), &QCheckBox::toggled, this, &OSDPage::subsRules);
  connect(qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbResolution"))), &QComboBox::currentIndexChanged, this,
          &OSDPage::subsRules);
}

// Each level depends on the one above: loading must be on for the two source boxes, external files
// too for the folder group, and the folder switch too for its button. With the first two on and
// the last off, the group can be used but its button cannot.
void OSDPage::subsRules() {
  const bool loadAll = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbLoad")))->currentIndex() == 0;
  const bool external = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbExternal")))->isChecked();
  const bool folders = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbSubDir")))->isChecked();
  Binder().Control(QStringLiteral("cbExternal"))->setEnabled(loadAll);
  Binder().Control(QStringLiteral("cbEmbedded"))->setEnabled(loadAll);
  findChild<QWidget *>(QStringLiteral("gbSubDir"))->setEnabled(loadAll && external);
  findChild<QWidget *>(QStringLiteral("btnSubsDirs"))->setEnabled(loadAll && external && folders);
  // The last of the three resolution choices, index 2, is the one that uses the width and height
  // fields.
  const bool custom = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbResolution")))->currentIndex() > 1;
  edtW_->setEnabled(custom);
  edtH_->setEnabled(custom);
}

// The buttons are found by name below the page, so this works only once the template tab has been
// added to it. The enabling box itself is left out, otherwise it could not be switched on again.
void OSDPage::enableInfo(bool on) {
  for (QWidget *w : {static_cast<QWidget *>(mmInfoStr_), static_cast<QWidget *>(mmInfoPreview_),
                     findChild<QWidget *>(QStringLiteral("InfoFill")), findChild<QWidget *>(QStringLiteral("mmInfoDef")),
                     findChild<QWidget *>(QStringLiteral("mmInfoClear"))})
    w->setEnabled(on);
}

void OSDPage::PutDefaultTemplate() {
  mmInfoStr_->setPlainText(QString::fromLatin1(kDefaultInfo));
  RefreshInfoPreview();
}

// Formats the edited template with sample data and shows it in the chosen font and colours. It
// reads font_, fontSize_ and the swatches, so LoadSettings calls it after those are set.
void OSDPage::RefreshInfoPreview() {
  QFont f = font_;
  // Half the size, cut to a whole number: 15 gives 7. A size of 1 would give 0, which QFont does
  // not accept, hence the lower limit.
  f.setPointSize(std::max(1, fontSize_ / 2));
  mmInfoPreview_->setFont(f);
  QPalette pal = mmInfoPreview_->palette();
  pal.setColor(QPalette::Base, P::colorFromTColor(bg_->ColorValue()));
  pal.setColor(QPalette::Text, P::colorFromTColor(text_->ColorValue()));
  mmInfoPreview_->setPalette(pal);
  mmInfoPreview_->setPlainText(FormatSampleInfo(mmInfoStr_->toPlainText()));
}

// Remembers the open tab even when the dialog is closed without applying. The child widgets still
// exist here, as the base class destructor deletes them later; the settings object must outlive
// the page.
OSDPage::~OSDPage() {
  // currentIndex() is -1 when there is no tab, and 0 is stored instead.
  const int tab = std::max(0, tabs_->currentIndex());
  if (S::Config_ActiveTabOSD.get(Prefs()) != tab) S::Config_ActiveTabOSD.set(Prefs(), tab);
}

// Adds the keys this page stores by hand to those of the base class. A setting newly written in
// ApplyChanges or in the destructor belongs in this list too.
QStringList OSDPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  // The loop needs settings of one type, because the list holds plain pointers to them. The
  // boolean and text settings are therefore appended one by one below.
  for (const auto *s : {&S::Config_ActiveTabOSD, &S::OSD_Info_Pos, &S::OSD_BG_Color, &S::OSD_Info_Font_Size, &S::OSD_Info_Font_Charset,
                        &S::OSD_Info_Font_Color, &S::OSD_Shadow_Color, &S::OSD_Outline_Color})
    keys << s->key();
  keys << S::OSD_WithVideo.key() << S::OSD_Enabled.key() << S::OSD_BG_IsColor.key() << S::OSD_Info_Font_Bold.key()
       << S::OSD_Info_Font_Family.key() << S::OSD_InfoStr.key() << S::Subtitles_PicSize_W.key() << S::Subtitles_PicSize_H.key();
  return keys;
}

// Takes the look from the controls and not from the settings, so the preview shows changes before
// they are applied.
OSDLook OSDPage::Look() const {
  OSDLook look;
  look.font = font_;
  look.pointSize = fontSize_;
  look.fontColor = text_->ColorValue();
  look.background = bg_->ColorValue();
  look.shadow = shadow_->ColorValue();
  look.outline = outline_->ColorValue();
  auto checked = [this](const char *name) {
    // This method is const but the lookup goes through the non-const Binder(); the cast only
    // serves to read the box.
    return qobject_cast<QCheckBox *>(const_cast<OSDPage *>(this)->Binder().Control(QLatin1String(name)))->isChecked();
  };
  look.useShadow = checked("cbShadowColor");
  look.useOutline = checked("cbOutlineColor");
  look.antialias = checked("cbAA");
  return look;
}

// Skin colours lock all four swatches. The shadow switch depends on the background alone: it is
// disabled for the transparent one, but keeps its tick, which is still stored.
void OSDPage::applyRules() {
  const bool skin = qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbUseSkinColor")))->isChecked();
  for (ColorSwatch *s : {text_, bg_, shadow_, outline_}) s->setEnabled(!skin);
  Binder().Control(QStringLiteral("cbShadowColor"))->setEnabled(bgKind_->checkedId() != 0);
}

// Sets a swatch by object name, under the same background conditions as pickColor, so a call that
// does not come through the colour dialog obeys them too. The background takes a colour only in
// colour mode and the shadow only when the background is not transparent. An unknown name changes
// nothing.
void OSDPage::ChooseColor(const QString &swatch, int colorValue) {
  const int value = osdpreview::ChosenColor(colorValue);
  if (swatch == text_->objectName()) {
    text_->SetColorValue(value);
  } else if (swatch == bg_->objectName()) {
    if (bgKind_->checkedId() == 1) bg_->SetColorValue(value);
  } else if (swatch == shadow_->objectName()) {
    if (bgKind_->checkedId() != 0) shadow_->SetColorValue(value);
  } else if (swatch == outline_->objectName()) {
    outline_->SetColorValue(value);
  }
  preview_->update();
}

void OSDPage::pickColor(ColorSwatch *swatch) {
  // Tested before the dialog opens; otherwise the user could pick a colour that ChooseColor then
  // drops.
  if ((swatch == bg_ && bgKind_->checkedId() != 1) || (swatch == shadow_ && bgKind_->checkedId() == 0)) return;
  if (!P::dialogs().interactive()) return;
  if (dialog_) dialog_->SetWindowTopMost(window(), false);
  const QColor chosen = QColorDialog::getColor(P::colorFromTColor(swatch->ColorValue()), this);
  // Cancelling the colour dialog returns an invalid colour, and the swatch keeps its value.
  if (chosen.isValid()) ChooseColor(swatch->objectName(), P::tcolorFromColor(chosen));
  preview_->update();
}

// Takes over family, size and bold only. A new QFont is built from the family name, so italic,
// underline and other choices of the dialog are dropped, as no setting here stores them.
void OSDPage::chooseFont() {
  if (!P::dialogs().interactive()) return;
  if (dialog_) dialog_->SetWindowTopMost(window(), false);
  bool ok = false;
  QFont start = font_;
  start.setPointSize(fontSize_);
  const QFont chosen = QFontDialog::getFont(&ok, start, this);
  if (!ok) return;
  font_ = QFont(chosen.family());
  // A font sized in pixels reports -1 as its point size; the previous size is kept then.
  fontSize_ = chosen.pointSize() > 0 ? chosen.pointSize() : fontSize_;
  font_.setPointSize(fontSize_);
  font_.setBold(chosen.bold());
  preview_->update();
}

// Serves three widgets: a key released in the template editor or a click on the sample refreshes
// the sample, and a click on the preview box opens the font dialog.
bool OSDPage::eventFilter(QObject *watched, QEvent *event) {
  // The pointer is tested first because viewport() is called on it, and the editor gets its filter
  // before the sample widget is created. Refreshing on key release works since the key press has
  // already changed the text.
  if (mmInfoPreview_ && ((watched == mmInfoStr_ && event->type() == QEvent::KeyRelease) ||
                         (watched == mmInfoPreview_->viewport() && event->type() == QEvent::MouseButtonRelease))) {
    RefreshInfoPreview();
    // Returning false lets the widget handle the event as usual, for instance to end a selection.
    return false;
  }
  if (watched == preview_ && event->type() == QEvent::MouseButtonRelease) {
    chooseFont();
    return true;
  }
  return OptionsPage::eventFilter(watched, event);
}

// The base class fills the bound controls first. Their signals may already run the rule methods
// while the radio buttons are still unset, so applyRules, subsRules and enableInfo are called
// again once their inputs are complete.
void OSDPage::LoadSettings() {
  OptionsPage::LoadSettings();
  int type = 0;
  if (S::OSD_WithVideo.get(Prefs())) type = 1;
  // Checked last so that off wins: with both the video flag set and the display disabled, the
  // choice is 2.
  if (!S::OSD_Enabled.get(Prefs())) type = 2;
  type_->button(type)->setChecked(true);
  bgKind_->button(S::OSD_BG_IsColor.get(Prefs()) ? 1 : 0)->setChecked(true);
  bg_->SetColorValue(S::OSD_BG_Color.get(Prefs()));
  const int pos = S::OSD_Info_Pos.get(Prefs());
  // Positions 1 to 5 are taken as they are; anything else, such as 7 or -1, selects position 0.
  // ApplyChanges uses the same limits.
  pos_->button(pos >= 1 && pos <= 5 ? pos : 0)->setChecked(true);
  // Kept exactly as stored, while font_ gets at least 1 below. A stored 0 is therefore written
  // back as 0 unless the user picks another font.
  fontSize_ = S::OSD_Info_Font_Size.get(Prefs());
  // No control shows the charset; it is only carried through to ApplyChanges.
  charset_ = S::OSD_Info_Font_Charset.get(Prefs());
  font_ = QFont(S::OSD_Info_Font_Family.get(Prefs()));
  font_.setPointSize(std::max(1, fontSize_));
  font_.setBold(S::OSD_Info_Font_Bold.get(Prefs()));
  text_->SetColorValue(S::OSD_Info_Font_Color.get(Prefs()));
  shadow_->SetColorValue(S::OSD_Shadow_Color.get(Prefs()));
  outline_->SetColorValue(S::OSD_Outline_Color.get(Prefs()));
  applyRules();
  edtW_->setText(QString::number(S::Subtitles_PicSize_W.get(Prefs())));
  edtH_->setText(QString::number(S::Subtitles_PicSize_H.get(Prefs())));
  subsRules();
  // Kept in its decoded form so ApplyChanges can tell whether the user edited the text.
  loadedTemplate_ = TemplateFromStored(S::OSD_InfoStr.get(Prefs()), Qt::CaseSensitive);
  mmInfoStr_->setPlainText(loadedTemplate_);
  RefreshInfoPreview();
  // Called directly because toggled is not sent when loading leaves the box in the state it
  // already had.
  enableInfo(S::OSD_InfoStrEnabled.get(Prefs()));
  preview_->update();
}

// Sets the texts the base class does not know: group titles, tabs, radio buttons, unit suffixes
// and tool tips. It can run again for another language, since each text is replaced and none is
// appended to.
void OSDPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  auto padded = [](const char *key) { return QLatin1Char(' ') + Translate(QLatin1String(key)) + QLatin1Char(' '); };
  findChild<QGroupBox *>(QStringLiteral("gbOSDType"))->setTitle(padded("Config.OSD.Type"));
  findChild<QGroupBox *>(QStringLiteral("gbBackground"))->setTitle(padded("Config.OSD.BG"));
  findChild<QGroupBox *>(QStringLiteral("gbAddition"))->setTitle(padded("Config.OSD.Info.Addition"));
  auto *gbInfoPos = findChild<QGroupBox *>(QStringLiteral("gbInfoPos"));
  gbInfoPos->setTitle(padded("Config.OSD.Info.Position"));
  gbInfoPos->setToolTip(Translate("Config.OSD.Pos.Hint"));
  tabs_->setTabText(0, padded("Config.OSD.Info"));
  findChild<QLabel *>(QStringLiteral("lblHorizPadding"))->setText(Translate("Config.Subs.HorizPadding"));
  findChild<QLabel *>(QStringLiteral("lblHorizCont"))->setText(Translate("Config.Subs.HorizPadding2"));
  // The two spins name their unit after the number.
  static_cast<QSpinBox *>(Binder().Control(QStringLiteral("udMinDuration")))
      ->setSuffix(QLatin1Char(' ') + Translate("Config.OSD.Minutes"));
  // The cast is unchecked, so both rows must stay of the Number kind that yields a spin box.
  static_cast<QSpinBox *>(Binder().Control(QStringLiteral("udInfoDur")))
      ->setSuffix(QLatin1Char(' ') + Translate("Config.OSD.TimeName"));
  struct Text {
    const char *name, *key, *hint;
  };
  const Text texts[] = {
      {"rbOSDOver", "Config.OSD.Type.Over", nullptr},
      {"rbOSDWith", "Config.OSD.Type.With", "Config.OSD.Type.With.Hint"},
      {"rbOSDOff", "Config.OSD.Type.OSDOff", nullptr},
      {"rbBG0", "Config.OSD.BG.Transparent", "Config.OSD.BG.Transparent.Hint"},
      {"rbBG1", "Config.OSD.BG.Color", "Config.OSD.BG.Color.Hint"},
  };
  for (const Text &t : texts) {
    auto *rb = findChild<QRadioButton *>(QLatin1String(t.name));
    rb->setText(Translate(QLatin1String(t.key)));
    // Rows without a hint key leave the tool tip alone.
    if (t.hint) rb->setToolTip(Translate(QLatin1String(t.hint)));
  }
  tabs_->setTabText(1, padded("Config.OSD.Subs"));
  tabs_->setTabText(2, Translate("Config.OSD.Info.Text"));
  for (auto [name, key] : {std::pair{"gbLoading", "Config.Subs.Loading"}, std::pair{"gbPicOut", "Config.Subs.PicOut"},
                           std::pair{"gbPicSize", "Config.Subs.PicSize"}, std::pair{"GroupBox1", "Config.Subs.Tx"}})
    findChild<QGroupBox *>(QLatin1String(name))->setTitle(Translate(QLatin1String(key)));
  // The group's caption is the switch's own text: a box on a line of its own above the folders
  // button would otherwise stand there without a label.
  findChild<QGroupBox *>(QStringLiteral("gbSubDir"))->setTitle(QString());
  qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbSubDir")))->setText(Translate("Config.OSD.Subs.Dir"));
  findChild<QPushButton *>(QStringLiteral("btnSubsDirs"))->setText(Translate("Config.Subs.ChoiceDirs"));
  auto *maxTex = qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbMaxTexSz")));
  const QStringList fixed = maxTex->property("fixedItems").toStringList();
  // Starts at 1 because item 0 has a translated text of its own. Both limits are tested, so lists
  // of different length cannot cause an access past the end.
  for (int i = 1; i < maxTex->count() && i < fixed.size(); ++i) maxTex->setItemText(i, fixed[i]);
  TranslateInfoTagMenu(tagMenu_);
  findChild<QWidget *>(QStringLiteral("InfoFill"))->setToolTip(Translate("Config.Info.btnFill"));
  findChild<QWidget *>(QStringLiteral("mmInfoDef"))->setToolTip(Translate("Config.Info.btnDefault"));
  findChild<QWidget *>(QStringLiteral("mmInfoClear"))->setToolTip(Translate("Config.Info.btnClear"));
  bg_->setToolTip(Translate("Config.OSD.BGShape.Hint"));
  shadow_->setToolTip(Translate("Config.OSD.ShadowShape.Hint"));
  outline_->setToolTip(Translate("Config.OSD.OutlineShape.Hint"));
}

// Runs after the base class, so the visibility set here is the one that stands. The texture group
// is left out on purpose: it stays hidden in expert mode too.
void OSDPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  Binder().Control(QStringLiteral("cbAlertMsg"))->setVisible(Expert);
  for (const char *g : {"gbPicOut", "gbPicSize"}) findChild<QWidget *>(QLatin1String(g))->setVisible(Expert);
}

// Stores the bound controls through the base class, then the page's own values, and last tells the
// main window. If the base class fails, it returns false before any of the page's own values are
// written, and the main window is not called.
bool OSDPage::ApplyChanges(QString *error) {
  // "Load no subtitles" stores both loading boxes as off.
  if (qobject_cast<QComboBox *>(Binder().Control(QStringLiteral("cbLoad")))->currentIndex() == 1) {
    // Must come before the base class call, which stores these two boxes.
    qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbExternal")))->setChecked(false);
    qobject_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEmbedded")))->setChecked(false);
  }
  if (!OptionsPage::ApplyChanges(error)) return false;
  // Both helpers write only when the value differs, so applying an unchanged page makes no
  // needless writes.
  auto setBool = [this](const S::Setting<bool> &s, bool v) {
    if (s.get(Prefs()) != v) s.set(Prefs(), v);
  };
  auto setInt = [this](const S::Setting<int> &s, int v) {
    if (s.get(Prefs()) != v) s.set(Prefs(), v);
  };
  // The radio id becomes two flags, video and enabled: 0 gives false and true, 1 gives true and
  // true, 2 gives false and false. LoadSettings turns each pair back into the same id.
  setBool(S::OSD_WithVideo, type_->checkedId() == 1);
  setBool(S::OSD_Enabled, type_->checkedId() != 2);
  setBool(S::OSD_BG_IsColor, bgKind_->checkedId() == 1);
  // With a transparent background 0 is stored, so a colour picked earlier is gone the next time
  // the page loads.
  setInt(S::OSD_BG_Color, bgKind_->checkedId() == 1 ? bg_->ColorValue() : 0);
  const int pos = pos_->checkedId();
  setInt(S::OSD_Info_Pos, pos >= 1 && pos <= 5 ? pos : 0);
  // The template is written back only when it was edited, so an untouched escape stays.
  if (mmInfoStr_->toPlainText() != loadedTemplate_) S::OSD_InfoStr.set(Prefs(), TemplateForStore(mmInfoStr_->toPlainText()));
  if (S::OSD_Info_Font_Family.get(Prefs()) != font_.family()) S::OSD_Info_Font_Family.set(Prefs(), font_.family());
  setBool(S::OSD_Info_Font_Bold, font_.bold());
  setInt(S::OSD_Info_Font_Size, fontSize_);
  setInt(S::OSD_Info_Font_Charset, charset_);
  setInt(S::OSD_Info_Font_Color, text_->ColorValue());
  setInt(S::OSD_Shadow_Color, shadow_->ColorValue());
  setInt(S::OSD_Outline_Color, outline_->ColorValue());
  // An empty size field stores the default size.
  setInt(S::Subtitles_PicSize_W, edtW_->text().isEmpty() ? QByteArray(S::Subtitles_PicSize_W.row()->def).toInt() : edtW_->text().toInt());
  // The default is kept as text in the setting's row, so it is converted here. A typed 0 is not
  // empty and is stored as 0.
  setInt(S::Subtitles_PicSize_H, edtH_->text().isEmpty() ? QByteArray(S::Subtitles_PicSize_H.row()->def).toInt() : edtH_->text().toInt());
  // Without a main window the settings are still stored and the method succeeds; only the
  // immediate effect is left out.
  if (frMain) {
    // The window's settings first: the timer start reads the refreshed switch.
    frMain->ApplySettings();
    if (S::OSD_ShowPosDurInfo.get(Prefs()))
      frMain->StartPosDurInfoTimer();
    else
      frMain->StopPosDurInfoTimer();
    // The subtitle settings reach the playing file now, not only the next one.
    frMain->ApplySubsPrefs();
  }
  return true;
}

}  // namespace qx::options
