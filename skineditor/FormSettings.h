#pragma once
// The editor's settings dialog: preview-area colour, window placement, recent-file count,
// language (applied at once, Cancel brings the old one back), skin-archive association,
// outside picture editor, player path, and the preview film's title, length and bookmarks.
// OK stores into the main window's settings record and makes or removes the association.
// Created once by the main window, shown modeless; GUI thread only.
#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qx::skineditor {

class TFormMain;

class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSettings(TFormMain &main);
  void UpdateLang();
  void FormShow();
  void cbLangChange();
  void btDefaultClick();
  void btOkClick();
  void btCancelClick();

  QPushButton *ShapeFaceColor = nullptr, *btSelectEditor = nullptr, *btSelectQX = nullptr, *btOk = nullptr,
              *btCancel = nullptr, *btDefault = nullptr;
  QCheckBox *cbSavePos = nullptr, *cbAssociationQXS = nullptr, *cbAssociationQXZ = nullptr,
            *cbRandBookmark = nullptr;
  QSpinBox *seLastFiles = nullptr, *seHour = nullptr, *seMin = nullptr, *seSec = nullptr;
  QComboBox *cbLang = nullptr;
  QLineEdit *leEditorName = nullptr, *edtQXPath = nullptr, *leCaption = nullptr;
  QColor faceColor;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  // Esc is Cancel: the trial language and preview colour go back.
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void setFace(const QColor &c);
  TFormMain &m_main;
  int m_langIndex = 0;
  bool m_ok = false;
  QLabel *lbFaceColor, *lbNumLastFiles, *lbLang, *lbEditor, *lbSkin, *lbPicEditor, *lblQX, *lbSkinCaption,
      *lbDuration, *lbHour, *lbMin, *lbSec;
};

}  // namespace qx::skineditor
