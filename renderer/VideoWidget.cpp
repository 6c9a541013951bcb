#include "renderer/VideoWidget.h"

#include "renderer/RendererLog.h"

#include <QApplication>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include <mpv/client.h>
#include <mpv/render.h>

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

VideoWidget::VideoWidget(mpv_handle *mpv, QWidget *parent) : QWidget(parent) {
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
  thread_ = std::thread([this] { renderLoop(); });
  show();
  lower();  // overlays of the panel stay above the picture
}

VideoWidget::~VideoWidget() { stopRenderer(); }

void VideoWidget::clearPicture() {
  {
    std::lock_guard<std::mutex> lock(m_);
    front_ = QImage();
  }
  update();
}

void VideoWidget::stopRenderer() {
  if (!ctx_) return;
  mpv_render_context_set_update_callback(ctx_, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  mpv_render_context_free(ctx_);
  ctx_ = nullptr;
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
  for (;;) {
    QSize size;
    qreal ratio;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return pending_ || quit_; });
      if (quit_) return;
      pending_ = false;
      size = target_;
      ratio = targetRatio_;
    }
    const uint64_t flags = mpv_render_context_update(ctx_);
    const bool resized = size != rendered_;
    if (!(flags & MPV_RENDER_UPDATE_FRAME) && !resized) continue;
    rendered_ = size;
    if (size.width() < 2 || size.height() < 2) size = QSize(2, 2);
    // The picture shown before the last one is drawn over when no paint holds it any more,
    // so frames of one size need no new 3.7 MB buffer (and its page faults) each.
    QImage image = std::move(spare_);
    if (image.size() != size || !image.isDetached()) image = QImage(size, QImage::Format_RGB32);  // "bgr0" in memory
    int sz[2] = {size.width(), size.height()};
    size_t stride = size_t(image.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sz},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(ctx_, params) < 0) continue;
    // Set while no one else holds the picture: on a shared one it would copy all of it.
    image.setDevicePixelRatio(ratio);
    {
      std::lock_guard<std::mutex> lock(m_);
      spare_ = std::exchange(front_, std::move(image));
    }
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  }
}

void VideoWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QImage img;
  {
    std::lock_guard<std::mutex> lock(m_);
    img = front_;
  }
  if (img.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(QPointF(0, 0), img);
  ++painted_;
}

void VideoWidget::resizeEvent(QResizeEvent *e) {
  {
    std::lock_guard<std::mutex> lock(m_);
    targetRatio_ = devicePixelRatioF();
    target_ = e->size() * targetRatio_;
    pending_ = true;
  }
  cv_.notify_all();
}

bool VideoWidget::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace km
