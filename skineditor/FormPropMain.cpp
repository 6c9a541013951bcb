/*
 * Carries the main window's size from the model to two text fields and back. Each showing reloads
 * the fields, so text left from a cancelled visit does not return. btOkClick parses and tests both
 * values, and only then writes the model, calls applySize and closes the dialog. Cancel therefore
 * has nothing to undo.
 */
#include "skineditor/FormPropMain.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "skineditor/DialogBalloon.h"
#include "skineditor/Lng.h"
#include "skineditor/SkinModel.h"

namespace qx::skineditor {

// The fields take six characters, enough for any 16-bit number with its sign, such as -32768. The
// labels and buttons get their texts from UpdateLang, so it runs after all of them exist.
TFormPropMain::TFormPropMain(SkinModel &model, const TLng &lng, QWidget *parent)
    : QDialog(parent), m_model(model), m_lng(lng) {
  setObjectName(QStringLiteral("FormPropMain"));
  auto *g = new QGridLayout(this);
  lbTitle = new QLabel(this);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  lbWidth = new QLabel(this);
  lbHeight = new QLabel(this);
  leWidth = new QLineEdit(this);
  leWidth->setObjectName(QStringLiteral("leWidth"));
  leHeight = new QLineEdit(this);
  leHeight->setObjectName(QStringLiteral("leHeight"));
  // Any text may be typed; OK checks it and says what is wrong.
  for (QLineEdit *e : {leWidth, leHeight}) e->setMaxLength(6);
  btOk = new QPushButton(this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  g->addWidget(lbTitle, 0, 0, 1, 2);
  g->addWidget(lbWidth, 1, 0);
  g->addWidget(leWidth, 1, 1);
  g->addWidget(lbHeight, 2, 0);
  g->addWidget(leHeight, 2, 1);
  g->addWidget(btOk, 3, 0);
  g->addWidget(btCancel, 3, 1);
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateLang();
}

void TFormPropMain::UpdateLang() {
  setWindowTitle(m_lng.get("FormPropMain"));
  lbTitle->setText(m_lng.get("FormPropMain.Title"));
  lbWidth->setText(m_lng.get("Common.Width"));
  lbHeight->setText(m_lng.get("Common.Height"));
  btOk->setText(m_lng.get("Common.Ok"));
  btCancel->setText(m_lng.get("Common.Cancel"));
}

void TFormPropMain::FormShow() {
  leWidth->setText(QString::number(m_model.WndDefMain.Width));
  leHeight->setText(QString::number(m_model.WndDefMain.Height));
}

void TFormPropMain::showEvent(QShowEvent *e) {
  FormShow();
  QDialog::showEvent(e);
}

bool TFormPropMain::btOkClick() {
  bool okW = false, okH = false;
  // Spaces around a number are accepted. Empty text, a fraction or letters clear the flag, and the
  // value is then refused whatever toInt returned.
  const int w = leWidth->text().trimmed().toInt(&okW), h = leHeight->text().trimmed().toInt(&okH);
  // Both values are checked first, so a bad height never leaves a new width behind.
  lastHint.clear();
  QLineEdit *bad = nullptr;
  // A width of 3840 passes and 3841 is refused. If both values are bad, only the width is
  // reported.
  if (!okW || w < 1 || w > kMaxWidth) {
    bad = leWidth;
    lastHint = m_lng.get("BH.BadMainWidth").arg(kMaxWidth);
  } else if (!okH || h < 1 || h > kMaxHeight) {
    bad = leHeight;
    lastHint = m_lng.get("BH.BadMainHeight").arg(kMaxHeight);
  }
  if (bad) {
    showBalloon(bad, m_lng.get("BH.WrongParam"), lastHint);
    bad->selectAll();
    return false;
  }
  // The caps are far below 32767, so the narrowing cannot change a tested value.
  m_model.WndDefMain.Width = int16_t(w);
  m_model.WndDefMain.Height = int16_t(h);
  // The callback is optional, and calling an empty std::function would throw.
  if (applySize) applySize(w, h);
  m_model.SkinModified = true;
  accept();
  return true;
}

}  // namespace qx::skineditor
