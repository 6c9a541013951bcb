#pragma once
// TfrmWinSetings: the small settings window of the own open window: type size, bold type, six
// colours (background and text of the folder list, the file list and the panels), the top line,
// two ready-made schemes and an optional colour-code test field. Every change is applied to the
// open window at once and stored at once; only the top line a scheme sets is not stored. Made
// on first use by the open window and kept. GUI thread.
#include <QDialog>
#include <QList>

class CXMLPrefs;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TfrmOpenWin;

class TfrmWinSetings : public QDialog {
  Q_OBJECT
 public:
  // `currentFontSize` selects the size list's item once, at creation: 8, 10, 12, 14, 18 or 24;
  // any other selects "8" and becomes 8.
  TfrmWinSetings(TfrmOpenWin &openWin, CXMLPrefs *prefs, int &currentFontSize, QWidget *parent);

  // Before every showing: the swatches from the open window's colours, the boxes from the
  // settings.
  void Prepare();
  // A swatch (0 folder, 1 folder text, 2 file, 3 file text, 4 panel, 5 panel text) takes a
  // colour: applied to the open window and stored.
  void SetSwatch(int index, int colour);
  // Scheme 1 (the defaults) or 2 (plain, small type, no top line).
  void ApplyScheme(int scheme);
  void SetFontSizeIndex(int index);
  void SetBold(bool bold);
  void SetTopLine(bool shown);
  // The test field shows a colour as its decimal value and takes it as background.
  void SetTestColour(int colour);
  QString TestText() const;
  int SwatchColour(int index) const { return swatches_.value(index); }

 protected:
  void showEvent(QShowEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;

 private:
  void paintSwatch(int index);
  void applyTexts();

  TfrmOpenWin &openWin_;
  CXMLPrefs *prefs_;
  QList<int> swatches_ = {0, 0, 0, 0, 0, 0};
  QComboBox *cbOpenWinFontSize = nullptr;
  QCheckBox *cbBold = nullptr, *cbShowTopP = nullptr;
  QLineEdit *Etest = nullptr;
  QList<QToolButton *> swatchButtons_;
  QPushButton *btnColor1 = nullptr, *btnColor2 = nullptr, *btnClose = nullptr;
};
