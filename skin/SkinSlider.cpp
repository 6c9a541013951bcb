/*
 * Turns mouse positions into volumes and volumes into thumb positions, while the volume itself
 * stays with the services. A press or drag goes through SetFromX, which sets the volume and asks
 * for a repaint; paintEvent then reads it back, so the thumb shows the volume in force, not the
 * mouse position. Changes made elsewhere are caught by the notifier handler, which compares the
 * volume with the one last painted.
 */
#include "skin/SkinSlider.h"

#include "core/ModelManager.h"
#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TOptiSlider::TOptiSlider(QWidget *parent) : QWidget(parent) {
  setMouseTracking(true);
  if (TBlindNotifier *n = SkinServices().Notifier())
    n->Add(TBlindHandler(this, [this] {
      if (std::clamp(SkinServices().GetVolume(), 0, 100) != FPaintedVolume) update();
    }, 3));
}

TOptiSlider::~TOptiSlider() {
  // The handler captures this, so it must leave the notifier before the widget is gone.
  if (TBlindNotifier *n = SkinServices().Notifier()) n->RemoveObject(this);
}

int TOptiSlider::VolumeForX(int x) const {
  const int span = width() - 10;
  if (span <= 0) return 0;
  // At width 210 the span is 200: x = 104 gives 100 * 100 / 200 = 50, and ThumbX(50) gives 100.
  return std::clamp((x - 4) * 100 / span, 0, 100);
}

int TOptiSlider::ThumbX(int v) const { return (width() - 10) * v / 100; }

void TOptiSlider::paintEvent(QPaintEvent *) {
  TSkinWindowState &st = SkinWindowState();
  st.VolumeSliderGeometry.Width = width();
  st.VolumeSliderGeometry.Height = height();
  QPainter p(this);
  DrawAreaNineSlice(Background, p, rect(), Split);
  const int v = std::clamp(SkinServices().GetVolume(), 0, 100);
  FPaintedVolume = v;
  const int d = ThumbX(v);
  if (v > 0) DrawAreaNineSlice(Fill, p, QRect(0, 0, d + 5, height()), Split);
  DrawArea(Thumb, p, QPoint(d, 0));
}

void TOptiSlider::SetFromX(int x) {
  if (FChangeDue) {
    SkinServices().SetVolume(VolumeForX(x));
    FChangeDue = false;
  }
  update();
}

void TOptiSlider::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::RightButton) {
    SkinWindowState().SliderRightButton = true;
    // Ignoring the press passes it to the parent widget, with the flag above already set.
    e->ignore();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  FLastX = int(e->position().x());
  FChangeDue = true;
  SetFromX(FLastX);
  Dragging = true;
}

void TOptiSlider::mouseMoveEvent(QMouseEvent *e) {
  SkinServices().ResetMouseHideCounter();
  if (!Dragging) return;
  const int x = int(e->position().x());
  // A move that stays on the same x leaves the flag down, so SetFromX repaints without setting the
  // volume again.
  if (x != FLastX) FChangeDue = true;
  SetFromX(x);
  FLastX = x;
  SkinServices().SyncAdvancedPlaylistVolume();
}

void TOptiSlider::mouseReleaseEvent(QMouseEvent *e) {
  Dragging = false;
  FChangeDue = true;
  SkinWindowState().SliderRightButton = false;
  if (e->button() == Qt::RightButton) e->ignore();
}

void TOptiSliderWrapper::Build() {
  Slider = new TOptiSlider(ParentControl);
  Control = Slider;
  Slider->Background = AreaAttr(QStringLiteral("bg"));
  Slider->Fill = AreaAttr(QStringLiteral("bgfill"));
  const QString split = Node->GetAttr(u"bgsplit");
  if (!split.isEmpty()) Slider->Split = ParseSkinPoint(split);
  Slider->Thumb = AreaAttr(QStringLiteral("thumb"));
  ApplyPosSize();
}
