#include "mainwindow/DirectTextPainter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

TDirectTextPainter::TDirectTextPainter() {
  if (qGuiApp) qGuiApp->installNativeEventFilter(this);
}

TDirectTextPainter::~TDirectTextPainter() { forget(); }

bool TDirectTextPainter::prepare(void *connection, std::uint32_t window) {
  auto *c = static_cast<xcb_connection_t *>(connection);
  if (connection == connection_ && window == window_ && gc_) return true;
  if (connection == connection_ && window == refused_) return false;
  if (gc_ && connection == connection_) xcb_free_gc(c, gc_);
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

bool TDirectTextPainter::Paint(QWidget *w, const QString &look) {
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
  const QRect r = QRect(w->mapTo(top, QPoint()), w->size()) & top->rect();
  if (r.isEmpty()) return false;
  const auto bytes = std::uint64_t(r.width()) * std::uint64_t(r.height()) * 4;
  // One request without BIG-REQUESTS: a header of 24 bytes and the pixels.
  if (bytes + 24 > std::uint64_t(xcb_get_setup(c)->maximum_request_length) * 4) return false;
  const auto id = std::uint32_t(top->internalWinId());
  if (!prepare(c, id)) return false;

  // Kept pixels were rendered at a ratio of 1 (a change of ratio repaints, which forgets them).
  const QImage *image = look.isEmpty() ? nullptr : kept(w, look, r);
  QImage rendered;
  if (!image) {
    if (top->devicePixelRatioF() != 1.0) return false;
    // What a repaint of this rectangle would put into the backing store: the window's
    // background and every widget over the rectangle, in their order.
    rendered = QImage(r.size(), QImage::Format_RGB32);
    top->render(&rendered, QPoint(), QRegion(r), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (rendered.bytesPerLine() != r.width() * 4) return false;
    if (!look.isEmpty()) keep(w, look, r, rendered);
    image = &rendered;
  }
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc_, std::uint16_t(r.width()), std::uint16_t(r.height()),
                std::int16_t(r.x()), std::int16_t(r.y()), 0, 24, std::uint32_t(bytes), image->constBits());
  xcb_flush(c);
  if (std::find(drawn_.begin(), drawn_.end(), w) == drawn_.end()) drawn_.emplace_back(w);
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

void TDirectTextPainter::forget() {
  kept_.clear();
  for (const QPointer<QWidget> &top : watched_)
    if (top) top->removeEventFilter(this);
  watched_.clear();
}

bool TDirectTextPainter::eventFilter(QObject *, QEvent *e) {
  // Qt is about to repaint part of the window, or its size changed: what was kept may show
  // older pixels of the widgets around or below the kept looks.
  switch (e->type()) {
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
      forget();
      break;
    default:
      break;
  }
  return false;
}

void TDirectTextPainter::Resync() {
  forget();
  for (const QPointer<QWidget> &w : drawn_)
    if (w) w->update();
  drawn_.clear();
}

bool TDirectTextPainter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
  if (drawn_.empty() || eventType != "xcb_generic_event_t") return false;
  const auto *ev = static_cast<const xcb_generic_event_t *>(message);
  if ((ev->response_type & 0x7f) != XCB_EXPOSE) return false;
  forget();
  // Qt answers an exposure with the backing store's pixels, stale where this painter drew:
  // marked dirty before Qt handles the event, they are painted anew before they are put.
  const xcb_window_t window = reinterpret_cast<const xcb_expose_event_t *>(ev)->window;
  drawn_.erase(std::remove_if(drawn_.begin(), drawn_.end(),
                              [window](const QPointer<QWidget> &w) {
                                if (!w) return true;
                                if (w->window()->internalWinId() != WId(window)) return false;
                                w->update();
                                return true;
                              }),
               drawn_.end());
  return false;
}
