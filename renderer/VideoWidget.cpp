#include "renderer/VideoWidget.h"

#include "renderer/MpvEngine.h"
#include "renderer/RendererLog.h"

#include <QApplication>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <mpv/client.h>
#include <mpv/render.h>

#include <chrono>
#include <memory>
#include <utility>

namespace km {

QWidget *VideoWidget::findPanel(uint32_t handle) {
  if (!handle) return nullptr;
  for (QWidget *w : QApplication::allWidgets()) {
    const QVariant v = w->property("qxWindowHandle");
    if (v.isValid() && v.toUInt() == handle) return w;
  }
  return nullptr;
}

VideoWidget::VideoWidget(mpv_handle *mpv, QWidget *parent)
    : QWidget(parent), mpv_(mpv), x11_(QGuiApplication::platformName() == QLatin1String("xcb")) {
  setObjectName(QStringLiteral("KMVideo"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the panel keeps mouse handling
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (mpv_render_context_create(&ctx_, mpv, params) < 0) {
    logLine("software render context refused");
    ctx_ = nullptr;
    return;
  }
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  targetRatio_ = devicePixelRatioF();
  target_ = size() * targetRatio_;
  mpv_render_context_set_update_callback(ctx_, &VideoWidget::onUpdate, this);
  // Any widget of the window that appears, moves or changes its stacking may cover the
  // picture, and an exposed window needs the picture put again.
  if (x11_) qApp->installEventFilter(this);
  thread_ = std::thread([this] { renderLoop(); });
  show();
  lower();  // overlays of the panel stay above the picture
}

VideoWidget::~VideoWidget() {
  if (x11_) qApp->removeEventFilter(this);
  stopRenderer();
}

void VideoWidget::clearPicture() {
  {
    std::lock_guard<std::mutex> lock(m_);
    front_ = QImage();
  }
  update();
}

bool VideoWidget::picturePlaceFree() const {
  const QWidget *win = window();
  const QRect mine(mapTo(win, QPoint(0, 0)), size());
  // Up the parent chain: every ancestor must hold the whole picture, and no visible widget
  // stacked above the branch that leads here may touch it.
  const QWidget *branch = this;
  for (const QWidget *p = parentWidget(); p; branch = p, p = p->parentWidget()) {
    if (!QRect(p->mapTo(win, QPoint(0, 0)), p->size()).contains(mine)) return false;
    const QObjectList &kids = p->children();
    for (qsizetype i = kids.indexOf(const_cast<QWidget *>(branch)) + 1; i < kids.size(); ++i) {
      if (!kids[i]->isWidgetType()) continue;
      const auto *w = static_cast<const QWidget *>(kids[i]);
      if (w->isWindow() || !w->isVisible()) continue;
      if (QRect(w->mapTo(win, QPoint(0, 0)), w->size()).intersects(mine)) return false;
    }
    if (p == win) return true;
  }
  return false;
}

void VideoWidget::scheduleOutputCheck() {
  if (checkQueued_) return;
  checkQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        checkQueued_ = false;
        checkOutput();
      },
      Qt::QueuedConnection);
}

void VideoWidget::checkOutput() {
  const QWindow *handle = window()->windowHandle();
  const bool direct = shmReady_.load() && isVisible() && handle && handle->isExposed() &&
                      devicePixelRatioF() == 1.0 && picturePlaceFree();
  bool wasDirect;
  {
    std::lock_guard<std::mutex> put(putM_);
    std::lock_guard<std::mutex> lock(m_);
    wasDirect = direct_;
    direct_ = direct;
    if (direct) {
      xWindow_ = uint32_t(window()->winId());
      origin_ = mapTo(window(), QPoint(0, 0));
      shown_ = size();
      reput_ = true;
    }
  }
  if (direct) cv_.notify_all();
  // Qt's copy of the picture was not kept up to date while frames went to the window.
  if (wasDirect && !direct) update();
}

mpv_render_context *VideoWidget::abandonContext() {
  if (!ctx_) return nullptr;
  mpv_render_context_set_update_callback(ctx_, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  return std::exchange(ctx_, nullptr);
}

void VideoWidget::stopRenderer() {
  mpv_render_context *ctx = abandonContext();
  if (!ctx) return;
  // Freeing the context waits for mpv's core to end its video output: on a thread of its own,
  // so a core that does not answer (a held sound output) holds neither the window nor the exit.
  // It waits a moment for it, so a new picture of the same instance finds its place free.
  struct Freeing {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto freeing = std::make_shared<Freeing>();
  // The engine does not end the instance while its context is being freed.
  MpvEngine &engine = MpvEngine::instance();
  mpv_handle *h = mpv_;
  engine.freeingRenderContext(h);
  std::thread([ctx, freeing, h, &engine] {
    mpv_render_context_free(ctx);
    engine.renderContextFreed(h);
    std::lock_guard<std::mutex> lock(freeing->m);
    freeing->done = true;
    freeing->cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(freeing->m);
  if (!freeing->cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return freeing->done; }))
    logLine("the picture's render context is freed later: the engine does not answer");
}

void VideoWidget::onUpdate(void *self) {
  auto *w = static_cast<VideoWidget *>(self);
  {
    std::lock_guard<std::mutex> lock(w->m_);
    w->pending_ = true;
  }
  w->cv_.notify_all();
}

void VideoWidget::renderLoop() {
  // The X connection and shared memory are set up before the first frame needs them, so the
  // first picture of a file goes straight into the window as soon as the widget shows (and the
  // first frames need no second picture buffer).
  if (x11_) openPresenter();
  for (;;) {
    QSize size;
    qreal ratio;
    bool reput = false;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return pending_ || quit_ || reput_; });
      if (quit_) return;
      reput = std::exchange(reput_, false);
      if (!std::exchange(pending_, false)) {
        // Only the current picture to put again.
        const QImage current = front_;
        lock.unlock();
        if (!current.isNull()) present(current);
        continue;
      }
      size = target_;
      ratio = targetRatio_;
    }
    const uint64_t flags = mpv_render_context_update(ctx_);
    const bool resized = size != rendered_;
    if (!(flags & MPV_RENDER_UPDATE_FRAME) && !resized) {
      if (reput) {
        std::unique_lock<std::mutex> lock(m_);
        const QImage current = front_;
        lock.unlock();
        if (!current.isNull()) present(current);
      }
      continue;
    }
    rendered_ = size;
    if (size.width() < 2 || size.height() < 2) size = QSize(2, 2);
    // The next frame is drawn over the current one: one picture buffer instead of two (3.7 MB
    // at 720p). Straight to the window, Qt paints the picture only now and then (a grab, an
    // expose) and the frame waits until the server has read the last put. Through Qt (a widget
    // over the picture, the window not shown or being resized), a paint of the picture in
    // progress is waited for (it takes a millisecond or two; after 20 ms the frame gets a buffer
    // of its own). A paint that comes meanwhile waits for the frame to be complete.
    // Drawn in place, `image` shares front_'s pixels, so a clearPicture() meanwhile frees nothing.
    QImage image;
    bool drawnInPlace = false;
    {
      std::unique_lock<std::mutex> lock(m_);
      const auto reusable = [&] {
        return front_.size() == size && front_.devicePixelRatio() == ratio && (!direct_ || presenter_.owns(front_));
      };
      if (reusable() && !front_.isDetached())
        drawn_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !reusable() || front_.isDetached(); });
      if (reusable() && front_.isDetached()) {
        image = front_;
        drawing_ = drawnInPlace = true;
      }
    }
    if (drawnInPlace) {
      spare_ = QImage();
      presenter_.dropUnused();
      // The server may still be reading the last put of this very buffer.
      presenter_.wait();
    } else {
      // The picture shown before the last one is drawn over when no paint holds it any more,
      // so frames of one size need no new 3.7 MB buffer (and its page faults) each. With
      // shared memory the buffers are segments the X server reads from.
      image = std::move(spare_);
      if (image.size() != size || !image.isDetached()) {
        image = presenter_.isOpen() ? presenter_.buffer(size) : QImage();
        if (image.isNull()) image = AlignedPicture(size);  // "bgr0" in memory
      }
    }
    int sz[2] = {size.width(), size.height()};
    size_t stride = size_t(image.bytesPerLine());
    // constBits() for the picture drawn in place: its pixels are written where they are,
    // without the copy bits() would make of a shared picture.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sz},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, drawnInPlace ? const_cast<uchar *>(image.constBits()) : image.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    const bool rendered = mpv_render_context_render(ctx_, params) >= 0;
    if (drawnInPlace) {
      {
        std::lock_guard<std::mutex> lock(m_);
        drawing_ = false;
        front_ = image;
      }
      drawn_.notify_all();
    } else if (rendered) {
      // Set while no one else holds the picture: on a shared one it would copy all of it.
      image.setDevicePixelRatio(ratio);
      std::lock_guard<std::mutex> lock(m_);
      spare_ = std::exchange(front_, image);
      // Going straight to the window the next frame is drawn in place: no second buffer kept
      // (this one was new because a paint held the picture).
      if (direct_) spare_ = QImage();
    }
    if (!rendered) continue;
    if (present(image)) continue;
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  }
}

void VideoWidget::openPresenter() {
  if (presenter_.open(qgetenv("DISPLAY"))) {
    shmReady_ = true;
    QMetaObject::invokeMethod(this, [this] { scheduleOutputCheck(); }, Qt::QueuedConnection);
  } else {
    logLine("no shared memory with the X server: frames are painted through Qt");
  }
}

bool VideoWidget::present(const QImage &image) {
  // The previous put is waited for only now, a frame later, when the server has long read it:
  // the render thread does not sleep on the X connection per frame. The buffer rendered into
  // next is the one put before that.
  if (!presenter_.wait()) return false;
  {
    std::lock_guard<std::mutex> put(putM_);
    uint32_t window;
    QPoint origin;
    QSize shown;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!direct_) return false;
      window = xWindow_;
      origin = origin_;
      shown = shown_;
    }
    if (!presenter_.put(image, window, origin, shown)) return false;
  }
  ++painted_;
  return true;
}

void VideoWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QImage img;
  {
    std::unique_lock<std::mutex> lock(m_);
    // A frame being drawn over the current picture is waited for a moment (drawing takes a
    // millisecond or two). On a busy machine it can take far longer: the window does not wait,
    // it paints the picture as it stands; the complete frame is shown as every frame is, put
    // to the window or painted at the update the render thread asks for.
    drawn_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !drawing_; });
    img = front_;
  }
  if (img.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(QPointF(0, 0), img);
  ++painted_;
  // The render thread may wait to draw the next frame over this picture.
  img = QImage();
  {
    std::lock_guard<std::mutex> lock(m_);
  }
  drawn_.notify_all();
}

void VideoWidget::resizeEvent(QResizeEvent *e) {
  {
    std::lock_guard<std::mutex> lock(m_);
    targetRatio_ = devicePixelRatioF();
    target_ = e->size() * targetRatio_;
    pending_ = true;
  }
  cv_.notify_all();
  if (onTargetSize) onTargetSize(e->size() * devicePixelRatioF());
}

bool VideoWidget::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  if (x11_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ZOrderChange:
      case QEvent::ParentChange:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == window()) scheduleOutputCheck();
        break;
      case QEvent::Expose:
        if (watched == window()->windowHandle()) scheduleOutputCheck();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace km
