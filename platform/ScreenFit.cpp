#include "platform/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace qx::platform {

int AreaOfFrame(const QRect &frame, const QList<QRect> &areas) {
  int best = -1;
  qint64 bestOverlap = 0;
  for (int i = 0; i < areas.size(); ++i) {
    const QRect common = frame & areas[i];
    const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (overlap > bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  if (best >= 0) return best;
  qint64 nearest = std::numeric_limits<qint64>::max();
  for (int i = 0; i < areas.size(); ++i) {
    const QPoint d = areas[i].center() - frame.center();
    const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (distance < nearest) {
      best = i;
      nearest = distance;
    }
  }
  return best;
}

QRect FitFrameInto(const QRect &frame, const QRect &area, const QSize &minimum) {
  if (area.isEmpty()) return frame;
  QRect r = frame;
  r.setWidth(std::max(std::min(r.width(), area.width()), minimum.width()));
  r.setHeight(std::max(std::min(r.height(), area.height()), minimum.height()));
  // Right and bottom edges first, then left and top: a frame larger than the area keeps its
  // top-left corner in it.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

namespace {

// The window manager's frame around the window (title bar and borders), as the window manager
// states it on the X server: the extents it sets on the window (_NET_FRAME_EXTENTS), else the
// place of the window in the frame window it was reparented into. None before it has framed the
// window, and none without a window manager. Qt's own frameMargins() is not taken: without a
// frame it answers the difference between the size the server has and the size Qt knows, which
// is not null for a moment after anyone resized the window.
std::optional<QMargins> windowManagerFrame(const QWidget *w) {
  const QWindow *handle = w->windowHandle();
  if (!handle || !w->isVisible()) return std::nullopt;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c) {
    // Another window system: its frame margins are the window manager's.
    const QMargins m = handle->frameMargins();
    return m.isNull() ? std::nullopt : std::optional<QMargins>(m);
  }
  const auto window = xcb_window_t(handle->winId());
  static const xcb_atom_t extents = [c] {
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
  }();
  if (extents != XCB_ATOM_NONE) {
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> stated;
    if (r && r->type == XCB_ATOM_CARDINAL && r->format == 32 && xcb_get_property_value_length(r) == 16) {
      const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
      // left, right, top, bottom
      stated = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(r);
    if (stated) return stated;
  }
  // A reparenting window manager that states no extents: the frame is the ancestor that is a
  // child of the root window.
  xcb_window_t frame = window;
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
    if (!t) return std::nullopt;
    const bool top = t->parent == t->root || t->parent == XCB_WINDOW_NONE;
    const xcb_window_t parent = t->parent;
    free(t);
    if (top) break;
    frame = parent;
  }
  if (frame == window) return std::nullopt;
  xcb_get_geometry_reply_t *f = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
  xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t *o =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, frame, 0, 0), nullptr);
  std::optional<QMargins> m;
  if (f && g && o) {
    const int left = o->dst_x + f->border_width, top = o->dst_y + f->border_width;
    m = QMargins(left, top, f->width + 2 * f->border_width - left - g->width,
                 f->height + 2 * f->border_width - top - g->height);
  }
  free(f);
  free(g);
  free(o);
  // Asked in the middle of the framing, the server may answer a frame not yet around the window.
  if (m && (m->left() < 0 || m->top() < 0 || m->right() < 0 || m->bottom() < 0)) return std::nullopt;
  return m;
}

// Fits the window's frame now; true when the window manager had framed it already.
bool fitNow(QWidget *w) {
  QList<QRect> areas;
  const QList<QScreen *> screens = QGuiApplication::screens();
  for (QScreen *s : screens) areas << s->availableGeometry();
  const std::optional<QMargins> frame = windowManagerFrame(w);
  const QMargins margins = frame.value_or(QMargins());
  const QRect inner = w->geometry(), outer = inner.marginsAdded(margins);
  const int i = AreaOfFrame(outer, areas);
  if (i < 0) return frame.has_value();
  const QRect fitted = FitFrameInto(outer, areas[i], w->minimumSize().grownBy(margins));
  if (fitted != outer) w->setGeometry(fitted.marginsRemoved(margins));
  return frame.has_value();
}

// Fits the window once more when the window manager has framed it: its title bar and borders
// are known only then. They come as a property of the window, often with no event to the window
// at all, so the window is looked at every kStepMs (for at most kWaitMs) and at each of its events.
class FitWhenFramed final : public QObject {
 public:
  static constexpr int kStepMs = 50;
  static constexpr int kWaitMs = 5000;

  explicit FitWhenFramed(QWidget *w) : QObject(w), window_(w) {
    w->installEventFilter(this);
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    // A window not shown yet (a dialog given its kept bounds) is waited for from its showing; one
    // being shown (called from its show event) counts as shown.
    if (!w->isHidden()) startWaiting();
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && event->type() == QEvent::Show && !timer_.isActive()) startWaiting();
    if (watched == window_) check();
    return QObject::eventFilter(watched, event);
  }

 private:
  void startWaiting() {
    timer_.start();
    waited_.start();
  }
  void check() {
    if (done_ || !window_ || !waited_.isValid()) return;
    const bool ready = window_->isVisible() && windowManagerFrame(window_).has_value();
    if (!ready && waited_.elapsed() < kWaitMs) return;
    done_ = true;
    timer_.stop();
    window_->removeEventFilter(this);
    deleteLater();
    if (ready) fitNow(window_);
  }

  QPointer<QWidget> window_;
  QTimer timer_;
  QElapsedTimer waited_;
  bool done_ = false;
};

}  // namespace

void FitOntoScreen(QWidget *window) {
  if (!window || !window->isWindow()) return;
  // A maximised or full-screen window is placed by the window manager.
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  if (fitNow(window)) return;
  for (QObject *child : window->children())
    if (dynamic_cast<FitWhenFramed *>(child)) return;
  new FitWhenFramed(window);
}

}  // namespace qx::platform
