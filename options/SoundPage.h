#pragma once
// SoundPage ("CPSound"): page 6 of the options dialog. The audio switcher and its normalisation,
// the system master volume, the sound file beside the video, the output device, the default
// audio stream, the volume step, and the two list dialogs (preferred audio languages, external
// sound folders) that write their lists when they close.
//
// The output devices are the renderer library's (its first row is the automatic choice,
// libmpv's "auto"). The stored device is selected by its name without regard to letter case;
// a stored name the renderer does not offer now is kept as a row of its own, and the
// windows-era default name stands for the automatic row. A device other than the stored one
// asks for a media reload; the master-volume switch and a changed language list ask for a
// restart.
#include "options/OptionsPage.h"

#include <QPair>
#include <QVector>

#include <functional>

class QComboBox;

namespace qx::options {

class OptionsForm;

class SoundPage : public OptionsPage {
  Q_OBJECT
 public:
  using DeviceList = std::function<QVector<QPair<QString, QString>>()>;

  // `devices` replaces the renderer's list (tests).
  SoundPage(CXMLPrefs *prefs, OptionsForm *dialog, DeviceList devices = {});

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  QStringList WrittenKeys() const override;

  // True for the names that mean the automatic output.
  static bool IsDefaultDeviceName(const QString &name);
  QComboBox *DeviceBox() const { return cbSoundDevice_; }

  void OpenLanguages();
  void OpenSoundFolders();

 private:
  void fillDevices();

  DeviceList devices_;
  QComboBox *cbSoundDevice_ = nullptr;
  QComboBox *cbDefAudioStream_ = nullptr;
  int autoRow_ = -1;
};

}  // namespace qx::options
