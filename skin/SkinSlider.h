#pragma once
// TOptiSlider: the skin's volume slider ("Slider"). It shows the player's volume (0..100)
// and sets it when clicked or dragged; it repaints on every tick of the core notifier.
#include "skin/OptiBuilder.h"

class TOptiSlider : public QWidget {
  Q_OBJECT
 public:
  explicit TOptiSlider(QWidget *parent = nullptr);
  ~TOptiSlider() override;

  TOptiArea Background, Fill, Thumb;
  QPoint Split;
  bool Dragging = false;

  // The volume for client x: (x - 4) x 100 / (width - 10), kept within 0..100.
  int VolumeForX(int x) const;
  // The thumb's left edge for volume v.
  int ThumbX(int v) const;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

 private:
  void SetFromX(int x);
  bool FChangeDue = false;
  int FPaintedVolume = -1;  // the volume of the last paint: ticks repaint only on a change
  int FLastX = 0;
};

class TOptiSliderWrapper : public TOptiWrapper {
 public:
  void Build() override;
  TOptiSlider *Slider = nullptr;
};
