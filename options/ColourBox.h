#pragma once
// ColourBox: a drop-down of colours for the options pages. It lists the sixteen standard colours
// of the colour table by name, one row for a colour of its own (shown as "$00BBGGRR") when the
// value is none of them, and a last row that opens the colour chooser (only while the dialogs
// are shown to a user). Values are colour integers with red in the low byte.
//
// ColorChanged is emitted for every change, by the user or by SetColor. GUI thread.
#include <QComboBox>

#include <cstdint>

namespace qx::options {

class ColourBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ColourBox(const QString &name, QWidget *parent = nullptr);

  void SetColor(std::int32_t value);
  std::int32_t Color() const { return value_; }
  // The caption of the chooser row (translated by the page).
  void SetChooserText(const QString &text);

 Q_SIGNALS:
  void ColorChanged(std::int32_t value);

 private:
  void rowChosen(int row);
  void showValue();

  std::int32_t value_ = 0;
  int customRow_ = -1;  // the row of a colour of its own, -1 when none
  bool filling_ = false;
};

}  // namespace qx::options
