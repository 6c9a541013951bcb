/*
 * Draws a button from a shared picture and turns mouse events into a posted command. The event
 * handlers change the hover and pressed flags through setters that repaint only on a real change,
 * and painting picks the picture row from those flags.
 */
#include "skin/HoverButton.h"

#include "skin/SkinHost.h"
#include "skin/SkinServices.h"

#include <QMouseEvent>
#include <QPainter>

void DrawSkinPart(QPainter &p, const QImage &picture, const QRect &part, const QPoint &at) {
  // Clipping keeps the copy inside the picture; the final draw shifts by the amount clipped, so
  // the rest stays in place.
  const QRect src = part.intersected(picture.rect());
  if (src.isEmpty()) return;
  QImage piece = picture.copy(src).convertToFormat(QImage::Format_ARGB32);
  if (picture.width() > 771 && picture.height() > 121) {
    // Alpha is forced to opaque on both sides, so only the colour is compared.
    const QRgb key = picture.pixel(771, 121) | 0xff000000u;
    for (int y = 0; y < piece.height(); ++y) {
      QRgb *line = reinterpret_cast<QRgb *>(piece.scanLine(y));
      for (int x = 0; x < piece.width(); ++x)
        if ((line[x] | 0xff000000u) == key) line[x] = 0;
    }
  }
  p.drawImage(at + (src.topLeft() - part.topLeft()), piece);
}

THoverButton::THoverButton(QWidget *parent) : QWidget(parent) {
  // Without tracking, move events would arrive only while a mouse button is held.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, false);
}

void THoverButton::SetDown(bool v) {
  if (FDown != v) FDown = v, update();
}
void THoverButton::SetEnabled(bool v) {
  if (FEnabled != v) FEnabled = v, update();
}
void THoverButton::SetHover(bool v) {
  if (FHovered != v) FHovered = v, update();
}
void THoverButton::SetPressed(bool v) {
  if (FPressed != v) FPressed = v, update();
}
void THoverButton::SetBackground(const QImage &img) {
  FBackground = img;
  update();
}

int THoverButton::LookRow() const {
  // The flags count as 0 or 1: pressed and hovered gives 3 + 1 = 4.
  if (FEnabled) return (FDown || FPressed) * 3 + FHovered;
  return (FDown || FPressed) ? 5 : 2;
}

void THoverButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!FBackground.isNull()) {
    p.drawImage(QPoint(0, -1), FBackground);
    p.drawImage(QPoint(1, -1), FBackground);
  }
  DrawSkinPart(p, SkinWindowState().ButtonPicture,
               QRect(SpriteX, LookRow() * height(), width(), height()), QPoint(0, 0));
}

void THoverButton::mouseMoveEvent(QMouseEvent *e) {
  // The press ends when the pointer leaves the button (the mouse stays grabbed by Qt).
  if (!rect().contains(e->position().toPoint())) {
    // Coming back with the mouse button still held restores the hover but not the press, so that
    // release posts nothing.
    SetHover(false);
    SetPressed(false);
    return;
  }
  SetHover(true);
}

void THoverButton::mousePressEvent(QMouseEvent *e) {
  // FEnabled is separate from Qt's own enabled state, so mouse events still arrive and must be
  // tested here.
  if (e->button() == Qt::LeftButton && FEnabled) SetPressed(true);
}

void THoverButton::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return;
  if (FEnabled && FPressed) {
    SetPressed(false);
    SkinServices().PostCommand(CommandId);
  }
}

void THoverButton::enterEvent(QEnterEvent *) { SetHover(true); }

void THoverButton::leaveEvent(QEvent *) {
  SetHover(false);
  SetPressed(false);
}
