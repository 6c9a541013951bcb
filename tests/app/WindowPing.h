#pragma once
// Whether a window's GUI thread takes its events: the window manager's ping (_NET_WM_PING),
// which a Qt window answers from its event loop, sent over a connection of the test's own to
// $DISPLAY (Xlib stays inside WindowPing.cpp).
#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

namespace xping {

// Pings `window` until an answer comes back while `busy()` still holds: true then; false once
// `busy()` no longer holds (or after `ms`) without such an answer.
bool answersWhile(quint64 window, const std::function<bool()> &busy, int ms = 120000);

// Sends a press and a release of the key `keysym` (an X key name: "Escape") to `window` now, as
// `xdotool key --window` does, without a process of its own to start first (which a loaded machine
// takes long to run): for a test that times what follows the key, from when it was sent
// (`sentAt`, started then). False without an X server or such a key.
bool sendKey(quint64 window, const char *keysym, QElapsedTimer *sentAt = nullptr);

// Pings of one window over one connection kept open, for a test that times many: what is timed is
// the ping alone, from its send to its answer, not the connection's making.
class Pinger {
 public:
  explicit Pinger(quint64 window);
  ~Pinger();
  bool connected() const { return display_ != nullptr; }
  Pinger(const Pinger &) = delete;
  Pinger &operator=(const Pinger &) = delete;
  // Pings the window (again each second without an answer) and waits for an answer, `ms` at most:
  // the ms from the first send to the answer, -1 when none came.
  qint64 answerMs(int ms);

 private:
  void *display_;
  quint64 window_;
  unsigned long protocols_ = 0, ping_ = 0;
  long serial_ = 0;
};

}  // namespace xping
