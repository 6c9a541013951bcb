#pragma once
// The widget that shows the video inside the player's video panel. mpv renders through its
// render API in software into an image on a render thread of this widget, and the widget
// paints the latest image; this works on every Qt platform (X11, Wayland, offscreen).
// On X11 with shared memory, while no other widget of the window lies over the picture, the
// render thread also puts each frame straight into the window (the image lives in a shared
// segment): no copy into Qt's backing store and no wake of the GUI thread per frame. Any Qt
// paint of the widget still draws the latest image, so grabs and overlays see the same picture.
// Contract with the player: the panel widget carries the dynamic property "qxWindowHandle"
// (its message-layer handle, TRendererSetup.VideoWindow); the library puts this widget inside
// it, filling it, and removes it when the set-up names no panel.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

#include "renderer/XShmPresenter.h"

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
  // Stops drawing and lets go of the render context without freeing it, and answers it: it
  // belongs to an mpv instance that was left behind stuck, and freeing it would wait for that
  // instance.
  mpv_render_context *abandonContext();
  ~VideoWidget() override;
  bool ok() const { return ctx_ != nullptr; }
  // Number of frames shown so far (painted by Qt or put into the window).
  int framesPainted() const { return painted_.load(); }
  // Drops the last picture, so the next file does not start with the previous one's frame.
  void clearPicture();
  // GUI thread, right after the widget was shown: where nothing covers it, the render thread
  // puts the current picture into the window now, instead of once this thread's caller has
  // finished its work and Qt paints (the open's first picture waited for that).
  void putPictureNow() { checkOutput(); }
  // Finds the widget whose "qxWindowHandle" property equals `handle` (GUI thread).
  static QWidget *findPanel(uint32_t handle);
  // Called with the size (device pixels) frames are rendered at, whenever it changes.
  std::function<void(QSize)> onTargetSize;

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  static void onUpdate(void *self);
  void renderLoop();
  // Render thread, once at its start: shared-memory output into the window where X offers it.
  void openPresenter();
  void stopRenderer();
  // Render thread: puts `image` into the window when direct output is on; false otherwise.
  bool present(const QImage &image);
  // GUI thread: decides whether frames go straight to the window, after the widget tree of
  // the window changed (coalesced into one check per event loop pass).
  void scheduleOutputCheck();
  void checkOutput();
  bool picturePlaceFree() const;

  mpv_handle *mpv_ = nullptr;  // the instance the context draws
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
  bool drawing_ = false;  // the render thread draws the next frame into front_'s pixels
  std::condition_variable drawn_;
  std::atomic<int> painted_{0};

  // Direct output to the X window. The GUI thread sets where frames go (under m_, and under
  // putM_ so that no put to the old place is still being sent); the render thread puts.
  const bool x11_;
  XShmPresenter presenter_;  // render thread only
  std::atomic<bool> shmReady_{false};
  std::mutex putM_;
  bool direct_ = false;
  bool reput_ = false;  // put the current picture again (the window was exposed or moved)
  uint32_t xWindow_ = 0;
  QPoint origin_;
  QSize shown_;
  bool checkQueued_ = false;  // GUI thread only
};

}  // namespace km
