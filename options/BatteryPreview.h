#pragma once
// BatteryPreview ("pbBattery"): the System page's live picture of the battery indicator. While
// shown it draws a battery whose level runs down by one every 50 ms and starts full again
// after 0, in the page's five colours and opacity; hidden, it stops. GUI thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace qx::options {

// The indicator's colours as settings colour values (red in the low byte).
struct BatteryColors {
  int border = 64, back = 12632256, low = 4227327, middle = 8454143, high = 4441912;
};

// One frame of the preview: a white picture of `size` with the battery (inset by 10 pixels,
// a terminal on its right) at `level` percent, blended onto white with opacity `trans`
// percent (10..100; 2.55 per percent, at most 255).
QImage PaintBatteryPreview(const QSize &size, const BatteryColors &colors, int level, int trans);

class BatteryPreview : public QWidget {
  Q_OBJECT
 public:
  explicit BatteryPreview(QWidget *parent = nullptr);

  void SetColors(const BatteryColors &colors);
  void SetTrans(int trans);
  int Level() const { return level_; }
  bool Running() const { return timer_.isActive(); }
  // One timer step: draws the current level, then lowers it (below 0: full again).
  void Step();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  BatteryColors colors_;
  int trans_ = 35;
  int level_ = 100;
  QImage frame_;
  QTimer timer_;
};

}  // namespace qx::options
