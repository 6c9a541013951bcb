#include "renderer/GlVideoWidget.h"

#include "renderer/RendererLog.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace km {

bool GlVideoWidget::probe() {
  static const bool available = [] {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
      return false;  // offscreen and minimal platforms have no usable context
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    const auto *renderer =
        reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
    context.doneCurrent();
    // A software rasteriser is no faster than mpv's own software path.
    const bool software = name.isEmpty() || name.contains("llvmpipe") ||
                          name.contains("softpipe") || name.contains("swrast");
    logLine("OpenGL renderer: " + name.toStdString() + (software ? " (software, not used)" : ""));
    return !software;
  }();
  return available;
}

GlVideoWidget::GlVideoWidget(mpv_handle *mpv, QWidget *parent, std::function<void()> ready)
    : QOpenGLWidget(parent), mpv_(mpv), ready_(std::move(ready)) {
  setObjectName(QStringLiteral("KMVideo"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  show();
  lower();
}

GlVideoWidget::~GlVideoWidget() {
  if (!ctx_) return;
  makeCurrent();
  mpv_render_context_set_update_callback(ctx_, nullptr, nullptr);
  mpv_render_context_free(ctx_);
  ctx_ = nullptr;
  doneCurrent();
}

void *GlVideoWidget::procAddress(void *, const char *name) {
  QOpenGLContext *c = QOpenGLContext::currentContext();
  return c ? reinterpret_cast<void *>(c->getProcAddress(name)) : nullptr;
}

void GlVideoWidget::initializeGL() {
  mpv_opengl_init_params gl{&GlVideoWidget::procAddress, nullptr};
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
      {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (mpv_render_context_create(&ctx_, mpv_, params) < 0) {
    logLine("OpenGL render context refused");
    ctx_ = nullptr;
    failed_ = true;
    return;
  }
  mpv_render_context_set_update_callback(ctx_, &GlVideoWidget::onUpdate, this);
  if (ready_) ready_();
}

void GlVideoWidget::onUpdate(void *self) {
  auto *w = static_cast<GlVideoWidget *>(self);
  QMetaObject::invokeMethod(w, [w] {
    if (w->ctx_ && (mpv_render_context_update(w->ctx_) & MPV_RENDER_UPDATE_FRAME)) w->update();
  }, Qt::QueuedConnection);
}

void GlVideoWidget::paintGL() {
  if (!ctx_) return;
  const qreal dpr = devicePixelRatioF();
  mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * dpr), int(height() * dpr), 0};
  int flip = 1;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                               {MPV_RENDER_PARAM_FLIP_Y, &flip},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context_render(ctx_, params);
  ++painted_;
}

bool GlVideoWidget::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QOpenGLWidget::eventFilter(watched, event);
}

}  // namespace km
