#pragma once
// TfrmCustomAR: edits the custom aspect ratio "Video.AspectRatioCustom" as two numbers and
// applies it to the loaded video while they are typed. Shown modally and freed after; OK, Enter
// and Escape close it applying and storing the ratio; closing it otherwise (the window's close
// button) changes nothing: the ratio the video had is put back and the setting is kept.
// GUI thread only.
#include <QDialog>
#include <functional>

class CXMLPrefs;
class QSpinBox;

// The two numbers of "X:Y" (both trimmed, split at the first ':'); 0 for a side that is no
// number.
std::pair<int, int> ParseAspectText(const QString &text);

class TfrmCustomAR : public QDialog {
 public:
  // `apply(x, y)` sends the ratio to the loaded video's model (it does nothing without one);
  // `restore()` gives the model back the ratio it had before the window opened.
  TfrmCustomAR(QWidget *parent, CXMLPrefs &prefs, std::function<void(int, int)> apply,
               std::function<void()> restore = {});

  QSpinBox *Horizontal() const { return udHoriz_; }
  QSpinBox *Vertical() const { return udVert_; }

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void applyNow();

  CXMLPrefs &prefs_;
  std::function<void(int, int)> apply_;
  std::function<void()> restore_;
  QSpinBox *udHoriz_, *udVert_;
  bool ready_ = false;
};
