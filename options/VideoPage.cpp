/*
 * Builds and runs the options page for the video renderer, aspect ratio, seeking, playback speed,
 * staying on top and screenshots. Simple settings are tied to their controls through the binder
 * and are loaded and stored by the base class; the renderer, monitor, ratio, seek steps, timing
 * texts, speed and screenshot folder need conversion or checks and are handled by hand.
 * LoadSettings fills both kinds and then applies the rules that enable or disable controls;
 * ApplyChanges stores the bound ones first, then the others, and finally tells the main window.
 * Hand-made widgets are found again by object name, so a renamed one must be changed in the
 * lookups too. Several tables are linked by position: the renderer list, the option matrix and the
 * timing fields.
 */
#include "options/VideoPage.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "options/ScrInfoDialog.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

// The position in this list is the value stored in Video_Renderer_Type. It is also the row passed
// to RendererOptions, the availability check and RendererChoice, so inserting or reordering
// entries would change the meaning of stored settings.
const char *const kRenderers[] = {"Video Mixing Renderer 7 WL (VMR7 Windowless)",
                                  "Video Mixing Renderer 7 RL (VMR7 Renderless)",
                                  "Video Mixing Renderer 9 WL (VMR9 Windowless)",
                                  "Video Mixing Renderer 9 RL (VMR9 Renderless)",
                                  "Enhanced Video Renderer (EVR)",
                                  "Enhanced Video Renderer CA (EVR Custom Allocator)",
                                  "Enhanced Video Renderer Sync (EVR Sync)",
                                  "MadVR"};
// Being the last row, it can be left out of the combo box without shifting the others, so a combo
// index remains a renderer row.
constexpr int kMadVrRow = 7;

// The renderer library decides from the video outputs its libmpv has; a library that does not
// say (none loaded yet) draws every row but madVR through the render API.
bool libraryCanUse(int row) {
  // A negative row is what a combo box without a selection reports.
  if (row < 0) return false;
  if (Core && Core->GetDShowHelper()) {
    const int answer = Core->GetDShowHelper()->VideoOutputAvailable(row);
    // 1 means usable and 0 not; a negative answer means the library cannot tell, and the default
    // below decides.
    if (answer >= 0) return answer == 1;
  }
  return row < kMadVrRow;
}

// The order matches the columns of the table in RendererOptions: name 4, "cbOptsQoS", is governed
// by column 4.
const char *const kOptionNames[] = {"cbOptsYUV", "cbOptsAC", "cbOptsUseDec", "cbOptsShrink", "cbOptsQoS",
                                    "cbSurface", "cbResizer", "cbVMR9Mixer", "cbEVRBufs"};
// In step with syncRow, syncIsReal and the label names in buildRendererTab; a new timing field
// needs an entry in each, and the loops over five fields must grow with it.
const char *const kSyncNames[] = {"edtVD_Corr", "edtLines", "edtCols", "edtTargetSync", "edtControlLimit"};
// There is no range check, so `i` must be 0 to 4.
const S::Row *syncRow(int i) {
  const S::Row *rows[] = {S::Video_Renderer_Sync_CycleDelta.row(), S::Video_Renderer_Sync_LineDelta.row(),
                          S::Video_Renderer_Sync_ColDelta.row(), S::Video_Renderer_Sync_TargetOffset.row(),
                          S::Video_Renderer_Sync_ControlLimit.row()};
  return rows[i];
}
// Cycle delta, target offset and control limit take decimals; line and column delta are whole
// numbers. This picks the input pattern, the parser and the way an unchanged value is recognised.
bool syncIsReal(int i) { return i == 0 || i == 3 || i == 4; }

// Single steps from 4 to 20, then steps of five from 25 to 60, which makes 25 entries. The text of
// an entry, not its index, is what gets stored.
QStringList evrBuffers() {
  QStringList rows;
  for (int i = 4; i <= 20; ++i) rows << QString::number(i);
  for (int i = 25; i <= 60; i += 5) rows << QString::number(i);
  return rows;
}

// The validator belongs to the edit and is deleted with it; the edit itself gets its parent when
// the caller puts it into a layout. A pattern only limits what can be typed, so half-finished text
// must still be judged in ApplyChanges.
QLineEdit *filteredEdit(const char *name, const QString &pattern) {
  auto *e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
  return e;
}

}  // namespace

// Positions up to 20 stay as they are; above that they fall to 20, 30, 40 or 80: 25 gives 20, 26
// gives 30, 60 gives 40 and 61 gives 80. Each result maps to itself, and speedChanged relies on
// this to end its re-entry.
int VideoPage::SnapSpeed(int p) {
  if (p > 60) return 80;
  if (p >= 36) return 40;
  if (p >= 26) return 30;
  if (p >= 21) return 20;
  return p;
}

// One line per renderer row and one column per name in kOptionNames. Row 4 (EVR) enables only
// column 4, "cbOptsQoS"; row 5 enables the resizer and the buffer count; row 7 (MadVR) enables
// none. A row outside 0 to 7 gives an empty list, and the caller then leaves those controls as
// they were.
QVector<bool> VideoPage::RendererOptions(int row) {
  static const bool table[8][9] = {
      {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 1, 1, 1, 0},
      {1, 0, 0, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 1},
      {0, 0, 0, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  QVector<bool> out;
  if (row < 0 || row > 7) return out;
  for (bool b : table[row]) out << b;
  return out;
}

// Falls back from the core's helper to Qt's pictures location, and to the home folder when the
// result is empty. The slash is added only when missing, so "/home/u/Pictures" and
// "/home/u/Pictures/" both give "/home/u/Pictures/Velvane". The folder is not created here.
QString VideoPage::PicturesFolder() {
  QString pictures = Core && Core->SysHelper ? Core->SysHelper->GetMyPicturesDir()
                                             : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath();
  if (!pictures.endsWith(QLatin1Char('/'))) pictures += QLatin1Char('/');
  return pictures + QStringLiteral("Velvane");
}

// `available` replaces the library's own check of which renderer rows can be used; an empty
// function selects libraryCanUse. The page starts without texts or values: these come with
// TranslateTexts and LoadSettings.
VideoPage::VideoPage(CXMLPrefs *prefs, OptionsForm *dialog, std::function<bool(int)> available)
    : OptionsPage(prefs, QStringLiteral("CPVideo")), available_(available ? std::move(available) : libraryCanUse) {
  (void)dialog;
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("PageControl"));
  (new QVBoxLayout(this))->addWidget(tabs_);

  // Both tabs must be built before the connections below, which use the member widgets and look up
  // bound controls by name.
  tabs_->addTab(buildRendererTab(), QString());
  tabs_->addTab(buildMiscTab(), QString());

  // `activated` fires only on a choice by the user, so filling the list or setting its index in
  // code cannot bring up the "not available" message.
  connect(cbRendType_, &QComboBox::activated, this, &VideoPage::rendererChosen);
  connect(check("cbAspectRatioForced"), &QCheckBox::toggled, this, &VideoPage::updateRules);
  connect(static_cast<QComboBox *>(Binder().Control(QStringLiteral("cbAspectRatio"))), &QComboBox::currentIndexChanged, this,
          &VideoPage::updateRules);
  connect(static_cast<QComboBox *>(Binder().Control(QStringLiteral("cbOnTop"))), &QComboBox::currentIndexChanged, this,
          &VideoPage::updateRules);
  // `valueChanged` also fires when code moves the slider, and speedChanged makes use of that.
  connect(tbSpeed_, &QSlider::valueChanged, this, &VideoPage::speedChanged);
  connect(edScrShDir_, &QLineEdit::textChanged, this, &VideoPage::folderChanged);

  // The remembered tab; MadVR only where the settings offer it.
  if (S::Config_ActiveTabVideo.get(prefs) == 1) tabs_->setCurrentIndex(1);
}

// Renderer options.
QWidget *VideoPage::buildRendererTab() {
  // Labels and group boxes are created without text and with an object name, by which
  // TranslateTexts finds them. Controls added through Binder() need no further code for loading
  // and storing, while those created directly are handled in LoadSettings and ApplyChanges.
  auto *tsRO = new QWidget;
  tsRO->setObjectName(QStringLiteral("tsRO"));
  auto *ro = new QVBoxLayout(tsRO);
  auto *gbRendOpts = new QGroupBox;
  gbRendOpts->setObjectName(QStringLiteral("gbRendOpts"));
  auto *rend = new QFormLayout(gbRendOpts);
  cbRendType_ = new QComboBox;
  cbRendType_->setObjectName(QStringLiteral("cbRendType"));
  cbRendType_->setMaxVisibleItems(9);
  auto *lblRendType = new QLabel;
  lblRendType->setObjectName(QStringLiteral("lblRendType"));
  rend->addRow(lblRendType, cbRendType_);
  cbMonitorForFullScr_ = new QComboBox;
  cbMonitorForFullScr_->setObjectName(QStringLiteral("cbMonitorForFullScr"));
  auto *lblMonitor = new QLabel;
  lblMonitor->setObjectName(QStringLiteral("lblMonitorForFullScr"));
  rend->addRow(lblMonitor, cbMonitorForFullScr_);
  Binder().Add({"cbOptsYUV", S::Video_Renderer_VMR_YUV.row(), Kind::Check, "Config.Video.Renderer.Opts.YUVMix", "Config.Video.Renderer.Opts.YUVMix.Hint"}, rend);
  Binder().Add({"cbOptsAC", S::Video_Renderer_VMR_AC.row(), Kind::Check, "Config.Video.Renderer.Opts.NonSqMix", "Config.Video.Renderer.Opts.NonSqMix.Hint"}, rend);
  Binder().Add({"cbOptsUseDec", S::Video_Renderer_VMR_Decim.row(), Kind::Check, "Config.Video.Renderer.Opts.UseDecim", "Config.Video.Renderer.Opts.UseDecim.Hint"}, rend);
  Binder().Add({"cbOptsShrink", S::Video_Renderer_VMR_Shrink.row(), Kind::Check, "Config.Video.Renderer.Opts.Shrink", "Config.Video.Renderer.Opts.Shrink.Hint"}, rend);
  Binder().Add({"cbOptsQoS", S::Video_Renderer_EVR_QoS.row(), Kind::Check, "Config.Video.Renderer.Opts.QoS", "Config.Video.Renderer.Opts.QoS.Hint"}, rend);
  Binder().Add({"cbSurface", S::Video_Renderer_VMR_Surface.row(), Kind::Choice, "Config.Video.lblSurface", nullptr,
                {"Config.Video.lblSurface.Regular", "Config.Video.lblSurface.2D", "Config.Video.lblSurface.3D"}},
               rend);
  Binder().Add({"cbResizer", S::Video_Renderer_Common_Resizer.row(), Kind::Choice, "Config.Video.lblResizer", nullptr,
                {"Config.Video.lblResizer.NN", "Config.Video.lblResizer.Bil", "Config.Video.lblResizer.Bil2",
                 "Config.Video.lblResizer.Bic", "Config.Video.lblResizer.Bic2", "Config.Video.lblResizer.Bic3"}},
               rend);
  Binder().Add({"cbVMR9Mixer", S::Video_Renderer_VMR_Mixer.row(), Kind::Check, "Config.Video.VMRMix"}, rend);
  // Made by hand because the setting holds the number shown, such as "25", and not the index of
  // the entry.
  cbEVRBufs_ = new QComboBox;
  cbEVRBufs_->setObjectName(QStringLiteral("cbEVRBufs"));
  cbEVRBufs_->addItems(evrBuffers());
  auto *lblEVRBuffs = new QLabel;
  lblEVRBuffs->setObjectName(QStringLiteral("lblEVRBuffs"));
  rend->addRow(lblEVRBuffs, cbEVRBufs_);
  Binder().Add({"cbSyncVD", S::Video_Renderer_Sync_Vid.row(), Kind::Check, "Config.Video.evrs.cbSyncVD"}, rend);
  Binder().Add({"cbSyncDV", S::Video_Renderer_Sync_Disp.row(), Kind::Check, "Config.Video.evrs.cbSyncDV"}, rend);
  Binder().Add({"cbNearVSync", S::Video_Renderer_Sync_Near.row(), Kind::Check, "Config.Video.evrs.cbNearVSync"}, rend);
  // Same order as kSyncNames, so that each label stands beside its own field.
  const char *syncLabels[] = {"lblCorrection", "lblLines", "lblCols", "lblTargetSync", "lblControlLimit"};
  for (int i = 0; i < 5; ++i) {
    // Both a comma and a point are accepted as the decimal sign; ApplyChanges turns the comma into
    // a point. The patterns also let through "" and "-", which are not numbers and are dropped
    // there.
    sync_[i] = filteredEdit(kSyncNames[i], syncIsReal(i) ? QStringLiteral("-?\\d{0,6}([.,]\\d{0,6})?") : QStringLiteral("-?\\d{0,6}"));
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(syncLabels[i]));
    rend->addRow(l, sync_[i]);
  }
  ro->addWidget(gbRendOpts);
  Binder().Add({"cbEnableHardwarePreProcessor", S::Video_BCS_DXVA.row(), Kind::Check, "VideoProps.EnableDXVAColor", "VideoProps.EnableDXVAColor.Hint"}, ro);
  Binder().Add({"cbSaveBCS", S::Video_BCS_SaveBCS.row(), Kind::Check, "Config.Video.BCS.SaveBCS", "Config.Video.BCS.SaveBCS.Hint"}, ro);
  ro->addStretch();
  return tsRO;
}

// Everything else.
QWidget *VideoPage::buildMiscTab() {
  auto *tsMisc = new QWidget;
  tsMisc->setObjectName(QStringLiteral("tsMisc"));
  auto *misc = new QVBoxLayout(tsMisc);
  auto *gbAspectRatio = new QGroupBox;
  gbAspectRatio->setObjectName(QStringLiteral("gbAspectRatio"));
  auto *aspect = new QFormLayout(gbAspectRatio);
  Binder().Add({"cbAspectRatioForced", S::Video_AspectRatioForced.row(), Kind::Check, "Config.Video.AspectRatioForced", "Config.Video.AspectRatioForced.Hint"}, aspect);
  // The items are the names of the aspect commands, in the setting's order.
  QStringList aspectItems;
  // Takes each command id from AspectOriginal to FreeStretch, so an id inserted between them adds
  // an entry and shifts the later ones. The custom-ratio test in updateRules expects its entry at
  // index 5.
  for (int id = Cmd::AspectOriginal; id <= Cmd::FreeStretch; ++id) aspectItems << CommandLangKey(id);
  Binder().Add({"cbAspectRatio", S::Video_AspectRatio.row(), Kind::Choice, nullptr, "Config.Video.AspectRatioCb.Hint",
                aspectItems},
               aspect);
  // Lets unfinished input such as "16:" through while typing; ApplyChanges stores only a ratio
  // with both parts.
  edAspectRatio_ = filteredEdit("edAspectRatio", QStringLiteral("\\d{0,5}(:\\d{0,5})?"));
  auto *lbCustom = new QLabel;
  lbCustom->setObjectName(QStringLiteral("lbAspectRatioCustom"));
  aspect->addRow(lbCustom, edAspectRatio_);
  misc->addWidget(gbAspectRatio);

  auto *gbSeek = new QGroupBox;
  gbSeek->setObjectName(QStringLiteral("gbSeek"));
  auto *seek = new QFormLayout(gbSeek);
  // Digits only, at most six; an empty field is allowed and is stored as 10.
  edKeySeek_ = filteredEdit("edKeySeek", QStringLiteral("\\d{0,6}"));
  edKeyJump_ = filteredEdit("edKeyJump", QStringLiteral("\\d{0,6}"));
  auto *lbKeySeek = new QLabel;
  lbKeySeek->setObjectName(QStringLiteral("lbKeySeek"));
  auto *lbKeyJump = new QLabel;
  lbKeyJump->setObjectName(QStringLiteral("lbKeyJump"));
  seek->addRow(lbKeySeek, edKeySeek_);
  seek->addRow(lbKeyJump, edKeyJump_);
  Binder().Add({"cbKeyFrame", S::Seek_KeyFrame.row(), Kind::Check, "Config.Video.KeyFrame"}, seek);
  Binder().Add({"cbAdvancedKey", S::Seek_AdvancedKey.row(), Kind::Check, "Config.Video.AdvancedKey", "Config.Video.AdvancedKey.Hint"}, seek);
  Binder().Add({"cbDeltaZoom", S::Mouse_WheelChange_DeltaZoom.row(), Kind::Number, "Config.DeltaZoom", nullptr, {}, 1, 50}, seek);
  misc->addWidget(gbSeek);

  auto *speedRow = new QHBoxLayout;
  auto *lbSpeedChange = new QLabel;
  lbSpeedChange->setObjectName(QStringLiteral("lbSpeedChange"));
  tbSpeed_ = new QSlider(Qt::Horizontal);
  tbSpeed_->setObjectName(QStringLiteral("tbSpeed"));
  // Positions are tenths of the playback rate: 1 is x0.1, 10 is normal speed and 80 is x8.0.
  tbSpeed_->setRange(1, 80);
  tbSpeed_->setPageStep(1);
  lbSpeed_ = new QLabel;
  lbSpeed_->setObjectName(QStringLiteral("lbSpeed"));
  speedRow->addWidget(lbSpeedChange);
  speedRow->addWidget(tbSpeed_, 1);
  speedRow->addWidget(lbSpeed_);
  misc->addLayout(speedRow);

  auto *gbOnTop = new QGroupBox;
  gbOnTop->setObjectName(QStringLiteral("gbOnTop"));
  auto *onTop = new QHBoxLayout(gbOnTop);
  Binder().Add({"cbOnTop", S::Video_OnTop_Index.row(), Kind::Choice, nullptr, "Config.Video.OnTop.Hint",
                {"Config.Video.cbOnTop.0", "Config.Video.cbOnTop.1", "Config.Video.cbOnTop.2"}},
               onTop);
  Binder().Add({"cbKeepOnTop", S::Video_OnTop_Keep.row(), Kind::Check, "Config.Video.cbKeepOnTop"}, onTop);
  misc->addWidget(gbOnTop);

  misc->addWidget(buildScreenshotGroup());
  misc->addStretch();
  return tsMisc;
}

// The screenshots: their folder, format and what is written onto them.
QGroupBox *VideoPage::buildScreenshotGroup() {
  auto *gbSSDir = new QGroupBox;
  gbSSDir->setObjectName(QStringLiteral("gbSSDir"));
  auto *ss = new QVBoxLayout(gbSSDir);
  auto *dirRow = new QHBoxLayout;
  edScrShDir_ = new QLineEdit;
  edScrShDir_->setObjectName(QStringLiteral("edScrShDir"));
  auto *btScrShDir = new QPushButton(QStringLiteral("..."));
  btScrShDir->setObjectName(QStringLiteral("btScrShDir"));
  dirRow->addWidget(edScrShDir_, 1);
  dirRow->addWidget(btScrShDir);
  ss->addLayout(dirRow);
  auto *formats = new QHBoxLayout;
  // The button ids 0 BMP, 1 JPG and 2 PNG are the values stored in App_ScreenShotFormat, so the
  // order of the two arrays below is part of the setting's meaning.
  format_ = new QButtonGroup(gbSSDir);
  const char *formatNames[] = {"rbBMP", "rbJPG", "rbPNG"};
  const char *formatTexts[] = {"BMP", "JPG", "PNG"};
  for (int i = 0; i < 3; ++i) {
    auto *rb = new QRadioButton(QString::fromLatin1(formatTexts[i]));
    rb->setObjectName(QString::fromLatin1(formatNames[i]));
    format_->addButton(rb, i);
    formats->addWidget(rb);
  }
  formats->addStretch();
  ss->addLayout(formats);
  Binder().Add({"cbCreateRelatedDirectoryName", S::Video_CreateRelatedDirectoryName.row(), Kind::Check,
                "Config.ScreenShotDir.CreateRelatedDirectoryName"},
               ss);
  // The information written onto screenshots: edited in its own dialog, stored whatever closed it.
  auto *btnScrInfos = new QPushButton;
  btnScrInfos->setObjectName(QStringLiteral("btnScrInfos"));
  ss->addWidget(btnScrInfos);
  // The text goes into the settings as soon as the inner dialog closes, independently of
  // ApplyChanges, so leaving the options dialog without OK does not take it back.
  connect(btnScrInfos, &QPushButton::clicked, this, [this] {
    ScrInfoDialog dialog(Prefs(), window());
    dialog.exec();
    S::App_ScreenShotTimestampInfo.set(Prefs(), dialog.ResultText());
  });
  connect(btScrShDir, &QPushButton::clicked, this, [this] {
    // The core's own chooser is used when there is one, otherwise the platform's. An empty result
    // leaves the field alone; a new folder set here reaches folderChanged through the text signal.
    const QString folder = Core && Core->SysHelper ? Core->SysHelper->SelectFolder(edScrShDir_->text())
                                                   : qx::platform::dialogs().chooseFolder(this, QString(), edScrShDir_->text());
    if (!folder.isEmpty()) edScrShDir_->setText(folder);
  });
  return gbSSDir;
}

// The tab is remembered here and not in ApplyChanges, so it is kept however the dialog was closed.
// It is written only when it differs from the stored one.
VideoPage::~VideoPage() {
  const int tab = tabs_->currentIndex() == 1 ? 1 : 0;
  if (Prefs() && S::Config_ActiveTabVideo.get(Prefs()) != tab) S::Config_ActiveTabVideo.set(Prefs(), tab);
}

// The cast is unchecked, so `name` must be that of a control bound as Kind::Check. The const_cast
// is there to call Binder() from a const method.
QCheckBox *VideoPage::check(const char *name) const {
  return static_cast<QCheckBox *>(const_cast<VideoPage *>(this)->Binder().Control(QString::fromLatin1(name)));
}

// The base reports the bound controls; added here are the settings that ApplyChanges stores by
// hand and the tab kept by the destructor. A further hand-stored control needs its key in this
// list.
QStringList VideoPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys();
  keys << S::Video_Renderer_Type.key() << S::Video_MonitorForFullScr.key() << S::Video_Renderer_EVR_Bufs.key()
       << S::Seek_KeySeek.key() << S::Seek_KeyJump.key() << S::Video_AspectRatioCustom.key()
       << S::Video_SpeedPlayRate.key() << S::App_ScreenShotDir.key() << S::App_ScreenShotFormat.key()
       << S::Config_ActiveTabVideo.key();
  for (int i = 0; i < 5; ++i) keys << S::KeyOf(*syncRow(i));
  return keys;
}

// Entry 0 is automatic choice and entry n is screen n in Qt's list, and this index is the stored
// value. The list is rebuilt on each load, so it follows the screens present at that moment.
void VideoPage::fillMonitors() {
  cbMonitorForFullScr_->clear();
  cbMonitorForFullScr_->addItem(Translate("Forms.Video.AutoDetect"));
  const QList<QScreen *> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i) {
    QScreen *s = screens[i];
    const bool primary = s == QGuiApplication::primaryScreen();
    // A primary screen reads like "#1: DP-1 - [Primary] - Maker Model", another one "#2: DP-2 -
    // Maker Model". The three texts go into one arg() call, so a "%" sequence within a screen's
    // name is not taken for a placeholder.
    cbMonitorForFullScr_->addItem(QStringLiteral("#%1: %2%3- %4")
                                      .arg(i + 1)
                                      .arg(s->name(), primary ? QStringLiteral(" - [") + Translate("Primary") + QStringLiteral("] ") : QStringLiteral(" "),
                                           (s->manufacturer() + QLatin1Char(' ') + s->model()).trimmed()));
  }
  const int stored = S::Video_MonitorForFullScr.get(Prefs());
  // With one screen the list has two entries, so a stored 2 shows as automatic; ApplyChanges keeps
  // that 2 unless another entry is chosen.
  cbMonitorForFullScr_->setCurrentIndex(stored >= 0 && stored < cbMonitorForFullScr_->count() ? stored : 0);
}

void VideoPage::LoadSettings() {
  CXMLPrefs *p = Prefs();
  // Setting the controls fires their signals while others still hold old values; the flag makes
  // updateRules return at once until everything is filled. It must be cleared before the explicit
  // calls at the end, or updateRules would do nothing.
  loading_ = true;
  fillMonitors();
  OptionsPage::LoadSettings();
  cbRendType_->clear();
  // Each row names what the renderer library does for it, as the context menu's renderer list does.
  const auto *helper = Core ? Core->GetDShowHelper() : nullptr;
  for (int i = 0; i < 8; ++i) {
    // Left out unless the settings offer it; the remaining rows keep their numbers because this
    // one is last.
    if (i == kMadVrRow && !S::Zarar_MadVr.get(p)) continue;
    const QString choice = helper ? helper->RendererChoice(i) : QString();
    const QString name = QString::fromLatin1(kRenderers[i]);
    // The library's choice is only a suffix for display; the row number is what gets stored.
    cbRendType_->addItem(choice.isEmpty() ? name : name + QStringLiteral(" — ") + choice);
  }
  const int stored = S::Video_Renderer_Type.get(p);
  // A row not offered (beyond the list, or madVR where it is left out) shows the first row
  // the library can use; a stored row it cannot use stays shown (refused only when chosen).
  cbRendType_->setCurrentIndex(stored >= 0 && stored < cbRendType_->count() ? stored : firstUsableRow());
  edAspectRatio_->setText(S::Video_AspectRatioCustom.get(p));
  edKeySeek_->setText(S::Seek_KeySeek.text(p).trimmed());
  edKeyJump_->setText(S::Seek_KeyJump.text(p).trimmed());
  for (int i = 0; i < 5; ++i) sync_[i]->setText(S::ReadText(p, *syncRow(i)).trimmed());
  // A stored number that is not in the list, such as 22, gives index -1 and an empty box;
  // ApplyChanges then leaves the setting as it is.
  cbEVRBufs_->setCurrentIndex(cbEVRBufs_->findText(S::Video_Renderer_EVR_Bufs.text(p).trimmed()));
  const int format = S::App_ScreenShotFormat.get(p);
  // Any value other than 0 or 1 selects PNG, so one button is checked in every case.
  format_->button(format == 0 || format == 1 ? format : 2)->setChecked(true);
  edScrShDir_->setText(S::App_ScreenShotDir.get(p));
  edScrShDir_->setPlaceholderText(PicturesFolder());
  tbSpeed_->setValue(S::Video_SpeedPlayRate.get(p));
  // Called directly because setValue sends no signal when the slider already stands at that
  // position, and the label would stay empty. A stored 50 is drawn to 40 here.
  speedChanged(tbSpeed_->value());
  loading_ = false;
  // These three run explicitly: the renderer box reacts only to the user, updateRules was held
  // back by the flag, and an unchanged folder text sends no signal.
  updateRendererOptions();
  updateRules();
  folderChanged();
}

void VideoPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  // Sets the caption in the way the widget's type needs: label text, group title padded with
  // blanks, or button text. A name that finds no widget is passed over silently, so a misspelt one
  // shows up only as a missing caption.
  auto text = [this](const char *name, const char *key) {
    QWidget *w = findChild<QWidget *>(QString::fromLatin1(name));
    if (auto *l = qobject_cast<QLabel *>(w)) l->setText(Translate(key));
    else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(QLatin1Char(' ') + Translate(key) + QLatin1Char(' '));
    else if (auto *b = qobject_cast<QPushButton *>(w)) b->setText(Translate(key));
  };
  text("gbOnTop", "Config.Video.gbOnTop");
  text("gbSeek", "Config.Seek");
  text("lbKeySeek", "Config.Seek.Keys");
  text("lbKeyJump", "Config.Seek.Jump");
  text("gbRendOpts", "Config.Video.RendOpts");
  text("lblRendType", "Config.Video.RendType");
  text("lblMonitorForFullScr", "Config.Video.MonitorForFullScr");
  text("gbSSDir", "Config.ScreenShotDir");
  text("btnScrInfos", "Config.Video.Screenshots.Timestamp");
  text("gbAspectRatio", "Config.Video.AspectRatio");
  text("lbAspectRatioCustom", "Config.AspectRatioCustom");
  text("lbSpeedChange", "Config.Speed");
  text("lblEVRBuffs", "Config.Video.EVRBufs");
  text("lblCorrection", "Config.Video.evrs.lblCorrection");
  text("lblLines", "Config.Video.evrs.lblLines");
  text("lblCols", "Config.Video.evrs.lblCols");
  text("lblTargetSync", "Config.Video.evrs.lblTargetSync");
  text("lblControlLimit", "Config.Video.evrs.lblControlLimit");
  findChild<QLabel *>(QStringLiteral("lblRendType"))->setToolTip(Translate("Config.Video.RendType.Hint"));
  cbMonitorForFullScr_->setToolTip(Translate("Config.Video.MonitorForFullScr.Hint"));
  edScrShDir_->setToolTip(Translate("Config.Video.ScrEdt.Hint"));
  // The screenshot controls' hints.
  const struct {
    const char *name, *hint;
  } screenshotHints[] = {{"gbSSDir", "Config.Video.Dir.Hint"},      {"btnScrInfos", "Config.Video.ScrOSD.Hint"},
                         {"btScrShDir", "Config.Video.Browse"},     {"rbBMP", "Config.Video.Bmp.Hint"},
                         {"rbJPG", "Config.Video.Jpg.Hint"},        {"rbPNG", "Config.Video.Png.Hint"},
                         {"cbCreateRelatedDirectoryName", "Config.ScreenShotDir.CreateRelatedDirectoryName.Hint"}};
  for (const auto &h : screenshotHints)
    if (QWidget *w = findChild<QWidget *>(QLatin1String(h.name))) w->setToolTip(Translate(QLatin1String(h.hint)));
  tbSpeed_->setToolTip(Translate("Config.Speed.Tb.Hint"));
  lbSpeed_->setToolTip(Translate("Config.Video.lbSpeed"));
  // Tabs are addressed by position, in the order in which the constructor added them.
  tabs_->setTabText(0, Translate("Config.Video.tsRO"));
  tabs_->setTabText(1, Translate("Config.Video.tsMisc"));
}

// Visibility follows the expert setting here, while updateRendererOptions controls only whether
// the same widgets are enabled; neither undoes the other. Labels are listed separately because
// hiding a field does not hide its caption.
void VideoPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  QStringList names;
  for (const char *n : kOptionNames) names << QString::fromLatin1(n);
  for (const char *n : kSyncNames) names << QString::fromLatin1(n);
  for (const char *n : {"cbSyncVD", "cbSyncDV", "cbNearVSync"}) names << QString::fromLatin1(n);
  for (const char *n : {"cbSurfaceLabel", "cbResizerLabel", "lblEVRBuffs", "lblCorrection", "lblLines", "lblCols",
                        "lblTargetSync", "lblControlLimit"})
    names << QString::fromLatin1(n);
  for (const QString &n : names)
    if (QWidget *w = findChild<QWidget *>(n)) w->setVisible(Expert);
}

// Must run after each change of the renderer row, including changes made in code, since the box
// signals only the user's choices.
void VideoPage::updateRendererOptions() {
  const QVector<bool> on = RendererOptions(cbRendType_->currentIndex());
  for (int i = 0; i < on.size(); ++i)
    if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(kOptionNames[i]))) w->setEnabled(on[i]);
  // Row 6 is "Enhanced Video Renderer Sync", the one renderer for which the timing fields and the
  // three sync boxes are enabled.
  const bool sync = cbRendType_->currentIndex() == 6;
  for (QLineEdit *e : sync_) e->setEnabled(sync);
  for (const char *n : {"cbSyncVD", "cbSyncDV", "cbNearVSync"}) check(n)->setEnabled(sync);
}

void VideoPage::rendererChosen() {
  const int row = cbRendType_->currentIndex();
  // An unusable choice is answered with a message and replaced by the first usable row. That
  // setCurrentIndex does not send `activated`, so this method is not entered again and the options
  // are updated once, below.
  if (row >= 0 && !available_(row)) {
    qx::platform::dialogs().info(this, Translate(row == kMadVrRow ? "Config.Video.NoMadVR" : "Config.Video.NoEVR"));
    cbRendType_->setCurrentIndex(firstUsableRow());
  }
  updateRendererOptions();
}

// Asks only about rows that are offered. Row 0 is returned even if none is usable, so the list
// still gets a selection.
int VideoPage::firstUsableRow() const {
  for (int row = 0; row < cbRendType_->count(); ++row)
    if (available_(row)) return row;
  return 0;
}

void VideoPage::updateRules() {
  if (loading_) return;
  auto *ratio = static_cast<QComboBox *>(Binder().Control(QStringLiteral("cbAspectRatio")));
  ratio->setEnabled(check("cbAspectRatioForced")->isChecked());
  // Entry 5 is the custom ratio, the only one for which the text field and its label are enabled.
  const bool custom = ratio->currentIndex() == 5;
  edAspectRatio_->setEnabled(custom);
  findChild<QLabel *>(QStringLiteral("lbAspectRatioCustom"))->setEnabled(custom);
  auto *onTop = static_cast<QComboBox *>(Binder().Control(QStringLiteral("cbOnTop")));
  // Entry 2 is "while playing"; ApplyChanges clears the box for the other two entries.
  check("cbKeepOnTop")->setEnabled(onTop->currentIndex() == 2);
}

// Moving the slider to the snapped position sends `valueChanged` and enters this method again, and
// that inner call writes the label. Position 23 moves to 20, which snaps to itself and shows
// "x2.0", with the decimal sign of the user's locale.
void VideoPage::speedChanged(int position) {
  const int snapped = SnapSpeed(position);
  if (snapped != position) {
    tbSpeed_->setValue(snapped);
    return;
  }
  lbSpeed_->setText(QStringLiteral("x") + QLocale().toString(snapped / 10.0, 'f', 1));
}

// Only colours the field; nothing is created or refused here. Both paths are normalised before the
// comparison, so a trailing slash still counts as the default folder.
void VideoPage::folderChanged() {
  const QString t = edScrShDir_->text();
  // Red warns of a folder that is not there. The default one (the Pictures folder's "Velvane",
  // or an empty text, which means it) is made with the first screenshot: not an error.
  const bool isDefault = t.trimmed().isEmpty() || QDir::cleanPath(t.trimmed()) == QDir::cleanPath(PicturesFolder());
  const bool ok = isDefault || QFileInfo(t).isDir();
  edScrShDir_->setStyleSheet(ok ? QStringLiteral("QLineEdit { background: #c8f0c8; }") : QStringLiteral("QLineEdit { background: #f0c8c8; }"));
}

// Bound controls are stored first and the hand-made ones after them, and the main window is told
// last. When the base reports a failure, none of the hand-made fields is written and the main
// window is not called.
bool VideoPage::ApplyChanges(QString *error) {
  CXMLPrefs *p = Prefs();
  // Staying on top in full screen only goes with "while playing".
  auto *onTop = static_cast<QComboBox *>(Binder().Control(QStringLiteral("cbOnTop")));
  // Must come before the base call, which stores the box. Index -1, no selection, leaves the box
  // alone.
  if (onTop->currentIndex() >= 0 && onTop->currentIndex() < 2) check("cbKeepOnTop")->setChecked(false);
  if (!OptionsPage::ApplyChanges(error)) return false;

  // Writes only when the text differs from the stored one, so pressing OK without an edit does not
  // touch these settings.
  auto storeText = [p](const S::Row *row, const QString &text) {
    if (S::ReadText(p, *row).trimmed() != text) S::WriteText(p, *row, text);
  };
  // Steps: digits only (the fields refuse anything else, pasted text too); empty is 10.
  storeText(S::Seek_KeySeek.row(), edKeySeek_->text().isEmpty() ? QStringLiteral("10") : edKeySeek_->text());
  storeText(S::Seek_KeyJump.row(), edKeyJump_->text().isEmpty() ? QStringLiteral("10") : edKeyJump_->text());
  // The ratio: two whole numbers joined by ":"; empty is 47:20; anything else keeps the stored one.
  const QString ratio = edAspectRatio_->text();
  // "16:9" gives two filled parts and is stored; "16" gives one part and "16:" an empty second
  // one, and both keep the old ratio.
  const QStringList parts = ratio.split(QLatin1Char(':'));
  if (ratio.isEmpty()) storeText(S::Video_AspectRatioCustom.row(), QStringLiteral("47:20"));
  else if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) storeText(S::Video_AspectRatioCustom.row(), ratio);
  // Timing texts: numbers only; an unreadable or empty one keeps the stored value.
  for (int i = 0; i < 5; ++i) {
    QString t = sync_[i]->text();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    if (syncIsReal(i)) t.toDouble(&ok);
    else t.toLongLong(&ok);
    // A lone "-" or an empty field fails to parse, and the stored value stays.
    if (ok) {
      const QString stored = S::ReadText(p, *syncRow(i)).trimmed();
      bool same = false;
      // Decimals are compared by value, so "1.50" does not replace a stored "1.5". An empty stored
      // text also reads as 0, and the extra test makes sure an entered "0" is still written over
      // it.
      if (syncIsReal(i)) same = stored.toDouble() == t.toDouble() && !stored.isEmpty();
      else same = stored == t;
      if (!same) S::WriteText(p, *syncRow(i), t);
    }
  }
  const int monitor = cbMonitorForFullScr_->currentIndex() < 0 ? 0 : cbMonitorForFullScr_->currentIndex();
  const int storedMonitor = S::Video_MonitorForFullScr.get(p);
  // Entry 0 may only stand in for a stored screen that is not connected now. With a stored 3 and
  // two entries in the list, leaving it on automatic keeps the 3, so the choice is back when the
  // screen returns.
  if (monitor != storedMonitor && !(monitor == 0 && (storedMonitor < 0 || storedMonitor >= cbMonitorForFullScr_->count())))
    S::Video_MonitorForFullScr.set(p, monitor);

  const int renderer = cbRendType_->currentIndex();
  if (renderer != S::Video_Renderer_Type.get(p)) {
    S::Video_Renderer_Type.set(p, renderer);
    // The playing file keeps its renderer until it is opened again, so a changed one asks for a
    // reload.
    NeedReloadMedia = true;
  }

  // The screenshot folder: an emptied one becomes the Pictures folder's "Velvane", made when
  // missing; a text with "%" likewise.
  QString folder = edScrShDir_->text().trimmed();
  const QString storedFolder = S::App_ScreenShotDir.get(p);
  // An unchanged folder is skipped, so an empty setting, which stands for the default, stays empty
  // and is not turned into a fixed path.
  if (!(folder.isEmpty() && storedFolder.isEmpty()) && folder != storedFolder) {
    if (!QFileInfo(folder).isDir() && (folder.isEmpty() || folder.contains(QLatin1Char('%')))) folder = PicturesFolder();
    // mkdir creates only the last part of the path, so the folder above it has to exist.
    if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    S::App_ScreenShotDir.set(p, folder);
    // Shows the folder that was actually stored, which may be the default in place of the typed
    // text.
    edScrShDir_->setText(folder);
  }
  if (format_->checkedId() >= 0 && format_->checkedId() != S::App_ScreenShotFormat.get(p))
    S::App_ScreenShotFormat.set(p, format_->checkedId());
  if (tbSpeed_->value() != S::Video_SpeedPlayRate.get(p)) S::Video_SpeedPlayRate.set(p, tbSpeed_->value());
  // Index -1 means that the stored number is not in the list; it is then kept.
  if (cbEVRBufs_->currentIndex() >= 0 && cbEVRBufs_->currentText() != S::Video_Renderer_EVR_Bufs.text(p).trimmed())
    S::WriteText(p, *S::Video_Renderer_EVR_Bufs.row(), cbEVRBufs_->currentText());
  // Comes after all the writes, so the main window finds the new values when it applies them;
  // there may be no main window.
  if (frMain) frMain->ApplySettings();
  return true;
}

}  // namespace qx::options
