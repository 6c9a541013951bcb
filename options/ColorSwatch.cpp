/*
 * Draws one settings colour as a small fixed-size shape and reports a left press on it. The
 * setters store a value and schedule a repaint, so paintEvent works from the current colour, style
 * and enabled state; the line style counts for the frame shape only.
 */
#include "options/ColorSwatch.h"

#include "platform/Colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace qx::options {

// --- ColorSwatch ---------------------------------------------------------------------------

ColorSwatch::ColorSwatch(const QString &name, Shape shape, QWidget *parent) : QWidget(parent), shape_(shape) {
  setObjectName(name);
  setFixedSize(40, 20);
  setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::SetColorValue(int value) {
  color_ = value;
  update();
}

void ColorSwatch::SetLineStyle(int style) {
  style_ = style;
  update();
}

void ColorSwatch::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  if (shape_ == Shape::Round) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(isEnabled() ? Qt::black : Qt::gray);
    p.setBrush(qx::platform::colorFromTColor(color_));
    const int d = std::min(width(), height()) - 2;
    // The circle is the shorter side less 2, centred: at 40 by 20, d is 18 and its top left corner
    // is (11, 1).
    p.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
    return;
  }
  if (shape_ == Shape::Box) {
    p.setPen(isEnabled() ? Qt::black : Qt::gray);
    p.setBrush(qx::platform::colorFromTColor(color_));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  QPen pen(qx::platform::colorFromTColor(color_), 2);
  pen.setStyle(style_ == 0 ? Qt::DashLine : style_ == 1 ? Qt::DotLine : Qt::SolidLine);
  p.setPen(pen);
  p.drawRect(rect().adjusted(2, 2, -3, -3));
}

void ColorSwatch::mousePressEvent(QMouseEvent *event) {
  if (isEnabled() && event->button() == Qt::LeftButton) Q_EMIT clicked();
}

}  // namespace qx::options
