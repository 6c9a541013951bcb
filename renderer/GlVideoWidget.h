#pragma once
// The OpenGL variant of the video widget: mpv renders with its OpenGL render API straight
// into the framebuffer of a QOpenGLWidget. Used only where a hardware OpenGL context can
// really be created (probe()); everywhere else (offscreen, Xvfb, software rasterisers) the
// software VideoWidget is used, which behaves the same for the player.
// Contract with the player as for VideoWidget: a child filling the panel, objectName "KMVideo".
#include <QOpenGLWidget>

#include <atomic>
#include <functional>

struct mpv_handle;
struct mpv_render_context;

namespace km {

class GlVideoWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  // `ready` runs on the GUI thread once the render context exists (the video output may be
  // switched to it then); mpv renders nothing before.
  GlVideoWidget(mpv_handle *mpv, QWidget *parent, std::function<void()> ready);
  ~GlVideoWidget() override;
  bool ok() const { return !failed_; }
  // Lets go of the render context without freeing it, and answers it: it belongs to an mpv
  // instance that was left behind stuck, and freeing it would wait for that instance.
  mpv_render_context *abandonContext();
  int framesPainted() const { return painted_.load(); }

  // True when a hardware-accelerated OpenGL context can be made on this platform. Checked
  // once per process (GUI thread); no context is made where hardwareLikely() is false.
  static bool probe();
  // Whether a GPU could draw here, decided without an OpenGL context: a GPU render node
  // exists and, on X11, the server offers direct rendering (Xvfb and remote displays do not).
  static bool hardwareLikely();

 protected:
  void initializeGL() override;
  void paintGL() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  static void onUpdate(void *self);
  static void *procAddress(void *ctx, const char *name);

  mpv_handle *mpv_;
  mpv_render_context *ctx_ = nullptr;
  std::function<void()> ready_;
  bool failed_ = false;
  std::atomic<int> painted_{0};
};

}  // namespace km
