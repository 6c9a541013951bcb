#pragma once
// TfrAlert: the modal message window of the application core's alerts. It sizes itself to its
// text (label width + 80, label height + 120), closes on "OK", Enter or Escape, and when a
// restart of the player was requested, "OK" (not Escape) ends the program so that it starts
// again. Made for one message and freed after it. GUI thread only.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TfrAlert : public QDialog {
 public:
  // `restartRequested` tells whether a restart is pending; `appExit` ends the program.
  TfrAlert(QWidget *parent, std::function<bool()> restartRequested, std::function<void()> appExit);

  void SetText(const QString &text);
  QLabel *Label() const { return lbText_; }

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  QLabel *imSign_, *lbText_;
  QPushButton *bbOk_;
  std::function<bool()> restartRequested_;
  std::function<void()> appExit_;
};
