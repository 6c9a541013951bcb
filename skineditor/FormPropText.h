#pragma once
// The text dialog: a text field's text (with the preview's tags), container or panel,
// position, size and font: a skin bitmap font, or a system font (name, size, vertical offset,
// boldness) with a background area and split point. A text has a system font exactly when it
// has a background area. A live preview, repainted ten times a second, shows running tags.
#include "skineditor/PropDialogBase.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QRadioButton;
class QTimer;

namespace qx::skineditor {

class TFormPropText : public PropDialogBase {
  Q_OBJECT
 public:
  TFormPropText(SkinModel &model, const TLng &lng, DialogHost &host, QWidget *parent);
  void UpdateLang() override;
  void FormShow() override;

  QLineEdit *EditText = nullptr, *seLeft = nullptr, *seTop = nullptr, *seWidth = nullptr, *seHeight = nullptr,
            *edtFontSz = nullptr, *edtTopDelta = nullptr, *seSplitX = nullptr, *seSplitY = nullptr;
  QComboBox *cbIDParent = nullptr, *cbFontName = nullptr;
  QGroupBox *rgFont = nullptr;
  QRadioButton *rgFont0 = nullptr, *rgFont1 = nullptr;
  QCheckBox *cbFontBold = nullptr;
  QLabel *lbFontHeight = nullptr;
  QWidget *pnSys = nullptr;
  QFrame *pnPrew = nullptr;
  AreaPicker bg;  // cbBgIDFile, cbBgIDArea
  TOptiText *Preview = nullptr;
  QTimer *Timer = nullptr;

  // 0 drawn font, 1 system font, -1 none chosen.
  int fontKind() const;
  void rgFontClick(int item);
  void cbFontNameChange();
  void seSizeChange();

 protected:
  Kind kind() const override { return KindText; }
  std::vector<Check> checks() override;
  void writeRecord(SlotRef slot) override;
  QWidget *firstField() const override { return EditText; }

 private:
  void applySystemFontFields();
  QButtonGroup *m_kinds = nullptr;
  QLabel *lbText, *lbLocation, *lbPos, *lbLeft, *lbTop, *lbSizeBtn, *lbWidth, *lbHeight, *lbFontName, *lblTopDelta,
      *lbImBG, *lbIDImage, *lbIDArea, *lbSplit, *lbPreview;
};

}  // namespace qx::skineditor
