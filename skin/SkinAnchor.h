#pragma once
// Right-edge anchors for controls placed by pixel rules: a control anchored right keeps its
// distance to the parent's right edge, a stretched control keeps both its left position and
// that distance, whenever the parent is resized.
class QWidget;

constexpr int kCurrentGap = -0x7fffffff;

// Keeps `w`'s right edge `gap` pixels left of the parent's right edge (default: the distance
// it has now).
void AnchorRight(QWidget *w, int gap = kCurrentGap);
// Keeps `w`'s left position and its right edge `gap` pixels left of the parent's right edge.
void AnchorStretch(QWidget *w, int gap = kCurrentGap);
// Keeps `w` covering its parent's whole client area.
void AnchorFill(QWidget *w);
