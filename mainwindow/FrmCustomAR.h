#pragma once
// TfrmCustomAR: edits the custom aspect ratio "Video.AspectRatioCustom" as two numbers and
// applies it to the loaded video while they are typed. Shown modally and freed after; Enter
// and Escape both close it, and closing stores the ratio. GUI thread only.
#include <QDialog>
#include <functional>

class CXMLPrefs;
class QSpinBox;

// The two numbers of "X:Y" (both trimmed, split at the first ':'); 0 for a side that is no
// number.
std::pair<int, int> ParseAspectText(const QString &text);

class TfrmCustomAR : public QDialog {
 public:
  // `apply(x, y)` sends the ratio to the loaded video's model (it does nothing without one).
  TfrmCustomAR(QWidget *parent, CXMLPrefs &prefs, std::function<void(int, int)> apply);

  QSpinBox *Horizontal() const { return udHoriz_; }
  QSpinBox *Vertical() const { return udVert_; }

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void applyNow();

  CXMLPrefs &prefs_;
  std::function<void(int, int)> apply_;
  QSpinBox *udHoriz_, *udVert_;
  bool ready_ = false;
};
