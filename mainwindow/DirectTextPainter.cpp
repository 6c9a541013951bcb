#include "mainwindow/DirectTextPainter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The thread that puts kept looks at their times. It holds its own references to the pixels and
// shares the application's X connection (xcb is thread-safe), so its requests and Qt's reach
// the server in the order they were made: once Stop() has returned, nothing it sent can land
// after a later paint of Qt's.
class TDirectTextPainter::Sender {
 public:
  struct Put {
    qint64 atMs;
    QRect rect;
    QImage image;
  };

  explicit Sender(QObject *painter) : painter_(painter), thread_([this] { loop(); }) {}
  ~Sender() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Start(xcb_connection_t *c, std::uint32_t window, std::uint32_t gc, std::vector<Put> puts) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connection_ = c;
      window_ = window;
      gc_ = gc;
      puts_ = std::move(puts);
      next_ = 0;
    }
    wake_.notify_one();
  }
  // No put is under way or to come once this returns; true when puts were still to come.
  bool Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool pending = next_ < puts_.size();
    puts_.clear();
    next_ = 0;
    return pending;
  }

 private:
  void loop() {
    pthread_setname_np(pthread_self(), "QXClockPut");
    using Clock = std::chrono::system_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (next_ >= puts_.size()) {
        wake_.wait(lock);
        continue;
      }
      const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
      const qint64 ahead = puts_[next_].atMs - now;
      if (ahead > 0 && ahead <= kAheadMs) {
        // A wait by the steady clock: a change of the time of day during it shows at the wake.
        wake_.wait_for(lock, std::chrono::milliseconds(ahead));
        continue;
      }
      if (ahead > kAheadMs || -ahead > kLateMs) {
        // Its time is further off than a turn, or long past: the clock was set back or forward
        // or the machine slept, and the looks may be of another minute. The GUI thread is asked
        // to take over (the call wakes its ticks, which redraw the texts).
        puts_.clear();
        next_ = 0;
        QMetaObject::invokeMethod(painter_, [] {}, Qt::QueuedConnection);
        continue;
      }
      const Put &p = puts_[next_++];
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, std::uint16_t(p.rect.width()),
                    std::uint16_t(p.rect.height()), std::int16_t(p.rect.x()), std::int16_t(p.rect.y()), 0, 24,
                    std::uint32_t(p.image.sizeInBytes()), p.image.constBits());
      xcb_flush(connection_);
    }
  }

  static constexpr qint64 kLateMs = 1000;
  // Turns are a second apart, the first at most a second after the hand-over: one due further
  // off means the clock was set back (by more than a few seconds; less shows as a short pause).
  static constexpr qint64 kAheadMs = 5000;
  QObject *painter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  xcb_connection_t *connection_ = nullptr;
  std::uint32_t window_ = 0, gc_ = 0;
  std::vector<Put> puts_;
  std::size_t next_ = 0;
  std::thread thread_;
};

TDirectTextPainter::TDirectTextPainter() {
  if (qGuiApp) qGuiApp->installNativeEventFilter(this);
}

TDirectTextPainter::~TDirectTextPainter() { forget(); }

bool TDirectTextPainter::prepare(void *connection, std::uint32_t window) {
  auto *c = static_cast<xcb_connection_t *>(connection);
  if (connection == connection_ && window == window_ && gc_) return true;
  if (connection == connection_ && window == refused_) return false;
  if (gc_ && connection == connection_) {
    // The thread's turns use the GC about to go.
    forget();
    xcb_free_gc(c, gc_);
  }
  connection_ = connection;
  gc_ = window_ = 0;
  const xcb_setup_t *setup = xcb_get_setup(c);
  bool ok = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == 24) ok = ok && it.data->bits_per_pixel == 32;
  xcb_get_geometry_reply_t *geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t *attr =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  bool visual = false;
  if (ok && geo && attr && geo->depth == 24) {
    // The pixels of a QImage::Format_RGB32 are 0x00RRGGBB: the window's visual must say so.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem && !visual; xcb_screen_next(&s))
      for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !visual; xcb_depth_next(&d)) {
        if (d.data->depth != 24) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
          if (v.data->visual_id == attr->visual) {
            visual = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                     v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            break;
          }
      }
  }
  // The visibility notices come with the window's own events (Qt ignores them).
  if (visual && !(attr->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE) &&
      std::find(watchedVisibility_.begin(), watchedVisibility_.end(), window) == watchedVisibility_.end()) {
    const std::uint32_t mask = attr->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    watchedVisibility_.push_back(window);
  }
  std::free(geo);
  std::free(attr);
  if (!visual) {
    refused_ = window;
    return false;
  }
  gc_ = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  window_ = window;
  return true;
}

bool TDirectTextPainter::target(QWidget *w, QRect *r, std::uint32_t *window) {
  if (!w || !w->isVisible() || !w->updatesEnabled()) return false;
  QWidget *top = w->window();
  // The widget must be drawn in the top-level's own X window (no native child in between).
  if (w->nativeParentWidget() != top || !top->internalWinId()) return false;
  QWindow *handle = top->windowHandle();
  if (!handle || !handle->isExposed()) return false;
  if (!x11_) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    x11_ = x11 ? x11->connection() : nullptr;
  }
  auto *c = static_cast<xcb_connection_t *>(x11_);
  if (!c) return false;
  *r = QRect(w->mapTo(top, QPoint()), w->size()) & top->rect();
  if (r->isEmpty()) return false;
  const auto bytes = std::uint64_t(r->width()) * std::uint64_t(r->height()) * 4;
  // One request without BIG-REQUESTS: a header of 24 bytes and the pixels.
  if (bytes + 24 > std::uint64_t(xcb_get_setup(c)->maximum_request_length) * 4) return false;
  *window = std::uint32_t(top->internalWinId());
  return prepare(c, *window);
}

namespace {
// What a repaint of `r` (in `top`) would put into the backing store: the window's background
// and every widget over the rectangle, in their order. Null when it cannot be sent as it is.
QImage rendered(QWidget *top, const QRect &r) {
  // Kept pixels are rendered at a ratio of 1 (a change of ratio repaints, which forgets them).
  if (top->devicePixelRatioF() != 1.0) return QImage();
  QImage image(r.size(), QImage::Format_RGB32);
  top->render(&image, QPoint(), QRegion(r), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  if (image.bytesPerLine() != r.width() * 4) return QImage();
  return image;
}
}  // namespace

bool TDirectTextPainter::Paint(QWidget *w, const QString &look) {
  QRect r;
  std::uint32_t id = 0;
  if (!target(w, &r, &id)) return false;
  const QImage *image = look.isEmpty() ? nullptr : kept(w, look, r);
  QImage fresh;
  if (!image) {
    fresh = rendered(w->window(), r);
    if (fresh.isNull()) return false;
    if (!look.isEmpty()) keep(w, look, r, fresh);
    image = &fresh;
  }
  auto *c = static_cast<xcb_connection_t *>(connection_);
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc_, std::uint16_t(r.width()), std::uint16_t(r.height()),
                std::int16_t(r.x()), std::int16_t(r.y()), 0, 24, std::uint32_t(image->sizeInBytes()),
                image->constBits());
  xcb_flush(c);
  if (std::find(drawn_.begin(), drawn_.end(), w) == drawn_.end()) drawn_.emplace_back(w);
  return true;
}

bool TDirectTextPainter::Keep(QWidget *w, const QString &look) {
  QRect r;
  std::uint32_t id = 0;
  if (look.isEmpty() || !target(w, &r, &id)) return false;
  if (kept(w, look, r)) return true;
  const QImage image = rendered(w->window(), r);
  if (image.isNull()) return false;
  keep(w, look, r, image);
  return true;
}

bool TDirectTextPainter::Run(const std::vector<Turn> &turns) {
  if (turns.empty()) return false;
  std::vector<Sender::Put> puts;
  std::vector<QPointer<QWidget>> widgets;
  for (const Turn &t : turns) {
    QRect r;
    std::uint32_t id = 0;
    if (!target(t.widget, &r, &id) || id != window_) return false;
    const QImage *image = kept(t.widget, t.look, r);
    if (!image) return false;
    puts.push_back(Sender::Put{t.atMs, r, *image});
    if (std::find(widgets.begin(), widgets.end(), t.widget) == widgets.end()) widgets.push_back(t.widget);
  }
  std::stable_sort(puts.begin(), puts.end(), [](const Sender::Put &a, const Sender::Put &b) { return a.atMs < b.atMs; });
  if (!sender_) sender_ = std::make_unique<Sender>(this);
  sender_->Start(static_cast<xcb_connection_t *>(connection_), window_, gc_, std::move(puts));
  for (const QPointer<QWidget> &w : widgets) {
    if (std::find(sent_.begin(), sent_.end(), w) == sent_.end()) sent_.push_back(w);
    if (std::find(drawn_.begin(), drawn_.end(), w) == drawn_.end()) drawn_.push_back(w);
  }
  return true;
}

const QImage *TDirectTextPainter::kept(QWidget *w, const QString &look, const QRect &r) const {
  for (const Kept &k : kept_)
    if (k.widget == w && k.rect == r && k.look == look) return &k.image;
  return nullptr;
}

void TDirectTextPainter::keep(QWidget *w, const QString &look, const QRect &r, const QImage &image) {
  // Two looks a widget: the newest replaces the older of those kept.
  const auto mine = [w](const Kept &k) { return k.widget == w; };
  if (std::count_if(kept_.begin(), kept_.end(), mine) >= 2) kept_.erase(std::find_if(kept_.begin(), kept_.end(), mine));
  kept_.push_back(Kept{w, look, r, image});
  QWidget *top = w->window();
  if (std::find(watched_.begin(), watched_.end(), top) == watched_.end()) {
    top->installEventFilter(this);
    watched_.emplace_back(top);
  }
}

bool TDirectTextPainter::forget() {
  const bool stopped = sender_ && sender_->Stop();
  kept_.clear();
  for (const QPointer<QWidget> &top : watched_)
    if (top) top->removeEventFilter(this);
  watched_.clear();
  return stopped;
}

void TDirectTextPainter::changed() {
  if (!forget()) {
    sent_.clear();
    return;
  }
  if (Stopped) Stopped();
  for (const QPointer<QWidget> &w : sent_)
    if (w) w->update();
  sent_.clear();
}

bool TDirectTextPainter::eventFilter(QObject *, QEvent *e) {
  // Qt is about to repaint part of the window, or its size or state changed: what was kept may
  // show older pixels of the widgets around or below the kept looks.
  switch (e->type()) {
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Hide:
    case QEvent::WinIdChange:
      changed();
      break;
    default:
      break;
  }
  return false;
}

void TDirectTextPainter::Resync() {
  forget();
  sent_.clear();
  for (const QPointer<QWidget> &w : drawn_)
    if (w) w->update();
  drawn_.clear();
}

bool TDirectTextPainter::Unseen(QWidget *w) const {
  if (!w) return false;
  QWidget *top = w->window();
  QWindow *handle = top->windowHandle();
  if (!handle) return false;
  if (!handle->isExposed() || top->isMinimized()) return true;
  return std::find(covered_.begin(), covered_.end(), std::uint32_t(top->internalWinId())) != covered_.end();
}

void TDirectTextPainter::Stale(QWidget *w) {
  if (w && std::find(drawn_.begin(), drawn_.end(), w) == drawn_.end()) drawn_.emplace_back(w);
}

bool TDirectTextPainter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto *ev = static_cast<const xcb_generic_event_t *>(message);
  if ((ev->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
    const auto *v = reinterpret_cast<const xcb_visibility_notify_event_t *>(ev);
    const auto at = std::find(covered_.begin(), covered_.end(), v->window);
    if (v->state == XCB_VISIBILITY_FULLY_OBSCURED) {
      if (at != covered_.end()) return false;
      covered_.push_back(v->window);
      // Nothing of the window shows: the thread's puts stop; the owner's next turn finds it unseen.
      if (v->window == window_ && forget() && Stopped) Stopped();
      sent_.clear();
    } else if (at != covered_.end()) {
      covered_.erase(at);
      // Shown again: what changed meanwhile is repainted through Qt (the server may show kept
      // pixels without an exposure), and the turns start anew.
      repaintDrawnIn(v->window);
      if (v->window == window_ && Stopped) Stopped();
    }
    return false;
  }
  if (drawn_.empty() || (ev->response_type & 0x7f) != XCB_EXPOSE) return false;
  changed();
  // Qt answers an exposure with the backing store's pixels, stale where this painter drew:
  // marked dirty before Qt handles the event, they are painted anew before they are put.
  repaintDrawnIn(reinterpret_cast<const xcb_expose_event_t *>(ev)->window);
  return false;
}

void TDirectTextPainter::repaintDrawnIn(std::uint32_t window) {
  drawn_.erase(std::remove_if(drawn_.begin(), drawn_.end(),
                              [window](const QPointer<QWidget> &w) {
                                if (!w) return true;
                                if (w->window()->internalWinId() != WId(window)) return false;
                                w->update();
                                return true;
                              }),
               drawn_.end());
}
