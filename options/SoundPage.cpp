/*
 * Builds the sound page, fills it from the settings and stores it again. Settings with a plain
 * control go through Binder(), while the default stream and the output device are filled, read and
 * written by hand, so WrittenKeys adds their keys itself. TranslateTexts creates the rows of the
 * stream box, so it has to run before LoadSettings can select one of them. LoadSettings refills
 * the device box and leaves the automatic row's number in autoRow_, which ApplyChanges needs to
 * decide whether the device changed. The two list dialogs stand outside this path and open
 * straight from their buttons.
 */
#include "options/SoundPage.h"

#include "core/Core.h"
#include "core/LanguageManager.h"
#include "core/MainWindowServices.h"
#include "core/Modules.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "options/ListDialog.h"
#include "playback/SoundGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace S = qx::settings;

namespace qx::options {

namespace {

// The device source used when the constructor is given none. Without Core or its helper the list
// is empty.
QVector<QPair<QString, QString>> rendererDevices() {
  if (Core && Core->GetDShowHelper()) return Core->GetDShowHelper()->AudioDevices();
  return {};
}

}  // namespace

// Outer spaces and letter case do not count: an empty name, " AUTO " and "default directsound
// device" give true, "auto 2" gives false. fillDevices uses this to pick the automatic row,
// ApplyChanges to leave such a stored name alone.
bool SoundPage::IsDefaultDeviceName(const QString &name) {
  const QString n = name.trimmed();
  return n.isEmpty() || n.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ||
         n.compare(QLatin1String("Default DirectSound Device"), Qt::CaseInsensitive) == 0;
}

// An empty `devices` falls back to rendererDevices. The function is kept, not a list it returned,
// so fillDevices can hand it to a new TSoundOut on each load.
SoundPage::SoundPage(CXMLPrefs *prefs, OptionsForm *dialog, DeviceList devices)
    : OptionsPage(prefs, QStringLiteral("CPSound")), devices_(devices ? std::move(devices) : DeviceList(rendererDevices)) {
  (void)dialog;
  auto *layout = new QVBoxLayout(this);

  // The widgets made by hand have no parent yet; adding them to this page's layouts gives them
  // one, and with it an owner. TranslateTexts finds several of them by object name, so a name
  // changed here must change there too.
  auto *gbSoundOut = new QGroupBox;
  gbSoundOut->setObjectName(QStringLiteral("gbSoundOut"));
  auto *out = new QFormLayout(gbSoundOut);
  cbSoundDevice_ = new QComboBox;
  cbSoundDevice_->setObjectName(QStringLiteral("cbSoundDevice"));
  out->addRow(cbSoundDevice_);
  cbDefAudioStream_ = new QComboBox;
  cbDefAudioStream_->setObjectName(QStringLiteral("cbDefAudioStream"));
  auto *lbDefAudioStream = new QLabel;
  lbDefAudioStream->setObjectName(QStringLiteral("lbDefAudioStream"));
  out->addRow(lbDefAudioStream, cbDefAudioStream_);
  Binder().Add({"cbAddSound", S::Sound_AddSound.row(), Kind::Check, "Config.Sound.AddSound", "Config.Sound.AddSound.Hint"}, out);
  auto *btnDefAudioLang = new QPushButton;
  // The capital U belongs to the name: TranslateTexts looks the button up with the same spelling.
  btnDefAudioLang->setObjectName(QStringLiteral("btnDefAUdioLang"));
  // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
  // press this one.
  btnDefAudioLang->setAutoDefault(false);
  out->addRow(btnDefAudioLang);
  layout->addWidget(gbSoundOut);

  Binder().Add({"cbEnableAudioSwitcher", S::AudioSw_Enabled.row(), Kind::Check, "AudioProps.cbEnableAudioSwitcher"}, layout);
  Binder().Add({"cbNormalize", S::AudioSw_Norm.row(), Kind::Choice, nullptr, "AudioProps.cbNormalize.Hint",
                {"AudioProps.cbNormalizeOff", "AudioProps.cbNormalize1", "AudioProps.cbNormalize2"}},
               layout);

  auto *gbVolumeControl = new QGroupBox;
  gbVolumeControl->setObjectName(QStringLiteral("gbVolumeControl"));
  auto *volume = new QVBoxLayout(gbVolumeControl);
  Binder().Add({"cbVolumeMaster", S::Sound_VolumeMaster.row(), Kind::Check, "Config.Sound.VolumeControl.Master",
                "Config.Sound.VolumeControl.Master.Hint", {}, 1, 0, Restart},
               volume);
  Binder().Add({"cbUseSystemVolume", S::Sound_VolumeMaster_UseSystemVol.row(), Kind::Check,
                "Config.Sound.VolumeControl.Master.System", "Config.Sound.VolumeControl.Master.System.Hint"},
               volume);
  Binder().Add({"edVolumeStep", S::Sound_VolumeStep.row(), Kind::Number, "Config.Sound.VolumeStep", "Config.Sound.VolumeStep.Hint", {}, 1, 50},
               volume);
  layout->addWidget(gbVolumeControl);

  auto *gbASDirs = new QGroupBox;
  gbASDirs->setObjectName(QStringLiteral("gbASDirs"));
  auto *dirs = new QHBoxLayout(gbASDirs);
  Binder().Add({"cbASDirs", S::Sound_ExternalFolders_Use.row(), Kind::Check, "Config.Sound.ASDirs"}, dirs);
  auto *btnASDirs = new QPushButton;
  btnASDirs->setObjectName(QStringLiteral("btnASDirs"));
  btnASDirs->setAutoDefault(false);
  dirs->addWidget(btnASDirs);
  layout->addWidget(gbASDirs);
  layout->addStretch();

  // The casts rely on these names having been added above as Kind::Check. toggled is emitted only
  // when a box changes, so these connections follow the clicks and LoadSettings sets the enabled
  // states once more itself.
  auto *sw = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableAudioSwitcher")));
  connect(sw, &QCheckBox::toggled, Binder().Control(QStringLiteral("cbNormalize")), &QWidget::setEnabled);
  auto *master = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbVolumeMaster")));
  connect(master, &QCheckBox::toggled, Binder().Control(QStringLiteral("cbUseSystemVolume")), &QWidget::setEnabled);
  auto *useDirs = static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbASDirs")));
  connect(useDirs, &QCheckBox::toggled, btnASDirs, &QWidget::setEnabled);
  connect(btnDefAudioLang, &QPushButton::clicked, this, &SoundPage::OpenLanguages);
  connect(btnASDirs, &QPushButton::clicked, this, &SoundPage::OpenSoundFolders);
}

QStringList SoundPage::WrittenKeys() const {
  return OptionsPage::WrittenKeys() << S::Sound_DefaultStream.key() << S::Sound_OutDevice.key();
}

void SoundPage::fillDevices() {
  cbSoundDevice_->clear();
  // Row numbers of the previous fill mean nothing after clear(); -1 stands for "no automatic row
  // offered".
  autoRow_ = -1;
  const QString stored = S::Sound_OutDevice.get(Prefs());
  TSoundOut outputs(devices_);
  const QStringList names = outputs.FillDevices(stored);
  int row = -1;
  for (int i = 0; i < names.size(); ++i) {
    // DeviceIds runs parallel to the returned names, so one index serves both. The id goes into
    // the item's data, while the shown text is what ApplyChanges compares and stores.
    const QString &id = outputs.DeviceIds[i];
    cbSoundDevice_->addItem(names[i], id);
    if (id == QLatin1String("auto")) autoRow_ = i;
    // The shown name the outputs matched, else a setting that holds the device name itself.
    if (row < 0 && (outputs.DeviceId.isEmpty() ? id.compare(stored, Qt::CaseInsensitive) == 0
                                               : names[i].compare(stored, Qt::CaseInsensitive) == 0))
      row = i;
  }
  // Only reached when nothing matched directly. A stored "Default DirectSound Device" lands on the
  // automatic row here, if there is one; otherwise it is kept as text by the next step.
  if (row < 0 && IsDefaultDeviceName(stored) && autoRow_ >= 0) row = autoRow_;
  if (row < 0) {
    // Not offered now (unplugged, or no renderer): kept as it is.
    cbSoundDevice_->addItem(stored, stored);
    // This row's text is the stored name itself, so ApplyChanges sees no difference and writes
    // nothing while it stays selected.
    row = cbSoundDevice_->count() - 1;
  }
  cbSoundDevice_->setCurrentIndex(row);
}

void SoundPage::LoadSettings() {
  OptionsPage::LoadSettings();
  const int stream = S::Sound_DefaultStream.get(Prefs());
  // The row number is the stream number. With the seven rows from TranslateTexts, 3 selects row 3
  // and 6 the external audio row, while -1, 0 and 7 fall back to row 0, "N/A".
  cbDefAudioStream_->setCurrentIndex(stream > 0 && stream < cbDefAudioStream_->count() ? stream : 0);
  fillDevices();
  Binder().Control(QStringLiteral("cbNormalize"))
      ->setEnabled(static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbEnableAudioSwitcher")))->isChecked());
  Binder().Control(QStringLiteral("cbUseSystemVolume"))
      ->setEnabled(static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbVolumeMaster")))->isChecked());
  findChild<QPushButton *>(QStringLiteral("btnASDirs"))
      ->setEnabled(static_cast<QCheckBox *>(Binder().Control(QStringLiteral("cbASDirs")))->isChecked());
}

void SoundPage::TranslateTexts() {
  OptionsPage::TranslateTexts();
  findChild<QGroupBox *>(QStringLiteral("gbSoundOut"))->setTitle(QLatin1Char(' ') + Translate("Config.Sound.DeviceDefaultTrack") + QLatin1Char(' '));
  findChild<QGroupBox *>(QStringLiteral("gbVolumeControl"))->setTitle(QLatin1Char(' ') + Translate("Config.Sound.VolumeControl") + QLatin1Char(' '));
  findChild<QGroupBox *>(QStringLiteral("gbASDirs"))->setTitle(QString());
  findChild<QLabel *>(QStringLiteral("lbDefAudioStream"))->setText(Translate("Config.Sound.DefAudioTrack"));
  cbSoundDevice_->setToolTip(Translate("Config.Sound.SoundDevice.Hint"));
  // clear() drops the selection, so a change of language would lose the user's choice without
  // this.
  const int keep = cbDefAudioStream_->currentIndex();
  cbDefAudioStream_->clear();
  // The order is part of the stored format, because ApplyChanges writes the row number as the
  // stream. A row put in between would change the meaning of settings already stored.
  cbDefAudioStream_->addItems({QStringLiteral("N/A"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("4"), QStringLiteral("5"), Translate("ExternalAudio")});
  cbDefAudioStream_->setCurrentIndex(keep);
  cbDefAudioStream_->setToolTip(Translate("Config.Sound.DefAudioTrack.Hint"));
  auto *lang = findChild<QPushButton *>(QStringLiteral("btnDefAUdioLang"));
  lang->setText(Translate("Forms.Sound.DefAudio.DefVideoLang"));
  lang->setToolTip(Translate("Config.Sound.DefAudioLang.Hint"));
  findChild<QPushButton *>(QStringLiteral("btnASDirs"))->setText(Translate("Config.Sound.ASDirs.Btn"));
}

bool SoundPage::ApplyChanges(QString *error) {
  // If the base class fails, the stream and the device stay unwritten.
  if (!OptionsPage::ApplyChanges(error)) return false;
  CXMLPrefs *p = Prefs();
  const int row = cbDefAudioStream_->currentIndex();
  // Row 0 and an empty selection both become -1; rows 1 to 6 are stored as they are.
  const int stream = row > 0 ? row : -1;
  if (S::Sound_DefaultStream.get(p) != stream) S::Sound_DefaultStream.set(p, stream);
  if (frMain) frMain->ApplySettings();
  // The device: its shown name, as the renderer offers it. The automatic row stands for every
  // name of the default device, so a stored default name is left as it is.
  const int dev = cbSoundDevice_->currentIndex();
  if (dev >= 0) {
    const QString stored = S::Sound_OutDevice.get(p);
    const QString chosen = cbSoundDevice_->itemText(dev);
    // With the automatic row chosen, a stored "auto" or an empty name counts as the same, so no
    // write and no reload follow. On another row only an identical name does.
    const bool same = dev == autoRow_ ? IsDefaultDeviceName(stored) || chosen == stored : chosen == stored;
    if (!same) {
      S::Sound_OutDevice.set(p, chosen);
      NeedReloadMedia = true;
    }
  }
  return true;
}

// Runs modally above the options window. The restart flag is raised only when the dialog reports a
// change, so just looking at the list asks for nothing.
void SoundPage::OpenLanguages() {
  ListDialog dialog(Prefs(), kAudioLanguages, window());
  dialog.exec();
  if (dialog.Changed) NeedRestart = true;
}

void SoundPage::OpenSoundFolders() {
  ListDialog dialog(Prefs(), kSoundFolders, window());
  dialog.exec();
}

}  // namespace qx::options
