#pragma once
// The button dialog: a button's picture area, command link, parent (container or panel),
// position and size. The size follows the area (states one under another, 1 pixel apart)
// and a latching command (two columns). It stays open after adding, so each OK adds one more.
#include "skineditor/PropDialogBase.h"

class QMenu;

namespace qx::skineditor {

class TFormPropGfxBtn : public PropDialogBase {
  Q_OBJECT
 public:
  TFormPropGfxBtn(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  void UpdateLang() override;
  void FormShow() override;

  AreaPicker pic;  // cbIDFile, cbIDArea, imBG, btChangeArea
  QComboBox *cbLink = nullptr, *cbIDParent = nullptr;
  QPushButton *btSelLink = nullptr;
  QLabel *lbType = nullptr, *lbImWidth = nullptr, *lbImHeight = nullptr;
  QLineEdit *sePosX = nullptr, *sePosY = nullptr, *seWidth = nullptr, *seHeight = nullptr;
  QMenu *linkMenu = nullptr;
  int ImageWidth = 0, ImageHeight = 0;

  void cbIDAreaChange();
  void cbLinkChange();
  // Chooses the command whose text equals `caption` (without letter case).
  void LinkMenuItemClick(const QString &caption);

 protected:
  Kind kind() const override { return KindGfxBtn; }
  std::vector<Check> checks() override;
  void writeRecord(SlotRef slot) override;
  bool closesAfterAdd() const override { return false; }
  QWidget *firstField() const override { return pic.file; }

 private:
  void showType(int link);
  QLabel *lbInputImage, *lbIDImage, *lbIDArea, *lbSizeImage, *lbLink, *lbTypeName, *lbLocation, *lbPos,
      *lbLeft, *lbTop, *lbSizeBtn, *lbWidth, *lbHeight;
};

}  // namespace qx::skineditor
