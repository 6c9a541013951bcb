/*
 * Puts pictures into an X window from shared memory, over an xcb connection of its own. buffer()
 * hands out an image whose pixels lie in a new segment, put() sends such an image, and wait() has
 * to collect the server's completion before the next put() is accepted. A segment is shared
 * between the presenter's list and the image: the image's end unmaps our side and sets a flag, and
 * dropUnused() later detaches the server's side. Failures come back as false or a null image, so
 * the caller can draw another way.
 */
#include "renderer/XShmPresenter.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace km {

// One shared memory segment, attached on our side while an image uses it and on the server's
// side until the presenter sees the image gone.
struct XShmPresenter::Segment {
  uint32_t seg = 0;
  uchar *addr = nullptr;
  QSize size;
  // Atomic because the last copy of an image may go on another thread, such as the one painting
  // it; the X request is left to dropUnused().
  std::atomic<bool> released{false};
};

namespace {

// Deleting the holder drops its only reference, which runs the deleter set up in buffer().
void releaseSegment(void *info) {
  auto *holder = static_cast<std::shared_ptr<void> *>(info);
  delete holder;
}

}  // namespace

QImage AlignedPicture(QSize size) {
  if (size.isEmpty()) return QImage();
  const size_t stride = PictureStride(size.width());
  void *pixels = std::aligned_alloc(64, stride * size_t(size.height()));
  if (!pixels) return QImage();
  // QImage does not own pixels handed to it, so the cleanup function frees them when the last copy
  // goes.
  return QImage(static_cast<uchar *>(pixels), size.width(), size.height(), qsizetype(stride),
                QImage::Format_RGB32, [](void *p) { std::free(p); }, pixels);
}

XShmPresenter::~XShmPresenter() { close(); }

void XShmPresenter::close() {
  // Disconnecting makes the server drop its attachments; images still out keep our mapping.
  segments_.clear();
  if (c_) xcb_disconnect(c_);
  c_ = nullptr;
  // The graphics context went with the connection, and no completion can arrive any more: with
  // `pending_` cleared, wait() returns at once.
  gc_ = gcWindow_ = 0;
  pending_ = false;
}

bool XShmPresenter::open(const QByteArray &display) {
  close();
  c_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
  // xcb_connect() reports failure through the connection's error state, and even a failed
  // connection has to be disconnected, which close() does.
  if (!c_ || xcb_connection_has_error(c_)) {
    close();
    return false;
  }
  const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c_, &xcb_shm_id);
  xcb_shm_query_version_reply_t *version = ext && ext->present
                                               ? xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr)
                                               : nullptr;
  const xcb_setup_t *setup = xcb_get_setup(c_);
  bool pixels32 = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == 24) pixels32 = it.data->bits_per_pixel == 32;
  // Depth 24 in 32-bit pixels, lowest byte first, is the "bgr0" layout the frames are rendered in,
  // so the server can take them unconverted.
  const bool ok = version && pixels32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  std::free(version);
  if (!ok) {
    close();
    return false;
  }
  // The server assigns each extension its event numbers at run time, so the completion's number is
  // known only now.
  completionEvent_ = uint8_t(ext->first_event + XCB_SHM_COMPLETION);
  return true;
}

bool XShmPresenter::prepareWindow(uint32_t window) {
  if (window == gcWindow_ && gc_) return true;
  // A refused window is remembered, so its frames do not each cost the round trips below.
  if (window == refused_) return false;
  // After an error wait() clears only `gcWindow_`, so the old context is still here to be freed.
  if (gc_) xcb_free_gc(c_, gc_);
  gc_ = gcWindow_ = 0;
  xcb_get_geometry_reply_t *geo = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
  xcb_get_window_attributes_reply_t *attr =
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
  bool ok = false;
  if (geo && attr && geo->depth == 24) {
    // The pixels are 0x00RRGGBB: the window's visual must say so.
    for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c_)); s.rem && !ok; xcb_screen_next(&s))
      for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !ok; xcb_depth_next(&d)) {
        if (d.data->depth != 24) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
          if (v.data->visual_id == attr->visual) {
            ok = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                 v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            break;
          }
      }
  }
  std::free(geo);
  std::free(attr);
  if (!ok) {
    refused_ = window;
    return false;
  }
  gc_ = xcb_generate_id(c_);
  xcb_create_gc(c_, gc_, window, 0, nullptr);
  gcWindow_ = window;
  return true;
}

QImage XShmPresenter::buffer(QSize size) {
  if (!c_ || size.isEmpty()) return QImage();
  dropUnused();
  const size_t stride = PictureStride(size.width()), bytes = stride * size_t(size.height());
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return QImage();
  void *addr = shmat(id, nullptr, 0);
  auto seg = std::make_shared<Segment>();
  seg->seg = xcb_generate_id(c_);
  // The checked request waits for the server's answer, so the attach is settled before the id is
  // marked for removal. The last argument makes it read-only, as the server only reads the pixels.
  xcb_generic_error_t *err =
      addr == reinterpret_cast<void *>(-1) ? nullptr : xcb_request_check(c_, xcb_shm_attach_checked(c_, seg->seg, id, 1));
  // Marked for removal now: it goes away with the last attachment, even after a crash.
  shmctl(id, IPC_RMID, nullptr);
  if (addr == reinterpret_cast<void *>(-1)) return QImage();
  if (err) {
    std::free(err);
    shmdt(addr);
    return QImage();
  }
  seg->addr = static_cast<uchar *>(addr);
  seg->size = size;
  segments_.push_back(seg);
  // The image owns our mapping; the presenter learns through `released` that it is gone.
  auto *holder = new std::shared_ptr<void>(seg.get(), [seg](void *) {
    seg->released.store(true);
    shmdt(seg->addr);
  });
  return QImage(seg->addr, size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32, &releaseSegment,
                holder);
}

void XShmPresenter::dropUnused() {
  if (!c_) return;
  segments_.erase(std::remove_if(segments_.begin(), segments_.end(),
                                 [this](const std::shared_ptr<Segment> &s) {
                                   // Our side is already unmapped here; only the server's
                                   // attachment is left to drop.
                                   if (!s->released.load()) return false;
                                   xcb_shm_detach(c_, s->seg);
                                   return true;
                                 }),
                  segments_.end());
  xcb_flush(c_);
}

bool XShmPresenter::owns(const QImage &image) const {
  // Compared by pixel address: copies sharing the pixels match, a detached copy does not.
  return std::any_of(segments_.begin(), segments_.end(), [&](const std::shared_ptr<Segment> &s) {
    return s->addr == image.constBits() && s->size == image.size();
  });
}

bool XShmPresenter::put(const QImage &image, uint32_t window, QPoint pos, QSize size) {
  // One put at a time: while a completion is outstanding the call is refused, not queued.
  if (!c_ || !window || pending_) return false;
  auto it = std::find_if(segments_.begin(), segments_.end(), [&](const std::shared_ptr<Segment> &s) {
    return s->addr == image.constBits() && s->size == image.size();
  });
  if (it == segments_.end() || !prepareWindow(window)) return false;
  const Segment &s = **it;
  // Cut to the smaller of both sizes, never scaled: a 1280x720 picture for a 1000x800 place is
  // sent as 1000x720.
  const int w = std::min(size.width(), s.size.width()), h = std::min(size.height(), s.size.height());
  if (w <= 0 || h <= 0) return false;
  // The segment's lines are PictureStride() apart: the server reads them as that many pixels.
  const auto lineWidth = uint16_t(PictureStride(s.size.width()) / 4);
  // The first sizes describe the whole segment, `w` and `h` the part taken from its top left
  // corner. The 1 before the segment asks for the completion event wait() looks for.
  xcb_shm_put_image(c_, window, gc_, lineWidth, uint16_t(s.size.height()), 0, 0, uint16_t(w),
                    uint16_t(h), int16_t(pos.x()), int16_t(pos.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, s.seg, 0);
  // Without the flush the request could stay in xcb's buffer, as the caller waits for it only a
  // frame later.
  xcb_flush(c_);
  pending_ = true;
  return true;
}

bool XShmPresenter::wait() {
  while (pending_) {
    xcb_generic_event_t *ev = xcb_wait_for_event(c_);
    // No event means the connection is broken; after close() later puts are refused.
    if (!ev) {
      close();
      return false;
    }
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const uint8_t type = ev->response_type & 0x7f;
    std::free(ev);
    if (type == completionEvent_) {
      pending_ = false;
    } else if (type == 0) {
      // An error instead of a completion: look at the window again before the next put.
      pending_ = false;
      gcWindow_ = 0;
      return false;
    }
  }
  return true;
}

}  // namespace km
