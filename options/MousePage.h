#pragma once
// MousePage ("CPMouse"): page 1 of the options dialog. What the mouse buttons, the extra
// buttons and the wheel (alone and with modifier keys) do, when the cursor hides, how the
// panels react to hovering (tab tsMain and the wheel tab), and the screen areas of the video
// window: edge strips that adjust a value by dragging or turning the wheel, the corners, the
// bottom seek strip, their sizes and the frames that show them (tab tsArea). Plain controls are
// one table of the page kit; the swatches, radio choices and enabling rules are the page's own.
// The main window re-reads every key on OK (ApplySettings). Never asks for a restart.
#include "options/ColorSwatch.h"
#include "options/OptionsPage.h"

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QTabWidget;

namespace qx::options {

class OptionsForm;

class MousePage : public OptionsPage {
  Q_OBJECT
 public:
  MousePage(CXMLPrefs *prefs, OptionsForm *dialog);
  ~MousePage() override;

  void LoadSettings() override;
  void TranslateTexts() override;
  bool ApplyChanges(QString *error) override;
  void LoadExpertMode() override;
  QStringList WrittenKeys() const override;

  // Enables every control of the areas tab but the master switch.
  void EnableAreaControls(bool on);
  // Runs the colour choice of a swatch ("sColorArea" / "sColorZonaArea").
  void ChooseColor(ColorSwatch *swatch);

 private:
  void applyRules();
  void addAreasTab();
  QWidget *addAreaControl(const ControlDef &def, QBoxLayout *layout);
  QHBoxLayout *areaSeekAndSizeRow();
  void addAreaFrameGroup(QBoxLayout *area);
  QGridLayout *areaHintsGrid();
  QHBoxLayout *areaLooksRow();
  void addWheelTab(QWidget *tab);

  OptionsForm *dialog_;
  QTabWidget *tabs_ = nullptr;
  ColorSwatch *sColorArea_ = nullptr;
  ColorSwatch *sColorZonaArea_ = nullptr;
  QComboBox *cbStyleArea_ = nullptr;
  QComboBox *cbStyleZonaArea_ = nullptr;
  QButtonGroup *bottom_ = nullptr;  // 0 frame by frame, 1 ten minutes
  QButtonGroup *shema_ = nullptr;   // 0 ordinary jumps, 1 big jumps
  QVector<QWidget *> areaControls_;
};

}  // namespace qx::options
