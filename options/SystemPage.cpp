#include "options/SystemPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/PortableSwitch.h"
#include "core/XMLPrefs.h"
#include "options/HiddenSetWindow.h"
#include "options/OptionsForm.h"
#include "options/SystemPageActions.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

void touch(const QString &path) {
  QFile f(path);
  if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
}

}  // namespace

SystemPage::SystemPage(CXMLPrefs *prefs, OptionsForm *dialog)
    : OptionsPage(prefs, QStringLiteral("CPSystem")), dialog_(dialog) {
  order_ = SetupOrder::LoadFirst;
  dataDir = Core ? Core->GetDataDir() : QString();
  exeDir = Core ? Core->GetExeDir() : qx::platform::programDir();
  localDir = qx::platform::userDataRoot();

  auto *layout = new QVBoxLayout(this);
  Binder().Add({"cbHighPriority", S::Core_HighPriority.row(), Kind::Check, "CPSystem.HighPriority", nullptr, {}, 1, 0, Restart}, layout);
  Binder().Add({"cbEnableLogs", S::Core_EnableLogs.row(), Kind::Check, "CPSystem.EnableLogs", nullptr, {}, 1, 0, Restart}, layout);
  Binder().Add({"cbEnableHistory", S::History_EnableHistory.row(), Kind::Check, "CPSystem.EnableHistory"}, layout);
  cbMultiUser_ = new QCheckBox;
  cbMultiUser_->setObjectName(QStringLiteral("cbMultiUser"));
  layout->addWidget(cbMultiUser_);
  Binder().Add({"cbShowBattery", S::Core_Battery_Enabled.row(), Kind::Check, "CPSystem.ShowBattery"}, layout);
  auto *battery = new QGroupBox;
  battery->setObjectName(QStringLiteral("gbBatteryPos"));
  auto *batteryForm = new QFormLayout(battery);
  Binder().Add({"cbBattPos", S::Core_Battery_Pos.row(), Kind::Choice, "CPSystem.BattPos", nullptr,
                {"CPSystem.BattPos.0", "CPSystem.BattPos.1", "CPSystem.BattPos.2", "CPSystem.BattPos.3"}},
               batteryForm);
  Binder().Add({"tbTrans", S::Core_Battery_Trans.row(), Kind::Number, "CPSystem.Trans", nullptr, {}, 10, 100}, batteryForm);
  layout->addWidget(battery);
  auto *update = new QGroupBox;
  update->setObjectName(QStringLiteral("gbAutoUpdate"));
  auto *updateLayout = new QVBoxLayout(update);
  Binder().Add({"cbNotifyAboutNewVersion", S::Core_NotifyNewVerAvailable.row(), Kind::Check, "CPSystem.NewVersion", nullptr, {}, 1, 0, Restart}, updateLayout);
  Binder().Add({"cbNotifyAboutNewBetaVersion", S::Core_NotifyNewBetaVerAvailable.row(), Kind::Check, "CPSystem.BetaVersion", nullptr, {}, 1, 0, Restart}, updateLayout);
  Binder().Add({"cbInstallSilent", S::Core_UpdateSilent.row(), Kind::Check, "CPSystem.InstallSilent"}, updateLayout);
  layout->addWidget(update);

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
  layout->addStretch();

  auto *notify = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbNotifyAboutNewVersion")));
  auto *beta = Binder().Control(QStringLiteral("cbNotifyAboutNewBetaVersion"));
  connect(notify, &QCheckBox::toggled, beta, &QWidget::setEnabled);
  auto *show = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbShowBattery")));
  connect(show, &QCheckBox::toggled, battery, &QWidget::setEnabled);

  const auto hooks = [] { return qx::transfer::PageHooks{}; };
  connect(pbtnExport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::PartialExportClicked(this, Prefs(), dataDir, hooks()));
  });
  connect(pbtnImport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::PartialImportClicked(this, Prefs(), dataDir, hooks()));
  });
  connect(pbtnExpert_, &QPushButton::clicked, this, [this, hooks] {
    if (!hidden_) hidden_ = std::make_unique<HiddenSetWindow>(Prefs(), this);
    transferDone(qx::transfer::ExpertClicked(*hidden_, hooks()));
  });
  connect(bExport_, &QPushButton::clicked, this, [this, hooks] {
    const QString build = Core && Core->VerInfo ? QString::number(Core->VerInfo->Build) : QStringLiteral("0");
    transferDone(qx::transfer::TemplateExportClicked(this, Prefs(), exeDir, build, hooks()));
  });
  connect(bImport_, &QPushButton::clicked, this, [this, hooks] {
    transferDone(qx::transfer::DatImportClicked(this, Prefs(), exeDir, hooks()));
  });
}

SystemPage::~SystemPage() = default;

void SystemPage::transferDone(bool closeDialog) {
  // The settings were changed by the transfer: storing the pages now would write their older
  // values over it.
  if (closeDialog && dialog_) dialog_->CancelClose();
}

void SystemPage::LoadSettings() {
  OptionsPage::LoadSettings();
  cbMultiUser_->setChecked(S::App_Portable.get(Prefs()) ||
                           (!exeDir.isEmpty() && QFile::exists(exeDir + QStringLiteral("/QX.portable"))));
  // The log box shows the log only where it is really written.
  auto *logs = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableLogs")));
  if (logs->isChecked() && !dataDir.isEmpty() && !QFile::exists(dataDir + QStringLiteral("/QX.log")))
    logs->setChecked(false);
  auto *notify = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbNotifyAboutNewVersion")));
  Binder().Control(QStringLiteral("cbNotifyAboutNewBetaVersion"))->setEnabled(notify->isChecked());
  auto *show = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbShowBattery")));
  findChild<QWidget *>(QStringLiteral("gbBatteryPos"))->setEnabled(show->isChecked());
}

void SystemPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QGroupBox *>(QStringLiteral("gbBatteryPos"))->setTitle(Translate("CPSystem.Battery"));
  findChild<QGroupBox *>(QStringLiteral("gbAutoUpdate"))->setTitle(Translate("CPSystem.AutoUpdate"));
  cbMultiUser_->setText(Translate("Config.MultiUser"));
  cbMultiUser_->setToolTip(Translate("Config.MultiUser.Hint"));
  pbtnExport_->setText(Translate("Config.Export"));
  pbtnImport_->setText(Translate("Config.Import"));
  pbtnExpert_->setText(Translate("CPSystem.Expert"));
  bExport_->setText(Translate("CPSystem.BExport"));
  bImport_->setText(Translate("CPSystem.BImport"));
}

void SystemPage::UpdateHiddenOptions() {
  const bool on = dialog_ && dialog_->ShowExpertMode();
  pbtnExport_->setVisible(on);
  pbtnImport_->setVisible(on);
  pbtnExpert_->setVisible(on);
}

void SystemPage::LoadExpertMode() {
  OptionsPage::LoadExpertMode();
  for (const char *name : {"cbHighPriority", "cbEnableLogs", "cbEnableHistory"})
    Binder().Control(QString::fromLatin1(name))->setVisible(Expert);
  UpdateHiddenOptions();
}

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
  portablePending_ = cbMultiUser_->isChecked() != S::App_Portable.get(Prefs());
  return OptionsPage::ApplyChanges(error);
}

bool SystemPage::AfterAllStored(QString *error) {
  if (!portablePending_) return true;
  portablePending_ = false;
  const bool portable = cbMultiUser_->isChecked();
  const QString to = portable ? exeDir : localDir;
  LogMsgW(QStringLiteral("TCPSystem: portable %1, %2 -> %3").arg(portable).arg(dataDir, to));
  QStringList moved;
  if (!qx::core::SwitchPortable(Prefs(), {dataDir, to, exeDir, portable}, error, &moved)) {
    LogMsgW(QStringLiteral("TCPSystem: portable switch failed: ") + (error ? *error : QString()));
    cbMultiUser_->setChecked(!portable);
    return false;
  }
  LogMsgW(QStringLiteral("TCPSystem: moved ") + moved.join(QStringLiteral(", ")));
  dataDir = to;
  NeedRestart = true;
  return true;
}

QStringList SystemPage::WrittenKeys() const { return OptionsPage::WrittenKeys() << S::App_Portable.key(); }

}  // namespace qx::options
