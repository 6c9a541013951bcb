#pragma once
// SystemPage ("CPSystem"): page 7 of the options dialog. The process-wide options as a table
// (history, high priority, session log, update notices, the battery indicator's switch, corner
// and transparency) and the buttons of the settings transfer: partial export and import and
// the hidden-settings editor (shown in the hidden-options display, F9), and the export to and
// import from the build's "Export" file. A transfer that changed the settings closes the dialog
// without storing the pages. Turning the session log on creates the empty log file the next
// start writes into; turning it off leaves the marker that deletes the log at the next start.
// The portable box moves the settings and the user files between the local data folder and
// the program's folder after every page was stored.
// The battery group shows the indicator's corner on a small screen, its opacity, its five
// colours (a swatch opens the colour chooser; a changed colour asks for a media reload) and a
// live preview that runs while the page is shown. The CPU-usage box starts or stops the main
// window's figure on OK; switching the indicator off hides it over the playing file at once.
// Its set-up runs LoadSettings, LoadExpertMode, TranslateTexts in this order.
#include "options/OptionsPage.h"

#include <memory>

class HiddenSetWindow;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace qx::options {

class BatteryPreview;
class ColorSwatch;
class OptionsForm;

class SystemPage : public OptionsPage {
  Q_OBJECT
 public:
  SystemPage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~SystemPage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void UpdateHiddenOptions() override;
  void LoadExpertMode() override;
  // The portable switch, when the box differs from "App.Portable": moves the user files (see
  // core/PortableSwitch.h) once every page was stored, and asks for a restart.
  bool AfterAllStored(QString *error) override;
  QStringList WrittenKeys() const override;

  // Sets battery swatch `swatch` (0 border, 1 background, 2 low, 3 middle, 4 high) as a
  // choice in the colour chooser would.
  void ChooseColor(int swatch, int colorValue);
  BatteryPreview *Preview() const { return preview_; }

  // The folders the log switch, the portable switch and the transfers work in (tests set
  // them); `localDir` is the data folder outside portable mode.
  QString dataDir, exeDir, localDir;
  // This build's export template beside the program: the template buttons show only when it exists.
  QString TemplatePath() const;

 private:
  void logSwitch();
  void transferDone(bool closeDialog);
  void pickColor(int swatch);
  static void OpenFolder(const QString &folder);
  // Shows `file` selected in the desktop's file manager (org.freedesktop.FileManager1 on the
  // session bus); without one, or when the call fails, opens the folder holding it.
  static void ShowFile(const QString &file);

  OptionsForm *dialog_;
  QCheckBox *cbMultiUser_ = nullptr;
  bool portablePending_ = false;
  QPushButton *pbtnExport_, *pbtnImport_, *pbtnExpert_, *bExport_, *bImport_;
  std::unique_ptr<HiddenSetWindow> hidden_;
  QButtonGroup *corners_ = nullptr;
  ColorSwatch *swatches_[5] = {};
  BatteryPreview *preview_ = nullptr;
  QLabel *lp_ = nullptr;
  QLabel *lbProgress_ = nullptr;
  QPushButton *btnExeName_ = nullptr, *btnOpenLogsDir_ = nullptr;
};

}  // namespace qx::options
