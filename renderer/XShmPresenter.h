#pragma once
// Puts pictures straight from shared memory into an X window (MIT-SHM), on its own X
// connection, so the render thread can show a frame without waking the GUI thread and without
// copying it into Qt's backing store. Used by one thread at a time (the render thread).
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace km {

// Bytes per line of a 32-bit picture `width` pixels wide, rounded up to 64: libmpv's software
// renderer converts straight into a picture whose lines start 32-byte aligned, and otherwise
// converts into an aligned picture of its own and copies that over.
inline size_t PictureStride(int width) { return (size_t(width) * 4 + 63) & ~size_t(63); }
// A Format_RGB32 image of `size` in ordinary memory with PictureStride() lines, 64-byte
// aligned; a null image when the memory cannot be had.
QImage AlignedPicture(QSize size);

class XShmPresenter {
 public:
  XShmPresenter() = default;
  ~XShmPresenter();
  XShmPresenter(const XShmPresenter &) = delete;
  XShmPresenter &operator=(const XShmPresenter &) = delete;

  // Connects to `display` and checks that the server shares memory and takes 32-bit
  // 0x00RRGGBB pixels at depth 24. False: nothing can be put (the caller paints through Qt).
  bool open(const QByteArray &display);
  bool isOpen() const { return c_ != nullptr; }

  // A Format_RGB32 image of `size` whose pixels live in a segment the server can read, its
  // lines PictureStride() apart; a null image when none can be made. Segments of other sizes that no image uses any more are
  // released here.
  QImage buffer(QSize size);
  // True when `image` came from buffer() (its pixels are in one of the segments).
  bool owns(const QImage &image) const;
  // Detaches from the server the segments whose images are gone.
  void dropUnused();

  // Puts the top-left `size` part of `image` (from buffer()) at `pos` of X window `window`
  // (which must have depth 24). Returns once the request is sent; wait() before drawing into
  // the image again or putting another. False when the image is not shared, a put is still
  // outstanding, or the window does not fit.
  bool put(const QImage &image, uint32_t window, QPoint pos, QSize size);
  // Waits until the server has read the last put picture. False when the connection broke or
  // the server refused the put (for example the window is gone).
  bool wait();

 private:
  struct Segment;
  bool prepareWindow(uint32_t window);
  void close();

  xcb_connection_t *c_ = nullptr;
  uint8_t completionEvent_ = 0;
  uint32_t gc_ = 0;
  uint32_t gcWindow_ = 0;  // the window gc_ was made for, when it passed the checks
  uint32_t refused_ = 0;   // the last window whose depth or visual does not fit
  bool pending_ = false;
  std::vector<std::shared_ptr<Segment>> segments_;
};

}  // namespace km
