/*
 * Turns pointer events over the video into player commands, value drags, window moves and area
 * frames. The free functions and TScreenAreas map the settings' edge texts to six areas of the
 * panel, and TVideoMouse looks points up in them. Press records the starting point and starting
 * values, Move applies the distance from them, and Release decides whether the gesture was a
 * click, a drag or a double click. These steps share the pressed area, the drag mode and the last
 * point, so events must arrive in their natural order. DoubleClick only leaves a mark, which the
 * next left release acts on.
 */
#include "mainwindow/VideoMouse.h"

#include "core/CommandCatalogue.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/XMLPrefs.h"
#include "mainwindow/MainSettingsCache.h"
#include "mainwindow/OSDPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace S = qx::settings;

namespace {
constexpr int kMaxSpeedRate = 320;  // tenths
int roundInt(double v) { return int(std::lround(v)); }
}  // namespace

bool AreasActive(const TMainSettingsCache &settings, bool fullScreen) {
  // The cache keeps "Mouse.Area.AllRejim" (areas only in full screen) inverted.
  return settings.Bool(S::Mouse_Area_Global) && (fullScreen || settings.Bool(S::Mouse_Area_AllRejim));
}

// A leading minus counts from the far edge, and the parsed number keeps its sign. With edges 0 and
// 800 and extent 800, "25%" gives 200, "-25%" gives 600 and "-1" gives 799. Text that is not a
// whole number counts as 0.
int AreaEdge(const QString &text, int nearEdge, int farEdge, int extent) {
  const QString t = text.trimmed();
  const bool fromFar = t.startsWith(QLatin1Char('-'));
  int value;
  const int pct = int(t.indexOf(QLatin1Char('%')));
  if (pct >= 0) value = roundInt(t.left(pct).toInt() * double(extent) / 100.0);
  else value = t.toInt();
  return (fromFar ? farEdge : nearEdge) + value;
}

// ---------------------------------------------------------------------------------------------

TScreenAreas::TScreenAreas(const TMainSettingsCache &settings, const int actions[3]) : settings_(settings) {
  for (int i = 0; i < 3; ++i) actions_[i] = actions[i];
  // Rect indexes the first four texts without a test, so a short list is padded; a padded entry
  // means the near edge.
  texts_ = settings.AreaTexts;
  while (texts_.size() < 8) texts_ << QStringLiteral("0");
}

bool TScreenAreas::On(int n) const {
  switch (n) {
    case 1: return actions_[0] >= 1;
    case 2: return actions_[1] >= 1;
    case 3: return actions_[2] >= 1;
    case 4: return settings_.Bool(S::Mouse_Area_AreaBottom);
    case 5: return settings_.Bool(S::Mouse_Area_AreaLeftTop);
    case 6: return settings_.Bool(S::Mouse_Area_AreaRightTop);
    default: return false;
  }
}

// Two vertical and two horizontal lines cut the panel: 1, 2 and 3 are the left, top and right
// areas, 4 is the full-width bottom strip, 5 and 6 are the top corners. Neighbours share the
// pixels of their common line: at width 800 with dxl "25%", area 1 ends at 200 and area 2 begins
// there.
QRect TScreenAreas::Rect(int n, const QSize &size) const {
  const QString &dxl = texts_[0], &dyt = texts_[1], &dxr = texts_[2], &dyb = texts_[3];
  const QString zero = QStringLiteral("0"), end = QStringLiteral("-1");
  QString l, t, r, b;
  switch (n) {
    case 1: l = zero, t = dyt, r = dxl, b = dyb; break;
    case 2: l = dxl, t = zero, r = dxr, b = dyt; break;
    case 3: l = dxr, t = dyt, r = end, b = dyb; break;
    case 4: l = zero, t = dyb, r = end, b = end; break;
    case 5: l = zero, t = zero, r = dxl, b = dyt; break;
    case 6: l = dxr, t = zero, r = end, b = dyt; break;
    default: return QRect();
  }
  const int W = size.width(), H = size.height();
  return QRect(QPoint(AreaEdge(l, 0, W, W), AreaEdge(t, 0, H, H)), QPoint(AreaEdge(r, 0, W, W), AreaEdge(b, 0, H, H)));
}

// Where areas share a line or overlap, the lowest number wins when `last` is false, and the
// highest when it is true.
TAreaHit TScreenAreas::Test(const QPoint &p, const QSize &size, bool last) const {
  TAreaHit hit;
  for (int n = 1; n <= 6; ++n) {
    if (!On(n)) continue;
    const QRect r = Rect(n, size);
    // Both edges belong to the area. Plain comparisons are used because QRect::contains also
    // accepts points in a rectangle with swapped edges, while here such an area holds none.
    if (p.x() < r.left() || p.x() > r.right() || p.y() < r.top() || p.y() > r.bottom()) continue;
    hit.area = n;
    hit.frame = r;
    // An area one pixel wide or high would otherwise divide by zero.
    const int w = std::max(1, r.right() - r.left()), h = std::max(1, r.bottom() - r.top());
    hit.hPercent = roundInt((p.x() - r.left()) * 100.0 / w);
    // Screen y grows downwards, so the value is turned round: the top is 100 and the bottom 0.
    hit.vPercent = 100 - roundInt((p.y() - r.top()) * 100.0 / h);
    if (n <= 3) {
      const int action = actions_[n - 1];
      hit.code = action >= 1 ? action : 0;
      hit.zoneKind = (action == 1 || action == 6) ? n : 0;
    } else {
      // The fixed areas get codes 11 to 13, apart from the action codes 1 to 6 that doubleClick
      // handles in the same switch.
      hit.code = n == 4 ? 11 : n == 5 ? 12 : 13;
      hit.zoneKind = n == 4 ? COSDPanel::zoneFiveFixed : 0;
    }
    static const S::Setting<bool> *hints[6] = {&S::Mouse_AreaHint_HintLeft,   &S::Mouse_AreaHint_HintTop,
                                               &S::Mouse_AreaHint_HintRight,  &S::Mouse_AreaHint_HintBottom,
                                               &S::Mouse_AreaHint_HintLeftTop, &S::Mouse_AreaHint_HintRightTop};
    hit.hint = settings_.Bool(*hints[n - 1]);
    if (!last) break;
  }
  return hit;
}

// Gives `from` back when there is no crossing to look for, so a caller can read an unchanged point
// as no progress.
QPoint LastPointInside(const QRect &area, const QPoint &from, const QPoint &to) {
  if (area.contains(to) || !area.contains(from)) return from;
  // The area is convex: the way leaves it once. Halve the step until it is under one pixel.
  double in = 0, out = 1;
  const QPointF way = QPointF(to - from);
  // `in` is 0 or a fraction whose rounded point lay inside, so the result is inside too. For an
  // area ending at x=100 and a way from 90 to 190, the trials 140, 115, 103 fall outside, 96 and
  // 99 inside, and the halving ends at 100.
  while ((out - in) * std::max(std::abs(way.x()), std::abs(way.y())) > 0.5) {
    const double mid = (in + out) / 2;
    (area.contains((QPointF(from) + way * mid).toPoint()) ? in : out) = mid;
  }
  return (QPointF(from) + way * in).toPoint();
}

// ---------------------------------------------------------------------------------------------

TVideoMouse::TVideoMouse(TInputHost &host, TInputState &state, const TMainSettingsCache &settings,
                         COSDPanel *frames, Hooks hooks)
    : host_(host), state_(state), settings_(settings), frames_(frames), hooks_(std::move(hooks)) {}

// Built anew for each lookup: the actions of areas 1 to 3 come from the preferences, the edge
// texts and the other switches from the settings cache.
TScreenAreas TVideoMouse::areas() const {
  CXMLPrefs *p = host_.Prefs();
  const int actions[3] = {S::Mouse_Area_AreaLeft.orDefault(p), S::Mouse_Area_AreaTop.orDefault(p),
                          S::Mouse_Area_AreaReight.orDefault(p)};
  return TScreenAreas(settings_, actions);
}

bool TVideoMouse::areasActive() const {
  return AreasActive(settings_, hooks_.fullScreen && hooks_.fullScreen());
}

// Areas are defined relative to the panel, so the screen point is shifted by the panel's corner.
// Without a panel there is no hit.
TAreaHit TVideoMouse::hitAt(const QPoint &global, bool last) const {
  const QRect panel = hooks_.panelRect ? hooks_.panelRect() : QRect();
  if (panel.isEmpty()) return {};
  return areas().Test(global - panel.topLeft(), panel.size(), last);
}

// Stores the hit in hit_, which hoverFrames, requestFrame and dragArea read afterwards; inactive
// areas clear it.
int TVideoMouse::TestArea(const QPoint &global) {
  hit_ = areasActive() ? hitAt(global, false) : TAreaHit();
  return hit_.code;
}

void TVideoMouse::hideFrames(const char *why) {
  if (!frames_ || !frames_->FramesShown()) return;
  frames_->HideFrames();
  LogMsg(why);
}

void TVideoMouse::requestFrame(const QPoint &global) {
  if (!frames_ || !hooks_.panelRect) return;
  const QPoint origin = hooks_.framesOrigin ? hooks_.framesOrigin() : QPoint();
  // The hit's frame is relative to the panel; it is moved to screen coordinates and then made
  // relative to the frames' origin.
  const QRect r = hit_.frame.translated(hooks_.panelRect().topLeft() - origin);
  int p[3] = {0, 0, 0};
  if (hit_.area <= 3) {
    // The marks stand where doubleClick splits the area: at 33 and 66 percent for the three speeds
    // of code 6, at 50 for silent or full volume of code 1.
    if (hit_.code == 6) p[0] = 33, p[1] = 66;
    else if (hit_.code == 1) p[0] = 50;
  }
  frames_->ShowArea(r.left(), r.top(), r.width(), r.height(), hit_.zoneKind, p[0], p[1], p[2]);
  framedArea_ = hit_.area;
  framePoint_ = global;
}

// Shows, keeps or hides the frame for the point under the pointer. A change of area only hides the
// old frame; the new one is requested by a later move, once no frame is shown.
void TVideoMouse::hoverFrames(const QPoint &global) {
  TestArea(global);
  const bool shown = frames_ && frames_->FramesShown();
  // Outside the areas hint is false and the area is 0, so a frame left showing is hidden here. A
  // frame of the same area stays, such as one asked for by a right click.
  if (!hit_.hint) {
    if (shown && framedArea_ != hit_.area) hideFrames("OFF_OSD2");
    return;
  }
  if (shown) {
    if (framedArea_ != hit_.area) {
      hideFrames("OFF_OSD3");
      LogMsg("PredNomerArea<>NomerArea");
    }
    return;
  }
  // Within the same area a hidden frame comes back only after a move of more than 20 pixels: asked
  // for at x=300, it stays away at 315 and returns at 321.
  if (std::abs(global.x() - framePoint_.x()) > 20 || std::abs(global.y() - framePoint_.y()) > 20 ||
      framedArea_ != hit_.area) {
    if (settings_.Bool(S::Mouse_Area_ShowFrame)) requestFrame(global);
  }
}

void TVideoMouse::Press(int button, int modifiers, const QPoint &global) {
  if (button == Qt::RightButton) {
    // Cleared at each right press, so that Release sees only wheel or drag use that happened while
    // this press was held.
    state_.WheelUsed = false;
    state_.ZoomByWheel = true;
  }
  if (button == Qt::LeftButton) buttonDown_[0] = true;
  if (button == Qt::RightButton) buttonDown_[1] = true;
  if (hooks_.resetMouseHide) hooks_.resetMouseHide();
  // press_ stays fixed until the next press and measures the whole drag; last_ follows the pointer
  // and gives the single steps.
  press_ = last_ = global;
  windowAtPress_ = hooks_.windowRect ? hooks_.windowRect().topLeft() : QPoint();

  bool areaPress = false;
  if (areasActive()) {
    // Asks for the highest-numbered area, as doubleClick does, while hovering takes the lowest.
    const TAreaHit h = hitAt(global, true);
    pressedArea_ = h.area;
    // A left press in an area runs no command yet. The current values are kept as the base for
    // dragArea, so each move is computed from the start and rounding does not add up.
    if (h.area && button == Qt::LeftButton) {
      dragMode_ = 0;
      startVolume_ = host_.Volume();
      host_.GetBCS(startB_, startC_, startS_);
      startRate_ = S::Video_SpeedPlayRate.orDefault(host_.Prefs());
      if (host_.FileLoaded()) {
        startPos_ = host_.Position();
        startShift_ = host_.AudioShift();
      }
      // Far from real pointer positions, so the first seek move is not taken for a repeated one.
      lastSeekX_ = -100000;
      return;
    }
    // In an area the middle button goes to full screen whatever the middle-button setting says.
    if (h.area && button == Qt::MiddleButton) {
      dragMode_ = 0;
      pressedArea_ = 0;
      host_.Execute(Cmd::FullScreen);
      return;
    }
    areaPress = h.area != 0;
  }
  CXMLPrefs *prefs = host_.Prefs();
  const bool notMoveVideo = settings_.Bool(S::Zarar_NotMoveVideo);
  if (button == Qt::LeftButton && !areaPress) {
    if (modifiers & Qt::ShiftModifier) dragMode_ = 1;
    else if (modifiers & Qt::ControlModifier) dragMode_ = notMoveVideo ? dragMode_ : 2;
    else if (modifiers & Qt::AltModifier) dragMode_ = notMoveVideo ? dragMode_ : 3;
    else {
      const bool full = hooks_.fullScreen && hooks_.fullScreen();
      // Setting 5 is not handled here: whether it is a click or a window drag is known only from
      // the movement, so Move and Release decide it.
      switch (S::Mouse_Left.orDefault(prefs)) {
        case 0: host_.Execute(Cmd::PlayPause); break;
        case 1: dragMode_ = 1; break;
        case 2: host_.Execute(Cmd::Mute); break;
        // moveWindow does nothing in full screen, so there the click toggles playback instead of
        // starting a window drag.
        case 3: full ? host_.Execute(Cmd::PlayPause) : void(dragMode_ = 1); break;
        case 4:
          (full || (hooks_.controlPanelVisible && hooks_.controlPanelVisible())) ? host_.Execute(Cmd::PlayPause)
                                                                                 : void(dragMode_ = 1);
          break;
        default: break;
      }
    }
    // Placed last so that a zoomed picture overrides the drag mode chosen above.
    if (state_.Zoomed) dragMode_ = 3;
  }
  if (button == Qt::MiddleButton && !areaPress) {
    switch (S::Mouse_Middle.orDefault(prefs)) {
      case 0: host_.Execute(Cmd::FullScreen); break;
      case 1: host_.Execute(Cmd::Minimize); break;
      case 2: host_.Execute(Cmd::PlayPause); break;
      case 3: host_.Execute(Cmd::MinimalMode); break;
      case 4: nextWheelMode(); break;
      case 5: host_.Execute(Cmd::Maximize); break;
      case 6: host_.Execute(Cmd::Mute); break;
      default: break;
    }
  }
}

// Looks for the next enabled wheel mode after the current one, then wraps round to the start. With
// 3 and 12 enabled and 12 current, the first loop finds nothing and the second gives 3. If none is
// enabled, the mode stays.
void TVideoMouse::nextWheelMode() {
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs) return;
  int m = S::Mouse_Wheel.get(prefs);
  if (m < 0 || m > 14) m = 0;
  static const S::Setting<bool> *switches[15] = {
      &S::Mouse_WheelOpts_Wheel0,  &S::Mouse_WheelOpts_Wheel1,  &S::Mouse_WheelOpts_Wheel2,
      &S::Mouse_WheelOpts_Wheel3,  &S::Mouse_WheelOpts_Wheel4,  &S::Mouse_WheelOpts_Wheel5,
      &S::Mouse_WheelOpts_Wheel6,  &S::Mouse_WheelOpts_Wheel7,  &S::Mouse_WheelOpts_Wheel8,
      &S::Mouse_WheelOpts_Wheel9,  &S::Mouse_WheelOpts_Wheel10, &S::Mouse_WheelOpts_Wheel11,
      &S::Mouse_WheelOpts_Wheel12, &S::Mouse_WheelOpts_Wheel13, &S::Mouse_WheelOpts_Wheel14};
  auto on = [prefs](int i) { return switches[i]->get(prefs); };
  int next = -1;
  for (int i = m + 1; i <= 14 && next < 0; ++i)
    if (on(i)) next = i;
  for (int i = 0; i <= m && next < 0; ++i)
    if (on(i)) next = i;
  if (next < 0) next = m;
  // Modes other than 8 drop the wheel zoom, so the picture returns to 100 percent when the new
  // mode is one of them.
  if (next != 8) {
    if (state_.WheelZoom != 100) {
      state_.WheelZoom = 100;
      state_.KeptZoom = 100;
      host_.SetZoom(100, true);
    }
    state_.Zoomed = false;
  }
  S::Mouse_Wheel.set(prefs, next);
  const QString typeKey = QStringLiteral("Config.Mouse.WheelType.%1").arg(next);
  host_.ShowOSD(host_.Translate(QStringLiteral("Config.Mouse.Wheel")) + QStringLiteral(": ") +
                host_.Translate(typeKey));
}

// The rate is in tenths, 10 being normal speed, and is stored in every player state. Running speed
// play (4) is first put back to play and then started again with the new rate; normal play (1)
// goes straight to speed play.
void TVideoMouse::applySpeedRate(int rate) {
  rate = std::clamp(rate, 1, kMaxSpeedRate);
  if (CXMLPrefs *p = host_.Prefs()) S::Video_SpeedPlayRate.set(p, rate);
  const int st = host_.PlayerState();
  if (st == 4) {
    host_.ExecuteNow(Cmd::Play);
    host_.SpeedPlay();
  } else if (st == 1) {
    host_.SpeedPlay();
  }
}

// Applies a drag that began in an area and tells whether it was used. It needs last_ to be still
// the previous point, so Move updates last_ only afterwards.
bool TVideoMouse::dragArea(const QPoint &to) {
  if (!pressedArea_ || !hooks_.panelRect) return false;
  const QRect panel = hooks_.panelRect();
  TestArea(to);
  QPoint global = to;
  if (hit_.area != pressedArea_) {
    // Out of the pressed area the value stays where the pointer left it. A busy program sees
    // the moves of a quick drag merged into one: the value is taken where the way from the
    // last move seen crosses the area's edge, as the moves in between would have left it.
    const QRect area = areas().Rect(pressedArea_, panel.size()).translated(panel.topLeft());
    global = LastPointInside(area, last_, to);
    // Once the last point is outside the area too, the way has no crossing left and the value
    // stays as it is.
    if (global == last_) return false;
    TestArea(global);
    if (hit_.area != pressedArea_) return false;
  }
  const bool media = host_.FileLoaded();
  if (pressedArea_ == 4) {
    if (!media) return false;
    const int d = global.x() - press_.x();
    // A purely vertical move leaves x unchanged and must not seek again.
    if (global.x() == lastSeekX_) return true;
    lastSeekX_ = global.x();
    std::int64_t target;
    if (settings_.Bool(S::Mouse_AreaTL_MoveMin)) {
      // The full panel width stands for 600000: 120 pixels to the right on a 1200-pixel panel move
      // the target by 60000.
      target = startPos_ + std::llround(d * 600000.0 / std::max(1, panel.width()));
    } else {
      if (std::abs(d) > 10) host_.Pause();
      target = startPos_ + d;
    }
    // Targets at or beyond either end are skipped rather than clamped. The second argument tells
    // whether the target lies after the starting position.
    if (target > 0 && target < host_.Duration()) host_.SeekTo(target, target > startPos_);
    return true;
  }
  if (pressedArea_ > 3) return false;
  const int code = hit_.code;
  // Only the top area drags sideways. In the side areas upward counts as positive, hence press
  // minus current y.
  const bool vertical = pressedArea_ != 2;
  const int d = vertical ? press_.y() - global.y() : global.x() - press_.x();
  const double e = std::max(1, vertical ? panel.height() : panel.width());
  switch (code) {
    // Half the panel's height covers the whole range: from volume 40, 100 pixels up on a 500-pixel
    // panel add 40 and give 80. This works without a file, unlike the codes below.
    case 1: host_.SetVolume(std::clamp(startVolume_ + roundInt(d / e * 200), 0, 100)); return true;
    default: break;
  }
  if (!media) return false;
  int b = startB_, c = startC_, s = startS_;
  switch (code) {
    case 2:
      // The current values are read again so that only the dragged one changes; its new value
      // still starts from the one kept at the press.
      host_.GetBCS(b, c, s);
      host_.SetBCS(std::clamp(startB_ + roundInt(d / e * 400), -100, 100), c, s);
      return true;
    case 3:
      host_.GetBCS(b, c, s);
      host_.SetBCS(b, std::clamp(startC_ + roundInt(d / e * 400), 2, 200), s);
      return true;
    case 4:
      host_.GetBCS(b, c, s);
      host_.SetBCS(b, c, std::clamp(startS_ + roundInt(d / e * 400), 0, 300));
      return true;
    case 5: host_.SetAudioShift(std::clamp(startShift_ + d * 10, -30000, 30000)); return true;
    case 6: {
      // The full panel length is 20 steps of a tenth: 25 pixels of 500 raise rate 10 to 11. A step
      // of 0 is skipped, so a slight movement does not start speed play.
      const int k = roundInt(d / e * 20);
      if (k != 0) applySpeedRate(startRate_ + k);
      return true;
    }
    default: return false;
  }
}

void TVideoMouse::moveWindow(const QPoint &global) {
  if (!hooks_.windowRect || !hooks_.moveWindow) return;
  if ((hooks_.fullScreen && hooks_.fullScreen()) || (hooks_.maximized && hooks_.maximized())) return;
  const QRect win = hooks_.windowRect();
  // Computed from the window's place at the press, not from its present one, so a snapped window
  // comes loose once the pointer has moved far enough.
  int left = windowAtPress_.x() + global.x() - press_.x();
  int top = windowAtPress_.y() + global.y() - press_.y();
  const bool sticky = settings_.Bool(S::FrontEnd_Sticky);
  const bool inside = settings_.Bool(S::FrontEnd_DoNotAcrossWorkArea);
  const QRect wa = hooks_.workArea ? hooks_.workArea() : QRect();
  if ((sticky || inside) && !wa.isEmpty()) {
    // The snapping distance is a share of the work area's width: 1700 pixels give 20.
    const int s = std::max(1, wa.width() / 85), W = win.width(), H = win.height();
    // QRect::right() is one less than left plus width, so the outer edges are added up here.
    const int wl = wa.left(), wt = wa.top(), wr = wa.left() + wa.width(), wb = wa.top() + wa.height();
    if (inside && !sticky) {
      left = std::max(left, wl);
      top = std::max(top, wt);
      // The right and bottom limits are applied last, so they win when the window is larger than
      // the work area.
      left = std::min(left, wr - W);
      top = std::min(top, wb - H);
    } else {
      // Snaps a near edge from either side; with `inside` set, a window beyond the edge is pulled
      // back however far it went.
      if (std::abs(left - wl) < s || (inside && left < wl)) left = wl;
      if (std::abs(top - wt) < s || (inside && top < wt)) top = wt;
      if (std::abs(left + W - wr) < s || (inside && left > wr - W)) left = wr - W;
      if (std::abs(top + H - wb) < s || (inside && top > wb - H)) top = wb - H;
    }
  }
  hooks_.moveWindow(QPoint(left, top));
}

void TVideoMouse::Move(int buttons, const QPoint &global, bool fromVideo) {
  // A repeated event at the same point does not count as movement and leaves the hiding timer
  // alone.
  if (hooks_.resetMouseHide && global != last_) hooks_.resetMouseHide();
  const bool active = areasActive();
  if (active && !fromVideo) hideFrames("OFF_OSD1");
  const bool left = buttons & Qt::LeftButton;
  if (!left) buttonDown_[0] = false;
  // During a left drag that began outside the areas, hovering is skipped, so no frames appear
  // while the window or picture is moved.
  if (fromVideo && active && (!left || pressedArea_)) {
    hoverFrames(global);
    if (left && pressedArea_ && dragArea(global)) {
      last_ = global;
      return;
    }
  }
  CXMLPrefs *prefs = host_.Prefs();
  if (left && S::Mouse_Left.orDefault(prefs) == 5 &&
      (std::abs(global.x() - press_.x()) > 5 || std::abs(global.y() - press_.y()) > 5))
    dragMode_ = 1;
  // A drag that began in an area belongs to it even when dragArea had no use for the move; without
  // this exit it could go on to move the window or picture.
  if (active && pressedArea_ && left) {
    last_ = global;
    return;
  }
  const QPoint delta = global - last_;
  if (left && dragMode_ == 1) moveWindow(global);
  else if (left && dragMode_ == 2) host_.MoveShift(delta.x(), delta.y());
  else if (left && dragMode_ == 3) {
    host_.ChangeZoom(delta.x(), -delta.y());
    state_.KeptZoom = host_.ZoomX();
  }
  // Dragging with the right button shifts the picture at a wheel zoom other than 100. WheelUsed
  // then makes Release treat the gesture as finished instead of as a right click.
  if ((state_.Zoomed || !settings_.Bool(S::Zarar_NotMoveVideo)) && (buttons & Qt::RightButton) &&
      state_.WheelZoom != 100 && !delta.isNull()) {
    host_.MoveShift(delta.x(), delta.y());
    state_.KeptZoom = host_.ZoomX();
    state_.WheelUsed = true;
  }
  last_ = global;
}

// The action waits for the left release, where the mark also keeps a small movement from dropping
// the pressed area.
void TVideoMouse::DoubleClick() { doubleMark_ = true; }

void TVideoMouse::leftDouble() {
  switch (S::Mouse_LeftDbl.orDefault(host_.Prefs())) {
    case 0: host_.Execute(Cmd::PlayPause); break;
    case 1: host_.Execute(Cmd::FullScreen); break;
    default: break;
  }
}

void TVideoMouse::doubleClick(const QPoint &global) {
  doubleMark_ = false;
  if (hooks_.resetMouseHide) hooks_.resetMouseHide();
  if (!areasActive() || !pressedArea_) {
    leftDouble();
    return;
  }
  pressedArea_ = 0;
  const TAreaHit h = hitAt(global, true);
  hit_ = h;
  // The left and right areas are divided by height, the others by width.
  const int pct = (h.area == 1 || h.area == 3) ? h.vPercent : h.hPercent;
  const bool media = host_.FileLoaded();
  switch (h.code) {
    case 1: host_.SetVolume(pct <= 50 ? 0 : 100); break;
    case 2:
    case 3:
    case 4: {
      // Without a file there is nothing to adjust, so the ordinary double-click setting applies,
      // as for codes 5, 6 and 11 below.
      if (!media) return leftDouble();
      int b, c, s;
      host_.GetBCS(b, c, s);
      if (h.code == 2) b = 0;
      if (h.code == 3) c = 100;
      if (h.code == 4) s = 150;
      host_.SetBCS(b, c, s);
      break;
    }
    case 5:
      if (!media) return leftDouble();
      if (host_.HasAudio()) host_.SetAudioShift(0);
      else host_.ShowOSD(host_.Translate(QStringLiteral("OSD.NoAudioStream")));
      break;
    case 6: {
      if (!media) return leftDouble();
      const int rate = settings_.Int(pct <= 33   ? S::Mouse_AreaSpeed_Delta1
                                     : pct <= 66 ? S::Mouse_AreaSpeed_Delta2
                                                 : S::Mouse_AreaSpeed_Delta3);
      // Rate 10 is normal speed, so it is stored and speed play is ended with a plain play; other
      // rates go through applySpeedRate.
      if (rate != 10) {
        applySpeedRate(rate);
      } else {
        if (CXMLPrefs *p = host_.Prefs()) S::Video_SpeedPlayRate.set(p, rate);
        if (host_.PlayerState() == 4) {
          host_.Play();
          host_.ShowOSD(host_.Translate(CommandLangKey(Cmd::Play)));
        }
      }
      break;
    }
    case 11: {
      if (!media) return leftDouble();
      const int *steps = settings_.AreaTLDelta;
      int step;
      bool forward = pct > 50;
      // The steps grow towards both ends: 5 percent jumps back by steps[2], 60 percent forward by
      // steps[0].
      if (pct <= 10) step = steps[2];
      else if (pct <= 30) step = steps[1];
      else if (pct <= 50) step = steps[0];
      else if (pct <= 70) step = steps[0];
      else if (pct <= 90) step = steps[1];
      else step = steps[2];
      const std::int64_t pos = host_.Position();
      std::int64_t target = pos + (forward ? 1 : -1) * std::int64_t(step) * 1000;
      const std::int64_t dur = host_.Duration();
      // Held between 0 and the duration: a step of 30 back from 10000 gives -20000 and so 0. With
      // no known duration only the lower bound applies.
      target = std::max<std::int64_t>(0, dur > 0 ? std::min(target, dur) : target);
      host_.SeekTo(target, forward);
      break;
    }
    case 12:
      state_.WheelZoom = 100;
      state_.Zoomed = false;
      state_.KeptZoom = 100;
      host_.SetZoom(100, true);
      host_.ShowOSD(host_.Translate(QStringLiteral("Misc.Zoom")) + QStringLiteral(": 100%"));
      break;
    case 13:
      if (hooks_.openAreaSettings) hooks_.openAreaSettings();
      break;
    default: leftDouble(); break;
  }
  dragMode_ = 0;
}

void TVideoMouse::rightClick(const QPoint &global) {
  const QRect panel = hooks_.panelRect ? hooks_.panelRect() : QRect();
  // With a zoomed picture, a right press that moved more than 5 pixels is taken as a drag and
  // opens nothing.
  if (state_.Zoomed && state_.WheelZoom != 100 &&
      (std::abs(global.x() - press_.x()) > 5 || std::abs(global.y() - press_.y()) > 5)) {
    dragMode_ = 0;
    return;
  }
  CXMLPrefs *prefs = host_.Prefs();
  if (S::Mouse_Right.orDefault(prefs) == 1) {
    if (hooks_.contextMenu) hooks_.contextMenu(global);
    return;
  }
  const bool plVisible = hooks_.playListVisible && hooks_.playListVisible();
  if (S::Playlist_ShowOnMouseRClick.orDefault(prefs) && !plVisible && hooks_.showPlayList) {
    const bool full = hooks_.fullScreen && hooks_.fullScreen();
    const int x = global.x() - panel.left();
    // In full screen the last 100 pixels of the panel count. In a window the panel must also be
    // more than 200 wide and 100 high and the picture not zoomed; elsewhere the click switches the
    // minimal mode.
    const bool nearRight = full ? global.x() > panel.right() - 100
                                : (x > panel.width() - 100 && panel.width() > 200 && panel.height() > 100 &&
                                   !state_.Zoomed);
    if (nearRight) {
      hideFrames("OFF_OSD6");
      hooks_.showPlayList();
      return;
    }
  }
  host_.Execute(Cmd::MinimalMode);
}

void TVideoMouse::Release(int button, const QPoint &global) {
  hit_ = TAreaHit();
  if (button == Qt::LeftButton) buttonDown_[0] = false;
  if (button == Qt::RightButton) {
    buttonDown_[1] = false;
    state_.ZoomByWheel = false;
    // The wheel or a drag was used while the right button was down, so its release is not a click.
    if (state_.WheelUsed) {
      state_.Zoomed = false;
      state_.WheelUsed = false;
      dragMode_ = 0;
      return;
    }
  }
  // A press in an area that moved is a drag, not a click.
  if (pressedArea_ && (std::abs(global.x() - press_.x()) > 1 || std::abs(global.y() - press_.y()) > 1) &&
      !doubleMark_)
    pressedArea_ = 0;
  CXMLPrefs *prefs = host_.Prefs();
  // Setting 5 is settled here: an unmoved click toggles playback, and a moved one does so only in
  // full screen, where the window cannot be dragged. A marked double click is left to the branch
  // below.
  if (button == Qt::LeftButton && S::Mouse_Left.orDefault(prefs) == 5 && !pressedArea_ && !doubleMark_) {
    const bool moved = std::abs(global.x() - press_.x()) > 5 || std::abs(global.y() - press_.y()) > 5;
    if (moved || dragMode_ == 1) {
      if (hooks_.fullScreen && hooks_.fullScreen()) host_.Execute(Cmd::PlayPause);
    } else {
      host_.Execute(Cmd::PlayPause);
    }
  }
  if (doubleMark_ && button == Qt::LeftButton) {
    doubleClick(global);
    return;
  }
  if (button == Qt::RightButton) {
    // A right click in an area shows that area's frame instead of the usual right-click action. If
    // the point no longer hits an area, the usual action follows.
    if (areasActive() && pressedArea_ && settings_.Bool(S::Mouse_Area_ShowAreaRC)) {
      pressedArea_ = 0;
      // Needed because hit_ was cleared on entry, and requestFrame takes the area and its frame
      // from it.
      TestArea(global);
      if (hit_.area) {
        if (frames_ && frames_->FramesShown()) {
          if (framedArea_ != hit_.area) hideFrames("OFF_OSD5");
        } else {
          requestFrame(global);
        }
        dragMode_ = 0;
        return;
      }
    }
    rightClick(global);
  }
  dragMode_ = 0;
}
