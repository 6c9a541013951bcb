#pragma once
// The panel dialog: a panel's background area, size, container, position and the name by
// which the editor lists it (the package stores none). Only containers are offered as its
// parent, since the package keeps panels only inside containers. A name that another panel
// or a container already has is warned about: parent lists would find the other one.
#include "skineditor/PropDialogBase.h"

namespace qx::skineditor {

class TFormPropPanel : public PropDialogBase {
  Q_OBJECT
 public:
  TFormPropPanel(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  void UpdateLang() override;
  void FormShow() override;

  AreaPicker bg;  // cbIDFile, cbIDArea, imBG
  QComboBox *cbIDParent = nullptr;
  QLineEdit *seWidth = nullptr, *seHeight = nullptr, *sePosX = nullptr, *sePosY = nullptr, *EditIDPanel = nullptr;

 protected:
  Kind kind() const override { return KindPanel; }
  std::vector<Check> checks() override;
  void writeRecord(SlotRef slot) override;
  void afterApply(SlotRef slot) override;
  QWidget *firstField() const override { return bg.file; }

 private:
  QLabel *lbImBg, *lbIDImage, *lbIDArea, *lbSizePanel, *lbWidth, *lbHeight, *lbLocation, *lbPos, *lbPanelID;
};

}  // namespace qx::skineditor
