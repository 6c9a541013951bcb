#include "renderer/GlVideoWidget.h"

#include "renderer/MpvEngine.h"
#include "renderer/RendererLog.h"

#include <QDir>
#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/render.h>
#include <mpv/render_gl.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace km {

namespace {

// True when the X server of the application offers direct rendering (DRI3 or DRI2). Without
// it every OpenGL context of this process is drawn by a software rasteriser.
bool xServerRendersDirect() {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  for (const char *name : {"DRI3", "DRI2"}) {
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
        c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    if (present) return true;
  }
  return false;
}

}  // namespace

bool GlVideoWidget::hardwareLikely() {
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
    return false;  // offscreen and minimal platforms have no usable context
  if (QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
    return false;  // no GPU render node: only a software rasteriser could answer
  return platform != QLatin1String("xcb") || xServerRendersDirect();
}

bool GlVideoWidget::probe() {
  static const bool available = [] {
    // Decided without a context where possible: creating one loads the OpenGL driver stack
    // (tens of megabytes, resident for the rest of the process) only to learn it is software.
    if (!hardwareLikely()) {
      logLine("OpenGL: no GPU rendering on this display (software picture)");
      return false;
    }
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

mpv_render_context *GlVideoWidget::abandonContext() {
  if (!ctx_) return nullptr;
  mpv_render_context_set_update_callback(ctx_, nullptr, nullptr);
  return std::exchange(ctx_, nullptr);
}

GlVideoWidget::~GlVideoWidget() {
  if (!ctx_) return;
  // Freeing the context waits for mpv's core, which must be current on this thread: while the
  // core does not answer the context is left (the exit is not held for it).
  if (!MpvEngine::instance().answering()) {
    abandonContext();
    logLine("the OpenGL picture's render context is left: the engine does not answer");
    return;
  }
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
