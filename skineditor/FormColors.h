#pragma once
// The colour-set dialog: one of the skin's six colour sets (a column of pixels of the picture
// "Color") as a column of cells. A click opens a colour chooser; a one-colour buffer can be
// filled from a cell and pasted into another (right-click menu, or Alt+click / Ctrl+click),
// typed as R, G, B or as hexadecimal RRGGBB. Every change goes into the picture at once and
// the preview follows; only OK keeps it: Cancel or closing puts the picture back byte for
// byte. Created once by the main window; modeless; GUI thread only.
//
// Entry point: TFormColors::openSet(main, set) shows the dialog on set 0-5 (PL, Menu, FOD_TV,
// SOD_TV, QXCaption, OSD); nothing happens while it is already showing.
#include <QDialog>
#include <QImage>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qx::skineditor {

class TFormMain;

class TFormColors : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRows = 18;
  TFormColors(TFormMain &main, QWidget *parent);
  static bool openSet(TFormMain &main, int set);

  int mode = 0;  // the set, 0-5, set before the dialog is shown
  // The colour chooser (Qt's by default); an invalid colour means cancelled.
  std::function<QColor(const QColor &initial, QWidget *parent)> chooseColor;

  void UpdateLang();
  void FormShow();
  int rows() const { return m_rows; }
  QColor cellColor(int row) const;
  QColor buffer() const { return m_buffer; }
  // A press on cell `row`: Alt copies into the buffer, Ctrl pastes from it, else the chooser.
  void cellPressed(int row, Qt::KeyboardModifiers mods);
  void copyToBuffer(int row);
  void pasteFromBuffer(int row);
  void setBufferFromHex(const QString &text);
  void btCopyColorsClick();
  void btDefaultColorClick();
  void btOkClick();
  void btCancelClick();

  std::array<QLabel *, kRows> Cells{}, CellLabels{};
  QLabel *ShapeBuffer = nullptr;
  QSpinBox *seRed = nullptr, *seGreen = nullptr, *seBlue = nullptr;
  QLineEdit *EditBuffer = nullptr;
  QPushButton *btCopyColors = nullptr, *btDefaultColor = nullptr, *btOk = nullptr, *btCancel = nullptr;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  static const char *setId(int set);
  void setBuffer(const QColor &c);
  void setCell(int row, const QColor &c, bool intoPicture);
  // Writes one colour into the picture "Color" at row `row` of the set `set`.
  bool writePixel(int set, int row, const QColor &c);
  void restore();
  void follow();

  TFormMain &m_main;
  QImage m_backup;  // the whole picture "Color" when the dialog opened
  int m_image = -1, m_area = -1, m_rows = 0;
  bool m_accepted = false, m_armed = false;
  QColor m_buffer{0, 0, 0};
  QLabel *lbBuffer = nullptr;
};

}  // namespace qx::skineditor
