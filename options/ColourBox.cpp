/*
 * Mirrors one colour integer in a combo box. A row picked by the user goes through rowChosen to
 * SetColor, which stores the value, lets showValue find or make the matching row and emits
 * ColorChanged. The methods share a fixed row order: the standard colours at 0 to 15, then the
 * custom row once one has been needed, and the chooser last.
 */
#include "options/ColourBox.h"

#include "core/OptionsServices.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace P = qx::platform;

namespace qx::options {

namespace {

const char *const kStandard[] = {"clBlack", "clMaroon", "clGreen",   "clOlive", "clNavy", "clPurple",
                                 "clTeal",  "clGray",   "clSilver",  "clRed",   "clLime", "clYellow",
                                 "clBlue",  "clFuchsia", "clAqua",   "clWhite"};
constexpr int kStandardCount = int(sizeof(kStandard) / sizeof(kStandard[0]));

QIcon swatch(std::int32_t value) {
  QPixmap pm(16, 12);
  pm.fill(P::colorFromTColor(value));
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 15, 11);
  return QIcon(pm);
}

std::int32_t standardValue(int row) {
  std::int32_t v = 0;
  P::colorFromName(QString::fromLatin1(kStandard[row]), &v);
  return v;
}

}  // namespace

ColourBox::ColourBox(const QString &name, QWidget *parent) : QComboBox(parent) {
  setObjectName(name);
  filling_ = true;
  for (int i = 0; i < kStandardCount; ++i) addItem(swatch(standardValue(i)), QString::fromLatin1(kStandard[i]).mid(2));
  addItem(QStringLiteral("..."));
  filling_ = false;
  connect(this, &QComboBox::activated, this, &ColourBox::rowChosen);
  showValue();
}

// The chooser is addressed as the last row, which holds before and after the custom row is
// inserted in front of it.
void ColourBox::SetChooserText(const QString &text) { setItemText(count() - 1, text.isEmpty() ? QStringLiteral("...") : text); }

void ColourBox::SetColor(std::int32_t value) {
  value_ = value;
  showValue();
  Q_EMIT ColorChanged(value_);
}

void ColourBox::showValue() {
  filling_ = true;
  int row = -1;
  for (int i = 0; i < kStandardCount; ++i)
    if (standardValue(i) == value_) row = i;
  if (row < 0) {
    // The unsigned cast gives eight hex digits for negative values too: -1 reads $FFFFFFFF and
    // 0x123456 reads $00123456.
    const QString text = QStringLiteral("$%1").arg(quint32(value_), 8, 16, QLatin1Char('0')).toUpper();
    if (customRow_ < 0) {
      // The row goes in at 16, ahead of the chooser, which moves to 17; later custom colours reuse
      // it.
      customRow_ = kStandardCount;
      insertItem(customRow_, swatch(value_), text);
    } else {
      setItemIcon(customRow_, swatch(value_));
      setItemText(customRow_, text);
    }
    row = customRow_;
  }
  setCurrentIndex(row);
  filling_ = false;
}

void ColourBox::rowChosen(int row) {
  if (filling_) return;
  if (row == count() - 1) {
    // The chooser: only a user can answer it; unattended it changes nothing.
    std::int32_t chosen = value_;
    if (P::dialogs().interactive()) {
      QWidget *top = window();
      if (frConfig) frConfig->SetWindowTopMost(top, false);
      const QColor c = QColorDialog::getColor(P::colorFromTColor(value_), this);
      if (frConfig) frConfig->SetWindowTopMost(top, true);
      if (c.isValid()) chosen = P::tcolorFromColor(c);
    }
    // Also runs after a cancelled chooser: the unchanged value moves the selection off the chooser
    // row, and ColorChanged is still emitted.
    SetColor(chosen);
    return;
  }
  if (row == customRow_) return;
  if (row >= 0 && row < kStandardCount) SetColor(standardValue(row));
}

}  // namespace qx::options
