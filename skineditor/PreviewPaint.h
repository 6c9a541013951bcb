#pragma once
// Picture routines of the preview and the dialogs: cutting one area of a skin picture,
// nine-slice painting and growing at a split point, unscaled drawing. Pure functions over
// QImage; GUI thread only (QPainter on images is safe anywhere, but callers are GUI code).
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace qx::skineditor {

class SkinModel;

// `target` becomes a copy of area `areaId` of picture `imageId` (ids without letter case);
// an unknown or empty id gives an empty picture. Moves the model's CurImage and CurArea.
// The window frame as the player draws a skin's border picture round a window of `size`: the
// picture is cut at the fixed bands 5 | middle | 5 across and 5 | 5-24 | 24 to the last 5 | 5
// down (the container's split is not used), and only the frame is drawn, the bands stretched
// to the window; pictures under 10 x 30 draw nothing.
void DrawBorderFrame(const QImage &picture, QPainter &painter, const QSize &size);

void CopyAreaToBitmap(SkinModel &model, QImage *target, const QString &imageId, const QString &areaId);

// Paints `picture` onto `painter` over `target` (which starts at 0,0 of the canvas), repeating
// the split column and row; the parts right of and below the split keep their size at the far
// edges. A target smaller than the picture still ends the far part at the far edge.
void StretchSplit(const QImage &picture, QPainter &painter, const QRect &target, int splitX, int splitY);
// The same as a new picture of size w x h.
QImage StretchSplitImage(const QImage &picture, int w, int h, int splitX, int splitY);

// Grows `picture` in place to at least w x h the same way; never shrinks.
void GrowSplit(int w, int h, QImage &picture, int splitX, int splitY);

// Copies the whole picture unscaled with its top-left corner at x, y.
void DrawAt(const QImage &picture, QPainter &painter, int x, int y);

// Left of a control placed at `posX` in a parent `parentWidth` wide: a negative x counts from
// the parent's right edge.
inline int placeLeft(int posX, int parentWidth) { return posX >= 0 ? posX : posX + parentWidth; }
// Width of a seek bar or text: a negative width keeps that many pixels free at the right.
inline int stretchWidth(int width, int parentWidth, int left) {
  return width >= 0 ? width : width + parentWidth - left;
}

}  // namespace qx::skineditor
