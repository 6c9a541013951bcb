/*
 * Draws a text field between two arrow buttons and reports steps to a pair of callbacks. Button
 * clicks, timer repeats while a button is held and wheel turns all end in the same clicked signal,
 * so each handler has a single path. The handlers are looked up at click time and may be set late
 * or left empty. The widget does not change its text on a step; the owner does that through
 * SetText.
 */
#include "skin/PrevNextEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

TPrevNextBtn::TPrevNextBtn(QWidget *parent) : QAbstractButton(parent) {
  repeat_.setInterval(300);
  connect(&repeat_, &QTimer::timeout, this, &TPrevNextBtn::RepeatTick);
}

// Steps speed up the longer the button is held. With a tick every 300 ms, the first six ticks
// click once, the next five twice, and later ones five times.
void TPrevNextBtn::RepeatTick() {
  Q_EMIT clicked();
  if (counter_ <= 5) {
    ++counter_;
  } else if (counter_ <= 10) {
    Q_EMIT clicked();
    ++counter_;
  } else {
    for (int i = 0; i < 4; ++i) Q_EMIT clicked();
  }
}

void TPrevNextBtn::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // Each press starts again at the slow rate. The first repeat comes after 300 ms, so a shorter
    // press gives only the base class's click on release.
    counter_ = 0;
    repeat_.start();
  }
  QAbstractButton::mousePressEvent(event);
}

void TPrevNextBtn::mouseReleaseEvent(QMouseEvent *event) {
  // The timer stops before the base class emits its click, so no repeat can fire while a handler
  // runs an event loop.
  if (event->button() == Qt::LeftButton) repeat_.stop();
  QAbstractButton::mouseReleaseEvent(event);
}

void TPrevNextBtn::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Swapping the light and dark edges makes the button look sunken while it is down.
  p.setPen(palette().color(isDown() ? QPalette::Dark : QPalette::Light));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(isDown() ? QPalette::Light : QPalette::Dark));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  // The glyph's transparent colour is its bottom-left pixel.
  QImage glyph = glyph_.convertToFormat(QImage::Format_ARGB32);
  if (!glyph.isNull()) {
    // The key is read once, before the loop clears that very pixel. The ARGB32 conversion above
    // gives the image the alpha channel this needs.
    const QRgb key = glyph.pixel(0, glyph.height() - 1);
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x)
        if (glyph.pixel(x, y) == key) glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
    const int shift = isDown() ? 1 : 0;
    p.drawImage((width() - glyph.width()) / 2 + shift, (height() - glyph.height()) / 2 + shift, glyph);
  }
}

namespace {

// An 8 x 7 glyph: the transparent colour, a black triangle through `corners`, filled.
QImage triangle(const QPolygon &corners) {
  QImage img(8, 7, QImage::Format_RGB32);
  // Both triangles start at x = 1, so column 0 keeps this colour and the bottom-left pixel is a
  // valid key.
  img.fill(qRgb(255, 0, 255));
  QPainter p(&img);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(corners);
  return img;
}

}  // namespace

QImage TPrevNextEdit::PrevGlyph() { return triangle(QPolygon({QPoint(1, 3), QPoint(6, 0), QPoint(6, 6)})); }
QImage TPrevNextEdit::NextGlyph() { return triangle(QPolygon({QPoint(6, 3), QPoint(1, 0), QPoint(1, 6)})); }

TPrevNextEdit::TPrevNextEdit(QWidget *parent)
    : QWidget(parent), prev_(new TPrevNextBtn(this)), next_(new TPrevNextBtn(this)) {
  setObjectName(QStringLiteral("PrevNextEdit"));
  prev_->setObjectName(QStringLiteral("PrevButton"));
  next_->setObjectName(QStringLiteral("NextButton"));
  prev_->SetGlyph(PrevGlyph());
  next_->SetGlyph(NextGlyph());
  connect(prev_, &QAbstractButton::clicked, this, [this] {
    if (onPrev_) onPrev_();
  });
  connect(next_, &QAbstractButton::clicked, this, [this] {
    if (onNext_) onNext_();
  });
  layoutButtons();
}

void TPrevNextEdit::SetOnPrevClick(std::function<void()> handler) { onPrev_ = std::move(handler); }
void TPrevNextEdit::SetOnNextClick(std::function<void()> handler) { onNext_ = std::move(handler); }

void TPrevNextEdit::SetText(const QString &text) {
  text_ = text;
  update();
}

// The buttons are squares as wide as the widget is high: at 120 x 20 they take 20 pixels on each
// side and leave 80 for the text.
void TPrevNextEdit::layoutButtons() {
  const int h = height();
  prev_->setGeometry(0, 0, h, h);
  next_->setGeometry(width() - h, 0, h, h);
}

void TPrevNextEdit::resizeEvent(QResizeEvent *) { layoutButtons(); }

void TPrevNextEdit::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QColor window = palette().color(QPalette::Base);
  p.fillRect(rect(), window);
  const int h = height();
  QRect box(h, 0, width() - 2 * h, h);
  p.setPen(palette().color(QPalette::Dark));
  // drawRect with a one-pixel pen covers one pixel more than the given width and height, hence the
  // -1.
  p.drawRect(box.adjusted(0, 0, -1, -1));
  box.adjust(1, 1, -1, -1);
  p.setClipRect(box);
  p.setPen(palette().color(QPalette::Text));
  const QFontMetrics fm(font());
  // Centring on the whole widget also centres in the box, as both buttons are equally wide. Longer
  // text is clipped at both ends.
  const int x = (width() - fm.horizontalAdvance(text_)) / 2;
  const int y = (height() - fm.height()) / 2;
  // drawText takes the baseline, so the ascent is added to the top edge.
  p.drawText(QPoint(x, y + fm.ascent()), text_);
}

// One event is one step, whatever the size of its delta.
void TPrevNextEdit::wheelEvent(QWheelEvent *event) {
  // Toward the user (a delta of 0 or below) is "next".
  if (event->angleDelta().y() <= 0) Q_EMIT next_->clicked();
  else Q_EMIT prev_->clicked();
  event->accept();
}
