/*
 * Builds the address dialog in code and brings its ways of confirming together in OkClick: the OK
 * button, and Enter in the address box by way of the event filter. OkClick passes the trimmed text
 * to the add callback and closes with accept; Cancel and Esc in the box go through reject and add
 * nothing. The second class is a fixed-size form without controls.
 */
#include "openwindows/OpenURLDialog.h"

#include "core/LanguageManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrOpenURL::TfrOpenURL(QWidget *parent, std::function<void(const QString &)> add, std::function<void()> firstShow)
    : QDialog(parent), add_(std::move(add)), firstShow_(std::move(firstShow)) {
  setObjectName(QStringLiteral("frOpenURL"));
  setWindowTitle(Translate("OpenURL.Caption"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(454, 100);
  auto *v = new QVBoxLayout(this);
  cbbURL = new QComboBox(this);
  cbbURL->setObjectName(QStringLiteral("cbbURL"));
  cbbURL->setEditable(true);
  cbbURL->setInsertPolicy(QComboBox::NoInsert);
  v->addWidget(cbbURL);
  auto *h = new QHBoxLayout;
  h->addStretch();
  btnOk = new QPushButton(Translate("OpenURL.Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(Translate("OpenURL.Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With auto-default off the dialog picks neither button for Enter on its own, so keyPressEvent
  // and the event filter decide what that key does.
  for (QPushButton *b : {btnOk, btnCancel}) {
    b->setAutoDefault(false);
    h->addWidget(b);
  }
  v->addLayout(h);
  connect(btnOk, &QPushButton::clicked, this, &TfrOpenURL::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  cbbURL->installEventFilter(this);
  // An editable combo box takes its typing in an inner line edit, so the filter has to sit on
  // both.
  if (cbbURL->lineEdit()) cbbURL->lineEdit()->installEventFilter(this);
}

void TfrOpenURL::OkClick() {
  const QString text = cbbURL->currentText().trimmed();
  if (text.contains(QStringLiteral("://")) && add_) add_(text);
  accept();
}

void TfrOpenURL::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  cbbURL->setFocus();
  // The callback is moved out and the member emptied before the call, so a showing that happens
  // while it runs cannot start it again.
  if (firstShow_) {
    auto run = std::move(firstShow_);
    firstShow_ = nullptr;
    run();
  }
}

void TfrOpenURL::keyPressEvent(QKeyEvent *e) {
  // Esc outside the address box does nothing; Enter is left to the focused button.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // If the focus is on something other than a button, Enter is still accepted and does nothing
    // here.
    if (QPushButton *b = qobject_cast<QPushButton *>(focusWidget())) b->click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TfrOpenURL::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::KeyPress && (watched == cbbURL || watched == cbbURL->lineEdit())) {
    const int k = static_cast<QKeyEvent *>(e)->key();
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      OkClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

TfrmDrives::TfrmDrives(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDrives"));
  setWindowTitle(QStringLiteral("frmDrives"));
  setFixedSize(325, 398);
}
