#pragma once
// TfrmSaveThumbs: the options of a thumbnail sheet (quality, width, rows, columns, open the
// folder afterwards) with a sketch of the sheet's grid. "OK" stores them in the settings and
// sets Accepted; "Close" leaves them. Made on first use by the main window, kept until a sheet
// was saved. GUI thread only.
#include <QDialog>

class CXMLPrefs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;

// The number a box holds; `fallback` when it holds none (empty, letters, out of int range).
int NumberOrDefault(const QString &text, int fallback);

class TfrmSaveThumbs : public QDialog {
 public:
  TfrmSaveThumbs(QWidget *parent, CXMLPrefs &prefs);

  bool Accepted = false;

  void btnOKClick();
  void btnCloseClick();
  // The quality number's colour follows its value (30 and 60 keep the colour it had).
  void tbQualityChange();
  QLabel *QualityLabel() const { return lblQ_; }
  QLineEdit *WidthEdit() const { return edtWidth_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void paintPreview();

  CXMLPrefs &prefs_;
  QWidget *pbPreview_;
  QSlider *tbQuality_;
  QLabel *lblQ_;
  QLineEdit *edtWidth_;
  QSpinBox *udRows_, *udCols_;
  QCheckBox *cbOpenFolder_;
};
