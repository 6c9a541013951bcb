/*
 * Counts down once a second and ends in one of two callbacks: shutDown_ when the count runs out,
 * cancelled_ when the dialog is rejected first. done_ records that the matter is settled, so a
 * finished countdown and a cancel do not both take effect.
 */
#include "mainwindow/ShutdownForm.h"

#include "core/LanguageManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrShutdown::TfrShutdown(std::function<void()> shutDown, std::function<void()> cancelled, QWidget *parent)
    : QDialog(parent), shutDown_(std::move(shutDown)), cancelled_(std::move(cancelled)) {
  setObjectName(QStringLiteral("frShutdown"));
  // The dialog deletes itself once closed, so it must be made with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setFixedSize(380, 112);
  auto *image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(37, 37));
  lbShutdown_ = new QLabel(this);
  lbShutdown_->setObjectName(QStringLiteral("lbShutdown"));
  lbShutdown_->setWordWrap(true);
  QFont f = lbShutdown_->font();
  f.setPixelSize(13);
  lbShutdown_->setFont(f);
  bbShutdown_ = new QPushButton(this);
  bbShutdown_->setObjectName(QStringLiteral("bbShutdown"));
  bbShutdown_->setDefault(true);
  btCancel_ = new QPushButton(this);
  btCancel_->setObjectName(QStringLiteral("btCancel"));
  connect(bbShutdown_, &QPushButton::clicked, this, [this] { bbShutdownClick(); });
  connect(btCancel_, &QPushButton::clicked, this, &TfrShutdown::reject);

  auto *top = new QHBoxLayout;
  top->addWidget(image, 0, Qt::AlignTop);
  top->addWidget(lbShutdown_, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bbShutdown_);
  buttons->addWidget(btCancel_);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);
  setTexts();
  bbShutdown_->setFocus();

  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TfrShutdown::TimerTimer);
  timer_.start();
}

void TfrShutdown::setTexts() {
  setWindowTitle(Translate("Scheduler.PowerOff.Mode.0"));
  bbShutdown_->setText(Translate("Shutdown.Shutdown"));
  lbShutdown_->setText(Translate("Shutdown.Warning").arg(seconds_));
  btCancel_->setText(Translate("Common.Cancel"));
}

void TfrShutdown::TimerTimer() {
  if (done_) return;
  if (seconds_ > 0) {
    // With 2 left, two ticks show 1 and 0 and the third one acts, so zero stays in view for a
    // second.
    --seconds_;
    setTexts();
    raise();
    activateWindow();
    return;
  }
  timer_.stop();
  // Set before close(), which in QDialog goes through reject(); otherwise that would call
  // cancelled_ after the shutdown.
  done_ = true;
  if (shutDown_) shutDown_();
  close();
}

// The Cancel button, Escape and the title bar's close button end here.
void TfrShutdown::reject() {
  if (!done_) {
    done_ = true;
    timer_.stop();
    if (cancelled_) cancelled_();
  }
  QDialog::reject();
}
