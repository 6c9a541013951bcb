#pragma once
// TfrOpenURL: asks for a network address and appends it to the playlist (not started); an
// entry without "://" is dropped silently. Enter in the address box adds and closes, Esc in
// it closes; Esc elsewhere does nothing. The file-open windows keep one instance for the whole
// run and show it modally for every address command. Its first showing starts the process's
// proxy probe. GUI thread.
#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

class TfrOpenURL : public QDialog {
  Q_OBJECT
 public:
  // `add` appends an address to the playlist; `firstShow` runs at the first showing only.
  TfrOpenURL(QWidget *parent, std::function<void(const QString &)> add, std::function<void()> firstShow);

  QComboBox *cbbURL = nullptr;
  QPushButton *btnOk = nullptr, *btnCancel = nullptr;

  void OkClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  std::function<void(const QString &)> add_;
  std::function<void()> firstShow_;
};

// TfrmDrives: an empty form shown for the drives command, made anew each time.
class TfrmDrives : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDrives(QWidget *parent);
};
