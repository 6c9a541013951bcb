#include "platform/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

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

// The window manager's frame around the window (title bar and borders); none before it has
// framed the window. Taken from the frame's extents, not from frameGeometry(), whose place lags
// behind the window's while the window manager is still placing it.
QMargins frameMarginsOf(const QWidget *w) {
  const QWindow *handle = w->windowHandle();
  const QMargins m = handle && w->isVisible() ? handle->frameMargins() : QMargins();
  // Asked in the middle of the framing, the window system may answer nonsense: not framed yet.
  return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
}

bool framed(const QWidget *w) { return !frameMarginsOf(w).isNull(); }

// Fits the window's frame now; true when the window manager had framed it already.
bool fitNow(QWidget *w) {
  QList<QRect> areas;
  const QList<QScreen *> screens = QGuiApplication::screens();
  for (QScreen *s : screens) areas << s->availableGeometry();
  const QMargins margins = frameMarginsOf(w);
  const QRect inner = w->geometry(), frame = inner.marginsAdded(margins);
  const int i = AreaOfFrame(frame, areas);
  if (i < 0) return !margins.isNull();
  const QRect fitted = FitFrameInto(frame, areas[i], w->minimumSize().grownBy(margins));
  if (fitted != frame) w->setGeometry(fitted.marginsRemoved(margins));
  return !margins.isNull();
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
    const bool ready = window_->isVisible() && framed(window_);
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
