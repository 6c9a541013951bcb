#pragma once
// The widget that shows the video inside the player's video panel. mpv renders through its
// render API in software into an image on a render thread of this widget, and the widget
// paints the latest image; this works on every Qt platform (X11, Wayland, offscreen).
// Contract with the player: the panel widget carries the dynamic property "qxWindowHandle"
// (its message-layer handle, TRendererSetup.VideoWindow); the library puts this widget inside
// it, filling it, and removes it when the set-up names no panel.
#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace km {

class VideoWidget : public QWidget {
  Q_OBJECT
 public:
  // Creates the render context on `mpv`; check ok() afterwards.
  VideoWidget(mpv_handle *mpv, QWidget *parent);
  ~VideoWidget() override;
  bool ok() const { return ctx_ != nullptr; }
  // Number of frames painted so far.
  int framesPainted() const { return painted_.load(); }
  // Drops the last picture, so the next file does not start with the previous one's frame.
  void clearPicture();
  // Finds the widget whose "qxWindowHandle" property equals `handle` (GUI thread).
  static QWidget *findPanel(uint32_t handle);

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  static void onUpdate(void *self);
  void renderLoop();
  void stopRenderer();

  mpv_render_context *ctx_ = nullptr;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool pending_ = false;
  bool quit_ = false;
  QSize target_;
  qreal targetRatio_ = 1.0;  // the device pixel ratio target_ was taken at
  QSize rendered_;  // render thread only
  QImage front_;
  QImage spare_;  // render thread only: the previous picture, reused when no paint holds it
  std::atomic<int> painted_{0};
};

}  // namespace km
