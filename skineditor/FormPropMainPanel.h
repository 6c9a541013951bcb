#pragma once
// The container dialog: adds and edits the skin's containers (the fixed regions of the
// player's windows that carry a background area with a split point and hold the controls).
// Under the About window's root the id is fixed to "WndAbout"; elsewhere "WndAbout" is refused.
// The window border ("WndBorder") is drawn, by the player and the preview alike, cut at fixed
// bands (skin/BorderFrame.h); the dialog shows those bands and says that its split is unused.
#include "skineditor/PropDialogBase.h"

namespace qx::skineditor {

class TFormPropMainPanel : public PropDialogBase {
  Q_OBJECT
 public:
  TFormPropMainPanel(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  void UpdateLang() override;
  void FormShow() override;

  AreaPicker bg;  // cbIDFile, cbIDArea, imBG
  QComboBox *cbIDPanel = nullptr;
  QLineEdit *seWidth = nullptr, *seHeight = nullptr, *seSplitX = nullptr, *seSplitY = nullptr;

  void cbIDPanelChange();
  void cbIDAreaChange();
  // Redraws the area with the split lines over it; for the window border, whose picture the
  // player cuts at fixed bands, those bands (blue) with a note saying so.
  void seSplitChange();
  QLabel *lbBorderNote = nullptr;

 protected:
  Kind kind() const override { return KindCtlDef; }
  std::vector<Check> checks() override;
  void writeRecord(SlotRef slot) override;
  QWidget *firstField() const override { return bg.file; }

 private:
  QLabel *lbIDImage, *lbIDArea, *lbImBg, *lbWidth, *lbHeight, *lbSizeCont, *lbSplit, *lbContID;
};

}  // namespace qx::skineditor
