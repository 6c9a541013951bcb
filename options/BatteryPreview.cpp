/*
 * Paints the battery picture and animates it. The setters and the timer's Step each paint a whole
 * frame into frame_ from the current colours, opacity and level, and paintEvent only copies that
 * frame. The timer runs between showEvent and hideEvent.
 */
#include "options/BatteryPreview.h"

#include "platform/Colors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qx::options {

QImage PaintBatteryPreview(const QSize &size, const BatteryColors &colors, int level, int trans) {
  auto color = [](int value) { return qx::platform::colorFromTColor(value); };
  // The battery is first painted opaque on its own image. Its rectangles overlap, so painting each
  // with opacity would let the border show through the back and the bar.
  QImage battery(size, QImage::Format_ARGB32);
  battery.fill(Qt::white);
  {
    QPainter p(&battery);
    // Rectangles as left, top, right (exclusive), bottom (exclusive).
    auto fill = [&p](int l, int t, int r, int b, const QColor &c) {
      if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), c);
    };
    // For 126 x 50 the body spans 10..116 by 10..40, H is 30, and the terminal spans 116..121 by
    // 20..30.
    const int L = 10, T = 10, R = size.width() - 10, B = size.height() - 10;
    const double H = B - T;
    fill(L, T, R, B, color(colors.border));
    // The terminal: a sixth of the height wide, a third of it high, centred on the right edge.
    fill(R, static_cast<int>(T + H / 2 - H / 6), static_cast<int>(R + H / 6), static_cast<int>(T + H / 2 + H / 6),
         color(colors.border));
    fill(L + 2, T + 2, R - 2, B - 2, color(colors.back));
    // At that size level 50 gives 11 + 103 * 50 / 100 = 62, and level 100 gives 114, the edge of
    // the back. Levels 0 to 2 end at 13, where the bar starts, so nothing is drawn.
    const int barRight = std::max(L + 3, L + 1 + (R - L - 3) * level / 100);
    // Low covers 0 to 33, middle 34 to 66, high 67 and up.
    const int bar = level < 34 ? colors.low : level < 67 ? colors.middle : colors.high;
    fill(L + 3, T + 3, barRight, B - 3, color(bar));
  }
  QImage out(size, QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  // 35 percent becomes 89.25, rounded to 89 of 255.
  p.setOpacity(std::min(255L, std::lround(std::clamp(trans, 0, 100) * 2.55)) / 255.0);
  p.drawImage(0, 0, battery);
  return out;
}

BatteryPreview::BatteryPreview(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pbBattery"));
  setFixedSize(126, 50);
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &BatteryPreview::Step);
}

void BatteryPreview::SetColors(const BatteryColors &colors) {
  colors_ = colors;
  frame_ = PaintBatteryPreview(size(), colors_, level_, trans_);
  update();
}

void BatteryPreview::SetTrans(int trans) {
  trans_ = trans;
  frame_ = PaintBatteryPreview(size(), colors_, level_, trans_);
  update();
}

void BatteryPreview::Step() {
  frame_ = PaintBatteryPreview(size(), colors_, level_, trans_);
  update();
  // Lowered after painting, so level 0 gets its own frame and a full run takes 101 steps.
  if (--level_ < 0) level_ = 100;
}

void BatteryPreview::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Needed only when a paint comes before any step or setter has made a frame.
  if (frame_.isNull()) frame_ = PaintBatteryPreview(size(), colors_, level_, trans_);
  p.drawImage(0, 0, frame_);
}

void BatteryPreview::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  level_ = 100;
  timer_.start();
}

void BatteryPreview::hideEvent(QHideEvent *event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace qx::options
