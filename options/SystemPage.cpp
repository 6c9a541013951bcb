/*
 * Builds the system page and carries its values between the controls and the settings. Plain
 * settings are bound through Binder(); the portable box, the battery corner and the five battery
 * colours are handled by hand in LoadSettings and ApplyChanges. A change of portable mode takes
 * two steps: ApplyChanges only notes it in portablePending_, and AfterAllStored, which must come
 * later, moves the data and updates dataDir. The export and import buttons pass their result to
 * transferDone, which may close the dialog without storing the pages. The page also opens folders,
 * directly or through the desktop's file manager service.
 */
#include "options/SystemPage.h"
#include "platform/TerminationRequests.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/PortableSwitch.h"
#include "core/XMLPrefs.h"
#include "core/MainWindowServices.h"
#include "options/BatteryPreview.h"
#include "options/ColorSwatch.h"
#include "options/HiddenSetWindow.h"
#include "options/OptionsForm.h"
#include "options/SystemPageActions.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/resource.h>

namespace P = qx::platform;
namespace S = qx::settings;

namespace qx::options {

namespace {

// The battery swatches: control, caption key and setting, in page order.
struct SwatchDef {
  // Object name of the swatch; its caption label uses the same name with "Label" added, which is
  // how TranslateTexts finds it.
  const char *name;
  const char *captionKey;
  // Points at the global setting object, so the table can be walked to read, write and list the
  // keys without naming each colour.
  const S::Setting<int> *setting;
};
// The order is relied on elsewhere: entry i belongs to swatches_[i] and to place i of the `fields`
// arrays in LoadSettings and ChooseColor (border, back, low, middle, high). Reordering the table
// alone would mix up the preview's colours.
const SwatchDef kSwatches[5] = {
    {"shBatBrd", "Config.System.Battery.Border", &S::Core_Battery_Colors_Border},
    {"shBatBack", "Config.System.Battery.Back", &S::Core_Battery_Colors_Back},
    {"shBatLow", "Config.System.Battery.Low", &S::Core_Battery_Colors_Low},
    {"shBatMiddle", "Config.System.Battery.Middle", &S::Core_Battery_Colors_Middle},
    {"shBatHight", "Config.System.Battery.Hight", &S::Core_Battery_Colors_Hight},
};

// Makes an empty file only where none exists. Opening an existing one with WriteOnly would cut it
// to zero length, so a log already there keeps its text. A failed open is ignored.
void touch(const QString &path) {
  QFile f(path);
  if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
}

}  // namespace

SystemPage::SystemPage(CXMLPrefs *prefs, OptionsForm *dialog)
    : OptionsPage(prefs, QStringLiteral("CPSystem")), dialog_(dialog) {
  order_ = SetupOrder::LoadFirst;
  // Stays empty without Core. The code that uses the folder checks for this: the log and marker
  // tests are skipped and OpenFolder does nothing.
  dataDir = Core ? Core->GetDataDir() : QString();
  exeDir = Core ? Core->GetExeDir() : qx::platform::programDir();
  localDir = qx::platform::userDataRoot();

  auto *layout = new QVBoxLayout(this);
  Binder().Add({"cbHighPriority", S::Core_HighPriority.row(), Kind::Check, "CPSystem.HighPriority", "Config.HighPriority.Hint", {}, 1, 0, Restart}, layout);
  Binder().Add({"cbEnableLogs", S::Core_EnableLogs.row(), Kind::Check, "CPSystem.EnableLogs", nullptr, {}, 1, 0, Restart}, layout);
  Binder().Add({"cbCPUUsage", S::Core_CpuUsage.row(), Kind::Check, "Config.System.CPUUsage", "Config.System.CPUUsage.Hint"}, layout);
  Binder().Add({"cbEnableHistory", S::History_EnableHistory.row(), Kind::Check, "CPSystem.EnableHistory", "Config.EnableHistory.Hint"}, layout);
  // Made by hand and not bound, because switching it moves files. ApplyChanges compares it with
  // the setting and AfterAllStored does the work.
  cbMultiUser_ = new QCheckBox;
  cbMultiUser_->setObjectName(QStringLiteral("cbMultiUser"));
  layout->addWidget(cbMultiUser_);
  Binder().Add({"cbShowBattery", S::Core_Battery_Enabled.row(), Kind::Check, "CPSystem.ShowBattery"}, layout);
  auto *battery = new QGroupBox;
  battery->setObjectName(QStringLiteral("gbBatteryPos"));
  auto *batteryRow = new QHBoxLayout(battery);
  // The corner of the screen the indicator sits in: a small screen with a button per corner.
  auto *screen = new QFrame;
  screen->setObjectName(QStringLiteral("shScreen"));
  screen->setFrameShape(QFrame::Box);
  screen->setLineWidth(2);
  auto *corners = new QGridLayout(screen);
  corners->setContentsMargins(4, 4, 4, 4);
  corners->setColumnMinimumWidth(1, 40);
  corners->setRowMinimumHeight(1, 24);
  corners_ = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto *rb = new QRadioButton;
    rb->setObjectName(QStringLiteral("rbBattPos%1").arg(i));
    corners_->addButton(rb, i);
    // The button id is the stored corner number and also gives the grid cell: 0 is top left (row
    // 0, column 0), 1 top right (0, 2), 2 bottom left (2, 0) and 3 bottom right (2, 2). Row and
    // column 1 stay free as the middle of the small screen.
    corners->addWidget(rb, i < 2 ? 0 : 2, i % 2 == 0 ? 0 : 2);
  }
  batteryRow->addWidget(screen);
  auto *middle = new QVBoxLayout;
  preview_ = new BatteryPreview;
  middle->addWidget(preview_);
  auto *transRow = new QFormLayout;
  Binder().Add({"tbTrans", S::Core_Battery_Trans.row(), Kind::Number, "CPSystem.Trans", nullptr, {}, 10, 100}, transRow);
  middle->addLayout(transRow);
  batteryRow->addLayout(middle);
  auto *swatchForm = new QFormLayout;
  swatchForm->setVerticalSpacing(2);
  for (int i = 0; i < 5; ++i) {
    swatches_[i] = new ColorSwatch(QLatin1String(kSwatches[i].name), ColorSwatch::Shape::Box);
    swatches_[i]->setFixedSize(57, 15);
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(kSwatches[i].name) + QStringLiteral("Label"));
    swatchForm->addRow(label, swatches_[i]);
    // `i` is captured by value, so each swatch keeps its own index after the loop has ended.
    connect(swatches_[i], &ColorSwatch::clicked, this, [this, i] { pickColor(i); });
  }
  batteryRow->addLayout(swatchForm);
  layout->addWidget(battery);
  // The program file, and the buttons that open its folder and the folder of the logs.
  lp_ = new QLabel;
  lp_->setObjectName(QStringLiteral("LP"));
  lp_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(lp_);
  auto *folders = new QHBoxLayout;
  btnExeName_ = new QPushButton;
  btnExeName_->setObjectName(QStringLiteral("btnExeName"));
  btnOpenLogsDir_ = new QPushButton;
  btnOpenLogsDir_->setObjectName(QStringLiteral("btnOpenLogsDir"));
  folders->addWidget(btnExeName_);
  folders->addWidget(btnOpenLogsDir_);
  layout->addLayout(folders);
  connect(btnExeName_, &QPushButton::clicked, this, [this] { ShowFile(QDir(exeDir).filePath(QStringLiteral("QX"))); });
  // The lambda reads dataDir at the click and not now, so after a portable switch the button opens
  // the new folder.
  connect(btnOpenLogsDir_, &QPushButton::clicked, this, [this] { OpenFolder(dataDir); });
  // The player has no update checker: the hidden "Updates" group is not made.

  auto button = [this](const char *name) {
    auto *b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  pbtnExport_ = button("pbtnExport");
  pbtnImport_ = button("pbtnImport");
  pbtnExpert_ = button("pbtnExpert");
  bExport_ = button("BExport");
  bImport_ = button("BImport");
  auto *row1 = new QHBoxLayout, *row2 = new QHBoxLayout;
  row1->addWidget(pbtnExport_);
  row1->addWidget(pbtnImport_);
  row1->addWidget(pbtnExpert_);
  row2->addWidget(bExport_);
  row2->addWidget(bImport_);
  layout->addLayout(row1);
  layout->addLayout(row2);
  lbProgress_ = new QLabel;
  lbProgress_->setObjectName(QStringLiteral("lbProgress"));
  layout->addWidget(lbProgress_);
  layout->addStretch();

  // These connections follow later clicks. toggled is not emitted when loading leaves a box as it
  // was, so LoadSettings sets the same enabled states directly.
  auto *show = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbShowBattery")));
  connect(show, &QCheckBox::toggled, battery, &QWidget::setEnabled);
  auto *logs = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableLogs")));
  connect(logs, &QCheckBox::toggled, btnOpenLogsDir_, &QWidget::setEnabled);
  auto *trans = static_cast<QSpinBox *>(Binder().Control(QStringLiteral("tbTrans")));
  // Shows the transparency in the preview while the number is being changed, before anything is
  // stored.
  connect(trans, &QSpinBox::valueChanged, preview_, &BatteryPreview::SetTrans);

  // Called anew for each click, so stayOnTop holds the main window's button state at that moment.
  // The lambda captures only `this`, which makes it cheap to copy into the five handlers below.
  const auto hooks = [this] {
    qx::transfer::PageHooks h;
    // The progress shows while the export runs: the label repaints before the next row.
    h.progress = [this](const QString &text) {
      lbProgress_->setText(text);
      lbProgress_->repaint();
    };
    h.bookmarks = [](bool down) {
      if (frMain) frMain->SetShowBookmarks(down);
    };
    h.stayOnTop = frMain && frMain->ButtonDown(slotStayOnTop);
    return h;
  };
  connect(pbtnExport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::PartialExportClicked(this, Prefs(), dataDir, hooks()));
  });
  connect(pbtnImport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::PartialImportClicked(this, Prefs(), dataDir, hooks()));
  });
  connect(pbtnExpert_, &QPushButton::clicked, this, [this, hooks] {
    // Made on first use and then kept for later clicks. The page is passed along as well as
    // holding the unique_ptr; members are destroyed before QWidget deletes its children, so the
    // window is gone from the page by then.
    if (!hidden_) hidden_ = std::make_unique<HiddenSetWindow>(Prefs(), this);
    transferDone(qx::transfer::ExpertClicked(*hidden_, hooks()));
  });
  connect(bExport_, &QPushButton::clicked, this, [this, hooks] {
    // Without version information the build counts as "0".
    const QString build = Core && Core->VerInfo ? QString::number(Core->VerInfo->Build) : QStringLiteral("0");
    transferDone(qx::transfer::TemplateExportClicked(this, Prefs(), exeDir, build, hooks()));
  });
  connect(bImport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::DatImportClicked(this, Prefs(), exeDir, hooks()));
  });
}

// Defined here because the unique_ptr in hidden_ needs the complete HiddenSetWindow type to delete
// it, and this file includes its header.
SystemPage::~SystemPage() = default;

// Common end of the five transfer buttons. False leaves the dialog open; without a dialog nothing
// happens.
void SystemPage::transferDone(bool closeDialog) {
  // The settings were changed by the transfer: storing the pages now would write their older
  // values over it.
  if (closeDialog && dialog_) dialog_->CancelClose();
}

void SystemPage::LoadSettings() {
  // Comes first because the code below reads bound controls (the log box, the battery box, the
  // transparency) and needs their loaded values.
  OptionsPage::LoadSettings();
  // The marker in the data folder also means portable mode: the setting takes it (unsaved) and
  // the box shows it, so that OK finds nothing to move.
  if (!S::App_Portable.get(Prefs()) && !dataDir.isEmpty() && QFile::exists(dataDir + QStringLiteral("/QX.portable")))
    S::App_Portable.set(Prefs(), true);
  cbMultiUser_->setChecked(S::App_Portable.get(Prefs()) ||
                           (!exeDir.isEmpty() && QFile::exists(exeDir + QStringLiteral("/QX.portable"))));
  // The log box shows the log only where it is really written.
  auto *logs = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableLogs")));
  // Clears the box when the setting is on but the data folder holds no QX.log. With an unknown
  // data folder the box keeps the setting's value.
  if (logs->isChecked() && !dataDir.isEmpty() && !QFile::exists(dataDir + QStringLiteral("/QX.log")))
    logs->setChecked(false);
  auto *show = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbShowBattery")));
  findChild<QWidget *>(QStringLiteral("gbBatteryPos"))->setEnabled(show->isChecked());
  // A corner outside 0..3 checks no button (and is kept on OK).
  const int pos = S::Core_Battery_Pos.get(Prefs());
  // An exclusive group refuses to uncheck its checked button. With the rule lifted, a stored 7 can
  // clear all four, checkedId() is then -1 and ApplyChanges leaves the setting alone.
  corners_->setExclusive(false);
  for (QAbstractButton *b : corners_->buttons()) b->setChecked(corners_->id(b) == pos);
  corners_->setExclusive(true);
  BatteryColors colors;
  // Pointers in the order of kSwatches, so one loop can fill the named colour fields.
  int *fields[5] = {&colors.border, &colors.back, &colors.low, &colors.middle, &colors.high};
  for (int i = 0; i < 5; ++i) {
    *fields[i] = kSwatches[i].setting->get(Prefs());
    swatches_[i]->SetColorValue(*fields[i]);
  }
  preview_->SetColors(colors);
  preview_->SetTrans(static_cast<QSpinBox *>(Binder().Control(QStringLiteral("tbTrans")))->value());
  btnOpenLogsDir_->setEnabled(logs->isChecked());
}

// Takes a colour into the page only; ApplyChanges stores it. An index outside 0..4 is ignored. The
// preview is rebuilt from the swatches and not from the settings, so colours picked earlier and
// not yet stored stay visible.
void SystemPage::ChooseColor(int swatch, int colorValue) {
  if (swatch < 0 || swatch >= 5) return;
  swatches_[swatch]->SetColorValue(colorValue);
  BatteryColors colors;
  int *fields[5] = {&colors.border, &colors.back, &colors.low, &colors.middle, &colors.high};
  for (int i = 0; i < 5; ++i) *fields[i] = swatches_[i]->ColorValue();
  preview_->SetColors(colors);
  // The renderer draws the indicator in the colours it was given when the file opened.
  NeedReloadMedia = true;
}

void SystemPage::pickColor(int swatch) {
  if (!P::dialogs().interactive()) return;
  // The options window gives up its topmost state first, as it could otherwise cover the colour
  // dialog.
  if (dialog_) dialog_->SetWindowTopMost(window(), false);
  const QColor chosen = QColorDialog::getColor(P::colorFromTColor(swatches_[swatch]->ColorValue()), this);
  // A cancelled dialog returns an invalid colour, and the swatch then keeps its value. Swatches
  // hold TColor numbers, hence the conversion in both directions.
  if (chosen.isValid()) ChooseColor(swatch, P::tcolorFromColor(chosen));
}

// Must stay callable without a page object: ShowFile's reply handler calls it and captures no
// `this`.
void SystemPage::OpenFolder(const QString &folder) {
  if (folder.isEmpty()) return;
  LogMsgW(QStringLiteral("TCPSystem: open folder ") + folder);
  qx::platform::WithTerminationSignalsOpen([&] { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}

// Asks the file manager service on the session bus to show the file selected in its folder.
// Without a bus or such a service only the folder is opened.
void SystemPage::ShowFile(const QString &file) {
  const QString folder = QFileInfo(file).absolutePath();
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
  // A service that is not running but can be started by the bus counts as present too; the call
  // below then starts it. `names` is null without a connection, which ends the test early.
  const bool present = names && (names->isServiceRegistered(service).value() ||
                                 names->activatableServiceNames().value().contains(service));
  if (!present) return OpenFolder(folder);
  LogMsgW(QStringLiteral("TCPSystem: show ") + file);
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                     QStringLiteral("ShowItems"));
  // ShowItems takes a list of URIs, not paths, and a startup id, which is left empty here.
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // Asynchronous: a slow file manager does not hold the dialog; a refusal opens the folder.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  // The watcher has no parent and is its own context object, so the reply is handled even if the
  // page has been closed meanwhile. It captures just itself and the folder, and deletes itself
  // once answered.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
    if (watcher->isError()) OpenFolder(folder);
    watcher->deleteLater();
  });
}

void SystemPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QGroupBox *>(QStringLiteral("gbBatteryPos"))->setTitle(Translate("CPSystem.Battery"));
  cbMultiUser_->setText(Translate("Config.MultiUser"));
  cbMultiUser_->setToolTip(Translate("Config.MultiUser.Hint"));
  pbtnExport_->setText(Translate("Config.Export"));
  pbtnImport_->setText(Translate("Config.Import"));
  pbtnExpert_->setText(Translate("CPSystem.Expert"));
  bExport_->setText(Translate("CPSystem.BExport"));
  bImport_->setText(Translate("CPSystem.BImport"));
  const char *const cornerHints[4] = {"CPSystem.BattPos.0", "CPSystem.BattPos.1", "CPSystem.BattPos.2", "CPSystem.BattPos.3"};
  // button(i) looks up by id, so the hints follow the corner numbers given in the constructor.
  for (int i = 0; i < 4; ++i) corners_->button(i)->setToolTip(Translate(cornerHints[i]));
  for (int i = 0; i < 5; ++i)
    findChild<QLabel *>(QLatin1String(kSwatches[i].name) + QStringLiteral("Label"))->setText(Translate(kSwatches[i].captionKey));
  const QString exe = exeDir.isEmpty() ? QString() : QDir(exeDir).filePath(QStringLiteral("QX"));
  lp_->setText(exe);
  lp_->setToolTip(exe);
  btnExeName_->setText(Translate("Config.System.OpenPlayer"));
  btnExeName_->setToolTip(Translate("Config.ExeName.Hint"));
  btnOpenLogsDir_->setText(Translate("Config.System.OpenLogs"));
  // The log box's hint names the folder the logs are written to.
  Binder().Control(QStringLiteral("cbEnableLogs"))
      ->setToolTip(Translate("Forms.System.LogFiles.Hint").replace(QStringLiteral("%s"), QDir::toNativeSeparators(dataDir)));
}

void SystemPage::UpdateHiddenOptions() {
  // These three buttons follow the dialog's ShowExpertMode(), not the page's own Expert flag that
  // LoadExpertMode uses. Without a dialog they are hidden.
  const bool on = dialog_ && dialog_->ShowExpertMode();
  pbtnExport_->setVisible(on);
  pbtnImport_->setVisible(on);
  pbtnExpert_->setVisible(on);
  // The template pair only where this build's export template lies beside the program.
  const bool templ = !exeDir.isEmpty() && QFile::exists(TemplatePath());
  bExport_->setVisible(templ);
  bImport_->setVisible(templ);
}

QString SystemPage::TemplatePath() const {
  const QString build = Core && Core->VerInfo ? QString::number(Core->VerInfo->Build) : QStringLiteral("0");
  return exeDir + QStringLiteral("ShablonExport") + build + QStringLiteral(".txt");
}

void SystemPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  // Hiding a box does not change its checked state, so a value loaded into it stays there outside
  // expert mode.
  for (const char *name : {"cbHighPriority", "cbEnableLogs", "cbEnableHistory", "cbCPUUsage"})
    Binder().Control(QString::fromLatin1(name))->setVisible(Expert);
  btnOpenLogsDir_->setVisible(Expert);
  UpdateHiddenOptions();
}

// Compares the box with the setting still stored, so it has to run before the base class stores
// the new value; afterwards both would agree and neither branch would be taken. Switching on
// creates an empty QX.log, which LoadSettings looks for. Switching off deletes nothing itself: it
// puts QX_log_del.txt beside each QX.log found in the two folders.
void SystemPage::logSwitch() {
  const bool on = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableLogs")))->isChecked();
  const bool stored = S::Core_EnableLogs.get(Prefs());
  if (on && !stored && !dataDir.isEmpty()) {
    touch(dataDir + QStringLiteral("/QX.log"));
  } else if (!on && stored) {
    for (const QString &dir : {dataDir, exeDir})
      if (!dir.isEmpty() && QFile::exists(dir + QStringLiteral("/QX.log"))) touch(dir + QStringLiteral("/QX_log_del.txt"));
  }
}

bool SystemPage::ApplyChanges(QString *error) {
  LogMsgW(QStringLiteral("TCPSystem.ApplyChanges"));
  logSwitch();
  // Only noted here; the move itself is left to AfterAllStored.
  portablePending_ = cbMultiUser_->isChecked() != S::App_Portable.get(Prefs());
  // Read before the base class stores the page, since the old value is needed below to see whether
  // the switch was flipped.
  const bool cpuBefore = S::Core_CpuUsage.get(Prefs()) != 0;
  if (!OptionsPage::ApplyChanges(error)) return false;
  // The corner only when one is checked; the colours only when they changed.
  const int corner = corners_->checkedId();
  // checkedId() is -1 when no corner is checked, so an unknown stored corner survives.
  if (corner >= 0 && corner != S::Core_Battery_Pos.get(Prefs())) S::Core_Battery_Pos.set(Prefs(), corner);
  for (int i = 0; i < 5; ++i)
    if (kSwatches[i].setting->get(Prefs()) != swatches_[i]->ColorValue())
      kSwatches[i].setting->set(Prefs(), swatches_[i]->ColorValue());
  // The priority takes effect now; raising it needs the right to, and failing is only logged.
  const bool high = S::Core_HighPriority.get(Prefs());
  // Nice values run the other way round: -5 is favoured over the normal 0. Switching the option
  // off asks for 0 again. The call is made on each apply, whether or not the setting changed.
  if (setpriority(PRIO_PROCESS, 0, high ? -5 : 0) != 0) LogMsgW(QStringLiteral("TCPSystem: process priority not changed"));
  if (frMain) {
    if (!S::Core_Battery_Enabled.get(Prefs()) && !frMain->CurrentFileName().isEmpty()) frMain->HideBattery();
    // Compared as on or off, so the main window refreshes only when the display is switched and
    // not on each OK.
    if ((S::Core_CpuUsage.get(Prefs()) != 0) != cpuBefore) frMain->RefreshCPUUsage();
  }
  return true;
}

// Does the portable switch that ApplyChanges noted; without one it succeeds at once. The data goes
// to the program folder when portable is switched on and to the user's data folder when it is
// switched off.
bool SystemPage::AfterAllStored(QString *error) {
  if (!portablePending_) return true;
  // Cleared before the attempt, so a failed switch is not repeated by a further call unless
  // ApplyChanges notes it again.
  portablePending_ = false;
  const bool portable = cbMultiUser_->isChecked();
  const QString to = portable ? exeDir : localDir;
  LogMsgW(QStringLiteral("TCPSystem: portable %1, %2 -> %3").arg(portable).arg(dataDir, to));
  QStringList moved;
  if (!qx::core::SwitchPortable(Prefs(), {dataDir, to, exeDir, portable}, error, &moved)) {
    LogMsgW(QStringLiteral("TCPSystem: portable switch failed: ") + (error ? *error : QString()));
    // The switch was pending because box and setting differed, so the opposite value is the one
    // from before the click. dataDir keeps the old folder.
    cbMultiUser_->setChecked(!portable);
    return false;
  }
  LogMsgW(QStringLiteral("TCPSystem: moved ") + moved.join(QStringLiteral(", ")));
  // From here on the page works with the new folder, for instance in the logs button and the log
  // checks.
  dataDir = to;
  NeedRestart = true;
  return true;
}

// Adds the keys this page writes by hand to those of the base class. They are listed even though a
// single OK may leave some of them unwritten.
QStringList SystemPage::WrittenKeys() const {
  QStringList keys = OptionsPage::WrittenKeys() << S::App_Portable.key() << S::Core_Battery_Pos.key();
  for (const SwatchDef &d : kSwatches) keys << d.setting->key();
  return keys;
}

}  // namespace qx::options
