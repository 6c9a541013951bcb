#pragma once
// The font dialog: adds a bitmap font (a picture area cut into glyphs plus the characters
// they stand for) or changes one. Before anything is stored the glyphs are cut, and a font
// whose area yields fewer glyphs than characters is refused with the cutting's message.
// Created once by the main window and reused; modal; GUI thread only.
//
// Entry point for other dialogs: TFormFont::openFont(main, mode) with mode 0 (add under the
// fonts root) or 1 (edit the font of the selected tree node); true when stored.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::skineditor {

class TFormMain;

class TFormFont : public QDialog {
  Q_OBJECT
 public:
  TFormFont(TFormMain &main, QWidget *parent);
  static bool openFont(TFormMain &main, int mode);

  int mode = 0;  // 0 add, 1 edit the selected node's font
  void UpdateLang();
  void FormShow();
  void chooseImage(const QString &id);
  void chooseArea(const QString &id);
  // Checks, cuts the glyphs and stores; false when refused (the dialog stays open).
  bool btOkClick();
  QString lastHint;  // the last check message, "" when none

  QComboBox *cbIDFile = nullptr, *cbIDArea = nullptr;
  QLineEdit *leCharSet = nullptr, *leIDfont = nullptr;
  QLabel *imFont = nullptr;
  QPushButton *btOk = nullptr, *btCancel = nullptr;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void showArea();
  TFormMain &m_main;
  QLabel *lbIDImage = nullptr, *lbIDArea = nullptr, *lbCharSet = nullptr, *lbIDFont = nullptr;
};

}  // namespace qx::skineditor
