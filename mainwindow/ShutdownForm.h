#pragma once
// TfrShutdown: the 30-second countdown before the computer is powered off. It shows 30 when
// it opens, counts down once a second and calls `shutDown` on the tick after it showed 0;
// "Shutdown now!" (the default button) sets the count to 0, so the next tick acts; Cancel,
// Escape or closing the window calls `cancelled` instead. Made for one countdown and deleted
// when it closes. GUI thread.
#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

class TfrShutdown : public QDialog {
 public:
  TfrShutdown(std::function<void()> shutDown, std::function<void()> cancelled, QWidget *parent = nullptr);

  int Seconds() const { return seconds_; }
  // One second of the countdown.
  void TimerTimer();
  void bbShutdownClick() { seconds_ = 0; }

 protected:
  void reject() override;

 private:
  void setTexts();

  std::function<void()> shutDown_, cancelled_;
  QLabel *lbShutdown_ = nullptr;
  QPushButton *bbShutdown_ = nullptr, *btCancel_ = nullptr;
  QTimer timer_;
  int seconds_ = 30;
  bool done_ = false;
};
