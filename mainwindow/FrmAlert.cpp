// The alert window: a warning sign, the text and "OK".
#include "mainwindow/FrmAlert.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

TfrAlert::TfrAlert(QWidget *parent, std::function<bool()> restartRequested, std::function<void()> appExit)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      restartRequested_(std::move(restartRequested)),
      appExit_(std::move(appExit)) {
  setObjectName(QStringLiteral("frAlert"));
  setWindowTitle(QStringLiteral("Velvane message"));
  imSign_ = new QLabel(this);
  imSign_->setObjectName(QStringLiteral("imSign"));
  imSign_->setGeometry(12, 12, 37, 37);
  imSign_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(37, 37));
  lbText_ = new QLabel(this);
  lbText_->setObjectName(QStringLiteral("lbText"));
  lbText_->setTextFormat(Qt::PlainText);
  lbText_->move(56, 20);
  bbOk_ = new QPushButton(QStringLiteral("OK"), this);
  bbOk_->setObjectName(QStringLiteral("bbOk"));
  bbOk_->setDefault(true);
  bbOk_->resize(75, 25);
  connect(bbOk_, &QPushButton::clicked, this, [this] {
    if (restartRequested_ && restartRequested_() && appExit_) appExit_();
    accept();
  });
  SetText(QString());
}

void TfrAlert::SetText(const QString &text) {
  lbText_->setWordWrap(false);
  lbText_->setText(text);
  lbText_->adjustSize();
  // A line wider than the screen leaves room for is wrapped at words, so the window fits.
  const QScreen *at = parentWidget() ? parentWidget()->screen() : screen();
  const int most = at ? at->availableGeometry().width() * 3 / 4 - 80 : 0;
  if (most > 0 && lbText_->width() > most) {
    lbText_->setWordWrap(true);
    lbText_->resize(most, lbText_->heightForWidth(most));
  }
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize outer(lbText_->width() + 80, lbText_->height() + 120);
  // The outer size is given; the client is what the frame leaves of it.
  setFixedSize(outer - frame);
  bbOk_->move((width() - bbOk_->width()) / 2, height() - 36);
}

void TfrAlert::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape closes without the restart's exit.
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrAlert::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (QWidget *owner = parentWidget()) {
    QRect r = geometry();
    r.moveCenter(owner->window()->geometry().center());
    move(r.topLeft());
  }
  bbOk_->setFocus();
}
