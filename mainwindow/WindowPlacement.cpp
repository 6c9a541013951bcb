/*
 * Turns rectangles, settings and a monitor list into new window positions and sizes; apart from
 * SystemMonitors, which asks Qt for the screens, the functions work only on their arguments.
 * Start-up placement and the panel toggle work on the video rectangle, which VideoRectToWindow
 * turns into window bounds, while the resize rules work on the whole window. What must survive
 * between calls is passed in by reference: the count of placed files, the shift remembered when
 * panels appear and used when they hide, and the snap request that AdjustCanResize later reads.
 * Most results come from successive steps, where a later limit overrides an earlier one.
 */
#include "mainwindow/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// QRect::right() and bottom() name the last pixel inside; these exclusive edges let a width or
// height be subtracted without a correction of one.
int rightOf(const QRect &r) { return r.x() + r.width(); }
int bottomOf(const QRect &r) { return r.y() + r.height(); }
// Rounds to the nearest whole number, halves to the even one.
int roundEven(double v) { return int(std::nearbyint(v)); }

QString rectLog(const char *stage, const QRect &r) {
  return QStringLiteral("PosingWindow%1 L=%2 T=%3 W=%4 H=%5")
      .arg(QLatin1String(stage)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
// Logs exclusive edges (R, B), where rectLog logs width and height.
QString workLog(const char *stage, const QRect &r) {
  return QStringLiteral("PosingWindow%1 L=%2 T=%3 R=%4 B=%5")
      .arg(QLatin1String(stage)).arg(r.x()).arg(r.y()).arg(rightOf(r)).arg(bottomOf(r));
}

// The monitor containing the point, else the one nearest to it.
int monitorNearestPoint(const QPoint &p, const TMonitorList &m) {
  // Containment must be tried first, because centre distance can pick a neighbour. With 1920x1080
  // monitors at (0,0) and (1920,-540), the point (1919,0) is on the first at distance 0.71 but
  // only 0.5 from the second.
  const int at = MonitorAt(p, m);
  if (at >= 0) return at;
  return NearestMonitor(QRect(p, QSize(1, 1)), m);
}

}  // namespace

TMonitorList SystemMonitors() {
  TMonitorList list;
  const QScreen *primary = QGuiApplication::primaryScreen();
  for (QScreen *s : QGuiApplication::screens())
    list.append({s->geometry(), s->availableGeometry(), s == primary});
  return list;
}

QRect VirtualDesktop(const TMonitorList &monitors) {
  QRect r;
  // Uniting with the initial null rectangle returns the other one unchanged, so the origin is not
  // dragged into the result.
  for (const TMonitor &m : monitors) r = r.united(m.bounds);
  return r;
}

int NearestMonitor(const QRect &window, const TMonitorList &monitors) {
  int best = -1;
  double bestDist = 0;
  const double cx = window.x() + window.width() / 2.0, cy = window.y() + window.height() / 2.0;
  for (int i = 0; i < monitors.size(); ++i) {
    const QRect &b = monitors.at(i).bounds;
    // Avoids dividing by zero below; a list holding only such monitors also gives -1.
    if (b.width() <= 0 || b.height() <= 0) continue;
    // Scaling by size favours large monitors: 1000 pixels from the centre of a 3840 wide one
    // counts as 0.26, 600 pixels from the centre of a 1280 wide one as 0.47.
    const double dx = (cx - (b.x() + b.width() / 2.0)) / b.width();
    const double dy = (cy - (b.y() + b.height() / 2.0)) / b.height();
    const double d = std::sqrt(dx * dx + dy * dy);
    if (best < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

int MonitorAt(const QPoint &point, const TMonitorList &monitors) {
  for (int i = 0; i < monitors.size(); ++i)
    if (monitors.at(i).bounds.contains(point)) return i;
  return -1;
}

int PrimaryMonitor(const TMonitorList &monitors) {
  for (int i = 0; i < monitors.size(); ++i)
    if (monitors.at(i).primary) return i;
  return monitors.isEmpty() ? -1 : 0;
}

QRect VideoRectToWindow(const QRect &video, int captionHeight, int panelHeight) {
  // For example, a video rectangle at y 272 with height 368, caption 20 and panel 99 gives a
  // window at y 252 with height 487. WindowToVideoRect undoes this only when given the same two
  // heights.
  return video.adjusted(0, -captionHeight, 0, panelHeight);
}

QRect WindowToVideoRect(const QRect &window, int captionHeight, int panelHeight) {
  return window.adjusted(0, captionHeight, 0, -panelHeight);
}

bool CaptionVisible(bool panelVisible, bool fullScreen, bool alwaysWindowCaption,
                    bool neverFullScrCaption) {
  if (!fullScreen && alwaysWindowCaption) return true;
  if (fullScreen && neverFullScrCaption) return false;
  return panelVisible;
}

// L, T, W and H carry the result through the stages, each logging its outcome under its own
// number. The position is settled first, then onStartResize decides the size and may move the
// window again.
TPoseResult PoseWindow(const TPoseInputs &in, const TMonitorList &monitors) {
  TPoseResult res;
  res.log << QStringLiteral("Posing window");
  const int W0 = in.defaultSize.width(), H0 = in.defaultSize.height();
  int L = in.saved.x(), T = in.saved.y(), W = in.saved.width(), H = in.saved.height();
  res.log << rectLog("1", QRect(L, T, W, H));
  const int count = int(monitors.size());
  const int prim = PrimaryMonitor(monitors);
  const QRect primary = prim >= 0 ? monitors.at(prim).bounds : QRect(QPoint(0, 0), in.screen);
  // Captures by reference, so it centres with the W and H current at the call, which are still the
  // saved ones.
  auto centreOnPrimary = [&] {
    L = primary.x() + (primary.width() - W) / 2;
    T = primary.y() + (primary.height() - H) / 2;
  };

  // The setting is 1-based; 0 and numbers past the list select index 0. With an empty list index 0
  // is not valid, so the later uses check count or index > 0 first.
  int index = in.onStartMonitor - 1;
  if (index < 0 || index >= count) index = 0;
  res.log << QStringLiteral(" ->Selected Mon: %1 (%2)").arg(index).arg(count);

  // On a second or later monitor only the top-left corner is pulled in; the size plays no part
  // yet.
  if (index > 0 && !in.alwaysPrimary) {
    const QRect m = monitors.at(index).bounds;
    if (L < m.x()) L = m.x();
    if (T < m.y()) T = m.y();
    if (L > rightOf(m)) L = m.x();
    if (T > bottomOf(m)) T = m.y();
    res.log << rectLog("2a", QRect(L, T, W, H));
  } else {
    // The saved corner is kept if it lies on a monitor, and with alwaysPrimary only if that is the
    // primary one. Otherwise a saved 615x368 on a 1920x1080 primary at the origin goes to (652,
    // 356).
    const int at = MonitorAt(QPoint(L, T), monitors);
    if (at < 0 || (at != prim && in.alwaysPrimary)) centreOnPrimary();
    res.log << rectLog("2b", QRect(L, T, W, H));
  }

  // The default size covers the whole window, so caption and panel are taken off to get the video
  // height: 467 - 20 - 99 = 348.
  const int videoH0 = H0 - in.captionHeight - in.panelHeight;
  // Also replaces a saved size that is empty or negative, whatever the resize mode.
  if (in.onStartResize == 1 || in.afterStop || W < 1 || H < 1) {
    res.showPanels = true;
    W = W0;
    H = videoH0;
    if (in.onStartCenter) {
      const int near = monitorNearestPoint(QPoint(L, T), monitors);
      if (near >= 0) {
        const QRect work = monitors.at(near).work;
        res.log << workLog("3", work);
        L = work.x() + (work.width() - W0) / 2;
        T = work.y() + (work.height() - H0) / 2;
      } else {
        L = T = 400;
      }
    }
    res.log << rectLog("5a", QRect(L, T, W, H));
  }
  // Mode 0 keeps the saved size but limits it to the selected monitor. It also runs after the
  // block above, so after a stop it limits and re-centres the default size instead.
  if (in.onStartResize == 0) {
    if (count > 0) {
      const TMonitor &m = monitors.at(index);
      W = std::min(W, m.bounds.width());
      H = std::min(H, m.bounds.height());
      if (in.onStartCenter) {
        L = m.work.x() + (m.work.width() - W) / 2;
        T = m.work.y() + (m.work.height() - H) / 2;
      }
    } else {
      W = std::min(W, in.screen.width());
      H = std::min(H, in.screen.height());
    }
    res.log << rectLog("6", QRect(L, T, W, H));
  }
  // Mode 2 overwrites position and size, whatever the earlier stages chose.
  if (in.onStartResize == 2) {
    if (count > 0) {
      const QRect work = monitors.at(index).work;
      W = W0;
      H = videoH0;
      L = work.x() + (work.width() - W) / 2;
      T = work.y() + (work.height() - H) / 2;
    } else {
      L = 0;
      T = 0;
      W = in.screen.width();
      H = in.screen.height();
    }
    res.log << rectLog("7", QRect(L, T, W, H));
  }
  res.videoRect = QRect(L, T, W, H);
  const QRect screenWork = prim >= 0 ? monitors.at(prim).work : QRect(QPoint(0, 0), in.screen);
  res.log << QStringLiteral("screen L=%1 T=%2 W=%3 H=%4")
                 .arg(screenWork.x()).arg(screenWork.y()).arg(screenWork.width()).arg(screenWork.height());
  return res;
}

std::optional<QPoint> CenterFormTarget(const TCenterFormInputs &in, TCenterFormState &state,
                                       const QRect &window, const std::optional<QRect> &work) {
  int mode = in.mode;
  // In expert mode posOpenFileOnly replaces the general mode while a file opens. With
  // onlyOneOpenFile the first file places the window and later ones leave it alone, though they
  // are still counted.
  if (in.opening && in.centerExpert) {
    if (in.onlyOneOpenFile && state.placedFiles >= 1) {
      ++state.placedFiles;
      return std::nullopt;
    }
    mode = in.posOpenFileOnly;
    ++state.placedFiles;
  }
  // Returning here also skips the audio position below, so that one applies only when some
  // placement is active.
  if (mode == 0) return std::nullopt;
  const QRect w = work.value_or(QRect());
  const bool ok = work.has_value();
  const int left = ok ? w.x() : 0, top = ok ? w.y() : 0;
  // Subtracting the window size gives the top-left that aligns the far edges: in a 1920x1040 work
  // area at the origin, a 615x487 window in mode 5 goes to (1305, 553).
  const int right = ok ? rightOf(w) - window.width() : 0;
  const int bottom = ok ? bottomOf(w) - window.height() : 0;
  QPoint target;
  switch (mode) {
    case 1:
      target = ok ? QPoint(w.x() + (w.width() - window.width()) / 2, w.y() + (w.height() - window.height()) / 2)
                  : QPoint(0, 0);
      break;
    case 2: target = {left, top}; break;
    case 3: target = {right, top}; break;
    case 4: target = {left, bottom}; break;
    case 5: target = {right, bottom}; break;
    default: target = {0, 0}; break;
  }
  // Replaces the computed corner entirely and is not limited to the work area.
  if (in.audioSkinInUse && in.audioPosEnable) target = in.audioPos;
  return target;
}

bool HeightDrives(int edge) { return edge == edgeTop || edge == edgeTopRight || edge == edgeBottom; }

std::optional<QPoint> ToolWindowPlace(const QRect &window, const QRect &picture, const QSize &size,
                                      const QRect &work) {
  // The size test also protects the clamps below, since std::clamp is undefined when the upper
  // bound is less than the lower one.
  if (work.isEmpty() || size.width() > work.width() || size.height() > work.height()) return std::nullopt;
  const auto inside = [&](QPoint p) {
    p.setX(std::clamp(p.x(), work.left(), work.left() + work.width() - size.width()));
    p.setY(std::clamp(p.y(), work.top(), work.top() + work.height() - size.height()));
    return p;
  };
  // Clamping can push a candidate back over the picture, for example when the window fills the
  // work area, so the overlap is measured afterwards.
  const QPoint candidates[] = {
      inside({window.x() + window.width(), window.y()}),    // right
      inside({window.x() - size.width(), window.y()}),      // left
      inside({window.x(), window.y() + window.height()}),   // below
      inside({window.x(), window.y() - size.height()}),     // above
  };
  std::optional<QPoint> best;
  qint64 least = 0;
  for (const QPoint &p : candidates) {
    const QRect hidden = QRect(p, size).intersected(picture);
    const qint64 area = hidden.isEmpty() ? 0 : qint64(hidden.width()) * hidden.height();
    // The strict comparison keeps the earlier candidate on a tie, and an area of 0 cannot be
    // beaten. The 64-bit product avoids overflow.
    if (!best || area < least) {
      best = p;
      least = area;
    }
  }
  return best;
}

QPoint FrameInside(const QRect &frame, const QRect &work) {
  // The maximum is applied last so that the left edge wins when the frame is too wide: 1200 wide
  // at x 50 in a work area 0 to 1000 gives min(50, -200) = -200, then 0.
  const int x = std::max(work.left(), std::min(frame.x(), work.x() + work.width() - frame.width()));
  const int y = std::max(work.top(), std::min(frame.y(), work.y() + work.height() - frame.height()));
  return {x, y};
}

// Works on four exclusive edges. The minimums only ever grow the rectangle, so the largest one
// that applies decides.
TSizingResult AdjustSizing(int edge, const QRect &proposed, const TSizingState &s) {
  TSizingResult res;
  int l = proposed.x(), t = proposed.y(), r = rightOf(proposed), b = bottomOf(proposed);
  const bool moveLeft = edge == edgeLeft || edge == edgeTopLeft || edge == edgeBottomLeft;
  const bool moveTop = edge == edgeTop || edge == edgeTopLeft || edge == edgeTopRight;
  // Dragging the left edge to 400 with the right at 500 and a minimum of 220 puts the left at 280.
  auto minWidth = [&](int m) {
    if (r - l >= m) return;
    if (moveLeft) l = r - m;
    else r = l + m;
  };
  auto minHeight = [&](int m) {
    if (b - t >= m) return;
    if (moveTop) t = b - m;
    else b = t + m;
  };
  const int cap = s.captionVisible ? s.captionHeight : 0;
  const int pan = s.panelVisible ? s.panelHeight : 0;
  if (s.playlistVisible) {
    if (s.audioSkin) {
      res.playlistWidth = (r - l) - 15;
      minWidth(215);
    } else {
      // Keeps 175 pixels beside the playlist, so a 160 wide list needs a window of at least 335.
      minWidth(s.playlistWidth + 175);
    }
    minHeight(pan + cap + s.playlistBottomHeight + 8);
  }
  if (s.captionVisible) {
    minHeight(s.captionHeight + 8);
    minWidth(150);
  }
  if (s.panelVisible) {
    minWidth(s.audioSkin ? 215 : s.panelMinWidth);
    minHeight(s.panelHeight + s.captionHeight + s.deltaH170);
  }
  // These floors apply with every combination of panels; the fixed 150 and 215 widths above are
  // below 220 and so never decide the final width.
  minWidth(220);
  minHeight(s.deltaH220);
  // This QRect constructor takes the last pixel inside, hence the subtraction from the exclusive
  // edges.
  res.rect = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
  return res;
}

// The aspect rule comes first, then the panel minimums, then the monitor limit. Minimums may
// therefore break the aspect ratio, and the monitor limit may undercut the minimums.
TCanResizeResult AdjustCanResize(const TCanResizeInputs &in) {
  TCanResizeResult res;
  int w = in.proposed.width(), h = in.proposed.height();
  const int cap = in.captionVisible ? in.captionHeight : 0;
  const int pan = in.panelVisible ? in.panelHeight : 0;
  if (!in.fullScreen && !in.resizeInProgress && !in.leavingFullScreen && in.hasPrefs) {
    // Only reports the snap; the size is not changed for it and the request is not cleared here.
    if (!in.leftPressedOnPanel && !in.captionVisible && in.windowTop > 0 &&
        in.windowTop <= in.captionHeight && in.snapRequest)
      res.snapToTop = true;
    const bool aspect = in.aspectVF && (!in.playlistVisible || in.aspectVFPList) && in.playerActive;
    if (aspect && in.videoSize.width() > 0 && in.videoSize.height() > 0) {
      const float ratio = float(in.videoSize.width()) / float(in.videoSize.height());
      const int extraW = in.playlistVisible ? in.playlistWidth : 0;
      const int extraH = cap + pan;
      // Limiting the proposal first means the other dimension is derived from a size that fits the
      // monitor.
      if (in.monitor) {
        w = std::min(w, in.monitor->width());
        h = std::min(h, in.monitor->height());
      }
      // For a 1920x1080 video, width 960, no playlist and 119 pixels of caption and panel, the
      // height becomes 540 + 119 + 8 = 667.
      if (!in.heightDrives) {
        h = roundEven(double(w - extraW) / ratio) + extraH + 8;
        if (in.monitor) h = std::min(h, in.monitor->height());
      } else {
        w = roundEven(double(h - extraH) * ratio) + extraW + 8;
        if (in.monitor) w = std::min(w, in.monitor->width());
      }
    }
  }
  if (in.playlistVisible) {
    if (!in.minAudioList && in.hasVideo) w = std::max(w, in.playlistWidth + 200);
    h = std::max(h, in.playlistBottomHeight + cap + pan + 8);
  }
  if (in.captionVisible) {
    h = std::max(h, in.captionHeight + 8);
    w = std::max(w, 150);
  }
  if (in.panelVisible) {
    // Sound without a picture in the minimal audio list may shrink to 160 instead of the panel's
    // normal minimum.
    const bool audioOnly = in.hasDShow && !in.hasVideo && in.minAudioList;
    w = std::max(w, audioOnly ? 160 : in.panelMinWidth);
    h = std::max(h, in.panelHeight + in.captionHeight);
  }
  w = std::max(w, 50);
  h = std::max(h, 50);
  // A single monitor always limits the size. With several, disableCheckSize or a stored setting
  // from 0 to monitorCount - 1 lifts the limit, so the window may span monitors.
  const bool limit = in.monitorCount == 1 ||
                     (!in.disableCheckSize &&
                      (in.monitorForFullScr < 0 || in.monitorForFullScr >= in.monitorCount));
  if (limit && in.monitor) {
    w = std::min(w, in.monitor->width());
    h = std::min(h, in.monitor->height());
  }
  res.size = QSize(w, h);
  return res;
}

QRect FullScreenTarget(const TMonitorList &monitors, int windowMonitor, int monitorForFullScr,
                       QStringList *log) {
  const int count = int(monitors.size());
  QRect target;
  if (windowMonitor >= 0 && windowMonitor < count) target = monitors.at(windowMonitor).bounds;
  const int index = monitorForFullScr - 1;
  if (log) *log << QStringLiteral("Monitor count: %1").arg(count) << QStringLiteral("ind: %1").arg(index);
  if (count < 2)
    target = VirtualDesktop(monitors);
  else if (index >= 0 && index < count)
    target = monitors.at(index).bounds;
  // The emptiness test is needed as well: with an unknown window monitor and setting 0 the target
  // is still a null rectangle, whose corner (0,0) may lie on a monitor. With no monitors the
  // result stays empty.
  if (MonitorAt(target.topLeft(), monitors) < 0 || target.isEmpty()) {
    if (windowMonitor >= 0 && windowMonitor < count)
      target = monitors.at(windowMonitor).bounds;
    else if (count > 0)
      target = monitors.at(0).bounds;
  }
  return target;
}

int PlaylistWidthAfterFullScreen(int windowWidth, int windowedWidth, bool audioSkinPlaylist) {
  if (audioSkinPlaylist) return windowWidth - 15;
  // With a windowed width of 160, an 800 wide window keeps 160, a 300 wide one gets 100, and a 180
  // wide one gets 160 again.
  if (windowWidth - windowedWidth >= 200) return windowedWidth;
  if (windowWidth > 200) return windowWidth - 200;
  return windowedWidth;
}

std::optional<QRect> MaximizeTarget(const QRect &window, const TMonitorList &monitors) {
  const int i = NearestMonitor(window, monitors);
  if (i < 0) return std::nullopt;
  return monitors.at(i).work;
}

QSize ResizeScaledSize(const TScaledInputs &in) {
  const int vw = in.video.width(), vh = in.video.height();
  const int dx = in.margins.width(), dy = in.margins.height();
  // An explicit percentage skips every limit below. Integer division drops fractions, so 50
  // percent of 853 is 426.
  if (in.percent != -1) return QSize(in.percent * vw / 100 + dx, in.percent * vh / 100 + dy);
  // The 4:3 fallback keeps the later divisions valid when the video size is unknown.
  const double ratio = vw > 0 && vh > 0 ? double(vw) / vh : 4.0 / 3.0;
  int W = vw > 0 ? vw : 0, H = vh > 0 ? vh : 0;
  // A limit of 0 means none. The height step only shrinks further, so the width limit still holds:
  // 1920x1080 with limits 1280 and 600 becomes 1280x720, then 1067x600.
  if (in.applyMaxLimits) {
    if (in.maxWidth != 0 && in.maxWidth < W) {
      W = in.maxWidth;
      H = roundEven(W / ratio);
    }
    if (in.maxHeight != 0 && in.maxHeight < H) {
      H = in.maxHeight;
      W = roundEven(H * ratio);
    }
  }
  // A failed query counts as 800 x 600 (width first).
  const int workW = in.work ? in.work->width() : 800;
  const int workH = in.work ? in.work->height() : 600;
  if (in.limitToWork) {
    // After this fit W is already capped, so the width fit below runs only when the height needed
    // no change.
    if (dy + H > workH) {
      H = workH - dy;
      W = roundEven(H * ratio);
      W = std::min(W, workW - dx);
    }
    if (dx + W > workW) {
      W = workW - dx;
      H = roundEven(W / ratio);
      H = std::min(H, workH - dy);
    }
  }
  int winW = dx + W, winH = dy + H;
  // The last fit applies even without limitToWork and uses the monitor's width but the work area's
  // height.
  const int monW = in.monitor ? in.monitor->width() : workW;
  if (winW > monW) {
    winW = monW;
    winH = roundEven((monW - dx) / ratio) + dy;
  }
  if (winH > workH) {
    winW = roundEven((workH - dy) * ratio) + dx;
    winH = workH;
  }
  return QSize(winW, winH);
}

QRect AdjustVideoRectForPanels(const TPanelToggleInputs &in, TCompactShift &shift, bool &snapRequest) {
  QRect r = in.video;
  // A maximised window ignores the old video rectangle and leaves the shift and snap request
  // untouched. A 1920x1040 work area at the origin with caption 20 and panel 99 gives a video at y
  // 20, 921 high.
  if (in.maximized && in.work) {
    return QRect(QPoint(in.work->x(), in.work->y() + (in.captionVisibleAfter ? in.captionHeight : 0)),
                 QPoint(rightOf(*in.work) - 1,
                        bottomOf(*in.work) - (in.panelVisibleAfter ? in.panelHeight : 0) - 1));
  }
  if (in.showing) {
    const int limit = in.work ? bottomOf(*in.work) : 400;
    if (!in.aspectVF) {
      // No shift is needed when the panel fits below, and none is made when the video already
      // reaches past the limit.
      if (bottomOf(r) + in.panelHeight < limit || bottomOf(r) > limit) {
        shift.on = false;
      } else {
        shift.remembered = r;
        shift.on = true;
        // Puts the panel's lower edge exactly on the limit: with limit 1040, panel 99 and an
        // exclusive video bottom of 1000, the bottom goes to 941, a move of 59 up.
        r.moveBottom(limit - in.panelHeight - 1);
      }
    }
    if (!in.alwaysWindowCaption && r.y() >= 0 && r.y() < in.captionHeight) {
      snapRequest = true;
      // Must be read before the top changes. Moving both edges by it keeps the height, so a top of
      // 5 under a 20 high caption moves everything down 15.
      const int missing = in.captionHeight - r.y();
      r.setBottom(r.bottom() + missing);
      r.setTop(in.captionHeight);
    }
  } else if (shift.on && !in.aspectVF) {
    // Goes back to the place before the shift only if the left and right edges are unchanged and
    // the top is at most one panel height above the remembered one; a window since moved sideways
    // or changed in width stays where it is.
    if (r.x() == shift.remembered.x() && rightOf(r) == rightOf(shift.remembered) &&
        r.y() >= shift.remembered.y() - in.panelHeight)
      r = shift.remembered;
  }
  return r;
}
