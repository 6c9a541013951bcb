#pragma once
// Keeps top-level windows on a screen: a window's frame (title bar and borders included) is
// shrunk to the free area of the screen it lies on and moved into it, so a window kept on a
// monitor that is gone, or built larger than a small or scaled screen, opens with its title bar
// and menus reachable.
#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace qx::platform {

// The area that `frame` lies on: the one it overlaps most, else the nearest to its centre; -1
// for an empty list.
int AreaOfFrame(const QRect &frame, const QList<QRect> &areas);
// `frame` within `area`: shrunk to it (never below `minimum`, the frame's smallest size) and
// moved inside; when even the smallest size does not fit, the top-left corner (the title bar)
// stays in the area.
QRect FitFrameInto(const QRect &frame, const QRect &area, const QSize &minimum = QSize());
// Fits the top-level window `window` to the available area of the screen it lies on, now and
// once more when the window manager has framed it (as it states the frame on the X server).
void FitOntoScreen(QWidget *window);

}  // namespace qx::platform
