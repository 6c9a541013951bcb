/*
 * Two horizontal bars that turn a mouse position into a value and back. Both scale across their
 * width less a margin on each side. A left press sets the value and starts a drag, moves follow it
 * until release, and OnChange reports the result to the owner. The last thumb pixel is remembered
 * so that values set from code repaint only when the thumb would move.
 */
#include "skin/BuiltinBars.h"

#include "skin/HoverButton.h"
#include "skin/SkinHost.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TTimeTrackBar::TTimeTrackBar(QWidget *parent) : QWidget(parent) {
  QFont f(QStringLiteral("Small Fonts"));
  f.setPixelSize(9);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
}

void TTimeTrackBar::SetDuration(qint64 d) {
  FDuration = d * 100000;
  update();
}

// Does not call OnChange, so playback updates are not mistaken for a user's seek.
void TTimeTrackBar::SetPosition(qint64 p) {
  FPosition = p;
  const int t = ThumbPixel();
  if (t != FLastThumbX) {
    FLastThumbX = t;
    update();
  }
}

void TTimeTrackBar::SetMark(int index, qint64 time) {
  if (index < 0 || index >= MarkCount) return;
  FMarks[std::size_t(index)] = time;
  update();
}

qint64 TTimeTrackBar::GetMark(int index) const {
  if (index < 0 || index >= MarkCount) return -1;
  if (FMarks[0] == 0 && FMarks[1] == 0) return -1;
  return FMarks[std::size_t(index)];
}

void TTimeTrackBar::ClearMarks() {
  FMarks.fill(0);
  update();
}

// Undoes the factor of 100000 first. With the initial duration of 100, a width of 236 and a margin
// of 18, position 50 gives 18 + 50 * 200 / 100 = 118.
int TTimeTrackBar::ThumbPixel() const {
  const qint64 d = FDuration / 100000;
  if (d == 0) return 0;
  return int(FMargin + FPosition * (width() - 2 * FMargin) / d);
}

// The inverse of ThumbPixel: x = 118 in that example gives 50 again. Drags past either end stop at
// 0 or the duration.
qint64 TTimeTrackBar::PositionFromX(int x) const {
  const int span = width() - 2 * FMargin;
  if (span <= 0) return 0;
  const qint64 d = FDuration / 100000;
  return std::clamp<qint64>(d * (x - FMargin) / span, 0, d);
}

void TTimeTrackBar::SetPositionFromX(int x) {
  const qint64 p = PositionFromX(x);
  if (p != FPosition) {
    FPosition = p;
    update();
    if (OnChange) OnChange();
  }
}

void TTimeTrackBar::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return;
  FDragging = true;
  SetPositionFromX(int(e->position().x()));
}

void TTimeTrackBar::mouseMoveEvent(QMouseEvent *e) {
  if (FDragging) SetPositionFromX(int(e->position().x()));
}

void TTimeTrackBar::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) FDragging = false;
}

// --- TVolumeTrackBar ----------------------------------------------------------------------

TVolumeTrackBar::TVolumeTrackBar(QWidget *parent) : QWidget(parent) {}

// At a width of 65 and Max 100 the span is 55, so value 50 gives 5 + 27 = 32 and value 100 gives
// 60.
int TVolumeTrackBar::ThumbPixel() const {
  if (FMax <= 0) return 0;
  return FMargin + (width() - 2 * FMargin) * FValue / FMax;
}

// With no room between the margins the current value comes back, so a drag changes nothing.
int TVolumeTrackBar::ValueFromX(int x) const {
  const int span = width() - 2 * FMargin;
  if (span <= 0) return FValue;
  return std::clamp(FMax * (x - FMargin) / span, 0, std::max(FMax, 0));
}

void TVolumeTrackBar::SetValue(int v) {
  FValue = std::clamp(v, 0, std::max(FMax, 0));
  const int t = ThumbPixel();
  if (t != FLastThumbX) {
    FLastThumbX = t;
    update();
  }
  if (OnChange) OnChange();
}

// Unlike SetValue, this reports only real changes, so a drag within one value step stays silent.
void TVolumeTrackBar::SetValueFromX(int x) {
  const int v = ValueFromX(x);
  if (v != FValue) {
    FValue = v;
    update();
    if (OnChange) OnChange();
  }
}

void TVolumeTrackBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QImage &pic = SkinWindowState().ButtonPicture;
  DrawSkinPart(p, pic, QRect(727, 37, 60, 17), QPoint(3, 0));
  // The thumb is 5 px wide, so subtracting 2 centres it on its pixel. In a 65 px bar it runs from
  // 3..7 to 58..62, matching the ends of the 60 px track drawn at 3.
  DrawSkinPart(p, pic, QRect(788, 37, 5, 17), QPoint(ThumbPixel() - 2, 0));
}

void TVolumeTrackBar::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return;
  FDragging = true;
  SetValueFromX(int(e->position().x()));
}

void TVolumeTrackBar::mouseMoveEvent(QMouseEvent *e) {
  if (FDragging) SetValueFromX(int(e->position().x()));
}

void TVolumeTrackBar::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) FDragging = false;
}
