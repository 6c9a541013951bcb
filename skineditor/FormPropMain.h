#pragma once
// The size dialog of the player's main window (the skin's WNDDEF "Main"): width and height,
// both checked before either is applied; OK writes the record, resizes the preview window
// and marks the skin modified; Cancel changes nothing. The size is capped at a 4K screen
// (3840 x 2160): a larger window is of no use and makes every preview rebuild crawl.
// Created once by the main window; modal; GUI thread only.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::skineditor {

class SkinModel;
class TLng;

class TFormPropMain : public QDialog {
  Q_OBJECT
 public:
  TFormPropMain(SkinModel &model, const TLng &lng, QWidget *parent);
  // Resizes the preview main window to the new size.
  std::function<void(int w, int h)> applySize;
  QLineEdit *leWidth = nullptr, *leHeight = nullptr;
  QPushButton *btOk = nullptr, *btCancel = nullptr;
  static constexpr int kMaxWidth = 3840, kMaxHeight = 2160;
  // The text of the last refusal (empty when OK went through).
  QString lastHint;
  void UpdateLang();
  // Shows the record's size in the edits.
  void FormShow();
  // False (and the dialog stays open, the record unchanged, a balloon at the field saying
  // what is allowed) when a value is not a whole number from 1 to the cap.
  bool btOkClick();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  SkinModel &m_model;
  const TLng &m_lng;
  QLabel *lbTitle = nullptr, *lbWidth = nullptr, *lbHeight = nullptr;
};

}  // namespace qx::skineditor
