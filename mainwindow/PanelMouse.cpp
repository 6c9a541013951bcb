/*
 * Turns mouse events of the control panel, the playlist panel and the playlist grid into window
 * drags, commands and setting switches. A press records the pointer and window positions, moves
 * place the window from those two, and a release ends the drag. Double clicks and grid presses
 * leave a mark that the following release reads and clears, so the handlers depend on seeing
 * events in their natural order. What the handlers need from the window is reached through hooks_,
 * and most hooks may be unset, which leaves out the step that needs them.
 */
#include "mainwindow/PanelMouse.h"

#include "core/CommandCatalogue.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace S = qx::settings;

// With a work area 1920 wide from 0, a window 800 wide and a snap of 22, x = 15 becomes 0 and x =
// 1105 becomes 1120, because its right edge at 1905 is 15 pixels from the border.
QPoint DraggedWindowPosition(QPoint p, QSize size, const QRect &work, int snap, bool sticky, bool noCross) {
  if ((!sticky && !noCross) || work.isEmpty()) return p;
  const int left = work.left(), top = work.top();
  // QRect::right() and bottom() give the last pixel inside, one less than the border needed here,
  // so both are computed from the size.
  const int right = work.left() + work.width(), bottom = work.top() + work.height();
  const int W = size.width(), H = size.height();
  int x = p.x(), y = p.y();
  if (sticky) {
    if (std::abs(x - left) < snap || (noCross && x < left)) x = left;
    if (std::abs(y - top) < snap || (noCross && y < top)) y = top;
    // The right and bottom tests come last and therefore win. With noCross, a window 1200 wide in
    // an area 1000 wide from 0 ends at x = -200; the branch below gives the same result.
    if (std::abs(x + W - right) < snap || (noCross && x > right - W)) x = right - W;
    if (std::abs(y + H - bottom) < snap || (noCross && y > bottom - H)) y = bottom - H;
  } else {
    x = std::max(x, left);
    y = std::max(y, top);
    x = std::min(x, right - W);
    y = std::min(y, bottom - H);
  }
  return {x, y};
}

void TPanelMouse::StartDrag(const QPoint &global) {
  dragStart_ = global;
  QWidget *w = hooks_.window ? hooks_.window() : nullptr;
  // The origin is kept for the whole drag. DragTo adds the full pointer distance to it, so a
  // window held at an edge follows again as soon as the pointer has come back far enough.
  dragOrigin_ = w ? w->pos() : QPoint();
  dragging_ = true;
}

void TPanelMouse::DragTo(const QPoint &global) {
  QWidget *w = hooks_.window ? hooks_.window() : nullptr;
  if (!dragging_ || !w || (hooks_.noDrag && hooks_.noDrag())) return;
  QPoint to = dragOrigin_ + (global - dragStart_);
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  const bool sticky = p && S::FrontEnd_Sticky.get(p);
  const bool noCross = p && S::FrontEnd_DoNotAcrossWorkArea.get(p);
  if (sticky || noCross) {
    const QRect work = hooks_.workArea ? hooks_.workArea() : QRect();
    // Whole-number division: a screen 1920 wide gives 22 pixels. Without the hook the distance is
    // 0 and no edge attracts the window, though noCross still works.
    const int snap = (hooks_.screenWidth ? hooks_.screenWidth() : 0) / 85;
    to = DraggedWindowPosition(to, w->size(), work, snap, sticky, noCross);
  }
  // Where the window system refuses moves of top-level windows, this does nothing.
  if (to != w->pos()) w->move(to);
}

void TPanelMouse::ControlPanelEvent(QWidget *panel, QEvent *e) {
  const QEvent::Type type = e->type();
  // This filter must come before the cast below, which is valid for mouse events only.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return;
  auto *m = static_cast<QMouseEvent *>(e);
  const QPoint global = m->globalPosition().toPoint();
  const bool isControl = panel && panel->objectName() == QLatin1String("pnControl");
  if (type == QEvent::MouseMove) {
    if (dragging_ && (m->buttons() & Qt::LeftButton)) DragTo(global);
    return;
  }
  if (type == QEvent::MouseButtonDblClick) {
    // Qt sends press, release, double click, release. The mark carries the double click over to
    // that last release, where the position text is tested.
    dblClickMark_ = true;
    return;
  }
  if (type == QEvent::MouseButtonPress) {
    if (hooks_.resetMouseHide) hooks_.resetMouseHide();
    if (m->button() == Qt::LeftButton) StartDrag(global);
    TMainSettingsCache *cache = hooks_.settings;
    // Applies to the button rows, not to pnControl itself, and only while the extension is
    // enabled.
    if (m->button() == Qt::RightButton && cache && cache->Bool(S::Zarar_PL_EnableExt) && panel && !isControl) {
      cache->SetInt(S::Zarar_PL_ShowPlExt, cache->Bool(S::Zarar_PL_ShowPlExt) ? 0 : 1);
      if (hooks_.repaintGrid) hooks_.repaintGrid();
    }
    if (m->button() == Qt::MiddleButton && panel) {
      LogMsgW(panel->objectName());
      if (hooks_.execute) hooks_.execute(isControl ? Cmd::FullScreen : Cmd::PlayList);
    }
    return;
  }
  // Release.
  if (dblClickMark_) {
    dblClickMark_ = false;
    const QRect r = hooks_.posTextRect ? hooks_.posTextRect() : QRect();
    // Climbs from the panel that got the event to pnControl, because the text's rectangle is given
    // in that panel's coordinates.
    QWidget *control = panel;
    while (control && control->objectName() != QLatin1String("pnControl")) control = control->parentWidget();
    const QPoint at = control ? control->mapFromGlobal(global) : QPoint(-1, -1);
    // Strictly inside the text's rectangle.
    if (r.isValid() && at.x() > r.left() && at.y() > r.top() && at.x() < r.left() + r.width() &&
        at.y() < r.top() + r.height()) {
      CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
      if (p) {
        S::FrontEnd_ReversePlayTime.set(p, !S::FrontEnd_ReversePlayTime.get(p));
        // The cache is filled from the preference just written, so both hold the same value
        // afterwards.
        if (hooks_.settings) hooks_.settings->SetInt(S::FrontEnd_ReversePlayTime, S::FrontEnd_ReversePlayTime.get(p));
      }
    }
  }
  dragging_ = false;
}

void TPanelMouse::PlayListPanelEvent(QEvent *e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return;
  auto *m = static_cast<QMouseEvent *>(e);
  if (type == QEvent::MouseButtonPress) {
    // Any button starts the drag here, unlike on the control panel, where the left one is
    // required.
    StartDrag(m->globalPosition().toPoint());
  } else if (type == QEvent::MouseMove) {
    if (dragging_) DragTo(m->globalPosition().toPoint());
  } else {
    dragging_ = false;
    CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
    if (m->button() == Qt::RightButton && p && S::Playlist_ShowOnMouseRClick.get(p) && hooks_.hidePlayList)
      hooks_.hidePlayList();
  }
}

void TPanelMouse::GridMouseDown(QMouseEvent *) { gridPressed_ = true; }

bool TPanelMouse::GridMouseUp(QMouseEvent *e) {
  CXMLPrefs *p = hooks_.prefs ? hooks_.prefs() : nullptr;
  // The right button while the left one is held: the playlist hints switch, nothing else.
  if (e->button() == Qt::RightButton && (e->buttons() & Qt::LeftButton)) {
    TMainSettingsCache *cache = hooks_.settings;
    const bool hints = !(cache ? cache->Bool(S::Zarar_ShowHintPL) : p && S::Zarar_ShowHintPL.get(p));
    if (cache) cache->SetInt(S::Zarar_ShowHintPL, hints ? 1 : 0);
    if (p) S::Zarar_ShowHintPL.set(p, hints);
    return true;
  }
  bool consumed = false;
  // A middle release counts only after a press in the grid, not when the button went down
  // elsewhere.
  if (e->button() == Qt::MiddleButton && gridPressed_) {
    toggleWide();
    consumed = true;
  }
  if (e->button() == Qt::RightButton && p && S::Playlist_ShowOnMouseRClick.get(p) && hooks_.hidePlayList) {
    hooks_.hidePlayList();
    consumed = true;
  }
  gridPressed_ = false;
  return consumed;
}

// The wide playlist: the window's width less 200, and back to the width it had. In the
// audio-list mode an audio file (or none) in the audio skin takes the window's width less 15.
void TPanelMouse::toggleWide() {
  // Without these three hooks the width can be neither read nor set, so nothing changes, wide_
  // included.
  if (!hooks_.playListWidth || !hooks_.setPlayListWidth || !hooks_.windowWidth) return;
  auto ask = [](const std::function<bool()> &f) { return f && f(); };
  const int window = hooks_.windowWidth();
  const bool fullScreen = ask(hooks_.fullScreen);
  const bool audioList = hooks_.settings && hooks_.settings->Bool(S::Zarar_Skin_MinAudioList);
  const bool shown = ask(hooks_.playListVisible);
  // This case leaves wide_ and savedWidth_ alone, so repeating it keeps the panel at the window's
  // width less 15.
  if (audioList && shown && !ask(hooks_.hasVideo) && ask(hooks_.audioSkin) && !fullScreen) {
    if (hooks_.playListWidth() != window - 15) hooks_.setPlayListWidth(window - 15);
    return;
  }
  if (!wide_) {
    wide_ = true;
    savedWidth_ = hooks_.playListWidth();
    if (!audioList) return hooks_.setPlayListWidth(window - 200);
    if (!shown) return;
    const QString loaded = hooks_.loadedFile ? hooks_.loadedFile() : QString();
    const QString suffix = QFileInfo(loaded).suffix();
    // Whole patterns compare: ".mp" is not ".mp3".
    const QStringList masks = hooks_.audioMasks ? hooks_.audioMasks().split(QLatin1Char(';')) : QStringList();
    const bool audio =
        loaded.isEmpty() || (!suffix.isEmpty() && masks.contains(QStringLiteral("*.") + suffix, Qt::CaseInsensitive));
    hooks_.setPlayListWidth(audio && !fullScreen ? window - 15 : window - 200);
    return;
  }
  wide_ = false;
  // The restored width is at least 200. If it leaves less than 220 pixels of the window, the
  // minimum is used instead: a window of 700 and a saved 500 leave 200, so the minimum applies.
  int width = std::max(savedWidth_, 200);
  if (window - width < 220) width = hooks_.minPlayListWidth ? hooks_.minPlayListWidth() : width;
  hooks_.setPlayListWidth(width);
}
